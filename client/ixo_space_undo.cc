#include "ixo_space_undo.h"

#include <algorithm>

#include "ixo_i18n.h"
#include "ixo_logging.h"
#include "ixo_space_kinds.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

namespace {

constexpr char kTag[] = "[IxoClient] ";

SpaceUndoTab ToUndoTab(const ixo_framework::WindowSnapshotTab& tab) {
  SpaceUndoTab out;
  out.id = tab.tab_id;
  out.tag = tab.tag;
  out.groupToken = tab.group_token;
  out.splitId = tab.split_id;
  out.url = tab.url;
  out.title = tab.title;
  return out;
}

// The label of a group that named none, from what it changed.
const char* CountedLabel(const SpaceUndoIdSets& change) {
  const int added = CountAddedRows(change);
  const int removed = CountRemovedRows(change);
  if (removed == 0 && added >= 1) {
    return added == 1 ? "spaceUndo.action.addBookmark" : "spaceUndo.action.addBookmarks";
  }
  if (added == 0 && removed >= 1) {
    return removed == 1 ? "spaceUndo.action.deleteBookmark" : "spaceUndo.action.deleteBookmarks";
  }
  const size_t tabs = change.changedTabs.size();
  if (tabs == 0) return "spaceUndo.action.moveBookmark";
  return tabs == 1 ? "spaceUndo.action.moveTab" : "spaceUndo.action.moveTabs";
}

// Entries store their label as a key; an unknown key shows as itself.
std::wstring LabelText(const std::string& key) {
  const wchar_t* text = I18nString(key.c_str());
  return text && *text ? std::wstring(text) : Utf8ToWide(key);
}

}  // namespace

std::string TabIdListJson(const std::vector<int32_t>& ids) {
  std::string out = "[";
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i) out += ",";
    out += std::to_string(ids[i]);
  }
  return out + "]";
}

const char* TabGroupColorName(uint8_t color) {
  static const char* const kNames[] = {"grey", "blue",   "red",  "yellow", "green",
                                       "pink", "purple", "cyan", "orange"};
  return color < 9 ? kNames[color] : kNames[0];
}

IxoSpaceUndo::GroupScope::GroupScope(IxoSpaceUndo& undo, int64_t shell, const char* label,
                                     const std::vector<std::string>& space_ids)
    : undo_(undo), shell_(shell), opened_(undo.BeginGroup(shell, label, space_ids)) {}

IxoSpaceUndo::GroupScope::~GroupScope() {
  if (opened_) undo_.EndGroup(shell_);
}

IxoSpaceUndo::IxoSpaceUndo(Host& host, LocalStore& store, EngineWindowCache& cache,
                           IxoSpaceManagerService& spaces)
    : host_(host), store_(store), cache_(cache), spaces_(spaces) {}

std::optional<IxoSpaceUndo::ShellFacts> IxoSpaceUndo::RecordableShell(int64_t shell) {
  std::optional<ShellFacts> facts = host_.FindShell(shell);
  if (!facts || !host_.UndoFramework() || facts->closing || facts->incognito ||
      facts->currentSpaceId.empty() || IsAgentSpaceId(facts->currentSpaceId)) {
    return std::nullopt;
  }
  return facts;
}

void IxoSpaceUndo::Refresh(ixo_framework::WindowId window) {
  if (ixo_framework::IxoFramework* framework = host_.UndoFramework()) {
    cache_.Refresh(framework, window);
  }
}

