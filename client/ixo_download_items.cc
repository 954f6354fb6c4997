/*
 * Turns a JSON list of downloads into items and works out what to show for them. Buttons, status
 * key and whether a download can be opened follow from an item's danger, state and exists values
 * alone. FileIconCache keeps icons by file extension in a map and a recency list that must change
 * together. UpdateDownloadCue compares each new list with the DownloadCueState its caller keeps,
 * updates that state and reports what changed.
 */
#include "ixo_download_items.h"

#include <commctrl.h>
#include <commoncontrols.h>
#include <shellapi.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

namespace {

// IImageList's interface id; the import library does not carry it.
constexpr GUID kImageListIid = {0x46EB5926, 0x582E, 0x4017,
                                {0x9F, 0xDF, 0xE8, 0x99, 0x8D, 0xAA, 0x09, 0x50}};

std::wstring WideOf(const base::DictValue& dict, std::string_view key) {
  const std::string* text = dict.FindString(key);
  return text ? Utf8ToWide(*text) : std::wstring();
}

// Missing or wrongly typed fields fall back to defaults; a file counts as existing unless the JSON
// says otherwise.
DownloadItem ItemOf(const base::DictValue& dict) {
  DownloadItem item;
  item.id = dict.FindInt("id").value_or(0);
  item.name = WideOf(dict, "name");
  item.host = WideOf(dict, "host");
  item.path = WideOf(dict, "path");
  item.url = WideOf(dict, "url");
  if (const std::string* state = dict.FindString("state")) item.state = *state;
  item.paused = dict.FindBool("paused").value_or(false);
  item.exists = dict.FindBool("exists").value_or(true);
  item.received = dict.FindDouble("received").value_or(0);
  item.total = dict.FindDouble("total").value_or(0);
  item.speed = dict.FindDouble("speed").value_or(0);
  item.endTime = dict.FindDouble("endTime").value_or(0);
  if (const std::string* danger = dict.FindString("danger")) item.danger = *danger;
  return item;
}

}  // namespace

std::vector<DownloadItem> ParseDownloadItems(const char* json) {
  std::vector<DownloadItem> items;
  if (!json) return items;
  // Text that does not parse and a root that is not a list both give an empty result. List
  // elements that are not objects are skipped, so one bad entry does not lose the rest.
  std::optional<base::Value> root = ParseJson(json, 0, kJsonDepthLimit);
  const base::ListValue* list = root ? root->GetIfList() : nullptr;
  if (!list) return items;
  for (const base::Value& element : *list) {
    if (const base::DictValue* dict = element.GetIfDict()) items.push_back(ItemOf(*dict));
  }
  return items;
}

// Danger is tested before state, so a blocked download offers only removal even while it is in
// progress. Other danger values, such as "scanning", fall through to the state.
std::vector<DownloadItemButton> DownloadItemButtons(const DownloadItem& item) {
  const std::string& danger = item.danger;
  const std::string& state = item.state;
  if (danger == "policyBlocked" || danger == "blocked") {
    return {{"remove", 0xE74D, "downloads.item.blocked.discardButtonTooltip"}};
  }
  if (danger == "warning") {
    return {{"keep", 0xE73E, "downloads.item.safetyWarning.keepButtonTooltip"},
            {"remove", 0xE74D, "downloads.item.safetyWarning.discardButtonTooltip"}};
  }
  if (state == "in_progress") {
    return {{"copy", 0xE8C8, "downloads.item.inProgress.copyLinkButtonTooltip"},
            item.paused ? DownloadItemButton{"resume", 0xE768, "downloads.item.resumeButtonTooltip"}
                        : DownloadItemButton{"pause", 0xE769, "downloads.item.pauseButtonTooltip"},
            {"cancel", 0xE74D, "downloads.item.cancelButtonTooltip"}};
  }
  if (state == "complete") {
    return {{"copy", 0xE8C8, "downloads.item.completed.copyLinkButtonTooltip"},
            {"show", 0xE838, "downloads.item.showInFolderButtonTooltip", item.exists},
            {"remove", 0xE74D, "downloads.item.completed.removeButtonTooltip"}};
  }
  if (state == "interrupted") {
    return {{"copy", 0xE8C8, "downloads.item.interrupted.copyLinkButtonTooltip"},
            {"resume", 0xE72C, "downloads.item.retryButtonTooltip"},
            {"remove", 0xE74D, "downloads.item.interrupted.removeButtonTooltip"}};
  }
  return {{"copy", 0xE8C8, "downloads.item.interrupted.copyLinkButtonTooltip"},
          {"remove", 0xE74D, "downloads.item.interrupted.removeButtonTooltip"}};
}

