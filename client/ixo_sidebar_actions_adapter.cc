/*
 * Translates between the sidebar view's records and the coordinator's host. An action request
 * becomes a SidebarEdit through SidebarEditFor and then takes the same path as a drop's edit,
 * ApplySidebarEdit. Rows and stubs come back converted afresh on each call, with nothing cached
 * here. Preference reads go to a separate interface that may be null, and each then has a fixed
 * answer.
 */
#include "ixo_sidebar_actions_adapter.h"

#include <cstring>

namespace ixo_client {
namespace {

// Returns empty pixels unless the buffer holds exactly four bytes per pixel: 16 by 16 needs 1024
// bytes, and 1023 or a zero width gives no image. Widening to size_t before multiplying keeps
// large sizes from overflowing int.
SidebarPixels PixelsFrom(const std::vector<uint8_t>& bytes, int32_t width, int32_t height) {
  SidebarPixels out;
  if (width <= 0 || height <= 0 ||
      bytes.size() != static_cast<size_t>(width) * static_cast<size_t>(height) * 4) {
    return out;
  }
  out.pixels.resize(static_cast<size_t>(width) * height);
  // Copies by byte count, so the elements of pixels must be four bytes wide for source and target
  // to match.
  std::memcpy(out.pixels.data(), bytes.data(), bytes.size());
  out.width = width;
  out.height = height;
  return out;
}

std::vector<SidebarStoredRow> Converted(const std::vector<SidebarRow>& rows) {
  std::vector<SidebarStoredRow> out;
  out.reserve(rows.size());
  for (const SidebarRow& row : rows) out.push_back(SidebarStoredRowFrom(row));
  return out;
}

}  // namespace

// The switch has no default, so a value outside the enum, such as a number cast to the kind, drops
// out to nullopt and ApplySidebarAction returns false without reaching the host. A new kind needs
// a case here to have any effect.
std::optional<SidebarEdit> SidebarEditFor(const SidebarActionRequest& a) {
  switch (a.kind) {
    case SidebarActionKind::kActivate: return SidebarActivateItem{a.key, a.pane};
    case SidebarActionKind::kClose: return SidebarCloseItem{a.key, a.pane};
    case SidebarActionKind::kSplit: return SidebarCombineIntoSplit{a.key, a.secondKey, a.layout};
    case SidebarActionKind::kUnsplit: return SidebarUnsplit{a.key};
    case SidebarActionKind::kSwapPanes: return SidebarSwapPanes{a.key, false};
    case SidebarActionKind::kUnsplitPane: return SidebarDetachPane{a.key, a.pane};
    case SidebarActionKind::kMovePane: return SidebarMovePane{a.key, a.pane, a.toPane, false};
    case SidebarActionKind::kSetSplitLayout: return SidebarSetSplitLayout{a.key, a.layout};
    case SidebarActionKind::kCloseSurfaces: return SidebarCloseItemSurfaces{a.key};
  }
  return std::nullopt;
}

// The first two panes have fields of their own and the rest go to panes in the host's order: a row
// with three panes yields one entry there. A favicon that fails the size check comes out empty
// while its row or pane is kept.
SidebarStoredRow SidebarStoredRowFrom(const SidebarRow& row) {
  SidebarStoredRow out;
  out.guid = row.id;
  out.url = row.url;
  out.title = row.title;
  out.folder = row.isFolder;
  out.favicon = PixelsFrom(row.favicon, row.faviconWidth, row.faviconHeight);
  out.urlB = row.secondaryUrl;
  out.titleB = row.secondaryTitle;
  out.faviconB =
      PixelsFrom(row.secondaryFavicon, row.secondaryFaviconWidth, row.secondaryFaviconHeight);
  out.icon = row.icon;
  out.splitLayout = row.layout;
  for (const SidebarRowPane& pane : row.extraPanes) {
    out.panes.push_back(
        {pane.url, pane.title, PixelsFrom(pane.favicon, pane.faviconWidth, pane.faviconHeight)});
  }
  return out;
}

IxoSidebarActionsAdapter::IxoSidebarActionsAdapter(SidebarModelHost& host,
                                                   IxoPreferencesInterface* preferences)
    : host_(host), preferences_(preferences) {}

bool IxoSidebarActionsAdapter::ApplySidebarAction(ixo_framework::WindowId window,
                                                  const SidebarActionRequest& action,
                                                  const SidebarModel& model) {
  const std::optional<SidebarEdit> edit = SidebarEditFor(action);
  if (!edit) return false;
  return ApplySidebarEdit(window, *edit, model);
}

bool IxoSidebarActionsAdapter::ApplySidebarEdit(ixo_framework::WindowId window,
                                                const SidebarEdit& edit,
                                                const SidebarModel& model) {
  // The host may update the model it is handed; the view's stays as built.
  SidebarModel copy = model;
  return host_.ApplySidebarEdit(window, edit, copy);
}

void IxoSidebarActionsAdapter::BeginSidebarUndo(ixo_framework::WindowId window,
                                                const std::string& labelKey) {
  host_.BeginSpaceUndo(window, labelKey, {});
}

void IxoSidebarActionsAdapter::EndSidebarUndo(ixo_framework::WindowId window) {
  host_.EndSpaceUndo(window);
}

void IxoSidebarActionsAdapter::NoteItemOpened(const std::string& guid) {
  host_.NoteRowOpened(guid);
}

std::vector<SidebarItemStub> IxoSidebarActionsAdapter::SidebarItemStubs(
    ixo_framework::WindowId window) {
  std::vector<SidebarItemStub> stubs;
  for (const SavedItemEntry& entry : host_.SavedItemsOfWindow(window)) {
    // Filled by position, so these values must follow the field order of SidebarItemStub.
    stubs.push_back({entry.id, entry.kind, entry.parentId, entry.index, entry.isSplit,
                     entry.extraPaneCount});
  }
  return stubs;
}

std::vector<SidebarStoredRow> IxoSidebarActionsAdapter::PinnedSidebarRows(
    ixo_framework::WindowId window) {
  return Converted(host_.PinnedRowsOfWindow(window));
}

std::vector<SidebarStoredRow> IxoSidebarActionsAdapter::BookmarkFolderRows(
    ixo_framework::WindowId window, const std::string& parentGuid) {
  return Converted(host_.FolderRowsOfWindow(window, parentGuid));
}

std::map<int, int> IxoSidebarActionsAdapter::SurfaceKindsOfWindow(
    ixo_framework::WindowId window) {
  std::map<int, int> kinds;
  // Keyed by tab: if the host lists a tab twice, the later kind replaces the earlier.
  for (const auto& [tab, kind] : host_.SurfaceKindsByTab(window)) kinds[tab] = kind;
  return kinds;
}

bool IxoSidebarActionsAdapter::KeepPinnedTabsLoaded() {
  return preferences_ && preferences_->KeepPinnedTabsLoaded();
}

bool IxoSidebarActionsAdapter::ShowOpenTabIndicators() {
  return preferences_ && preferences_->ShowOpenTabIndicators();
}

// Answers true without preferences, hence the || where the other switches use &&.
bool IxoSidebarActionsAdapter::DimUnloadedTabIcons() {
  return !preferences_ || preferences_->DimUnloadedTabIcons();
}

// The cast relies on the preference's enum using the interface's numbers. Without preferences the
// answer is 1, balanced.
int IxoSidebarActionsAdapter::LayoutMode() {
  return preferences_ ? static_cast<int>(preferences_->LayoutMode()) : 1;
}

bool IxoSidebarActionsAdapter::IsBookmarkRootCollapsed(const std::string& spaceId) {
  return preferences_ && preferences_->IsBookmarkRootCollapsed(spaceId);
}

// Without preferences the change is dropped silently, and IsBookmarkRootCollapsed goes on
// answering false.
void IxoSidebarActionsAdapter::SetBookmarkRootCollapsed(const std::string& spaceId,
                                                        bool collapsed) {
  if (preferences_) preferences_->SetBookmarkRootCollapsed(spaceId, collapsed);
}

void IxoSidebarActionsAdapter::ReplaceSplitPaneTab(ixo_framework::WindowId engineWindow,
                                                   ixo_framework::TabId boundTab,
                                                   ixo_framework::TabId newTab) {
  host_.ReplaceSplitPaneTab(engineWindow, boundTab, newTab);
}

}  // namespace ixo_client
