/*
 * Owns the surfaces registered by window id and answers which of them belong to a tab, a window or
 * a split. Closing takes one of two paths: straight through framework_, or deferred, where the
 * surface is hidden, its id goes into pendingCloses_ and RunDeferred closes it later. Neither path
 * removes the registry entry itself; Unregister does that. While an id is pending, the sidecar and
 * visible peek lookups treat that surface as gone. The press handlers and the extension's sidecar
 * toggle are built on these lookups, with cache_ supplying the active tab and the splits.
 */
#include "ixo_surface_coordinator.h"

#include <algorithm>

#include "ixo_engine_window_cache.h"
#include "ixo_json_reader.h"
#include "ixo_logging.h"
#include "ixo_new_tab_url.h"

namespace ixo_client {

using ixo_framework::TabId;
using ixo_framework::WindowId;

namespace {

constexpr char kToggleSidecar[] = "toggleChatSidebar";

// IsWindowVisible also considers the parent chain, so a window under a hidden parent counts as not
// visible.
bool Visible(HWND window) { return window && IsWindow(window) && IsWindowVisible(window); }

// IsChild accepts descendants at any depth but not the container itself, hence the separate
// equality test.
bool IsOrInside(HWND window, HWND container) {
  return window && container && (window == container || IsChild(container, window));
}

}  // namespace

bool IxoSurface::ContainsWindow(HWND window) const {
  HWND own = Hwnd();
  return window && own && (window == own || IsChild(own, window));
}

IxoSurfaceCoordinator::IxoSurfaceCoordinator(EngineWindowCache* cache, Host* host)
    : cache_(cache), host_(host) {}

IxoSurfaceCoordinator::~IxoSurfaceCoordinator() = default;

// Takes ownership. A second surface with the same id replaces the first, which is destroyed here.
void IxoSurfaceCoordinator::Register(std::unique_ptr<IxoSurface> surface) {
  if (!surface) return;
  // Read before the move below, which leaves `surface` null.
  const WindowId id = surface->Id();
  surfaces_[id] = std::move(surface);
}

// Returns a copy of what is needed after the surface is gone, including whether its origin should
// be activated, or nullopt for an unknown id.
std::optional<SurfaceRecord> IxoSurfaceCoordinator::Unregister(WindowId id) {
  auto it = surfaces_.find(id);
  if (it == surfaces_.end()) return std::nullopt;
  IxoSurface& s = *it->second;
  SurfaceRecord record{s.Kind(), s.Id(), s.OriginWindow(), s.OriginTab(),
                       s.activateOriginOnClose};
  // Held until the function returns, so the surface is destroyed after its entry has left the
  // registry, not in the middle of the erase.
  std::unique_ptr<IxoSurface> gone = std::move(it->second);
  surfaces_.erase(it);
  // A stale id here would make a later surface with the same id look as if it were already
  // closing.
  pendingCloses_.erase(std::remove(pendingCloses_.begin(), pendingCloses_.end(), id),
                       pendingCloses_.end());
  expandUrls_.erase(id);
  return record;
}

IxoSurface* IxoSurfaceCoordinator::FindSurface(WindowId id) const {
  auto it = surfaces_.find(id);
  return it == surfaces_.end() ? nullptr : it->second.get();
}

// Here kAny means every kind except the sidecar, which has to be asked for by name; Select reads
// kAny differently. With several matches the first in registry order wins, and a surface pending
// close is still returned.
IxoSurface* IxoSurfaceCoordinator::FindSurfaceForTab(TabId tab, SidebarSurface kind) const {
  if (tab <= 0) return nullptr;
  for (const auto& [id, surface] : surfaces_) {
    if (surface->OriginTab() != tab) continue;
    const SidebarSurface k = surface->Kind();
    if (kind == SidebarSurface::kAny ? k != SidebarSurface::kSidecar : k == kind) {
      return surface.get();
    }
  }
  return nullptr;
}

std::vector<IxoSurface*> IxoSurfaceCoordinator::SurfacesOfWindow(WindowId window) const {
  std::vector<IxoSurface*> out;
  for (const auto& [id, surface] : surfaces_) {
    if (surface->OriginWindow() == window) out.push_back(surface.get());
  }
  return out;
}

// One kind per tab, with sidecars and surfaces without an origin tab left out. A reader overwrites
// whatever is stored, while other kinds use emplace and keep an existing entry, so a tab with a
// peek and a reader reports the reader in either order.
std::map<TabId, int32_t> IxoSurfaceCoordinator::SurfaceKindsByTab(WindowId window) const {
  std::map<TabId, int32_t> kinds;
  for (IxoSurface* surface : SurfacesOfWindow(window)) {
    const SidebarSurface kind = surface->Kind();
    const TabId tab = surface->OriginTab();
    if (kind == SidebarSurface::kSidecar || tab == 0) continue;
    if (kind == SidebarSurface::kReader) {
      kinds[tab] = static_cast<int32_t>(kind);
    } else {
      kinds.emplace(tab, static_cast<int32_t>(kind));
    }
  }
  return kinds;
}

bool IxoSurfaceCoordinator::AnyOfKind(SidebarSurface kind) const {
  return std::any_of(surfaces_.begin(), surfaces_.end(),
                     [kind](const auto& entry) { return entry.second->Kind() == kind; });
}

// The visitor must not unregister the surface it is given: that would erase the entry this loop
// stands on.
void IxoSurfaceCoordinator::ForEachSurface(const std::function<void(IxoSurface*)>& visit) const {
  for (const auto& [id, surface] : surfaces_) visit(surface.get());
}

// The other tabs sharing a split with `tab`, empty when it is in none. With pane_tabs {4, 7, 9},
// tab 7 yields {4, 9}; with fewer than two panes listed, the primary and secondary pair decides,
// so primary 4 and secondary 7 yield {4} for tab 7.
std::vector<TabId> IxoSurfaceCoordinator::SplitPartners(WindowId window, TabId tab) const {
  if (tab <= 0 || !cache_) return {};
  const ixo_framework::WindowSnapshotSplit* split = cache_->FindEntryForTab(window, tab);
  if (!split) return {};
  if (split->pane_tabs.size() >= 2) {
    std::vector<TabId> partners;
    for (TabId pane : split->pane_tabs) {
      if (pane != tab) partners.push_back(pane);
    }
    return partners;
  }
  return {split->primary_tab == tab ? split->secondary_tab : split->primary_tab};
}

bool IxoSurfaceCoordinator::Pending(WindowId id) const {
  return std::find(pendingCloses_.begin(), pendingCloses_.end(), id) != pendingCloses_.end();
}

// The tab's own sidecar comes before one belonging to a split partner, so panes of a split can
// share a sidecar. Pending ones are skipped, which lets a toggle see a closing sidecar as already
// closed.
IxoSurface* IxoSurfaceCoordinator::FindSidecarForTab(WindowId window, TabId tab) const {
  if (tab <= 0) return nullptr;
  IxoSurface* own = FindSurfaceForTab(tab, SidebarSurface::kSidecar);
  if (own && !Pending(own->Id())) return own;
  for (TabId partner : SplitPartners(window, tab)) {
    IxoSurface* sidecar = FindSurfaceForTab(partner, SidebarSurface::kSidecar);
    if (sidecar && !Pending(sidecar->Id())) return sidecar;
  }
  return nullptr;
}

// Decided by the active tab and the pending list, without asking the window itself whether it is
// shown. The active tab's own peek wins over a split partner's; 0 means there is none.
WindowId IxoSurfaceCoordinator::VisiblePeekOfWindow(WindowId window) const {
  const ixo_framework::WindowSnapshotTab* active = cache_ ? cache_->ActiveTab(window) : nullptr;
  if (!active) return 0;
  std::map<TabId, WindowId> peeks;
  for (IxoSurface* surface : SurfacesOfWindow(window)) {
    if (surface->Kind() == SidebarSurface::kPeek && !Pending(surface->Id())) {
      // emplace keeps the first peek found for a tab, should there be several.
      peeks.emplace(surface->OriginTab(), surface->Id());
    }
  }
  if (peeks.empty()) return 0;
  auto it = peeks.find(active->tab_id);
  if (it != peeks.end()) return it->second;
  for (TabId partner : SplitPartners(window, active->tab_id)) {
    it = peeks.find(partner);
    if (it != peeks.end()) return it->second;
  }
  return 0;
}

HWND IxoSurfaceCoordinator::VisiblePeekContentWindow(WindowId window) const {
  IxoSurface* peek = FindSurface(VisiblePeekOfWindow(window));
  return peek ? peek->ContentWindow() : nullptr;
}

// Unlike the peek lookup, this also requires the sidecar's window to be visible right now.
WindowId IxoSurfaceCoordinator::VisibleSidecarOfWindow(WindowId window) const {
  const ixo_framework::WindowSnapshotTab* active = cache_ ? cache_->ActiveTab(window) : nullptr;
  IxoSurface* sidecar = active ? FindSidecarForTab(window, active->tab_id) : nullptr;
  return sidecar && Visible(sidecar->Hwnd()) ? sidecar->Id() : 0;
}

HWND IxoSurfaceCoordinator::VisibleSidecarContentWindow(WindowId window) const {
  IxoSurface* sidecar = FindSurface(VisibleSidecarOfWindow(window));
  HWND content = sidecar ? sidecar->ContentWindow() : nullptr;
  // The stored handle may outlive its window, so callers get null instead of a dead handle.
  return content && IsWindow(content) ? content : nullptr;
}

// kAny includes sidecars here, unlike in FindSurfaceForTab, so closing kAny for a tab closes its
// sidecar too. Surfaces already pending are included.
std::vector<IxoSurface*> IxoSurfaceCoordinator::Select(TabId tab, SidebarSurface kind) const {
  std::vector<IxoSurface*> selected;
  for (const auto& [id, surface] : surfaces_) {
    if (surface->OriginTab() != tab) continue;
    if (kind != SidebarSurface::kAny && surface->Kind() != kind) continue;
    selected.push_back(surface.get());
  }
  return selected;
}

// `activate_origin` can only clear the surface's flag: passing true leaves an earlier false in
// place. Reason and flag are set before the close, because Unregister copies the flag into its
// record and then destroys the surface.
void IxoSurfaceCoordinator::CloseSurfacesForOrigin(TabId tab, SidebarSurface kind,
                                                   const char* reason, bool activate_origin) {
  if (!framework_) return;
  std::vector<WindowId> ids;
  for (IxoSurface* surface : Select(tab, kind)) {
    surface->NoteCloseReason(reason);
    if (!activate_origin) surface->activateOriginOnClose = false;
    ids.push_back(surface->Id());
  }
  // The engine's close notices may re-enter the registry, so closes follow the walk.
  for (WindowId id : ids) framework_->CloseWindow(id);
}

void IxoSurfaceCoordinator::DeferCloseSurfacesForOrigin(TabId tab, SidebarSurface kind,
                                                        const char* reason,
                                                        bool activate_origin) {
  // Nothing is posted when every match was already pending, since the call that queued them has
  // asked for the run.
  if (DeferCloses(tab, kind, reason, activate_origin) && host_) host_->PostRunDeferred();
}

// Hides and queues without posting; the result tells the caller whether a RunDeferred is now
// needed.
bool IxoSurfaceCoordinator::DeferCloses(TabId tab, SidebarSurface kind, const char* reason,
                                        bool activate_origin) {
  if (!framework_) return false;
  bool added = false;
  for (IxoSurface* surface : Select(tab, kind)) {
    // Keeps each id in the queue once and lets the first close reason stand.
    if (Pending(surface->Id())) continue;
    surface->NoteCloseReason(reason);
    if (!activate_origin) surface->activateOriginOnClose = false;
    // The surface disappears at once, although its window lives on until RunDeferred.
    surface->SetShown(false);
    pendingCloses_.push_back(surface->Id());
    added = true;
  }
  return added;
}

void IxoSurfaceCoordinator::CloseReaderSurfaces(TabId tab) {
  CloseSurfacesForOrigin(tab, SidebarSurface::kReader, "closed", true);
}

void IxoSurfaceCoordinator::CloseSurfaceNow(WindowId id) {
  // The lookup turns an id that was unregistered in the meantime into a no-op.
  if (framework_ && FindSurface(id)) framework_->CloseWindow(id);
}

// Splits run before closes, so a surface queued for both has not yet been closed by this pass when
// its split is opened.
void IxoSurfaceCoordinator::RunDeferred() {
  std::vector<std::pair<WindowId, std::string>> splits;
  // Swapping first lets OpenSplitFromSurface queue new work without disturbing the loop; new
  // splits wait for the next run.
  splits.swap(pendingSplits_);
  for (const auto& [id, url] : splits) OpenSplitFromSurface(id, url);
  std::vector<WindowId> closes;
  // Taken after the splits, so closes queued while they opened are handled in this same pass.
  closes.swap(pendingCloses_);
  if (!framework_) return;
  for (WindowId id : closes) {
    // Checked again for each id, since an earlier close in this loop may have led to its removal.
    if (FindSurface(id)) framework_->CloseWindow(id);
  }
}

// True means the flag was set on a registered surface. The close is handed to the host instead of
// being done inside this call.
bool IxoSurfaceCoordinator::OnWindowFlag(WindowId window, bool set) {
  if (!set || !FindSurface(window)) return false;
  if (host_) host_->PostCloseSurface(window);
  return true;
}

// Closes the visible peeks under `shell_root`, sparing one that contains `pressed` or that
// declines `point`. Either argument may be null, which skips its test; with both null, all visible
// peeks of that shell go. Returns whether any peek qualified.
bool IxoSurfaceCoordinator::DismissPeeksForShell(HWND shell_root, HWND pressed,
                                                 const POINT* point) {
  if (!shell_root) return false;
  std::vector<WindowId> ids;
  for (const auto& [id, surface] : surfaces_) {
    if (surface->Kind() != SidebarSurface::kPeek) continue;
    HWND own = surface->Hwnd();
    if (!own || GetAncestor(own, GA_ROOT) != shell_root || !IsWindowVisible(own)) continue;
    if (pressed && surface->ContainsWindow(pressed)) continue;
    if (point && !surface->DismissesAtPoint(*point)) continue;
    surface->NoteCloseReason("closed");
    ids.push_back(id);
  }
  if (framework_) {
    for (WindowId id : ids) framework_->CloseWindow(id);
  }
  return !ids.empty();
}

// The same kind, root and visibility tests as DismissPeeksForShell, without the press tests and
// without closing anything.
bool IxoSurfaceCoordinator::HasPeekToDismiss(HWND shell_root) const {
  if (!shell_root) return false;
  for (const auto& [id, surface] : surfaces_) {
    if (surface->Kind() != SidebarSurface::kPeek) continue;
    HWND own = surface->Hwnd();
    if (own && GetAncestor(own, GA_ROOT) == shell_root && IsWindowVisible(own)) return true;
  }
  return false;
}

// A press inside a visible reader activates the tab it belongs to, provided that tab is in a split
// with a second tab and is not active already.
void IxoSurfaceCoordinator::ActivatePaneUnderPress(HWND pressed) {
  if (!pressed || !framework_) return;
  IxoSurface* hit = nullptr;
  for (const auto& [id, surface] : surfaces_) {
    if (surface->Kind() == SidebarSurface::kReader && Visible(surface->Hwnd()) &&
        surface->ContainsWindow(pressed)) {
      hit = surface.get();
    }
  }
  if (!hit || !cache_) return;
  const WindowId window = hit->OriginWindow();
  const TabId origin = hit->OriginTab();
  if (origin <= 0) return;
  const ixo_framework::WindowSnapshotSplit* split = cache_->FindEntryForTab(window, origin);
  if (!split) return;
  const TabId other = split->primary_tab == origin ? split->secondary_tab : split->primary_tab;
  if (other <= 0) return;
  const ixo_framework::WindowSnapshotTab* active = cache_->ActiveTab(window);
  if (active && active->tab_id == origin) return;
  // Noted before the activation, which may move the focus.
  HWND focused = GetFocus();
  framework_->ActivateTab(window, origin);
  // Selecting the pane must not take the keyboard focus away.
  if (focused && IsWindow(focused) && GetFocus() != focused) SetFocus(focused);
}

void IxoSurfaceCoordinator::FocusSidecarUnderPress(HWND pressed) {
  if (!pressed || !framework_) return;
  IxoSurface* hit = nullptr;
  for (const auto& [id, surface] : surfaces_) {
    if (surface->Kind() == SidebarSurface::kSidecar && Visible(surface->Hwnd()) &&
        surface->ContainsWindow(pressed)) {
      hit = surface.get();
    }
  }
  if (!hit) return;
  // A sidecar whose top-level window is not in the foreground is left alone, so the press handling
  // does not pull focus to a background window.
  if (GetForegroundWindow() != GetAncestor(hit->Hwnd(), GA_ROOT)) return;
  HWND content = hit->ContentWindow();
  if (!content || !IsWindow(content) || !IsOrInside(pressed, content)) return;
  // When focus is already somewhere inside the content it stays on that child; the framework is
  // notified in both cases.
  if (!IsOrInside(GetFocus(), content)) SetFocus(content);
  framework_->NotifyWindowFocus(hit->Id(), true);
}

// Only a query: true when the press lies in a visible peek of the same top-level window, or at a
// point that would dismiss one.
bool IxoSurfaceCoordinator::PeekTakesSideButton(HWND pressed, POINT point) const {
  HWND root = pressed ? GetAncestor(pressed, GA_ROOT) : nullptr;
  if (!root) return false;
  for (const auto& [id, surface] : surfaces_) {
    HWND own = surface->Hwnd();
    if (surface->Kind() != SidebarSurface::kPeek || !own) continue;
    if (GetAncestor(own, GA_ROOT) != root || !IsWindowVisible(own)) continue;
    if (surface->ContainsWindow(pressed) || surface->DismissesAtPoint(point)) return true;
  }
  return false;
}

// Selection goes by the slot of the origin window and not by kind, so peeks and sidecars there are
// raised as well. They are collected first so that Raise does not run during the walk over the
// registry.
void IxoSurfaceCoordinator::RaiseReaderPanels(int64_t slot) {
  if (!host_) return;
  std::vector<IxoSurface*> raised;
  for (const auto& [id, surface] : surfaces_) {
    if (host_->SlotOfWindow(surface->OriginWindow()) == slot) raised.push_back(surface.get());
  }
  for (IxoSurface* surface : raised) surface->Raise();
}

void IxoSurfaceCoordinator::RepositionPeeks() {
  for (const auto& [id, surface] : surfaces_) {
    if (surface->Kind() == SidebarSurface::kPeek) surface->Reposition();
  }
}

// The result says whether the message type was handled here, so a refused toggle returns true as
// well.
bool IxoSurfaceCoordinator::HandleExtensionMessage(int64_t /*reply*/, std::string_view sender,
                                                   std::string_view type,
                                                   std::string_view payload) {
  if (type != kToggleSidecar) return false;
  // Both stay empty when the payload does not parse or lacks the key. No window leads to a
  // refusal, while no `show` means a plain toggle.
  std::optional<WindowId> window;
  std::optional<bool> show;
  if (auto dict = ParseJsonDict(payload, 0, 200)) {
    if (auto value = dict->FindDouble("windowId")) window = WindowIdFromJsonNumber(*value);
    show = dict->FindBool("show");
  }
  const bool trusted = sender == kSidebarExtensionId;
  // A message from inside a sidecar names the sidecar's own window.
  const IxoSurface* own = window ? FindSurface(*window) : nullptr;
  // The slot is checked for the browser window behind a sidecar: if sidecar 50 originates in
  // window 3, window 3 must have a slot.
  const WindowId shownWindow = own ? own->OriginWindow() : window.value_or(0);
  const bool shown = shownWindow > 0 && host_ && host_->SlotOfWindow(shownWindow) != 0;
  // The toggle is never answered, a refused one neither.
  if (!trusted || !shown) {
    LOG(WARNING) << "surfaces: sidecar toggle refused (" << (trusted ? "window" : "sender")
                 << ")";
    return true;
  }
  // `window` has a value here, because without one shownWindow is 0 and the message was refused
  // above. The original id is passed on, so a sidecar's own id is still recognised in the call.
  ToggleSidecarFromExtension(*window, show);
  return true;
}

// Works out whether a sidecar is open and which tab owns it, then acts only on a difference. With
// one open, a missing `show` closes it and `show` true does nothing.
void IxoSurfaceCoordinator::ToggleSidecarFromExtension(WindowId window, std::optional<bool> show) {
  bool open = false;
  TabId origin = 0;
  IxoSurface* own = FindSurface(window);
  if (own && own->Kind() == SidebarSurface::kSidecar) {
    open = true;
    origin = own->OriginTab();
  } else {
    const ixo_framework::WindowSnapshotTab* active = cache_ ? cache_->ActiveTab(window) : nullptr;
    if (!active) return;
    origin = active->tab_id;
    if (IxoSurface* sidecar = FindSidecarForTab(window, origin)) {
      open = true;
      // The sidecar may belong to a split partner: with tab 7 active and the sidecar on tab 4, the
      // close has to name tab 4.
      origin = sidecar->OriginTab();
    }
  }
  if (origin <= 0) return;
  const bool wanted = show.value_or(!open);
  LOG(INFO) << "[IxoClient] sidecar toggle from the extension: tab " << origin
            << (wanted ? " open" : " close");
  if (wanted == open) return;
  if (wanted) {
    ToggleSidecarPane(origin);
  } else {
    // Deferred because the request may come from inside the very sidecar being closed.
    DeferCloseSurfacesForOrigin(origin, SidebarSurface::kSidecar, "closed", true);
  }
}

}  // namespace ixo_client
