/*
 * Shows the document's current picture over white, through Direct2D on screen and by plain pixel
 * arithmetic for an export. AnnotationRenderer holds the two factories for as long as it lives.
 * CreateImageBitmap turns the pixels into a bitmap, which DrawScene then paints on the same
 * target, while RenderFlattened needs neither target nor factory.
 */
#include "ixo_screenshot_editor_scene.h"

#include <d2d1.h>
#include <dwrite.h>

namespace ixo_client {

AnnotationRenderer::AnnotationRenderer() {
  if (FAILED(D2D1CreateFactory(D2D1_FACTORY_TYPE_SINGLE_THREADED, __uuidof(ID2D1Factory),
                               nullptr, reinterpret_cast<void**>(&d2dFactory)))) {
    // A failed factory stays null and construction still succeeds, so users of either pointer must
    // test it first.
    d2dFactory = nullptr;
  }
  if (FAILED(DWriteCreateFactory(DWRITE_FACTORY_TYPE_SHARED, __uuidof(IDWriteFactory),
                                 reinterpret_cast<IUnknown**>(&dwriteFactory)))) {
    dwriteFactory = nullptr;
  }
}

AnnotationRenderer::~AnnotationRenderer() {
  if (dwriteFactory) dwriteFactory->Release();
  if (d2dFactory) d2dFactory->Release();
}

ID2D1Bitmap* CreateImageBitmap(ID2D1RenderTarget* target, const BgraImage& image) {
  // Empty or oversized images give null, which DrawScene accepts. Otherwise the caller owns the
  // bitmap and must release it.
  if (!target || image.width < 1 || image.height < 1) return nullptr;
  const UINT32 limit = target->GetMaximumBitmapSize();
  if (static_cast<UINT32>(image.width) > limit || static_cast<UINT32>(image.height) > limit)
    return nullptr;
  ID2D1Bitmap* bitmap = nullptr;
  const D2D1_BITMAP_PROPERTIES properties = D2D1::BitmapProperties(
      D2D1::PixelFormat(DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED), 96, 96);
  // Rows are read as tightly packed, so pixels must hold width * height * 4 bytes.
  if (FAILED(target->CreateBitmap(D2D1::SizeU(image.width, image.height), image.pixels.data(),
                                  image.width * 4, &properties, &bitmap))) {
    return nullptr;
  }
  return bitmap;
}

double TextBoxHeight(const AnnotationRenderer*, const ScreenshotAnnotation& annotation) {
  return annotation.fontSize * 1.4;
}

void DrawScene(const AnnotationRenderer*, ID2D1RenderTarget* target, ID2D1Bitmap* image,
               const ScreenshotDocument& document, uint64_t) {
  const BgraImage& picture = *document.Current().image;
  const D2D1_RECT_F r = D2D1::RectF(0, 0, static_cast<float>(picture.width),
                                    static_cast<float>(picture.height));
  ID2D1SolidColorBrush* white = nullptr;
  if (SUCCEEDED(target->CreateSolidColorBrush(D2D1::ColorF(1, 1, 1, 1), &white))) {
    target->FillRectangle(r, white);
    white->Release();
  }
  // Without a bitmap the white area alone remains.
  if (image) target->DrawBitmap(image, r, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
}

bool RenderFlattened(const AnnotationRenderer*, const ScreenshotDocument& document,
                     BgraImage* out) {
  *out = *document.Current().image;
  // Premultiplied pixels over white.
  for (size_t i = 0; i + 3 < out->pixels.size(); i += 4) {
    // Premultiplied channels don't exceed their alpha, so the sum stays within 255: a channel of
    // 64 at alpha 128 becomes 64 + 127 = 191.
    const int cover = 255 - out->pixels[i + 3];
    for (size_t c = 0; c < 3; ++c) out->pixels[i + c] = static_cast<uint8_t>(out->pixels[i + c] + cover);
    out->pixels[i + 3] = 255;
  }
  return true;
}

}  // namespace ixo_client
