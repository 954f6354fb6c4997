// Style texts: the twenty kinds, backgrounds, fonts and colours,
// malformed style texts refused, and the two palettes.
#include <gtest/gtest.h>

#include "ixo_setup_ui_style.h"
#include "ixo_setup_ui_test_support.h"

namespace ixo_setup_ui {
namespace {

using K = ControlKind;
using B = Background;
using F = FontRole;
using C = ColourRole;

TEST(IxoStyleSpecTest, ValidStyleTextsGiveKindBackgroundFontAndColour) {
  const struct {
    const wchar_t* spec;
    K kind;
    B background;
    F font;
    C colour;
    unsigned code_point;
    bool right;
  } cases[] = {
      {L"text.title", K::kText, B::kWindow, F::kDisplay, C::kTitleText, 0, false},
      {L"text.subtitle/card", K::kText, B::kCard, F::kDisplaySmall, C::kTitleText, 0, false},
      {L"text.sub/warn", K::kText, B::kWarning, F::kSmall, C::kSecondaryText, 0, false},
      {L"text.hint", K::kText, B::kWindow, F::kSmall, C::kSecondaryText, 0, false},
      {L"text.footer", K::kText, B::kWindow, F::kSmall, C::kSecondaryText, 0, false},
      {L"text.strong", K::kText, B::kWindow, F::kBodyStrong, C::kPrimaryText, 0, false},
      {L"text.warn/card", K::kText, B::kWarning, F::kBody, C::kPrimaryText, 0, false},
      {L"text.warnb", K::kText, B::kWarning, F::kBodyStrong, C::kPrimaryText, 0, false},
      {L"text.caption!r", K::kText, B::kWindow, F::kSmall, C::kPrimaryText, 0, true},
      {L"text.body/card!r", K::kText, B::kCard, F::kBody, C::kPrimaryText, 0, true},
      {L"text.", K::kText, B::kWindow, F::kBody, C::kPrimaryText, 0, false},
      {L"field", K::kField, B::kWindow, F::kBody, C::kPrimaryText, 0, false},
      {L"edit", K::kEdit, B::kWindow, F::kBody, C::kPrimaryText, 0, false},
      {L"mark", K::kMark, B::kWindow, F::kBody, C::kPrimaryText, 0, false},
      {L"card", K::kCard, B::kWindow, F::kBody, C::kPrimaryText, 0, false},
      {L"chev/card", K::kChevron, B::kCard, F::kBody, C::kPrimaryText, 0, false},
      {L"toggle", K::kToggle, B::kWindow, F::kBody, C::kPrimaryText, 0, false},
      {L"check/warn", K::kCheck, B::kWarning, F::kBody, C::kPrimaryText, 0, false},
      {L"progress", K::kProgress, B::kWindow, F::kBody, C::kPrimaryText, 0, false},
      {L"infobar.warn", K::kInfobarWarn, B::kWindow, F::kBody, C::kPrimaryText, 0, false},
      {L"okcircle", K::kOkCircle, B::kWindow, F::kBody, C::kPrimaryText, 0, false},
      {L"blockcircle", K::kBlockCircle, B::kWindow, F::kBody, C::kPrimaryText, 0, false},
      {L"glyph:E73E", K::kGlyph, B::kWindow, F::kBody, C::kPrimaryText, 0xE73E, false},
      {L"glyph:e7ba/warn", K::kGlyph, B::kWarning, F::kBody, C::kWarningText, 0xE7BA, false},
      {L"glyph:41/card", K::kGlyph, B::kCard, F::kBody, C::kPrimaryText, 0x41, false},
      {L"sep", K::kSeparator, B::kWindow, F::kBody, C::kPrimaryText, 0, false},
      {L"btn.pri/card", K::kButtonPrimary, B::kCard, F::kBody, C::kPrimaryText, 0, false},
      {L"btn.sec", K::kButtonSecondary, B::kWindow, F::kBody, C::kPrimaryText, 0, false},
      {L"btn.dng/other", K::kButtonDanger, B::kWindow, F::kBody, C::kPrimaryText, 0, false},
      {L"btn.sm", K::kButtonSmall, B::kWindow, F::kBody, C::kPrimaryText, 0, false},
      {L"link!x", K::kLink, B::kWindow, F::kBody, C::kPrimaryText, 0, false},
      // Unknown names are well formed: background only.
      {L"btn.primary", K::kOther, B::kWindow, F::kBody, C::kPrimaryText, 0, false},
      {L"Sep/card", K::kOther, B::kCard, F::kBody, C::kPrimaryText, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "spec " << std::string(c.spec, c.spec + wcslen(c.spec)));
    const StyleSpec spec = ParseStyleSpec(c.spec);
    EXPECT_EQ(spec.kind, c.kind);
    EXPECT_EQ(spec.background, c.background);
    EXPECT_EQ(spec.font, c.font);
    EXPECT_EQ(spec.colour, c.colour);
    EXPECT_EQ(spec.code_point, c.code_point);
    EXPECT_EQ(spec.right_aligned, c.right);
  }
}

// No style text is refused: without a kind name it is the plain control
// (background only), and a glyph that is not hexadecimal is code point 0.
TEST(IxoStyleSpecTest, EmptyNamesAndBadGlyphsGiveThePlainOrCodePointZeroControl) {
  using K = ControlKind;
  using B = Background;
  const struct {
    std::wstring_view spec;
    ControlKind kind;
    Background background;
    unsigned code_point;
  } cases[] = {
      {L"", K::kOther, B::kWindow, 0},
      {L"/card", K::kOther, B::kCard, 0},
      {L"!r", K::kOther, B::kWindow, 0},
      {L"glyph:", K::kGlyph, B::kWindow, 0},
      {L"glyph:/warn", K::kGlyph, B::kWarning, 0},
      {L"glyph:XYZ", K::kGlyph, B::kWindow, 0},
      {L"glyph:E7 3E", K::kGlyph, B::kWindow, 0},
      {L"glyph:-1", K::kGlyph, B::kWindow, 0},
      {L"glyph:E73E0", K::kGlyph, B::kWindow, 0xE73E0},  // painted as its low 16 bits
      {std::wstring_view(L"\0btn.pri", 8), K::kOther, B::kWindow, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.spec.begin(), c.spec.end()));
    const StyleSpec spec = ParseStyleSpec(c.spec);
    EXPECT_EQ(spec.kind, c.kind);
    EXPECT_EQ(spec.background, c.background);
    EXPECT_EQ(spec.code_point, c.code_point);
  }
}

// Only the first 63 characters count: what follows is never looked at, so a
// "!r" or digits there change nothing, and a view is never read past its end.
TEST(IxoStyleSpecTest, ReadsOnlyTheFirst63CharactersOfTheView) {
  const std::wstring padded = L"text.body/" + std::wstring(53, L'x');  // 63 characters
  EXPECT_FALSE(ParseStyleSpec(padded + L"!r").right_aligned);
  EXPECT_TRUE(ParseStyleSpec(padded.substr(0, 61) + L"!r").right_aligned);
  const wchar_t glyph[] = L"glyph:E73E12";
  EXPECT_EQ(ParseStyleSpec(std::wstring_view(glyph, 10)).code_point, 0xE73Eu);
}

TEST(IxoStyleSpecTest, PalettesHoldTheLightAndDarkColours) {
  const struct {
    C role;
    COLORREF light, dark;
  } cases[] = {
      {C::kWindowBackground, RGB(0xF3, 0xF3, 0xF3), RGB(0x20, 0x20, 0x20)},
      {C::kCardBackground, RGB(0xFF, 0xFF, 0xFF), RGB(0x2B, 0x2B, 0x2B)},
      {C::kAccent, RGB(0x2A, 0x86, 0xB5), RGB(0x5F, 0xB3, 0xDE)},
      {C::kAccentHover, RGB(0x26, 0x7A, 0xA6), RGB(0x6D, 0xBB, 0xE2)},
      {C::kTextOnAccent, RGB(0xFF, 0xFF, 0xFF), RGB(0x0B, 0x1A, 0x22)},
      {C::kDangerHover, RGB(0xB2, 0x27, 0x19), RGB(0xE6, 0x5A, 0x4F)},
      {C::kProgressTrack, RGB(0xD6, 0xD6, 0xD6), RGB(0x44, 0x44, 0x44)},
      {C::kWarningText, RGB(0x9D, 0x5D, 0x00), RGB(0xFC, 0xE1, 0x00)},
      {C::kSeparator, RGB(0xE2, 0xE2, 0xE2), RGB(0x2F, 0x2F, 0x2F)},
      {C::kLink, RGB(0x2A, 0x86, 0xB5), RGB(0x5F, 0xB3, 0xDE)},
      {C::kHoverFill, RGB(0xF2, 0xF2, 0xF2), RGB(0x38, 0x38, 0x38)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ixo_setup_ui_test::Hex(PaletteFor(false)[c.role]), ixo_setup_ui_test::Hex(c.light));
    EXPECT_EQ(ixo_setup_ui_test::Hex(PaletteFor(true)[c.role]), ixo_setup_ui_test::Hex(c.dark));
  }
}

}  // namespace
}  // namespace ixo_setup_ui