// Danger must be exactly "normal", so an unknown value refuses opening.
bool CanOpenDownload(const DownloadItem& item) {
  return item.state == "complete" && item.exists && item.danger == "normal";
}

bool IsDownloadUnavailable(const DownloadItem& item) {
  return item.state == "interrupted" || item.state == "cancelled" ||
         (item.state == "complete" && !item.exists);
}

// The order decides which text wins: an interrupted download marked "blocked" reads as blocked.
// Without a danger match, a running download or a finished one whose file exists has no status key
// and gives nullopt.
std::optional<const char*> DownloadStatusKey(const DownloadItem& item) {
  if (item.danger == "policyBlocked") return "downloads.blockedByPolicy";
  if (item.danger == "scanning") return "download.safety.short.scanning";
  if (item.danger == "warning") return "downloads.dangerous";
  if (item.danger == "blocked") return "download.safety.short.blocked";
  if (item.state == "interrupted") return "downloads.item.status.failed";
  if (item.state == "cancelled") return "downloads.item.status.cancelled";
  if (item.state == "complete" && !item.exists) return "downloads.item.status.deleted";
  return std::nullopt;
}

// 5242880 bytes are divided to 5120 and then to 5, which prints "5.0" with the downloads.mb unit;
// 1000 bytes stay "1000" with no decimal.
std::wstring FormatByteSize(double bytes) {
  static const char* const kUnits[] = {"downloads.b", "downloads.kb", "downloads.mb",
                                       "downloads.gb"};
  double value = bytes;
  int unit = 0;
  if (bytes >= 1024) {
    value = bytes / 1024;
    unit = 1;
    // Without the limit on unit, a very large size would index past the end of kUnits; sizes
    // beyond it stay in the last unit.
    while (value >= 1024 && unit < 3) {
      value /= 1024;
      ++unit;
    }
    value = std::round(value * 10) / 10;  // halves away from zero
  }
  // %f writes out every integer digit, 309 for the largest double, so the buffer is far longer
  // than usual sizes need.
  char printed[400];
  std::snprintf(printed, sizeof(printed), "%f", value);
  std::string text = printed;
  const size_t point = text.find('.');
  if (point != std::string::npos) text.resize(bytes < 1024 ? point : std::min(text.size(), point + 2));
  return Utf8ToWide(text) + L" " + I18nString(kUnits[unit]);
}

// Both times are in seconds, and their difference is cut to whole seconds before it is sorted into
// a bucket. The default case formats a date instead, from end_time turned into milliseconds.
std::wstring FormatCompletedTime(double end_time, double now_seconds) {
  const int64_t s = static_cast<int64_t>(now_seconds - end_time);
  const ElapsedBucket bucket = BucketElapsedSeconds(s);
  switch (bucket.kind) {
    case 0:
      return I18nString("downloads.item.completedTime.justNow");
    case 1:
      return I18nPlural("downloads.item.completedTime.minutesAgo", bucket.count);
    case 2:
      return I18nPlural("downloads.item.completedTime.hoursAgo", bucket.count);
    case 3:
      return I18nString("downloads.item.completedTime.today");
    case 4:
      return I18nString("downloads.item.completedTime.yesterday");
    case 5:
      return I18nPlural("downloads.item.completedTime.daysAgo", bucket.count);
    default:
      return I18nFormatDate(static_cast<int64_t>(end_time) * 1000, 0);
  }
}

std::wstring FormatCompletedTime(double end_time) {
  return FormatCompletedTime(end_time, static_cast<double>(std::time(nullptr)));
}

FileIconCache::~FileIconCache() { Clear(); }

// Keeps the dot and starts at the last one, so "a.tar.gz" gives ".gz". A name without a dot gives
// an empty string, which serves as a cache key too.
std::wstring FileIconCache::ExtensionOf(const std::wstring& name) {
  const size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? std::wstring() : name.substr(dot);
}

