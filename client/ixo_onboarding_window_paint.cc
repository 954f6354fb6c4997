// The look of the first-run window: the pages, ring buttons, check rows,
// linked legal text and the scrolled split with its pinned footer.
#include <objidl.h>
#include <gdiplus.h>

#include <algorithm>
#include <cmath>

#include "ixo_account_and_feedback.h"
#include "ixo_frame_style.h"
#include "ixo_i18n.h"
#include "ixo_onboarding_window.h"
#include "ixo_shapes.h"
#include "ixo_text_draw.h"

namespace ixo_client {
namespace {

// A COLORREF keeps red in the lowest byte, the reverse of the usual notation. Hex(0xBE89FC) has
// red BE, green 89 and blue FC and is stored as 0x00FC89BE.
constexpr COLORREF Hex(uint32_t rgb) {
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

std::wstring Text(const char* key) { return I18nString(key); }

// Narrows the DC's clip for one block. RestoreDC with -1 undoes the latest SaveDC, so these scopes
// must nest, and other DC state changed inside is undone with the clip.
class ClipScope {
 public:
  ClipScope(HDC dc, const RECT& rect) : dc_(dc) {
    SaveDC(dc_);
    IntersectClipRect(dc_, rect.left, rect.top, rect.right, rect.bottom);
  }
  ~ClipScope() { RestoreDC(dc_, -1); }

 private:
  HDC dc_;
};

struct RingStop {
  double r, g, b;
};
// Five stops make four quarter turns. The first and last are equal, so the gradient closes without
// a seam where the angle wraps.
constexpr RingStop kRingStops[] = {{0xFF, 0xCA, 0xE5},
                                   {0x00, 0xAA, 0xFF},
                                   {0x94, 0x52, 0xF9},
                                   {0xFF, 0x8E, 0xC7},
                                   {0xFF, 0xCA, 0xE5}};

}  // namespace

// The rectangle comes by value because drawing receives a pointer to it. DT_NOPREFIX keeps an
// ampersand in a text from turning into an underline. The old font is put back; the text colour
// stays changed.
void IxoOnboardingWindow::DrawLine(HDC dc, const std::wstring& text, RECT rect, int size,
                                   int weight, COLORREF colour, UINT format) {
  HGDIOBJ old = SelectObject(dc, fonts_.GetUiFont(size, weight));
  SetTextColor(dc, colour);
  IxoDrawText(dc, text.c_str(), static_cast<int>(text.size()), &rect, format | DT_NOPREFIX);
  SelectObject(dc, old);
}

// Asks for the picture at the exact target size. An empty rectangle or a picture that did not load
// draws nothing and leaves what was there. Opaque pictures are copied, others are blended by their
// alpha.
void IxoOnboardingWindow::PaintImage(HDC dc, const wchar_t* file, const RECT& rect, bool opaque) {
  const int w = rect.right - rect.left;
  const int h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0) return;
  const OnboardingImage* image = LoadOnboardingImage(file, w, h);
  if (!image->ok) return;
  if (opaque) {
    DrawPixelsScaled(dc, &rect, image->pixels.data(), w, h);
  } else {
    BlendPixels(dc, &rect, image->pixels.data(), w, h);
  }
}

// Paints the whole client area whatever part is asked for. A page that fits is drawn in one go; a
// split one is drawn twice, the scrolling body clipped above the footer and the footer's own
// background and buttons clipped below it. The focus ring and the caption go on top.
void IxoOnboardingWindow::Paint(HDC dc, const RECT&) {
  SetBkMode(dc, TRANSPARENT);
  RECT content{};
  ContentRect(&content);
  FillSolidRect(dc, &content, Hex(0x121212));
  const int footer = FooterTop();
  if (page_ == signingIn) {
    PaintPage(dc, content);
    PaintButtons(dc);
  } else if (!Splits()) {
    PaintPage(dc, PageFrame(false));
    PaintButtons(dc);
  } else {
    {
      // Keeps scrolled content out of the footer band.
      ClipScope clip(dc, RECT{content.left, content.top, content.right, footer});
      PaintPage(dc, PageFrame(false));
    }
    {
      ClipScope clip(dc, RECT{content.left, footer, content.right, content.bottom});
      // The footer's background comes from a frame of its own, so it stays still while the body
      // scrolls. PaintButtons is called under this clip, so the buttons it draws show only in the
      // footer.
      const RECT frame = PageFrame(true);
      if (page_ == login) {
        PaintImage(dc, L"login-bg.jpg", frame, true);
      } else {
        PaintPageBackground(dc, frame);
      }
      PaintButtons(dc);
    }
    const int maxScroll = max_scroll();
    // The line is shown while there is still something below and vanishes at the end of the
    // scroll.
    if (scrollOffset_ < maxScroll) {
      RECT separator{content.left, footer, content.right, footer + std::max(1, S(1))};
      FillSolidRect(dc, &separator, Hex(0x444444));
    }
    const int64_t track = footer - content.top;
    // The thumb takes the share of the track that the view takes of the page, but at least S(24).
    // A track of 600 with 300 to scroll gives 600 * 600 / 900 = 400. The 64-bit type leaves room
    // for the square.
    const int64_t length =
        std::max<int64_t>(S(24), track * track / std::max<int64_t>(1, track + maxScroll));
    // Maps the scroll range to the free part of the track: with that thumb, an offset of 150 out
    // of 300 gives 200 * 150 / 300 = 100. The test avoids a division by zero.
    const int64_t offset = maxScroll > 0 ? (track - length) * scrollOffset_ / maxScroll : 0;
    RECT thumb{content.right - S(6), static_cast<LONG>(content.top + offset + S(2)),
               content.right - S(3), static_cast<LONG>(content.top + offset + length - S(2))};
    FillPill(dc, &thumb, Hex(0x8A8A8A));
  }
  if (focusedControl_ >= 0 && focusedControl_ < static_cast<int>(controls_.size())) {
    const OnboardingControl& control = controls_[focusedControl_];
    RECT ring = control.rect;
    InflateRect(&ring, S(3), S(3));
    if (Splits()) {
      // These are the five kinds PaintButtons draws. A new footer button has to be added here too,
      // or its focus ring is clipped to the body and cut away.
      const bool inFooter = control.kind == kControlBack || control.kind == kControlSignInInstead ||
                            control.kind == kControlSignIn || control.kind == kControlContinueAsGuest ||
                            control.kind == kControlContinueButton;
      // The ring reaches S(3) beyond the control, so it is clipped to the control's own part; a
      // half-scrolled control must not draw its ring over the footer.
      ClipScope clip(dc, inFooter ? RECT{content.left, footer, content.right, content.bottom}
                                  : RECT{content.left, content.top, content.right, footer});
      StrokeRoundRect(dc, &ring, S(6), Hex(0xFFFFFF), S(2));
    } else {
      StrokeRoundRect(dc, &ring, S(6), Hex(0xFFFFFF), S(2));
    }
  }
  PaintCaption(dc, nullptr);
}

void IxoOnboardingWindow::PaintPageBackground(HDC dc, const RECT& frame) {
  const int w = frame.right - frame.left;
  const int h = frame.bottom - frame.top;
  PaintImage(dc, L"wallpaper.png", frame, true);
  const OnboardingImage* dots = LoadOnboardingImage(L"dot-bg.png", w, h);
  // The wallpaper is already down by now, so without the dots the page just stays plain.
  if (!dots->ok) return;
  std::vector<uint8_t> overlay(dots->pixels.size());
  for (size_t i = 0; i + 3 < dots->pixels.size(); i += 4) {
    // Turns the dot picture into a faint mask by its first channel alone. A value of 0 gives 255 *
    // 5244 >> 16 = 20, and 255 gives 0, so dark pixels show and white ones vanish.
    const uint8_t a = static_cast<uint8_t>(((255 - dots->pixels[i]) * 5244) >> 16);
    // The same value in all four bytes is white with that alpha already multiplied in, the form a
    // premultiplied blend expects.
    overlay[i] = overlay[i + 1] = overlay[i + 2] = overlay[i + 3] = a;
  }
  BlendPixels(dc, &frame, overlay.data(), w, h);
}

// Draws the title on one line in the largest size that fits between the side margins. y is an
// offset from the top of the frame, and the line is centred in a band 64 high.
void IxoOnboardingWindow::PaintPageTitle(HDC dc, const RECT& frame, const std::wstring& text,
                                         COLORREF colour, int y) {
  RECT rect{frame.left + S(30), frame.top + S(y), frame.right - S(30), frame.top + S(y + 64)};
  // The display face is used, in italics, just for titles that pass the Latin test; others fall
  // back to upright Segoe UI.
  const bool latin = IsLatinDisplayText(text);
  FontKey key;
  key.weight = 600;
  key.faceName = latin ? L"IvyPresto Display SemiBold" : L"Segoe UI";
  key.italic = latin;
  int size = 46;
  // Tries sizes 46 down to 29 and stops at the first that fits. If none does, the loop ends at 28,
  // which is not measured, and the ellipsis on the final draw cuts off the rest.
  for (; size > 28; --size) {
    key.sizePx = size;
    HGDIOBJ old = SelectObject(dc, fonts_.Get(key));
    RECT measure{0, 0, 0, 0};
    IxoDrawText(dc, text.c_str(), static_cast<int>(text.size()), &measure,
                DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    if (measure.right - measure.left <= rect.right - rect.left) break;
  }
  key.sizePx = size;
  HGDIOBJ old = SelectObject(dc, fonts_.Get(key));
  SetTextColor(dc, colour);
  IxoDrawText(dc, text.c_str(), static_cast<int>(text.size()), &rect,
              DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, old);
}

// Computes the pill pixel by pixel in a premultiplied buffer, blue first, then blends it and
// writes the label over it. The ring colour is ignored when gradient is set.
void IxoOnboardingWindow::PaintRingButton(HDC dc, const RECT& rect, const std::wstring& label,
                                          bool enabled, bool hovered, bool gradient,
                                          COLORREF ring, COLORREF glow) {
  const int w = rect.right - rect.left;
  const int h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0) return;
  // Starts fully transparent, so pixels outside the pill can be skipped and leave the background
  // alone.
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4, 0);
  // The thickness of the ring in device pixels: 1.5 at 144 dpi and never below 1, so it does not
  // fade at low scales.
  const double e = std::max(1.0, contentDpi_ / 96.0);
  const double enabledFactor = enabled ? 1.0 : 0.5;
  const double hoverFactor = hovered ? 1.0 : 0.85;
  const double kPi = 3.14159265358979323846;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const double px = x + 0.5;
      const double py = y + 0.5;
      const double outer = RoundRectCoverage(px, py, w, h, h / 2.0, 15);
      if (outer <= 0) continue;
      // The same pill shrunk by the ring's thickness on every side. The difference between the
      // outer and the inner coverage is the ring.
      const double inner = RoundRectCoverage(px - e, py - e, w - 2 * e, h - 2 * e, h / 2.0 - e, 15);
      double cr = GetRValue(ring), cg = GetGValue(ring), cb = GetBValue(ring);
      if (gradient) {
        const double angle = std::atan2(py - h / 2.0, px - w / 2.0);
        // Turns the angle into a position from 0 to 4 along the stops. Straight right is angle 0,
        // so t = 0.5 * 4 = 2, the third stop. Straight left would give 4, which fmod takes back to
        // 0.
        const double t = std::fmod((angle / (2 * kPi) + 0.5) * 4, 4.0);
        // The clamp keeps i + 1 within the five stops.
        const int i = std::clamp(static_cast<int>(std::floor(t)), 0, 3);
        const double f = t - i;
        cr = std::round(kRingStops[i].r + (kRingStops[i + 1].r - kRingStops[i].r) * f);
        cg = std::round(kRingStops[i].g + (kRingStops[i + 1].g - kRingStops[i].g) * f);
        cb = std::round(kRingStops[i].b + (kRingStops[i + 1].b - kRingStops[i].b) * f);
      }
      // A glow of 0 means none, so black cannot be asked for. Otherwise a tenth of the glow colour
      // fills the inside, half of that when disabled.
      const double g = glow != 0 ? inner * 0.1 * enabledFactor * outer : 0.0;
      // Ring strength: full ring coverage gives 1 when hovered, 0.85 at rest, and half of these
      // when disabled. Inside the pill, where both coverages are 1, it is 0.
      const double r = enabledFactor * outer * (outer - inner) * hoverFactor;
      uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
      // Glow is laid over ring, with the alpha already multiplied into the colour. A ring value of
      // 128 at rest without glow gives round(0.85 * 128) = 109, beside an alpha of 217.
      // Multiplying by alpha a second time would darken the edge.
      p[0] = static_cast<uint8_t>(std::min(255.0, std::round((1 - g) * r * cb + g * GetBValue(glow))));
      p[1] = static_cast<uint8_t>(std::min(255.0, std::round((1 - g) * r * cg + g * GetGValue(glow))));
      p[2] = static_cast<uint8_t>(std::min(255.0, std::round((1 - g) * r * cr + g * GetRValue(glow))));
      p[3] = static_cast<uint8_t>(std::min(255.0, std::round(((1 - g) * r + g) * 255)));
    }
  }
  BlendPixels(dc, &rect, pixels.data(), w, h);
  const COLORREF text = enabled ? Hex(0xFFFFFF) : BlendColor(Hex(0xFFFFFF), 0, 128);
  DrawLine(dc, label, rect, 16, 500, text, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
}

