// Small routines the shell window hands to its downloads cue and its
// clear-tabs animation: the download cue's providers and the animation frame
// and done steps. Pure over the callables
// and state records they are given; UI thread. Missing services answer empty.
#pragma once

#include "ixo_download_watch_state.h"
#include "ixo_theme.h"
#include "ixo_windows.h"

#include <functional>
#include <string>
#include <vector>

namespace ixo_client {

// The download cue's content rectangle: both corners of the layout's content
// mapped to the screen the way menu points are.
RECT DownloadCueContentRect(const RECT& content, const std::function<POINT(POINT)>& toScreen);

inline constexpr int kClearTabsMs = 500;

struct ClearTabsState {
  double progress = -1;  // 0..1 while the animation runs
  int animation = 0;
};

struct ClearTabsDoneContext {
  bool destroying = false;
  bool agentDriven = false;
  std::function<bool()> canClear;  // the coordinator's answer for the captured window
  std::function<void()> clear;
  std::function<void()> refreshButton;  // refreshes and invalidates the control
};

void ClearTabsFrame(ClearTabsState* s, double progress);
// Answers whether the tabs were cleared.
bool ClearTabsDone(ClearTabsState* s, const ClearTabsDoneContext& context);

}  // namespace ixo_client
