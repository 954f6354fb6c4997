// The left button over the shell window's painted chrome: which command each
// region runs, in a fixed order, with the row press record, the double click
// that closes a tab row on its release and the usage events of the feature
// buttons. A menu or popup a press opened arms the press guard, so the click
// that closes it does not open it again.
#include "ixo_shell_window_bookmarks_bar.h"
#include "ixo_analytics_properties.h"
#include "ixo_shell_window_popovers.h"
#include "ixo_shell_window_press.h"

#include <windowsx.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

#include "ixo_engine_window_cache.h"
#include "ixo_json_value.h"
#include "ixo_json_writer.h"
#include "ixo_keyboard_hook.h"
#include "ixo_library_overlay.h"
#include "ixo_menu.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_pane_chrome.h"
#include "ixo_search_tabs_panel.h"
#include "ixo_shell_hover.h"
#include "ixo_shell_surface_services.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_app_menu_host.h"
#include "ixo_shell_window_row_commands.h"
#include "ixo_shell_window_right_click.h"
#include "ixo_shell_window_site_menu.h"
#include "ixo_shell_window_space_commands.h"
#include "ixo_sidebar_area_menu.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_site_menu.h"
#include "ixo_space_kinds.h"
#include "ixo_space_menus.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

// The engine's "duplicate tab" command.
constexpr int32_t kDuplicateTabCommand = 34027;

// The right and bottom edges lie outside, so two touching regions cannot both hold a point: {10,
// 10, 40, 30} holds (39, 29) but not (40, 29). An empty rectangle holds no point, which is how a
// button absent from the layout drops out of the hit tests.
bool Inside(const RECT& r, POINT p) {
  return r.left < r.right && r.top < r.bottom && p.x >= r.left && p.x < r.right &&
         p.y >= r.top && p.y < r.bottom;
}

// The index stays -1 for targets that are a single button; extension slots, bookmark chips and
// pips pass their place in their list.
ChromeHit PressHit(ChromePressTarget target, int index = -1) {
  return ChromeHit{static_cast<int>(target), index};
}

// The address field's buttons show while the pointer is over the field and
// the page is not busy, or while the site menu is open.
bool AddressButtonsShown(const ChromeScene& scene, POINT p) {
  // An open site menu keeps the buttons up even on a busy page and with the pointer elsewhere, as
  // it is once it moves onto the menu.
  return (!scene.busy && Inside(scene.layout->urlField, p)) || scene.siteMenuOpen;
}

bool ReaderButtonShown(const ChromeScene& scene, POINT p) {
  return AddressButtonsShown(scene, p) || scene.readerOfferable;
}

// What decides whether the address field or the sidebar takes a press.
void FillInputState(IxoShellWindow& shell, bool siteMenuOpen, ChromeScene* scene) {
  // Without hosts or a view the sidebar counts as neither focused nor dragging, so it keeps no
  // press from the address field.
  IxoShellWindowHosts* hosts = shell.hosts();
  IxoSidebarViewAccess* view = hosts ? hosts->sidebar_view() : nullptr;
  scene->busy = shell.host().IsPresentedBrowserMarked();
  scene->siteMenuOpen = siteMenuOpen;
  scene->sidebarFocus = view && view->HasKeyboardFocus();
  scene->stripBusy = view && view->IsDragActive();
  IxoOmniboxSessionAccess* session = shell.omnibox_session();
  PaneChrome* panes = shell.pane_chrome();
  HWND paneField = panes ? panes->AddressFieldHwnd() : nullptr;
  // The session's popup alone is not enough: the keyboard focus must also be in the pane's own
  // field for the suggestions to count as the pane's.
  scene->paneSuggestionsOpen =
      session && paneField && GetFocus() == paneField && session->IsPopupVisible(false);
}

}  // namespace

// The field's rectangle less the buttons drawn inside it. ChromePressAt and IsAddressFieldPress
// both ask here, so running a press and giving the keys back to the page use one rule.
bool IsAddressFieldPressAt(const ChromeScene& scene, POINT p) {
  const IxoShellLayout& l = *scene.layout;
  if (!Inside(l.urlField, p)) return false;
  if (scene.sidebarFocus || scene.stripBusy || scene.paneSuggestionsOpen) return false;
  if (scene.sidebarCollapsed && l.mode == kIxoShellLayoutPerformance) return false;
  // A button that is not showing leaves its area to the field, so the same point can be a button
  // on one press and text on the next.
  if (ReaderButtonShown(scene, p) && Inside(l.reader, p)) return false;
  if (AddressButtonsShown(scene, p) && (Inside(l.copyLink, p) || Inside(l.siteInfo, p))) {
    return false;
  }
  return !Inside(l.extensions, p) && !Inside(l.pinnedExtensions, p);
}

