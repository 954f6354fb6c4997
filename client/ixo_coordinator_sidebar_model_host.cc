// The coordinator as its shell windows' sidebar model host: the slots with a
// coordinator method of the same name are that method; these are the rest.
#include "ixo_coordinator.h"
#include "ixo_shell_surface_services.h"

#include <utility>

namespace ixo_client {

bool IxoCoordinator::ReaderOfferable(WindowId window, TabId tab) {
  ShellSurfaceServices* reader = services_->surfaces().shell_surfaces();
  const WindowSnapshotTab* cached = window_cache_.FindTab(window, tab);
  return reader && cached && reader->IsReaderOfferable(tab, cached->url);
}

ixo_framework::TabId IxoCoordinator::ReaderTab(WindowId window) {
  const WindowSnapshot* snapshot = window_cache_.Find(window);
  if (!snapshot) return 0;
  for (const WindowSnapshotTab& tab : snapshot->tabs) {
    if (tab.reader_surface) return tab.tab_id;
  }
  return 0;
}

void IxoCoordinator::ToggleReader(WindowId window, TabId tab) {
  ShellSurfaceServices* reader = services_->surfaces().shell_surfaces();
  const WindowSnapshotTab* cached = window_cache_.FindTab(window, tab);
  if (reader && cached) reader->ToggleReaderView(tab, cached->url, "sidebar");
}

void IxoCoordinator::ToggleSidecar(WindowId, TabId tab) {
  services_->surfaces().ToggleSidecarPane(tab);
}

bool IxoCoordinator::CanSaveForLater(WindowId, TabId tab) {
  return services_->folio().CanSave(tab);
}

void IxoCoordinator::SaveForLater(WindowId, TabId tab) { services_->folio().SaveTab(tab); }

void IxoCoordinator::OpenFolioLibrary(int64_t) { services_->folio().OpenLibrary(); }

void IxoCoordinator::BeginSpaceUndo(int64_t shell_window_id, const std::string& label_key,
                                    const std::vector<std::string>& space_ids) {
  const bool opened =
      !label_key.empty() && BeginSpaceUndoGroup(shell_window_id, label_key.c_str(), space_ids);
  sidebar_undo_opened_[shell_window_id].push_back(opened);
}

void IxoCoordinator::EndSpaceUndo(int64_t shell_window_id) {
  auto it = sidebar_undo_opened_.find(shell_window_id);
  if (it == sidebar_undo_opened_.end() || it->second.empty()) return;
  const bool opened = it->second.back();
  it->second.pop_back();
  if (it->second.empty()) sidebar_undo_opened_.erase(it);
  if (opened) EndSpaceUndoGroup(shell_window_id);
}

std::map<ixo_framework::TabId, int32_t> IxoCoordinator::SurfaceKindsByTab(WindowId window) {
  return std::as_const(*this).SurfaceKindsByTab(window);
}

int64_t IxoCoordinator::ActiveSurfaceId(WindowId window) {
  return std::as_const(*this).ActiveSurfaceId(window);
}

void* IxoCoordinator::ActiveSurfaceContent(WindowId window) {
  return std::as_const(*this).ActiveSurfaceContent(window);
}

int64_t IxoCoordinator::VisibleSurfaceId(WindowId window) {
  return std::as_const(*this).VisibleSurfaceId(window);
}

HWND IxoCoordinator::VisibleSurfaceHwnd(WindowId window) {
  return std::as_const(*this).VisibleSurfaceHwnd(window);
}

std::vector<int64_t> IxoCoordinator::SurfacesOfWindow(WindowId window) {
  return std::as_const(*this).SurfacesOfWindow(window);
}

}  // namespace ixo_client
