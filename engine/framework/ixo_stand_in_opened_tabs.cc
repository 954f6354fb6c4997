// Pages that a page opens become tabs of the window their opener is in, as
// the engine's browser places them: a link to a new window and window.open
// select the new tab; a link asked for in a new tab (Ctrl-click, middle
// click, the page menu) opens it behind the page unless Shift asked for it
// in front. The client hears of each as a tab opened from its opener.
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ixo_stand_in_framework.h"
#include "ixo_stand_in_json.h"

namespace ixo_engine {

void IxoStandInFramework::PageEvents::OnPageOpened(TabId opener, const std::string& target_id,
                                                   const std::string& url) {
  framework_->AdoptOpenedPage(opener, target_id, url);
}

void IxoStandInFramework::AdoptOpenedPage(TabId opener, const std::string& target_id,
                                          const std::string& url) {
  WindowModel* w = WindowOfTab(opener);
  if (!chromium_ || !w || !w->page) return;
  TabModel tab;
  tab.id = next_tab_++;
  tab.url = url.empty() ? "about:blank" : url;
  tab.title = tab.url;
  RECT rc;
  GetClientRect(w->page, &rc);
  std::string error;
  if (!chromium_->AdoptPage(tab.id, target_id, url, rc.right - rc.left, rc.bottom - rc.top,
                            &error)) {
    Event("{\"event\":\"pageRefused\",\"tab\":" + std::to_string(tab.id) +
          ",\"why\":" + JsonQuote(error) + "}");
    return;
  }
  const TabId id = tab.id;
  InsertOpenedTab(*w, opener, std::move(tab), /*foreground=*/true);
  NoteOpenedTab(*w, id, opener, /*foreground=*/true);
}

TabId IxoStandInFramework::OpenTabFromPage(WindowModel& w, TabId opener, const std::string& url,
                                           bool foreground) {
  TabModel tab;
  tab.id = next_tab_++;
  tab.url = url;
  tab.title = url;
  const TabId id = tab.id;
  InsertOpenedTab(w, opener, std::move(tab), foreground);
  if (const TabModel* added = FindTab(w, id)) AttachPage(w, *added);
  NoteOpenedTab(w, id, opener, foreground);
  return id;
}

// Right after the opener (after its split's panes), and behind it after the
// tabs it opened just before, so that links opened one after another keep
// their order; in the opener's group.
void IxoStandInFramework::InsertOpenedTab(WindowModel& w, TabId opener, TabModel tab,
                                          bool foreground) {
  tab.opened_from = opener;
  size_t at = w.tabs.size();
  std::vector<TabId> beside = {opener};
  if (const SplitModel* split = SplitOfTab(w, opener)) beside = split->panes;
  for (size_t i = 0; i < w.tabs.size(); ++i) {
    if (std::find(beside.begin(), beside.end(), w.tabs[i].id) != beside.end()) at = i + 1;
    if (w.tabs[i].id == opener) tab.group_token = w.tabs[i].group_token;
  }
  if (!foreground)
    while (at < w.tabs.size() && w.tabs[at].opened_from == opener) ++at;
  const TabId active = w.tabs.empty() ? 0 : w.tabs[std::min(w.active, w.tabs.size() - 1)].id;
  const TabId id = tab.id;
  w.tabs.insert(w.tabs.begin() + static_cast<std::ptrdiff_t>(at), std::move(tab));
  for (size_t i = 0; i < w.tabs.size(); ++i)
    if (w.tabs[i].id == (foreground ? id : active)) w.active = i;
  if (chromium_) chromium_->PlaceTab(id, w.id);
}

void IxoStandInFramework::NoteOpenedTab(WindowModel& w, TabId tab, TabId opener,
                                        bool foreground) {
  const WindowId window = w.id;
  Event("{\"event\":\"tabOpenedByPage\",\"window\":" + std::to_string(window) +
        ",\"tab\":" + std::to_string(tab) + ",\"opener\":" + std::to_string(opener) +
        ",\"background\":" + (foreground ? "false" : "true") + "}");
  Changed(w, 1);
  if (delegate_) delegate_->OnWindowTabRequest43(window, tab, opener, "");
}

}  // namespace ixo_engine