// Decides from the scene and the point and runs nothing, so callers must fill the scene first. The
// order is part of the behaviour: where regions overlap, the earlier test takes the press.
ChromeHit ChromePressAt(const ChromeScene& scene, POINT p) {
  using T = ChromePressTarget;
  const IxoShellLayout& l = *scene.layout;
  // Tested before the buttons, so a showing card wins wherever it overlaps them.
  if (scene.mediaCard && Inside(l.miniPlayer, p)) return PressHit(T::kMediaCard);
  // In press order; the first region holding the point wins.
  const struct {
    // References into the layout and the scene, which both outlive this call; the table must not
    // be kept beyond it.
    const RECT& rect;
    T target;
  } regions[] = {
      {l.back, T::kBack},           {l.forward, T::kForward},
      {l.reload, T::kReload},       {scene.agentChip, T::kAgentChip},
      {l.searchTabs, T::kSearchTabs}, {l.update, T::kUpdate},
      {l.sidebarToggle, T::kSidebarToggle}, {l.profile, T::kProfile},
      {l.downloads, T::kDownloads}, {l.archive, T::kArchive},
      {l.feedback, T::kFeedback},   {l.chat, T::kChat},
      {l.extensions, T::kExtensions},
  };
  for (const auto& region : regions) {
    if (Inside(region.rect, p)) return PressHit(region.target);
  }
  for (int i = 0; i < scene.shelfEntries; ++i) {
    if (Inside(ShelfIconRect(l, i, scene.shelfEntries), p)) return PressHit(T::kExtensionSlot, i);
  }
  // The reader button, copy link and site menu lie within the address field, so they come before
  // it. When hidden they fall through to the field test below.
  if (Inside(l.reader, p) && ReaderButtonShown(scene, p)) return PressHit(T::kReader);
  if (AddressButtonsShown(scene, p)) {
    if (Inside(l.copyLink, p)) return PressHit(T::kCopyLink);
    if (Inside(l.siteInfo, p)) return PressHit(T::kSiteMenu);
  }
  if (IsAddressFieldPressAt(scene, p)) return PressHit(T::kAddressField);
  if (scene.bookmarkChips) {
    for (size_t i = 0; i < scene.bookmarkChips->size(); ++i) {
      if (Inside((*scene.bookmarkChips)[i].rect, p)) {
        return PressHit(T::kBookmarkChip, static_cast<int>(i));
      }
    }
  }
  if (Inside(l.appMenu, p)) return PressHit(T::kAppMenu);
  // What follows belongs to the sidebar column. While that is collapsed and not floating, its
  // rectangles must not catch a press meant for whatever now lies there.
  if (scene.sidebarCollapsed && !scene.sidebarFloating) return PressHit(T::kNone);
  if (Inside(scene.newTabRow, p) || Inside(scene.newTabButton, p)) return PressHit(T::kNewTab);
  if (scene.pipAt) {
    // Index 0 is a real pip, so the test is against -1 and not for a nonzero value.
    if (const int pip = scene.pipAt(p); pip >= 0) return PressHit(T::kStripPip, pip);
  }
  return PressHit(T::kNone);
}

// A failed write gives an empty object, so the caller still gets valid JSON, though without the
// button and surface.
std::string FeatureEntryJson(const char* button, const char* surface) {
  std::string json;
  if (!WriteJson(AnalyticsFeatureTapProps(button, surface), &json)) json = "{}";
  return json;
}

IxoShellWindowPress::IxoShellWindowPress(IxoShellWindowMenus& menus)
    : menus_(menus), shell_(menus.shell()) {}

IxoShellWindowPress::~IxoShellWindowPress() = default;

// Runs ahead of the press itself. Windows sends a double click as down, up, double click, up, so
// the second press does not come through the first branch and the record made by the first press
// is still there to compare with. A message other than WM_LBUTTONDOWN is taken for the double
// click.
void IxoShellWindowPress::BeforeChromePress(UINT msg, WPARAM wp, POINT p) {
  if (msg == WM_LBUTTONDOWN) {
    TakeFocusOnChromePress(p);
    RecordRowPress(p);
    return;
  }
  const bool ctrl = (wp & MK_CONTROL) != 0;
  // The mouse message carries flags for Ctrl and Shift but none for Alt, so Alt is read from the
  // key state, where a negative value means down.
  const bool shiftOrAlt = (wp & MK_SHIFT) != 0 || GetKeyState(VK_MENU) < 0;
  // The two differ on Ctrl: a pinned tile is told of it and acts on it, while a tab row ignores a
  // double click with a modifier held.
  OnPinnedDoubleClick(p, ctrl, shiftOrAlt);
  OnTabRowDoubleClick(p, ctrl || shiftOrAlt);
}

