#include "ixo_restore_model.h"

#include <algorithm>

#include "ixo_json_reader.h"

namespace ixo_client {

RestoreModel::RestoreModel(IxoRestoreData& record) : record_(record) {}

void RestoreModel::NotifyChanged() {
  if (changed_) changed_();
}

void RestoreModel::Reset() {
  saved_groups_ = record_.groups;
  parked_.clear();
  held_.clear();
  unclaimed_.clear();
}

std::vector<int> RestoreModel::EagerWindowIds(
    const std::function<bool(const SavedWindow&)>& known) const {
  std::vector<int> ids;
  auto add = [&ids](int64_t id) {
    if (id <= 0) return;
    int value = static_cast<int>(id);
    if (std::find(ids.begin(), ids.end(), value) == ids.end()) {
      ids.push_back(value);
    }
  };
  for (const WindowGroup& group : saved_groups_) {
    for (const SavedWindow& window : group.windows) {
      if (window.space_id == group.active_space_id) {
        add(window.window_id);
        break;
      }
    }
  }
  if (known) {
    for (const WindowGroup& group : saved_groups_) {
      for (const SavedWindow& window : group.windows) {
        if (window.window_id > 0 && !known(window)) add(window.window_id);
      }
    }
  }
  return ids;
}

std::set<std::string> RestoreModel::ProfilesOfSavedWindows() const {
  std::set<std::string> profiles;
  for (const WindowGroup& group : saved_groups_) {
    for (const SavedWindow& window : group.windows) {
      profiles.insert(window.profile);
    }
  }
  return profiles;
}

std::optional<ProfileWindow> RestoreModel::FindSavedWindowOfSpace(
    std::string_view space_id) const {
  for (const WindowGroup& group : saved_groups_) {
    if (group.active_space_id != space_id) continue;
    for (const SavedWindow& window : group.windows) {
      if (window.space_id == space_id) {
        return ProfileWindow{window.profile, window.window_id};
      }
    }
  }
  return std::nullopt;
}

std::optional<ParkedWindow> RestoreModel::SavedEntryOfWindow(int64_t window_id) const {
  if (window_id < 1) return std::nullopt;
  int group_index = 0;
  const SavedWindow* saved = FirstSavedWindowWithId(window_id, &group_index);
  if (!saved) return std::nullopt;
  return ParkedWindow{saved->space_id, group_index, saved->profile, window_id};
}

std::vector<ParkedWindow> RestoreModel::RebuildsInFlight() const {
  std::vector<ParkedWindow> out;
  out.reserve(held_.size());
  for (const auto& [id, window] : held_) out.push_back(window);
  return out;
}

const SavedWindow* RestoreModel::FirstSavedWindowWithId(
    int64_t window_id, int* group_index) const {
  for (size_t g = 0; g < saved_groups_.size(); ++g) {
    for (const SavedWindow& window : saved_groups_[g].windows) {
      if (window.window_id == window_id) {
        *group_index = static_cast<int>(g);
        return &window;
      }
    }
  }
  return nullptr;
}

void RestoreModel::SortParked() {
  std::stable_sort(parked_.begin(), parked_.end(),
                   [](const ParkedWindow& a, const ParkedWindow& b) {
                     return a.group_index < b.group_index;
                   });
}

void RestoreModel::LoadParked(std::string_view json) {
  parked_.clear();
  unclaimed_.clear();
  record_.parked.clear();
  NotifyChanged();
  std::optional<base::DictValue> report = ParseJsonDict(json, 0, 200);
  const base::ListValue* list = report ? report->FindList("parked") : nullptr;
  if (!list) return;
  for (const base::Value& item : *list) {
    const base::DictValue* entry = item.GetIfDict();
    const std::string* profile = entry ? entry->FindString("profile") : nullptr;
    const base::ListValue* ids = entry ? entry->FindList("windowIds") : nullptr;
    if (!profile || !ids) continue;
    std::vector<int64_t>& stored = record_.parked[*profile];
    for (const base::Value& id_value : *ids) {
      std::optional<int> id = id_value.GetIfInt();
      if (!id) continue;
      stored.push_back(*id);
      int group_index = 0;
      const SavedWindow* saved =
          *id > 0 ? FirstSavedWindowWithId(*id, &group_index) : nullptr;
      if (saved && saved->profile == *profile) {
        parked_.push_back(ParkedWindow{saved->space_id, group_index, *profile, *id});
      } else {
        unclaimed_.push_back(UnclaimedParkedWindow{*profile, *id});
      }
    }
  }
  SortParked();
}

const ParkedWindow* RestoreModel::FindParked(int64_t window_id) const {
  for (const ParkedWindow& window : parked_) {
    if (window.window_id == window_id) return &window;
  }
  return nullptr;
}

void RestoreModel::RemoveParked(int64_t window_id) {
  parked_.erase(std::remove_if(parked_.begin(), parked_.end(),
                               [window_id](const ParkedWindow& window) {
                                 return window.window_id == window_id;
                               }),
                parked_.end());
}

void RestoreModel::RemoveParkedSpace(std::string_view space_id) {
  std::erase_if(parked_,
                [space_id](const ParkedWindow& window) { return window.space_id == space_id; });
}

void RestoreModel::Hold(int64_t window_id) {
  const ParkedWindow* window = FindParked(window_id);
  if (!window) return;
  held_.try_emplace(window_id, *window);  // one already held stays as it is
  RemoveParked(window_id);
}

void RestoreModel::DropHeld(int64_t window_id) { held_.erase(window_id); }

std::optional<ParkedWindow> RestoreModel::ReleaseHeld(std::string_view profile,
                                                      int64_t window_id,
                                                      bool put_back) {
  auto it = held_.find(window_id);
  if (it == held_.end() || it->second.profile != profile) return std::nullopt;
  ParkedWindow window = it->second;
  held_.erase(it);
  if (put_back && !FindParked(window_id)) {
    parked_.push_back(window);
    SortParked();
  }
  return window;
}

std::vector<ProfileWindow> RestoreModel::ForgetSpace(std::string_view space_id) {
  std::vector<ProfileWindow> removed;
  for (const ParkedWindow& window : parked_) {
    if (window.space_id == space_id) {
      removed.push_back(ProfileWindow{window.profile, window.window_id});
    }
  }
  parked_.erase(std::remove_if(parked_.begin(), parked_.end(),
                               [space_id](const ParkedWindow& window) {
                                 return window.space_id == space_id;
                               }),
                parked_.end());
  for (auto it = held_.begin(); it != held_.end();) {
    it = it->second.space_id == space_id ? held_.erase(it) : std::next(it);
  }
  auto of_space = [space_id](const SavedWindow& window) {
    return window.space_id == space_id;
  };
  // Saved groups keep their places, even empty: parked windows name them by
  // index.
  for (WindowGroup& group : saved_groups_) {
    std::erase_if(group.windows, of_space);
  }
  bool record_changed = false;
  for (WindowGroup& group : record_.groups) {
    record_changed |= std::erase_if(group.windows, of_space) > 0;
  }
  if (record_changed) {
    std::erase_if(record_.groups,
                  [](const WindowGroup& group) { return group.windows.empty(); });
    NotifyChanged();
  }
  return removed;
}

}  // namespace ixo_client
