// Images and machine facts for feedback reports: the clipboard's bitmap as
// PNG, a screenshot re-encoded as a JPEG within a byte limit, thumbnail
// pixels, the engine's file version, the Windows version and registry
// strings. Stateless; any thread with COM initialised for the image
// functions. Every failure answers false or "" and logs nothing.
#pragma once

#include "ixo_windows.h"

#include <objidl.h>

#include <cstdint>
#include <string>
#include <vector>

struct IWICImagingFactory;
struct IWICBitmapSource;

namespace ixo_client {

// The clipboard's CF_BITMAP (or CF_DIB) as PNG bytes; the clipboard is not
// opened when it holds neither.
[[nodiscard]] bool PasteClipboardImageAsPng(std::string* out);
// One frame of `container` (PNG or JPEG; `quality` 0..1 for JPEG) into
// `stream`; true when the encoder committed.
[[nodiscard]] bool EncodeWicImage(IWICImagingFactory* factory, IWICBitmapSource* source,
                                  const GUID& container, float quality, IStream* stream);
[[nodiscard]] bool ReadStreamToString(IStream* stream, std::string* out);
// Writes the image at `source` as a JPEG of at most `max_bytes` to
// `destination`, shrinking its long side and quality step by step; no file
// is left when nothing fits.
[[nodiscard]] bool CompressImageToJpegFile(const std::wstring& source, int64_t max_bytes,
                                           const std::wstring& destination);
// The file at `path` (or the encoded `bytes` when `path` is empty) scaled to
// cover width x height and cropped in the centre: premultiplied BGRA, top
// row first, stride width * 4.
[[nodiscard]] bool DecodeImageThumbnail(const std::wstring& path, const std::string& bytes,
                                        int width, int height, std::vector<uint8_t>* pixels);
// The loaded chrome.dll's four-part file version; "" when it is not loaded.
std::string EngineFileVersion();
// "Windows 10.0.22631 (23H2)"; the parenthesis only with a DisplayVersion.
std::string WindowsVersionString();
// A REG_SZ value of fewer than 256 characters as UTF-8, else "".
std::string ReadRegistryString(HKEY root, const std::wstring& sub_key, const std::wstring& name);
std::string ReleaseChannel();

}  // namespace ixo_client
