// The sidebar's now-playing card of one shell window: reads the engine's media
// sessions, chooses the one to show (playing in a tab of this window whose page
// is not on screen), keeps per-tab memories (dismissed, kept silent, recent
// tabs, picture-in-picture grace), animates the height it reserves and sends
// the transport commands. UI thread; owned by its shell window. Without a
// framework it shows nothing and every engine command does nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ixo_browser_host_delegate.h"
#include "ixo_theme.h"

namespace ixo_client {

struct MediaSession {
  int64_t windowId = 0;
  int32_t tabId = 0;
  std::string token;
  std::string sourceToken;
  std::wstring title;
  std::wstring artist;
  bool playing = false;
  bool muted = false;
  bool sourceSilent = false;
  bool canSetMute = false;
  bool tabMuted = false;
  bool canSetVolume = false;
  bool volumePending = false;
  double volume = 0;
  bool hasVolume = false;
  double currentTime = 0;
  bool hasCurrentTime = false;
  double duration = 0;
  bool hasDuration = false;
  double playbackRate = 1.0;
  bool canPlay = false;
  bool canPause = false;
  bool canSeek = false;
  bool canPreviousTrack = false;
  bool canNextTrack = false;
  bool canEnterPictureInPicture = false;
  bool canExitPictureInPicture = false;
  bool isPictureInPicture = false;
  uint64_t receivedAt = 0;

  // Seconds played by `now` (a millisecond tick count); none without a time.
  std::optional<double> EstimatedPosition(uint64_t now) const;
};

enum class MediaPresentationMode : int32_t { kDynamic = 0, kAlwaysExpanded = 1, kAlwaysCompact = 2 };
enum class MediaCardPart : int32_t {
  kNone = 0, kBody = 1, kSourceTab = 2, kPrevious = 3, kPlayPause = 4, kNext = 5, kVolume = 6,
  kPictureInPicture = 7, kDismiss = 8, kTimeline = 9, kVolumeTrack = 10,
};
enum class MediaCardDrag : int32_t { kNone = 0, kSeek = 1, kVolume = 2, kSwipe = 3 };
enum class MediaAction : int32_t {
  kPlay = 0, kPause = 1, kSeek = 2, kEnterPip = 3, kExitPip = 4, kPrevious = 5, kNext = 6,
};

// The card's parts in device pixels (shell client coordinates); absent
// parts are all zeros.
struct MediaCardLayout {
  RECT card{};
  RECT stackHint{};
  RECT sourceTab{};
  RECT previous{};
  RECT playPause{};
  RECT next{};
  RECT volume{};
  RECT title{};
  RECT artist{};
  RECT pictureInPicture{};
  RECT dismiss{};
  RECT timeline{};
  RECT positionLabel{};
  RECT durationLabel{};
  RECT volumeRow{};
  RECT volumeTrack{};
  double expansion = 0;
};

MediaCardPart MediaCardHitTest(const MediaCardLayout& layout, POINT point);
// "m:ss" below an hour, else "h:mm:ss"; 0:00 for anything not finite.
std::wstring MediaTimeText(double seconds);

MediaPresentationMode ParseMediaPresentationMode(std::string_view text);
// Every accepted entry of the engine's sessions array, in order; `now` is
// their receivedAt. Empty for anything but a JSON array.
std::vector<MediaSession> ParseMediaSessions(std::string_view text, uint64_t now);

class IxoMediaCard final : public IxoMediaCardAccess {
 public:
  enum class Timer { kHeight = 0, kHover, kTick, kTrackChange, kGrace, kCount };
  static constexpr int kCompactDip = 48;
  static constexpr int kExpandedDip = 134;
  static constexpr int kVolumeDip = 34;

  // The host is not owned and outlives the card; `now` gives the tick count
  // in milliseconds (GetTickCount64 when empty).
  IxoMediaCard(IxoMediaCardHost& host, std::function<uint64_t()> now);
  ~IxoMediaCard() override;
  IxoMediaCard(const IxoMediaCard&) = delete;
  IxoMediaCard& operator=(const IxoMediaCard&) = delete;

  void Refresh() override;
  void Configure(bool enabled, int mode) override;
  int LayoutValue() const override { return ReservedHeightDip(); }
  bool OnPress(const RECT& band, POINT point, bool altDown) override {
    return OnMouseDown(band, point, altDown);
  }

