// The stand-in engine's tab moves, tab groups and tab restores: just enough of
// the engine's behaviour for the client's undo of tab edits. Every change is
// reported through the delegate as a window change.
#include <algorithm>
#include <charconv>
#include <limits>
#include <optional>
#include <set>

#include "ixo_stand_in_framework.h"
#include "ixo_stand_in_json.h"

namespace ixo_engine {

namespace {

std::string TextOf(const char* s) { return s ? std::string(s) : std::string(); }

// The numbers of "[1,2,3]"; anything else is skipped. A number that is no
// tab id (a lone "-", one beyond the id range) makes the whole list invalid.
std::optional<std::vector<TabId>> TabIdList(const char* json) {
  std::vector<TabId> ids;
  const std::string text = TextOf(json);
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '-' || (text[i] >= '0' && text[i] <= '9')) {
      size_t end = i + 1;
      while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
      int64_t value = 0;
      const auto [stop, error] = std::from_chars(text.data() + i, text.data() + end, value);
      if (error != std::errc() || stop != text.data() + end ||
          value < std::numeric_limits<TabId>::min() || value > std::numeric_limits<TabId>::max()) {
        return std::nullopt;
      }
      ids.push_back(static_cast<TabId>(value));
      i = end;
    } else {
      ++i;
    }
  }
  return ids;
}

// The top-level objects of a JSON array of flat objects, as texts.
std::vector<std::string> ArrayObjects(const std::string& text) {
  std::vector<std::string> objects;
  int depth = 0;
  bool in_string = false, escaped = false;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '{') {
      if (depth++ == 0) start = i;
    } else if (c == '}' && depth > 0 && --depth == 0) {
      objects.push_back(text.substr(start, i - start + 1));
    }
  }
  return objects;
}

IxoStandInFramework::GroupModel* FindGroup(IxoStandInFramework::WindowModel& w,
                                           const char* token) {
  for (IxoStandInFramework::GroupModel& g : w.groups)
    if (g.token == TextOf(token)) return &g;
  return nullptr;
}

uint8_t ColorIndex(const std::string& name) {
  static const char* const kNames[] = {"grey", "blue",   "red",  "yellow", "green",
                                       "pink", "purple", "cyan", "orange"};
  for (uint8_t i = 0; i < 9; ++i)
    if (name == kNames[i]) return i;
  return 0;
}

const FlatJsonValue* FieldOf(const FlatJsonObject& object, const char* name) {
  auto it = object.find(name);
  return it == object.end() ? nullptr : &it->second;
}

}  // namespace

std::vector<size_t> IxoStandInFramework::PositionsOf(const WindowModel& w,
                                                     const std::vector<TabId>& ids) {
  std::set<size_t> at;
  for (TabId id : ids)
    for (size_t i = 0; i < w.tabs.size(); ++i)
      if (w.tabs[i].id == id) at.insert(i);
  return std::vector<size_t>(at.begin(), at.end());
}

// The tabs at `at` (ascending) become one run of the group, in their order,
// standing where position `destination` of the tab strip was.
void IxoStandInFramework::MoveTabsIntoGroup(WindowModel& w, const std::vector<size_t>& at,
                                            size_t destination, const std::string& token) {
  if (at.empty()) return;
  const TabId active_id = w.tabs.empty() ? 0 : w.tabs[std::min(w.active, w.tabs.size() - 1)].id;
  std::vector<TabModel> moving, rest;
  size_t insert = 0;
  for (size_t i = 0; i < w.tabs.size(); ++i) {
    if (std::binary_search(at.begin(), at.end(), i)) {
      moving.push_back(w.tabs[i]);
      moving.back().group_token = token;
    } else {
      if (i < destination) ++insert;
      rest.push_back(w.tabs[i]);
    }
  }
  rest.insert(rest.begin() + static_cast<std::ptrdiff_t>(insert), moving.begin(), moving.end());
  w.tabs = std::move(rest);
  for (size_t i = 0; i < w.tabs.size(); ++i)
    if (w.tabs[i].id == active_id) w.active = i;
}

void IxoStandInFramework::DropEmptyGroups(WindowModel& w) {
  std::set<std::string> used;
  for (const TabModel& t : w.tabs) used.insert(t.group_token);
  w.groups.erase(std::remove_if(w.groups.begin(), w.groups.end(),
                                [&](const GroupModel& g) { return !used.count(g.token); }),
                 w.groups.end());
}