SpaceStateSnapshot IxoSpaceUndo::Capture(const std::set<std::string>& space_ids,
                                         const std::set<ixo_framework::WindowId>& window_ids) {
  SpaceStateSnapshot snapshot;
  for (const std::string& id : space_ids) {
    std::string profile;
    if (!spaces_.FindSpace(id, &profile)) continue;
    for (LocalStoreTabRow& row : ListPinnedRows(store_, profile, id, RowFaviconForm::kText)) {
      snapshot.rows.emplace(row.id, std::move(row));
    }
    for (LocalStoreTabRow& row :
         ListSpaceBookmarkRows(store_, profile, id, RowFaviconForm::kText)) {
      snapshot.rows.emplace(row.id, std::move(row));
    }
  }
  for (ixo_framework::WindowId window : window_ids) {
    Refresh(window);
    const ixo_framework::WindowSnapshot* cached = cache_.Find(window);
    if (!cached) continue;
    SpaceUndoWindow& out = snapshot.windows[window];
    for (const ixo_framework::WindowSnapshotTab& tab : cached->tabs) {
      if (!tab.reader_surface) out.tabs.push_back(ToUndoTab(tab));
    }
    for (const ixo_framework::WindowSnapshotGroup& group : cached->groups) {
      out.groups.push_back({group.group_token, group.title, group.color, group.collapsed});
    }
  }
  return snapshot;
}

void IxoSpaceUndo::Push(std::deque<SpaceUndoSnapshot>& stack, SpaceUndoSnapshot entry) {
  stack.push_back(std::move(entry));
  while (stack.size() > kMaxSpaceUndoEntries) stack.pop_front();
}

bool IxoSpaceUndo::BeginGroup(int64_t shell, const char* label,
                              const std::vector<std::string>& space_ids) {
  const std::optional<ShellFacts> facts = RecordableShell(shell);
  if (!facts) return false;
  State& state = StateOf(shell);
  if (state.applying) return false;
  std::set<std::string> new_spaces;
  std::set<ixo_framework::WindowId> new_windows;
  for (const std::string& id : space_ids) {
    if (id.empty() || IsIncognitoSpaceId(id) || (state.depth > 0 && state.spaceIds.count(id))) {
      continue;
    }
    new_spaces.insert(id);
    if (const ixo_framework::WindowId window = host_.EngineWindowForSpace(id); window > 0) {
      new_windows.insert(window);
    }
  }
  const bool outermost = state.depth <= 0;
  state.depth = outermost ? 1 : state.depth + 1;
  if (outermost) {
    state.label = label ? label : "";
    state.startSpaceId = facts->currentSpaceId;
    state.spaceIds = std::move(new_spaces);
    state.spaceIds.insert(state.startSpaceId);
    state.windowIds = std::move(new_windows);
    if (facts->engineWindow > 0) state.windowIds.insert(facts->engineWindow);
    state.before = Capture(state.spaceIds, state.windowIds);
    return true;
  }
  if (label && *label && state.label.empty()) state.label = label;
  // The earliest capture of a row or window wins.
  SpaceStateSnapshot more = Capture(new_spaces, new_windows);
  state.before.rows.merge(more.rows);
  state.before.windows.merge(more.windows);
  state.spaceIds.merge(new_spaces);
  state.windowIds.merge(new_windows);
  return true;
}

