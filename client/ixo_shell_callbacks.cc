/*
 * Plain steps for animation callbacks over records the caller owns: frames write the current
 * value, done steps zero the animation id, and -1 means no pulse or clear is in progress.
 */
#include "ixo_shell_callbacks.h"

namespace ixo_client {

RECT DownloadCueContentRect(const RECT& content, const std::function<POINT(POINT)>& toScreen) {
  if (!toScreen) return content;
  const POINT topLeft = toScreen(POINT{content.left, content.top});
  const POINT bottomRight = toScreen(POINT{content.right, content.bottom});
  return RECT{topLeft.x, topLeft.y, bottomRight.x, bottomRight.y};
}

void DownloadPulseFrame(DownloadsWatchState* s, double progress) {
  s->pulse = progress < 1 ? progress : -1;
}

void DownloadPulseDone(DownloadsWatchState* s) {
  s->pulseAnimation = 0;
  s->pulse = -1;
}

void DownloadRevealFrame(DownloadsWatchState* s, double progress) {
  const double target = s->downloadsShown ? 1.0 : 0.0;
  // Starts from revealStart, so a reversal needn't jump: hiding from 0.6 gives 0.3 at progress
  // 0.5.
  s->reveal = s->revealStart + (target - s->revealStart) * progress;
}

// Leaves reveal as the last frame set it.
void DownloadRevealDone(DownloadsWatchState* s) { s->revealAnimation = 0; }

void ClearTabsFrame(ClearTabsState* s, double progress) {
  s->progress = progress < 1 ? progress : -1;
}

bool ClearTabsDone(ClearTabsState* s, const ClearTabsDoneContext& c) {
  // Reset before the callbacks below, so they find the state already idle.
  s->animation = 0;
  s->progress = -1;
  bool cleared = false;
  if (!c.destroying && !c.agentDriven && c.canClear && c.canClear()) {
    if (c.clear) c.clear();
    cleared = true;
  }
  // Runs even when nothing was cleared, since the progress has changed anyway.
  if (c.refreshButton) c.refreshButton();
  return cleared;
}

}  // namespace ixo_client
