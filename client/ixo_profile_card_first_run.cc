// The profile card behind the first-run window's card interface: the window
// reaches IxoProfileCard and the card's style and text rules only through
// IxoFirstRunCardAccess.
#include "ixo_first_run_card_access.h"
#include "ixo_profile_card.h"
#include "ixo_profile_card_first_run.h"

namespace ixo_client {
namespace {

ProfileCardStyle ToCardStyle(const FirstRunCardStyle& style) {
  auto index = [](int value, uint32_t count) {
    return value >= 0 && static_cast<uint32_t>(value) < count ? static_cast<uint32_t>(value) : 0u;
  };
  return ProfileCardStyle{index(style.palette, kCardPaletteCount),
                          index(style.texture, kCardTextureCount),
                          index(style.ornament, kCardOrnamentCount)};
}

FirstRunCardStyle FromCardStyle(const ProfileCardStyle& style) {
  return FirstRunCardStyle{static_cast<int>(style.palette), static_cast<int>(style.texture),
                           static_cast<int>(style.ornament)};
}

class FirstRunProfileCard : public IxoFirstRunCardAccess {
 public:
  void SetNotifyTarget(HWND window, UINT message) override {
    card_.SetNotifyTarget(window, message);
  }
  void SetArtworkDirectory(const std::wstring& directory) override {
    card_.SetArtworkDirectory(directory);
  }
  void SetAccountTexts(const std::string& displayName, const std::string& memberId,
                       const std::string& joinedText) override {
    card_.SetAccountTexts(displayName, memberId, joinedText);
  }
  void SetStyle(const FirstRunCardStyle& style) override { card_.SetStyle(ToCardStyle(style)); }
  void SetBounds(const RECT& rect) override { card_.SetBounds(rect); }
  void SetPointer(POINT point, bool inside, const RECT& rect) override {
    card_.SetPointer(point, inside, rect);
  }
  void RestartIntro() override { card_.RestartIntro(); }
  bool Tick() override { return card_.Tick(); }
  bool IsAnimating() const override { return card_.IsAnimating(); }
  void Paint(HDC dc, const RECT& rect) override { card_.Paint(dc, rect); }
  int ShadowMargin(const RECT& rect) const override { return CardShadowMargin(rect); }

  std::map<std::string, std::string> StyleToMap(const FirstRunCardStyle& style) const override {
    return ProfileCardStyleToMap(ToCardStyle(style));
  }
  // An account that never stored a style keeps the window's own.
  std::optional<FirstRunCardStyle> StyleFromMap(
      const std::map<std::string, std::string>& map) const override {
    if (map.empty()) return std::nullopt;
    return FromCardStyle(ProfileCardStyleFromMap(map));
  }
  FirstRunCardStyle RandomStyle() override { return FromCardStyle(RandomProfileCardStyle()); }
  int PaletteForTheme(const std::string& themeId) const override {
    return static_cast<int>(CardPaletteForTheme(themeId));
  }
  std::string ThemeForPalette(int palette) const override {
    return ThemeForCardPalette(ToCardStyle({palette, 0, 0}).palette);
  }
  std::string MemberId(const std::string& accountId) const override {
    return CardMemberId(accountId);
  }
  std::string JoinDateText(const std::string& createdAt) const override {
    return CardJoinDateText(createdAt);
  }

 private:
  IxoProfileCard card_;
};

}  // namespace

std::unique_ptr<IxoFirstRunCardAccess> MakeProfileFirstRunCard() {
  return std::make_unique<FirstRunProfileCard>();
}

std::unique_ptr<IxoFirstRunCardAccess> MakeFirstRunCard() { return MakeProfileFirstRunCard(); }

}  // namespace ixo_client
