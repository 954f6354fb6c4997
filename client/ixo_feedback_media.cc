/*
 * Handles images through the Windows Imaging Component and answers questions about the engine,
 * system and registry. The image functions create a factory per call and return false at the first
 * step that cannot be completed. Clipboard pasting and JPEG compression meet in EncodeWicImage,
 * which writes to a memory stream so that the size is known before any file is made. Nothing here
 * initialises COM, so the calling thread has to have done so before using the image functions. The
 * version and registry readers need no COM and report failure as an empty string or zeros in the
 * text.
 */
#include "ixo_feedback_media.h"

#include <objbase.h>
#include <shlwapi.h>
#include <wincodec.h>

#include <algorithm>

#include "ixo_com_ptr.h"
#include "ixo_product_version.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

// Tried from best to worst at one picture size before the next smaller size is considered.
constexpr float kJpegQualities[] = {0.92f, 0.82f, 0.72f, 0.62f, 0.52f, 0.42f};
// Limits in pixels for the longer side, in falling order; the search in CompressImageToJpegFile
// relies on that order to find the largest fitting picture first.
constexpr UINT kLongSideLimits[] = {8192, 6144, 4096, 3072, 2048, 1536, 1024};
// mingw's wincodec.h stops at the cubic mode; the system knows this one.
constexpr auto kHighQualityCubic = static_cast<WICBitmapInterpolationMode>(4);

// Both classes are asked for the same base interface, so callers need not know which one answered.
bool CreateFactory(ComPtr<IWICImagingFactory>* factory) {
  // The version-2 factory is missing on older systems and in Wine.
  return SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IWICImagingFactory,
                                    reinterpret_cast<void**>(factory->put()))) ||
         SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory1, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_IWICImagingFactory,
                                    reinterpret_cast<void**>(factory->put())));
}

// Holds the clipboard open for one scope. Other programs cannot open it meanwhile, so the
// destructor closes it on every way out. Copying is disabled because a copy would close it a
// second time.
class ClipboardScope {
 public:
  ClipboardScope() : open_(OpenClipboard(nullptr) != 0) {}
  ~ClipboardScope() {
    if (open_) CloseClipboard();
  }
  ClipboardScope(const ClipboardScope&) = delete;
  ClipboardScope& operator=(const ClipboardScope&) = delete;
  bool open() const { return open_; }

 private:
  bool open_;
};

// The stream starts with one reference, held in a plain pointer, so it is released here whether or
// not the encoding worked.
bool EncodeToBytes(IWICImagingFactory* factory, IWICBitmapSource* source, const GUID& container,
                   float quality, std::string* out) {
  IStream* raw = SHCreateMemStream(nullptr, 0);
  if (!raw) return false;
  const bool ok = EncodeWicImage(factory, source, container, quality, raw) &&
                  ReadStreamToString(raw, out);
  raw->Release();
  return ok;
}

bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // A buffer beyond the 32-bit length WriteFile takes is refused, and a short write counts as
  // failure.
  const bool ok = bytes.size() <= MAXDWORD &&
                  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                            nullptr) &&
                  written == bytes.size();
  CloseHandle(file);
  return ok;
}

// True when some pixel of a 32-bit bitmap is not fully transparent.
bool HasVisibleAlpha(IWICBitmap* bitmap) {
  WICPixelFormatGUID format = {};
  UINT width = 0;
  UINT height = 0;
  // An unexpected format or a failed query answers true, which makes the caller keep the bitmap as
  // it was first read.
  if (FAILED(bitmap->GetPixelFormat(&format)) || FAILED(bitmap->GetSize(&width, &height)) ||
      (!IsEqualGUID(format, GUID_WICPixelFormat32bppBGRA) &&
       !IsEqualGUID(format, GUID_WICPixelFormat32bppPBGRA))) {
    return true;
  }
  // One row is reused for the whole bitmap, so memory use depends on the width alone.
  std::vector<uint8_t> row(static_cast<size_t>(width) * 4);
  for (UINT y = 0; y < height; ++y) {
    const WICRect line = {0, static_cast<INT>(y), static_cast<INT>(width), 1};
    if (FAILED(bitmap->CopyPixels(&line, width * 4, static_cast<UINT>(row.size()), row.data()))) {
      return true;
    }
    // Alpha is the last of the four bytes of a BGRA pixel, at offsets 3, 7, 11 and so on. One
    // nonzero value settles the answer.
    for (size_t x = 3; x < row.size(); x += 4) {
      if (row[x] != 0) return true;
    }
  }
  return false;
}

}  // namespace

