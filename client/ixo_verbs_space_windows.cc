// The Space window verbs: which Space the foreground window shows, showing a
// Space in a window, and the tabs of a Space's window.
#include <windows.h>

#include "ixo_engine_window_cache.h"
#include "ixo_local_store.h"
#include "ixo_shell_table.h"
#include "ixo_space_manager.h"
#include "ixo_split_member_id.h"
#include "ixo_tab_rows.h"
#include "ixo_verbs_spaces.h"

namespace ixo_client {
namespace {

// The shell-table entry of a shell window id, else of the shell window
// hosting that engine window; null when neither.
const ShellTable::Entry* EntryOf(const ShellTable& shells, int64_t window) {
  auto it = shells.shells().find(window);
  if (it == shells.shells().end()) {
    const std::optional<int64_t> id = shells.IdForKey(window);
    if (id) it = shells.shells().find(*id);
  }
  return it == shells.shells().end() ? nullptr : &it->second;
}

// A tab whose binding tag names a stored row is that row's kind.
std::string TabKind(LocalStore* store, const std::string& tag) {
  std::string row_id;
  int pane = 0;
  if (!store || tag.empty() || !ParseSplitMemberId(tag, &row_id, &pane)) return "normal";
  const std::optional<LocalStoreTabRow> row = GetRow(*store, row_id);
  if (!row) return "normal";
  return row->kind == kItemPinnedTab ? "pinned" : "bookmark";
}

}  // namespace

int64_t IxoSpaceVerbs::TargetBrowser(const IxoVerbTarget& target, std::string* space_id,
                                     std::string* error) const {
  if (target.kind == IxoTargetKind::kUser && target.error.empty() && target.browserId > 0) {
    *space_id = target.spaceId;
    return target.browserId;
  }
  *space_id = target.spaceId;
  *error = target.error.empty() ? std::string("window_not_open") : target.error;
  return 0;
}

IxoVerbResult IxoSpaceVerbs::VerbSpacesSwitch(const IxoVerbContext& context) {
  const int64_t window =
      context.target.shell != 0 ? context.target.shell : context.args.GetInt64("windowId", 0);
  const std::string space_id = context.args.GetString("spaceId");
  // Agent and incognito windows are not the user's plain windows.
  const ShellTable& shells = host_.Shells();
  if (window != 0 && (shells.IsAgent(window) || shells.IsIncognito(window))) {
    return IxoVerbResult::Error(IxoVerbErrorCode::kScopeNotAllowed);
  }
  if (context.origin == 1 && !(context.connection.access & ixo_access::kHost) &&
      IsIncognitoSpace(space_id)) {
    return IxoVerbResult::Error(IxoVerbErrorCode::kScopeNotAllowed);
  }
  bool pending = false;
  bool requested = false;
  const bool result = host_.ShowSpaceInWindow(window, space_id, &pending, &requested);
  base::DictValue data;
  if (requested) data.Set("pending", pending);
  return IxoVerbResult::Make(result, std::move(data));
}

IxoVerbResult IxoSpaceVerbs::VerbSpacesActivate(const IxoVerbContext& context) {
  const std::string space_id = context.args.GetString("spaceId");
  ShellTable& shells = host_.Shells();
  for (const auto& [id, entry] : shells.shells()) {
    if (entry.agent || !entry.shell || !entry.shell->HostsSpace(space_id)) continue;
    const int64_t shell_id = id;
    const bool presented = entry.shell->PresentSpace(space_id);
    // Presenting runs window code: look the window up again.
    IxoHostedShell* shell = shells.Find(shell_id);
    const bool ok = presented && shell && !shell->closing();
    if (ok) {
      host_.PublishSpaceState();
      if (HWND handle = shell->window_handle()) SetForegroundWindow(handle);
      shell->InvalidateModel();
    }
    return IxoVerbResult::Make(ok);
  }
  const int64_t foreground = host_.ForegroundShellId();
  if (foreground == 0) return IxoVerbResult::ErrorNamed("no_focused_window");
  bool pending = false;
  bool requested = false;
  if (host_.ShowSpaceInWindow(foreground, space_id, &pending, &requested)) {
    return IxoVerbResult::Ok();
  }
  return IxoVerbResult::ErrorNamed("unknown_space");
}

IxoVerbResult IxoSpaceVerbs::VerbSpacesFocus(const IxoVerbContext& context) {
  ShellTable& shells = host_.Shells();
  if (HWND front = GetForegroundWindow()) {
    for (const auto& [id, entry] : shells.shells()) {
      if (!entry.agent || !entry.shell || entry.shell->window_handle() != front) continue;
      const std::string agent_space = host_.AgentSpaceOfShell(id);
      if (agent_space.empty()) break;
      base::DictValue data;
      data.Set("spaceId", agent_space);
      data.Set("spaceName", "Agent Space");
      data.Set("isAgentSpace", true);
      data.Set("isIncognito", false);
      data.Set("windowId", static_cast<double>(host_.EngineWindowOfShell(id)));
      return IxoVerbResult::Ok(std::move(data));
    }
  }
  const int64_t foreground = host_.ForegroundShellId();
  const ShellTable::Entry* entry = foreground ? EntryOf(shells, foreground) : nullptr;
  if (!entry || !entry->shell) return IxoVerbResult::ErrorNamed("no_window");
  const IxoHostedShell& shell = *entry->shell;
  const std::string space_id = shell.CurrentSpaceId();
  std::string space_name = space_id;
  if (IxoSpaceManager* manager = host_.SpaceManager()) {
    if (const IxoSpace* space = manager->FindSpace(space_id)) space_name = space->name;
  }
  const bool incognito_id = IsIncognitoSpace(space_id);
  ixo_framework::WindowId window = shell.ActiveBrowserId();
  if (window <= 0) {
    window = 0;
    const std::map<std::string, ixo_framework::WindowId> browsers = shell.SpaceBrowsers();
    for (const std::string& hosted : shell.SpaceOrder()) {
      auto it = browsers.find(hosted);
      if (it != browsers.end() && it->second > 0) {
        window = it->second;
        break;
      }
    }
  }
  base::DictValue data;
  data.Set("spaceId", space_id);
  data.Set("spaceName", space_name);
  data.Set("isAgentSpace", false);
  data.Set("isIncognito", incognito_id || entry->incognito);
  if (window > 0 && !incognito_id) {
    data.Set("windowId", static_cast<double>(window));
    // The page the user looks at is theirs to show only to an agent that
    // may read their Spaces.
    const bool reads_user_pages =
        context.origin != 1 || (context.connection.access & ixo_access::kUserSpaceRead);
    const ixo_framework::WindowSnapshotTab* tab =
        reads_user_pages ? host_.WindowCache().ActiveTab(window) : nullptr;
    if (tab) {
      base::DictValue active;
      active.Set("tabId", static_cast<int>(tab->tab_id));
      active.Set("url", tab->url);
      active.Set("title", tab->title);
      data.Set("tab", std::move(active));
    }
  }
  return IxoVerbResult::Ok(std::move(data));
}

IxoVerbResult IxoSpaceVerbs::VerbSpacesListTabs(const IxoVerbContext& context) {
  std::string space_id;
  std::string error;
  const int64_t browser = TargetBrowser(context.target, &space_id, &error);
  if (browser > 0 && host_.Framework()) {
    const ixo_framework::WindowSnapshot* window = host_.WindowCache().Find(browser);
    if (!window) return IxoVerbResult::ErrorNamed("window_not_ready");
    base::ListValue tabs;
    for (const ixo_framework::WindowSnapshotTab& tab : window->tabs) {
      base::DictValue entry;
      entry.Set("tabId", static_cast<int>(tab.tab_id));
      entry.Set("index", static_cast<int>(tab.index));
      entry.Set("url", tab.url);
      entry.Set("title", tab.title);
      entry.Set("active", tab.active);
      entry.Set("kind", TabKind(host_.Store(), tab.tag));
      if (!tab.tag.empty()) entry.Set("tag", tab.tag);
      if (!tab.split_id.empty()) entry.Set("splitId", tab.split_id);
      tabs.Append(std::move(entry));
    }
    base::DictValue data;
    data.Set("tabs", std::move(tabs));
    data.Set("spaceId", space_id);
    data.Set("windowId", static_cast<double>(browser));
    return IxoVerbResult::Ok(std::move(data));
  }
  if (browser > 0) error.clear();
  return IxoVerbResult::ErrorNamed(error.empty() ? "space_not_open" : error);
}

IxoVerbResult IxoSpaceVerbs::VerbSpacesOpenTab(const IxoVerbContext& context) {
  const IxoVerbArgs& args = context.args;
  std::string space_id;
  std::string error;
  const int64_t browser = TargetBrowser(context.target, &space_id, &error);
  const std::string url = args.GetString("url");
  const bool activate = args.GetBool("activate", true);
  if (ixo_framework::IxoFramework* framework = host_.Framework()) {
    if (browser > 0) {
      const ixo_framework::TabId previous = activate ? 0 : host_.ActiveTabOfWindow(browser);
      framework->OpenUrlInWindow(browser, url.c_str());
      // The new tab stays in the background: the old one is selected again.
      if (previous > 0) (void)framework->ActivateTab(browser, previous);
      base::DictValue data;
      data.Set("windowId", static_cast<double>(browser));
      return IxoVerbResult::Ok(std::move(data));
    }
    if (error == "space_not_open" && !args.Has("windowId")) {
      const int64_t id = host_.BeginPendingReply();
      host_.OpenUserSpaceWindow(context.target.spaceId, url, activate, id);
      return IxoVerbResult::Pending(static_cast<int32_t>(id));
    }
  }
  if (browser > 0) error.clear();
  return IxoVerbResult::ErrorNamed(error.empty() ? "space_not_open" : error);
}

}  // namespace ixo_client
