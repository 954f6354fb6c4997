// The coordinator's side of Space undo: which shell window an engine window
// belongs to, what undo may read of a shell window, and the operations undo
// asks of the coordinator. The history itself is IxoSpaceUndo's.
#include "ixo_coordinator.h"
#include "ixo_coordinator_toast_palette.h"
#include "ixo_logging.h"
#include "ixo_space_kinds.h"
#include "ixo_toast.h"

namespace ixo_client {

// Built on first use and then kept. Everything here reaches the history through this call, so even
// a query such as CanUndoSpaceEdit creates it.
IxoSpaceUndo& IxoCoordinator::SpaceUndo() {
  if (!space_undo_) {
    space_undo_ = std::make_unique<IxoSpaceUndo>(*this, local_store_, window_cache_,
                                                 services_->space_manager());
  }
  return *space_undo_;
}

bool IxoCoordinator::BeginSpaceUndoGroup(int64_t shell, const char* label,
                                         const std::vector<std::string>& space_ids) {
  return SpaceUndo().BeginGroup(shell, label, space_ids);
}

void IxoCoordinator::EndSpaceUndoGroup(int64_t shell) { SpaceUndo().EndGroup(shell); }

void IxoCoordinator::RecordOpenedTabUndo(WindowId window, int32_t tab) {
  SpaceUndo().RecordOpenedTab(window, tab);
}

// Histories are kept per shell, while menus and shortcuts may know only the engine window, so this
// and the calls below first translate the id. A window that no shell hosts becomes shell 0.
bool IxoCoordinator::CanUndoSpaceEdit(WindowId window) {
  return SpaceUndo().CanApply(ShellIdOfWindow(window), /*redo=*/false);
}

bool IxoCoordinator::CanRedoSpaceEdit(WindowId window) {
  return SpaceUndo().CanApply(ShellIdOfWindow(window), /*redo=*/true);
}

void IxoCoordinator::UndoSpaceEdit(WindowId window) {
  SpaceUndo().Apply(ShellIdOfWindow(window), /*redo=*/false);
}

void IxoCoordinator::RedoSpaceEdit(WindowId window) {
  SpaceUndo().Apply(ShellIdOfWindow(window), /*redo=*/true);
}

std::pair<int, int> IxoCoordinator::SpaceUndoDepths(WindowId window) {
  return SpaceUndo().Depths(ShellIdOfWindow(window));
}

std::vector<std::string> IxoCoordinator::SpaceUndoLabels(WindowId window, bool redo) {
  return SpaceUndo().Labels(ShellIdOfWindow(window), redo);
}

std::wstring IxoCoordinator::SpaceUndoMenuLabel(WindowId window, bool redo) {
  return SpaceUndo().MenuLabel(ShellIdOfWindow(window), redo);
}

bool IxoCoordinator::DeleteSpaceWithUndo(const std::string& space_id) {
  // An incognito Space is closed, never deleted: nothing to undo or report.
  if (IsIncognitoSpaceId(space_id)) {
    std::string profile;
    // Looked up before the close, so the result says whether there was a Space to close.
    const bool exists = services_->space_manager().FindSpace(space_id, &profile);
    windows_.CloseIncognitoSpace(space_id);
    return exists;
  }
  if (!SpaceUndo().DeleteSpaceRecorded(space_id)) return false;
  Track("spaces", "space_deleted", "{}");
  return true;
}

// Copies what undo needs at this moment, so the facts must be fetched again after anything that
// switches Spaces or closes windows. An unknown shell gives nullopt; a closing one is still
// returned, with its flag set.
std::optional<IxoSpaceUndo::ShellFacts> IxoCoordinator::FindShell(int64_t shell) {
  const IxoHostedShell* hosted = shell_table_.Find(shell);
  if (!hosted) return std::nullopt;
  IxoSpaceUndo::ShellFacts facts;
  facts.closing = hosted->closing();
  facts.currentSpaceId = hosted->CurrentSpaceId();
  // Either the window itself or the Space it shows is enough: a normal window showing an incognito
  // Space counts as incognito. The agent flag works the same way.
  facts.incognito = shell_table_.IsIncognito(shell) || IsIncognitoSpaceId(facts.currentSpaceId);
  facts.agentDriven = shell_table_.IsAgent(shell) || IsAgentSpaceId(facts.currentSpaceId);
  facts.hwnd = hosted->window_handle();
  facts.spaceBrowsers = hosted->SpaceBrowsers();
  // The browser of the shown Space is preferred, if its id is positive. With Space "a" shown, {a:
  // 7} gives 7, while {a: 0} or no entry for "a" falls back to ActiveBrowserId().
  auto it = facts.spaceBrowsers.find(facts.currentSpaceId);
  facts.engineWindow = it != facts.spaceBrowsers.end() && it->second > 0
                           ? it->second
                           : hosted->ActiveBrowserId();
  return facts;
}

int64_t IxoCoordinator::ShellIdOfWindow(WindowId window) {
  return shell_table_.IdForKey(window).value_or(0);
}

// The focused window counts only if it is a live shell, neither agent nor incognito. With an
// incognito window focused, the loop matches nothing and the table's first live shell is taken.
int64_t IxoCoordinator::FocusedOrFirstLiveShell() {
  if (const HWND focused = windows_.FocusedShellHwnd()) {
    for (const auto& [id, entry] : shell_table_.shells()) {
      if (entry.agent || entry.incognito || !entry.shell || entry.shell->closing()) continue;
      if (entry.shell->window_handle() == focused) return id;
    }
  }
  return shell_table_.FirstLiveId();
}

void IxoCoordinator::ShowSpaceInWindow(int64_t shell, const std::string& space_id) {
  (void)windows_.ShowSpaceInWindow(shell, space_id, nullptr, nullptr, nullptr);
}

// Moves a tab between two browsers of the same shell, so the target Space must already have a
// browser there; none is created.
void IxoCoordinator::MoveTabToSpace(int64_t shell, WindowId window, TabId tab,
                                    const std::string& space_id) {
  const IxoHostedShell* hosted = shell_table_.Find(shell);
  if (!framework_ || !hosted) return;
  const std::map<std::string, WindowId> browsers = hosted->SpaceBrowsers();
  auto it = browsers.find(space_id);
  // The three cases are no browser for the Space, one without a valid id, and a tab that is
  // already in the target window.
  if (it == browsers.end() || it->second <= 0 || it->second == window) {
    LOG(WARNING) << "[IxoClient] undo: no browser of Space " << space_id << " for tab " << tab;
    return;
  }
  // The tab leaves one window and enters another, so both cached snapshots are out of date after a
  // successful move. A refused move changes neither.
  if (framework_->MoveTab(window, tab, it->second)) {
    window_cache_.Refresh(framework_, window);
    window_cache_.Refresh(framework_, it->second);
  }
}

// Shell windows are notified before the listeners. NotifyShells is the variant for changes that
// leave the saved rows alone.
void IxoCoordinator::NotifyRowsChanged() {
  NotifyCallbacks(shell_table_.shells());
  NotifyListeners(kEventSavedRows);
}

void IxoCoordinator::NotifyShells() { NotifyCallbacks(shell_table_.shells()); }

// Spaces brought back by undo are announced as an added-or-removed change, so the usual reactions
// to that run for them too.
void IxoCoordinator::SpacesRecreated() {
  reactions_.OnSpacesChanged(SpacesObserver::kAddedOrRemoved);
}

// Does nothing if the shell or its window handle is gone, because the toast needs a window to
// stand over.
void IxoCoordinator::ShowUndoToast(int64_t shell, const std::wstring& title, int duration_ms) {
  const IxoHostedShell* hosted = shell_table_.Find(shell);
  if (hosted && hosted->window_handle()) {
    const IxoPalette palette = ShellToastPalette(*services_, preferences_, *hosted);
    ShowToast(hosted->window_handle(), &palette, title, std::wstring(), duration_ms);
  }
}

}  // namespace ixo_client