bool PasteClipboardImageAsPng(std::string* out) {
  if (!out) return false;
  // Windows derives CF_BITMAP from CF_DIB on request, so either format is enough for the single
  // GetClipboardData call below.
  if (!IsClipboardFormatAvailable(CF_BITMAP) && !IsClipboardFormatAvailable(CF_DIB)) return false;
  ClipboardScope clipboard;
  if (!clipboard.open()) return false;
  // The handle belongs to the clipboard: it must not be deleted here, and it is used only while
  // the scope above keeps the clipboard open.
  HBITMAP bitmap = static_cast<HBITMAP>(GetClipboardData(CF_BITMAP));
  if (!bitmap) return false;
  ComPtr<IWICImagingFactory> factory;
  if (!CreateFactory(&factory)) return false;
  ComPtr<IWICBitmap> wic;
  if (FAILED(factory->CreateBitmapFromHBITMAP(bitmap, nullptr, WICBitmapUseAlpha, wic.put()))) {
    return false;
  }
  // Screenshots reach the clipboard as bitmaps whose fourth byte is 0
  // throughout; read as alpha that would paste an invisible picture.
  if (!HasVisibleAlpha(wic.get()) &&
      FAILED(factory->CreateBitmapFromHBITMAP(bitmap, nullptr, WICBitmapIgnoreAlpha, wic.put()))) {
    return false;
  }
  // The quality is read for JPEG alone, so its value has no effect on a PNG.
  return EncodeToBytes(factory.get(), wic.get(), GUID_ContainerFormatPng, 0.0f, out);
}

// Follows the order WIC demands: encoder, frame, options, frame initialisation, size, pixel
// format, pixels, then the two commits. The stream is borrowed; the caller keeps its own reference
// and finds the position wherever the encoder left it.
bool EncodeWicImage(IWICImagingFactory* factory, IWICBitmapSource* source, const GUID& container,
                    float quality, IStream* stream) {
  if (!factory || !source || !stream) return false;
  const bool jpeg = IsEqualGUID(container, GUID_ContainerFormatJpeg);
  ComPtr<IWICBitmapEncoder> encoder;
  if (FAILED(factory->CreateEncoder(container, nullptr, encoder.put())) ||
      FAILED(encoder->Initialize(stream, WICBitmapEncoderNoCache))) {
    return false;
  }
  ComPtr<IWICBitmapFrameEncode> frame;
  ComPtr<IPropertyBag2> options;
  if (FAILED(encoder->CreateNewFrame(frame.put(), options.put()))) return false;
  // Options take effect when the frame is initialised, so the quality has to be written before
  // that call.
  if (jpeg && options.get()) {
    PROPBAG2 option = {};
    option.pstrName = const_cast<LPOLESTR>(L"ImageQuality");
    VARIANT value;
    VariantInit(&value);
    // The encoder expects this option as a 32-bit float from 0 to 1, so the variant's type must
    // match.
    value.vt = VT_R4;
    value.fltVal = quality;
    options->Write(1, &option, &value);
  }
  if (FAILED(frame->Initialize(options.get()))) return false;
  UINT width = 0;
  UINT height = 0;
  if (FAILED(source->GetSize(&width, &height)) || FAILED(frame->SetSize(width, height))) {
    return false;
  }
  // JPEG stores no transparency, so its pixels go in as three bytes; other containers get four
  // with alpha.
  WICPixelFormatGUID format = jpeg ? GUID_WICPixelFormat24bppBGR : GUID_WICPixelFormat32bppBGRA;
  // SetPixelFormat may replace the format with the nearest one the encoder supports. The converter
  // below uses the returned value, so the pixels match what the frame accepts.
  if (FAILED(frame->SetPixelFormat(&format))) return false;
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(converter.put())) ||
      FAILED(converter->Initialize(source, format, WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeMedianCut))) {
    return false;
  }
  // The frame is committed before the encoder; the image in the stream is complete after the
  // encoder's own commit.
  if (FAILED(frame->WriteSource(converter.get(), nullptr)) || FAILED(frame->Commit())) {
    return false;
  }
  return SUCCEEDED(encoder->Commit());
}

