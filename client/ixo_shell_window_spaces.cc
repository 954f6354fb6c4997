// Switching the shell window between its Spaces, presenting one, the content
// slide that runs between two of them, and the engine's requests to show one
// of the window's browsers.
#include "ixo_shell_window.h"

#include <dwmapi.h>

#include <algorithm>

#include "ixo_archive_popover.h"
#include "ixo_create_space_window.h"
#include "ixo_downloads_popover.h"
#include "ixo_engine_window_cache.h"
#include "ixo_extensions_popover.h"
#include "ixo_folder_icon_picker.h"
#include "ixo_folder_preview_window.h"
#include "ixo_handoff_prompt.h"
#include "ixo_icon_picker.h"
#include "ixo_library_overlay.h"
#include "ixo_library_window.h"
#include "ixo_living_downloads.h"
#include "ixo_logging.h"
#include "ixo_modal_loop.h"
#include "ixo_notification_cards.h"
#include "ixo_omnibox_session.h"
#include "ixo_page_screenshot.h"
#include "ixo_pane_chrome.h"
#include "ixo_prompt.h"
#include "ixo_screenshot_editor.h"
#include "ixo_search_tabs_panel.h"
#include "ixo_shell_browser_host.h"
#include "ixo_shell_surface_services.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_window_split.h"
#include "ixo_space_kinds.h"
#include "ixo_space_theme_panel.h"
#include "ixo_spaces_strip.h"
#include "ixo_tab_switch.h"
#include "ixo_themed_menu.h"
#include "ixo_toast.h"
#include "ixo_window_effects.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

}  // namespace

int IxoShellWindow::SwitchSpace(const std::string& space_id) {
  if (space_id.empty() || space_id == host_.current_space()) return 0;
  // The tab left behind, as the sidebar showed it, counts as recently used.
  NoteTabActivated(SidebarActiveTabId());
  ShellPresentationServices* presentation = params_.services.presentation;
  if (IsAgentSpaceId(space_id)) {
    if (!presentation) return 0;
    std::vector<AgentSpaceSummary> summaries;
    presentation->AgentSummaries(&summaries, params_.agent ? 0 : params_.shell_id);
    for (const AgentSpaceSummary& summary : summaries) {
      if (summary.spaceId != space_id) continue;
      presentation->WatchAgentSpace(summary, params_.shell_id);
      InvalidateModel();
      break;
    }
    return 0;
  }
  if (params_.agent || !temporary_task_id_.empty()) {
    return presentation ? presentation->SwitchFromAgentSpace(space_id) : 0;
  }
  if (params_.services.app) params_.services.app->TrackSpaceSwitched();
  if (host_.spaces().count(space_id)) return PresentSpace(space_id) ? 1 : 0;
  if (params_.services.spaces) params_.services.spaces->RequestSpaceSwitch(params_.shell_id, space_id);
  // The browser arrives later; the caller learns nothing more here.
  return 0;
}

bool IxoShellWindow::PresentSpace(const std::string& space_id) {
  if (!temporary_task_id_.empty() && !IsAgentSpaceId(space_id) &&
      host_.current_space() == temporary_space_id_ && params_.services.presentation) {
    params_.services.presentation->SwitchFromAgentSpace(space_id);
    return true;
  }
  if (!host_.Present(space_id)) return false;
  NoteSpaceShown();
  RefreshLayout();
  InvalidateModel();
  return true;
}

void IxoShellWindow::WillPresentSpace(const std::string& space_id, int64_t browser_id) {
  // A switch whose slide ended but was not completed yet completes first.
  if (IxoSpacesStrip* strip = hosts_ ? hosts_->strip() : nullptr) strip->OnSwapFinished();
  // An open create-Space form belongs to the Space it was opened over.
  if (space_id != host_.current_space()) CancelCreateSpaceForm();
  // The archive popover lists the Space the window showed before, also when
  // the Space comes in with a browser of its own.
  CloseArchivePopoverIfOtherSpace(window_handle(), space_id);
  if (layout_mode_ == kIxoShellLayoutComfortable) {
    ArmSpaceSlide(space_id, browser_id);
  } else if (hosts_ && hosts_->strip()) {
    // The other layouts animate the Spaces strip instead of the page.
    hosts_->strip()->BeginSwap(space_id);
  }
}

