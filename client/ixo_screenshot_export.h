// Screenshot images and files: decoding encoded bytes into premultiplied
// BGRA, PNG and JPEG encoding (WIC), one-page PDF documents, the proposed
// file name and the save through a ".part" sibling. Synchronous, stateless;
// the calling thread has COM initialised. Failures answer false, an empty
// result or a short code in the caller's error string.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct IStream;

namespace ixo_client {

// Premultiplied BGRA pixels, rows top-down, stride width * 4.
struct BgraImage {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> pixels;
};

enum class ExportFormat : int32_t { kPng = 0, kJpg = 1, kPdf = 2 };

// "png", "jpg" or "jpeg", "pdf", case-sensitive; `out` is untouched on false.
bool ParseExportFormat(const std::string& name, ExportFormat* out);
const wchar_t* ExportFormatExtension(ExportFormat format);

// A file name safe on Windows made of `title` (forbidden and control
// characters replaced, trimmed, at most 120 units, reserved device names
// escaped), else `fallback`, plus the extension.
std::wstring SuggestedFileName(const std::wstring& title, const std::wstring& fallback,
                               const wchar_t* extension);

// Writes `bytes` to path + ".part" and moves it over `path`; a failure leaves
// no ".part" file and the old target. Codes "open_failed", "write_failed",
// "rename_failed".
bool SaveScreenshotFile(const std::string& bytes, const std::wstring& path, std::string* error);

// Encodes (flattened, without alpha) and saves; "encode_failed" before any
// file is touched.
bool ExportImageToFile(const BgraImage& image, ExportFormat format, const std::wstring& path,
                       std::string* error);

// One 24-bit BGR frame in the container; quality 0.9 when `setQuality`.
bool EncodeImageWic(const BgraImage& image, const GUID& container, bool setQuality,
                    std::string* out);
bool ReadWholeStream(IStream* stream, std::string* out);
// A PDF 1.4 document of one page the image's size in points; empty when the
// image is empty or compression fails.
std::string EncodeImagePdf(const BgraImage& image);
void AppendPdfObject(std::vector<uint64_t>* offsets, std::string* out, const std::string& body);

// Any container WIC reads, first frame; empty for no bytes, an undecodable
// image or one above 32,768 pixels a side or 64,000,000 in all (refused
// before the pixels are allocated).
std::shared_ptr<BgraImage> DecodeImageBytes(const std::string& bytes);

}  // namespace ixo_client