void IxoSpaceUndo::EndGroup(int64_t shell) {
  auto it = states_.find(shell);
  if (it == states_.end() || it->second.depth <= 0) return;
  State& state = it->second;
  if (--state.depth > 0) return;
  SpaceStateSnapshot before = std::move(state.before);
  const std::string label = std::move(state.label);
  const std::set<std::string> group_spaces = std::move(state.spaceIds);
  const std::set<ixo_framework::WindowId> group_windows = std::move(state.windowIds);
  state.before = {};
  state.label.clear();
  state.spaceIds.clear();
  state.windowIds.clear();

  // Rows and tabs may have left for Spaces and windows the group did not name.
  std::set<std::string> spaces = group_spaces;
  std::set<ixo_framework::WindowId> windows = group_windows;
  std::set<std::string> new_spaces;
  for (const auto& [guid, row] : before.rows) {
    std::optional<LocalStoreTabRow> now = GetRow(store_, guid);
    if (now && !now->spaceId.empty() && spaces.insert(now->spaceId).second) {
      new_spaces.insert(now->spaceId);
    }
  }
  for (const auto& [window, tabs] : before.windows) {
    for (const SpaceUndoTab& tab : tabs.tabs) {
      if (std::optional<ixo_framework::WindowId> there = cache_.WindowOfTab(tab.id)) {
        windows.insert(*there);
      }
    }
  }
  SpaceStateSnapshot after = Capture(spaces, windows);

  // Containers seen for the first time must not look changed.
  for (const auto& [guid, row] : after.rows) {
    if (new_spaces.count(row.spaceId)) before.rows.emplace(guid, row);
  }
  std::set<int32_t> tabs_before;
  for (const auto& [window, tabs] : before.windows) {
    for (const SpaceUndoTab& tab : tabs.tabs) tabs_before.insert(tab.id);
  }
  for (const auto& [window, tabs] : after.windows) {
    if (before.windows.count(window)) continue;
    SpaceUndoWindow seen;
    seen.groups = tabs.groups;
    for (const SpaceUndoTab& tab : tabs.tabs) {
      if (!tabs_before.count(tab.id)) seen.tabs.push_back(tab);
    }
    before.windows.emplace(window, std::move(seen));
  }

  SpaceUndoIdSets change = DiffSpaceStates(before, after);
  if (IsEmptyChange(change)) return;

  std::string destination;
  for (const std::string& id : group_spaces) {
    if (id != state.startSpaceId) destination = id;
  }
  if (!destination.empty()) {
    for (const auto& [window, tabs] : before.windows) {
      for (const SpaceUndoTab& tab : tabs.tabs) {
        if (!cache_.WindowOfTab(tab.id)) change.tabDestinations[tab.id] = destination;
      }
    }
  }

  SpaceUndoSnapshot entry;
  entry.label = label.empty() ? CountedLabel(change) : label;
  entry.spaceId = state.startSpaceId;
  if (std::optional<ShellFacts> facts = host_.FindShell(shell)) {
    entry.windowId = facts->engineWindow;
  }
  entry.change = std::move(change);
  state.redo.clear();
  Push(state.undo, std::move(entry));
}

bool IxoSpaceUndo::RecordOpenedTab(ixo_framework::WindowId window, ixo_framework::TabId tab) {
  if (tab <= 0) return false;
  const int64_t shell = host_.ShellIdOfWindow(window);
  const std::optional<ShellFacts> facts = RecordableShell(shell);
  if (!facts) return false;
  State& state = StateOf(shell);
  if (state.applying || state.depth > 0) return false;
  SpaceUndoSnapshot entry;
  entry.label = "spaceUndo.action.openTab";
  entry.spaceId = facts->currentSpaceId;
  entry.windowId = window;
  entry.openedTabId = tab;
  state.redo.clear();
  Push(state.undo, std::move(entry));
  return true;
}

void IxoSpaceUndo::NoteOpenedTabUrls(const ixo_framework::WindowSnapshot& snapshot) {
  for (auto& [shell, state] : states_) {
    for (SpaceUndoSnapshot& entry : state.undo) {
      if (entry.openedTabId == 0 || !entry.openedTabUrl.empty() ||
          entry.windowId != snapshot.window_id) {
        continue;
      }
      const int32_t tab_id = state.ids.ResolveTabId(entry.openedTabId);
      for (const ixo_framework::WindowSnapshotTab& tab : snapshot.tabs) {
        if (tab.tab_id != tab_id || tab.flag2 || tab.url.empty()) continue;
        if (tab.text6.empty() || tab.text6 == tab.url) entry.openedTabUrl = tab.url;
        break;
      }
    }
  }
}

