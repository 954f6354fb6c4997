/*
 * Serves the pinned-row verbs from the local store, using the call's target window to find the
 * profile and Space whose rows are meant. List, open and add first refuse a task call that would
 * reach the user's own pins, and only then look at the window. Changes go through the store or the
 * saved-rows controller; a new scope or an added pin is then announced to the shells, so that open
 * windows follow.
 */
#include "ixo_verbs_pinned.h"

#include <string>
#include <utility>
#include <vector>

#include "ixo_coordinator_context.h"
#include "ixo_engine_window_cache.h"
#include "ixo_import_controller.h"
#include "ixo_preferences.h"
#include "ixo_saved_rows_controller.h"
#include "ixo_windows_controller.h"
#include "ixo_shell_table.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_tab_rows.h"

namespace ixo_client {
namespace {

base::DictValue ScopeData(const LocalStore& store) {
  base::DictValue data;
  data.Set("scope", PinnedScopeName(store.pinnedTabScope()));
  return data;
}

base::DictValue PinnedRowJson(const LocalStoreTabRow& row) {
  base::DictValue entry;
  entry.Set("guid", row.id);
  entry.Set("title", row.title);
  entry.Set("url", row.url);
  entry.Set("index", row.index);
  entry.Set("favicon", row.favicon);
  entry.Set("faviconWidth", row.faviconWidth);
  entry.Set("faviconHeight", row.faviconHeight);
  entry.Set("secondaryUrl", row.secondaryUrl);
  // The pane addresses and the icon are sent only when there are any; the other keys are present
  // in each row, even when empty.
  if (!row.extraPanes.empty()) {
    base::ListValue urls;
    for (const ExtraPane& pane : row.extraPanes) urls.Append(pane.url);
    entry.Set("extraPaneUrls", std::move(urls));
  }
  entry.Set("secondaryTitle", row.secondaryTitle);
  entry.Set("layout", row.layout);
  if (!row.icon.empty()) entry.Set("icon", row.icon);
  return entry;
}

}  // namespace

void IxoPinnedVerbs::RegisterAll(IxoControlDispatcher& dispatcher, const IxoPinnedVerbs& verbs) {
  using Handler = IxoVerbResult (IxoPinnedVerbs::*)(const IxoVerbContext&) const;
  // Removing a bookmark and removing a pin share one handler, because it finds the row by its guid
  // alone.
  static constexpr std::pair<const char*, Handler> kHandlers[] = {
      {"agentSpace.pinned.scope.get", &IxoPinnedVerbs::VerbPinnedScopeGet},
      {"agentSpace.pinned.scope.set", &IxoPinnedVerbs::VerbPinnedScopeSet},
      {"agentSpace.pinned.list", &IxoPinnedVerbs::VerbPinnedList},
      {"agentSpace.pinned.open", &IxoPinnedVerbs::VerbPinnedOpen},
      {"agentSpace.pinned.add", &IxoPinnedVerbs::VerbPinnedAdd},
      {"agentSpace.pinned.remove", &IxoPinnedVerbs::VerbPinnedRemove},
      {"agentSpace.bookmarks.remove", &IxoPinnedVerbs::VerbPinnedRemove},
  };
  // The verbs object is copied into each handler, so the caller's need not outlive this call; what
  // the copy points to must.
  for (const auto& [name, handler] : kHandlers) {
    (void)RegisterRegistryVerb(dispatcher, name, [verbs, handler](const IxoVerbContext& c) {
      return (verbs.*handler)(c);
    });
  }
}

namespace {

// An agent's call through its task, without the class the verb has on a
// user window: it may reach only the task's own rows.
bool OnTaskWithoutTheClass(const IxoVerbContext& context) {
  // The call must hold every access bit the verb asks for: with 01 held and 11 asked the masked
  // value is 01, which differs from 11, so the class is missing. A verb that asks for no bits is
  // never short of one.
  return context.origin == 1 && context.target.kind != IxoTargetKind::kUser &&
         (context.connection.access & context.verb.access) != context.verb.access;
}

}  // namespace

// Outside the per-Space scope a task window's pins are the user's windows'
// pins as well.
bool IxoPinnedVerbs::ReachesUserPinsUnheld(const IxoVerbContext& context) const {
  return OnTaskWithoutTheClass(context) &&
         rows_->context().local_store.pinnedTabScope() != PinnedScope::kSpace;
}

IxoVerbResult IxoPinnedVerbs::VerbPinnedScopeGet(const IxoVerbContext&) const {
  return IxoVerbResult::Ok(ScopeData(rows_->context().local_store));
}

// Refused while a migration runs, before the store is touched. An absent or unknown scope changes
// nothing and answers as failed, but still with the scope in force, so the caller can see what
// holds.
IxoVerbResult IxoPinnedVerbs::VerbPinnedScopeSet(const IxoVerbContext& context) const {
  if (import_->migration().IsRunning()) {
    return IxoVerbResult::ErrorNamed("migration_running");
  }
  LocalStore& store = rows_->context().local_store;
  PinnedScope scope = store.pinnedTabScope();
  const std::string* wanted = context.args.FindString("scope");
  const bool ok = wanted && ParsePinnedScope(*wanted, scope);
  if (ok) {
    // The store re-scopes the rows and saves; an unchanged scope is no failure.
    (void)SetPinnedScope(store, scope, std::string(), std::string());
    // The preference takes its value from the store and not from the argument, so the two agree on
    // what was really applied.
    rows_->context().preferences.SetPinnedTabScope(store.pinnedTabScope());
    NotifyCallbacks(rows_->context().shell_table.shells());
  }
  return IxoVerbResult::Make(ok, ScopeData(store));
}

IxoVerbResult IxoPinnedVerbs::VerbPinnedList(const IxoVerbContext& context) const {
  // The access test comes before the target's error, so a refused caller is not told whether its
  // window could be resolved.
  if (ReachesUserPinsUnheld(context)) {
    return IxoVerbResult::Error(IxoVerbErrorCode::kUserSpaceOperationsDisabled);
  }
  if (!context.target.error.empty()) return IxoVerbResult::ErrorNamed(context.target.error);
  LocalStore& store = rows_->context().local_store;
  base::ListValue pinned;
  std::string profile;
  std::string space;
  // A window without a Space is no error here: the list stays empty and the scope is still
  // reported.
  if (rows_->windows().SpaceAndProfileOfWindow(ShellWindowOfCall(context), &profile,
                                                      &space)) {
    for (const LocalStoreTabRow& row :
         ListPinnedRows(store, profile, space, RowFaviconForm::kText)) {
      pinned.Append(PinnedRowJson(row));
    }
  }
  base::DictValue data = ScopeData(store);
  data.Set("pinned", std::move(pinned));
  return IxoVerbResult::Ok(std::move(data));
}

IxoVerbResult IxoPinnedVerbs::VerbPinnedOpen(const IxoVerbContext& context) const {
  if (ReachesUserPinsUnheld(context)) {
    return IxoVerbResult::Error(IxoVerbErrorCode::kUserSpaceOperationsDisabled);
  }
  const int64_t window = context.target.shell;
  // A target of 0 means no window and is not looked up. A table entry of another type gives null
  // from the cast and is answered like a window that is not open.
  auto* shell = window != 0
                    ? dynamic_cast<IxoShellWindow*>(rows_->context().shell_table.Find(window))
                    : nullptr;
  if (!shell) {
    return IxoVerbResult::ErrorNamed(context.target.error.empty() ? "window_not_open"
                                                                  : context.target.error);
  }
  std::string profile;
  std::string space;
  const std::string guid = context.args.GetString("guid");
  std::optional<LocalStoreTabRow> row;
  // The row is looked up only when the window has a Space, as the test below needs one to compare
  // with. Without it the call ends as "unknown_pin".
  if (rows_->windows().SpaceAndProfileOfWindow(window, &profile, &space)) {
    row = GetRow(rows_->context().local_store, guid);
  }
  // Any row opens in a user window; in a task's, a row of another Space
  // would show the task a user's address.
  if (row && row->spaceId != space && OnTaskWithoutTheClass(context)) row.reset();
  // A row withheld from the task gets the same answer as one that does not exist, so the task
  // cannot learn that the guid is in use. A folder has no address of its own to open.
  if (!row || row->kind == kItemFolder) return IxoVerbResult::ErrorNamed("unknown_pin");
  // The sidebar's own open: the pin's live tab comes forward, else a tab
  // bound to it opens.
  IxoSidebarViewAccess* view = shell->hosts() ? shell->hosts()->sidebar_view() : nullptr;
  if (view) view->OpenItemUrl(guid, row->url);
  return IxoVerbResult::Ok();
}

IxoVerbResult IxoPinnedVerbs::VerbPinnedAdd(const IxoVerbContext& context) const {
  if (ReachesUserPinsUnheld(context)) {
    return IxoVerbResult::Error(IxoVerbErrorCode::kUserSpaceOperationsDisabled);
  }
  const int64_t window = ShellWindowOfCall(context);
  std::string profile;
  std::string space;
  if (!rows_->windows().SpaceAndProfileOfWindow(window, &profile, &space)) {
    base::DictValue data;
    data.Set("guid", "");
    return IxoVerbResult::Make(false, std::move(data));
  }
  std::string title = context.args.GetString("title");
  std::string url = context.args.GetString("url");
  // Without an address the window's current page is pinned. Its title is borrowed only along with
  // its address, so a caller who sends a url but no title gets a row with an empty title, and one
  // who sends a title keeps it.
  if (url.empty()) {
    const ixo_framework::WindowId engine = rows_->windows().EngineWindowOfShellOr(window);
    if (const ixo_framework::WindowSnapshot* snapshot = rows_->context().window_cache.Find(engine)) {
      url = snapshot->url;
      if (title.empty()) title = snapshot->title;
    }
  }
  const std::string live_url = rows_->windows().LiveUrlOfWindow(window);
  std::string favicon;
  int32_t width = 0;
  int32_t height = 0;
  // The window's icon belongs to the page it shows, so it is taken only when that very page is
  // being pinned. For any other address the icon stays empty and the sizes 0.
  if (url == live_url)
    favicon = rows_->windows().ActiveFaviconOfWindow(window, &width, &height);
  const std::string guid = AddPinnedRow(rows_->context().local_store, profile, space, title, url,
                                        favicon, width, height);
  base::DictValue data;
  data.Set("faviconWidth", width);
  data.Set("faviconHeight", height);
  data.Set("liveUrl", live_url);
  data.Set("guid", guid);
  // An empty guid means that no row was added: the shells are not told, and the answer is marked
  // failed but still carries the live address and icon sizes.
  if (!guid.empty()) NotifyCallbacks(rows_->context().shell_table.shells());
  return IxoVerbResult::Make(!guid.empty(), std::move(data));
}

IxoVerbResult IxoPinnedVerbs::VerbPinnedRemove(const IxoVerbContext& context) const {
  const std::string guid = context.args.GetString("guid");
  std::optional<LocalStoreTabRow> row;
  if (!guid.empty()) row = GetRow(rows_->context().local_store, guid);
  // An empty guid is not looked up and ends here like an unknown one.
  if (!row) return IxoVerbResult::ErrorDetails(IxoVerbErrorCode::kInvalidPayload, {});
  base::DictValue data;
  // The answer takes the Space from the copy read above, before the row is removed, so the caller
  // learns where it used to be.
  data.Set("spaceId", row->spaceId);
  rows_->RemoveSavedRow(guid);
  return IxoVerbResult::Ok(std::move(data));
}

}  // namespace ixo_client
