// The downloads indicator's animation state, which the shell window's
// download watch drives: the new-download pulse and the progress bar's fade.
#pragma once

namespace ixo_client {

struct DownloadsWatchState {
  double pulse = -1;  // 0..1 while the pulse runs
  double reveal = 0;  // 0..1
  double revealStart = 0;
  bool downloadsShown = false;
  int pulseAnimation = 0;
  int revealAnimation = 0;
};

inline constexpr int kDownloadPulseMs = 1000;
inline constexpr int kDownloadRevealMs = 200;

void DownloadPulseFrame(DownloadsWatchState* s, double progress);
void DownloadPulseDone(DownloadsWatchState* s);
void DownloadRevealFrame(DownloadsWatchState* s, double progress);
void DownloadRevealDone(DownloadsWatchState* s);

}  // namespace ixo_client
