/*
 * Moves screenshots between pixel buffers and encoded files. An export runs in two stages: the
 * chosen encoder builds the complete file in memory, then SaveScreenshotFile writes it to a
 * temporary sibling and renames that into place. PNG and JPEG go through a WIC encoder into a
 * memory stream that ReadWholeStream copies out, while the PDF is assembled by hand around
 * zlib-compressed RGB rows. DecodeImageBytes goes the other way, from encoded bytes to a
 * BgraImage. Nothing is shared between calls, so the order that matters is the one inside each
 * function.
 */
#include "ixo_screenshot_export.h"

#include <objidl.h>
#include <ocidl.h>
#include <shlwapi.h>
#include <wincodec.h>
#include <zlib.h>

#include <cstdio>
#include <cwctype>

#include "ixo_com_ptr.h"

namespace ixo_client {
namespace {

constexpr size_t kNameLimit = 120;
// WriteFile takes a 32-bit length, so larger buffers go out in pieces whose size always fits a
// DWORD.
constexpr DWORD kWriteChunk = 16u * 1024u * 1024u;
constexpr int64_t kMaxSide = 32768;
// Tighter than the side limit alone: 8000 x 8000 just passes, while 32768 x 32768 would be over a
// thousand million pixels.
constexpr int64_t kMaxPixels = 64000000;

bool Forbidden(wchar_t c) {
  return c < 0x20 || c == L'"' || c == L'*' || c == L'/' || c == L':' || c == L'<' ||
         c == L'>' || c == L'?' || c == L'\\' || c == L'|';
}

// A string of nothing but spaces and dots becomes empty: begin reaches the end and the second loop
// stops there at once.
void TrimSpacesAndDots(std::wstring* s) {
  size_t begin = 0;
  while (begin < s->size() && ((*s)[begin] == L' ' || (*s)[begin] == L'.')) ++begin;
  size_t end = s->size();
  while (end > begin && ((*s)[end - 1] == L' ' || (*s)[end - 1] == L'.')) --end;
  *s = s->substr(begin, end - begin);
}

// Windows reserves these names whatever extension follows, so just the part before the first dot
// is compared, in upper case: "con.txt" gives "CON" and matches, "COM10" does not.
bool ReservedDeviceStem(const std::wstring& name) {
  std::wstring stem = name.substr(0, name.find(L'.'));
  for (wchar_t& c : stem) c = static_cast<wchar_t>(towupper(c));
  if (stem == L"CON" || stem == L"PRN" || stem == L"AUX" || stem == L"NUL") return true;
  return stem.size() == 4 && (stem.compare(0, 3, L"COM") == 0 || stem.compare(0, 3, L"LPT") == 0) &&
         stem[3] >= L'1' && stem[3] <= L'9';
}

// The version-2 factory is missing on older systems and in Wine.
bool MakeFactory(ComPtr<IWICImagingFactory>* factory) {
  return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IWICImagingFactory,
                                    reinterpret_cast<void**>(factory->put()))) ||
         SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory1, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IWICImagingFactory,
                                    reinterpret_cast<void**>(factory->put())));
}

// The signs are tested first because a negative side would turn into a huge size_t. A buffer
// longer than needed is accepted; 2 x 2 pixels need at least 16 bytes.
bool HoldsPixels(const BgraImage& image) {
  return image.width > 0 && image.height > 0 &&
         image.pixels.size() >= static_cast<size_t>(image.width) * image.height * 4;
}

}  // namespace

bool ParseExportFormat(const std::string& name, ExportFormat* out) {
  if (name == "png") {
    *out = ExportFormat::kPng;
  } else if (name == "jpg" || name == "jpeg") {
    *out = ExportFormat::kJpg;
  } else if (name == "pdf") {
    *out = ExportFormat::kPdf;
  } else {
    return false;
  }
  return true;
}

const wchar_t* ExportFormatExtension(ExportFormat format) {
  switch (format) {
    case ExportFormat::kPdf: return L"pdf";
    case ExportFormat::kJpg: return L"jpg";
    default: return L"png";
  }
}

