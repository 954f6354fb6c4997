// The stand-in engine's splits (two to four tabs shown side by side), tab-group
// collapse, tab navigation and the refusals a test can ask for. A tab is in at
// most one split; a split that is left with one pane ends, as the engine's do.
// Every change is reported through the delegate as a window change.
#include <algorithm>
#include <vector>

#include "ixo_stand_in_framework.h"

namespace ixo_engine {

namespace {

constexpr size_t kMaxPanes = 4;

std::string TextOf(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

bool IxoStandInFramework::RefusedForTesting(const char* operation) {
  auto it = refusals_.find(operation);
  if (it == refusals_.end() || it->second.second <= 0) return false;
  if (it->second.first > 0) {
    --it->second.first;
    return false;
  }
  --it->second.second;
  Refused(operation);
  return true;
}

IxoStandInFramework::SplitModel* IxoStandInFramework::FindSplit(WindowModel& w,
                                                                const std::string& split_id) {
  for (SplitModel& s : w.splits)
    if (s.id == split_id) return &s;
  return nullptr;
}

IxoStandInFramework::SplitModel* IxoStandInFramework::SplitOfTab(WindowModel& w, TabId tab) {
  for (SplitModel& s : w.splits)
    if (std::find(s.panes.begin(), s.panes.end(), tab) != s.panes.end()) return &s;
  return nullptr;
}

void IxoStandInFramework::LeaveSplit(WindowModel& w, TabId tab) {
  SplitModel* s = SplitOfTab(w, tab);
  if (!s) return;
  s->panes.erase(std::find(s->panes.begin(), s->panes.end(), tab));
  s->fractions.clear();
  if (s->panes.size() < 2) {
    const std::string id = s->id;
    w.splits.erase(std::remove_if(w.splits.begin(), w.splits.end(),
                                  [&](const SplitModel& m) { return m.id == id; }),
                   w.splits.end());
  }
}

void IxoStandInFramework::OrderTabsAsPanes(WindowModel& w, const SplitModel& split) {
  if (w.tabs.empty()) return;
  const TabId active = w.tabs[std::min(w.active, w.tabs.size() - 1)].id;
  std::vector<size_t> places;
  std::vector<TabModel> panes;
  for (TabId pane : split.panes) {
    for (size_t i = 0; i < w.tabs.size(); ++i) {
      if (w.tabs[i].id != pane) continue;
      places.push_back(i);
      panes.push_back(w.tabs[i]);
    }
  }
  std::sort(places.begin(), places.end());
  for (size_t i = 0; i < places.size(); ++i) w.tabs[places[i]] = std::move(panes[i]);
  for (size_t i = 0; i < w.tabs.size(); ++i)
    if (w.tabs[i].id == active) w.active = i;
}

const char* IxoStandInFramework::CreateSplit(WindowId window, TabId primary, TabId secondary,
                                             const char* layout) {
  if (RefusedForTesting("CreateSplit")) return nullptr;
  WindowModel* w = Find(window);
  if (!w || primary == secondary || !FindTab(*w, primary) || !FindTab(*w, secondary) ||
      SplitOfTab(*w, primary) || SplitOfTab(*w, secondary)) {
    return nullptr;
  }
  SplitModel split;
  split.id = "split-" + std::to_string(next_split_++);
  split.panes = splits_reversed_ ? std::vector<TabId>{secondary, primary}
                                 : std::vector<TabId>{primary, secondary};
  split.layout = TextOf(layout) == "horizontal" ? 1 : 0;
  w->splits.push_back(split);
  OrderTabsAsPanes(*w, split);
  answer_ = split.id;
  Changed(*w, 1);
  return answer_.c_str();
}

bool IxoStandInFramework::UpdateSplit(WindowId window, const char* split_id, const char* layout,
                                      double ratio) {
  if (RefusedForTesting("UpdateSplit")) return false;
  WindowModel* w = Find(window);
  SplitModel* s = w ? FindSplit(*w, TextOf(split_id)) : nullptr;
  if (!s) return false;
  const std::string text = TextOf(layout);
  if (text == "horizontal" || text == "vertical") s->layout = text == "horizontal" ? 1 : 0;
  // A negative ratio keeps the current one.
  if (ratio > 0.0 && ratio < 1.0) s->ratio = ratio;
  Changed(*w, 1);
  return true;
}

bool IxoStandInFramework::SwapSplit(WindowId window, const char* split_id) {
  if (RefusedForTesting("SwapSplit")) return false;
  WindowModel* w = Find(window);
  SplitModel* s = w ? FindSplit(*w, TextOf(split_id)) : nullptr;
  if (!s) return false;
  std::swap(s->panes[0], s->panes[1]);
  s->ratio = 1.0 - s->ratio;
  OrderTabsAsPanes(*w, *s);
  Changed(*w, 1);
  return true;
}

bool IxoStandInFramework::RemoveSplit(WindowId window, const char* split_id) {
  if (RefusedForTesting("RemoveSplit")) return false;
  WindowModel* w = Find(window);
  if (!w || !FindSplit(*w, TextOf(split_id))) return false;
  const std::string id = TextOf(split_id);
  w->splits.erase(std::remove_if(w->splits.begin(), w->splits.end(),
                                 [&](const SplitModel& m) { return m.id == id; }),
                  w->splits.end());
  Changed(*w, 1);
  return true;
}

bool IxoStandInFramework::SetSplitFractions(WindowId window, const char* split_id,
                                            const double* fractions, int32_t count) {
  if (RefusedForTesting("SetSplitFractions")) return false;
  WindowModel* w = Find(window);
  SplitModel* s = w ? FindSplit(*w, TextOf(split_id)) : nullptr;
  if (!s || !fractions || count != static_cast<int32_t>(s->panes.size())) return false;
  s->fractions.assign(fractions, fractions + count);
  Changed(*w, 1);
  return true;
}

bool IxoStandInFramework::AddTabToSplit(WindowId window, const char* split_id, TabId tab,
                                        int32_t pane_position) {
  if (RefusedForTesting("AddTabToSplit")) return false;
  WindowModel* w = Find(window);
  SplitModel* s = w ? FindSplit(*w, TextOf(split_id)) : nullptr;
  if (!s || !FindTab(*w, tab) || SplitOfTab(*w, tab) || s->panes.size() >= kMaxPanes) {
    return false;
  }
  const size_t at = std::clamp<size_t>(pane_position < 0 ? s->panes.size() : pane_position, 0,
                                       s->panes.size());
  s->panes.insert(s->panes.begin() + at, tab);
  s->fractions.clear();
  OrderTabsAsPanes(*w, *s);
  Changed(*w, 1);
  return true;
}

// Joins at the end; a layout text also turns the split's axis.
bool IxoStandInFramework::AddTabToSplitWithLayout(WindowId window, const char* split_id,
                                                  TabId tab, const char* layout) {
  if (RefusedForTesting("AddTabToSplitWithLayout")) return false;
  if (!AddTabToSplit(window, split_id, tab, -1)) return false;
  const std::string text = TextOf(layout);
  if (text == "horizontal" || text == "vertical") {
    WindowModel* w = Find(window);
    if (SplitModel* s = w ? FindSplit(*w, TextOf(split_id)) : nullptr) {
      s->layout = text == "horizontal" ? 1 : 0;
      Changed(*w, 1);
    }
  }
  return true;
}

bool IxoStandInFramework::RemoveTabFromSplit(WindowId window, TabId tab) {
  if (RefusedForTesting("RemoveTabFromSplit")) return false;
  WindowModel* w = Find(window);
  if (!w || !SplitOfTab(*w, tab)) return false;
  LeaveSplit(*w, tab);
  Changed(*w, 1);
  return true;
}

bool IxoStandInFramework::MoveSplitPane(WindowId window, TabId tab, int32_t to_pane) {
  if (RefusedForTesting("MoveSplitPane")) return false;
  WindowModel* w = Find(window);
  SplitModel* s = w ? SplitOfTab(*w, tab) : nullptr;
  if (!s || to_pane < 0 || to_pane >= static_cast<int32_t>(s->panes.size())) return false;
  s->panes.erase(std::find(s->panes.begin(), s->panes.end(), tab));
  s->panes.insert(s->panes.begin() + to_pane, tab);
  OrderTabsAsPanes(*w, *s);
  Changed(*w, 1);
  return true;
}

bool IxoStandInFramework::SetTabGroupCollapsed(WindowId window, const char* group_token,
                                               bool collapsed) {
  if (RefusedForTesting("SetTabGroupCollapsed")) return false;
  WindowModel* w = Find(window);
  if (!w) return false;
  for (GroupModel& g : w->groups) {
    if (g.token != TextOf(group_token)) continue;
    g.collapsed = collapsed;
    Changed(*w, 6);
    return true;
  }
  return false;
}

bool IxoStandInFramework::ApplyTabState(WindowId window, TabId tab, const char* url, bool) {
  if (RefusedForTesting("ApplyTabState")) return false;
  WindowModel* w = Find(window);
  TabModel* t = w ? FindTab(*w, tab) : nullptr;
  if (!t || TextOf(url).empty()) return false;
  t->url = TextOf(url);
  Changed(*w, 2);
  return true;
}

const uint32_t* IxoStandInFramework::GetFaviconPixels(WindowId window, const char* url,
                                                      int32_t* width, int32_t* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  WindowModel* w = Find(window);
  if (!w) return nullptr;
  // The engine's favicon cache by page URL: the icon of a tab showing it.
  for (const TabModel& t : w->tabs) {
    if (t.url != TextOf(url) || t.favicon.empty()) continue;
    if (width) *width = t.favicon_width;
    if (height) *height = t.favicon_height;
    return t.favicon.data();
  }
  return nullptr;
}

// The pane's screen rectangle: the page window cut along the split's axis by
// its fractions (or, for two panes without them, its ratio; else evenly).
bool IxoStandInFramework::GetTabPaneRect(WindowId window, TabId tab, int32_t* left, int32_t* top,
                                         int32_t* right, int32_t* bottom) {
  for (int32_t* out : {left, top, right, bottom}) {
    if (out) *out = 0;
  }
  WindowModel* w = Find(window);
  SplitModel* s = w ? SplitOfTab(*w, tab) : nullptr;
  RECT page{};
  if (!s || !w->page || !GetClientRect(w->page, &page)) return false;
  MapWindowPoints(w->page, nullptr, reinterpret_cast<POINT*>(&page), 2);
  const size_t n = s->panes.size();
  std::vector<double> parts = s->fractions;
  if (parts.size() != n) {
    parts.assign(n, 1.0 / static_cast<double>(n));
    if (n == 2) parts = {s->ratio, 1.0 - s->ratio};
  }
  double total = 0.0;
  for (double part : parts) total += part > 0.0 ? part : 0.0;
  if (total <= 0.0) return false;
  const bool stacked = s->layout == 1;
  const int32_t start = stacked ? page.top : page.left;
  const int32_t span = stacked ? page.bottom - page.top : page.right - page.left;
  double before = 0.0;
  size_t i = 0;
  for (; i < n && s->panes[i] != tab; ++i) before += parts[i] > 0.0 ? parts[i] : 0.0;
  const double after = before + (parts[i] > 0.0 ? parts[i] : 0.0);
  const int32_t from = start + static_cast<int32_t>(span * before / total + 0.5);
  const int32_t to = i + 1 == n ? start + span : start + static_cast<int32_t>(span * after / total + 0.5);
  RECT pane = page;
  if (stacked) {
    pane.top = from;
    pane.bottom = to;
  } else {
    pane.left = from;
    pane.right = to;
  }
  if (left) *left = pane.left;
  if (top) *top = pane.top;
  if (right) *right = pane.right;
  if (bottom) *bottom = pane.bottom;
  return pane.right > pane.left && pane.bottom > pane.top;
}

}  // namespace ixo_engine