std::optional<SpaceUndoSnapshot> IxoSpaceUndo::MakeDeleteSpaceUndo(const std::string& space_id) {
  if (IsIncognitoSpaceId(space_id) || IsAgentSpaceId(space_id)) return std::nullopt;
  std::optional<SpaceRestoreRecord> space = spaces_.DescribeSpace(space_id);
  if (!space) return std::nullopt;
  SpaceUndoSnapshot entry;
  entry.label = "spaceUndo.action.deleteSpace";
  entry.spaceIndex = spaces_.SpaceIndex(space_id);
  entry.spaceRules = spaces_.UrlRulesOfSpace(space_id);
  for (LocalStoreTabRow& row :
       ListPinnedRows(store_, space->profileId, space_id, RowFaviconForm::kText)) {
    if (row.spaceId != space_id) continue;
    entry.change.rowsAfter[row.id] = std::nullopt;
    entry.change.rowsBefore[row.id] = std::move(row);
  }
  for (LocalStoreTabRow& row :
       ListSpaceBookmarkRows(store_, space->profileId, space_id, RowFaviconForm::kText)) {
    entry.change.rowsAfter[row.id] = std::nullopt;
    entry.change.rowsBefore[row.id] = std::move(row);
  }
  entry.deletedSpace = std::move(space);
  return entry;
}

void IxoSpaceUndo::PushDeleteSpaceUndo(SpaceUndoSnapshot entry) {
  const int64_t shell = host_.FocusedOrFirstLiveShell();
  const std::optional<ShellFacts> facts = RecordableShell(shell);
  if (!facts) return;
  entry.spaceId = facts->currentSpaceId;
  entry.windowId = 0;
  if (auto it = facts->spaceBrowsers.find(facts->currentSpaceId);
      it != facts->spaceBrowsers.end() && it->second > 0) {
    entry.windowId = it->second;
  }
  State& state = StateOf(shell);
  state.redo.clear();
  Push(state.undo, std::move(entry));
}

void IxoSpaceUndo::PushEntry(int64_t shell, SpaceUndoSnapshot entry) {
  State& state = StateOf(shell);
  state.redo.clear();
  Push(state.undo, std::move(entry));
}

void IxoSpaceUndo::DropNewestEntry(int64_t shell) {
  auto it = states_.find(shell);
  if (it != states_.end() && !it->second.undo.empty()) it->second.undo.pop_back();
}

void IxoSpaceUndo::ForgetShell(int64_t shell) { states_.erase(shell); }

void IxoSpaceUndo::ForgetAllShells() { states_.clear(); }

void IxoSpaceUndo::RemoveSpace(const std::string& space_id) {
  // A deletion's entry only names the Space its window showed; it holds the
  // deleted Space itself, whose one way back it is.
  const auto of_space = [&](const SpaceUndoSnapshot& entry) {
    return entry.spaceId == space_id && !entry.deletedSpace;
  };
  for (auto& [shell, state] : states_) {
    std::erase_if(state.undo, of_space);
    std::erase_if(state.redo, of_space);
  }
}

const IxoSpaceUndo::State* IxoSpaceUndo::FindState(int64_t shell) const {
  auto it = states_.find(shell);
  return it == states_.end() ? nullptr : &it->second;
}

bool IxoSpaceUndo::CanApply(int64_t shell, bool redo) {
  const State* state = FindState(shell);
  if (!state || state->applying || state->depth > 0) return false;
  if ((redo ? state->redo : state->undo).empty()) return false;
  const std::optional<ShellFacts> facts = host_.FindShell(shell);
  if (!facts || facts->agentDriven) return false;
  for (const auto& [space, window] : facts->spaceBrowsers) {
    if (window > 0 && host_.IsRestoringTabs(window)) return false;
  }
  return true;
}

