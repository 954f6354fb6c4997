#include "ixo_setup_ui_style.h"

namespace ixo_setup_ui {
namespace {

constexpr COLORREF Hex(unsigned rgb) {
  return RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}

// In ColourRole order.
constexpr Palette kLight = {{
    Hex(0xF3F3F3), Hex(0xFFFFFF), Hex(0xFBFBFB), Hex(0xF3F3F3), Hex(0xFFFFFF),
    Hex(0x1A1A1A), Hex(0x1B1B1B), Hex(0x5D5D5D), Hex(0xE3E3E3), Hex(0xD3D3D3), Hex(0xE2E2E2),
    Hex(0x2A86B5), Hex(0x267AA6), Hex(0x226E96), Hex(0xFFFFFF), Hex(0xC42B1C), Hex(0xB22719),
    Hex(0xFFFFFF), Hex(0xE4E4E4), Hex(0x9B9B9B), Hex(0xD6D6D6), Hex(0x0F7B0F), Hex(0xE2EFE2),
    Hex(0xFFF4CE), Hex(0x9D5D00), Hex(0xEDE2BC), Hex(0xE9E9E9), Hex(0xF2F2F2), Hex(0x2A86B5),
}};
constexpr Palette kDark = {{
    Hex(0x202020), Hex(0x2B2B2B), Hex(0x333333), Hex(0x3A3A3A), Hex(0x333333),
    Hex(0xFFFFFF), Hex(0xE8E8E8), Hex(0xA1A1A1), Hex(0x3C3C3C), Hex(0x505050), Hex(0x2F2F2F),
    Hex(0x5FB3DE), Hex(0x6DBBE2), Hex(0x54A3CC), Hex(0x0B1A22), Hex(0xE0463A), Hex(0xE65A4F),
    Hex(0xFFFFFF), Hex(0x323232), Hex(0x6E6E6E), Hex(0x444444), Hex(0x6CCB5F), Hex(0x354533),
    Hex(0x433519), Hex(0xFCE100), Hex(0x4C3E22), Hex(0x3A3A3A), Hex(0x383838), Hex(0x5FB3DE),
}};

struct NamedKind {
  std::wstring_view name;
  ControlKind kind;
};
constexpr NamedKind kKinds[] = {
    {L"field", ControlKind::kField},         {L"edit", ControlKind::kEdit},
    {L"mark", ControlKind::kMark},           {L"card", ControlKind::kCard},
    {L"chev", ControlKind::kChevron},        {L"toggle", ControlKind::kToggle},
    {L"check", ControlKind::kCheck},         {L"progress", ControlKind::kProgress},
    {L"infobar.warn", ControlKind::kInfobarWarn}, {L"okcircle", ControlKind::kOkCircle},
    {L"blockcircle", ControlKind::kBlockCircle},  {L"sep", ControlKind::kSeparator},
    {L"btn.pri", ControlKind::kButtonPrimary},    {L"btn.sec", ControlKind::kButtonSecondary},
    {L"btn.dng", ControlKind::kButtonDanger},     {L"btn.sm", ControlKind::kButtonSmall},
    {L"link", ControlKind::kLink},
};

constexpr std::wstring_view kTextPrefix = L"text.";
constexpr std::wstring_view kGlyphPrefix = L"glyph:";

void ApplyTextName(std::wstring_view name, StyleSpec* spec) {
  if (name == L"title" || name == L"subtitle") {
    spec->font = name == L"title" ? FontRole::kDisplay : FontRole::kDisplaySmall;
    spec->colour = ColourRole::kTitleText;
  } else if (name == L"sub" || name == L"hint" || name == L"footer") {
    spec->font = FontRole::kSmall;
    spec->colour = ColourRole::kSecondaryText;
  } else if (name == L"strong") {
    spec->font = FontRole::kBodyStrong;
  } else if (name == L"warn" || name == L"warnb") {
    spec->font = name == L"warn" ? FontRole::kBody : FontRole::kBodyStrong;
    spec->background = Background::kWarning;
  } else if (name == L"caption") {
    spec->font = FontRole::kSmall;
  }
}

// The hexadecimal number after "glyph:"; 0 for anything else. Painting uses
// its low 16 bits.
unsigned ParseCodePoint(std::wstring_view digits) {
  if (digits.empty() || digits.size() > 8) return 0;
  unsigned value = 0;
  for (wchar_t c : digits) {
    unsigned digit;
    if (c >= L'0' && c <= L'9') digit = c - L'0';
    else if (c >= L'a' && c <= L'f') digit = c - L'a' + 10;
    else if (c >= L'A' && c <= L'F') digit = c - L'A' + 10;
    else return 0;
    value = value * 16 + digit;
  }
  return value;
}

}  // namespace

const Palette& PaletteFor(bool dark) { return dark ? kDark : kLight; }

ColourRole BackgroundColour(Background background) {
  switch (background) {
    case Background::kCard: return ColourRole::kCardBackground;
    case Background::kWarning: return ColourRole::kWarningBackground;
    case Background::kWindow: break;
  }
  return ColourRole::kWindowBackground;
}

StyleSpec ParseStyleSpec(std::wstring_view text) {
  if (text.size() > 63) text = text.substr(0, 63);
  if (const size_t nul = text.find(L'\0'); nul != std::wstring_view::npos) text = text.substr(0, nul);
  StyleSpec spec;
  spec.right_aligned = text.find(L"!r") != std::wstring_view::npos;
  std::wstring_view body = text.substr(0, text.find(L'!'));
  std::wstring_view name = body;
  std::wstring_view suffix;
  if (const size_t slash = body.find(L'/'); slash != std::wstring_view::npos) {
    name = body.substr(0, slash);
    suffix = body.substr(slash + 1);
  }
  if (suffix == L"card") spec.background = Background::kCard;
  else if (suffix == L"warn") spec.background = Background::kWarning;
  if (name.substr(0, kTextPrefix.size()) == kTextPrefix) {
    spec.kind = ControlKind::kText;
    ApplyTextName(name.substr(kTextPrefix.size()), &spec);
    return spec;
  }
  if (name.substr(0, kGlyphPrefix.size()) == kGlyphPrefix) {
    spec.kind = ControlKind::kGlyph;
    spec.code_point = ParseCodePoint(name.substr(kGlyphPrefix.size()));
    if (spec.background == Background::kWarning) spec.colour = ColourRole::kWarningText;
    return spec;
  }
  for (const NamedKind& named : kKinds) {
    if (named.name == name) {
      spec.kind = named.kind;
      break;
    }
  }
  return spec;
}

bool IsButtonKind(ControlKind kind) {
  switch (kind) {
    case ControlKind::kChevron:
    case ControlKind::kToggle:
    case ControlKind::kCheck:
    case ControlKind::kButtonPrimary:
    case ControlKind::kButtonSecondary:
    case ControlKind::kButtonDanger:
    case ControlKind::kButtonSmall:
    case ControlKind::kLink:
      return true;
    default:
      return false;
  }
}

}  // namespace ixo_setup_ui