// True, with a zero result, when a region took the press; otherwise the message goes on to its
// other handlers. The double click message runs the same path as a press, so two quick clicks on a
// button count as two presses.
bool IxoShellWindowPress::HandleMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) {
  const POINT p{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      break;
    case WM_LBUTTONUP: {
      // Read before the sidebar ends its drag on this release.
      IxoShellWindowHosts* hosts = shell_.hosts();
      IxoSidebarViewAccess* view = hosts ? hosts->sidebar_view() : nullptr;
      OnRowRelease(p, view && view->IsDragActive());
      // False even when a row was closed, so the sidebar still sees the release and can end its
      // drag.
      return false;
    }
    default:
      return false;
  }
  if (!OnChromePress(p.x, p.y)) return false;
  *result = 0;
  return true;
}

// Completes the scene with what the menus' own scene does not settle, finds the target and runs
// it. False means that no region held the point and nothing was run.
bool IxoShellWindowPress::OnChromePress(int x, int y) {
  HWND hwnd = shell_.window_handle();
  if (!hwnd) return false;
  const POINT p{x, y};
  const IxoShellLayout layout = menus_.Layout();
  ChromeScene scene = menus_.Scene(layout);
  FillInputState(shell_, menus_.site_menu().open(), &scene);
  IxoShellWindowHosts* hosts = shell_.hosts();
  IxoSidebarViewAccess* view = hosts ? hosts->sidebar_view() : nullptr;
  IxoSpacesStrip* strip = hosts ? hosts->strip() : nullptr;
  // A card that exists but takes no room in the layout must not catch presses.
  scene.mediaCard = shell_.media_card() && shell_.media_card()->LayoutValue() > 0;
  if (!shell_.chrome_metrics().agentPill.title.empty()) scene.agentChip = layout.agentStatus;
  // The surfaces are asked only when the point is on the reader button, since the answer changes
  // nothing for a press elsewhere.
  if (ShellSurfaceServices* surfaces = shell_.params().services.surfaces;
      surfaces && Inside(layout.reader, p)) {
    // The tab the sidebar shows in front, not the engine's newer record.
    if (view && view->ActiveTabId() > 0) {
      scene.readerOfferable = surfaces->IsReaderOfferable(view->ActiveTabId(), view->CurrentUrl());
    }
  }
  // Borrowed for the hit test below; the scene does not own the chips.
  scene.bookmarkChips = &shell_.bookmark_hits();
  if (view) {
    scene.newTabRow = view->NewTabRowRect();
    scene.newTabButton = view->NewTabButtonRect();
  }
  if (strip) {
    scene.pipAt = [strip](POINT q) {
      const int pip = strip->PipAt(q);
      // An index at or past the end of the list becomes -1: with three pips, 2 stands and 3 is
      // refused.
      return pip < static_cast<int>(strip->pips().size()) ? pip : -1;
    };
  }
  const ChromeHit hit = ChromePressAt(scene, p);
  if (hit.target == static_cast<int>(ChromePressTarget::kNone)) return false;
  // Set before the action runs. A press that hit nothing returned above, so the previous target
  // stays recorded.
  last_press_ = hit.target;
  RunPress(hit, layout, p);
  return true;
}

// Offers the step to one taker after another: an open partner pane peek, the focused pane, a
// focused side surface, a new tab with Ctrl, and last the page itself. The first that takes it
// ends the press, so one click makes at most one step.
void IxoShellWindowPress::StepHistory(bool forward, bool ctrl, bool shift) {
  ixo_framework::IxoFramework* framework = menus_.Framework();
  const WindowId active = shell_.ActiveBrowserId();
  if (!framework || active <= 0) return;
  if (menus_.ClosePartnerPanePeek() || StepFocusedPane(forward)) return;
  // A focused side surface takes back and forward before the page.
  if (shell_.NavigateSurface(forward)) return;
  if (ctrl) {
    // Whether the tab can step as the address field's session says, which
    // is what the buttons show.
    struct AddressState state;
    menus_.app_menu_host().AddressState(&state);
    // Flag 0 tells whether the tab can go back and flag 1 whether it can go forward. If the new
    // tab could not be made, the step falls through to the current tab.
    if ((forward ? state.flags[1] : state.flags[0]) && NavigateHistoryInNewTab(forward, shift)) {
      return;
    }
  }
  if (forward) {
    framework->GoForward(active);
  } else {
    framework->GoBack(active);
  }
}