bool ReadStreamToString(IStream* stream, std::string* out) {
  if (!stream || !out) return false;
  STATSTG stat = {};
  if (FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return false;
  // Keeps the size within the ULONG that Read takes and bounds the allocation below.
  if (stat.cbSize.QuadPart > 0x7fffffffULL) return false;
  out->assign(static_cast<size_t>(stat.cbSize.QuadPart), '\0');
  LARGE_INTEGER start = {};
  // An encoder leaves the position after its output, so reading has to go back to the start.
  if (FAILED(stream->Seek(start, STREAM_SEEK_SET, nullptr))) return false;
  if (out->empty()) return true;
  ULONG read = 0;
  // A short read counts as failure, though the string has by then been resized and perhaps partly
  // filled.
  return SUCCEEDED(stream->Read(out->data(), static_cast<ULONG>(out->size()), &read)) &&
         read == out->size();
}

// Searches from the largest size and best quality downwards and writes the first result that fits,
// which takes up to 7 x 6 = 42 encodings. The destination is not touched until a result fits.
bool CompressImageToJpegFile(const std::wstring& source, int64_t max_bytes,
                             const std::wstring& destination) {
  ComPtr<IWICImagingFactory> factory;
  if (!CreateFactory(&factory)) return false;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  UINT width = 0;
  UINT height = 0;
  // Only the first frame is used, so an animated or multi-page image is reduced to its first
  // picture.
  if (FAILED(factory->CreateDecoderFromFilename(source.c_str(), nullptr, GENERIC_READ,
                                                WICDecodeMetadataCacheOnDemand, decoder.put())) ||
      FAILED(decoder->GetFrame(0, frame.put())) || FAILED(frame->GetSize(&width, &height)) ||
      width == 0 || height == 0) {
    return false;
  }
  const UINT long_side = std::max(width, height);
  for (UINT limit : kLongSideLimits) {
    ComPtr<IWICBitmapScaler> scaler;
    IWICBitmapSource* input = frame.get();
    if (long_side > limit) {
      // The products are formed in 64 bits because a large side times the limit can exceed 32. For
      // 9000 x 6000 and a limit of 8192 this gives 8192 x 5461, rounded down.
      const UINT w = static_cast<UINT>(static_cast<uint64_t>(width) * limit / long_side);
      const UINT h = static_cast<UINT>(static_cast<uint64_t>(height) * limit / long_side);
      if (FAILED(factory->CreateBitmapScaler(scaler.put())) ||
          FAILED(scaler->Initialize(frame.get(), w, h, WICBitmapInterpolationModeFant))) {
        continue;
      }
      input = scaler.get();
    }
    for (float quality : kJpegQualities) {
      std::string bytes;
      if (!EncodeToBytes(factory.get(), input, GUID_ContainerFormatJpeg, quality, &bytes)) {
        continue;
      }
      // A result of exactly max_bytes is accepted.
      if (static_cast<int64_t>(bytes.size()) > max_bytes) continue;
      // A failed write ends the search; smaller versions are not tried.
      return WriteWholeFile(destination, bytes);
    }
  }
  return false;
}

bool DecodeImageThumbnail(const std::wstring& path, const std::string& bytes, int width,
                          int height, std::vector<uint8_t>* pixels) {
  if (width <= 0 || height <= 0 || !pixels) return false;
  ComPtr<IWICImagingFactory> factory;
  if (!CreateFactory(&factory)) return false;
  ComPtr<IWICBitmapDecoder> decoder;
  // A path takes precedence; the bytes are used when it is empty.
  if (!path.empty()) {
    if (FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                  WICDecodeMetadataCacheOnDemand,
                                                  decoder.put()))) {
      return false;
    }
  } else {
    if (bytes.size() > MAXDWORD) return false;
    IStream* stream =
        SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
    if (!stream) return false;
    const HRESULT made = factory->CreateDecoderFromStream(stream, nullptr,
                                                          WICDecodeMetadataCacheOnDemand,
                                                          decoder.put());
    // The decoder holds its own reference to the stream, so this one is dropped at once, also when
    // creation failed.
    stream->Release();
    if (FAILED(made)) return false;
  }
  ComPtr<IWICBitmapFrameDecode> frame;
  UINT w = 0;
  UINT h = 0;
  if (FAILED(decoder->GetFrame(0, frame.put())) || FAILED(frame->GetSize(&w, &h)) || w == 0 ||
      h == 0) {
    return false;
  }
  // Taking the larger ratio makes the picture cover the whole target, and the excess is cropped
  // evenly. A 400 x 200 image for a 100 x 100 thumbnail has ratios 0.25 and 0.5, is scaled to 200
  // x 100 and loses 50 columns on each side.
  const double scale = std::max(static_cast<double>(width) / w, static_cast<double>(height) / h);
  // The lower bound keeps rounding from making a side smaller than the target, which would put the
  // crop rectangle outside the picture.
  const UINT scaled_w = std::max<UINT>(width, static_cast<UINT>(w * scale + 0.5));
  const UINT scaled_h = std::max<UINT>(height, static_cast<UINT>(h * scale + 0.5));
  ComPtr<IWICBitmapScaler> scaler;
  ComPtr<IWICBitmapClipper> clipper;
  ComPtr<IWICFormatConverter> converter;
  const WICRect crop = {static_cast<INT>((scaled_w - width) / 2),
                        static_cast<INT>((scaled_h - height) / 2), width, height};
  // These steps only link the stages together; pixels are scaled, cropped and converted when
  // CopyPixels pulls them through.
  if (FAILED(factory->CreateBitmapScaler(scaler.put())) ||
      FAILED(scaler->Initialize(frame.get(), scaled_w, scaled_h,
                                kHighQualityCubic)) ||
      FAILED(factory->CreateBitmapClipper(clipper.put())) ||
      FAILED(clipper->Initialize(scaler.get(), &crop)) ||
      FAILED(factory->CreateFormatConverter(converter.put())) ||
      FAILED(converter->Initialize(clipper.get(), GUID_WICPixelFormat32bppPBGRA,
                                   WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeMedianCut))) {
    return false;
  }
  // Rows are packed without padding, four premultiplied BGRA bytes per pixel, so the result holds
  // width x height x 4 bytes.
  const UINT stride = static_cast<UINT>(width) * 4;
  pixels->assign(static_cast<size_t>(stride) * height, 0);
  return SUCCEEDED(converter->CopyPixels(nullptr, stride, static_cast<UINT>(pixels->size()),
                                         pixels->data()));
}

