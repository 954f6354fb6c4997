/*
 * Implements the window, menu and navigation verbs as free functions. Most share one signature, so
 * a static table can bind them to their names; the layout verb also needs the undo controller and
 * is registered on its own. A handler reaches its target through the shell table for the window
 * itself, through the window cache for page state, or through the engine for navigation. The
 * layout answer is built by helpers that write their own keys into one shared dictionary.
 */
#include "ixo_verbs_windows.h"

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "ixo_command_ids.h"
#include "ixo_coordinator_context.h"
#include "ixo_download_items.h"
#include "ixo_engine_window_cache.h"
#include "ixo_json_reader.h"
#include "ixo_neighbour_services.h"
#include "ixo_shell_chrome_state.h"
#include "ixo_shell_reader_state.h"
#include "ixo_shell_surface_services.h"
#include "ixo_shell_table.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_menus.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_space_undo_controller.h"
#include "ixo_spaces_strip.h"
#include "ixo_surface_coordinator.h"
#include "ixo_text_conversion.h"
#include "ixo_verb_registry.h"
#include "ixo_windows_controller.h"

namespace ixo_client {
namespace {

using Handler = IxoVerbResult (*)(IxoWindowsController&, const IxoVerbContext&);

// Turns edges into an origin and a size, and leaves the coordinate space as it came: left 10 and
// right 110 become x 10 and width 100.
base::DictValue RectJson(const RECT& r) {
  base::DictValue rect;
  rect.Set("x", static_cast<int>(r.left));
  rect.Set("y", static_cast<int>(r.top));
  rect.Set("width", static_cast<int>(r.right - r.left));
  rect.Set("height", static_cast<int>(r.bottom - r.top));
  return rect;
}

// The live shell window that shows the call's target; null when it is gone.
IxoShellWindow* TargetShell(IxoWindowsController& windows, const IxoVerbContext& c) {
  if (c.target.shell == 0) return nullptr;
  // The table can hold hosted shells of other types, for which the cast gives null. A shell that
  // has begun closing counts as gone as well, so callers need a single null test.
  auto* shell = dynamic_cast<IxoShellWindow*>(windows.context().shell_table.Find(c.target.shell));
  return shell && !shell->closing() ? shell : nullptr;
}

IxoVerbResult Fail() { return IxoVerbResult::Make(false); }

IxoVerbResult VerbNewWindow(IxoWindowsController& windows, const IxoVerbContext&) {
  ShellTable& shells = windows.context().shell_table;
  const int64_t first = shells.FirstLiveId();
  if (first <= 0) {
    // The default-shell rescue, which the start-up gate may defer.
    windows.host().RepairColdStart("newWindow without a user window");
    // There is still no window to point to, so success means that at least one window request is
    // pending after the rescue.
    return IxoVerbResult::Make(shells.HasPendingRequests());
  }
  const ixo_framework::WindowId anchor = windows.EngineWindowOfShell(first);
  const uint64_t token = windows.host().RequestBrowser(WindowRequestKind::kUser, std::string(),
                                                    /*incognito=*/false, anchor, WindowRequest{});
  // Success here is a non-zero token for the request.
  return IxoVerbResult::Make(token != 0);
}

IxoVerbResult VerbClose(IxoWindowsController& windows, const IxoVerbContext& c) {
  const int64_t window = c.args.GetInt64("windowId", 0);
  if (IxoHostedShell* shell =
          c.target.shell != 0 ? windows.context().shell_table.Find(c.target.shell) : nullptr) {
    // While the shell exists the close goes through it, and the engine is not asked directly.
    shell->CloseShell();
    return IxoVerbResult::Make(true);
  }
  // The shell window is gone but the engine may still hold the window. Only
  // a user window's: a task's call closes its own window or nothing.
  ixo_framework::IxoFramework* framework = windows.context().framework;
  if (framework && window != 0 && c.target.kind == IxoTargetKind::kUser &&
      framework->GetWindowSnapshot(window, true)) {
    framework->CloseWindow(window);
    return IxoVerbResult::Make(true);
  }
  return Fail();
}

IxoVerbResult VerbNavigate(IxoWindowsController& windows, const IxoVerbContext& c) {
  const int64_t window = c.args.GetInt64("windowId", 0);
  const std::string url = c.args.GetString("url");
  ixo_framework::IxoFramework* framework = windows.context().framework;
  // The windowId argument is only required to be non-zero. The engine is addressed by the target's
  // browserId below, so a target that carries an error has to be refused before that.
  if (!framework || window == 0 || !c.target.error.empty() || url.empty()) return Fail();
  framework->NavigateWindow(c.target.browserId, url.c_str());
  return IxoVerbResult::Make(true);
}

IxoVerbResult VerbWindowProfile(IxoWindowsController& windows, const IxoVerbContext& c) {
  base::DictValue data;
  if (const WindowSnapshot* record = windows.context().window_cache.Find(c.target.browserId)) {
    data.Set("id", record->profile);
    data.Set("name", windows.context().services.profiles().ProfileNameById(record->profile));
    data.Set("incognito", record->incognito);
  }
  // Without a cached record nothing was stored, so the missing id is what turns the answer into a
  // failure.
  const bool ok = data.Find("id") != nullptr;
  return IxoVerbResult::Make(ok, std::move(data));
}

IxoVerbResult VerbWindowLayout(IxoWindowsController& windows, IxoSpaceUndoController& undo,
                               const IxoVerbContext& c) {
  IxoShellWindow* shell = TargetShell(windows, c);
  if (!shell) return Fail();
  // A model refresh still waiting for its message runs first: the answer is
  // what the window draws next, not what it drew before the change.
  shell->RefreshModelNow();
  return IxoVerbResult::Ok(WindowLayoutJson(windows, undo, *shell));
}

IxoVerbResult VerbWindowBounds(IxoWindowsController& windows, const IxoVerbContext& c) {
  IxoShellWindow* shell = TargetShell(windows, c);
  int x = 0, y = 0, width = 0, height = 0;
  // The native handle is tested besides the shell object, because the object alone does not prove
  // that its window still exists.
  if (!shell || !IsWindow(shell->window_handle()) || !shell->GetBounds(&x, &y, &width, &height)) {
    return Fail();
  }
  // GetBounds gives an origin and a size while RectJson takes edges: x 10 and width 300 make a
  // right edge of 310, which is answered as width 300 again.
  return IxoVerbResult::Ok(RectJson(RECT{x, y, x + width, y + height}));
}

IxoVerbResult VerbWindowSetBounds(IxoWindowsController& windows, const IxoVerbContext& c) {
  // Truncated toward zero (a width of 0.9 is no width) and held to the int
  // range, so a huge number cannot overflow the conversion.
  const auto coordinate = [&](const char* name) { return c.args.GetInt(name, 0); };
  const int x = coordinate("x");
  const int y = coordinate("y");
  const int width = coordinate("width");
  const int height = coordinate("height");
  IxoShellWindow* shell = TargetShell(windows, c);
  // A missing width or height reads as 0 and is refused here, whereas a missing x or y simply
  // means position 0.
  if (width <= 0 || height <= 0 || !shell || !IsWindow(shell->window_handle())) return Fail();
  return IxoVerbResult::Make(shell->SetBounds(x, y, width, height));
}

IxoVerbResult VerbWindowHandle(IxoWindowsController& windows, const IxoVerbContext& c) {
  // Looked up by the windowId argument itself and not by the call's target, and a hosted shell of
  // another type than IxoShellWindow is accepted too.
  IxoHostedShell* shell = windows.context().shell_table.Resolve(c.args.GetInt64("windowId", 0));
  HWND handle = shell ? shell->window_handle() : nullptr;
  if (!handle) return IxoVerbResult::Error(IxoVerbErrorCode::kWindowNotOpen);
  base::DictValue data;
  // The handle travels as a double, which holds integers exactly up to 2^53. Windows handles carry
  // 32 significant bits, so the value survives the conversion.
  data.Set("hwnd", static_cast<double>(reinterpret_cast<uintptr_t>(handle)));
  return IxoVerbResult::Ok(std::move(data));
}

// Null when the target shell is gone or has no menus; both menu verbs answer that as a failure.
IxoAppMenu* TargetMenu(IxoWindowsController& windows, const IxoVerbContext& c) {
  IxoShellWindow* shell = TargetShell(windows, c);
  return shell && shell->menus() ? &shell->menus()->app_menu() : nullptr;
}

IxoVerbResult VerbMenuList(IxoWindowsController& windows, const IxoVerbContext& c) {
  IxoAppMenu* menu = TargetMenu(windows, c);
  if (!menu) return Fail();
  // The model arrives as JSON text and is parsed, so that the answer nests it as a value and not
  // as a quoted string. Text that does not parse fails the verb.
  std::optional<base::Value> menus = ParseJson(menu->MenuModelJson(), 0, kJsonDepthLimit);
  if (!menus) return Fail();
  base::DictValue data;
  data.Set("menus", std::move(*menus));
  return IxoVerbResult::Ok(std::move(data));
}

// The classes an agent's click on a menu item needs besides menu.click's
// own: those of the verb doing the same, whoever drives the window. In a
// user window anything not listed acts on the user's Space.
uint32_t AgentClickNeeds(int command, bool user_window) {
  using namespace ixo_access;
  using C = IxoCommand;
  // The groups below are tested from top to bottom and the first match decides, so where a command
  // stands matters as much as whether it is listed.
  const auto in = [command](std::initializer_list<C> ids) {
    return std::find(ids.begin(), ids.end(), static_cast<C>(command)) != ids.end();
  };
  // Both ends are included: a base with base + 99 covers one hundred commands.
  const auto within = [command](int first, int last) {
    return command >= first && command <= last;
  };
  // Quitting, incognito, files chosen or written, imports, screen captures.
  if (in({C::kExit, C::kNewIncognitoWindow, C::kNewIncognitoSpace, C::kCloseActiveIncognitoSpace,
          C::kImportFromBrowser, C::kMigrateFromArc, C::kOpenFile, C::kSavePageAs,
          C::kExportBookmarks, C::kCaptureFullPage, C::kCaptureArea})) {
    return kHost;
  }
  // Deleting browsing data or a profile.
  if (in({C::kDeleteBrowsingData}) ||
      within(kDeleteProfileCommandBase, kDeleteProfileCommandBase + 99)) {
    return kDestructive;
  }
  // New windows, Spaces and profiles, another Space (a user's or another
  // agent's) shown in the window, the Space moved to another profile, the
  // user's folio.
  if (in({C::kNewWindow, C::kNewSpace, C::kNewProfile, C::kNextSpace, C::kPreviousSpace,
          C::kSaveToFolio}) ||
      within(ToInt(C::kFirstSpace), ToInt(C::kNinthSpace)) ||
      within(kSpaceCommandBase, kSpaceCommandBase + 99) ||
      within(kChangeProfileCommandBase, kChangeProfileCommandBase + 99)) {
    return kUserSpaceWrite;
  }
  // The profile's history, bookmarks, downloads, extensions and library
  // pages, its closed tabs, its bookmarks opened.
  if (in({C::kReopenClosedTab, C::kShowFullHistory, C::kViewArchive, C::kBookmarkManager,
          C::kDownloads, C::kManageExtensions, C::kOpenFolio, C::kLibrary}) ||
      within(kBookmarkCommandBase, kBookmarkCommandBase + 499)) {
    return kUserSpaceRead;
  }
  // The classes above hold in whichever window the click lands. From here on only a user's window
  // is protected; elsewhere the remaining commands need nothing besides menu.click's own classes.
  if (!user_window) return 0;
  // The window's look and the app's own windows.
  if (in({C::kAbout, C::kOpenSettings, C::kCheckForUpdate, C::kLayoutBalanced,
          C::kLayoutPerformance, C::kLayoutComfortable, C::kToggleBookmarkBar,
          C::kToggleBookmarkBarOnNewTabPage, C::kToggleSidebar, C::kToggleChatbar, C::kUrlRules,
          C::kMinimizeWindow, C::kMaximizeWindow, C::kReportIssue, C::kAgentAutoview,
          C::kAppearanceSystem, C::kAppearanceLight, C::kAppearanceDark})) {
    return 0;
  }
  // Closing the user's tab, tabs, window or Space.
  if (in({C::kCloseWindow, C::kCloseTab, C::kClearAllTabs, C::kRedoClearAllTabs,
          C::kDeleteSpace})) {
    return kDestructive;
  }
  // The fallback for a user window is the stricter one: a command added to the menu later needs
  // this class until it is listed in one of the groups above.
  return kUserSpaceWrite;
}

IxoVerbResult VerbMenuClick(IxoWindowsController& windows, const IxoVerbContext& c) {
  const std::vector<std::string> path = c.args.GetStringList("path");
  IxoAppMenu* menu = TargetMenu(windows, c);
  if (!menu || path.empty()) return Fail();
  std::function<bool(int)> may_run;
  uint32_t missing = 0;
  // Only calls of origin 1 are checked. For the others may_run stays an empty std::function and
  // missing stays 0, so the click result alone decides the answer.
  if (c.origin == 1) {
    const bool user_window = c.target.kind == IxoTargetKind::kUser;
    const uint32_t held = c.connection.access;
    // The predicate writes to the local variable missing through a reference, so it must not be
    // kept or called after this function has returned.
    may_run = [user_window, held, &missing](int command) {
      // Leaves the needed class bits that the connection lacks. With needs 0b100, a held mask of
      // 0b011 leaves 0b100 and the command is refused, while 0b111 leaves 0 and it may run.
      missing = AgentClickNeeds(command, user_window) & ~held;
      return missing == 0;
    };
  }
  const bool clicked = menu->ClickByPath(path, may_run);
  // Tested before the click result, so that a refusal is answered with its named error and not as
  // a click that merely failed.
  if (missing != 0) return IxoVerbResult::ErrorNamed(AccessRefusalCode(missing));
  return IxoVerbResult::Make(clicked);
}

IxoVerbResult VerbNavState(IxoWindowsController& windows, const IxoVerbContext& c) {
  // A target that could not be resolved is answered with its own error. A target without a cached
  // record still answers ok with an empty dictionary, so a caller must take absent keys as
  // unknown.
  if (!c.target.error.empty()) return IxoVerbResult::ErrorNamed(c.target.error);
  base::DictValue data;
  const WindowSnapshot* record = windows.context().window_cache.Find(c.target.browserId);
  if (c.args.GetInt64("windowId", 0) != 0 && record) {
    data.Set("url", record->url);
    data.Set("title", record->title);
    data.Set("canGoBack", record->can_go_back);
    data.Set("canGoForward", record->can_go_forward);
    data.Set("loading", record->loading);
  }
  return IxoVerbResult::Ok(std::move(data));
}

enum class NavOp { kBack, kForward, kReload, kStop };

// Shared body of the four navigation handlers. They exist as separate functions because the verb
// table stores plain function pointers, which have no room for the extra op argument.
IxoVerbResult VerbNavOp(IxoWindowsController& windows, const IxoVerbContext& c, NavOp op) {
  ixo_framework::IxoFramework* framework = windows.context().framework;
  // The argument must name a window even though the engine call below uses the browserId that was
  // resolved for the target.
  if (c.args.GetInt64("windowId", 0) == 0 || !framework) return Fail();
  const ixo_framework::WindowId window = c.target.browserId;
  switch (op) {
    case NavOp::kBack:
      return IxoVerbResult::Make(framework->GoBack(window));
    case NavOp::kForward:
      return IxoVerbResult::Make(framework->GoForward(window));
    case NavOp::kReload:
      return IxoVerbResult::Make(framework->Reload(window, c.args.GetBool("bypassCache", false)));
    case NavOp::kStop:
      return IxoVerbResult::Make(framework->StopLoading(window));
  }
  // Reached only by a value outside the enum, since each case above returns.
  return Fail();
}

IxoVerbResult VerbNavBack(IxoWindowsController& co, const IxoVerbContext& c) {
  return VerbNavOp(co, c, NavOp::kBack);
}
IxoVerbResult VerbNavForward(IxoWindowsController& co, const IxoVerbContext& c) {
  return VerbNavOp(co, c, NavOp::kForward);
}
IxoVerbResult VerbNavReload(IxoWindowsController& co, const IxoVerbContext& c) {
  return VerbNavOp(co, c, NavOp::kReload);
}
IxoVerbResult VerbNavStop(IxoWindowsController& co, const IxoVerbContext& c) {
  return VerbNavOp(co, c, NavOp::kStop);
}

// A component's state text, stored only when it parses.
void SetParsed(base::DictValue& out, const char* key, const std::string& text) {
  if (std::optional<base::Value> value = ParseJson(text, 0, kJsonDepthLimit)) {
    out.Set(key, std::move(*value));
  }
}

std::string ColorText(COLORREF color) {
  // The hash sign, six hex digits and the terminator fill exactly eight characters. A COLORREF
  // keeps red in its lowest byte, so the bytes are picked out one by one: 0x00332211 is written as
  // #112233.
  char text[8];
  snprintf(text, sizeof(text), "#%02X%02X%02X", GetRValue(color), GetGValue(color),
           GetBValue(color));
  return text;
}

const char* ModeName(int mode) {
  switch (mode) {
    case kIxoShellLayoutPerformance:
      return "performance";
    case kIxoShellLayoutComfortable:
      return "comfortable";
    // Balanced is also the answer for a mode value that has no case here.
    default:
      return "balanced";
  }
}

void SetSidebarViewState(base::DictValue& out, IxoShellWindow& shell) {
  IxoSidebarViewAccess* view = shell.hosts() ? shell.hosts()->sidebar_view() : nullptr;
  // A shell without hosts or without a sidebar view leaves out all the keys below, so a reader of
  // the layout cannot count on them.
  if (!view) return;
  out.Set("newTabRow", RectJson(view->NewTabRowRect()));
  out.Set("addTab", RectJson(view->NewTabButtonRect()));
  out.Set("stripOverflow", RectJson(view->StripOverflowRect()));
  out.Set("pinnedOverflow", RectJson(view->PinnedOverflowRect()));
  out.Set("clearTabsButton", RectJson(view->ClearTabsRect()));
  // Read once, so the edge, scroll offset, viewport and separators in the answer belong to the
  // same state of the list.
  const IxoSidebarViewAccess::AutomationListState list = view->ListStateForAutomation();
  base::DictValue arrow = RectJson(view->ActiveArrowRect());
  // The sign carries the meaning: -1 gives "top", 1 gives "bottom", and 0 gives an empty string.
  arrow.Set("edge", list.activeEdge < 0 ? "top" : list.activeEdge > 0 ? "bottom" : "");
  out.Set("showActiveTab", std::move(arrow));
  out.Set("sidebarScroll", list.listScroll);
  out.Set("tabsViewportBottom", list.listViewportBottom);
  out.Set("tabsSeparator", RectJson(list.separator));
  out.Set("newTabRowSeparator", list.newTabDivider);
  out.Set("clearTabsPlaying", list.clearTabsPlaying);
}

// The active tab's article state; false without a sidebar view or active tab.
void SetReaderState(base::DictValue& out, IxoShellWindow& shell, const WindowSnapshot* page) {
  IxoSidebarViewAccess* view = shell.hosts() ? shell.hosts()->sidebar_view() : nullptr;
  const int tab = view ? view->ActiveTabId() : 0;
  ShellSurfaceServices* surfaces = shell.params().services.surfaces;
  // The order of these tests matters: tab can be above 0 only when view is not null, which is what
  // makes the use of view later in the expression valid.
  out.Set("readerProbe", tab > 0 && surfaces && surfaces->IsReaderOfferable(tab, view->CurrentUrl()));
  out.Set("readerDistillable", ActiveRowDistillable(shell));
  // Unlike the probe, this also needs a cached page record, so it is false for a tab the window
  // cache does not hold.
  out.Set("readerActive",
          tab > 0 && surfaces && page && surfaces->IsReaderTab(tab, view->CurrentUrl()));
}

// The address edit control while it exists: where it sits, its text and selection.
void SetAddressField(base::DictValue& out, IxoShellWindow& shell) {
  HWND edit = shell.AddressEditHwnd();
  RECT box{};
  if (!edit || !GetWindowRect(edit, &box)) return;
  // GetWindowRect answers in screen coordinates. The rectangle is mapped as its two corner points
  // into the shell window's client area.
  MapWindowPoints(nullptr, shell.window_handle(), reinterpret_cast<POINT*>(&box), 2);
  base::DictValue field = RectJson(box);
  const int length = GetWindowTextLengthW(edit);
  // The reported length leaves out the terminator, hence the extra character. It may also be
  // larger than the text really is, so the string is then cut to the count GetWindowTextW copied.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(edit, text.data(), length + 1)));
  field.Set("text", WideToUtf8(text));
  DWORD start = 0, end = 0;
  // The positions are taken through the pointers because the message's return value has only 16
  // bits for each. They count UTF-16 units of the edit text, whereas the text field is answered in
  // UTF-8, so the two differ after a non-ASCII character.
  SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
  field.Set("selStart", static_cast<int>(start));
  field.Set("selEnd", static_cast<int>(end));
  out.Set("addressField", std::move(field));
}

void SetUndoHistory(base::DictValue& out, IxoSpaceUndoController& undo,
                    ixo_framework::WindowId window) {
  const std::pair<int, int> depths = undo.Depths(window);
  base::DictValue counts;
  counts.Set("undo", depths.first);
  counts.Set("redo", depths.second);
  out.Set("clearTabsHistory", std::move(counts));
  base::DictValue history;
  // The first pass fills undo and undoLabel, the second redo and redoLabel: the stacked labels as
  // a list and the menu's wording as one string.
  for (const bool redo : {false, true}) {
    base::ListValue labels;
    for (const std::string& label : undo.Labels(window, redo))
      labels.Append(label);
    history.Set(redo ? "redo" : "undo", std::move(labels));
    history.Set(redo ? "redoLabel" : "undoLabel",
                WideToUtf8(undo.MenuLabel(window, redo)));
  }
  out.Set("undoHistory", std::move(history));
}

}  // namespace

base::DictValue WindowLayoutJson(IxoWindowsController& windows, IxoSpaceUndoController& undo,
                                 IxoShellWindow& shell) {
  // Computed afresh from the window's state, as its next paint lays it out.
  ShellWindowStateValues values;
  shell.WindowStateValues(&values);
  IxoShellLayout layout;
  shell.ComputeLayout(&layout, /*allowFloating=*/true);

  base::DictValue out;
  // The entries hold references into values and layout, so both must be filled already and must
  // outlive the loop that reads them.
  const struct {
    const char* key;
    const RECT& rect;
  } rects[] = {
      {"content", values.content},   {"urlField", values.urlField},
      {"back", values.back},         {"forward", values.forward},
      {"reader", values.reader},     {"sidebarToggle", values.sidebarToggle},
      {"appMenu", layout.appMenu},   {"update", values.update},
      {"bottomBar", values.bottomBar}, {"feedback", values.feedback},
      {"chat", values.chat},         {"pane", values.pane},
  };
  for (const auto& r : rects) out.Set(r.key, RectJson(r.rect));
  for (const ShellChromeRect which : kShellChromeRects) {
    out.Set(ChromeRectKey(which), RectJson(ChromeRectOf(layout, which)));
  }
  out.Set("dpi", shell.Dpi());
  out.Set("mode", ModeName(shell.layout_mode()));
  out.Set("backdrop", values.backdrop);
  out.Set("frameLeft", static_cast<int>(values.frameOffset.x));
  out.Set("frameTop", static_cast<int>(values.frameOffset.y));
  out.Set("tabsTop", values.tabsTop);
  out.Set("rowHeight", values.rowHeight);
  out.Set("rowGap", values.rowGap);
  out.Set("titleBar", values.titleBar);
  out.Set("sidebarWidth", values.sidebarWidth);
  out.Set("contentMargin", values.contentMargin);
  out.Set("pageMargin", values.pageMargin);
  out.Set("spaceBounces", values.spaceBounces);
  out.Set("spaceSwitching", shell.IsSpaceTransitionActive());
  const std::optional<COLORREF> page_color = shell.PageColor();
  // A shell without a page color answers an empty string, so the key is there in either case.
  out.Set("pageColor", page_color ? ColorText(*page_color) : std::string());

  // Null when the cache does not hold the active browser; both navigation flags are then false,
  // and the reader state below is given the same null.
  const WindowSnapshot* page = windows.context().window_cache.Find(shell.ActiveBrowserId());
  out.Set("backEnabled", page && page->can_go_back);
  out.Set("forwardEnabled", page && page->can_go_forward);

  base::DictValue cue = RectJson(shell.SecurityCueRect());
  cue.Set("danger", shell.SecurityCueDanger());
  out.Set("securityCue", std::move(cue));

  out.Set("sidebarCollapsed", shell.sidebar_hidden());
  out.Set("sidebarFloating", shell.hosts() && shell.hosts()->floating().window() != nullptr &&
                                 shell.hosts()->floating().revealed());
  SetSidebarViewState(out, shell);
  out.Set("rows", shell.SidebarRowsJson());
  out.Set("drag", shell.SidebarDragJson());
  for (auto& [key, value] : shell.ComponentStatesJson()) out.Set(key, value.Clone());
  // A shell whose component states had no such entry still answers the key, with an empty
  // dictionary.
  if (!out.Find("miniPlayer")) out.Set("miniPlayer", base::DictValue());

  SetParsed(out, "pinnedExtensions", shell.ExtensionShelfJson(/*floatingPanel=*/false));
  // Reads back the flag stored further up, so this step has to stay after it. The floating shelf
  // is reported only while the floating sidebar is revealed.
  if (out.FindBool("sidebarFloating").value_or(false)) {
    SetParsed(out, "pinnedExtensionsFloating", shell.ExtensionShelfJson(/*floatingPanel=*/true));
  }
  IxoSpacesStrip* strip = shell.hosts() ? shell.hosts()->strip() : nullptr;
  if (strip) {
    SetParsed(out, "spacesStrip", strip->StateJson(shell.hosts()->strip_host().StripLayout()));
    SetParsed(out, "spaceHoverCard", strip->HoverCardJson());
  }
  // Covers both ways a key can be missing: there is no strip, or SetParsed stored nothing because
  // the text did not parse.
  if (!out.Find("spacesStrip")) out.Set("spacesStrip", base::DictValue());
  if (!out.Find("spaceHoverCard")) out.Set("spaceHoverCard", base::DictValue());

  SetParsed(out, "downloadsIndicator", DownloadCueStateJson(shell.download_cue()));
  SetReaderState(out, shell, page);
  SetAddressField(out, shell);
  // Surfaces and undo history are kept by engine window, not by shell, so the shell id is
  // translated first.
  const ixo_framework::WindowId window = windows.EngineWindowOfShell(shell.shell_id());
  base::DictValue surfaces;
  for (const auto& [tab, kind] : windows.context().services.surfaces().SurfaceKindsByTab(window)) {
    // The tab id becomes text because dictionary keys are strings. Any kind other than peek is
    // reported as reader.
    surfaces.Set(std::to_string(tab), kind == static_cast<int32_t>(SidebarSurface::kPeek)
                                          ? "peek"
                                          : "reader");
  }
  out.Set("surfaces", std::move(surfaces));
  SetUndoHistory(out, undo, window);
  return out;
}

void RegisterWindowVerbs(IxoControlDispatcher& dispatcher, IxoWindowsController& windows,
                         IxoSpaceUndoController& undo) {
  static constexpr struct {
    const char* name;
    Handler handler;
  } kVerbs[] = {
      {"agentSpace.newWindow", VerbNewWindow},
      {"agentSpace.close", VerbClose},
      {"agentSpace.navigate", VerbNavigate},
      {"agentSpace.window.profile", VerbWindowProfile},
      {"agentSpace.window.bounds", VerbWindowBounds},
      {"agentSpace.window.setBounds", VerbWindowSetBounds},
      {"agentSpace.window.handle", VerbWindowHandle},
      {"agentSpace.menu.list", VerbMenuList},
      {"agentSpace.menu.click", VerbMenuClick},
      {"agentSpace.nav.state", VerbNavState},
      {"agentSpace.nav.back", VerbNavBack},
      {"agentSpace.nav.forward", VerbNavForward},
      {"agentSpace.nav.reload", VerbNavReload},
      {"agentSpace.nav.stop", VerbNavStop},
  };
  // The lambdas copy this pointer and the handler pointer, so they do not refer to this function's
  // locals once registration is over. The objects behind the pointers must live as long as the
  // handlers.
  IxoWindowsController* co = &windows;
  for (const auto& verb : kVerbs) {
    const Handler handler = verb.handler;
    (void)RegisterRegistryVerb(dispatcher, verb.name,
                               [co, handler](const IxoVerbContext& c) { return handler(*co, c); });
  }
  IxoSpaceUndoController* history = &undo;
  (void)RegisterRegistryVerb(dispatcher, "agentSpace.window.layout",
                             [co, history](const IxoVerbContext& c) {
                               return VerbWindowLayout(*co, *history, c);
                             });
}

}  // namespace ixo_client