  void SetPresentation(bool enabled, MediaPresentationMode mode);
  int ReservedHeightDip() const;
  void Activate(MediaCardPart part, bool alt_down);
  void ScheduleExpand(bool expand);
  void CycleSource(int delta);
  void BeginTrackChange();
  void CommitSeek();
  void SetVolume(double fraction);
  // The view: `band` is the sidebar band the shell reserved, in device
  // pixels of the shell's client area.
  MediaCardLayout Layout(const RECT& band) const;
  void Paint(HDC dc, const RECT& band, const IxoPalette& palette) override;
  bool OnMouseDown(const RECT& band, POINT point, bool alt_down);
  void OnMouseMove(const RECT& band, POINT point) override;
  bool OnMouseUp(const RECT& band, POINT point) override;
  void OnMouseLeave() override;
  void OnCaptureLost() override;
  bool IsDragging() const override { return drag_ != MediaCardDrag::kNone; }
  void SetVolumeAt(const MediaCardLayout& layout, POINT point);
  std::wstring TooltipAt(const RECT& band, POINT point) const override;
  std::string StateJson(const RECT& band) const override;
  // Where the pointer is (input of the card's view).
  void SetPointerOver(bool over) { pointerOver_ = over; }
  void set_seek_preview(double seconds) { seekPreview_ = seconds; }
  void set_drag(MediaCardDrag drag) { drag_ = drag; }

  const std::optional<MediaSession>& shown() const { return shown_; }
  const std::vector<MediaSession>& sessions() const { return sessions_; }
  const std::vector<int32_t>& recent_tabs() const { return recentTabs_; }
  int64_t presented_window() const { return presentedWindow_; }
  int candidate_count() const { return candidateCount_; }
  bool enabled() const { return enabled_; }
  MediaPresentationMode mode() const { return mode_; }
  bool expanded() const { return expanded_; }
  bool volume_open() const { return volumeOpen_; }
  bool track_change_pending() const { return pendingTrackChange_.has_value(); }
  double height() const { return height_; }
  int target_height() const { return targetHeight_; }
  double seek_preview() const { return seekPreview_; }
  MediaCardDrag drag() const { return drag_; }
  MediaCardPart hot_part() const { return hotPart_; }
  bool timer_running(Timer timer) const { return timers_[static_cast<int>(timer)] != 0; }
  // Runs what the timer's expiry runs.
  void FireTimerForTesting(Timer timer) { OnTimer(timer); }

 private:
  struct Source {
    int32_t tabId = 0;
    std::string sourceToken;
    bool operator==(const Source&) const = default;
  };
  struct Grace {
    std::string sourceToken;
    uint64_t deadline = 0;
  };

  static void CALLBACK TimerProc(HWND, UINT, UINT_PTR id, DWORD) noexcept;
  void StartTimer(Timer timer, UINT ms);
  void StopTimer(Timer timer);
  void OnTimer(Timer timer);
  void Forget();
  void RunPipGrace(const std::vector<int32_t>& old_visible);
  void StartGraceTimer();
  void Reconcile();
  std::vector<const MediaSession*> Candidates() const;
  bool IsCandidate(const MediaSession& s, const std::vector<int64_t>& windows) const;
  bool Visible(int32_t tab) const;
  const MediaSession* FirstOfTab(int32_t tab) const;
  void Show(const MediaSession* session);
  void UpdateTargetHeight();
  void DropTrackChange();
  int U(int dip) const;
  int TileState(MediaCardPart part) const;
  // The framework for a command on the session; null without one.
  ixo_framework::IxoFramework* EngineFor(const MediaSession& s) const;

  IxoMediaCardHost& host_;  // The shell window; outlives the card.
  std::function<uint64_t()> now_;
  bool enabled_ = false;
  MediaPresentationMode mode_ = MediaPresentationMode::kDynamic;
  std::vector<MediaSession> sessions_;
  std::vector<int32_t> visibleTabs_;
  int64_t presentedWindow_ = 0;
  std::vector<int32_t> recentTabs_;
  std::map<int32_t, Grace> autoPipGrace_;
  std::map<int32_t, std::string> dismissed_;
  std::map<int32_t, std::string> keptSilent_;
  std::optional<Source> lastShown_;
  int32_t chosenTab_ = -1;
  std::optional<Source> pendingTrackChange_;
  std::optional<MediaSession> shown_;
  int candidateCount_ = 0;
  bool expanded_ = false;
  bool hovered_ = false;
  bool volumeOpen_ = false;
  bool hoverTarget_ = false;
  bool pointerOver_ = false;
  MediaCardPart hotPart_ = MediaCardPart::kNone;
  MediaCardDrag drag_ = MediaCardDrag::kNone;
  double seekPreview_ = -1;
  double height_ = 0;
  double animFrom_ = 0;
  uint64_t animStart_ = 0;
  int targetHeight_ = 0;
  MediaCardPart pressedPart_ = MediaCardPart::kNone;
  POINT dragStart_{};
  HFONT titleFont_ = nullptr;
  HFONT artistFont_ = nullptr;
  int fontDpi_ = 0;
  UINT_PTR timers_[static_cast<int>(Timer::kCount)] = {};
};

}  // namespace ixo_client
