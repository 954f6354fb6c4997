#include "ixo_site_preview_icon.h"

#include <objbase.h>
#include <wincodec.h>

#include "ixo_com_ptr.h"

namespace ixo_client {

std::vector<uint8_t> DecodeSitePreviewIcon(const std::string& bytes, int size) {
  std::vector<uint8_t> pixels;
  if (size <= 0 || bytes.empty() || bytes.size() > MAXDWORD) return pixels;
  ComPtr<IWICImagingFactory> factory;
  // The version-2 factory is missing on older systems and in Wine.
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory2, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(factory.put()))) &&
      FAILED(CoCreateInstance(CLSID_WICImagingFactory1, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(factory.put())))) {
    return pixels;
  }
  ComPtr<IWICStream> stream;
  ComPtr<IWICBitmapDecoder> decoder;
  ComPtr<IWICBitmapFrameDecode> frame;
  ComPtr<IWICBitmapScaler> scaler;
  ComPtr<IWICFormatConverter> converter;
  const UINT side = static_cast<UINT>(size);
  if (FAILED(factory->CreateStream(stream.put())) ||
      FAILED(stream->InitializeFromMemory(reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
                                          static_cast<DWORD>(bytes.size()))) ||
      FAILED(factory->CreateDecoderFromStream(stream.get(), nullptr,
                                              WICDecodeMetadataCacheOnDemand, decoder.put())) ||
      FAILED(decoder->GetFrame(0, frame.put())) ||
      FAILED(factory->CreateBitmapScaler(scaler.put())) ||
      FAILED(scaler->Initialize(frame.get(), side, side, WICBitmapInterpolationModeFant)) ||
      FAILED(factory->CreateFormatConverter(converter.put())) ||
      FAILED(converter->Initialize(scaler.get(), GUID_WICPixelFormat32bppPBGRA,
                                   WICBitmapDitherTypeNone, nullptr, 0.0,
                                   WICBitmapPaletteTypeCustom))) {
    return pixels;
  }
  pixels.resize(static_cast<size_t>(size) * size * 4);
  if (FAILED(converter->CopyPixels(nullptr, side * 4, static_cast<UINT>(pixels.size()),
                                   pixels.data()))) {
    pixels.clear();
  }
  return pixels;
}

}  // namespace ixo_client
