/*
 * Turns a style and size into pixel planes ready for drawing. Each layer goes through
 * LoadOrRenderTexture, which prefers a cached PNG and otherwise renders and stores one;
 * BuildCardTextures then converts the raw grain and seal pixels into multipliers and single-byte
 * planes. The files hold the raw renderer output, so the conversion runs after a cache hit as
 * well. Reading and writing both use 32-bit BGRA with rows of width * 4 bytes. No state is kept
 * between calls apart from the files.
 */
#include "ixo_card_textures.h"

#include "ixo_com_ptr.h"
#include "ixo_logging.h"
#include "ixo_text_conversion.h"

#include <wincodec.h>

#include <algorithm>
#include <cmath>

namespace ixo_client {
namespace {

std::wstring SizeText(int width, int height) {
  return std::to_wstring(width) + L"x" + std::to_wstring(height);
}

// Reads the first frame of a PNG file as BGRA when it is exactly width x
// height; false on any failure, which the caller answers by rendering.
bool ReadCachedTexture(IWICImagingFactory* factory, const std::wstring& path, int width,
                       int height, CardPixels* out) {
  // The factory must not be null here; LoadOrRenderTexture checks it first.
  ComPtr<IWICBitmapDecoder> decoder;
  if (FAILED(factory->CreateDecoderFromFilename(path.c_str(), nullptr, GENERIC_READ,
                                                WICDecodeMetadataCacheOnDemand, decoder.put()))) {
    return false;
  }
  ComPtr<IWICBitmapFrameDecode> frame;
  if (FAILED(decoder->GetFrame(0, frame.put()))) return false;
  UINT w = 0;
  UINT h = 0;
  // A file of another size is refused, because the buffer and stride below are computed from the
  // requested size.
  if (FAILED(frame->GetSize(&w, &h)) || w != static_cast<UINT>(width) ||
      h != static_cast<UINT>(height)) {
    return false;
  }
  // A PNG may decode to another pixel format, so it is converted to the BGRA layout the rest of
  // the code indexes.
  ComPtr<IWICFormatConverter> converter;
  if (FAILED(factory->CreateFormatConverter(converter.put())) ||
      FAILED(converter->Initialize(frame.get(), GUID_WICPixelFormat32bppBGRA,
                                   WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom))) {
    return false;
  }
  // For 292x423 this is 494064 bytes, in rows of 1168. The multiplication runs in size_t, and
  // `out` is replaced only after the copy has succeeded.
  CardPixels pixels(static_cast<size_t>(width) * height * 4);
  if (FAILED(converter->CopyPixels(nullptr, static_cast<UINT>(width) * 4,
                                   static_cast<UINT>(pixels.size()), pixels.data()))) {
    return false;
  }
  *out = std::move(pixels);
  return true;
}

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, the directory bit too, so it must be ruled out
  // first.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

uint8_t GrainMultiplier(uint8_t alpha, uint8_t channel) {
  // Darkens by 13 percent of the gap between alpha and channel. Alpha 255 with channel 0 gives
  // 33.15, rounded to 33, so the multiplier is 222; equal values give 255, which changes nothing.
  // The clamp covers a channel above its alpha, which would otherwise exceed 255 and wrap.
  const long rounded = std::lround(0.13 * (static_cast<int>(alpha) - channel));
  return static_cast<uint8_t>(std::clamp(255L - rounded, 0L, 255L));
}

std::wstring FoilCacheFileName(const ProfileCardStyle& style, int width, int height) {
  // Names only the texture, so styles that differ in ornament share one foil file, such as
  // foil-guilloche-292x423.png.
  return L"foil-" + AsciiToWide(CardTextureName(style.texture)) + L"-" + SizeText(width, height) +
         L".png";
}

std::wstring GrainCacheFileName(int width, int height) {
  return L"grain-" + SizeText(width, height) + L".png";
}

std::wstring SealCacheFileName(const ProfileCardStyle& style, int width, int height) {
  // Names only the ornament, so one seal file serves every texture of that size.
  return L"seal-" + AsciiToWide(CardOrnamentName(style.ornament)) + L"-" +
         SizeText(width, height) + L".png";
}

namespace {

// Encodes the BGRA buffer as one PNG frame into the stream.
bool EncodePngInto(IWICImagingFactory* factory, IWICStream* stream, const uint8_t* pixels,
                   int width, int height) {
  ComPtr<IWICBitmapEncoder> encoder;
  if (FAILED(factory->CreateEncoder(GUID_ContainerFormatPng, nullptr, encoder.put())) ||
      FAILED(encoder->Initialize(stream, WICBitmapEncoderNoCache))) {
    return false;
  }
  ComPtr<IWICBitmapFrameEncode> frame;
  if (FAILED(encoder->CreateNewFrame(frame.put(), nullptr)) ||
      FAILED(frame->Initialize(nullptr)) ||
      FAILED(frame->SetSize(static_cast<UINT>(width), static_cast<UINT>(height)))) {
    return false;
  }
  WICPixelFormatGUID format = GUID_WICPixelFormat32bppBGRA;
  // SetPixelFormat may write back a different format that the encoder prefers. The bytes would
  // then be misread, so anything but BGRA counts as failure.
  if (FAILED(frame->SetPixelFormat(&format)) || format != GUID_WICPixelFormat32bppBGRA) {
    return false;
  }
  const size_t size = static_cast<size_t>(width) * height * 4;
  // WritePixels takes a non-const pointer, hence the copy of the caller's read-only buffer.
  std::vector<BYTE> copy(pixels, pixels + size);
  if (FAILED(frame->WritePixels(static_cast<UINT>(height), static_cast<UINT>(width) * 4,
                                static_cast<UINT>(size), copy.data())) ||
      FAILED(frame->Commit())) {
    return false;
  }
  // The frame has to be committed before the encoder, which finishes the file.
  return SUCCEEDED(encoder->Commit());
}

}  // namespace

bool WritePngFile(IWICImagingFactory* factory, const std::wstring& path, const uint8_t* pixels,
                  int width, int height) {
  if (!factory || !pixels || width <= 0 || height <= 0) return false;
  ComPtr<IWICStream> stream;
  if (FAILED(factory->CreateStream(stream.put())) ||
      FAILED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE))) {
    return false;
  }
  return EncodePngInto(factory, stream.get(), pixels, width, height);
}