// True means that a pane has the focus, not that it moved. With no way forward the press is still
// used up, as otherwise the caller would step a page the user is not in. Going back with no
// history is passed to the side surface instead. A missing snapshot counts as no history.
bool IxoShellWindowPress::StepFocusedPane(bool forward) {
  ixo_framework::IxoFramework* framework = menus_.Framework();
  const WindowId pane = menus_.MapToFocusedPane(shell_.ActiveBrowserId());
  if (!framework || pane <= 0) return false;
  const ixo_framework::WindowSnapshot* snapshot = menus_.CachedWindow(pane);
  if (forward) {
    if (snapshot && snapshot->can_go_forward) framework->GoForward(pane);
  } else if (snapshot && snapshot->can_go_back) {
    framework->GoBack(pane);
  } else {
    shell_.NavigateSurface(false);
  }
  return true;
}

// Duplicates the active tab, steps the copy and leaves the original on its page. False means
// nothing was changed and the caller may take the plain step; once the duplicate command has
// succeeded the result is true, even if the step itself could not be made.
bool IxoShellWindowPress::NavigateHistoryInNewTab(bool forward, bool shiftHeld) {
  ixo_framework::IxoFramework* framework = menus_.Framework();
  const WindowId window = shell_.ActiveBrowserId();
  if (window <= 0 || !framework || shell_.IsAgentDriven()) return false;
  const ixo_framework::WindowSnapshot* before = menus_.CoordinatorWindow(window);
  if (!before) return false;
  TabId from = 0;
  for (const auto& tab : before->tabs) {
    if (!tab.active) continue;
    // A pane of a split takes the plain step.
    if (!tab.split_id.empty()) return false;
    from = tab.tab_id;
    break;
  }
  // A tab closed since the cache's last report could not be stepped back to.
  if (from == 0 || !menus_.EngineHasTab(window, from)) return false;
  if (!framework->ExecuteCommand(window, kDuplicateTabCommand)) return false;
  // Read again after the command: the copy is recognised as the active tab that was not active
  // before.
  const ixo_framework::WindowSnapshot* after = menus_.CachedWindow(window);
  TabId duplicate = 0;
  if (after) {
    for (const auto& tab : after->tabs) {
      if (tab.active) duplicate = tab.tab_id;
    }
  }
  // No new active tab is known, so there is nothing to step. Still true, because false would make
  // the caller move the original tab as well.
  if (duplicate == 0 || duplicate == from) return true;
  if (forward) {
    framework->GoForward(window);
  } else {
    framework->GoBack(window);
  }
  // The copy came to the front. From tab 12 with copy 15, a plain Ctrl press returns to 12 and
  // leaves 15 stepped in the background; with Shift, 15 stays in front.
  if (!shiftHeld) framework->ActivateTab(window, from);
  return true;
}

void IxoShellWindowPress::TrackFeatureEntry(const char* button, const char* surface) {
  ShellCommandsHost* commands = shell_.commands();
  if (!commands) return;
  commands->TrackDict("feature", "feature_entry_tapped", AnalyticsFeatureTapProps(button, surface));
}

