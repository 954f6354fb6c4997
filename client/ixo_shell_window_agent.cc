// Agent windows and temporary Spaces: an agent's browser lent to a user window
// for watching and handed back, the agent-driven state that locks page
// operations, and showing an agent window over the user's window. The agent
// Space manager that calls these waits for the agent control server.
#include "ixo_shell_window.h"

#include <algorithm>
#include <utility>

#include "ixo_shell_window_hosts.h"
#include "ixo_space_kinds.h"

namespace ixo_client {

bool IxoShellWindow::IsAgentDriven() const {
  if (!agent_driving_) return false;
  if (params_.agent) return true;
  return !temporary_space_id_.empty() && host_.current_space() == temporary_space_id_;
}

void IxoShellWindow::SetAgentDriving(bool driving) {
  if (!params_.agent && temporary_task_id_.empty()) return;
  if (driving == agent_driving_) return;
  agent_driving_ = driving;
  SyncAgentLock();
  InvalidateModel();
}

void IxoShellWindow::SyncAgentLock() {
  // The sidebar takes no input while an agent drives what the window shows.
  if (IxoSidebarViewAccess* view = hosts_ ? hosts_->sidebar_view() : nullptr) {
    view->SetAgentLock(IsAgentDriven());
  }
}

void IxoShellWindow::BeginTemporarySpace(const std::string& space_id,
                                         ixo_framework::WindowId browser, HWND handle,
                                         const AgentSpaceSummary& summary) {
  CommitSpaceHandover();
  if (!temporary_task_id_.empty()) {
    // Watching another task: the previous browser goes back after the slide.
    return_task_id_ = temporary_task_id_;
    return_space_id_ = temporary_space_id_;
    temporary_task_id_ = summary.taskId;
    temporary_space_id_ = space_id;
    PresentQuietly(space_id, browser, handle);
    if (!IsSlideActive()) CommitSpaceHandover();
  } else {
    space_before_temporary_ = host_.current_space();
    temporary_task_id_ = summary.taskId;
    temporary_space_id_ = space_id;
    PresentQuietly(space_id, browser, handle);
  }
  RefreshLayout();
  InvalidateModel();
}

void IxoShellWindow::PresentQuietly(const std::string& space_id, ixo_framework::WindowId browser,
                                    HWND handle) {
  // The agent's browser is only lent: the coordinator keeps it as the agent
  // Space's, not as a Space browser of this window.
  host_.AddSpace(space_id, browser, handle, /*present=*/true, /*quiet=*/true);
}

void IxoShellWindow::EndTemporarySpace(const std::string& return_to) {
  if (temporary_task_id_.empty()) return;
  CommitSpaceHandover();
  const std::string target = UserSpaceAfterWatch(return_to);
  if (!target.empty() && target != host_.current_space()) host_.Present(target);
  return_task_id_ = temporary_task_id_;
  return_space_id_ = temporary_space_id_;
  temporary_task_id_.clear();
  temporary_space_id_.clear();
  space_before_temporary_.clear();
  agent_driving_ = false;
  SyncAgentLock();
  if (!IsSlideActive()) CommitSpaceHandover();
  RefreshLayout();
  InvalidateModel();
}

std::string IxoShellWindow::UserSpaceAfterWatch(const std::string& return_to) const {
  const auto usable = [this](const std::string& id) {
    return !id.empty() && host_.spaces().count(id) && !IsAgentSpaceId(id);
  };
  if (usable(return_to)) return return_to;
  if (usable(space_before_temporary_)) return space_before_temporary_;
  const std::vector<std::string>& order = host_.order();
  auto first = std::find_if(order.begin(), order.end(),
                            [](const std::string& id) { return !IsAgentSpaceId(id); });
  return first != order.end() ? *first : space_before_temporary_;
}

void IxoShellWindow::PresentOwnSpaceAfterVeto() {
  if (host_.presented_handle() || !temporary_task_id_.empty()) return;
  const std::string target = UserSpaceAfterWatch(std::string());
  space_before_temporary_.clear();
  if (!target.empty()) host_.Present(target);
}

void IxoShellWindow::GiveBackLentBrowsers() {
  CommitSpaceHandover();
  if (temporary_space_id_.empty()) return;
  return_task_id_ = std::exchange(temporary_task_id_, std::string());
  return_space_id_ = std::exchange(temporary_space_id_, std::string());
  CommitSpaceHandover();
}

void IxoShellWindow::CommitSpaceHandover() {
  if (return_space_id_.empty()) return;
  const std::string space = return_space_id_;
  return_space_id_.clear();
  return_task_id_.clear();
  HWND handle = host_.Detach(space);
  if (!handle) return;
  if (params_.services.presentation) {
    params_.services.presentation->HandOverSpaceWindow(space, handle);
  }
  // Nobody took it: it must not go down with this window.
  if (IsWindow(handle) && hwnd_ && GetParent(handle) == hwnd_) ReturnWindowToDesktop(handle);
  // The Space it showed has left the window's chrome.
  InvalidateModel();
}

void IxoShellWindow::ShowAgentWindow(bool show, const RECT* over, HWND owner) {
  if (!params_.agent || !window_handle() || show == agent_window_shown_) return;
  agent_window_shown_ = show;
  // Its own moves: a DPI change on the way keeps the size it has.
  const bool before = std::exchange(programmatic_move_, true);
  if (!show) {
    SetWindowPos(hwnd_, HWND_BOTTOM, -32000, -32000, 0, 0, SWP_NOACTIVATE | SWP_NOSIZE);
    SetWindowLongPtrW(hwnd_, GWLP_HWNDPARENT, 0);
    programmatic_move_ = before;
    return;
  }
  if (over) {
    SetWindowLongPtrW(hwnd_, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(owner));
    SetWindowPos(hwnd_, HWND_TOP, over->left, over->top, over->right - over->left,
                 over->bottom - over->top, SWP_SHOWWINDOW);
  } else {
    RECT window{};
    GetWindowRect(hwnd_, &window);
    const int w = window.right - window.left, h = window.bottom - window.top;
    int x = 120, y = 80;
    RECT work{};
    if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) {
      x = work.left + std::max(0, static_cast<int>(work.right - work.left - w) / 2);
      y = work.top + std::max(0, static_cast<int>(work.bottom - work.top - h) / 3);
    }
    SetWindowPos(hwnd_, HWND_TOP, x, y, 0, 0, SWP_SHOWWINDOW | SWP_NOSIZE);
  }
  programmatic_move_ = before;
  SetForegroundWindow(hwnd_);
}

HWND IxoShellWindow::ReleaseAgentBrowser() {
  if (!params_.agent) return nullptr;
  return host_.ReleasePresented();
}

void IxoShellWindow::TakeBackAgentBrowser(HWND handle) {
  if (!params_.agent) return;
  host_.AttachPresented(handle);
}

void IxoShellWindow::ForegroundUnlessAgent(bool skip) {
  if (params_.agent || skip || !window_handle()) return;
  SetForegroundWindow(hwnd_);
}

HWND IxoShellWindow::DetachAgentBrowser(bool /*reuse*/, HWND /*target*/) {
  return ReleaseAgentBrowser();
}

void IxoShellWindow::AdoptAgentBrowser(const std::string& space_id, ixo_framework::WindowId window,
                                       HWND browser, const std::string& task_id) {
  AgentSpaceSummary summary;
  summary.taskId = task_id;
  summary.spaceId = space_id;
  BeginTemporarySpace(space_id, window, browser, summary);
}

void IxoShellWindow::ReturnAgentBrowser(const std::string& restore_space_id) {
  if (temporary_task_id_.empty()) return;
  EndTemporarySpace(restore_space_id);
}

}  // namespace ixo_client