bool IxoStandInFramework::MoveTab(WindowId source, TabId tab, WindowId target) {
  WindowModel* from = Find(source);
  WindowModel* to = Find(target);
  if (!from || !to || from == to) return false;
  auto it = std::find_if(from->tabs.begin(), from->tabs.end(),
                         [&](const TabModel& t) { return t.id == tab; });
  if (it == from->tabs.end()) return false;
  TabModel moved = *it;
  moved.group_token.clear();
  from->tabs.erase(it);
  DropEmptyGroups(*from);
  to->tabs.push_back(moved);
  to->active = to->tabs.size() - 1;
  if (chromium_) chromium_->PlaceTab(moved.id, to->id);
  Changed(*to, 1);
  if (from->tabs.empty()) {
    BeginClose(*from);
  } else {
    from->active = std::min(from->active, from->tabs.size() - 1);
    Changed(*from, 1);
  }
  return true;
}

// Each entry names restored tabs by key: they join the live group "id", or a
// new group made from "title", "color" and "collapsed".
void IxoStandInFramework::RestoreGroups(WindowModel& w, const std::map<std::string, TabId>& keys,
                                        const std::string& groups_json) {
  for (const std::string& text : ArrayObjects(groups_json)) {
    std::string error;
    std::optional<FlatJsonObject> entry = ParseFlatJsonObject(text, &error);
    if (!entry) continue;
    auto field = [&](const char* name) { return FieldOf(*entry, name); };
    const FlatJsonValue* members = field("keys");
    if (!members || members->type != FlatJsonValue::Type::kStringArray) continue;
    std::string token;
    if (const FlatJsonValue* id = field("id"); id && id->type == FlatJsonValue::Type::kString) {
      if (!FindGroup(w, id->text.c_str())) continue;
      token = id->text;
    } else {
      GroupModel group;
      group.token = "group-" + std::to_string(next_group_++);
      if (const FlatJsonValue* title = field("title")) group.title = title->text;
      if (const FlatJsonValue* color = field("color")) group.color = ColorIndex(color->text);
      if (const FlatJsonValue* collapsed = field("collapsed")) group.collapsed = collapsed->boolean;
      token = group.token;
      w.groups.push_back(group);
    }
    for (const std::string& key : members->texts) {
      auto it = keys.find(key);
      if (it == keys.end()) continue;
      if (TabModel* t = FindTab(w, it->second)) t->group_token = token;
    }
  }
  DropEmptyGroups(w);
}

void IxoStandInFramework::RestoreSplits(WindowModel& w, const std::map<std::string, TabId>& keys,
                                        const std::string& splits_json) {
  for (const std::string& text : ArrayObjects(splits_json)) {
    std::string error;
    std::optional<FlatJsonObject> entry = ParseFlatJsonObject(text, &error);
    if (!entry) continue;
    const FlatJsonValue* members = FieldOf(*entry, "keys");
    if (!members || members->type != FlatJsonValue::Type::kStringArray) continue;
    SplitModel split;
    for (const std::string& key : members->texts) {
      auto it = keys.find(key);
      // A pane that did not open, or already sits in a split, leaves no split.
      if (it == keys.end() || SplitOfTab(w, it->second)) {
        split.panes.clear();
        break;
      }
      split.panes.push_back(it->second);
    }
    if (split.panes.size() < 2 || split.panes.size() > 4) continue;
    split.id = "split-" + std::to_string(next_split_++);
    const FlatJsonValue* layout = FieldOf(*entry, "layout");
    split.layout = layout && layout->text == "horizontal" ? 1 : 0;
    const FlatJsonValue* fractions = FieldOf(*entry, "fractions");
    if (fractions && fractions->type == FlatJsonValue::Type::kNumberArray &&
        fractions->numbers.size() == split.panes.size()) {
      if (split.panes.size() == 2) {
        if (fractions->numbers[0] > 0.0 && fractions->numbers[0] < 1.0) {
          split.ratio = fractions->numbers[0];
        }
      } else {
        split.fractions = fractions->numbers;
      }
    }
    w.splits.push_back(split);
  }
}