void IxoShellWindowPress::RunPress(const ChromeHit& hit, const IxoShellLayout& layout,
                                   POINT client) {
  const int target = hit.target;
  ixo_framework::IxoFramework* framework = menus_.Framework();
  HWND hwnd = shell_.window_handle();
  const WindowId active = shell_.ActiveBrowserId();
  // Read from the keyboard, since OnChromePress passes on only the point and not the message's key
  // flags.
  const bool ctrl = GetKeyState(VK_CONTROL) < 0, shift = GetKeyState(VK_SHIFT) < 0;
  IxoShellWindowHosts* hosts = shell_.hosts();
  // Through the floating panel while the press came from it.
  auto toScreen = [&](POINT q) {
    if (hosts) return hosts->ClientPointToScreen(q);
    ClientToScreen(hwnd, &q);
    return q;
  };
  // Converts the two corners separately, so the rectangle follows the floating panel just as a
  // single point does.
  auto screenRect = [&](RECT r) {
    const POINT a = toScreen({r.left, r.top});
    const POINT b = toScreen({r.right, r.bottom});
    return RECT{a.x, a.y, b.x, b.y};
  };
  auto spacePalette = [&] {
    IxoPalette palette{};
    if (SpaceOperationsHost* operations = menus_.Operations()) {
      palette = operations->PaletteForWindow(shell_.shell_id());
    } else {
      shell_.CurrentPalette(&palette);
    }
    return palette;
  };
  switch (static_cast<ChromePressTarget>(target)) {
    case ChromePressTarget::kMediaCard:
      if (IxoMediaCardAccess* card = shell_.media_card()) {
        card->OnPress(layout.miniPlayer, client, GetKeyState(VK_MENU) < 0);
      }
      return;
    case ChromePressTarget::kBack:
    case ChromePressTarget::kForward:
      StepHistory(target == static_cast<int>(ChromePressTarget::kForward), ctrl, shift);
      return;
    case ChromePressTarget::kReload:
      if (framework && active > 0) {
        // In a split the focused pane is reloaded; with no pane to map to, the window's own page
        // is.
        const WindowId pane = menus_.MapToFocusedPane(active);
        framework->Reload(pane > 0 ? pane : active, false);
      }
      return;
    case ChromePressTarget::kAgentChip: {
      // A copy, so the ids stay valid whatever switching Space or showing the menu does to the
      // window's metrics.
      const AgentPill pill = shell_.chrome_metrics().agentPill;
      // A task in another Space is reached by going there; the menu to finish it is offered only
      // in its own Space.
      if (pill.otherSpace) {
        if (!pill.spaceId.empty()) shell_.SwitchSpace(pill.spaceId);
        return;
      }
      menus_.right_click().ShowFinishTaskMenu(client, pill.taskId);
      menus_.ArmPressGuard(layout.agentStatus);
      return;
    }
    case ChromePressTarget::kSearchTabs:
      // The press that closed the open panel by taking its activation.
      if (WasSearchTabsPanelJustClosed(&shell_)) return;
      menus_.commands().Execute(IxoCommand::kSearchTabs);
      return;
    case ChromePressTarget::kUpdate:
      menus_.app_menu_host().UpdaterUserAction();
      return;
    case ChromePressTarget::kSidebarToggle:
      menus_.SetSidebarCollapsed(!menus_.SidebarCollapsed());
      return;
    case ChromePressTarget::kProfile:
      menus_.spaces().ShowProfileMenu();
      return;
    case ChromePressTarget::kDownloads:
      TrackFeatureEntry("download", "sidebar");
      menus_.commands().Execute(IxoCommand::kDownloads);
      return;
    case ChromePressTarget::kArchive: {
      // Ahead of the usage event, so a press in an incognito window is not counted.
      if (shell_.params().incognito) return;
      TrackFeatureEntry("archive", "sidebar");
      SpaceOperationsHost* operations = menus_.Operations();
      if (!operations) return;
      const std::string space = shell_.CurrentSpaceId();
      for (const SpaceSummary& s : menus_.SpaceList()) {
        // The archive needs both the profile and the Space. A current Space without a profile, or
        // one not in the list, opens nothing.
        if (s.id != space || s.profile_id.empty()) continue;
        menus_.popovers().access().ToggleArchive(hwnd, screenRect(layout.archive), spacePalette(),
                                                 active, s.profile_id, s.id);
        return;
      }
      return;
    }
    case ChromePressTarget::kFeedback:
      menus_.commands().Execute(IxoCommand::kReportIssue);
      return;
    case ChromePressTarget::kChat:
      TrackFeatureEntry("chat", layout.mode == kIxoShellLayoutPerformance ? "sidebar"
                                                                          : "web_content_header");
      menus_.commands().Execute(IxoCommand::kToggleChatbar);
      return;
    case ChromePressTarget::kExtensions:
      // In the Space's colours, as the downloads and archive popovers.
      if (SpaceOperationsHost* operations = menus_.Operations()) {
        shell_.ToggleExtensionsPopover(layout.extensions, WindowActiveTab(),
                                       operations->PaletteForWindow(shell_.shell_id()));
      }
      return;
    case ChromePressTarget::kExtensionSlot:
      shell_.PressExtensionSlotAt(layout, client, WindowActiveTab());
      return;
    case ChromePressTarget::kReader:
      ToggleActiveReader("address_bar");
      return;
    case ChromePressTarget::kCopyLink:
      // The session copies and shows that it did.
      if (IxoOmniboxSessionAccess* session = shell_.omnibox_session()) {
        session->CopyLink();
        return;
      }
      // Without a session the address comes from the cached snapshot, and an active tab with an
      // empty address leaves the clipboard alone.
      if (const ixo_framework::WindowSnapshot* snapshot = menus_.CachedWindow(active)) {
        for (const auto& tab : snapshot->tabs) {
          if (tab.active && !tab.url.empty()) menus_.CopyText(Utf8ToWide(tab.url));
        }
      }
      return;
    case ChromePressTarget::kSiteMenu:
      menus_.site_menu().Show(layout.siteInfo);
      menus_.ArmPressGuard(layout.siteInfo);
      return;
    case ChromePressTarget::kAddressField:
      // Ends the parking that TakeFocusOnChromePress sets, as the press now asks for the keyboard
      // in the field.
      if (hosts) hosts->access().set_parked_focus(false);
      shell_.NoteAddressFieldPressed();
      // A press beside the text while suggestions show leaves the edit as it is.
      if (IxoOmniboxSessionAccess* session = shell_.omnibox_session();
          session && session->IsPopupVisible(true)) {
        return;
      }
      if (IxoShellAddressField* field = shell_.address_field()) field->BeginEdit();
      return;
    case ChromePressTarget::kBookmarkChip:
      menus_.bookmarks_bar().PressChip(hit.index);
      return;
    case ChromePressTarget::kAppMenu:
      menus_.ShowAppMenu();
      return;
    case ChromePressTarget::kNewTab:
      if (framework) menus_.commands().Execute(IxoCommand::kNewTab);
      return;
    case ChromePressTarget::kStripPip:
      PressStripPip(hit.index, client);
      return;
    default:
      return;
  }
}

