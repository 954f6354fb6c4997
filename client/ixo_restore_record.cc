#include "ixo_restore_record.h"

#include <algorithm>
#include <set>

namespace ixo_client {

void ParseSavedWindows(const base::ListValue& list,
                       std::vector<SavedWindow>* out) {
  for (const base::Value& item : list) {
    const base::DictValue* dict = item.GetIfDict();
    if (!dict) continue;
    const std::string* space_id = dict->FindString("spaceId");
    const std::string* profile = dict->FindString("profile");
    std::optional<int> window_id = dict->FindInt("windowId");
    if (!space_id || space_id->empty() || !profile || !window_id) continue;
    out->push_back(SavedWindow{*space_id, *profile, *window_id});
  }
}

std::vector<WindowGroup> BuildGroupsFromLegacy(
    const std::vector<SavedWindow>& windows, const std::string& active_space_id,
    const std::vector<std::string>& landing_space_ids) {
  std::vector<const SavedWindow*> firsts;
  std::vector<const SavedWindow*> repeats;
  std::set<std::string> seen;
  for (const SavedWindow& window : windows) {
    if (window.window_id <= 0 || window.space_id.empty()) continue;
    if (seen.insert(window.space_id).second) {
      firsts.push_back(&window);
    } else {
      repeats.push_back(&window);
    }
  }
  auto is_landing = [&](const std::string& space_id) {
    return std::find(landing_space_ids.begin(), landing_space_ids.end(),
                     space_id) != landing_space_ids.end();
  };
  std::vector<WindowGroup> groups;
  WindowGroup main_group{active_space_id, {}};
  for (const SavedWindow* window : firsts) {
    if (window->space_id == active_space_id || !is_landing(window->space_id)) {
      main_group.windows.push_back(*window);
    }
  }
  if (!main_group.windows.empty()) groups.push_back(std::move(main_group));
  for (const SavedWindow* window : firsts) {
    if (window->space_id != active_space_id && is_landing(window->space_id)) {
      groups.push_back(WindowGroup{window->space_id, {*window}});
    }
  }
  for (const SavedWindow* window : repeats) {
    groups.push_back(WindowGroup{window->space_id, {*window}});
  }
  return groups;
}

bool IxoRestoreFromJson(const base::DictValue& document, int schema,
                        IxoRestoreData& record) {
  if (const base::DictValue* parked = document.FindDict("parked")) {
    for (const auto& [profile, value] : *parked) {
      const base::ListValue* ids = value.GetIfList();
      if (!ids) continue;
      std::vector<int64_t>& entry = record.parked[profile];
      for (const base::Value& id : *ids) {
        std::optional<int> n = id.GetIfInt();
        if (n && *n > 0) entry.push_back(*n);
      }
    }
  }
  if (const std::string* last = document.FindString("lastActiveSpaceId")) {
    record.last_active_space_id = *last;
  }
  if (const base::ListValue* groups = document.FindList("groups")) {
    for (const base::Value& item : *groups) {
      const base::DictValue* dict = item.GetIfDict();
      const base::ListValue* windows = dict ? dict->FindList("windows") : nullptr;
      if (!windows) continue;
      WindowGroup group;
      if (const std::string* active = dict->FindString("activeSpaceId")) {
        group.active_space_id = *active;
      }
      ParseSavedWindows(*windows, &group.windows);
      if (!group.windows.empty()) record.groups.push_back(std::move(group));
    }
  }
  if (schema <= 1 && record.groups.empty()) {
    std::vector<SavedWindow> remembered;
    if (const base::ListValue* list = document.FindList("remembered")) {
      ParseSavedWindows(*list, &remembered);
    }
    std::vector<std::string> landing;
    if (const base::ListValue* list = document.FindList("landingSpaceIds")) {
      for (const base::Value& item : *list) {
        const std::string* id = item.GetIfString();
        if (id && !id->empty()) landing.push_back(*id);
      }
    }
    record.groups =
        BuildGroupsFromLegacy(remembered, record.last_active_space_id, landing);
  }
  return true;
}

base::DictValue IxoRestoreToJson(const IxoRestoreData& record) {
  base::DictValue json;
  base::ListValue groups;
  for (const WindowGroup& group : record.groups) {
    base::DictValue g;
    g.Set("activeSpaceId", group.active_space_id);
    base::ListValue windows;
    for (const SavedWindow& window : group.windows) {
      base::DictValue w;
      w.Set("spaceId", window.space_id);
      w.Set("profile", window.profile);
      w.Set("windowId", static_cast<int>(window.window_id));
      windows.Append(std::move(w));
    }
    g.Set("windows", std::move(windows));
    groups.Append(std::move(g));
  }
  json.Set("groups", std::move(groups));
  json.Set("remembered", base::ListValue());
  json.Set("landingSpaceIds", base::ListValue());
  base::DictValue parked;
  for (const auto& [profile, ids] : record.parked) {
    base::ListValue list;
    for (int64_t id : ids) list.Append(static_cast<int>(id));
    parked.Set(profile, std::move(list));
  }
  json.Set("parked", std::move(parked));
  json.Set("lastActiveSpaceId", record.last_active_space_id);
  return json;
}

}  // namespace ixo_client
