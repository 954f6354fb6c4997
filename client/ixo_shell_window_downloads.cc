// The download watch: timer 1323 reads the active browser's downloads every
// 500 ms, or every 150 ms for a while after the window's model changed when
// nothing is downloading, feeds the downloads button's cue and the living
// downloads, and plays the cue's pulse and the progress bar's fade, which the
// button paints.
#include "ixo_shell_window.h"

#include "ixo_animator.h"
#include "ixo_placement.h"
#include "ixo_shell_callbacks.h"
#include "ixo_shell_window_hosts.h"

namespace ixo_client {

uint64_t IxoShellWindow::DownloadWatchNow() const {
  return now_ ? static_cast<uint64_t>(now_()) : GetTickCount64();
}

void IxoShellWindow::SetDownloadPoll(int ms) {
  if (!window_handle() || ms == download_poll_ms_) return;
  download_poll_ms_ = ms;
  // A tenth of the interval may be spent coalescing with other timers.
  SetCoalescableTimer(hwnd_, kTimerDownloadWatch, static_cast<UINT>(ms), nullptr,
                      static_cast<ULONG>(ms * 6554 / 65536));
}

void IxoShellWindow::StartDownloadWatch() { SetDownloadPoll(kDownloadPollMs); }

void IxoShellWindow::HurryDownloadWatch() {
  if (download_poll_ms_ == 0) return;
  fast_poll_until_ = DownloadWatchNow() + kDownloadFastPollSpanMs;
  SetDownloadPoll(kDownloadFastPollMs);
}

void IxoShellWindow::MakeLivingDownloads() {
  auto anchor = [this]() -> RECT {
    if (!window_handle()) return RECT{};
    IxoShellLayout layout;
    ComputeLayout(&layout, /*allowFloating=*/false);
    return DownloadCueContentRect(layout.content, [this](POINT p) {
      ClientToScreen(hwnd_, &p);
      return p;
    });
  };
  // The palette of the Space the window shows; without Space services the
  // built-in look, since an all-zero palette would paint black text on black.
  auto palette = [this]() -> IxoPalette { return SpacePalette(); };
  living_downloads_ = std::make_unique<IxoLivingDownloads>(hwnd_, Framework(),
                                                           std::move(palette), std::move(anchor));
}

void IxoShellWindow::DownloadWatchTick() {
  const ixo_framework::WindowId window = ActiveBrowserId();
  if (closing_ || window == 0 || !Framework() || !window_handle() || IsIconic(hwnd_) ||
      !IsWindowVisible(hwnd_)) {
    if (living_downloads_ && !closing_) living_downloads_->HideAll();
    return;
  }
  // A null answer counts as an empty list.
  const std::vector<DownloadItem> items = ParseDownloadItems(Framework()->DownloadsJson(window));
  const DownloadCueFlags flags = UpdateDownloadCue(&download_cue_, window, items);
  if (!living_downloads_) MakeLivingDownloads();
  living_downloads_->Update(window, items);

  const bool fast = !download_cue_.active && DownloadWatchNow() < fast_poll_until_;
  SetDownloadPoll(fast ? kDownloadFastPollMs : kDownloadPollMs);

  IxoAnimator& animator = IxoAnimator::Current();
  if (flags.newDownload) {
    // A new download restarts the pulse from its beginning.
    animator.Cancel(downloads_watch_.pulseAnimation);
    downloads_watch_.pulseAnimation = 0;
    downloads_watch_.pulseAnimation = animator.Start(
        hwnd_, kDownloadPulseMs, kLinear,
        [this](double t, RECT*) {
          DownloadPulseFrame(&downloads_watch_, t);
          download_cue_.cueTime = downloads_watch_.pulse;
          InvalidateDownloadsButton();
        },
        [this] {
          DownloadPulseDone(&downloads_watch_);
          download_cue_.cueTime = downloads_watch_.pulse;
        });
  }
  if (flags.activeChanged) {
    // From wherever the bar is, so a reversal mid-fade is smooth.
    animator.Cancel(downloads_watch_.revealAnimation);
    downloads_watch_.revealAnimation = 0;
    downloads_watch_.revealStart = downloads_watch_.reveal;
    downloads_watch_.downloadsShown = download_cue_.active;
    downloads_watch_.revealAnimation = animator.Start(
        hwnd_, kDownloadRevealMs, kEaseInOut,
        [this](double eased, RECT*) {
          DownloadRevealFrame(&downloads_watch_, eased);
          download_cue_.barOpacity = downloads_watch_.reveal;
          InvalidateDownloadsButton();
        },
        [this] { DownloadRevealDone(&downloads_watch_); });
  }
  if (flags.repaint) InvalidateDownloadsButton();
}

void IxoShellWindow::ChromeParts::PaintDownloadsIndicator(HDC dc, const RECT& box,
                                                          COLORREF glyph, COLORREF accent,
                                                          COLORREF backdrop, int dpi) {
  // `box` is the 24 px square centred in the button.
  DrawDownloadCue(shell_.download_cue_, dc, box, glyph, accent, backdrop, dpi);
}

void IxoShellWindow::InvalidateDownloadsButton() {
  if (!window_handle()) return;
  IxoShellLayout layout;
  ComputeLayout(&layout, /*allowFloating=*/false);
  if (layout.downloads.right > layout.downloads.left) {
    InvalidateRect(hwnd_, &layout.downloads, FALSE);
  }
  if (hosts_ && hosts_->floating().window()) {
    InvalidateRect(hosts_->floating().window(), nullptr, FALSE);
  }
}

void IxoShellWindow::InvalidateClearTabsButton() {
  if (!hosts_ || !hosts_->sidebar_view()) return;
  hosts_->InvalidateClearTabsButton(hosts_->sidebar_view()->ClearTabsRect());
}

void IxoShellWindow::InvalidateBottomBar() {
  if (!window_handle()) return;
  IxoShellLayout layout;
  ComputeLayout(&layout, /*allowFloating=*/false);
  if (!IsRectEmpty(&layout.bottomBar)) InvalidateRect(hwnd_, &layout.bottomBar, FALSE);
  if (hosts_ && hosts_->floating().window()) {
    InvalidateRect(hosts_->floating().window(), nullptr, FALSE);
  }
}

}  // namespace ixo_client