// Goes through the hit rects rather than the controls because hover is a hit rect index. Check
// rows, layout options and the card's icon fall to the default and are drawn by PaintPage.
void IxoOnboardingWindow::PaintButtons(HDC dc) {
  const int hover = hover_index();
  for (size_t i = 0; i < HitRects().size(); ++i) {
    const int id = HitRects()[i].id;
    if (id < 0 || id >= static_cast<int>(controls_.size())) continue;
    const OnboardingControl& c = controls_[id];
    const bool hovered = static_cast<int>(i) == hover;
    switch (c.kind) {
      case kControlBack:
        PaintRingButton(dc, c.rect, Text("oobe.navigation.backButton"), c.enabled, hovered, false,
                        Hex(0x808080), 0);
        break;
      case kControlSignIn:
        PaintRingButton(dc, c.rect, Text("oobe.login.loginButton"), c.enabled, hovered, true, 0, 0);
        break;
      case kControlContinueButton: {
        // These keys must give the same words as ControlLabel, or automation would announce
        // another caption than the one on the button.
        const char* key = page_ == welcome        ? "oobe.welcome.nextButton"
                          : page_ == guestPrivacy ? "oobe.guestPrivacy.beginButton"
                          : page_ == nextSteps    ? "oobe.nextSteps.beginButton"
                                                  : "oobe.navigation.continueButton";
        PaintRingButton(dc, c.rect, Text(key), c.enabled, hovered, true, 0,
                        page_ == welcome ? Hex(0x808080) : 0);
        break;
      }
      case kControlSignInInstead:
      case kControlContinueAsGuest:
        DrawLine(dc,
                 Text(c.kind == kControlSignInInstead ? "oobe.guestPrivacy.signInInstead"
                                                      : "oobe.login.continueAsGuestButton"),
                 c.rect, 13, 400, hovered ? Hex(0xFFFFFF) : Hex(0xA6A6A6),
                 DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        break;
      default:
        break;
    }
  }
  // The last sign-in error is shown on the login page while no new attempt is running. Two codes
  // have their own text; any other gets the general one.
  if (page_ == login && account_ && !account_->LastError().empty() && !account_->IsSigningIn()) {
    const std::string error = account_->LastError();
    const char* key = error == "refused"            ? "settings.account.error.refused"
                      : error == "account_mismatch" ? "settings.account.error.accountMismatch"
                                                    : "settings.account.error.incomplete";
    DrawLine(dc, Text(key), PlaceDesign(40, 740, 600, 762, true), 13, 400, Hex(0xBE89FC),
             DT_SINGLELINE | DT_CENTER | DT_VCENTER);
  }
}

void IxoOnboardingWindow::PaintCheckRow(HDC dc, const RECT& rect, bool checked,
                                        const std::wstring& text, const std::wstring& first,
                                        const std::wstring& second) {
  const RECT box{rect.left, rect.top + S(1), rect.left + S(18), rect.top + S(1) + S(18)};
  PaintImage(dc, checked ? L"check.png" : L"uncheck.png", box, false);
  // Without link texts the row is one wrapped paragraph beginning S(10) after the box.
  if (first.empty() && second.empty()) {
    DrawLine(dc, text, RECT{rect.left + S(18) + S(10), rect.top, rect.right, rect.bottom}, 15, 400,
             Hex(0xD9D9D9), DT_WORDBREAK);
    return;
  }
  // The paragraph comes back as runs already broken into lines, so each is drawn on a single line
  // in its own rectangle. A run with a link number of 0 or more is a link.
  const std::vector<LinkedTextRun> runs = LayoutLinkedText(dc, rect, text, first, second);
  for (const LinkedTextRun& run : runs) {
    const bool link = run.link >= 0;
    DrawLine(dc, run.text, run.rect, 15, 400, link ? Hex(0xBE89FC) : Hex(0xD9D9D9),
             DT_SINGLELINE | DT_VCENTER);
    if (link) {
      // The underline is a filled bar rather than a font style, set S(4) above the bottom of the
      // run and at least one pixel thick.
      RECT bar{run.rect.left, run.rect.bottom - S(4), run.rect.right,
               run.rect.bottom - S(4) + std::max(1, S(1))};
      FillSolidRect(dc, &bar, Hex(0xBE89FC));
    }
  }
}

// Draws the icon with GDI+ into a bitmap of its own and blends the result onto the DC. If GDI+
// cannot start or the pixels cannot be read, no icon appears.
void IxoOnboardingWindow::PaintRandomizeIcon(HDC dc, const RECT& rect, bool hovered) {
  const int w = rect.right - rect.left;
  const int h = rect.bottom - rect.top;
  if (w <= 0 || h <= 0 || !GdiplusStartupOnce()) return;
  // The premultiplied format matches what the final blend takes, so the pixels need no conversion.
  Gdiplus::Bitmap bitmap(w, h, PixelFormat32bppPARGB);
  {
    // The inner block ends the Graphics object before the bitmap is locked, so the drawing is
    // finished when the pixels are read.
    Gdiplus::Graphics g(&bitmap);
    g.SetSmoothingMode(Gdiplus::SmoothingModeAntiAlias);
    g.Clear(Gdiplus::Color(0, 0, 0, 0));
    Gdiplus::SolidBrush disc(Gdiplus::Color(hovered ? 0x2E : 0x1A, 255, 255, 255));
    g.FillEllipse(&disc, 0, 0, w, h);
    // The glyph is drawn for a button 40 wide; a width of 60 gives a factor of 1.5.
    const float k = static_cast<float>(w) / 40.0f;
    // Centres a glyph of 22.073 by 20.598: at width and height 40 the shift is about 8.96 and
    // 9.70. GDI+ puts later transforms in front by default, so points are scaled first and then
    // moved; swapping the two calls would scale the shift as well.
    g.TranslateTransform((w - 22.073f * k) / 2, (h - 20.598f * k) / 2);
    g.ScaleTransform(k, k);
    Gdiplus::GraphicsPath path;
    path.StartFigure();
    path.AddLine(14.928f, 14.321f, 13.178f, 7.792f);
    path.AddBezier(13.178f, 7.792f, 12.749f, 6.191f, 11.104f, 5.241f, 9.504f, 5.670f);
    path.AddLine(9.504f, 5.670f, 2.974f, 7.420f);
    path.AddBezier(2.974f, 7.420f, 1.374f, 7.849f, 0.424f, 9.494f, 0.853f, 11.094f);
    path.AddLine(0.853f, 11.094f, 2.603f, 17.624f);
    path.AddBezier(2.603f, 17.624f, 3.032f, 19.224f, 4.677f, 20.174f, 6.277f, 19.745f);
    path.AddLine(6.277f, 19.745f, 12.807f, 17.995f);
    path.AddBezier(12.807f, 17.995f, 14.407f, 17.567f, 15.357f, 15.922f, 14.928f, 14.321f);
    path.CloseFigure();
    // A separate figure, so no line joins it to the first outline. It is left open, and the pen's
    // round caps finish its two ends.
    path.StartFigure();
    path.AddLine(8.186f, 5.977f, 8.226f, 5.807f);
    path.AddLine(8.226f, 5.807f, 8.244f, 5.739f);
    path.AddBezier(8.244f, 5.739f, 8.962f, 3.044f, 9.325f, 1.681f, 10.396f, 1.067f);
    path.AddBezier(10.396f, 1.067f, 11.476f, 0.447f, 12.846f, 0.807f, 15.586f, 1.547f);
    path.AddLine(15.586f, 1.547f, 16.286f, 1.727f);
    path.AddLine(16.286f, 1.727f, 16.351f, 1.744f);
    path.AddBezier(16.351f, 1.744f, 19.047f, 2.472f, 20.391f, 2.835f, 21.006f, 3.907f);
    path.AddBezier(21.006f, 3.907f, 21.626f, 4.987f, 21.266f, 6.347f, 20.536f, 9.077f);
    path.AddLine(20.536f, 9.077f, 19.816f, 11.767f);
    path.AddBezier(19.816f, 11.767f, 19.696f, 12.317f, 19.518f, 12.853f, 19.286f, 13.367f);
    path.AddBezier(19.286f, 13.367f, 19.021f, 13.842f, 18.632f, 14.237f, 18.160f, 14.508f);
    path.AddBezier(18.160f, 14.508f, 17.688f, 14.780f, 17.150f, 14.917f, 16.606f, 14.907f);
    path.AddBezier(16.606f, 14.907f, 16.236f, 14.907f, 15.806f, 14.777f, 14.956f, 14.547f);
    // The width goes through the transform too, so the stroke grows with the icon.
    Gdiplus::Pen pen(Gdiplus::Color(255, 255, 255, 255), 1.5f);
    pen.SetStartCap(Gdiplus::LineCapRound);
    pen.SetEndCap(Gdiplus::LineCapRound);
    pen.SetLineJoin(Gdiplus::LineJoinRound);
    g.DrawPath(&pen, &path);
    Gdiplus::SolidBrush white(Gdiplus::Color(255, 255, 255, 255));
    // FillEllipse takes the top left corner, so 1, the radius, is taken from each centre.
    g.FillEllipse(&white, 8.55f - 1, 8.86f - 1, 2.0f, 2.0f);
    g.FillEllipse(&white, 16.36f - 1, 5.14f - 1, 2.0f, 2.0f);
    g.FillEllipse(&white, 5.23f - 1, 14.72f - 1, 2.0f, 2.0f);
  }
  Gdiplus::BitmapData data{};
  Gdiplus::Rect area(0, 0, w, h);
  if (bitmap.LockBits(&area, Gdiplus::ImageLockModeRead, PixelFormat32bppPARGB, &data) !=
      Gdiplus::Ok) {
    return;
  }
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y) {
    // Rows are copied one at a time because the bitmap's stride need not equal the row's width,
    // while the blend gets a buffer without gaps.
    memcpy(&pixels[static_cast<size_t>(y) * w * 4],
           static_cast<const uint8_t*>(data.Scan0) + static_cast<ptrdiff_t>(y) * data.Stride,
           static_cast<size_t>(w) * 4);
  }
  bitmap.UnlockBits(&data);
  BlendPixels(dc, &rect, pixels.data(), w, h);
}