// The tab the window shows in front, as the sidebar shows it, or the focused
// side surface's: not the engine's newer record.
int32_t IxoShellWindowPress::WindowActiveTab() {
  // Starts at 0, which is what callers get if the host does not fill in a tab.
  int tab = 0;
  menus_.app_menu_host().ActiveTabId(&tab);
  return tab;
}

void IxoShellWindowPress::ToggleActiveReader(const char* entryPoint) {
  ShellSurfaceServices* surfaces = shell_.params().services.surfaces;
  IxoShellWindowHosts* hosts = shell_.hosts();
  IxoSidebarViewAccess* view = hosts ? hosts->sidebar_view() : nullptr;
  // The tab the sidebar shows in front, as the button was offered for it.
  if (!surfaces || !view || view->ActiveTabId() <= 0) return;
  surfaces->ToggleReaderView(view->ActiveTabId(), view->CurrentUrl(), entryPoint);
}

// --- Rows: the press record and the double click that closes a tab row

namespace {

// The tab row under the point: its index in the view's list, else -1.
int TabRowAt(const IxoSidebarViewAccess& view, POINT p) {
  const std::vector<SidebarTabRow>& rows = view.TabRows();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (Inside(rows[i].rect, p)) return static_cast<int>(i);
  }
  return -1;
}

// The pinned tile under the point: its slot in the view's grid, else -1.
int PinnedSlotAt(const IxoSidebarViewAccess& view, POINT p) {
  const std::vector<SidebarItemRow>& tiles = view.PinnedTiles();
  for (size_t i = 0; i < tiles.size(); ++i) {
    if (Inside(tiles[i].rect, p)) return static_cast<int>(i);
  }
  return -1;
}

// The back, forward and reload buttons' row; over the sidebar column it
// spans the column's width.
RECT NavigationRow(const IxoShellLayout& l) {
  // Joins the three buttons into one rectangle, so the gaps between them count as the row too.
  // Empty buttons are left out, and with none showing the row is empty and holds no point.
  RECT row{};
  for (const RECT* button : {&l.back, &l.forward, &l.reload}) {
    if (button->left >= button->right || button->top >= button->bottom) continue;
    if (row.left >= row.right) {
      row = *button;
    } else {
      UnionRect(&row, &row, button);
    }
  }
  // With a sidebar from 0 to 240 and buttons from 100 to 220, the row becomes 0 to 240. Buttons
  // that reach outside the column, or a horizontal tab layout, keep the plain union.
  if (row.left < row.right && !l.horizontalTabs && l.sidebar.left < l.sidebar.right &&
      row.left >= l.sidebar.left && row.right <= l.sidebar.right) {
    row.left = l.sidebar.left;
    row.right = l.sidebar.right;
  }
  return row;
}

// The pane of a split row under the point (its panes split the row evenly
// across); every pane (-1) for a single tab.
int RowPaneAt(const SidebarTabRow& row, POINT p) {
  const int panes = static_cast<int>(row.panes.size());
  if (row.split < 0 || panes < 2) return -1;
  const int width = row.rect.right - row.rect.left;
  if (width <= 0) return 0;
  // In a row 200 wide with two panes, a press 150 from its left gives 150 * 2 / 200 = 1, the
  // second pane. The clamp keeps a point at or beyond an edge within the panes.
  return std::clamp(static_cast<int>((p.x - row.rect.left) * panes / width), 0, panes - 1);
}

}  // namespace