const char* IxoStandInFramework::RestoreTabsJson(WindowId window, const char* tabs_json,
                                                 const char* groups_json,
                                                 const char* splits_json) {
  WindowModel* w = Find(window);
  if (!w) return nullptr;
  // The list names the window's order: kept tabs by id, restored ones by key.
  // Tabs it leaves out stay behind it in their order.
  std::vector<TabModel> order;
  std::set<TabId> placed;
  std::map<std::string, TabId> keys;
  answer_ = "{";
  bool restored = false;
  for (const std::string& text : ArrayObjects(TextOf(tabs_json))) {
    std::string error;
    std::optional<FlatJsonObject> entry = ParseFlatJsonObject(text, &error);
    if (!entry) continue;
    auto field = [&](const char* name) { return FieldOf(*entry, name); };
    if (const FlatJsonValue* id = field("tabId"); id && id->type == FlatJsonValue::Type::kNumber) {
      const TabModel* t = FindTab(*w, static_cast<TabId>(id->number));
      if (t && placed.insert(t->id).second) order.push_back(*t);
      continue;
    }
    const FlatJsonValue* key = field("key");
    const FlatJsonValue* url = field("url");
    if (!key || key->type != FlatJsonValue::Type::kString || !url ||
        url->type != FlatJsonValue::Type::kString) {
      continue;
    }
    const FlatJsonValue* title = field("title");
    TabModel t;
    t.id = next_tab_++;
    t.url = TabUrlOrNewTab(url->text);
    t.title = title && !title->text.empty() ? title->text : t.url;
    // The restored tab is no longer one to reopen: the last closed tab at its
    // address leaves the window's closed list, as an engine's restore does.
    for (size_t i = w->closed_tabs.size(); i-- > 0;) {
      if (w->closed_tabs[i].url == url->text || w->closed_tabs[i].url == t.url) {
        w->closed_tabs.erase(w->closed_tabs.begin() + static_cast<std::ptrdiff_t>(i));
        break;
      }
    }
    placed.insert(t.id);
    order.push_back(t);
    keys[key->text] = t.id;
    if (restored) answer_ += ",";
    answer_ += JsonQuote(key->text) + ":" + std::to_string(t.id);
    restored = true;
  }
  answer_ += "}";
  for (const TabModel& t : w->tabs)
    if (!placed.count(t.id)) order.push_back(t);
  // The active tab stays the active one wherever the restored tabs go.
  const TabId active = w->active < w->tabs.size() ? w->tabs[w->active].id : 0;
  w->tabs = std::move(order);
  RestoreGroups(*w, keys, TextOf(groups_json));
  RestoreSplits(*w, keys, TextOf(splits_json));
  w->active = 0;
  for (size_t i = 0; i < w->tabs.size(); ++i)
    if (w->tabs[i].id == active) w->active = i;
  if (restored) Changed(*w, 1);
  return answer_.c_str();
}

const char* IxoStandInFramework::CreateTabGroup(WindowId window, const char* tab_ids_json) {
  WindowModel* w = Find(window);
  const std::optional<std::vector<TabId>> ids = TabIdList(tab_ids_json);
  if (!w || !ids) return nullptr;
  std::vector<size_t> at = PositionsOf(*w, *ids);
  if (at.empty()) return nullptr;
  // The group gathers right after the first of its tabs, or after the
  // group that tab leaves, as the engine's tab strip does.
  const std::string left = w->tabs[at.front()].group_token;
  size_t destination = at.front() + 1;
  while (destination < w->tabs.size() && !left.empty() &&
         w->tabs[destination].group_token == left)
    ++destination;
  GroupModel group;
  group.token = "group-" + std::to_string(next_group_++);
  w->groups.push_back(group);
  MoveTabsIntoGroup(*w, at, destination, group.token);
  DropEmptyGroups(*w);
  answer_ = group.token;
  Changed(*w, 6);
  return answer_.c_str();
}

bool IxoStandInFramework::AddTabsToGroup(WindowId window, const char* group_token,
                                         const char* tab_ids_json) {
  WindowModel* w = Find(window);
  const std::string token = TextOf(group_token);
  const std::optional<std::vector<TabId>> ids = TabIdList(tab_ids_json);
  if (!w || !FindGroup(*w, group_token) || !ids) return false;
  const std::vector<size_t> at = PositionsOf(*w, *ids);
  if (at.empty()) return false;
  size_t first = w->tabs.size(), last = 0;
  for (size_t i = 0; i < w->tabs.size(); ++i) {
    if (w->tabs[i].group_token != token) continue;
    first = std::min(first, i);
    last = i;
  }
  // Tabs before the group join it at its start, tabs after it at its end;
  // the ones among its tabs stay where they are.
  if (first >= w->tabs.size()) {
    // A group with no tab left gathers them as a new one would.
    MoveTabsIntoGroup(*w, at, at.front() + 1, token);
  } else {
    std::vector<size_t> before, after;
    for (size_t i : at) {
      if (i < first) {
        before.push_back(i);
      } else if (i > last) {
        after.push_back(i);
      } else {
        w->tabs[i].group_token = token;
      }
    }
    // Moving the tabs before the group leaves the group's positions as they
    // are, so its end still holds for the tabs after it.
    MoveTabsIntoGroup(*w, before, first, token);
    MoveTabsIntoGroup(*w, after, last + 1, token);
  }
  DropEmptyGroups(*w);
  Changed(*w, 6);
  return true;
}

bool IxoStandInFramework::RemoveTabsFromGroup(WindowId window, const char* tab_ids_json) {
  WindowModel* w = Find(window);
  const std::optional<std::vector<TabId>> ids = TabIdList(tab_ids_json);
  if (!w || !ids) return false;
  bool any = false;
  for (TabId id : *ids) {
    if (TabModel* t = FindTab(*w, id)) {
      any = any || !t->group_token.empty();
      t->group_token.clear();
    }
  }
  DropEmptyGroups(*w);
  if (any) Changed(*w, 6);
  return any;
}

