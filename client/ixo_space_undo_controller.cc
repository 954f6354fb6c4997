// The Space undo's owner: which shell window an engine window belongs to,
// what undo may read of a shell window, and the operations undo asks of the
// rest of the client. The history itself is IxoSpaceUndo's.
#include "ixo_space_undo_controller.h"

#include <map>

#include "ixo_coordinator_context.h"
#include "ixo_coordinator_reactions.h"
#include "ixo_coordinator_events.h"
#include "ixo_coordinator_toast_palette.h"
#include "ixo_logging.h"
#include "ixo_neighbour_services.h"
#include "ixo_shell_table.h"
#include "ixo_space_kinds.h"
#include "ixo_tab_clearing_controller.h"
#include "ixo_toast.h"
#include "ixo_windows_controller.h"

namespace ixo_client {

IxoSpaceUndo& IxoSpaceUndoController::history() {
  if (!history_) {
    history_ = std::make_unique<IxoSpaceUndo>(*this, context_.local_store, context_.window_cache,
                                              context_.services.space_manager());
  }
  return *history_;
}

bool IxoSpaceUndoController::BeginGroup(int64_t shell, const char* label,
                                        const std::vector<std::string>& space_ids) {
  return history().BeginGroup(shell, label, space_ids);
}

void IxoSpaceUndoController::EndGroup(int64_t shell) { history().EndGroup(shell); }

bool IxoSpaceUndoController::RecordOpenedTab(WindowId window, TabId tab) {
  return history().RecordOpenedTab(window, tab);
}

void IxoSpaceUndoController::NoteOpenedTabUrls(const ixo_framework::WindowSnapshot& snapshot) {
  if (history_) history_->NoteOpenedTabUrls(snapshot);
}

void IxoSpaceUndoController::ForgetShell(int64_t shell) {
  if (history_) history_->ForgetShell(shell);
}

void IxoSpaceUndoController::ForgetAllShells() {
  if (history_) history_->ForgetAllShells();
}

void IxoSpaceUndoController::ForgetSpace(const std::string& space_id) {
  if (history_) history_->RemoveSpace(space_id);
}

bool IxoSpaceUndoController::CanUndo(WindowId window) {
  return history().CanApply(ShellIdOfWindow(window), /*redo=*/false);
}

bool IxoSpaceUndoController::CanRedo(WindowId window) {
  return history().CanApply(ShellIdOfWindow(window), /*redo=*/true);
}

void IxoSpaceUndoController::Undo(WindowId window) {
  history().Apply(ShellIdOfWindow(window), /*redo=*/false);
}

void IxoSpaceUndoController::Redo(WindowId window) {
  history().Apply(ShellIdOfWindow(window), /*redo=*/true);
}

std::pair<int, int> IxoSpaceUndoController::Depths(WindowId window) {
  return history().Depths(ShellIdOfWindow(window));
}

std::vector<std::string> IxoSpaceUndoController::Labels(WindowId window, bool redo) {
  return history().Labels(ShellIdOfWindow(window), redo);
}

std::wstring IxoSpaceUndoController::MenuLabel(WindowId window, bool redo) {
  return history().MenuLabel(ShellIdOfWindow(window), redo);
}

bool IxoSpaceUndoController::DeleteSpace(const std::string& space_id) {
  // An incognito Space is closed, never deleted: nothing to undo or report.
  if (IsIncognitoSpaceId(space_id)) {
    std::string profile;
    const bool exists = context_.services.space_manager().FindSpace(space_id, &profile);
    windows_.CloseIncognitoSpace(space_id);
    return exists;
  }
  if (!history().DeleteSpaceRecorded(space_id)) return false;
  host_.Track("spaces", "space_deleted", "{}");
  return true;
}

ixo_framework::IxoFramework* IxoSpaceUndoController::UndoFramework() { return context_.framework; }

std::optional<IxoSpaceUndo::ShellFacts> IxoSpaceUndoController::FindShell(int64_t shell) {
  const ShellTable& table = context_.shell_table;
  const IxoHostedShell* hosted = table.Find(shell);
  if (!hosted) return std::nullopt;
  IxoSpaceUndo::ShellFacts facts;
  facts.closing = hosted->closing();
  facts.currentSpaceId = hosted->CurrentSpaceId();
  facts.incognito = table.IsIncognito(shell) || IsIncognitoSpaceId(facts.currentSpaceId);
  facts.agentDriven = hosted->IsAgentDriven();
  facts.hwnd = hosted->window_handle();
  facts.spaceBrowsers = hosted->SpaceBrowsers();
  auto it = facts.spaceBrowsers.find(facts.currentSpaceId);
  facts.engineWindow = it != facts.spaceBrowsers.end() && it->second > 0
                           ? it->second
                           : hosted->ActiveBrowserId();
  return facts;
}

int64_t IxoSpaceUndoController::ShellIdOfWindow(WindowId window) {
  return context_.shell_table.IdForKey(window).value_or(0);
}

int64_t IxoSpaceUndoController::FocusedOrFirstLiveShell() {
  // Among the user's windows (neither agent nor incognito): a deletion made
  // while an agent's or a private window has the focus still files its entry
  // where the user can undo it. A closing window is taken as found; the
  // recorder then refuses it.
  const ShellTable& table = context_.shell_table;
  const HWND focused = windows_.FocusedShellHwnd();
  int64_t first = 0;
  for (const auto& [id, entry] : table.shells()) {
    if (!entry.shell || table.IsAgent(id) || table.IsIncognito(id)) continue;
    if (focused && entry.shell->window_handle() == focused) return id;
    if (first == 0) first = id;
  }
  return first;
}

IxoSpaceUndoController::WindowId IxoSpaceUndoController::EngineWindowForSpace(
    const std::string& space_id) {
  return windows_.EngineWindowForSpace(space_id);
}

void IxoSpaceUndoController::ShowSpaceInWindow(int64_t shell, const std::string& space_id) {
  (void)windows_.ShowSpaceInWindow(shell, space_id, nullptr, nullptr, nullptr);
}

void IxoSpaceUndoController::MoveTabToSpace(int64_t shell, WindowId window, TabId tab,
                                            const std::string& space_id) {
  ixo_framework::IxoFramework* framework = context_.framework;
  const IxoHostedShell* hosted = context_.shell_table.Find(shell);
  if (!framework || !hosted) return;
  const std::map<std::string, WindowId> browsers = hosted->SpaceBrowsers();
  auto it = browsers.find(space_id);
  if (it == browsers.end() || it->second <= 0 || it->second == window) {
    LOG(WARNING) << "[IxoClient] undo: no browser of Space " << space_id << " for tab " << tab;
    return;
  }
  if (framework->MoveTab(window, tab, it->second)) {
    context_.window_cache.Refresh(framework, window);
    context_.window_cache.Refresh(framework, it->second);
  }
}

void IxoSpaceUndoController::NotifyRowsChanged() {
  NotifyCallbacks(context_.shell_table.shells());
  host_.NotifyListeners(kEventSavedRows);
}

void IxoSpaceUndoController::NotifyShells() { NotifyCallbacks(context_.shell_table.shells()); }

std::string IxoSpaceUndoController::CreateSpaceInBackground(int64_t shell,
                                                           const NewSpaceFields& fields) {
  return windows_.CreateSpaceInBackground(shell, fields, "undo");
}

void IxoSpaceUndoController::AddUrlRule(const std::string& space_id,
                                        const SpaceUrlRuleRecord& rule) {
  context_.services.url_rule_router().AddRule(space_id, rule.host, rule.pathPrefix.value_or(""),
                                              rule.ask);
}

void IxoSpaceUndoController::SpacesRecreated() {
  reactions_.OnSpacesChanged(SpacesObserver::kAddedOrRemoved);
}

void IxoSpaceUndoController::ShowUndoToast(int64_t shell, const std::wstring& title,
                                           int duration_ms) {
  const IxoHostedShell* hosted = context_.shell_table.Find(shell);
  if (hosted && hosted->window_handle()) {
    const IxoPalette palette = ShellToastPalette(context_.services, context_.preferences, *hosted);
    ShowToast(hosted->window_handle(), &palette, title, std::wstring(), duration_ms);
  }
}

bool IxoSpaceUndoController::UndoClearRecord(SpaceUndoSnapshot& entry, SpaceUndoIdMap& ids) {
  return clearing_.UndoClearRecord(entry, ids);
}

bool IxoSpaceUndoController::RedoClearRecord(SpaceUndoSnapshot& entry) {
  return clearing_.RedoClearRecord(entry);
}

bool IxoSpaceUndoController::IsRestoringTabs(WindowId window) {
  return clearing_.IsRestoringTabs(window);
}

}  // namespace ixo_client