bool EncodePng(IWICImagingFactory* factory, const uint8_t* pixels, int width, int height,
               std::string* bytes) {
  // Cleared first, so a false return leaves no bytes from an earlier call.
  bytes->clear();
  if (!factory || !pixels || width <= 0 || height <= 0) return false;
  ComPtr<IStream> memory;
  // TRUE lets the stream free its memory block on release, so there is no GlobalFree here and the
  // bytes must be copied out while `memory` is alive.
  if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, memory.put()))) return false;
  ComPtr<IWICStream> stream;
  if (FAILED(factory->CreateStream(stream.put())) ||
      FAILED(stream->InitializeFromIStream(memory.get())) ||
      !EncodePngInto(factory, stream.get(), pixels, width, height)) {
    return false;
  }
  STATSTG stat{};
  HGLOBAL global = nullptr;
  // Stat gives the number of bytes written; the block itself can be larger, so GlobalSize serves
  // only as an upper bound.
  if (FAILED(memory->Stat(&stat, STATFLAG_NONAME)) ||
      FAILED(GetHGlobalFromStream(memory.get(), &global)) || !global) {
    return false;
  }
  const size_t size = static_cast<size_t>(stat.cbSize.QuadPart);
  const void* data = GlobalLock(global);
  if (!data || size == 0 || size > GlobalSize(global)) {
    if (data) GlobalUnlock(global);
    return false;
  }
  bytes->assign(static_cast<const char*>(data), size);
  GlobalUnlock(global);
  return true;
}

