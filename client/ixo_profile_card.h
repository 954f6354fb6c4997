// The profile card as a window embeds it: the window feeds it the account's
// texts, the style, its rectangle, pointer moves and 16 ms timer ticks, and
// asks it to paint; the card plays its intro, tilts toward the pointer,
// caches layers and the last frame, and exports a 1168 x 1692 PNG. Textures
// come from its render worker, never from painting. UI thread only; owned by
// the embedding window. Without textures it paints nothing.
//
// Embedding, as a window does it:
//   card.SetNotifyTarget(hwnd, message);      // repaint (and start the frame
//                                              // timer when IsAnimating) on it
//   card.SetArtworkDirectory(userData + L"\\IxoCardArtwork");
//   card.SetAccountTexts(name, CardMemberId(id), CardJoinDateText(created));
//   card.SetStyle(ProfileCardStyleFromMap(prefs.ProfileCardStyleFor(id)));
//   card.SetBounds(cardRect);  card.RestartIntro();
//   on WM_MOUSEMOVE: card.SetPointer(point, inside, cardRect);
//   on the 16 ms timer: card.Tick(); invalidate cardRect inflated by
//       CardShadowMargin(cardRect); stop the timer when !card.IsAnimating();
//   in Paint: card.Paint(dc, cardRect);
#pragma once

#include "ixo_card_composition.h"
#include "ixo_card_render_worker.h"
#include "ixo_profile_card_style.h"

#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ixo_client {

// The first 8 bytes of the SHA-256 of `account_id` as 16 lowercase hex
// digits; empty for an empty id.
std::string CardMemberId(const std::string& account_id);
// "YYYY.MM" in local time of an ISO 8601 date-time, empty when unreadable.
std::string CardJoinDateText(const std::string& created_at);
// The same in the given zone; null means the current one.
std::string CardJoinDateTextInZone(const std::string& created_at,
                                   const TIME_ZONE_INFORMATION* zone);
// 2 digits for count < 3, 3 for 3, 4 otherwise; false on a short text or a
// non-digit.
bool ParseDigits(const std::string& text, size_t position, int count, int* value);
// The save dialog's proposal: the name with characters no file name holds
// replaced by "_" (the product name when empty), ".png" appended.
std::wstring ProposedCardFileName(const std::string& display_name);

constexpr int kCardExportWidth = 1168;
constexpr int kCardExportHeight = 1692;

class IxoProfileCard {
 public:
  IxoProfileCard();
  ~IxoProfileCard();
  IxoProfileCard(const IxoProfileCard&) = delete;
  IxoProfileCard& operator=(const IxoProfileCard&) = delete;

  void SetNotifyTarget(HWND window, UINT message);
  void SetArtworkDirectory(const std::wstring& directory);
  void SetAccountTexts(const std::string& display_name, const std::string& member_id,
                       const std::string& joined_text);
  void SetStyle(const ProfileCardStyle& style);
  void SetBounds(const RECT& rect);
  void SetPointer(POINT point, bool inside, const RECT& rect);
  void RestartIntro();
  bool Tick();
  bool IsAnimating() const;
  // For tests that compare the screen: its artwork is in and nothing moves.
  bool IsDrawnAndStill() const;
  void Paint(HDC dc, const RECT& rect);
  // Asks for a path with the save dialog, then writes the PNG; false when
  // cancelled or not written.
  bool ExportPng(HWND owner, COLORREF backdrop);
  // The export without the dialog.
  bool ExportPngToPath(const std::wstring& path, COLORREF backdrop);

  void set_drop_shadow(bool on) { dropShadow_ = on; }
  const ProfileCardStyle& style() const { return style_; }
  const std::string& frame_key() const { return frameKey_; }
  const CardMotion& motion() const { return motion_; }
  bool hovering() const { return hovering_; }
  double tilt_target_x() const { return tiltTargetX_; }
  double tilt_target_y() const { return tiltTargetY_; }
  CardTextureState* textures() { return &textures_; }

  // Microsecond clock and the system's animation switch, for tests.
  void SetClockForTesting(std::function<uint64_t()> clock) { clock_ = std::move(clock); }
  void SetAnimationsForTesting(std::optional<bool> on) { animationsForTesting_ = on; }

 private:
  bool ExportWithImaging(const std::wstring& path, COLORREF backdrop);
  bool AnimationsOn() const;
  double IntroProgress() const;

  bool dropShadow_ = true;
  // Mutable so that IsAnimating can take in finished results.
  mutable CardTextureState textures_;
  ProfileCardStyle style_;
  ProfileCardStyle readyStyle_;
  bool hasReadyStyle_ = false;
  std::string displayName_;
  std::string memberId_;
  std::string joinedText_;
  int32_t width_ = 0;
  int32_t height_ = 0;
  std::unique_ptr<CardLayers> layers_;
  std::vector<uint8_t> frame_;
  int32_t frameMargin_ = 0;
  std::string frameKey_;
  CardMotion motion_;
  double tiltTargetX_ = 0;
  double tiltTargetY_ = 0;
  bool hovering_ = false;
  uint64_t lastTickMicros_ = 0;
  std::function<uint64_t()> clock_;
  std::optional<bool> animationsForTesting_;
};

}  // namespace ixo_client
