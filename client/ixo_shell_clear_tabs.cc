/*
 * Decides when the clear-tabs button and the Alt highlight show, and applies changes to the
 * sidebar view with the repaints they need. Two pure functions make the decisions; the window's
 * methods gather their inputs and act only on a difference from the stored state. A press on the
 * button starts an animation, and the tabs are cleared from its end callback. clearTabsAnimation_
 * ties these together: 0 is idle, -1 is starting, and another value is the animator's id.
 */
#include "ixo_shell_clear_tabs.h"

#include <algorithm>

#include "ixo_animator.h"
#include "ixo_engine_window_cache.h"
#include "ixo_keyboard_hook_access.h"
#include "ixo_shell_callbacks.h"
#include "ixo_shell_tab_placement.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_shell_window_hosts.h"

namespace ixo_client {

bool ClearTabsButtonShown(const ClearTabsButtonInputs& in, bool current,
                          const std::function<bool(int64_t)>& canClear) {
  if (in.closing) return current;
  // Comes before the pointer test, so the button stays while its sweep plays even if the pointer
  // leaves the sidebar.
  if (in.sweepPlaying) return true;
  if (!in.pointerOverSidebar || in.agentDriven || in.browser <= 0) return false;
  return canClear && canClear(in.browser);
}

int AltHoverCandidate(const HoverTarget& hovered, bool altDown,
                      const std::vector<SidebarTabRow>& rows,
                      const std::function<bool(int tabId)>& sharesBoundItem) {
  if (!altDown || hovered.kind != kSidebarElementTabRow || hovered.index < 0 ||
      hovered.index >= static_cast<int>(rows.size())) {
    return -1;
  }
  const SidebarTabRow& row = rows[hovered.index];
  // Besides ruling out rows without a split, this guarantees the first pane that the next line
  // reads.
  if (row.split < 0 || row.panes.empty()) return -1;
  if (sharesBoundItem && sharesBoundItem(row.panes.front().tabId)) return -1;
  return hovered.index;
}

// --- The shell window's side -------------------------------------------------

bool IxoShellWindowHosts::TabSharesBoundItem(int tabId) {
  // Finds the split entry holding the tab and answers true if any of its members, the tab itself
  // included, is bound.
  const int64_t browser = ActiveBrowserId();
  if (!params_.cache || browser <= 0 || tabId <= 0) return false;
  const WindowSnapshotSplit* entry = params_.cache->FindEntryForTab(browser, tabId);
  if (!entry) return false;
  std::vector<int32_t> members = entry->pane_tabs;
  // An entry without a pane list still names its two tabs as primary and secondary.
  if (members.empty()) members = {entry->primary_tab, entry->secondary_tab};
  for (const int32_t member : members) {
    const WindowSnapshotTab* tab = params_.cache->FindTab(browser, member);
    if (tab && IsBoundTab(*tab)) return true;
  }
  return false;
}

void IxoShellWindowHosts::UpdateClearTabsButton() {
  if (!view_) return;
  ClearTabsButtonInputs in;
  in.closing = shell_.closing();
  in.sweepPlaying = clearTabsAnimation_ != 0;
  in.pointerOverSidebar = pointerInSidebar_;
  in.agentDriven = shell_.IsAgentDriven();
  in.browser = ActiveBrowserId();
  ShellCommandsHost* commands = shell_.commands();
  const bool shown = ClearTabsButtonShown(in, clearTabsShown_, [commands](int64_t browser) {
    return commands && commands->CanClearTabs(browser);
  });
  // Hover updates that change nothing stop here, without a repaint.
  if (shown == clearTabsShown_) return;
  // The button's rectangle is empty while it is hidden: repaint both sides.
  const RECT before = view_->ClearTabsRect();
  clearTabsShown_ = shown;
  view_->SetClearTabsButton(shown);
  // The separator's line stops short of the button while it shows: its whole
  // run across the row repaints with it.
  const RECT row = sidebarHost_.SidebarRects().separatorRow;
  for (RECT r : {before, view_->ClearTabsRect()}) {
    // A button at 200 to 230 beside a row at 12 to 196 repaints 12 to 230. An empty rectangle must
    // not be widened, or it would no longer count as hidden in InvalidateClearTabsButton.
    if (r.right > r.left && row.right > row.left) {
      r.left = std::min(r.left, row.left);
      r.right = std::max(r.right, row.right);
    }
    InvalidateClearTabsButton(r);
  }
}

void IxoShellWindowHosts::InvalidateClearTabsButton(RECT r) {
  if (r.right > r.left && hwnd_) {
    InflateRect(&r, Scale(2), Scale(2));
    InvalidateRect(hwnd_, &r, FALSE);
  }
  // The floating panel draws the control where its own layout puts it.
  if (floating_.window()) InvalidateRect(floating_.window(), nullptr, FALSE);
}

void IxoShellWindowHosts::UpdateAltHoverRow(bool altDown) {
  if (!view_) return;
  const int row = AltHoverCandidate(tracker_.target(), altDown, view_->TabRows(),
                                    [this](int tab) { return TabSharesBoundItem(tab); });
  const bool changed = view_->SetAltHoverRow(row, lastPointer_);
  if (row >= 0 && changed) {
    // The Alt that highlights a row must not open the menu bar on release.
    if (ShellCommandsHost* commands = shell_.commands()) {
      if (IxoKeyboardHookAccess* hook = commands->CancelLoneAlt()) hook->CancelAltTap();
    }
  }
  if (changed && hwnd_) {
    // When the highlight goes away, row is -1 and the previously highlighted row is the one to
    // repaint. The rows may have been rebuilt since, hence the bounds check.
    const int index = row >= 0 ? row : altHoverRow_;
    const auto& rows = view_->TabRows();
    RECT r = index >= 0 && index < static_cast<int>(rows.size()) ? rows[index].rect : RECT{};
    if (!IsRectEmpty(&r)) {
      InflateRect(&r, Scale(2), Scale(2));
      InvalidateRect(hwnd_, &r, FALSE);
    }
  }
  // Stored only after the repaint above, which still needs the previous row.
  altHoverRow_ = row;
  RefreshTooltip();
}

bool IxoShellWindowHosts::ClearTabsPressed(POINT client) {
  if (!view_ || !clearTabsShown_) return false;
  const RECT button = view_->ClearTabsRect();
  if (PtInRect(&button, client) == FALSE) return false;
  // A press in the sidebar ends its keyboard navigation first, this one too.
  view_->LeaveKeyboardFocus();
  // During a running sweep this does nothing, yet the press still counts as handled.
  PlayClearTabs();
  return true;
}

void IxoShellWindowHosts::PlayClearTabs() {
  const int64_t browser = ActiveBrowserId();
  if (clearTabsAnimation_ != 0 || browser == 0 || !hwnd_) return;
  // Marked playing before the first step, which may come at once.
  clearTabsAnimation_ = -1;
  const int id = IxoAnimator::Current().Start(
      hwnd_, kClearTabsMs, kLinear,
      [this](double progress, RECT*) {
        // The state is a local copy for the frame helper; only its progress is carried on to the
        // view.
        ClearTabsState state{-1, clearTabsAnimation_};
        ClearTabsFrame(&state, progress);
        if (!view_) return;
        view_->SetClearTabsProgress(state.progress);
        InvalidateClearTabsButton(view_->ClearTabsRect());
      },
      [this, browser] {
        // Works on the browser captured at the press, even if another one is active when the sweep
        // ends.
        ClearTabsState state{-1, clearTabsAnimation_};
        ShellCommandsHost* commands = shell_.commands();
        ClearTabsDoneContext context;
        // A close only asked for may yet be refused; the sweep still clears.
        context.destroying = shell_.destroying();
        context.agentDriven = shell_.IsAgentDriven();
        // Asked again at the end, because the answer may have changed during the sweep.
        context.canClear = [commands, browser] {
          return commands && commands->CanClearTabs(browser);
        };
        context.clear = [commands, browser] { commands->ClearAllTabs(browser); };
        context.refreshButton = [this] {
          // Must come before UpdateClearTabsButton, which would otherwise see a sweep still
          // playing and keep the button shown.
          clearTabsAnimation_ = 0;
          if (view_) view_->SetClearTabsProgress(-1);
          UpdateClearTabsButton();
          if (view_) InvalidateClearTabsButton(view_->ClearTabsRect());
        };
        ClearTabsDone(&state, context);
        // Also covers an end that did not run refreshButton; a value other than 0 would block the
        // next sweep.
        clearTabsAnimation_ = 0;
      });
  // 0: the sweep finished at once and its end already ran.
  if (clearTabsAnimation_ != 0) clearTabsAnimation_ = id;
}

}  // namespace ixo_client