CardPixels LoadOrRenderTexture(IWICImagingFactory* factory, const std::wstring& cache_directory,
                               const std::wstring& file_name, int width, int height,
                               CardRenderer renderer) {
  if (!CardTextureSizeAllowed(width, height)) return {};
  const std::wstring path = cache_directory.empty() ? std::wstring()
                                                    : cache_directory + L"\\" + file_name;
  CardPixels pixels;
  // An empty cache directory or a null factory goes straight to the renderer.
  if (!path.empty() && factory && ReadCachedTexture(factory, path, width, height, &pixels)) {
    return pixels;
  }
  pixels = renderer(width, height);
  if (!path.empty() && !pixels.empty()) {
    const size_t slash = cache_directory.find_last_of(L'\\');
    // CreateDirectoryW makes one level at a time, so for C:\art\v1 it is called for C:\art and
    // then for the full path.
    if (slash != std::wstring::npos && slash > 0) {
      CreateDirectoryW(cache_directory.substr(0, slash).c_str(), nullptr);
    }
    CreateDirectoryW(cache_directory.c_str(), nullptr);
    // The results of both calls are ignored because an existing directory also makes them fail;
    // what counts is whether the directory is there now. A failed write is only logged, and the
    // rendered pixels are still returned.
    if (IsDirectory(cache_directory) &&
        !WritePngFile(factory, path, pixels.data(), width, height)) {
      LOG(WARNING) << "[HoloCard] cache write failed";
    }
  }
  return pixels;
}

std::shared_ptr<const CardTextureSet> BuildCardTextures(IWICImagingFactory* factory,
                                                        const std::wstring& cache_directory,
                                                        const ProfileCardStyle& style, int width,
                                                        int height) {
  if (!CardTextureSizeAllowed(width, height)) return nullptr;
  auto set = std::make_shared<CardTextureSet>();
  set->width = width;
  set->height = height;
  const size_t count = static_cast<size_t>(width) * height;
  // The modulo keeps the index inside the renderer table for any texture value.
  set->foil = LoadOrRenderTexture(factory, cache_directory,
                                  FoilCacheFileName(style, width, height), width, height,
                                  FoilRenderers[style.texture % kCardTextureCount]);
  const CardPixels grain = LoadOrRenderTexture(
      factory, cache_directory, GrainCacheFileName(width, height), width, height,
      RenderGrainTexture);
  // Starts at 255, the neutral multiplier, so pixels missing from a short or empty grain buffer
  // leave the card unchanged. The fourth byte of each pixel stays 255.
  set->grain.assign(count * 4, 255);
  for (size_t i = 0; i + 3 < grain.size() && i < count * 4; i += 4) {
    const uint8_t alpha = grain[i + 3];
    for (int c = 0; c < 3; ++c) set->grain[i + c] = GrainMultiplier(alpha, grain[i + c]);
  }
  // One byte per pixel, zero meaning no seal. Without an ornament both planes keep their full size
  // and the bounds stay all 0.
  set->sealShade.assign(count, 0);
  set->sealShine.assign(count, 0);
  if (style.ornament < kCardOrnamentNone) {
    const CardPixels seal = LoadOrRenderTexture(factory, cache_directory,
                                                SealCacheFileName(style, width, height), width,
                                                height, SealRenderers[style.ornament]);
    PixelBounds bounds(width, height);
    // The seal renderer's first byte is the shade and its second the shine. Only pixels where
    // either is set widen the bounds; at width 292, index 300 is x 8, y 1.
    for (size_t i = 0; i < count && i * 4 + 1 < seal.size(); ++i) {
      set->sealShade[i] = seal[i * 4];
      set->sealShine[i] = seal[i * 4 + 1];
      if (seal[i * 4] || seal[i * 4 + 1]) {
        bounds.Add(static_cast<int>(i % width), static_cast<int>(i / width));
      }
    }
    bounds.StoreTo(set->sealBounds);
  }
  // Guarantees a foil buffer of the full size, so readers can index it by width and height; a
  // missing one becomes all zero.
  if (set->foil.size() != count * 4) set->foil.assign(count * 4, 0);
  return set;
}

}  // namespace ixo_client
