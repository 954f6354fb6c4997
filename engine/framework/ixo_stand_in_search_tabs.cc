// The engine's lists for the search-tabs panel: the open tabs of the
// window's profile (the asked window's first) and the asked window's closed
// tabs, newest first, and the two ways back to them (select a tab wherever
// it is, reopen a closed one).
#include "ixo_stand_in_framework.h"

#include <cstdlib>

#include "ixo_stand_in_json.h"

namespace ixo_engine {

// A closed tab's session id is its place in the window's closed list, from 1
// for the oldest, so ids stay put while newer tabs close.
const char* IxoStandInFramework::GetSearchTabsJson(WindowId window) {
  const WindowModel* asked = FindWindow(window);
  if (!asked || RefusedForTesting("GetSearchTabsJson")) return nullptr;
  std::string open;
  auto add_window = [&](const WindowModel& w) {
    for (size_t i = 0; i < w.tabs.size(); ++i) {
      const TabModel& t = w.tabs[i];
      if (!open.empty()) open += ",";
      const bool current = w.id == window && i == w.active;
      open += "{\"tabId\":" + std::to_string(t.id) + ",\"windowId\":" + std::to_string(w.id) +
              ",\"title\":" + JsonQuote(t.title) + ",\"url\":" + JsonQuote(t.url) +
              ",\"lastActiveText\":" + JsonQuote(current ? "Current tab" : "") + "}";
    }
  };
  add_window(*asked);
  for (const auto& [id, w] : windows_) {
    if (id == window || w.opener != 0 || w.profile != asked->profile ||
        w.incognito != asked->incognito) {
      continue;
    }
    add_window(w);
  }
  std::string closed;
  for (size_t i = asked->closed_tabs.size(); i-- > 0;) {
    const std::string& title = asked->closed_tabs[i].title;
    const std::string& url = asked->closed_tabs[i].url;
    if (!closed.empty()) closed += ",";
    closed += "{\"sessionId\":" + std::to_string(i + 1) + ",\"title\":" + JsonQuote(title) +
              ",\"url\":" + JsonQuote(url) + ",\"lastActiveText\":\"Closed\"}";
  }
  answer_ = "{\"openTabs\":[" + open + "],\"recentlyClosed\":[" + closed + "]}";
  return answer_.c_str();
}

bool IxoStandInFramework::ActivateTabById(TabId tab) {
  if (RefusedForTesting("ActivateTabById")) return false;
  for (auto& [id, w] : windows_) {
    if (FindTab(w, tab)) return ActivateTab(id, tab);
  }
  Refused("ActivateTabById");
  return false;
}

void IxoStandInFramework::RestoreClosedSession(WindowId window, const char* session_id) {
  WindowModel* w = Find(window);
  const long long index = session_id ? std::atoll(session_id) : 0;
  if (!w || index < 1 || static_cast<size_t>(index) > w->closed_tabs.size() ||
      RefusedForTesting("RestoreClosedSession")) {
    Refused("RestoreClosedSession");
    return;
  }
  const WindowModel::ClosedTabModel closed = w->closed_tabs[static_cast<size_t>(index - 1)];
  w->closed_tabs.erase(w->closed_tabs.begin() + static_cast<std::ptrdiff_t>(index - 1));
  ReopenClosedTab(*w, closed);
  Changed(*w, 1);
}

}  // namespace ixo_engine
