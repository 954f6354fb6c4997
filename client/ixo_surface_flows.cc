// What the surface coordinator does to surfaces beyond registering and closing
// them: the sidecar pane, reader tabs made panels, the reconciliation of a
// window's surfaces with its strip, and peeks or panel links turned into tabs
// and splits. A surface is closed for a tab or split only once the engine has
// opened the tab that takes its page; otherwise it stays and the caller hears
// of the failure.
#include <algorithm>
#include <set>

#include "ixo_engine_window_cache.h"
#include "ixo_logging.h"
#include "ixo_new_tab_url.h"
#include "ixo_surface_coordinator.h"
#include "ixo_surface_shell.h"

namespace ixo_client {

using ixo_framework::TabId;
using ixo_framework::WindowId;

namespace {

template <typename Id>
bool Contains(const std::vector<Id>& ids, Id id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

}  // namespace

// The engine's answer is read from the id alone: tab starts at 0 and stays there when nothing was
// opened, so callers test for a value above 0. A missing framework, a window id of 0 or less and
// an empty URL give the same 0 without an engine call.
TabId IxoSurfaceCoordinator::OpenTabIn(WindowId window, const std::string& url) {
  if (!framework_ || window <= 0 || url.empty()) return 0;
  TabId tab = 0;
  framework_->OpenTab(&tab, window, url.c_str());
  return tab > 0 ? tab : 0;
}

// Works in two steps when it opens a pane: the sidebar page is first made an ordinary tab, then
// that tab is turned into a panel with the origin as its owner. Both steps can fail on their own,
// and only a failure of the second leaves a tab to clean up.
void IxoSurfaceCoordinator::ToggleSidecarPane(TabId origin) {
  if (!framework_ || origin <= 0 || !host_) return;
  IxoSurfaceShell* shell = host_->ShellForTab(origin);
  if (!shell) return;
  const WindowId window = shell->ActiveWindowId();
  if (IxoSurface* sidecar = FindSidecarForTab(window, origin)) {
    // Closes by the sidecar's own origin, which need not be the tab asked about when the two share
    // a split.
    CloseSurfacesForOrigin(sidecar->OriginTab(), SidebarSurface::kSidecar, "closed", true);
    return;
  }
  const std::string url = std::string("chrome-extension://") + std::string(kSidebarExtensionId) +
                          "/index.html?is_sidebar=1&tabId=" + std::to_string(origin);
  const TabId pageTab = OpenTabIn(window, url);
  if (pageTab <= 0) {
    LOG(WARNING) << "[IxoClient] sidecar: could not open its page";
    return;
  }
  pendingSidecarOrigin_ = origin;
  const int64_t panel = framework_->OpenTabAsPanel(window, pageTab, origin);
  // Reset before the result is looked at, so the failure path below cannot leave the origin set
  // for a later, unrelated panel.
  pendingSidecarOrigin_ = 0;
  if (panel <= 0) {
    LOG(WARNING) << "[IxoClient] sidecar: could not panel tab " << pageTab;
    // No stray page of the sidebar extension stays in the strip.
    framework_->CloseTab(window, pageTab);
    return;
  }
  LOG(INFO) << "[IxoClient] sidecar pane " << panel << " beside tab " << origin;
  framework_->ForgetWindow(panel);
  // The panel id is also the key of the surface in the registry. A surface may not have been
  // registered for it, hence the null check.
  if (IxoSurface* made = FindSurface(panel)) made->SetPanelTab(pageTab);
  framework_->ActivateTab(window, origin);
  // Asked again: the engine calls above may have changed which shell shows it.
  if (IxoSurfaceShell* now = host_->ShellForTab(origin)) now->InvalidateModel();
}

// Looks in the strip for a tab marked as a reader surface and owned by the origin, and panels it.
// An origin that already has a reader surface gives false, which keeps it to one. When panelling
// fails the reader tab stays in the strip, unlike the sidecar's page.
bool IxoSurfaceCoordinator::PanelReaderSurface(TabId origin) {
  if (!framework_ || !host_ || !cache_ || FindSurfaceForTab(origin, SidebarSurface::kReader)) {
    return false;
  }
  IxoSurfaceShell* shell = host_->ShellForTab(origin);
  if (!shell) return false;
  const WindowId window = shell->ActiveWindowId();
  const ixo_framework::WindowSnapshot* snapshot = cache_->Find(window);
  if (!snapshot) return false;
  TabId readerTab = 0;
  for (const ixo_framework::WindowSnapshotTab& tab : snapshot->tabs) {
    if (tab.reader_surface && tab.owner_tab == origin) {
      readerTab = tab.tab_id;
      break;
    }
  }
  if (readerTab <= 0) return false;
  const int64_t panel = framework_->OpenTabAsPanel(window, readerTab, origin);
  if (panel <= 0) {
    LOG(WARNING) << "[IxoClient] could not panel reader surface " << readerTab;
    return false;
  }
  if (IxoSurface* made = FindSurface(panel)) made->SetPanelTab(readerTab);
  framework_->ActivateTab(window, origin);
  if (IxoSurfaceShell* now = host_->ShellForTab(origin)) now->InvalidateModel();
  return true;
}

// Runs in a fixed order: deal with a stray reader tab, sort the surfaces into present and closing,
// choose which peek, readers and sidecar may show, apply that to the present ones, then close the
// rest. Surfaces whose close is already pending are left out throughout.
void IxoSurfaceCoordinator::SyncWindowSurfaces(WindowId window) {
  const ixo_framework::WindowSnapshot* snapshot = cache_ ? cache_->Find(window) : nullptr;
  if (!snapshot || !framework_) return;

  // One stray reader tab per run; the next change of the window runs again.
  if (readerWanted_) {
    for (const ixo_framework::WindowSnapshotTab& tab : snapshot->tabs) {
      const TabId origin = tab.owner_tab;
      if (!tab.reader_surface || origin <= 0 || FindSurfaceForTab(origin, SidebarSurface::kReader)) {
        continue;
      }
      if (readerWanted_(origin)) {
        PanelReaderSurface(origin);
      } else {
        const TabId stray = tab.tab_id;
        LOG(INFO) << "[IxoClient] closing orphaned reader surface tab in window " << window;
        framework_->CloseTab(window, stray);
      }
      // Leaves before the generation is raised, so a run spent on a stray tab does not shorten the
      // time in which a sidecar may follow its split partner.
      return;
    }
  }

  // Counts the full runs for this window, starting at 1. The partner memory below is aged against
  // it.
  const int gen = ++syncGeneration_[window];
  std::map<TabId, TabId> peeks;  // origin -> the tab shown in its peek
  std::set<TabId> others;
  std::vector<std::pair<IxoSurface*, TabId>> present;
  std::vector<WindowId> closing;
  for (IxoSurface* surface : SurfacesOfWindow(window)) {
    if (Pending(surface->Id())) continue;
    TabId t = surface->OriginTab();
    if (surface->Kind() == SidebarSurface::kSidecar && !cache_->FindTab(window, t)) {
      TabId follow = 0;
      auto it = sidecarPartners_.find(t);
      if (it != sidecarPartners_.end()) {
        const Partners& seen = it->second;
        // A generation of -1 means the split was still there when last looked at; otherwise it is
        // the run that first found it gone. The partner is followed for one more run only: with
        // the split gone in run 8, an origin missing in run 9 passes (8 >= 8), but one missing in
        // run 10 does not (8 >= 9).
        if (seen.generation == -1 || seen.generation >= gen - 1) {
          for (TabId partner : seen.tabs) {
            // A partner that has a sidecar of its own is passed over, so following never gives one
            // tab two sidecars.
            if (cache_->FindTab(window, partner) &&
                !FindSurfaceForTab(partner, SidebarSurface::kSidecar)) {
              follow = partner;
              break;
            }
          }
        }
        // Dropped whether or not a partner was found, as the old origin has left the window. After
        // a move, the loop over the present surfaces makes a new entry under the new origin.
        sidecarPartners_.erase(it);
      }
      if (follow != 0) {
        LOG(INFO) << "[IxoClient] sidecar pane follows split partner " << follow << " (tab " << t
                  << " left)";
        surface->SetOriginTab(follow);
        // From here the surface counts as present under its new tab; with the old value it would
        // land in the closing list.
        t = follow;
      }
    }
    if (cache_->FindTab(window, t)) {
      present.emplace_back(surface, t);
      if (surface->Kind() == SidebarSurface::kPeek) {
        peeks.emplace(t, surface->PanelTab());
      } else {
        others.insert(t);
      }
    } else {
      surface->NoteCloseReason("opener_closed");
      closing.push_back(surface->Id());
    }
  }

  const ixo_framework::WindowSnapshotTab* activeTab = cache_->ActiveTab(window);
  const TabId active = activeTab ? activeTab->tab_id : 0;
  const std::vector<TabId> partners = SplitPartners(window, active);
  // False when no shell window presents the active tab. The surfaces are then hidden and not laid
  // out, but the partner memory and the closes are still handled.
  const bool presented = active > 0 && host_ && host_->ShellForTab(active);

  // The active pane's own peek comes before one belonging to a split partner.
  TabId peekOrigin = 0;
  if (peeks.count(active)) {
    peekOrigin = active;
  } else {
    for (TabId partner : partners) {
      if (peeks.count(partner)) {
        peekOrigin = partner;
        break;
      }
    }
  }
  // While a peek is open for a pane, only the reader of the peek's own tab shows.
  std::vector<TabId> readerOrigins;
  if (peekOrigin != 0) {
    const TabId shownInPeek = peeks[peekOrigin];
    // Outside a split, an active tab listed in others takes precedence; the tab shown in the peek
    // is considered only when this does not hold.
    if (partners.empty() && others.count(active)) {
      readerOrigins.push_back(active);
    } else if (shownInPeek != 0 && others.count(shownInPeek)) {
      readerOrigins.push_back(shownInPeek);
    }
  } else {
    if (others.count(active)) readerOrigins.push_back(active);
    for (TabId partner : partners) {
      if (partner != 0 && others.count(partner)) readerOrigins.push_back(partner);
    }
  }

  // One sidecar per split: the active pane's, else the first in partner order.
  std::vector<TabId> candidates;
  for (const auto& [surface, o] : present) {
    if (surface->Kind() != SidebarSurface::kSidecar) continue;
    if (o == active || Contains(partners, o)) candidates.push_back(o);
    // Remembered for each sidecar present, including those of background tabs, because once the
    // origin has left the window its split can no longer be looked up.
    Partners& seen = sidecarPartners_[o];
    seen.window = window;
    std::vector<TabId> now = SplitPartners(window, o);
    if (now.empty()) {
      // Stamps only the first run without the split and keeps the old partner list. Stamping again
      // in later runs would keep the memory fresh for ever.
      if (!seen.tabs.empty() && seen.generation == -1) seen.generation = gen;
    } else {
      seen.tabs = std::move(now);
      seen.generation = -1;
    }
  }
  TabId kept = 0;
  // The front is the first in the order in which the window's surfaces were listed. With sidecars
  // on tabs 12 and 15, an active tab 15 keeps 15, while an active partner without a sidecar keeps
  // 12.
  if (!candidates.empty()) kept = Contains(candidates, active) ? active : candidates.front();
  bool deferred = false;
  for (TabId c : candidates) {
    if (c == kept) continue;
    LOG(INFO) << "[IxoClient] sidecar: split keeps tab " << kept << "'s pane, closing tab " << c
              << "'s";
    // Queued and not closed at once, because present holds plain pointers to these surfaces and
    // the loop below still uses them.
    deferred |= DeferCloses(c, SidebarSurface::kSidecar, "closed", false);
  }
  if (deferred && host_) host_->PostRunDeferred();

  for (const auto& [surface, t] : present) {
    bool visible = false;
    switch (surface->Kind()) {
      case SidebarSurface::kSidecar:
        visible = t == kept;
        break;
      case SidebarSurface::kPeek:
        visible = t == peekOrigin;
        break;
      default:
        visible = Contains(readerOrigins, t);
        break;
    }
    // Placed before being shown, so that a surface does not appear at an outdated position. Hidden
    // ones are laid out too.
    if (presented) surface->Reposition();
    surface->SetShown(presented && visible);
  }
  if (presented) {
    if (IxoSurfaceShell* shell = host_->ShellForTab(active)) shell->SetSidecarShown(kept != 0);
  }
  // Closed last and by id, when the surface pointers gathered above are no longer needed.
  for (WindowId id : closing) {
    LOG(INFO) << "[IxoClient] surface " << id << " origin left the strip \u2014 closing";
    framework_->CloseWindow(id);
  }
}

// The windows are collected first and synchronised afterwards, since a run can add or remove
// surfaces and so must not happen while surfaces_ is being iterated. Each window is listed once,
// however many surfaces it has.
void IxoSurfaceCoordinator::NoteContentLayoutChanged(int64_t slot) {
  if (!host_) return;
  std::vector<WindowId> windows;
  for (const auto& [id, surface] : surfaces_) {
    const WindowId window = surface->OriginWindow();
    if (!Contains(windows, window) && host_->SlotOfWindow(window) == slot) {
      windows.push_back(window);
    }
  }
  for (WindowId window : windows) SyncWindowSurfaces(window);
}

// Ids and the page URL are copied at the start, because the engine calls may change the cache or
// end the peek; after them the peek is only reached through FindSurface. If just the other URL
// fails to open, the peek still closes and its page stands alone as a tab.
bool IxoSurfaceCoordinator::OpenPeekAsSplit(IxoSurface& peek, const std::string& url,
                                            bool url_first) {
  const WindowId peekId = peek.Id();
  const WindowId originWindow = peek.OriginWindow();
  const ixo_framework::WindowSnapshot* own = cache_ ? cache_->Find(peekId) : nullptr;
  if (!own) return false;
  const std::string peekUrl = own->url;
  if (!framework_ || peekUrl.empty() || url.empty()) return false;
  LOG(INFO) << "[IxoClient] peek " << peekId << " opened as split with " << url;
  const TabId first = OpenTabIn(originWindow, url_first ? url : peekUrl);
  const TabId second = OpenTabIn(originWindow, url_first ? peekUrl : url);
  // Maps the tabs back from opening order to role. With url_first the split is url then page,
  // otherwise page then url; the failure handling depends on the role and not on the position.
  const TabId urlTab = url_first ? first : second;
  const TabId pageTab = url_first ? second : first;
  if (pageTab <= 0) {
    // The peek's page exists nowhere else: the peek stays, and the half-made
    // split goes again.
    LOG(WARNING) << "[IxoClient] peek " << peekId << ": its page could not open as a tab";
    if (urlTab > 0) framework_->CloseTab(originWindow, urlTab);
    return false;
  }
  if (urlTab > 0) {
    framework_->CreateSplit(originWindow, first, second, "vertical");
    framework_->ActivateTab(originWindow, urlTab);
  }
  if (IxoSurface* still = FindSurface(peekId)) {
    still->NoteCloseReason("opened_as_split");
    // Turned off before the close, so that the opener is not selected again over the tab just
    // activated.
    still->activateOriginOnClose = false;
  }
  framework_->CloseWindow(peekId);
  return true;
}

// Applies only to a peek whose origin tab is in a split; otherwise it returns false and changes
// nothing. The origin's page is opened again in a new tab beside the peek's page, so the existing
// split is not altered.
bool IxoSurfaceCoordinator::OpenPeekFromSplitOrigin(WindowId peekId) {
  IxoSurface* peek = FindSurface(peekId);
  if (!peek || peek->Kind() != SidebarSurface::kPeek || !framework_ || !cache_) return false;
  const WindowId window = peek->OriginWindow();
  const TabId origin = peek->OriginTab();
  if (origin <= 0) return false;
  const ixo_framework::WindowSnapshotSplit* split = cache_->FindEntryForTab(window, origin);
  if (!split) return false;
  const TabId other = split->primary_tab == origin ? split->secondary_tab : split->primary_tab;
  if (other <= 0) return false;
  const ixo_framework::WindowSnapshotTab* originTab = cache_->FindTab(window, origin);
  const std::string originUrl = originTab ? originTab->url : std::string();
  if (OpenPeekAsSplit(*peek, originUrl, true)) return true;
  // Reached also when the origin has no known URL, as OpenPeekAsSplit refuses an empty one. The
  // cache is asked afresh, and an empty page URL makes OpenTabIn fail, which leaves the peek open.
  const ixo_framework::WindowSnapshot* own = cache_->Find(peekId);
  const std::string page = own ? own->url : std::string();
  if (OpenTabIn(window, page) <= 0) {
    LOG(WARNING) << "[IxoClient] peek " << peekId << ": could not open as a tab";
    return false;
  }
  if (IxoSurface* still = FindSurface(peekId)) still->NoteCloseReason("opened_as_tab");
  framework_->CloseWindow(peekId);
  return true;
}

// Stores the id and a copy of the URL, not the surface pointer: the surface may be gone when the
// queue is run, and OpenSplitFromSurface looks it up again.
void IxoSurfaceCoordinator::QueueSplitFromSurface(WindowId surface, const std::string& url) {
  if (!FindSurface(surface) || !framework_ || url.empty()) {
    LOG(WARNING) << "[IxoClient] split from surface " << surface << ": no such surface";
    return;
  }
  pendingSplits_.emplace_back(surface, url);
  if (host_) host_->PostRunDeferred();
}

void IxoSurfaceCoordinator::OpenSplitFromSurface(WindowId id, const std::string& url) {
  IxoSurface* surface = FindSurface(id);
  if (!surface || !framework_ || url.empty()) return;
  const WindowId originWindow = surface->OriginWindow();
  const TabId origin = surface->OriginTab();
  if (surface->Kind() == SidebarSurface::kPeek) {
    // On failure the peek remains and the link still gets a tab of its own. OpenPeekAsSplit has by
    // then closed any tab it made for the link, so there is no second one.
    if (!OpenPeekAsSplit(*surface, url, false)) OpenTabIn(originWindow, url);
    return;
  }
  const ixo_framework::WindowSnapshotSplit* split =
      cache_ && origin > 0 ? cache_->FindEntryForTab(originWindow, origin) : nullptr;
  // The other side of the split: with primary 4 and secondary 9, origin 9 gives 4. 0 means the
  // origin has no split.
  const TabId partner =
      split ? (split->primary_tab == origin ? split->secondary_tab : split->primary_tab) : 0;
  if (partner > 0) {
    // The link replaces the page of the partner pane.
    CloseSurfacesForOrigin(partner, SidebarSurface::kAny, "closed", true);
    // NavigateWindow is given a window and no tab, so the partner must be made active first or the
    // link would load in another pane.
    framework_->ActivateTab(originWindow, partner);
    framework_->NavigateWindow(originWindow, url.c_str());
    return;
  }
  const TabId tab = OpenTabIn(originWindow, url);
  if (tab <= 0) return;
  framework_->CreateSplit(originWindow, origin, tab, "vertical");
  framework_->ActivateTab(originWindow, tab);
}

void IxoSurfaceCoordinator::ExpandSurfaceIntoTab(WindowId surface, const std::string& url) {
  if (!FindSurface(surface)) return;
  // A second request for the same surface before the posted message arrives replaces the URL, so
  // the latest one is opened.
  expandUrls_[surface] = url;
  if (host_) host_->PostExpandSurface(surface);
}

void IxoSurfaceCoordinator::OpenExpandedSurface(WindowId id) {
  auto it = expandUrls_.find(id);
  // Nothing to do when an earlier message already used the entry, as happens after two quick
  // requests for one surface.
  if (it == expandUrls_.end()) return;
  const std::string url = std::move(it->second);
  // Removed before the attempt, so a failed one is not repeated by a later message. The surface
  // itself stays open in that case.
  expandUrls_.erase(it);
  IxoSurface* surface = FindSurface(id);
  if (!surface || !framework_) return;
  if (OpenTabIn(surface->OriginWindow(), url) <= 0) {
    LOG(WARNING) << "[IxoClient] surface " << id << ": could not open its page as a tab";
    return;
  }
  framework_->CloseWindow(id);
}

bool IxoSurfaceCoordinator::BackForwardOnPane(WindowId window, TabId pane) {
  // A peek on the navigated pane itself is not closed here; only one opened from a split partner
  // is.
  if (FindSurfaceForTab(pane, SidebarSurface::kPeek)) return false;
  for (TabId partner : SplitPartners(window, pane)) {
    if (partner <= 0 || !FindSurfaceForTab(partner, SidebarSurface::kPeek)) continue;
    LOG(INFO) << "[IxoClient] back/forward on pane " << pane << " \u2014 closing the peek of "
              << partner;
    CloseSurfacesForOrigin(partner, SidebarSurface::kPeek, "closed", false);
    return true;
  }
  return false;
}

void IxoSurfaceCoordinator::ForgetWindow(WindowId window) {
  syncGeneration_.erase(window);
  for (auto it = sidecarPartners_.begin(); it != sidecarPartners_.end();) {
    // The map is keyed by tab, so the window's entries have to be searched for. erase returns the
    // next iterator, which keeps the walk valid.
    it = it->second.window == window ? sidecarPartners_.erase(it) : std::next(it);
  }
}

}  // namespace ixo_client
