// Until the foil card joins, the first-run window shows a plain rounded card
// in the theme's accent with the account's name and join date.
#include <cstdio>
#include <random>

#include "ixo_first_run_card_access.h"
#include "ixo_fonts.h"
#include "ixo_identity.h"
#include "ixo_shapes.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"
#include "ixo_theme.h"

namespace ixo_client {
namespace {

constexpr int kTextures = 6;
constexpr int kOrnaments = 5;

bool ReadInt(const std::map<std::string, std::string>& map, const char* key, int* out) {
  auto it = map.find(key);
  if (it == map.end() || it->second.empty() || it->second.size() > 4) return false;
  int value = 0;
  for (char c : it->second) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  *out = value;
  return true;
}

class StandInCard final : public IxoFirstRunCardAccess {
 public:
  void SetNotifyTarget(HWND, UINT) override {}
  void SetArtworkDirectory(const std::wstring&) override {}
  void SetAccountTexts(const std::string& name, const std::string&,
                       const std::string& joined) override {
    name_ = Utf8ToWide(name);
    joined_ = Utf8ToWide(joined);
  }
  void SetStyle(const FirstRunCardStyle& style) override { style_ = style; }
  void SetBounds(const RECT&) override {}
  void SetPointer(POINT, bool, const RECT&) override {}
  void RestartIntro() override {}
  bool Tick() override { return false; }
  bool IsAnimating() const override { return false; }
  int ShadowMargin(const RECT& rect) const override {
    return (rect.right - rect.left) * 40 / 292;
  }

  void Paint(HDC dc, const RECT& rect) override {
    const int w = rect.right - rect.left;
    if (w <= 0 || rect.bottom <= rect.top) return;
    const std::vector<IxoTheme>& themes = BuiltinThemes();
    const IxoTheme& theme = themes[style_.palette % themes.size()];
    FillRoundRect(dc, &rect, w * 18 / 292, theme.dark.accent);
    RECT inner = rect;
    InflateRect(&inner, -w * 6 / 292, -w * 6 / 292);
    StrokeRoundRect(dc, &inner, w * 14 / 292, RGB(255, 255, 255), std::max(1, w / 292));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    HFONT font = CreateFontW(-w * 26 / 292, 0, 0, 0, 600, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                             CLEARTYPE_QUALITY, 0, L"Segoe UI");
    HGDIOBJ old = SelectObject(dc, font);
    RECT text{rect.left + w * 22 / 292, rect.bottom - w * 90 / 292, rect.right - w * 22 / 292,
              rect.bottom - w * 50 / 292};
    IxoDrawText(dc, name_.c_str(), static_cast<int>(name_.size()), &text,
                DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    if (!joined_.empty()) {
      RECT date{text.left, text.bottom, text.right, rect.bottom - w * 20 / 292};
      IxoDrawText(dc, joined_.c_str(), static_cast<int>(joined_.size()), &date,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    SelectObject(dc, old);
    DeleteObject(font);
  }

  std::map<std::string, std::string> StyleToMap(const FirstRunCardStyle& style) const override {
    return {{"ornament", std::to_string(style.ornament)},
            {"palette", std::to_string(style.palette)},
            {"texture", std::to_string(style.texture)}};
  }
  std::optional<FirstRunCardStyle> StyleFromMap(
      const std::map<std::string, std::string>& map) const override {
    FirstRunCardStyle style;
    if (!ReadInt(map, "palette", &style.palette) || !ReadInt(map, "texture", &style.texture) ||
        !ReadInt(map, "ornament", &style.ornament)) {
      return std::nullopt;
    }
    const int palettes = static_cast<int>(BuiltinThemes().size());
    if (style.palette >= palettes || style.texture >= kTextures || style.ornament >= kOrnaments) {
      return std::nullopt;
    }
    return style;
  }
  FirstRunCardStyle RandomStyle() override {
    std::uniform_int_distribution<int> palette(0, static_cast<int>(BuiltinThemes().size()) - 1);
    std::uniform_int_distribution<int> texture(0, kTextures - 1);
    std::uniform_int_distribution<int> ornament(0, kOrnaments - 1);
    return {palette(random_), texture(random_), ornament(random_)};
  }
  int PaletteForTheme(const std::string& themeId) const override {
    const std::vector<IxoTheme>& themes = BuiltinThemes();
    for (size_t i = 0; i < themes.size(); ++i) {
      if (themeId == themes[i].id) return static_cast<int>(i);
    }
    return 0;
  }
  std::string ThemeForPalette(int palette) const override {
    const std::vector<IxoTheme>& themes = BuiltinThemes();
    if (palette < 0 || palette >= static_cast<int>(themes.size())) return themes[0].id;
    return themes[palette].id;
  }
  std::string MemberId(const std::string& accountId) const override {
    if (accountId.empty()) return std::string();
    const std::string digest = Sha256Digest(accountId);
    std::string out;
    char hex[3];
    for (size_t i = 0; i < 8 && i < digest.size(); ++i) {
      std::snprintf(hex, sizeof hex, "%02x", static_cast<unsigned char>(digest[i]));
      out += hex;
    }
    return out;
  }
  std::string JoinDateText(const std::string& createdAt) const override {
    // Year and month as written; the real card converts zoned times.
    if (createdAt.size() < 7 || createdAt[4] != '-') return std::string();
    for (int i : {0, 1, 2, 3, 5, 6}) {
      if (createdAt[i] < '0' || createdAt[i] > '9') return std::string();
    }
    return createdAt.substr(0, 4) + "." + createdAt.substr(5, 2);
  }

 private:
  FirstRunCardStyle style_;
  std::wstring name_;
  std::wstring joined_;
  std::mt19937 random_{std::random_device{}()};
};

}  // namespace

std::unique_ptr<IxoFirstRunCardAccess> MakeFirstRunCard() {
  return std::make_unique<StandInCard>();
}

}  // namespace ixo_client