bool IxoStandInFramework::SetTabGroupTitle(WindowId window, const char* group_token,
                                           const char* title) {
  WindowModel* w = Find(window);
  GroupModel* g = w ? FindGroup(*w, group_token) : nullptr;
  if (!g) return false;
  g->title = TextOf(title);
  Changed(*w, 6);
  return true;
}

bool IxoStandInFramework::SetTabGroupColor(WindowId window, const char* group_token,
                                           const char* color_name) {
  WindowModel* w = Find(window);
  GroupModel* g = w ? FindGroup(*w, group_token) : nullptr;
  if (!g) return false;
  g->color = ColorIndex(TextOf(color_name));
  Changed(*w, 6);
  return true;
}

bool IxoStandInFramework::PlaceTab(WindowId window, TabId tab, TabId anchor,
                                   const char* group_token, bool after) {
  WindowModel* w = Find(window);
  if (!w || tab == anchor) return false;
  const std::string token = TextOf(group_token);
  if (!token.empty() && !FindGroup(*w, group_token)) return false;
  auto it = std::find_if(w->tabs.begin(), w->tabs.end(),
                         [&](const TabModel& t) { return t.id == tab; });
  // Before no anchor is last: where a drop below the last tab puts it.
  const bool last = anchor == 0 && !after;
  if (it == w->tabs.end() || (!last && !FindTab(*w, anchor))) return false;
  const TabId active_id = w->tabs[std::min(w->active, w->tabs.size() - 1)].id;
  TabModel moving = *it;
  moving.group_token = token;
  w->tabs.erase(it);
  auto at = std::find_if(w->tabs.begin(), w->tabs.end(),
                         [&](const TabModel& t) { return t.id == anchor; });
  w->tabs.insert(last ? w->tabs.end() : after ? at + 1 : at, moving);
  for (size_t i = 0; i < w->tabs.size(); ++i)
    if (w->tabs[i].id == active_id) w->active = i;
  DropEmptyGroups(*w);
  Changed(*w, 1);
  return true;
}

// Puts the tab before the anchor; the tab keeps its group.
void IxoStandInFramework::Op147(WindowId window, TabId tab, TabId anchor) {
  WindowModel* w = Find(window);
  const TabModel* t = w ? FindTab(*w, tab) : nullptr;
  const std::string token = t ? t->group_token : std::string();
  if (!t || !PlaceTab(window, tab, anchor, token.c_str(), /*after=*/false)) Refused("Op147");
}

bool IxoStandInFramework::MoveTabIntoGroupAt(WindowId window, TabId tab, TabId anchor,
                                             const char* group_token) {
  return PlaceTab(window, tab, anchor, group_token, /*after=*/false);
}

bool IxoStandInFramework::MoveTabIntoGroupAfter(WindowId window, TabId tab, TabId anchor,
                                                const char* group_token) {
  return PlaceTab(window, tab, anchor, group_token, /*after=*/true);
}

// Of the engine's browser commands "duplicate tab" (34027): a copy of the
// active tab, history and all, opens beside it and comes to the front; and
// "restore tab" (34028): the window's last closed tab opens again at its page,
// back and forward as they were; and "new incognito window" (34001); the page
// tools (find, zoom, full screen, print, save, source, DevTools) are
// ixo_stand_in_page_tools.cc's. Every command asked for is noted, so that
// tests see which window it was for.
bool IxoStandInFramework::ExecuteCommand(WindowId window, int32_t command) {
  Event("{\"event\":\"command\",\"window\":" + std::to_string(window) +
        ",\"command\":" + std::to_string(command) + "}");
  if (command == kNewIncognitoWindowCommand) return OpenIncognitoWindowBeside(window);
  if (bool ran = false; RunPageTool(window, command, &ran)) {
    if (!ran) Refused("ExecuteCommand");
    return ran;
  }
  WindowModel* w = Find(window);
  const bool restore = command == 34028 && w && !w->closed_tabs.empty();
  if ((command != 34027 && !restore) || !w || w->tabs.empty() ||
      RefusedForTesting("ExecuteCommand")) {
    Refused("ExecuteCommand");
    return false;
  }
  if (restore) {
    const WindowModel::ClosedTabModel closed = w->closed_tabs.back();
    w->closed_tabs.pop_back();
    ReopenClosedTab(*w, closed);
    Changed(*w, 1);
    return true;
  }
  const size_t at = std::min(w->active, w->tabs.size() - 1);
  TabModel copy = w->tabs[at];
  copy.id = next_tab_++;
  w->tabs.insert(w->tabs.begin() + static_cast<std::ptrdiff_t>(at + 1), copy);
  w->active = at + 1;
  AttachPage(*w, copy);
  Changed(*w, 1);
  return true;
}

}  // namespace ixo_engine