void IxoShellWindow::ArmSpaceSlide(const std::string& space_id, int64_t browser_id) {
  // An ordinary window slides out of an incognito Space too.
  if (!window_handle() || destroying_ || params_.incognito || params_.agent) return;
  if (hold_hidden_) return;
  if (space_id == host_.current_space() || !slide_ || !hosts_) return;
  if (slide_->armed() || slide_->running()) {
    // Its end settles the page it was bringing in, which goes into the picture.
    hosts_->width_drags().StopContentSlide();
    RedrawWindow(hwnd_, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    DwmFlush();
  }
  HBITMAP image = TakeResizeSnapshot();
  if (!image) return;
  RECT client{};
  GetClientRect(hwnd_, &client);
  if (browser_id <= 0) {
    auto hosted = host_.spaces().find(space_id);
    browser_id = hosted != host_.spaces().end() ? hosted->second : 0;
  }
  const WindowSnapshotTab* tab =
      browser_id > 0 && params_.cache ? params_.cache->ActiveTab(browser_id) : nullptr;
  slide_->Arm(image, client.right, client.bottom, SlidesForward(space_id));
  if (!slide_->armed()) return;
  if (omnibox_session_) {
    // A Library over the window keeps the field hidden: the edit control
    // would draw through its dimming.
    IxoShellLayout layout;
    ComputeLayout(&layout, false);
    omnibox_session_->ShowField(!IsChromeBlocked() && !LibraryDimsRect(this, layout.urlField));
  }
  // The next paint composes the incoming frame into the slide.
  InvalidateRect(hwnd_, nullptr, FALSE);
  slide_wait_->Arm(browser_id, tab ? static_cast<int>(tab->tab_id) : 0);
  PostMessageW(hwnd_, kMsgSlidePoll, 0, 0);
}

// Forward when the new Space stands at or after the current one in the strip.
bool IxoShellWindow::SlidesForward(const std::string& space_id) {
  if (IxoSpacesStrip* strip = hosts_ ? hosts_->strip() : nullptr) {
    return strip->IsAfterCurrent(space_id);
  }
  // Without a strip: the Spaces as listed, then the agents' Spaces; Spaces
  // the list lacks go by the order the window took them in.
  std::vector<std::string> listed;
  if (params_.services.spaces) params_.services.spaces->ListSpaceIds(&listed);
  if (params_.services.presentation && !params_.agent && !params_.incognito) {
    std::vector<AgentSpaceSummary> agents;
    params_.services.presentation->AgentSummaries(&agents, params_.shell_id);
    for (const AgentSpaceSummary& summary : agents) listed.push_back(summary.spaceId);
  }
  const auto in = [](const std::vector<std::string>& order, const std::string& id) {
    return std::find(order.begin(), order.end(), id) - order.begin();
  };
  const std::string& current = host_.current_space();
  const bool listedBoth = in(listed, space_id) < static_cast<std::ptrdiff_t>(listed.size()) &&
                          in(listed, current) < static_cast<std::ptrdiff_t>(listed.size());
  const std::vector<std::string>& order = listedBoth ? listed : host_.order();
  return in(order, space_id) >= in(order, current);
}

bool IxoShellWindow::IsChromeBlocked() const {
  if (host_.content_fullscreen()) return true;
  if (IxoSpacesStrip* strip = hosts_ ? hosts_->strip() : nullptr; strip && strip->panelOpen()) {
    return true;
  }
  if (layout_mode_ == kIxoShellLayoutPerformance && sidebar_hidden_) return true;
  return slide_ && slide_->running();
}

bool IxoShellWindow::IsSlideActive() {
  // The strip's swap holds the new page back until its end step has run.
  if (IxoSpacesStrip* strip = hosts_ ? hosts_->strip() : nullptr) {
    if (strip->swapStart() != 0 || strip->commitPending()) return true;
  }
  return slide_ && (slide_->armed() || slide_->running());
}

bool IxoShellWindow::IsSpaceTransitionActive() { return IsSlideActive(); }

int IxoShellWindow::StripItemCount() {
  // Waits for the window-state verb.
  IxoSpacesStrip* strip = hosts_ ? hosts_->strip() : nullptr;
  return strip ? static_cast<int>(strip->pips().size()) : 0;
}

void IxoShellWindow::SetSlideWindows(HWND incoming, HWND outgoing) {
  // The slide's start hides the page it takes away and its end places the
  // one it brings in; meanwhile the layout keeps that one out of sight.
  slide_new_browser_ = incoming;
  slide_old_browser_ = outgoing;
}

void IxoShellWindow::OnSlideTimer() {
  // Armed but not started: the timer polls for the incoming page's image.
  if (slide_ && slide_->armed()) {
    slide_wait_->OnTimer();
    return;
  }
  if (window_handle()) KillTimer(hwnd_, kTimerSlide);
}

void IxoShellWindow::FinishSpaceSlide() {
  if (window_handle()) KillTimer(hwnd_, kTimerSlide);
  HWND incoming = slide_new_browser_;
  HWND outgoing = slide_old_browser_;
  slide_new_browser_ = nullptr;
  slide_old_browser_ = nullptr;
  HWND presented = host_.presented_handle();
  if (incoming) {
    if (layout_mode_ == kIxoShellLayoutPerformance && window_handle()) {
      pane_refresh_pending_ = true;
      SetTimer(hwnd_, kTimerPaneRefresh, kPaneRefreshMs, nullptr);
    }
    VeilContentForSwitch();
    PaneChrome* panes = pane_chrome();
    if (panes) panes->Sync();
    if (IsWindow(incoming) && window_handle()) {
      IxoShellLayout layout;
      ComputeLayout(&layout, false);
      const RECT& c = layout.content;
      SetWindowPos(incoming, nullptr, c.left, c.top, c.right - c.left, c.bottom - c.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
      RedrawWindow(incoming, nullptr, nullptr, RDW_INVALIDATE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
  }
  if (outgoing && outgoing != presented && IsWindow(outgoing) && IsWindowVisible(outgoing)) {
    DwmFlush();
    ShowWindow(outgoing, SW_HIDE);
  }
  if (incoming) {
    // The panes waited for the slide to end.
    if (PaneChrome* panes = pane_chrome()) panes->ApplyAll();
    NoteContentLayoutChanged();
    if (presented && window_handle() && GetForegroundWindow() == hwnd_) {
      HWND focus = GetFocus();
      if (!focus || focus == hwnd_ || focus == presented || IsChild(presented, focus)) {
        SetFocus(presented);
      }
    }
  }
  // A new tab page arriving with the slide takes the typing, unless an agent
  // works in what the window shows.
  const bool agentShown =
      params_.agent || (!temporary_task_id_.empty() && !temporary_space_id_.empty() &&
                        host_.current_space() == temporary_space_id_);
  if (host_.IsPresentedBrowserMarked() && omnibox_session_ && hosts_ &&
      hosts_->omnibox_host().NewTabOpensAddressField() && !agentShown) {
    omnibox_session_->ScheduleFocus();
  }
  // A temporary Space handed back during the slide goes now.
  CommitSpaceHandover();
  RefreshLayout();
  // The last frame stopped short of the end: the chrome paints in its place.
  if (window_handle()) InvalidateRect(hwnd_, nullptr, FALSE);
}

void IxoShellWindow::VeilContentForSwitch() {
  // The content slide paints its own pictures; the other layouts would show
  // the native page being re-laid out over the page coming in.
  if (!window_handle() || layout_mode_ == kIxoShellLayoutComfortable || !ShowsInternalPage()) {
    return;
  }
  IxoShellLayout layout;
  ComputeLayout(&layout, false);
  RECT area = layout.content;
  MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&area), 2);
  if (!veil_) veil_ = std::make_unique<IxoRevealVeil>();
  // The window's own picture is enough unless an engine surface lies over
  // the page there: only the screen holds what those draw.
  EngineSurfaceSearch search{&area, false};
  PaneChrome* panes = pane_chrome();
  // A page covering the whole content area, else (a split) the one meeting it.
  HWND child = panes ? panes->PageWindowCovering(area) : nullptr;
  if (!child && panes) child = panes->PaneWindowAt(area);
  while (child && GetParent(child) && GetParent(child) != hwnd_) child = GetParent(child);
  if (child && GetParent(child) == hwnd_) {
    for (HWND above = GetWindow(child, GW_HWNDPREV); above && !search.found;
         above = GetWindow(above, GW_HWNDPREV)) {
      search.found = IsEngineSurfaceWindow(&area, above);
      if (!search.found) EnumChildWindows(above, &FindEngineSurfaceWindow,
                                          reinterpret_cast<LPARAM>(&search));
    }
    if (!search.found) {
      EnumChildWindows(child, &FindEngineSurfaceWindow, reinterpret_cast<LPARAM>(&search));
    }
  }
  veil_->Cover(hwnd_, area, /*fromWindowDc=*/!search.found);
}

void IxoShellWindow::LiftVeil() {
  if (veil_) veil_->Lift();
}

void IxoShellWindow::DidPresentSpace(const std::string& space_id) {
  if (!IsAgentSpaceId(space_id) && !IsIncognitoSpaceId(space_id)) last_user_space_ = space_id;
  CompletePendingReveal(space_id, true);
  EndCreateSpacePreview();
  if (PaneChrome* panes = pane_chrome()) panes->ApplyAll();
  // Leaving or entering a watched agent's Space moves the sidebar's lock.
  SyncAgentLock();
  if (params_.services.spaces && !params_.agent && !closing_ && !IsAgentSpaceId(space_id)) {
    params_.services.spaces->SaveSpace(space_id);
  }
  // The surfaces of the browser left go; the Space shown now may have no
  // side panel, and then its column goes too.
  if (ShellSurfaceServices* surfaces = params_.services.surfaces) {
    surfaces->NoteContentLayoutChanged(params_.shell_id);
    if (sidecar_.open && surfaces->VisiblePanelWindowFor(ActiveBrowserId()) <= 0) {
      SetSurfaceOpen(false);
    }
  }
}

void IxoShellWindow::RevealInSpace(const std::string& space_id, const std::string& item,
                                   const std::string& detail) {
  if (space_id.empty() || detail.empty()) return;
  if (space_id == host_.current_space()) {
    OpenPinned(item, detail);
    return;
  }
  // Shown once that Space is: its browser may arrive only later.
  pending_reveal_ = PendingReveal{space_id, item, detail};
  SwitchSpace(space_id);
  if (pending_reveal_ && host_.current_space() == space_id) {
    CompletePendingReveal(space_id, false);
  }
}

void IxoShellWindow::OpenPinned(const std::string& item, const std::string& detail) {
  if (IxoSidebarViewAccess* view = hosts_ ? hosts_->sidebar_view() : nullptr) {
    view->RevealRow(item, detail);
  }
}

void IxoShellWindow::CompletePendingReveal(const std::string& space_id, bool discard_other) {
  if (!pending_reveal_) return;
  if (pending_reveal_->space != space_id) {
    if (discard_other) pending_reveal_.reset();
    return;
  }
  const PendingReveal reveal = std::move(*pending_reveal_);
  pending_reveal_.reset();
  if (reveal.space == host_.current_space()) OpenPinned(reveal.item, reveal.detail);
}

void IxoShellWindow::OnStatusText(WindowId window, const std::wstring& text) {
  if (params_.agent) return;
  // Only the page shown (or the one that will be) speaks.
  if (ActiveBrowserId() != window) return;
  bubble_->SetText(text);
}

void IxoShellWindow::OnBusyChanged(WindowId window, int32_t value) {
  host_.SetBrowserMarked(window, value != 0);
  // A marked page has no title of its own worth showing.
  RefreshWindowTitle();
  // The performance sidebar shows the marked state.
  if (layout_mode_ == kIxoShellLayoutPerformance) InvalidateModel();
}

void IxoShellWindow::SpaceBrowserChanged(const std::string& space_id, int64_t browser_id) {
  if (params_.services.spaces) params_.services.spaces->NoteSpaceBrowser(space_id, browser_id);
}

void IxoShellWindow::FocusAfterMark() {
  if (!window_handle()) return;
  // The page is hidden: the address field takes the keyboard. Where new tabs
  // open the field themselves it is focused once the messages settle, unless
  // an agent drives what the window shows.
  const bool agent_shows =
      agent_driving_ && (params_.agent || host_.current_space() == temporary_space_id_);
  const bool field_opens = hosts_ && hosts_->omnibox_host().NewTabOpensAddressField();
  focus_in_active_ = false;
  page_panel_had_focus_ = false;
  if (!field_opens || agent_shows) {
    // A window behind another does not take the activation for its field.
    if (GetForegroundWindow() != hwnd_) return;
    // The field in the window, or the floating bar where the field is off
    // screen with the hidden sidebar.
    FocusOmnibox();
    return;
  }
  SetTimer(hwnd_, kTimerFieldFocus, 0, nullptr);
}

bool IxoShellWindow::DeferSpaceRelease(const std::string& space_id) {
  if (!hwnd_ || IsInModalLoop(hwnd_) == 0) return false;
  pending_releases_.push_back(space_id);
  if (window_handle()) PostMessageW(hwnd_, kMsgPumpReleases, 0, 0);
  return true;
}

bool IxoShellWindow::ShowBrowser(WindowId browser, bool activate) {
  // A window opened incognito holds its browser under no Space (an empty id),
  // which is still the Space it shows.
  const auto hosting = std::find_if(host_.spaces().begin(), host_.spaces().end(),
                                    [&](const auto& entry) { return entry.second == browser; });
  if (hosting == host_.spaces().end() || browser < 1) return false;
  const std::string space = hosting->first;
  if (params_.agent || hold_hidden_ || destroying_ || !window_handle()) return true;
  // Its first showing goes through presenting its Space.
  if (host_.IsAdoptedHidden(browser)) return true;
  if (reveal_on_present_) {
    reveal_on_present_ = false;
    ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    if (reveal_insert_after_ && reveal_insert_after_ != hwnd_ && IsWindow(reveal_insert_after_)) {
      SetWindowPos(hwnd_, reveal_insert_after_, 0, 0, 0, 0,
                   SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
      kept_below_ = reveal_insert_after_;
    }
    reveal_insert_after_ = nullptr;
    return true;
  }
  const bool current = browser == host_.current_browser();
  if (activate || (current && !IsWindowVisible(hwnd_) && !IsIconic(hwnd_))) {
    if (!current) PresentSpace(space);
    if (activate) {
      ShowWindow(hwnd_, IsIconic(hwnd_) ? SW_RESTORE : SW_SHOW);
      SetForegroundWindow(hwnd_);
      host_.FocusPresented();
    } else {
      ShowWindow(hwnd_, SW_SHOWNOACTIVATE);
    }
  }
  return true;
}

void IxoShellWindow::HideForGate() {
  // A window already out of sight stays so, and the gate does not bring it back.
  if (closing_ && window_handle() && !hold_hidden_) gate_came_while_closing_ = true;
  if (!window_handle() || closing_ || hold_hidden_ || !IsWindowVisible(hwnd_)) return;
  hold_hidden_ = true;
  // A press on a sidebar row holds the mouse: its drag would go on over the
  // gate, picture and label on screen, and the release would drop the row in
  // the hidden window. It ends with nothing dropped, as a lost capture ends it.
  if (hosts_) hosts_->EndSidebarPress();
  // Every other press the window holds the mouse for (a drag on the media
  // card's timeline or volume slider, of the sidebar's or the sidecar's
  // width, of rows in the bookmark manager over the page) ends as a lost
  // capture ends it: the hidden window kept the mouse, and the drag went on
  // when the window came back.
  const HWND held = GetCapture();
  if (held && (held == hwnd_ || IsChild(hwnd_, held) ||
               (hosts_ && held == hosts_->floating().window()))) {
    ReleaseCapture();
  }
  // The inline New Space form holds the name the ended session typed, and
  // would come back with the window at the next grant. It goes unsubmitted,
  // before the hiding: a hidden form counts as already out of sight.
  CancelCreateSpaceForm();
  ShowWindow(hwnd_, SW_HIDE);
  // Hiding the owner leaves its owned windows on screen: a panel the pointer
  // brought out would show the rows over the gate.
  if (hosts_) hosts_->DestroyFloatingSidebar();
  // The hover cards and previews of a row the pointer rests on are owned
  // popups too, and so is the tooltip.
  if (hosts_) hosts_->CloseSidebarPopups();
  // A Space's card under the pointer goes at the window's next paint, which a
  // hidden window never gets: it goes now.
  if (IxoSpacesStrip* strip = hosts_ ? hosts_->strip() : nullptr) {
    strip->ResetHover("");
    strip->UpdateHoverCard(nullptr);
  }
  // A folder's preview under the pointer stays open while the pointer rests
  // on it; a click there would open its bookmark in the hidden window.
  if (FolderPreviewController* preview = hosts_ ? hosts_->folder_preview() : nullptr) preview->Close();
  // The split chip and the pane grip are owned windows too; the pointer
  // resting on one keeps it up, and it would stay over the gate. A pane drag
  // under way holds the capture and would keep its grip, label and indicator
  // there and apply itself on release: it ends as a lost capture ends it.
  // A pane already taken out waits for its sidebar row no longer: no
  // sidebar drag starts in the hidden window.
  if (split_) {
    split_->grip().End(false);
    split_->grip().EndHandoff();
  }
  HideSplitChrome();
  // So would the floating address bar and the search-tabs panel, their keys
  // loading pages and choosing tabs in this window.
  if (omnibox_session_) omnibox_session_->CloseFloating(/*focusPage=*/false);
  CloseSearchTabsPanelFor(this);
  // A menu of this window (the application menu, a sidebar or chip menu)
  // would stay over the gate, and a pick would act on the signed-out
  // session's window and rows.
  EndMenusOf(hwnd_);
  // So would a question of this window (closing an incognito Space, deleting
  // a Space, the history page's clearing), its answer acting on the hidden
  // window or the signed-out session's data: it ends unanswered.
  CancelPromptsOwnedBy(hwnd_);
  // A save dialog (a screenshot's Save, the editor's export, the bookmarks'
  // export) stays over the gate too, its Save writing the signed-out
  // session's page or bookmarks to disk: it ends as its Cancel would.
  CancelFileDialogsOwnedBy(hwnd_);
  ClosePopupsForGate();
  // The standalone Library has no owner and stays on screen over the gate,
  // its cards and downloads still acting on the signed-out session.
  if (IxoLibraryWindow* library = ActiveLibraryWindow(); library && library->shell() == this) {
    library->Destroy();
  }
  // The download cards are owned popups too; the watch's next tick would hide
  // them, and until then their buttons act on the signed-out session's files.
  if (living_downloads_) living_downloads_->HideAll();
  // The create-Space flyout and the theme panel are owned popups too: a name
  // typed there would make a Space, and a pick would restyle one, of the
  // signed-out session. The panel's own loop ends with it.
  CloseCreateSpaceFlyoutOf(this);
  DismissSpaceThemePanelsOf(this);
  // A capture of this window's page, and the editor holding one, belong to
  // the signed-out session: kept, the picture of its page would come back
  // with the window to whoever is granted access next.
  CancelPageCaptureForWindow(this);
  ScreenshotEditorShellClosed(this);
}

void IxoShellWindow::ClosePopupsForGate() {
  // Each outlives the hidden owner on screen: the switcher held by Ctrl would
  // still walk and switch this window's tabs on release, and the buttons'
  // popovers still take clicks for it. They close with nothing chosen.
  CloseTabSwitcherFor(this);
  const auto ours = [this](IxoPopover* popover) {
    return popover && popover->Hwnd() && GetAncestor(popover->owner(), GA_ROOT) == hwnd_;
  };
  if (IxoExtensionsPopover* open = IxoExtensionsPopover::Current(); ours(open)) open->Dismiss();
  if (IxoDownloadsPopover* open = IxoDownloadsPopover::Current(); ours(open)) open->Dismiss();
  if (IxoArchivePopover* open = IxoArchivePopover::Current(); ours(open)) open->Dismiss();
  // The icon pickers of a Space or a folder run their own loop; closed, the
  // loop ends with nothing chosen instead of restyling a row of the
  // signed-out session.
  std::vector<HWND> pickers;
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM found) -> BOOL {
        wchar_t name[32] = {};
        if (GetClassNameW(window, name, 32) &&
            (wcscmp(name, kSpaceIconPickerClass) == 0 || wcscmp(name, kFolderIconPickerClass) == 0)) {
          reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&pickers));
  for (HWND picker : pickers) {
    const HWND by = GetWindow(picker, GW_OWNER);
    if (by && (by == hwnd_ || GetAncestor(by, GA_ROOTOWNER) == hwnd_)) DestroyWindow(picker);
  }
  // An agent's hand-off question over this window is topmost; its switch
  // would show the agent's Space in the hidden window. It closes as Later does.
  if (AgentHandoffPrompt* handoff = CurrentHandoffPrompt();
      handoff && handoff->Hwnd() && GetWindow(handoff->Hwnd(), GW_OWNER) == hwnd_) {
    handoff->Destroy();
  }
  // The toast is topmost and outlasts the gate's coming; its button (undoing
  // a clear or a save, editing a bookmark, opening the archive) would act on
  // the signed-out session.
  if (Toast* toast = CurrentToast(); ours(toast)) toast->Destroy();
  // An agent's question sits on this window; answered over the gate, the
  // answer would go to the agent from the signed-out session. It waits
  // queued, as with no window to sit on, until a window shows again.
  if (IxoNotificationCards* cards = IxoNotificationCards::Current()) {
    IxoNotificationCardWindow* card = cards->window();
    if (card && card->Hwnd() && card->owner() == hwnd_) DestroyWindow(card->Hwnd());
  }
}

void IxoShellWindow::HideOnce() {
  if (hidden_once_ || !window_handle() || params_.agent) return;
  hidden_once_ = true;
  ShowWindow(hwnd_, SW_HIDE);
}

void IxoShellWindow::Reveal() {
  gate_came_while_closing_ = false;
  if (!hold_hidden_ || !window_handle()) return;
  hold_hidden_ = false;
  ShowWindow(hwnd_, SW_SHOW);
  SetForegroundWindow(hwnd_);
  ApplyLayout();
  if (params_.framework) {
    for (const std::string& space : host_.order()) {
      auto it = host_.spaces().find(space);
      if (it == host_.spaces().end() || it->second < 1) continue;
      params_.framework->Op48(it->second, it->second == host_.current_browser());
    }
  }
  host_.FocusPresented();
}

void IxoShellWindow::KeepBelowRevealTarget() {
  const HWND above = kept_below_;
  if (!above || destroying_ || !window_handle()) return;
  // Taken to the front by the person, or with the other window gone, the
  // window keeps its own place.
  if (GetActiveWindow() == hwnd_ || !IsWindow(above) || !IsWindowVisible(above) ||
      IsIconic(above)) {
    kept_below_ = nullptr;
    return;
  }
  for (HWND w = GetWindow(hwnd_, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT)) {
    if (w != above) continue;
    SetWindowPos(hwnd_, above, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
    return;
  }
}

void IxoShellWindow::PlaceBelow(HWND other) {
  if (!window_handle()) return;
  if (!IsWindowVisible(hwnd_)) {
    reveal_on_present_ = true;
    reveal_insert_after_ = other;
    return;
  }
  if (!other || other == hwnd_ || !IsWindow(other)) return;
  SetWindowPos(hwnd_, other, 0, 0, 0, 0, SWP_NOACTIVATE | SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(other);
}

}  // namespace ixo_client
