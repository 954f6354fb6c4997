// The engine's downloads of one browser window as records, and the state of
// the downloads button's cue that follows them: a new download starts a cue,
// a running one shows a progress bar. UI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ixo_framework.h"

namespace ixo_client {

// One download of the engine's list; a key missing or of another type keeps
// the default.
struct DownloadItem {
  int32_t id = 0;  // integer values only
  std::wstring name;
  std::wstring host;
  std::wstring path;
  std::wstring url;
  std::string state;  // "in_progress", "interrupted", "cancelled", "complete", ...
  bool paused = false;
  bool exists = true;
  double received = 0;
  double total = 0;  // 0 or less: no size known
  double speed = 0;
  double endTime = 0;  // seconds since 1970 UTC
  std::string danger = "normal";
};

// The items of a JSON array in array order; elements that are not objects
// are skipped. Malformed text, another root or null give no items.
std::vector<DownloadItem> ParseDownloadItems(const char* json);

// The cue's state. Its animated values (the cue's position and the bar's
// opacity) are the shell's, which runs the animations.
struct DownloadCueState {
  ixo_framework::WindowId windowId = 0;
  bool seen = false;   // a list of windowId has been seen
  int32_t maxId = -1;  // the highest id seen for windowId
  bool active = false;  // a download is in progress
  double progress = 0;  // of the running downloads, 0..1
  int32_t cues = 0;     // cues started since the window opened
};

struct DownloadCueFlags {
  bool newDownload = false;
  bool activeChanged = false;
  bool repaint = false;
};

// Takes in the window's list. The first list of a window records what is
// there without a cue; a higher id than any seen for the same window starts one.
DownloadCueFlags UpdateDownloadCue(DownloadCueState* state, ixo_framework::WindowId window,
                                   const std::vector<DownloadItem>& items);

}  // namespace ixo_client
