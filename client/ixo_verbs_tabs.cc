/*
 * Serves the tab verbs of one window by turning positions in the tab strip into engine tab ids. An
 * index from the payload is looked up in the window cache, and the id found there goes to the
 * framework; a missing window, framework or cache entry fails the verb before anything changes.
 * Opening a tab refreshes the cache to learn the new position, and storing a split goes to the
 * windows host instead of the engine. A table at the end binds verb names to plain functions.
 */
#include "ixo_verbs_tabs.h"

#include <optional>
#include <string>

#include "ixo_coordinator_context.h"
#include "ixo_engine_window_cache.h"
#include "ixo_json_reader.h"
#include "ixo_neighbour_services.h"
#include "ixo_shell_table.h"
#include "ixo_verb_registry.h"
#include "ixo_windows_controller.h"

namespace ixo_client {
namespace {

using Handler = IxoVerbResult (*)(IxoWindowsController&, const IxoVerbContext&);

IxoVerbResult Fail() { return IxoVerbResult::Make(false); }

// The payload names a window (the target resolved from it is acted on).
bool NamesWindow(const IxoVerbContext& c) { return c.args.GetInt64("windowId", 0) != 0; }

// A successful answer always holds a "tabs" list. It is empty when the payload names no window,
// the framework is absent, or the engine's text is null or not a JSON list.
IxoVerbResult VerbTabsList(IxoWindowsController& windows, const IxoVerbContext& c) {
  if (!c.target.error.empty()) return IxoVerbResult::ErrorNamed(c.target.error);
  base::DictValue data;
  ixo_framework::IxoFramework* framework = windows.context().framework;
  if (framework && NamesWindow(c)) {
    const char* text = framework->ListTabsJson(c.target.browserId);
    std::optional<base::Value> tabs = ParseJson(text ? text : "", 0, kJsonDepthLimit);
    if (tabs && tabs->GetIfList()) data.Set("tabs", std::move(*tabs));
  }
  if (!data.Find("tabs")) data.Set("tabs", base::ListValue());
  return IxoVerbResult::Ok(std::move(data));
}

IxoVerbResult VerbTabsNew(IxoWindowsController& windows, const IxoVerbContext& c) {
  ixo_framework::TabId tab = 0;
  int index = -1;
  ixo_framework::IxoFramework* framework = windows.context().framework;
  if (framework && NamesWindow(c)) {
    const std::string url = c.args.GetString("url");
    const ixo_framework::WindowId window = c.target.browserId;
    framework->OpenTab(&tab, window, url.c_str());
    EngineWindowCache& cache = windows.context().window_cache;
    // The cached snapshot may predate the new tab, so it is refreshed before the lookup. If the
    // refresh or lookup fails, the index stays -1, but the verb still succeeds because the tab was
    // opened.
    if (tab > 0 && cache.Refresh(framework, window)) {
      if (const WindowSnapshotTab* record = cache.FindTab(window, tab)) index = record->index;
    }
  }
  base::DictValue data;
  data.Set("index", index);
  data.Set("tabId", static_cast<int>(tab));
  // Success depends on the tab id alone. The data is attached on failure too, with index -1 and
  // the tab id the engine left, 0 if it wrote none.
  return IxoVerbResult::Make(tab > 0, std::move(data));
}

enum class TabOp { kActivate, kClose, kSplit, kUnsplit };

// Shared by the four verbs that address a single tab by index. An absent index becomes -1, and a
// position the cache cannot resolve fails without an engine call.
IxoVerbResult VerbTabAtIndex(IxoWindowsController& windows, const IxoVerbContext& c, TabOp op) {
  ixo_framework::IxoFramework* framework = windows.context().framework;
  if (!NamesWindow(c) || !framework) return Fail();
  const ixo_framework::WindowId window = c.target.browserId;
  const WindowSnapshotTab* record =
      windows.context().window_cache.TabAtIndex(window, c.args.GetInt("index", -1));
  if (!record) return Fail();
  // The id is copied out of the cache record, so the calls below do not rely on that record
  // staying in place.
  const ixo_framework::TabId tab = record->tab_id;
  switch (op) {
    case TabOp::kClose:
      return IxoVerbResult::Make(framework->CloseTab(window, tab));
    case TabOp::kSplit: {
      // The addressed tab joins the active one; it cannot split with itself.
      const ixo_framework::TabId active = windows.ActiveTabOfWindow(window);
      if (active <= 0 || active == tab) return Fail();
      const char* split = framework->CreateSplit(window, active, tab, "vertical");
      // The engine answers with the split's id; null or empty text counts as failure.
      return IxoVerbResult::Make(split && *split);
    }
    case TabOp::kActivate:
      return IxoVerbResult::Make(framework->ActivateTab(window, tab));
    case TabOp::kUnsplit:
      return IxoVerbResult::Make(framework->UnsplitTab(window, tab));
  }
  return Fail();
}

// These thin wrappers fix the operation so that each verb fits the Handler signature used by the
// table.
IxoVerbResult VerbTabsActivate(IxoWindowsController& co, const IxoVerbContext& c) {
  return VerbTabAtIndex(co, c, TabOp::kActivate);
}
IxoVerbResult VerbTabsClose(IxoWindowsController& co, const IxoVerbContext& c) {
  return VerbTabAtIndex(co, c, TabOp::kClose);
}
IxoVerbResult VerbTabsSplit(IxoWindowsController& co, const IxoVerbContext& c) {
  return VerbTabAtIndex(co, c, TabOp::kSplit);
}
IxoVerbResult VerbTabsUnsplit(IxoWindowsController& co, const IxoVerbContext& c) {
  return VerbTabAtIndex(co, c, TabOp::kUnsplit);
}

// Moves a tab so that it ends at index `to`, whichever way it travels. With tabs A B C D, from 3
// to 1 places D before B, giving A D B C; from 0 to 2 places A after C, giving B C A D.
IxoVerbResult VerbTabsMove(IxoWindowsController& windows, const IxoVerbContext& c) {
  const int from = c.args.GetInt("from", -1);
  const int to = c.args.GetInt("to", -1);
  ixo_framework::IxoFramework* framework = windows.context().framework;
  if (from < 0 || to < 0 || !NamesWindow(c) || !framework) return Fail();
  const ixo_framework::WindowId window = c.target.browserId;
  const EngineWindowCache& cache = windows.context().window_cache;
  const WindowSnapshotTab* moving = cache.TabAtIndex(window, from);
  const WindowSnapshotTab* other = cache.TabAtIndex(window, to);
  // A split member would drag its pair along: refused.
  if (!moving || !other || !moving->split_id.empty()) return Fail();
  // Tested after both lookups, so equal indexes succeed only for a tab that exists and is not part
  // of a split.
  if (from == to) return IxoVerbResult::Make(true);
  // Before the tab now at `to` when moving toward the start, after it when
  // moving toward the end: either way the tab ends at `to`.
  const bool placed =
      from > to ? framework->MoveTabIntoGroupAt(window, moving->tab_id, other->tab_id, nullptr)
                : framework->MoveTabIntoGroupAfter(window, moving->tab_id, other->tab_id, nullptr);
  return IxoVerbResult::Make(placed);
}

IxoVerbResult VerbTabsGroupOrUngroup(IxoWindowsController& windows, const IxoVerbContext& c,
                                     bool group) {
  ixo_framework::IxoFramework* framework = windows.context().framework;
  if (!NamesWindow(c) || !framework) return Fail();
  const ixo_framework::WindowId window = c.target.browserId;
  const WindowSnapshotTab* record =
      windows.context().window_cache.TabAtIndex(window, c.args.GetInt("index", -1));
  if (!record) return Fail();
  return IxoVerbResult::Make(group ? framework->GroupTab(window, record->tab_id)
                                   : framework->UngroupTab(window, record->tab_id));
}

IxoVerbResult VerbTabsGroup(IxoWindowsController& co, const IxoVerbContext& c) {
  return VerbTabsGroupOrUngroup(co, c, /*group=*/true);
}
IxoVerbResult VerbTabsUngroup(IxoWindowsController& co, const IxoVerbContext& c) {
  return VerbTabsGroupOrUngroup(co, c, /*group=*/false);
}

// Saves two tabs, found by indexA and indexB, as one row of the shell window they belong to. The
// tabs are looked up in the engine window, but the row needs a shell window id, which is resolved
// separately below.
IxoVerbResult VerbTabsStoreSplit(IxoWindowsController& windows, const IxoVerbContext& c) {
  const ixo_framework::WindowId window = c.target.browserId;
  const EngineWindowCache& cache = windows.context().window_cache;
  const WindowSnapshotTab* a = cache.TabAtIndex(window, c.args.GetInt("indexA", -1));
  const WindowSnapshotTab* b = cache.TabAtIndex(window, c.args.GetInt("indexB", -1));
  const int64_t named = c.args.GetInt64("windowId", 0);
  if (!a || !b || named == 0) return Fail();
  // The row goes to the window the tabs came from. A user window's id may
  // name the shell window or one of its engine windows.
  int64_t shell_id = ShellWindowOfCall(c);
  if (shell_id == 0) return Fail();
  // An id the shell table does not hold is tried as a key, which maps an engine window to its
  // shell window. If that finds nothing, the id is passed on unchanged.
  if (!windows.context().shell_table.Find(shell_id)) {
    shell_id = windows.context().shell_table.IdForKey(shell_id).value_or(shell_id);
  }
  const ixo_framework::TabId tab_a = a->tab_id;
  const ixo_framework::TabId tab_b = b->tab_id;
  windows.host().SaveSplitAsRow(shell_id, tab_a, tab_b, c.args.GetBool("asBookmark", false),
                             /*index=*/-1, /*bind=*/false);
  // True means the request was handed to the host; the outcome of the save is not part of the
  // answer.
  return IxoVerbResult::Make(true);
}

}  // namespace

// The handlers keep a raw pointer to `windows`, so the controller must outlive the dispatcher's
// handlers. A new verb needs only a function with the Handler signature and a row in the table.
void RegisterTabVerbs(IxoControlDispatcher& dispatcher, IxoWindowsController& windows) {
  static constexpr struct {
    const char* name;
    Handler handler;
  } kVerbs[] = {
      {"agentSpace.tabs.list", VerbTabsList},
      {"agentSpace.tabs.new", VerbTabsNew},
      {"agentSpace.tabs.activate", VerbTabsActivate},
      {"agentSpace.tabs.close", VerbTabsClose},
      {"agentSpace.tabs.split", VerbTabsSplit},
      {"agentSpace.tabs.unsplit", VerbTabsUnsplit},
      {"agentSpace.tabs.move", VerbTabsMove},
      {"agentSpace.tabs.group", VerbTabsGroup},
      {"agentSpace.tabs.ungroup", VerbTabsUngroup},
      {"agentSpace.tabs.storeSplit", VerbTabsStoreSplit},
  };
  IxoWindowsController* co = &windows;
  for (const auto& verb : kVerbs) {
    const Handler handler = verb.handler;
    (void)RegisterRegistryVerb(dispatcher, verb.name,
                               [co, handler](const IxoVerbContext& c) { return handler(*co, c); });
  }
}

}  // namespace ixo_client