std::wstring SuggestedFileName(const std::wstring& title, const std::wstring& fallback,
                               const wchar_t* extension) {
  std::wstring name = title;
  for (wchar_t& c : name)
    if (Forbidden(c)) c = L'-';
  TrimSpacesAndDots(&name);
  // The limit counts the name without its extension. Cutting can expose a space or dot at the new
  // end, hence the second trim.
  if (name.size() > kNameLimit) {
    name.resize(kNameLimit);
    TrimSpacesAndDots(&name);
  }
  if (name.empty()) name = fallback;
  // Runs after the fallback is chosen, so a fallback of "nul" also becomes "nul_".
  if (ReservedDeviceStem(name)) name += L'_';
  return name + L"." + (extension ? extension : L"");
}

bool SaveScreenshotFile(const std::string& bytes, const std::wstring& path, std::string* error) {
  // Being in the target's own directory, the temporary file can be moved by a rename, without
  // copying between volumes.
  const std::wstring part = path + L".part";
  // CREATE_ALWAYS overwrites a ".part" left by an earlier run, and share mode 0 keeps others from
  // opening the file while it is half written.
  HANDLE file = CreateFileW(part.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    if (error) *error = "open_failed";
    return false;
  }
  size_t written = 0;
  while (written < bytes.size()) {
    const DWORD ask = static_cast<DWORD>(std::min<size_t>(bytes.size() - written, kWriteChunk));
    DWORD done = 0;
    // A failed or short write leaves `written` below the full size, which the check after closing
    // turns into "write_failed".
    if (!WriteFile(file, bytes.data() + written, ask, &done, nullptr) || done != ask) break;
    written += done;
  }
  // The data is flushed before the rename, so that the final name does not come to stand for
  // contents still in the cache. The handle must be closed before the delete or move below, since
  // it shares no access.
  const bool flushed = FlushFileBuffers(file) != FALSE;
  CloseHandle(file);
  if (written != bytes.size() || !flushed) {
    DeleteFileW(part.c_str());
    if (error) *error = "write_failed";
    return false;
  }
  if (!MoveFileExW(part.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    DeleteFileW(part.c_str());
    if (error) *error = "rename_failed";
    return false;
  }
  return true;
}

bool ExportImageToFile(const BgraImage& image, ExportFormat format, const std::wstring& path,
                       std::string* error) {
  std::string bytes;
  bool encoded = false;
  switch (format) {
    case ExportFormat::kPdf:
      // The PDF encoder has no separate status; an empty string is its failure signal.
      bytes = EncodeImagePdf(image);
      encoded = !bytes.empty();
      break;
    case ExportFormat::kJpg:
      encoded = EncodeImageWic(image, GUID_ContainerFormatJpeg, /*setQuality=*/true, &bytes);
      break;
    // Any other value is written as PNG, in step with the default in ExportFormatExtension.
    default:
      encoded = EncodeImageWic(image, GUID_ContainerFormatPng, /*setQuality=*/false, &bytes);
      break;
  }
  if (!encoded) {
    if (error) *error = "encode_failed";
    return false;
  }
  return SaveScreenshotFile(bytes, path, error);
}

bool ReadWholeStream(IStream* stream, std::string* out) {
  out->clear();
  ULARGE_INTEGER size{};
  // The 2 GiB ceiling also keeps the size within the ULONG that IStream_Read takes.
  if (!stream || FAILED(IStream_Size(stream, &size)) || size.QuadPart > 2147483648ull) return false;
  // An empty stream counts as success, with `out` left empty.
  if (size.QuadPart == 0) return true;
  out->resize(static_cast<size_t>(size.QuadPart));
  // Writing leaves the stream's position after the data, so it is rewound first. IStream_Read
  // fails unless it delivers the full count, so a short read is not mistaken for success.
  if (FAILED(IStream_Reset(stream)) ||
      FAILED(IStream_Read(stream, out->data(), static_cast<ULONG>(size.QuadPart)))) {
    out->clear();
    return false;
  }
  return true;
}

bool EncodeImageWic(const BgraImage& image, const GUID& container, bool setQuality,
                    std::string* out) {
  out->clear();
  if (!HoldsPixels(image)) return false;
  ComPtr<IWICImagingFactory> factory;
  if (!MakeFactory(&factory)) return false;
  ComPtr<IStream> stream;
  *stream.put() = SHCreateMemStream(nullptr, 0);
  if (!stream.get()) return false;
  ComPtr<IWICBitmapEncoder> encoder;
  if (FAILED(factory->CreateEncoder(container, nullptr, encoder.put())) ||
      FAILED(encoder->Initialize(stream.get(), WICBitmapEncoderNoCache))) {
    return false;
  }
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> options;
  if (FAILED(encoder->CreateNewFrame(frame.put(), options.put()))) return false;
  // Encoder options have to be written before frame->Initialize, which consumes them. Without
  // `setQuality` the bag is passed on with its defaults.
  if (setQuality && options.get()) {
    PROPBAG2 option{};
    option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_R4;
    value.fltVal = 0.9f;
    if (FAILED(options->Write(1, &option, &value))) return false;
  }
  const size_t count = static_cast<size_t>(image.width) * image.height;
  // The colours are premultiplied, so dropping alpha amounts to laying the image over black;
  // opaque pixels keep their exact values.
  std::vector<uint8_t> bgr(count * 3);
  for (size_t i = 0; i < count; ++i) {
    bgr[3 * i] = image.pixels[4 * i];
    bgr[3 * i + 1] = image.pixels[4 * i + 1];
    bgr[3 * i + 2] = image.pixels[4 * i + 2];
  }
  WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
  // SetPixelFormat may replace `format` with the nearest one the encoder supports. The comparison
  // rejects that, as the rows below are laid out for 24-bit BGR only.
  if (FAILED(frame->Initialize(options.get())) ||
      FAILED(frame->SetSize(static_cast<UINT>(image.width), static_cast<UINT>(image.height))) ||
      FAILED(frame->SetPixelFormat(&format)) || !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)) {
    return false;
  }
  const UINT stride = static_cast<UINT>(image.width) * 3;
  // The frame must be committed before the encoder, and the stream holds a complete file only
  // after both.
  if (FAILED(frame->WritePixels(static_cast<UINT>(image.height), stride,
                                static_cast<UINT>(bgr.size()), bgr.data())) ||
      FAILED(frame->Commit()) || FAILED(encoder->Commit())) {
    return false;
  }
  return ReadWholeStream(stream.get(), out);
}

