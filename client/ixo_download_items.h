// The engine's downloads of one browser window as records, what the download
// surfaces say and show about one of them, and the state of the downloads
// button's cue that follows them: a new download starts a cue, a running one
// shows a progress bar. UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <list>
#include <map>
#include <optional>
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

// One action button of a download row. "copy" is the surface's own (the
// item's address to the clipboard); every other action goes to the engine.
struct DownloadItemButton {
  const char* action = "";
  wchar_t glyph = 0;  // of the icon font
  const char* tooltipKey = "";
  bool enabled = true;
};

// Left to right, at most three.
std::vector<DownloadItemButton> DownloadItemButtons(const DownloadItem& item);
// Complete, still on disk and of no danger at all.
bool CanOpenDownload(const DownloadItem& item);
// Failed, cancelled or deleted: its title is struck through.
bool IsDownloadUnavailable(const DownloadItem& item);
// The i18n key of the short status shown after the name, or none.
std::optional<const char*> DownloadStatusKey(const DownloadItem& item);
// "512 B", "1.5 KB", ...; below 1 KB the bytes are cut, not rounded.
std::wstring FormatByteSize(double bytes);
// How long ago a complete download ended, from `now_seconds` (since 1970).
std::wstring FormatCompletedTime(double end_time, double now_seconds);
std::wstring FormatCompletedTime(double end_time);

// Shell icons of file types, by extension; a failed lookup is kept as null.
// The first size asked for an extension decides its icon until Clear. Only
// the kMaxIcons types asked for last are held (each icon is a user object of
// a limited supply); an icon from Get stays valid until the next Get or Clear.
class FileIconCache {
 public:
  static constexpr size_t kMaxIcons = 256;

  FileIconCache() = default;
  ~FileIconCache();
  FileIconCache(const FileIconCache&) = delete;
  FileIconCache& operator=(const FileIconCache&) = delete;

  HICON Get(const std::wstring& name, int size);
  // Centred in `rect`; nothing without an icon.
  void Draw(HDC dc, const RECT& rect, const std::wstring& name, int size);
  void Clear();
  size_t size() const { return icons_.size(); }
  // From the last "." of the name, dot included; empty without one.
  static std::wstring ExtensionOf(const std::wstring& name);

 private:
  struct Entry {
    HICON icon = nullptr;
    std::list<std::wstring>::iterator recent;
  };
  std::map<std::wstring, Entry> icons_;
  std::list<std::wstring> recent_;  // the most recently asked first
};

// The cue's state. Its animated values (the cue's position and the bar's
// opacity) are the shell's, which runs the animations.
struct DownloadCueState {
  ixo_framework::WindowId windowId = 0;
  bool seen = false;   // a list of windowId has been seen
  int32_t maxId = -1;  // the highest id seen for windowId
  bool active = false;  // a download is in progress
  double progress = 0;  // of the running downloads, 0..1
  int32_t cues = 0;     // cues started since the window opened
  double cueTime = -1.0;  // 0..below 1 while a cue runs
  double barOpacity = 0;  // of the progress bar, 0..1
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

// The download glyph in the square `rect`, animated while a cue runs, and
// the progress bar under it while the bar shows.
void DrawDownloadCue(const DownloadCueState& state, HDC dc, const RECT& rect, COLORREF icon,
                     COLORREF bar, COLORREF barBackground, int dpi);
// The glyph's 48 x 48 coverage while the cue is at `cueTime`.
std::vector<uint8_t> DownloadCueMask(double cueTime);
// {"active":..,"progress":..,"cues":..,"cueRunning":..,"barOpacity":..}
std::string DownloadCueStateJson(const DownloadCueState& state);

}  // namespace ixo_client
