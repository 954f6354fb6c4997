#include "ixo_download_items.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

namespace {

std::wstring WideOf(const base::DictValue& dict, std::string_view key) {
  const std::string* text = dict.FindString(key);
  return text ? Utf8ToWide(*text) : std::wstring();
}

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
  std::optional<base::Value> root = ParseJson(json, 0, kJsonDepthLimit);
  const base::ListValue* list = root ? root->GetIfList() : nullptr;
  if (!list) return items;
  for (const base::Value& element : *list) {
    if (const base::DictValue* dict = element.GetIfDict()) items.push_back(ItemOf(*dict));
  }
  return items;
}

DownloadCueFlags UpdateDownloadCue(DownloadCueState* state, ixo_framework::WindowId window,
                                   const std::vector<DownloadItem>& items) {
  DownloadCueFlags flags;
  int32_t newest = -1;
  bool any_active = false;
  for (const DownloadItem& item : items) {
    newest = std::max(newest, item.id);
    if (item.state == "in_progress") any_active = true;
  }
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
      if (item.state != "in_progress" || !(item.total > 0)) continue;
      received += std::min(item.received, item.total);
      total += item.total;
    }
    if (total > 0) p = std::clamp(received / total, 0.0, 1.0);
  }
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