// Records where the object starts before appending it, and numbers it by the new length of
// `offsets`: the first call writes object 1, the second object 2.
void AppendPdfObject(std::vector<uint64_t>* offsets, std::string* out, const std::string& body) {
  offsets->push_back(out->size());
  *out += std::to_string(offsets->size()) + " 0 obj\n" + body + "\nendobj\n";
}

std::string EncodeImagePdf(const BgraImage& image) {
  if (image.width < 1 || image.height < 1 || !HoldsPixels(image)) return {};
  const size_t count = static_cast<size_t>(image.width) * image.height;
  std::vector<uint8_t> rgb(count * 3);
  for (size_t i = 0; i < count; ++i) {
    rgb[3 * i] = image.pixels[4 * i + 2];
    rgb[3 * i + 1] = image.pixels[4 * i + 1];
    rgb[3 * i + 2] = image.pixels[4 * i];
  }
  z_stream z{};
  if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) return {};
  // With an output buffer of deflateBound's size, one deflate call with Z_FINISH can finish the
  // stream, so anything but Z_STREAM_END is a failure.
  std::string packed(deflateBound(&z, static_cast<uLong>(rgb.size())), '\0');
  z.next_in = rgb.data();
  z.avail_in = static_cast<uInt>(rgb.size());
  z.next_out = reinterpret_cast<Bytef*>(packed.data());
  z.avail_out = static_cast<uInt>(packed.size());
  const int result = deflate(&z, Z_FINISH);
  packed.resize(packed.size() - z.avail_out);
  // Runs before the result is checked, so zlib's state is freed on failure too.
  deflateEnd(&z);
  if (result != Z_STREAM_END) return {};

  const std::string w = std::to_string(image.width);
  const std::string h = std::to_string(image.height);
  std::string out = "%PDF-1.4\n";
  // Bytes above 127 in a comment line near the top mark the file as binary for tools that might
  // otherwise treat it as text.
  out += "\x25\xE2\xE3\xCF\xD3\n";
  std::vector<uint64_t> offsets;
  // The references in the bodies are fixed numbers (pages 2, page 3, image 4, content 5), so these
  // five calls must keep their order.
  AppendPdfObject(&offsets, &out, "<< /Type /Catalog /Pages 2 0 R >>");
  AppendPdfObject(&offsets, &out, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  AppendPdfObject(&offsets, &out,
                  "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + w + " " + h +
                      "] /Resources << /XObject << /Im0 4 0 R >> >> /Contents 5 0 R >>");
  AppendPdfObject(&offsets, &out,
                  "<< /Type /XObject /Subtype /Image /Width " + w + " /Height " + h +
                      " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode /Length " +
                      std::to_string(packed.size()) + " >>\nstream\n" + packed + "\nendstream");
  // A PDF image fills the unit square with its first row at the top, so scaling by width and
  // height covers the page without a flip.
  const std::string content = "q " + w + " 0 0 " + h + " 0 0 cm /Im0 Do Q";
  AppendPdfObject(&offsets, &out,
                  "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content +
                      "\nendstream");
  const size_t xref = out.size();
  // Entry 0 heads the list of free objects, so five objects give a count of 6.
  out += "xref\n0 " + std::to_string(offsets.size() + 1) + "\n0000000000 65535 f \n";
  for (uint64_t offset : offsets) {
    char line[32];
    // Readers find entries by position, so each must be exactly 20 bytes, including the space
    // before the newline. The two header lines take 9 and 6 bytes, so object 1 is listed as
    // 0000000015.
    std::snprintf(line, sizeof(line), "%010zu 00000 n \n", static_cast<size_t>(offset));
    out += line;
  }
  out += "trailer\n<< /Size " + std::to_string(offsets.size() + 1) +
         " /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  return out;
}

