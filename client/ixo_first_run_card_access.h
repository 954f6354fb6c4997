// The profile card as the first-run window embeds it: the window hands it its
// notify target, artwork directory, account texts, style and rectangle,
// forwards pointer moves and frame ticks, and asks it to paint. The style
// helpers the window needs (map form, random style, theme pairing) and the
// card's two text rules come through the same object.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "ixo_windows.h"

namespace ixo_client {

struct FirstRunCardStyle {
  int palette = 0;
  int texture = 0;
  int ornament = 0;
  bool operator==(const FirstRunCardStyle& other) const {
    return palette == other.palette && texture == other.texture && ornament == other.ornament;
  }
};

class IxoFirstRunCardAccess {
 public:
  virtual ~IxoFirstRunCardAccess() = default;

  virtual void SetNotifyTarget(HWND window, UINT message) = 0;
  virtual void SetArtworkDirectory(const std::wstring& directory) = 0;
  virtual void SetAccountTexts(const std::string& displayName, const std::string& memberId,
                               const std::string& joinedText) = 0;
  virtual void SetStyle(const FirstRunCardStyle& style) = 0;
  virtual void SetBounds(const RECT& rect) = 0;
  virtual void SetPointer(POINT point, bool inside, const RECT& rect) = 0;
  virtual void RestartIntro() = 0;
  // Advances the animation; true when something changed.
  virtual bool Tick() = 0;
  virtual bool IsAnimating() const = 0;
  virtual void Paint(HDC dc, const RECT& rect) = 0;
  // The shadow's reach around a card of that rectangle.
  virtual int ShadowMargin(const RECT& rect) const = 0;

  // The style as stored for an account ("ornament", "palette", "texture").
  virtual std::map<std::string, std::string> StyleToMap(const FirstRunCardStyle& style) const = 0;
  virtual std::optional<FirstRunCardStyle> StyleFromMap(
      const std::map<std::string, std::string>& map) const = 0;
  virtual FirstRunCardStyle RandomStyle() = 0;
  virtual int PaletteForTheme(const std::string& themeId) const = 0;
  virtual std::string ThemeForPalette(int palette) const = 0;
  virtual std::string MemberId(const std::string& accountId) const = 0;
  virtual std::string JoinDateText(const std::string& createdAt) const = 0;
};

// The card of this build.
std::unique_ptr<IxoFirstRunCardAccess> MakeFirstRunCard();

}  // namespace ixo_client
