// Space gestures: the mouse's side buttons over the sidebar, Shift+wheel and
// the touchpad's sideways swipe, all ending in a switch to the neighbouring
// Space of the window's list.
#include "ixo_shell_window.h"

#include <algorithm>
#include <cstdlib>

#include <windowsx.h>

#include "ixo_shell_window_hosts.h"
#include "ixo_space_kinds.h"

namespace ixo_client {
namespace {

bool Inside(const RECT& r, POINT p) { return PtInRect(&r, p) != FALSE; }

// The first event of a swipe in the comfortable layout goes to the tabs
// under the pointer; a gesture they scroll by is not a Space swipe.
struct SwipeClaim {
  IxoSidebarViewAccess* view;
  POINT point;
};

bool SidebarClaimsSwipe(void* context, bool, int32_t delta, int64_t) {
  const auto* claim = static_cast<const SwipeClaim*>(context);
  return claim->view && claim->view->ScrollBy(claim->point, -delta);
}

bool NoAltOrWinkeyHeld() {
  return GetKeyState(VK_MENU) >= 0 && GetKeyState(VK_LWIN) >= 0 && GetKeyState(VK_RWIN) >= 0;
}

}  // namespace

bool IxoShellWindow::StripSwitchPending() {
  IxoSpacesStrip* strip = hosts_ ? hosts_->strip() : nullptr;
  return strip && (strip->swapStart() != 0 || strip->commitPending());
}

bool IxoShellWindow::RefusesSpaceGestures() {
  return params_.agent || IsIncognito() || IsIncognitoSpaceId(host_.current_space()) ||
         StripSwitchPending();
}

bool IxoShellWindow::SwitchSpaceBy(int step) {
  // A switch still on its way is not overtaken by a second one.
  if (RefusesSpaceGestures()) return false;
  std::vector<std::string> list;
  if (params_.services.spaces) params_.services.spaces->ListSpaceIds(&list);
  if (params_.services.presentation) {
    std::vector<AgentSpaceSummary> agents;
    params_.services.presentation->AgentSummaries(&agents, params_.shell_id);
    for (const AgentSpaceSummary& summary : agents) list.push_back(summary.spaceId);
  }
  const auto found = std::find(list.begin(), list.end(), host_.current_space());
  if (found == list.end()) return true;
  const long target = (found - list.begin()) + step;
  // At either end the list does not wrap round.
  if (target < 0 || target >= static_cast<long>(list.size())) {
    // The strip shakes at its end instead.
    if (hosts_ && hosts_->strip()) hosts_->strip()->BeginBounce(step > 0);
    return true;
  }
  SwitchSpace(list[static_cast<size_t>(target)]);
  return true;
}

bool IxoShellWindow::IsInSideButtonArea(POINT client) {
  if (layout_mode_ == kIxoShellLayoutComfortable) return false;
  IxoShellLayout layout;
  ComputeLayout(&layout, false);
  return Inside(layout.sidebar, client);
}

bool IxoShellWindow::OnSideButton(POINT client, bool forward, bool anywhere) {
  // Away from the sidebar the page keeps the buttons.
  if (layout_mode_ == kIxoShellLayoutComfortable) return false;
  if (!anywhere && !IsInSideButtonArea(client)) return false;
  return SwitchSpaceBy(forward ? 1 : -1);
}

bool IxoShellWindow::IsInSwipeArea(POINT client, bool fromFloatingSidebar) {
  IxoShellLayout layout;
  if (layout_mode_ == kIxoShellLayoutComfortable) {
    if (fromFloatingSidebar) return false;
    ComputeLayout(&layout, true);
    return Inside(layout.titleBand, client) && !Inside(layout.minimize, client) &&
           !Inside(layout.maximize, client) && !Inside(layout.close, client);
  }
  ComputeLayout(&layout, true);
  if (Inside(layout.miniPlayer, client)) return false;
  if (fromFloatingSidebar) return true;
  IxoShellLayout fixed;
  ComputeLayout(&fixed, false);
  return Inside(fixed.sidebar, client);
}

// The floating panel has checked Shift alone among its message's keys.
bool IxoShellWindow::OnShiftWheel(POINT client, int delta, bool fromFloatingSidebar) {
  const bool shiftOnly = fromFloatingSidebar ? NoAltOrWinkeyHeld() : wheel_shift_only_;
  if (!shiftOnly || delta == 0 || RefusesSpaceGestures() ||
      (agent_driving_ && !temporary_space_id_.empty() &&
       host_.current_space() == temporary_space_id_) ||
      !IsInSwipeArea(client, fromFloatingSidebar)) {
    shift_wheel_total_ = 0;
    return false;
  }
  if (IsSpaceTransitionActive()) {
    shift_wheel_total_ = 0;
    return true;
  }
  // A turn the other way starts the count again.
  if ((delta > 0) != (shift_wheel_total_ > 0) && shift_wheel_total_ != 0) {
    shift_wheel_total_ = delta;
  } else {
    shift_wheel_total_ += delta;
  }
  if (std::abs(shift_wheel_total_) >= WHEEL_DELTA) {
    const int total = shift_wheel_total_;
    shift_wheel_total_ = 0;
    // Rolling away from the user goes to the previous Space.
    SwitchSpaceBy(total > 0 ? -1 : 1);
  }
  return true;
}

bool IxoShellWindow::OnSwipeWheel(POINT client, bool horizontal, int delta,
                                  bool fromFloatingSidebar) {
  if (RefusesSpaceGestures() ||
      (agent_driving_ && !temporary_space_id_.empty() &&
       host_.current_space() == temporary_space_id_)) {
    swipe_.Reset();
    return false;
  }
  double extent = sidebar_width_;
  if (layout_mode_ == kIxoShellLayoutComfortable) {
    IxoShellLayout layout;
    ComputeLayout(&layout, true);
    extent = static_cast<double>(layout.window.right - layout.window.left) * 96 /
             (dpi_ > 0 ? dpi_ : 96);
  }
  if (!IsInSwipeArea(client, fromFloatingSidebar)) {
    return swipe_.state() == SpaceSwipeRecognizer::kTracking;
  }
  SwipeClaim claim{hosts_ ? hosts_->sidebar_view() : nullptr, client};
  const bool comfortable = layout_mode_ == kIxoShellLayoutComfortable;
  const int32_t result = swipe_.OnWheel(horizontal, delta, GetMessageTime(), extent,
                                        comfortable ? &SidebarClaimsSwipe : nullptr,
                                        comfortable ? &claim : nullptr);
  if (result == SpaceSwipeRecognizer::kCommitForward ||
      result == SpaceSwipeRecognizer::kCommitBackward) {
    if (!IsSpaceTransitionActive()) {
      SwitchSpaceBy(result == SpaceSwipeRecognizer::kCommitForward ? 1 : -1);
    }
    return true;
  }
  return result != SpaceSwipeRecognizer::kNotHandled;
}

bool IxoShellWindow::OnWheelMessage(UINT msg, WPARAM wp, LPARAM lp) {
  if (hosts_) hosts_->CancelTooltip();
  POINT point{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  ScreenToClient(hwnd_, &point);
  const int delta = GET_WHEEL_DELTA_WPARAM(wp);
  if (msg == WM_MOUSEHWHEEL) {
    // Tabs side by side scroll the way the wheel tilts, as during a swipe.
    return OnSwipeWheel(point, true, delta, false) ||
           (layout_mode_ == kIxoShellLayoutComfortable && hosts_ &&
            hosts_->ScrollSidebarAt(point, -delta));
  }
  const WORD keys = GET_KEYSTATE_WPARAM(wp);
  wheel_shift_only_ = (keys & MK_SHIFT) && !(keys & MK_CONTROL) && NoAltOrWinkeyHeld();
  const bool shifted = OnShiftWheel(point, delta, false);
  wheel_shift_only_ = false;
  return shifted || OnSwipeWheel(point, false, delta, false) ||
         (hosts_ && hosts_->ScrollSidebarAt(point, delta));
}

}  // namespace ixo_client
