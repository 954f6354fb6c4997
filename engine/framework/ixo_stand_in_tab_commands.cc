// The stand-in engine's commands over several tabs and tab states: groups of
// one tab, split ends and pane swaps, duplicates, closes and moves of a tab
// list, mute, keep-loaded, reveal, a tab turned into a reader panel, and which
// browser commands it would run now. Every change is reported through the
// delegate as a window change.
#include <algorithm>
#include <set>

#include "ixo_stand_in_framework.h"
#include "ixo_stand_in_json.h"

namespace ixo_engine {
namespace {

// The engine's browser commands the stand-in answers for.
constexpr int32_t kCommandBack = 33000;
constexpr int32_t kCommandForward = 33001;
constexpr int32_t kCommandReload = 33002;
constexpr int32_t kCommandReloadBypassingCache = 33007;
constexpr int32_t kCommandEmptyCacheReload = 33009;
constexpr int32_t kCommandDuplicateTab = 34027;
constexpr int32_t kCommandRestoreTab = 34028;

// Copies the caller's array. A null pointer or a count of zero or less gives an empty list, which
// the methods taking a tab list refuse.
std::vector<TabId> IdsOf(const int32_t* ids, int32_t count) {
  if (!ids || count <= 0) return {};
  return std::vector<TabId>(ids, ids + count);
}

}  // namespace

bool IxoStandInFramework::GroupTab(WindowId window, TabId tab) {
  WindowModel* w = Find(window);
  if (RefusedForTesting("GroupTab")) return false;
  if (!w || !FindTab(*w, tab)) return Refuse("GroupTab");
  // CreateTabGroup takes its tabs as a JSON list, so tab 7 is passed as "[7]".
  const std::string list = "[" + std::to_string(tab) + "]";
  return CreateTabGroup(window, list.c_str()) != nullptr;
}

bool IxoStandInFramework::UngroupTab(WindowId window, TabId tab) {
  WindowModel* w = Find(window);
  TabModel* t = w ? FindTab(*w, tab) : nullptr;
  if (RefusedForTesting("UngroupTab")) return false;
  // A null tab also covers an unknown window, so w can be used freely below. A tab outside any
  // group is refused, not quietly accepted.
  if (!t || t->group_token.empty()) return Refuse("UngroupTab");
  // The token on the tab is what makes it a member, so clearing it takes the tab out. That has to
  // happen before the empty groups are dropped.
  t->group_token.clear();
  DropEmptyGroups(*w);
  Changed(*w, 6);
  return true;
}

// Groups hold no tab list of their own; members are found by comparing tokens, in tab order. An
// unknown window gives null, a window without groups gives "[]". The text lives in answer_ and is
// good only until that is next written.
const char* IxoStandInFramework::ListTabGroupsJson(WindowId window) {
  static const char* const kColors[] = {"grey", "blue",   "red",  "yellow", "green",
                                        "pink", "purple", "cyan", "orange"};
  const WindowModel* w = FindWindow(window);
  if (!w) {
    Refused("ListTabGroupsJson");
    return nullptr;
  }
  answer_ = "[";
  for (const GroupModel& g : w->groups) {
    std::string tabs;
    for (const TabModel& t : w->tabs) {
      if (t.group_token != g.token) continue;
      if (!tabs.empty()) tabs += ",";
      tabs += std::to_string(t.id);
    }
    // A length above 1 means something already follows the opening bracket, so a comma is due.
    if (answer_.size() > 1) answer_ += ",";
    answer_ += "{\"token\":" + JsonQuote(g.token) + ",\"title\":" + JsonQuote(g.title) +
               ",\"color\":\"" + kColors[g.color < 9 ? g.color : 0] +
               "\",\"collapsed\":" + (g.collapsed ? "true" : "false") + ",\"tabIds\":[" + tabs +
               "]}";
  }
  answer_ += "]";
  return answer_.c_str();
}

bool IxoStandInFramework::UngroupTabGroup(WindowId window, const char* group_token) {
  WindowModel* w = Find(window);
  const std::string token = group_token ? group_token : "";
  if (RefusedForTesting("UngroupTabGroup")) return false;
  // An empty token must be refused: it is what ungrouped tabs carry, so it would match all of
  // them.
  if (!w || token.empty()) return Refuse("UngroupTabGroup");
  bool any = false;
  for (TabModel& t : w->tabs) {
    if (t.group_token != token) continue;
    t.group_token.clear();
    any = true;
  }
  // A token that no tab carries is a refusal, and nothing is reported as changed.
  if (!any) return Refuse("UngroupTabGroup");
  DropEmptyGroups(*w);
  Changed(*w, 6);
  return true;
}

bool IxoStandInFramework::CloseTabGroup(WindowId window, const char* group_token) {
  WindowModel* w = Find(window);
  const std::string token = group_token ? group_token : "";
  if (RefusedForTesting("CloseTabGroup")) return false;
  // As in UngroupTabGroup, an empty token would stand for the ungrouped tabs, and here they would
  // be closed.
  if (!w || token.empty()) return Refuse("CloseTabGroup");
  // The ids are gathered first, so the walk over the tabs has ended before the first one closes.
  // CloseTabList then applies its own checks, including its own test refusal.
  std::vector<int32_t> ids;
  for (const TabModel& t : w->tabs)
    if (t.group_token == token) ids.push_back(t.id);
  if (ids.empty()) return Refuse("CloseTabGroup");
  return CloseTabList(window, ids.data(), static_cast<int32_t>(ids.size()));
}

// All or nothing: with a tab that is not the window's, nothing closes.
bool IxoStandInFramework::CloseTabList(WindowId window, const int32_t* tab_ids, int32_t count) {
  WindowModel* w = Find(window);
  const std::vector<TabId> ids = IdsOf(tab_ids, count);
  if (RefusedForTesting("CloseTabList")) return false;
  if (!w || ids.empty()) return Refuse("CloseTabList");
  for (TabId id : ids)
    if (!FindTab(*w, id)) return Refuse("CloseTabList");
  // The set drops repeated ids, so no tab is closed twice, and it makes the tabs close in rising
  // order of id, not in the order given.
  for (TabId id : std::set<TabId>(ids.begin(), ids.end())) {
    // Looked up again each round, because closing a tab can take the window with it or leave it
    // waiting to close. The remaining tabs are then left alone, and the call still counts as done.
    WindowModel* still = Find(window);
    if (!still || still->close_pending) break;
    CloseTab(window, id);
  }
  return true;
}

// Each copy opens right after its tab, at its page, and the last comes to the front.
bool IxoStandInFramework::DuplicateTabs(WindowId window, const int32_t* tab_ids, int32_t count) {
  WindowModel* w = Find(window);
  const std::vector<TabId> ids = IdsOf(tab_ids, count);
  if (RefusedForTesting("DuplicateTabs")) return false;
  if (!w || ids.empty()) return Refuse("DuplicateTabs");
  for (TabId id : ids)
    if (!FindTab(*w, id)) return Refuse("DuplicateTabs");
  // An id given twice gets two copies, since repeats are not removed here.
  for (TabId id : ids) {
    // Found anew for each id because every insertion shifts the tabs behind it. With tabs A and B
    // both duplicated, A's copy lands at 1, B has moved to 2, and its copy lands at 3 and becomes
    // active.
    auto at = std::find_if(w->tabs.begin(), w->tabs.end(),
                           [&](const TabModel& t) { return t.id == id; });
    // A full copy taken before the insertion, which invalidates the iterator. Address, title and
    // group token carry over; the id must be new, and the icon starts out empty.
    TabModel copy = *at;
    copy.id = next_tab_++;
    copy.favicon.clear();
    copy.favicon_width = copy.favicon_height = 0;
    // The position is worked out while the iterator is still valid.
    const auto index = static_cast<size_t>(at - w->tabs.begin()) + 1;
    w->tabs.insert(w->tabs.begin() + static_cast<std::ptrdiff_t>(index), copy);
    w->active = index;
    AttachPage(*w, copy);
  }
  Changed(*w, 1);
  return true;
}

// The tabs leave for a new browser window of the same profile, pages and all.
bool IxoStandInFramework::DropTabs(WindowId window, const int32_t* tab_ids, int32_t count) {
  WindowModel* w = Find(window);
  const std::vector<TabId> ids = IdsOf(tab_ids, count);
  if (RefusedForTesting("DropTabs")) return false;
  if (!w || ids.empty()) return Refuse("DropTabs");
  for (TabId id : ids)
    if (!FindTab(*w, id)) return Refuse("DropTabs");
  const WindowId target = CreateWindowModel(ixo_framework::kUser, w->profile, w->incognito, 0, 0,
                                            "", "");
  WindowModel* to = Find(target);
  // Both windows are looked up after the new one exists, as the earlier pointer was taken before
  // it was added.
  w = Find(window);
  if (!to || !w) return false;
  // The new window starts with a tab of its own, remembered here so that it can be removed once
  // others have arrived.
  const TabId blank = to->tabs.front().id;
  for (TabId id : ids) {
    // A tab has to leave its split before it moves, or the split would keep a pane for a tab of
    // another window.
    LeaveSplit(*w, id);
    // The first move that fails ends the loop. Tabs already moved stay in the new window, and the
    // call still returns true.
    if (!MoveTab(window, id, target)) break;
  }
  // The starting tab goes only if at least one other arrived, so the new window is never left
  // without tabs. Erasing the front relies on the moved tabs being placed behind it; the last one
  // becomes active.
  if (to->tabs.size() > 1) {
    if (chromium_) chromium_->ClosePage(blank);
    to->tabs.erase(to->tabs.begin());
    to->active = to->tabs.size() - 1;
    Changed(*to, 1);
  }
  Event("{\"event\":\"dropTabs\",\"window\":" + std::to_string(target) + "}");
  return true;
}

bool IxoStandInFramework::UnsplitTab(WindowId window, TabId tab) {
  WindowModel* w = Find(window);
  // Null both for an unknown window and for a tab outside any split. Otherwise the whole split is
  // removed, not just this tab's pane.
  SplitModel* s = w ? SplitOfTab(*w, tab) : nullptr;
  if (RefusedForTesting("UnsplitTab")) return false;
  if (!s) return Refuse("UnsplitTab");
  return RemoveSplit(window, s->id.c_str());
}

// The new tab takes the pane; the tab it replaces stays as a plain tab when
// kept, else closes.
void IxoStandInFramework::ReplaceSplitPane(WindowId window, const char* split_id,
                                           int32_t pane_index, TabId new_tab,
                                           bool keep_replaced) {
  WindowModel* w = Find(window);
  SplitModel* s = w ? FindSplit(*w, split_id ? split_id : "") : nullptr;
  // The order of the tests carries the null checks: without a split the rest is not evaluated, so
  // w is known to be valid where it is used. The new tab must belong to this window and be in no
  // split, or it would sit in two panes.
  if (Refusing("ReplaceSplitPane",
               !s || pane_index < 0 || pane_index >= static_cast<int32_t>(s->panes.size()) ||
                   !FindTab(*w, new_tab) || SplitOfTab(*w, new_tab)))
    return;
  // Remembered before the pane is overwritten. By the time the old tab closes, the split no longer
  // names it.
  const TabId replaced = s->panes[pane_index];
  s->panes[pane_index] = new_tab;
  OrderTabsAsPanes(*w, *s);
  if (keep_replaced) {
    Changed(*w, 1);
  } else {
    CloseTab(window, replaced);
  }
}

// Mutes the page's media elements as well, so a playing page goes quiet.
bool IxoStandInFramework::SetTabMuted(WindowId window, TabId tab, bool muted) {
  WindowModel* w = Find(window);
  TabModel* t = w ? FindTab(*w, tab) : nullptr;
  if (RefusedForTesting("SetTabMuted")) return false;
  if (!t) return Refuse("SetTabMuted");
  t->muted = muted;
  // A tab with no page only keeps the flag. The script reaches the media elements present in the
  // document at this moment, and no result is asked for.
  if (chromium_ && chromium_->HasPage(tab))
    chromium_->Evaluate(tab,
                        std::string("document.querySelectorAll('audio,video').forEach(m => m.muted = ") +
                            (muted ? "true" : "false") + ")",
                        nullptr);
  Changed(*w, 2);
  return true;
}

bool IxoStandInFramework::SetTabKeepLoaded(WindowId window, TabId tab, bool keep) {
  WindowModel* w = Find(window);
  TabModel* t = w ? FindTab(*w, tab) : nullptr;
  if (RefusedForTesting("SetTabKeepLoaded")) return false;
  if (!t) return Refuse("SetTabKeepLoaded");
  t->keep_loaded = keep;
  return true;
}

bool IxoStandInFramework::RevealTab(WindowId window, TabId tab) {
  WindowModel* w = Find(window);
  // The tab is made active first, so the window already shows it when it comes to the front.
  if (!w || !FindTab(*w, tab) || !ActivateTab(window, tab)) return Refuse("RevealTab");
  if (w->top) {
    // A minimised window needs SW_RESTORE, since SW_SHOW would leave it minimised. A window model
    // without a native window skips this step and still counts as revealed.
    ShowWindow(w->top, IsIconic(w->top) ? SW_RESTORE : SW_SHOW);
    SetForegroundWindow(w->top);
  }
  return true;
}

// The tab leaves its window for a reader panel opened from `origin`; the panel
// is reported before the call returns.
int64_t IxoStandInFramework::OpenTabAsPanel(WindowId window, TabId tab, TabId origin) {
  WindowModel* w = Find(window);
  TabModel* t = w ? FindTab(*w, tab) : nullptr;
  if (Refusing("OpenTabAsPanel", !t)) return 0;
  // Copied before the panel opens, because the pointer to the tab may not outlive the creation of
  // another window.
  const std::string title = t->title;
  const std::string url = t->url;
  const bool reader_surface = t->reader_surface;
  const TabId owner = t->owner_tab;
  const WindowId panel =
      OpenSurfaceWindowForTesting(ixo_framework::kReaderPanel, window, origin, title, url);
  // If no panel opens, the tab stays where it is and the result is 0.
  if (!panel) return 0;
  // Carried over before DeliverArrival, so the panel already has the tab's reader state and owner
  // when it is reported.
  if (WindowModel* p = Find(panel); p && !p->tabs.empty()) {
    p->tabs.front().reader_surface = reader_surface;
    p->tabs.front().owner_tab = owner;
  }
  DeliverArrival(panel);
  // Window and tab are both looked up again, as either may have gone while the panel was opened
  // and reported. The tab closes last, once its replacement exists.
  if (Find(window) && FindTab(*Find(window), tab)) CloseTab(window, tab);
  return panel;
}

// Only the engine's own session is forgotten; the windows open now stay.
void IxoStandInFramework::DiscardSessionWindows() {
  session_.clear();
  parked_.clear();
  Event("{\"event\":\"discardSessionWindows\"}");
}

bool IxoStandInFramework::IsCommandEnabled(WindowId window, int32_t command) {
  WindowModel* w = Find(window);
  TabModel* t = w ? ActiveTab(*w) : nullptr;
  // With no window or no active tab, every command is off, even those that do not depend on the
  // page.
  if (!t) return false;
  const bool page = chromium_ && chromium_->HasPage(t->id);
  // PageToolEnabled is asked first; if it knows the command, its answer stands and the switch
  // below is not reached.
  if (bool enabled = false; PageToolEnabled(window, command, &enabled)) return enabled;
  switch (command) {
    case kCommandBack: return t->can_go_back;
    case kCommandForward: return t->can_go_forward;
    case kCommandReload:
    case kCommandReloadBypassingCache:
    // The three reload commands share one condition: a page must be attached to the active tab.
    case kCommandEmptyCacheReload: return page;
    case kCommandDuplicateTab:
    case kNewIncognitoWindowCommand: return true;
    // Looks at this window's own closed tabs, so one closed in another window does not enable it
    // here.
    case kCommandRestoreTab: return !w->closed_tabs.empty();
    default: return false;  // the stand-in runs no other command
  }
}

bool IxoStandInFramework::CanShowReloadMenu(WindowId window) {
  return IsCommandEnabled(window, kCommandReload);
}

}  // namespace ixo_engine