std::shared_ptr<BgraImage> DecodeImageBytes(const std::string& bytes) {
  // SHCreateMemStream takes a 32-bit length; a larger input would be cut short by the cast.
  if (bytes.empty() || bytes.size() > 0xFFFFFFFFu) return nullptr;
  ComPtr<IWICImagingFactory> factory;
  if (!MakeFactory(&factory)) return nullptr;
  ComPtr<IStream> stream;
  *stream.put() = SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()),
                                    static_cast<UINT>(bytes.size()));
  if (!stream.get()) return nullptr;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICBitmapSource> converted;
  UINT width = 0, height = 0;
  if (FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr,
                                              WICDecodeMetadataCacheOnDemand, decoder.put())) ||
      FAILED(decoder->GetFrame(0, frame.put())) ||
      FAILED(WICConvertBitmapSource(GUID_WICPixelFormat32bppPBGRA, frame.get(), converted.put())) ||
      FAILED(converted->GetSize(&width, &height))) {
    return nullptr;
  }
  // These limits also keep the arithmetic below in range: at most 131,072 bytes a row and
  // 256,000,000 in all, both of which fit a UINT.
  if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide ||
      static_cast<int64_t>(width) * height > kMaxPixels) {
    return nullptr;
  }
  auto image = std::make_shared<BgraImage>();
  image->width = static_cast<int32_t>(width);
  image->height = static_cast<int32_t>(height);
  image->pixels.assign(static_cast<size_t>(width) * height * 4, 0);
  const UINT stride = width * 4;
  if (FAILED(converted->CopyPixels(nullptr, stride, static_cast<UINT>(image->pixels.size()),
                                   image->pixels.data()))) {
    return nullptr;
  }
  return image;
}

}  // namespace ixo_client