// The cache owns the returned icon, so the caller must not destroy it. A failed lookup is stored
// as null as well, and that type is not asked for again until its entry goes.
HICON FileIconCache::Get(const std::wstring& name, int size) {
  const std::wstring extension = ExtensionOf(name);
  auto it = icons_.find(extension);
  if (it != icons_.end()) {
    // splice moves the list node itself, so the iterator held in the map entry stays valid.
    recent_.splice(recent_.begin(), recent_, it->second.recent);
    return it->second.icon;
  }
  // The type asked for least recently makes room; its icon was handed out
  // before the last Get, so nothing still draws with it.
  while (icons_.size() >= kMaxIcons && !recent_.empty()) {
    auto oldest = icons_.find(recent_.back());
    if (oldest != icons_.end()) {
      if (oldest->second.icon) DestroyIcon(oldest->second.icon);
      icons_.erase(oldest);
    }
    recent_.pop_back();
  }
  // Asked by type alone: no file is touched.
  const std::wstring probe = L"file" + extension;
  HICON icon = nullptr;
  SHFILEINFOW info{};
  if (SHGetFileInfoW(probe.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof(info),
                     SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES)) {
    IImageList* list = nullptr;
    if (SUCCEEDED(SHGetImageList(size <= 32 ? SHIL_LARGE : SHIL_EXTRALARGE, kImageListIid,
                                 reinterpret_cast<void**>(&list))) &&
        list) {
      list->GetIcon(info.iIcon, ILD_TRANSPARENT, &icon);
      list->Release();
    }
  }
  if (!icon) {
    SHFILEINFOW plain{};
    if (SHGetFileInfoW(probe.c_str(), FILE_ATTRIBUTE_NORMAL, &plain, sizeof(plain),
                       SHGFI_ICON | SHGFI_USEFILEATTRIBUTES)) {
      icon = plain.hIcon;
    }
  }
  // The new node has to be in front before the entry is made, since the entry stores an iterator
  // to it.
  recent_.push_front(extension);
  icons_[extension] = Entry{icon, recent_.begin()};
  return icon;
}

void FileIconCache::Draw(HDC dc, const RECT& rect, const std::wstring& name, int size) {
  HICON icon = Get(name, size);
  if (!icon) return;
  int s = size;
  ICONINFO info{};
  if (GetIconInfo(icon, &info)) {
    BITMAP bitmap{};
    // A 32-pixel bitmap for a 30-pixel slot is drawn at 32, one pixel over on each side; for a
    // 28-pixel slot the difference is 4, so it is scaled to 28.
    if (info.hbmColor && GetObjectW(info.hbmColor, sizeof(bitmap), &bitmap) &&
        std::abs(bitmap.bmWidth - size) < 4) {
      s = bitmap.bmWidth;  // not resampled for a slot a few pixels smaller
    }
    // GetIconInfo creates both bitmaps for the caller; keeping them would leak GDI objects on
    // every draw.
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
  }
  DrawIconEx(dc, (rect.left + rect.right - s) / 2, (rect.top + rect.bottom - s) / 2, icon, s, s,
             0, nullptr, DI_NORMAL);
}

void FileIconCache::Clear() {
  for (auto& [extension, entry] : icons_)
    if (entry.icon) DestroyIcon(entry.icon);
  icons_.clear();
  recent_.clear();
}

DownloadCueFlags UpdateDownloadCue(DownloadCueState* state, ixo_framework::WindowId window,
                                   const std::vector<DownloadItem>& items) {
  DownloadCueFlags flags;
  // The largest id, however low; -1 only for an empty list.
  int32_t newest = items.empty() ? -1 : items.front().id;
  bool any_active = false;
  for (const DownloadItem& item : items) {
    newest = std::max(newest, item.id);
    if (item.state == "in_progress") any_active = true;
  }
  // With maxId 7, a list whose highest id is 9 stores 9 and counts one cue, however many downloads
  // are new. A change of window only sets a new starting point.
  if (state->seen && state->windowId == window) {
    // A lower highest id (a download removed) keeps the old one.
    if (newest > state->maxId) {
      state->maxId = newest;
      ++state->cues;
      flags.newDownload = true;
    }
  } else {
    // The downloads already there when a window is first seen start no cue.
    state->seen = true;
    state->windowId = window;
    state->maxId = newest;
  }
  double p = 0;
  if (any_active) {
    double received = 0, total = 0;
    for (const DownloadItem& item : items) {
      // A download of unknown size keeps the cue active but stays out of the sum. 30 of 100 and 50
      // of 300 give 80 / 400 = 0.2; capping received stops one download that overshoots its total
      // from hiding what the others lack.
      if (item.state != "in_progress" || !(item.total > 0)) continue;
      received += std::min(item.received, item.total);
      total += item.total;
    }
    if (total > 0) p = std::clamp(received / total, 0.0, 1.0);
  }
  // A change of activity stores the progress and repaints at once. Otherwise steps under 0.005 are
  // not stored, so they add up: from 0.500, 0.503 is passed over and 0.506 repaints.
  if (any_active != state->active) {
    state->active = any_active;
    state->progress = p;
    flags.activeChanged = true;
    flags.repaint = true;
  } else if (std::fabs(p - state->progress) >= 0.005) {
    state->progress = p;
    flags.repaint = true;
  } else {
    flags.repaint = flags.newDownload;
  }
  return flags;
}

}  // namespace ixo_client
