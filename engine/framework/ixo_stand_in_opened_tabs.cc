// Pages that a page opens (a link to a new window, window.open) become tabs
// of the window their opener is in, placed after it and selected, as the
// engine's browser does; the client hears of them as tabs opened from an
// opener.
#include <windows.h>

#include <algorithm>
#include <string>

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
  auto at = std::find_if(w->tabs.begin(), w->tabs.end(),
                         [&](const TabModel& t) { return t.id == opener; });
  at = at == w->tabs.end() ? w->tabs.end() : at + 1;
  const auto inserted = w->tabs.insert(at, tab);
  w->active = static_cast<size_t>(inserted - w->tabs.begin());
  const WindowId window = w->id;
  Event("{\"event\":\"tabOpenedByPage\",\"window\":" + std::to_string(window) +
        ",\"tab\":" + std::to_string(tab.id) + ",\"opener\":" + std::to_string(opener) + "}");
  Changed(*w, 1);
  if (delegate_) delegate_->OnWindowTabRequest43(window, tab.id, opener, "");
}

}  // namespace ixo_engine