// Cleared before anything is looked up, so a press off the rows leaves no stale record for a later
// double click to match. A close still waiting for its release is dropped as well.
void IxoShellWindowPress::RecordRowPress(POINT client) {
  row_press_ = RowPress{};
  pending_close_.reset();
  IxoShellWindowHosts* hosts = shell_.hosts();
  IxoSidebarViewAccess* view = hosts ? hosts->sidebar_view() : nullptr;
  if (!view) return;
  if (const int i = TabRowAt(*view, client); i >= 0) {
    const SidebarTabRow& row = view->TabRows()[i];
    // The first pane's tab stands for the whole row. A row without panes records 0, which the
    // double click refuses.
    row_press_.tabId = row.panes.empty() ? 0 : row.panes.front().tabId;
    row_press_.rowKey = row.key.ToString();
  }
  if (const int slot = PinnedSlotAt(*view, client); slot >= 0) {
    row_press_.pinnedId = view->PinnedTiles()[slot].itemId;
    row_press_.pinnedSlot = slot;
  }
}

// Acts only when the pane's address field has the focus and the press is on the navigation row
// outside the window's own address field; other presses leave the focus where it is.
void IxoShellWindowPress::TakeFocusOnChromePress(POINT client) {
  HWND hwnd = shell_.window_handle();
  PaneChrome* panes = shell_.pane_chrome();
  HWND field = panes ? panes->AddressFieldHwnd() : nullptr;
  if (!hwnd || !field || GetFocus() != field) return;
  const IxoShellLayout layout = menus_.Layout();
  if (!Inside(NavigationRow(layout), client) || Inside(layout.urlField, client)) return;
  // A press on the shell's own chrome moves no focus by itself: the field
  // would keep the caret while the button acts on the page.
  if (IxoShellWindowHosts* hosts = shell_.hosts()) hosts->access().set_parked_focus(true);
  // SetFocus delivers the focus messages before it returns, so the parked mark has to be in place
  // by now for their handlers to see it.
  SetFocus(hwnd);
}

void IxoShellWindowPress::OnPinnedDoubleClick(POINT client, bool ctrl, bool shiftOrAlt) {
  IxoShellWindowHosts* hosts = shell_.hosts();
  IxoSidebarViewAccess* view = hosts ? hosts->sidebar_view() : nullptr;
  if (!view || shiftOrAlt || shell_.IsAgentDriven()) return;
  const int slot = PinnedSlotAt(*view, client);
  // Both clicks must land on the same tile. The id is compared below as well, because the grid can
  // change between the clicks and put another item in that slot.
  if (slot < 0 || slot != row_press_.pinnedSlot) return;
  // A copy: the view may rebuild its grid while it acts.
  const std::string id = view->PinnedTiles()[slot].itemId;
  if (id.empty() || id != row_press_.pinnedId) return;
  view->OnPinnedDoubleClick(id, slot, ctrl);
}

// Closes nothing yet: it leaves a pending close that OnRowRelease carries out, so a drag begun on
// the second press can still call it off.
void IxoShellWindowPress::OnTabRowDoubleClick(POINT client, bool modified) {
  IxoShellWindowHosts* hosts = shell_.hosts();
  IxoSidebarViewAccess* view = hosts ? hosts->sidebar_view() : nullptr;
  ShellPreferencesHost* preferences = menus_.StoredPreferences();
  if (!view || modified || !preferences || shell_.IsAgentDriven()) return;
  const int i = TabRowAt(*view, client);
  if (i < 0) return;
  const SidebarTabRow& row = view->TabRows()[i];
  const int tab = row.panes.empty() ? 0 : row.panes.front().tabId;
  // The tab and the key must both match the first press. If the list shifted in between and
  // another row slid under the pointer, that row is spared.
  if (tab == 0 || tab != row_press_.tabId || row.key.ToString() != row_press_.rowKey) return;
  if (!preferences->DoubleClickToCloseTabs()) return;
  // The pane is worked out now, from the row's rectangle at the press; the point is kept to
  // measure how far the pointer moves before the release.
  pending_close_ = PendingRowClose{tab, row_press_.rowKey, RowPaneAt(row, client), client};
}