std::string EngineFileVersion() {
  // Finds the engine library only if this process has already loaded it, and adds no reference to
  // it.
  HMODULE module = GetModuleHandleW(L"chrome.dll");
  if (!module) return std::string();
  wchar_t path[260] = {};
  const DWORD length = GetModuleFileNameW(module, path, 260);
  // A path that does not fit is cut and reported with the full buffer length, so 260 means
  // truncated.
  if (length == 0 || length >= 260) return std::string();
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  if (size == 0) return std::string();
  std::vector<uint8_t> info(size);
  if (!GetFileVersionInfoW(path, 0, size, info.data())) return std::string();
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT fixed_size = 0;
  // The returned pointer points into info, so the buffer has to live until the numbers have been
  // read.
  if (!VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &fixed_size) ||
      !fixed || fixed_size < sizeof(VS_FIXEDFILEINFO)) {
    return std::string();
  }
  // Each 32-bit word holds two parts of the version: 0x00780001 in the upper word gives "120.1".
  return std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
         std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
         std::to_string(HIWORD(fixed->dwFileVersionLS)) + "." +
         std::to_string(LOWORD(fixed->dwFileVersionLS));
}

// Asks RtlGetVersion because the documented GetVersionEx reports a version that depends on the
// application's manifest. If the function is not found, the numbers stay 0.
std::string WindowsVersionString() {
  RTL_OSVERSIONINFOW info = {};
  // The call uses this field to recognise the structure, so it is set beforehand.
  info.dwOSVersionInfoSize = sizeof(info);
  using RtlGetVersionFn = LONG(WINAPI*)(RTL_OSVERSIONINFOW*);
  if (HMODULE ntdll = GetModuleHandleW(L"ntdll.dll")) {
    auto get_version =
        reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
    if (get_version) get_version(&info);
  }
  std::string text = "Windows " + std::to_string(info.dwMajorVersion) + "." +
                     std::to_string(info.dwMinorVersion) + "." +
                     std::to_string(info.dwBuildNumber);
  const std::string display = ReadRegistryString(
      HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", L"DisplayVersion");
  if (!display.empty()) text += " (" + display + ")";
  return text;
}

std::string ReadRegistryString(HKEY root, const std::wstring& sub_key, const std::wstring& name) {
  wchar_t buffer[256] = {};
  DWORD bytes = sizeof(buffer);
  // A value that does not fit the 256-unit buffer makes the call fail and is returned as empty,
  // not cut. Fewer than 2 bytes cannot hold even one character.
  if (RegGetValueW(root, sub_key.c_str(), name.c_str(), RRF_RT_REG_SZ, nullptr, buffer, &bytes) !=
          ERROR_SUCCESS ||
      bytes < 2) {
    return std::string();
  }
  // The byte count includes the terminator, so the length is taken up to the first null within the
  // units received.
  const size_t units = std::min<size_t>(bytes / sizeof(wchar_t), 256);
  return WideToUtf8(std::wstring(buffer, wcsnlen(buffer, units)));
}

std::string ReleaseChannel() { return kIxoReleaseChannel; }

}  // namespace ixo_client