bool IxoSpaceUndo::RunEntry(int64_t shell, SpaceUndoSnapshot& entry, bool redo, State& state) {
  if (entry.openedTabId != 0) {
    return redo ? RedoOpenedTab(entry, state.ids) : UndoOpenedTab(entry, state.ids);
  }
  if (entry.clearRecordId != 0) {
    if (!redo) return host_.UndoClearRecord(entry, state.ids);
    // Another entry's undo or redo may have brought these tabs back under new ids.
    for (ixo_framework::TabId& tab : entry.reopenedTabIds) tab = state.ids.ResolveTabId(tab);
    return host_.RedoClearRecord(entry);
  }
  if (entry.deletedSpace) {
    return redo ? RedoDeleteSpace(entry) : UndoDeleteSpace(shell, entry, state.ids);
  }
  const SpaceUndoCounts counts = ApplyChange(entry.change, redo, state.ids);
  // A change made in part stays undoable: dropping it would strand the half
  // that was applied.
  if (counts.missed > 0) {
    LOG(WARNING) << kTag << "undo " << (redo ? "redo" : "undo") << " incomplete in shell " << shell
                 << ": applied=" << counts.applied << " missed=" << counts.missed;
  }
  return counts.applied > 0 || counts.missed == 0;
}

void IxoSpaceUndo::Apply(int64_t shell, bool redo) {
  if (!CanApply(shell, redo)) return;
  State& state = states_.at(shell);
  std::deque<SpaceUndoSnapshot>& from = redo ? state.redo : state.undo;
  SpaceUndoSnapshot entry = std::move(from.back());
  from.pop_back();
  std::string profile;
  if (std::optional<ShellFacts> facts = host_.FindShell(shell);
      facts && !entry.spaceId.empty() && entry.spaceId != facts->currentSpaceId &&
      spaces_.FindSpace(entry.spaceId, &profile)) {
    host_.ShowSpaceInWindow(shell, entry.spaceId);
  }
  state.applying = true;
  bool ok = false;
  try {
    ok = RunEntry(shell, entry, redo, state);
  } catch (const std::exception& e) {
    LOG(ERROR) << kTag << "undo failed: " << e.what();
  }
  // The host may have closed or changed the window meanwhile; look it up again.
  auto it = states_.find(shell);
  if (it == states_.end()) return;
  it->second.applying = false;
  const std::optional<ShellFacts> facts = host_.FindShell(shell);
  if (facts && !facts->currentSpaceId.empty()) entry.spaceId = facts->currentSpaceId;
  if (ok) {
    (redo ? it->second.undo : it->second.redo).push_back(std::move(entry));
    return;
  }
  if (!facts || !facts->hwnd) return;
  const std::wstring title =
      I18nFormat(redo ? "spaceUndo.unavailable.redo" : "spaceUndo.unavailable.undo",
                 {LabelText(entry.label)});
  host_.ShowUndoToast(shell, title, kUndoToastMs);
}

std::pair<int, int> IxoSpaceUndo::Depths(int64_t shell) const {
  const State* state = FindState(shell);
  if (!state) return {0, 0};
  return {static_cast<int>(state->undo.size()), static_cast<int>(state->redo.size())};
}

std::vector<std::string> IxoSpaceUndo::Labels(int64_t shell, bool redo) const {
  std::vector<std::string> labels;
  if (const State* state = FindState(shell)) {
    for (const SpaceUndoSnapshot& entry : redo ? state->redo : state->undo) {
      labels.push_back(entry.label);
    }
  }
  return labels;
}

std::wstring IxoSpaceUndo::MenuLabel(int64_t shell, bool redo) {
  const State* state = FindState(shell);
  if (!state || (redo ? state->redo : state->undo).empty()) {
    return I18nString(redo ? "settings.shortcuts.command.redo" : "settings.shortcuts.command.undo");
  }
  const SpaceUndoSnapshot& top = redo ? state->redo.back() : state->undo.back();
  std::wstring text = LabelText(top.label);
  const std::optional<ShellFacts> facts = host_.FindShell(shell);
  if (facts && top.spaceId != facts->currentSpaceId) {
    if (std::optional<SpaceRestoreRecord> space = spaces_.DescribeSpace(top.spaceId)) {
      text = I18nFormat("spaceUndo.action.inSpace", {text, Utf8ToWide(space->name)});
    }
  }
  return I18nFormat(redo ? "spaceUndo.menu.redo" : "spaceUndo.menu.undo", {text});
}

}  // namespace ixo_client