// Draws the page's body inside f, which moves with the scroll offset on a split page. Fixed
// artwork is placed relative to f, while controls are drawn at the rectangles stored in controls_,
// so a layout change may need a matching change here.
void IxoOnboardingWindow::PaintPage(HDC dc, const RECT& f) {
  auto at = [&](int x1, int y1, int x2, int y2) {
    return RECT{f.left + S(x1), f.top + S(y1), f.left + S(x2), f.top + S(y2)};
  };
  auto box = [&](int x1, int y1, int x2, int y2, int radius, uint32_t colour) {
    const RECT r = at(x1, y1, x2, y2);
    FillRoundRect(dc, &r, S(radius), Hex(colour));
  };
  auto checkRows = [&](const char* metricsKey, const char* legalKey, const char* privacyKey,
                       const char* termsKey) {
    // The rows are taken from controls_, so each check box is painted exactly where it can be
    // clicked.
    for (const OnboardingControl& c : controls_) {
      if (c.kind == kControlMetricsCheckbox) {
        PaintCheckRow(dc, c.rect, metricsConsent_, Text(metricsKey), L"", L"");
      } else if (c.kind == kControlLegalCheckbox) {
        PaintCheckRow(dc, c.rect, legalAccepted_, Text(legalKey), Text(privacyKey), Text(termsKey));
      }
    }
  };
  switch (page_) {
    case login: {
      PaintImage(dc, L"login-bg.jpg", f, true);
      // Centres the brand picture: in a frame 640 wide, with S(39) equal to 39, it starts 300 from
      // the left.
      const int left = f.left + ((f.right - f.left) - S(39)) / 2;
      PaintImage(dc, L"brand.png", RECT{left, f.top + S(91), left + S(39), f.top + S(111)}, false);
      break;
    }
    case signingIn: {
      // Once the browser window exists it shows the page, so the progress title is not drawn.
      if (loginBrowserHwnd_) break;
      FillSolidRect(dc, &f, Hex(0x121212));
      const std::wstring title = Text("oobe.login.progressTitle");
      FontKey key;
      key.sizePx = 40;
      key.weight = 600;
      const bool latin = IsLatinDisplayText(title);
      key.faceName = latin ? L"IvyPresto Display SemiBold" : L"Segoe UI";
      key.italic = latin;
      RECT r{f.left + S(40), f.top, f.right - S(40), f.bottom};
      HGDIOBJ old = SelectObject(dc, fonts_.Get(key));
      SetTextColor(dc, Hex(0xFFFFFF));
      // Measured on a copy because the calculation rewrites the rectangle. The wrapped height then
      // centres the title: a text 96 high in a frame 800 high starts 352 down.
      RECT measure = r;
      IxoDrawText(dc, title.c_str(), static_cast<int>(title.size()), &measure,
                  DT_CALCRECT | DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
      const int textHeight = measure.bottom - measure.top;
      r.top = f.top + ((f.bottom - f.top) - textHeight) / 2;
      r.bottom = r.top + textHeight;
      IxoDrawText(dc, title.c_str(), static_cast<int>(title.size()), &r,
                  DT_WORDBREAK | DT_CENTER | DT_NOPREFIX);
      SelectObject(dc, old);
      break;
    }
    case guestPrivacy: {
      PaintPageBackground(dc, f);
      PaintPageTitle(dc, f, Text("oobe.guestPrivacy.title"), Hex(0xFFFFFF), 96);
      box(84, 172, 556, 631, 14, 0x2A2A2A);
      for (const OnboardingTextRow& row : kGuestPrivacyRows) {
        const RECT r = at(108, 192 + row.y, 532, 192 + row.y + row.height);
        // Rows of size 16 and up that are not captions get the brighter colour. Those rows and the
        // captions keep to one line with an ellipsis; smaller text may wrap.
        const COLORREF colour = !row.caption && row.size >= 16 ? Hex(0xE6E6E6) : Hex(0xA6A6A6);
        const UINT format = row.size >= 16 || row.caption
                                ? DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS
                                : DT_WORDBREAK | DT_END_ELLIPSIS;
        DrawLine(dc, Text(row.key), r, row.size, row.caption ? 500 : 400, colour, format);
      }
      const RECT divider = at(108, 472, 532, 473);
      FillSolidRect(dc, &divider, Hex(0x3A3A3A));
      checkRows("oobe.guestPrivacy.metricsConsent", "oobe.guestPrivacy.legalAgreement",
                "oobe.guestPrivacy.privacyPolicyLink", "oobe.guestPrivacy.termsOfServiceLink");
      break;
    }
    case setName:
      PaintPageBackground(dc, f);
      PaintPageTitle(dc, f, Text("oobe.setName.title"), Hex(0xFFFFFF), 96);
      // Only the box behind the name field is painted. The edit is a window of its own on top of
      // it and paints its own text.
      box(121, 290, 519, 344, 10, 0x1A1A1A);
      if (!nameError_.empty()) {
        DrawLine(dc, nameError_, at(40, 356, 600, 380), 15, 400, Hex(0xBE89FC),
                 DT_SINGLELINE | DT_CENTER | DT_VCENTER);
      }
      break;
    case welcome: {
      PaintPageBackground(dc, f);
      card_->Paint(dc, at(174, 126, 466, 549));
      // The card may still be moving, or start to, when it is painted; this keeps its frames
      // coming.
      StartCardTimerIfNeeded();
      const int hover = hover_index();
      for (size_t i = 0; i < HitRects().size(); ++i) {
        const int id = HitRects()[i].id;
        if (id >= 0 && id < static_cast<int>(controls_.size()) &&
            controls_[id].kind == kControlRandomizeCard) {
          // Painted after the card, so the icon lies on top of it.
          PaintRandomizeIcon(dc, controls_[id].rect, static_cast<int>(i) == hover);
        }
      }
      break;
    }
    case layout: {
      PaintPageBackground(dc, f);
      PaintPageTitle(dc, f, Text("oobe.layoutSelection.title"), Hex(0xFFFFFF), 96);
      box(84, 210, 556, 590, 14, 0x2A2A2A);
      static const char* labels[] = {"oobe.layoutSelection.performanceOption",
                                     "oobe.layoutSelection.balancedOption",
                                     "oobe.layoutSelection.comfortableOption"};
      static const wchar_t* previews[] = {L"layout-performance.png", L"layout-balanced.png",
                                          L"layout-comfortable.png"};
      const int hover = hover_index();
      for (size_t i = 0; i < HitRects().size(); ++i) {
        const int id = HitRects()[i].id;
        if (id < 0 || id >= static_cast<int>(controls_.size())) continue;
        const OnboardingControl& c = controls_[id];
        // The value indexes both tables below, so anything outside 0 to 2 is skipped.
        if (c.kind != kControlLayoutOption || c.value < 0 || c.value > 2) continue;
        const RECT& r = c.rect;
        const bool chosen = c.value == layoutChoice_;
        // The chosen row keeps its own colour even under the pointer; the hover shade is for the
        // others.
        if (chosen || static_cast<int>(i) == hover) {
          FillRoundRect(dc, &r, S(8), chosen ? Hex(0x3A3A3A) : Hex(0x323232));
        }
        // The S(220) on the right is kept for the check mark and the preview. Margin, mark, gap
        // and picture take 18 + 18 + 16 + 140 = 192, which leaves 28 between label and picture.
        DrawLine(dc, Text(labels[c.value]), RECT{r.left + S(18), r.top, r.right - S(220), r.bottom},
                 18, 400, Hex(0xFFFFFF), DT_SINGLELINE | DT_VCENTER);
        const int u = S(18);
        // Centred in the row's height: a row from 100 to 200 with u equal to 18 puts the mark at
        // 141 to 159.
        const RECT check{r.right - u - S(18), (r.top + r.bottom - u) / 2, r.right - S(18),
                         (r.top + r.bottom - u) / 2 + u};
        PaintImage(dc, chosen ? L"check.png" : L"uncheck.png", check, false);
        const int pw = S(140);
        const int ph = S(81);
        const RECT preview{check.left - S(16) - pw, (r.top + r.bottom - ph) / 2, check.left - S(16),
                           (r.top + r.bottom - ph) / 2 + ph};
        PaintImage(dc, previews[c.value], preview, true);
        // The outline goes on after the picture, which would otherwise cover its inner edge.
        StrokeRoundRect(dc, &preview, S(6), Hex(0x4A4A4A), std::max(1, S(1)));
      }
      break;
    }
    case nextSteps: {
      PaintPageBackground(dc, f);
      PaintPageTitle(dc, f, Text("oobe.nextSteps.title"), Hex(0xFFFFFF), 96);
      box(84, 181, 556, 640, 14, 0x2A2A2A);
      for (int n = 0; n < 4; ++n) {
        // The steps are 54 apart, so the third circle, n = 2, runs from 317 to 341 in the page's
        // own units.
        const RECT circle = at(108, 209 + 54 * n, 132, 233 + 54 * n);
        FillEllipse(dc, &circle, Hex(0x3A3A3A));
        StrokeEllipse(dc, &circle, Hex(0x4A4A4A), std::max(1, S(1)));
        DrawLine(dc, std::to_wstring(n + 1), circle, 13, 500, Hex(0xE6E6E6),
                 DT_SINGLELINE | DT_CENTER | DT_VCENTER);
        DrawLine(dc, Text(kOnboardingNextStepKeys[n]), RECT{circle.right + S(14), circle.top, f.left + S(556 - 24), circle.bottom},
                 16, 400, Hex(0xE6E6E6), DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
        if (n < 3) {
          // The gap to the next circle is 54 - 24 = 30, so a line ending at 34 reaches slightly
          // into it. The next pass paints that circle over the end, so the circles must be drawn
          // from top to bottom. The last step has no line.
          RECT connector{circle.left + S(12), circle.bottom + S(6),
                         circle.left + S(12) + std::max(1, S(1)), circle.bottom + S(34)};
          FillSolidRect(dc, &connector, Hex(0x4A4A4A));
        }
      }
      const RECT divider = at(108, 481, 532, 482);
      FillSolidRect(dc, &divider, Hex(0x3A3A3A));
      checkRows("oobe.nextSteps.metricsConsent", "oobe.nextSteps.legalAgreement",
                "oobe.nextSteps.privacyLink", "oobe.nextSteps.termsLink");
      break;
    }
  }
}

}  // namespace ixo_client
