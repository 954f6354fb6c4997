// How the settings window looks: the general page the coordinator opens,
// painted in the light and the dark look from the theme's dark flag and
// accent (read back from the window's own back buffer), its choice tiles
// with their small browser pictures; and the pictures themselves drawn into
// a bitmap of our own. Screenshots: settings-paint-*.png beside the program.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ixo_settings_window_fixture.h"
#include "ixo_settings_window_paint.h"
#include "ixo_settings_window_shot.h"
#include "ixo_shapes.h"
#include "ixo_theme.h"

namespace ixo_client {
namespace {

// A 32-bit bitmap to paint into, read back pixel by pixel.
class Bitmap {
 public:
  Bitmap(int width, int height) : width_(width) {
    dc_ = CreateCompatibleDC(nullptr);
    bitmap_ = CreateTopDownDib(width, height, &pixels_);
    old_ = SelectObject(dc_, bitmap_);
  }
  ~Bitmap() {
    SelectObject(dc_, old_);
    DeleteObject(bitmap_);
    DeleteDC(dc_);
  }
  HDC dc() const { return dc_; }
  COLORREF At(int x, int y) const {
    GdiFlush();
    const uint32_t p = pixels_[y * width_ + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  void Fill(COLORREF colour, int height) {
    const RECT all{0, 0, width_, height};
    FillSolidRect(dc_, &all, colour);
  }

 private:
  int width_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint32_t* pixels_ = nullptr;
};

TEST(ChoicePreviewTest, TheNewTabButtonPictureDrawsItsPlusSignAndStaysInsideItsArea) {
  constexpr COLORREF kOutside = 0x0000FF;
  constexpr COLORREF kBackground = 0xF3F3F3;
  constexpr COLORREF kInk = 0x000000;
  struct Case {
    const char* option;
    int plusY;  // centre of the plus sign below the box top
  };
  for (const Case& c : {Case{"newtab-top", 12}, Case{"newtab-bottom", 24}}) {
    Bitmap bitmap(200, 120);
    bitmap.Fill(kOutside, 120);
    const int L = 20, T = 10;
    ChoicePreviewContext context;
    context.dc = bitmap.dc();
    context.box = RECT{L, T, L + 122, T + 72};
    context.option = c.option;
    // The area is narrower than the drawing: the divider line at x 32 and
    // everything right of it must not appear.
    const RECT area{L, T, L + 30, T + 72};
    PaintChoicePreview(context, area, kBackground, kInk);
    const COLORREF plus = SettingsBlend(kInk, kBackground, 115);
    const COLORREF block = SettingsBlend(kInk, kBackground, 15);
    // At 96 dpi the bars are (L+15, Y, L+19, Y+1) and (L+17, Y-2, L+18, Y+2).
    const int Y = T + c.plusY;
    for (int x = L + 15; x < L + 19; ++x) EXPECT_EQ(bitmap.At(x, Y), plus) << c.option << x;
    for (int y = Y - 2; y < Y + 2; ++y) EXPECT_EQ(bitmap.At(L + 17, y), plus) << c.option << y;
    EXPECT_NE(bitmap.At(L + 15, Y - 2), plus) << "the sign is a cross, not a square";
    EXPECT_EQ(bitmap.At(L + 10, Y - 2), block) << c.option << ": the new-tab button";
    EXPECT_NE(bitmap.At(L + 10, c.plusY == 12 ? T + 22 : T + 12), kBackground)
        << c.option << ": a tab line on the other side of the button";
    for (int y = 0; y < 120; ++y) {
      ASSERT_EQ(bitmap.At(L + 30, y), kOutside) << "drawn outside the area at y " << y;
      ASSERT_EQ(bitmap.At(L + 32, y), kOutside) << "the divider line leaked out at y " << y;
    }
  }
}

TEST(ChoicePreviewTest, EachOptionHasItsOwnPictureAndAnUnknownOneOnlyTheFrame) {
  constexpr COLORREF kBackground = 0x2E2E2E;
  constexpr COLORREF kInk = 0xFFFFFF;
  const COLORREF block = SettingsBlend(kInk, kBackground, 15);
  const COLORREF frame = SettingsBlend(kInk, kBackground, 5);
  struct Case {
    const char* option;
    int x, y;        // a point inside a block of the picture
    bool dot;        // the picture has the accent dot at the top right
  };
  const Case cases[] = {{"ntp", 60, 31, true},
                        {"omnibox", 60, 13, true},
                        {"NTP", -1, -1, false},
                        {"", -1, -1, false}};
  for (const Case& c : cases) {
    Bitmap bitmap(140, 80);
    ChoicePreviewContext context;
    context.dc = bitmap.dc();
    context.box = RECT{0, 0, 122, 72};
    context.option = c.option;
    PaintChoicePreview(context, context.box, kBackground, kInk);
    EXPECT_EQ(bitmap.At(60, 50), frame) << c.option << ": the frame fills the box";
    EXPECT_EQ(bitmap.At(112, 6) == 0xD5A43A, c.dot) << c.option;
    if (c.x >= 0) {
      EXPECT_EQ(bitmap.At(c.x, c.y), block) << c.option;
    }
    // "ntp" has no block where "omnibox" has its address bar, and back.
    if (std::string(c.option) == "ntp") {
      EXPECT_EQ(bitmap.At(60, 13), frame);
    }
    if (std::string(c.option) == "omnibox") {
      EXPECT_EQ(bitmap.At(80, 31), frame);
    }
  }
}

// A picture is drawn once and copied on later paints; each copy must be the
// picture of its own colours, scale and place, whatever was drawn before.
TEST(ChoicePreviewTest, APictureDrawnAgainFollowsItsColoursScaleAndPlace) {
  struct Case {
    const char* name;
    COLORREF background, ink;
    int dpi;
    POINT corner;
  };
  const Case cases[] = {{"light", 0xF3F3F3, 0x000000, 96, {0, 0}},
                        {"dark", 0x2E2E2E, 0xFFFFFF, 96, {0, 0}},
                        {"light again", 0xF3F3F3, 0x000000, 96, {0, 0}},
                        {"light, larger", 0xF3F3F3, 0x000000, 144, {0, 0}},
                        {"dark, elsewhere", 0x2E2E2E, 0xFFFFFF, 96, {30, 20}},
                        {"dark, elsewhere again", 0x2E2E2E, 0xFFFFFF, 96, {30, 20}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bitmap bitmap(240, 160);
    bitmap.Fill(0x0000FF, 160);
    const auto S = [&](int n) { return MulDiv(n, c.dpi, 96); };
    ChoicePreviewContext context;
    context.dc = bitmap.dc();
    context.box = RECT{c.corner.x, c.corner.y, c.corner.x + S(122), c.corner.y + S(72)};
    context.dpi = c.dpi;
    context.option = "ntp";
    PaintChoicePreview(context, context.box, c.background, c.ink);
    const COLORREF frame = SettingsBlend(c.ink, c.background, 5);
    const COLORREF block = SettingsBlend(c.ink, c.background, 15);
    EXPECT_EQ(bitmap.At(c.corner.x + S(60), c.corner.y + S(50)), frame);
    EXPECT_EQ(bitmap.At(c.corner.x + S(60), c.corner.y + S(31)), block);
    EXPECT_EQ(bitmap.At(c.corner.x + S(60), c.corner.y + S(13)), frame);
    EXPECT_EQ(bitmap.At(c.corner.x + S(112), c.corner.y + S(6)), static_cast<COLORREF>(0xD5A43A));
    if (c.corner.x > 0) {
      EXPECT_EQ(bitmap.At(c.corner.x - 1, c.corner.y + 30), 0x0000FFu);
    }
    EXPECT_EQ(bitmap.At(c.corner.x + S(122), c.corner.y + 30), 0x0000FFu);
  }
}

class SettingsWindowPaintTest : public SettingsWindowTest {
 protected:
  // The window's own back buffer after a full repaint, the pointer parked
  // on the rail's empty bottom so nothing on the page is hovered.
  COLORREF Pixel(int x, int y) {
    IxoSettingsWindow* w = Settings();
    const uint32_t* pixels = w->back_buffer_pixels();
    if (!pixels || x < 0 || y < 0 || x >= w->back_buffer_width() || y >= w->back_buffer_height()) {
      ADD_FAILURE() << "no pixel at " << x << "," << y;
      return 0xFFFFFFFF;
    }
    const uint32_t p = pixels[y * w->back_buffer_width() + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  void Repaint() {
    IxoSettingsWindow* w = Settings();
    RECT client{};
    GetClientRect(w->Hwnd(), &client);
    POINT park{10, client.bottom - 10};
    ClientToScreen(w->Hwnd(), &park);
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(park.x) + L" " +
                                           std::to_wstring(park.y)));
    w->Invalidate();
    UpdateWindow(w->Hwnd());
    ASSERT_TRUE(ixo_test::WaitForPainted(w->Hwnd()));
  }
  const Item* FirstOf(uint32_t kind, bool checked) {
    for (const Item& item : Settings()->items()) {
      if (item.kind == kind && item.checked == checked && item.enabled && item.rect.top > 60) {
        return &item;
      }
    }
    return nullptr;
  }
};

TEST_F(SettingsWindowPaintTest, TheGeneralPagePaintsInTheLightAndTheDarkLook) {
  MakeShell();
  IxoPreferences& prefs = coordinator_->preferences();
  OpenFromAppMenu();
  IxoSettingsWindow* w = Settings();
  ASSERT_NE(w, nullptr);
  for (const int choice : {2, 1}) {
    prefs.SetUserAppearanceChoice(choice);
    ASSERT_TRUE(ixo_test::WaitForPainted(w->Hwnd()));
    const IxoPalette& palette = prefs.Palette();
    ASSERT_EQ(palette.dark, choice == 2);
    const SettingsLook look = SettingsLookFor(palette);
    Repaint();
    const std::wstring name = choice == 2 ? L"dark" : L"light";

    RECT client{};
    GetClientRect(w->Hwnd(), &client);
    EXPECT_EQ(Pixel(client.right - 6, client.bottom - 6), look.windowBackground) << name;
    const Item* card = nullptr;
    for (const Item& item : w->items()) {
      if (item.kind == IxoSettingsWindow::Card && !card) card = &item;
    }
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(Pixel(card->rect.right - w->Scale(6), card->rect.top + w->Scale(4)), look.surface)
        << name << ": a card is the look's surface";

    // A switch that is on is the accent colour with a white knob right; one
    // that is off is the surface with its knob on the left.
    const Item* on = FirstOf(IxoSettingsWindow::Toggle, true);
    const Item* off = FirstOf(IxoSettingsWindow::Toggle, false);
    ASSERT_NE(on, nullptr);
    ASSERT_NE(off, nullptr);
    const int onY = (on->rect.top + on->rect.bottom) / 2;
    EXPECT_EQ(Pixel(on->rect.left + w->Scale(8), onY), look.accent) << name;
    EXPECT_EQ(Pixel(on->rect.right - w->Scale(10), onY), 0xFFFFFFu) << name;
    const int offY = (off->rect.top + off->rect.bottom) / 2;
    EXPECT_EQ(Pixel(off->rect.right - w->Scale(8), offY), look.surface) << name;
    EXPECT_EQ(Pixel(off->rect.left + w->Scale(10), offY), look.secondaryText) << name;

    // The chosen tile has its accent outline; each tile shows its picture.
    const Item* ntp = nullptr;
    const Item* omnibox = nullptr;
    for (const Item& item : w->items()) {
      if (item.kind != IxoSettingsWindow::ChoiceTile) continue;
      if (item.arg == "ntp") ntp = &item;
      if (item.arg == "omnibox") omnibox = &item;
    }
    ASSERT_NE(ntp, nullptr);
    ASSERT_NE(omnibox, nullptr);
    const Item* chosen = ntp->selected ? ntp : omnibox;
    EXPECT_EQ(Pixel((chosen->rect.left + chosen->rect.right) / 2, chosen->rect.top), look.accent)
        << name;
    const COLORREF background = look.dark ? 0x2E2E2E : look.windowBackground;
    const COLORREF ink = look.dark ? 0xFFFFFF : 0x000000;
    EXPECT_EQ(Pixel(ntp->rect.left + w->Scale(60), ntp->rect.top + w->Scale(31)),
              SettingsBlend(ink, background, 15))
        << name << ": the new tab page block of the Ctrl+T picture";
    EXPECT_EQ(Pixel(omnibox->rect.left + w->Scale(60), omnibox->rect.top + w->Scale(13)),
              SettingsBlend(ink, background, 15))
        << name << ": the address bar block";
    ShotSettingsWindow(w, L"settings-paint-general-" + name + L".png");
  }
}

TEST_F(SettingsWindowPaintTest, TheRailSearchFieldShowsItsUnderlineAndCaretWhileEdited) {
  MakeShell();
  OpenFromAppMenu();
  IxoSettingsWindow* w = Settings();
  ASSERT_NE(w, nullptr);
  const SettingsLook look = SettingsLookFor(coordinator_->preferences().Palette());
  const Item* field = nullptr;
  for (const Item& item : w->items()) {
    if (item.kind == IxoSettingsWindow::TextField && item.checked) field = &item;
  }
  ASSERT_NE(field, nullptr) << "the wide rail has its search field";
  const RECT rect = field->rect;
  const int underlineY = rect.bottom - 1;
  const int underlineX = (rect.left + rect.right) / 2;
  Repaint();
  EXPECT_NE(Pixel(underlineX, underlineY), look.accent) << "no underline while not edited";

  // A real click puts the keyboard into the field.
  POINT p{rect.left + w->Scale(40), (rect.top + rect.bottom) / 2};
  ClientToScreen(w->Hwnd(), &p);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(p.x) + L" " +
                                         std::to_wstring(p.y) + L" click 1"));
  ASSERT_GE(w->focused_item(), 0);
  ASSERT_EQ(w->items()[w->focused_item()].kind, static_cast<uint32_t>(IxoSettingsWindow::TextField));
  w->Invalidate();
  UpdateWindow(w->Hwnd());
  EXPECT_EQ(Pixel(underlineX, underlineY), look.accent) << "the accent underline while edited";
  // The caret stands at the start of the empty text box, in the text colour.
  const int caretX = rect.left + w->Scale(12) + w->Scale(1);
  const int cy = (rect.top + rect.bottom) / 2;
  EXPECT_EQ(Pixel(caretX, cy), look.textColor) << "the caret";
  ShotSettingsWindow(w, L"settings-paint-search-edited.png");
}

}  // namespace
}  // namespace ixo_client