void IxoShellWindowPress::OnRowRelease(POINT client, bool dragWasActive) {
  // Taken out and cleared in one step, so whatever the checks below decide, a second release finds
  // nothing pending.
  const std::optional<PendingRowClose> pending = std::exchange(pending_close_, std::nullopt);
  if (!pending || dragWasActive || shell_.IsAgentDriven()) return;
  const int slop = shell_.Scale(5);
  // Measured on each axis separately: with a slop of 10, a move of 10 across and 10 down still
  // closes, while 11 on either axis cancels.
  if (std::abs(client.x - pending->at.x) > slop || std::abs(client.y - pending->at.y) > slop) {
    return;
  }
  IxoShellWindowHosts* hosts = shell_.hosts();
  IxoSidebarViewAccess* view = hosts ? hosts->sidebar_view() : nullptr;
  if (!view) return;
  // The row is found again by its key: the list may have changed since.
  for (const SidebarTabRow& row : view->TabRows()) {
    if (row.key.ToString() != pending->rowKey) continue;
    SidebarPaneMove close;
    close.kind = 2;  // close the row, or the one pane
    close.key = row.key;
    // A pane index closes just that pane of a split; -1, given for a single tab, closes the whole
    // row.
    close.from = pending->pane;
    view->ApplyMove(close);
    // Leaves at once, since the move may change the list this loop is walking.
    return;
  }
}

void IxoShellWindowPress::HideFloatingSidebar(bool animate) {
  IxoShellWindowHosts* hosts = shell_.hosts();
  if (!hosts || !hosts->floating().window()) return;
  IxoSidebarViewAccess* view = hosts->sidebar_view();
  // Asked before the panel hides, as hiding it may take the focus away and lose the answer.
  const bool heldFocus = view && view->HasKeyboardFocus();
  hosts->floating().HoldForPopup(nullptr);
  hosts->floating().SetRevealed(false, animate);
  // Posted rather than sent, so the focus moves on after the current message is done.
  if (heldFocus) PostMessageW(shell_.window_handle(), kMsgFocusCycle, 2, 0);
}

bool IxoShellWindowPress::IsAddressFieldPress(const IxoShellLayout& layout, POINT client) {
  ChromeScene scene = menus_.Scene(layout);
  FillInputState(shell_, menus_.site_menu().open(), &scene);
  return IsAddressFieldPressAt(scene, client);
}

void IxoShellWindowPress::ReturnFieldKeysToPage(POINT client) {
  IxoOmniboxSessionAccess* session = shell_.omnibox_session();
  // A press on the field itself keeps its focus, and without focus in the session there is nothing
  // to hand back.
  if (!session || !session->HasFocus() || IsAddressFieldPress(menus_.Layout(), client)) return;
  shell_.host().FocusPresented();
}

// --- The Spaces strip's pips

void IxoShellWindowPress::PressStripPip(int index, POINT client) {
  IxoShellWindowHosts* hosts = shell_.hosts();
  IxoSpacesStrip* strip = hosts ? hosts->strip() : nullptr;
  // The index comes from an earlier hit test, so it is checked again against the list as it is
  // now.
  if (!strip || index < 0 || index >= static_cast<int>(strip->pips().size())) return;
  // A copy: the strip may rebuild its list while a menu runs.
  const SpacePip pip = strip->pips()[index];
  strip->ResetHover(pip.id);
  const bool driven = shell_.IsAgentDriven();
  if (pip.isAgent) {
    // A press on the agent Space already current does nothing; in an agent-driven window the same
    // holds for a pip already presented.
    if (pip.id == shell_.CurrentSpaceId() || (driven && pip.presented)) return;
    shell_.SwitchSpace(pip.id);
    return;
  }
  // These windows switch directly, with neither the Space menu nor a drag of the pip.
  if (driven || shell_.params().agent) {
    shell_.SwitchSpace(pip.id);
    return;
  }
  if (menus_.Layout().horizontalTabs) {
    // At the press point, as a context menu; no button to keep clear.
    menus_.spaces().ShowSpaceMenu(client, false);
    menus_.ArmPressGuard(pip.rect);
    return;
  }
  IxoSidebarViewAccess* view = hosts->sidebar_view();
  // Read before BeginTabDrag, so it reports a drag that was already running and not the one this
  // press begins.
  const bool busy = view && view->IsDragActive();
  if (view) {
    // The press may turn into a drag of the pip, so the drag is prepared along with the switch
    // below. The pip's id serves as its key, which does not depend on its place in the strip.
    view->BeginTabDrag(SidebarItemKey::Space(pip.id), client);
    hosts->CapturePressDrag();
  }
  // Switching during a drag already under way would change the Space beneath it.
  if (!busy) shell_.SwitchSpace(pip.id);
}

}  // namespace ixo_client
