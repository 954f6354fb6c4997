// The auto-archive sweep, archiving a unit and confirming that its tabs
// closed, and the toast that tells the user.
#include <algorithm>

#include "ixo_encoding.h"
#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_local_store.h"
#include "ixo_space_kinds.h"
#include "ixo_tab_archive.h"
#include "ixo_tab_clearing.h"
#include "ixo_toast.h"

namespace ixo_client {

using ixo_framework::TabId;
using ixo_framework::WindowId;
using ixo_framework::WindowSnapshot;
using ixo_framework::WindowSnapshotTab;

namespace {

struct TabActivityState {
  // -1 means the engine gave no time. The sweep then does not take the tab for idle.
  int64_t elapsedMs = -1;
  bool busy = false;
};

// The engine's activity answer, read once per window and sweep.
class IxoTabActivityReader {
 public:
  explicit IxoTabActivityReader(ixo_framework::IxoFramework* framework) : framework_(framework) {}

  // An empty or failed answer is cached too, so the activity update and the later decisions of one
  // sweep see the same state. A tab missing from the answer gets the default: time unknown, not
  // busy.
  TabActivityState Lookup(WindowId window, TabId tab) {
    auto it = windows_.find(window);
    if (it == windows_.end()) it = windows_.emplace(window, Read(window)).first;
    auto found = it->second.find(tab);
    return found == it->second.end() ? TabActivityState{} : found->second;
  }

 private:
  // An answer that is missing, does not parse or is not a list gives an empty map; entries that
  // are not objects are skipped.
  std::map<TabId, TabActivityState> Read(WindowId window) {
    std::map<TabId, TabActivityState> tabs;
    const char* answer = framework_ ? framework_->GetTabActivityJson(window) : nullptr;
    if (!answer) return tabs;
    std::optional<base::Value> parsed = ParseJson(answer, 0, kJsonDepthLimit);
    const base::ListValue* list = parsed ? base::GetIfList(&*parsed) : nullptr;
    if (!list) return tabs;
    for (const base::Value& element : *list) {
      const base::DictValue* entry = base::GetIfDict(&element);
      if (!entry) continue;
      TabActivityState state;
      if (std::optional<double> elapsed = entry->FindDouble("lastActiveElapsedMs")) {
        state.elapsedMs = static_cast<int64_t>(*elapsed);
      }
      // One true flag is enough: a tab that is heard, captures, shares or fills the screen counts
      // as in use whatever its idle time.
      for (const char* key : {"audible", "capturing", "sharing", "fullscreen"}) {
        if (entry->FindBool(key).value_or(false)) {
          state.busy = true;
          break;
        }
      }
      const TabId id = static_cast<TabId>(entry->FindDouble("id").value_or(0));
      tabs[id] = state;
    }
    return tabs;
  }

  ixo_framework::IxoFramework* framework_;  // Not owned.
  std::map<WindowId, std::map<TabId, TabActivityState>> windows_;
};

}  // namespace

// Lives for one sweep. realNow is the unshifted clock used for stored times; archivedPerProfile
// counts tabs, not entries, and becomes one toast per profile at the end.
struct IxoTabArchive::SweepContext {
  int64_t realNow = 0;
  std::map<std::string, int32_t> archivedPerProfile;
};

// A unit is as recent as its most recently used tab: panes last used at 500 and 900 give 900. One
// tab without a known time makes the answer 0, which Sweep reads as "do not archive". Kiosk units
// have their own times, kept by window in kiosk_last_active_ and not in the store.
int64_t IxoTabArchive::UnitLastActive(const IxoArchiveUnit& unit) const {
  if (unit.fromKiosk) {
    auto it = kiosk_last_active_.find(unit.windowId);
    return it == kiosk_last_active_.end() ? 0 : it->second;
  }
  if (unit.tabs.empty()) return 0;
  int64_t last = 0;
  for (const WindowSnapshotTab& tab : unit.tabs) {
    auto it = activity_.find(TabActivityKey(unit.profileId, unit.spaceId, tab.url));
    if (it == activity_.end()) return 0;
    last = std::max(last, it->second.lastUsedAt);
  }
  return last;
}

// Works in passes over one set of units: collect the Space and kiosk units, bring every tab's
// last-use time up to date, decide, then save the changed times. The update must come before the
// decisions, because UnitLastActive reads what it wrote. Tabs are only asked to close here;
// ProcessPendingArchives later confirms it. sweeping_ turns away a nested call.
void IxoTabArchive::Sweep(int64_t skew_ms) {
  ixo_framework::IxoFramework* engine = framework();
  if (!engine || sweeping_ || !store_.IsOpen()) return;
  if (settle_pending_) {
    settle_pending_ = false;
    SettleLeftoverPending();
  }
  sweeping_ = true;
  skew_ms_ = std::max<int64_t>(skew_ms, 0);
  const int64_t real = Now();
  // The skew moves only the comparison clock ahead. With real time 1000000, skew 600000 and a tab
  // idle for 5000, now is 1600000 and the tab's last use is now - 5000 - 600000 = 995000, so it
  // counts as idle for 605000. Stored times are capped at realNow and never carry the skew.
  const int64_t now = real + skew_ms_;
  const int64_t realNow = Now();
  stats_ = IxoTabArchiveSweepStats{};
  stats_.lastScanAt = realNow;
  SweepContext context;
  context.realNow = realNow;

  const std::map<std::string, IxoTabArchivePreference> preferences = store_.LoadPreferences();
  ArmSweepTimer();
  // Kiosk windows do not follow a profile's setting but the default limit, counted from the time
  // the host gives.
  const IxoTabArchivePreference kiosk{DefaultIdleMinutes(), host_->KioskEnabledAt()};
  IxoTabActivityReader reader(engine);
  auto heldByAgent = [&](TabId tab) { return host_->TabHeldByAgent(tab); };

  // Space units.
  std::vector<IxoArchiveUnit> units;
  for (const IxoArchiveSpace& space : host_->ArchiveSpaces()) {
    auto preference = preferences.find(space.profileId);
    if (preference == preferences.end() || preference->second.idleMinutes == 0) continue;
    if (IsIncognitoSpaceId(space.id) || IsAgentSpaceId(space.id)) continue;
    const WindowId window = host_->EngineWindowForSpace(space.id);
    if (window <= 0) continue;
    const WindowSnapshot* snapshot = host_->FindEngineWindow(window);
    if (!snapshot || snapshot->incognito) continue;
    // Tabs already taken into a split's unit. The first pane met builds the unit for the whole
    // split, and the others are then skipped.
    std::set<TabId> placed;
    for (const WindowSnapshotTab& tab : snapshot->tabs) {
      if (placed.count(tab.tab_id)) continue;
      IxoArchiveUnit unit;
      unit.windowId = window;
      unit.profileId = space.profileId;
      unit.spaceId = space.id;
      unit.spaceName = space.name;
      size_t split_tabs = 0;
      if (!tab.split_id.empty()) {
        for (const ixo_framework::WindowSnapshotSplit& split : snapshot->splits) {
          if (split.split_id != tab.split_id) continue;
          unit.split = split;
          const std::vector<TabId> panes = SplitPanesOf(split);
          split_tabs = panes.size();
          // Members follow the pane order of the split, not the tab order of the window; the
          // record keeps that order, so a restore puts each page back in its pane.
          for (TabId pane : panes) {
            placed.insert(pane);
            for (const WindowSnapshotTab& other : snapshot->tabs) {
              if (other.tab_id == pane) unit.tabs.push_back(other);
            }
          }
        }
      }
      // A tab outside a split, or whose split or panes the snapshot does not list, stands alone.
      if (unit.tabs.empty()) {
        placed.insert(tab.tab_id);
        unit.tabs.push_back(tab);
      }
      // Splits of three or more panes are left alone, and so is a split with a pane missing from
      // the snapshot, which could only be stored in part. Ineligible units stay in the list so
      // that their tabs' activity is still tracked.
      unit.eligible = unit.tabs.size() <= 2 && (!unit.split || unit.tabs.size() == split_tabs);
      for (const WindowSnapshotTab& member : unit.tabs) {
        // Every member must pass. Excluded pages are let through here because they may be closed,
        // though not stored; the decision pass separates them.
        unit.eligible = unit.eligible && member.tag.empty() &&
                        host_->TabKind(window, member.tab_id) == "normal" &&
                        (IsArchivableUrl(member.url) || IsArchiveExcludedUrl(member.url)) &&
                        !member.reader_surface;
      }
      ++stats_.considered;
      units.push_back(std::move(unit));
    }
  }

  // Kiosk units.
  std::vector<IxoArchiveUnit> kiosks;
  if (kiosk.idleMinutes != 0) {
    std::set<WindowId> seen;
    for (const IxoArchiveKiosk& window : host_->KioskWindows()) {
      // Noted before the checks below, so a window skipped this time keeps its last-use time when
      // closed windows are dropped.
      seen.insert(window.window);
      const WindowSnapshot* snapshot = host_->FindEngineWindow(window.window);
      if (!snapshot || snapshot->incognito || snapshot->tabs.size() != 1 ||
          !IsArchivableUrl(snapshot->tabs[0].url)) {
        continue;
      }
      IxoArchiveUnit unit;
      unit.windowId = window.window;
      unit.profileId = snapshot->profile;
      unit.fromKiosk = true;
      unit.tabs = snapshot->tabs;
      const std::string current = host_->CurrentSpaceId();
      bool any = false;
      for (const auto& [id, name] : RestoreTargetSpaces(unit.profileId)) {
        // A kiosk has no Space to return to, so one is chosen from the profile's restore targets:
        // the current Space if it is among them, else the first. Without a target the window is
        // left alone.
        if (!any || id == current) {
          unit.spaceId = id;
          unit.spaceName = name;
        }
        any = true;
      }
      if (!any) continue;
      const WindowSnapshotTab& tab = unit.tabs[0];
      const TabActivityState state = reader.Lookup(window.window, tab.tab_id);
      // A window seen for the first time starts at 0. If the engine gives no time and nothing
      // marks it as in use, it stays 0 and the window is not archived.
      int64_t& entry = kiosk_last_active_[window.window];
      int64_t candidate = entry;
      if ((window.hwnd && window.hwnd == GetForegroundWindow()) || state.busy ||
          heldByAgent(tab.tab_id)) {
        candidate = now;
      } else if (state.elapsedMs >= 0) {
        candidate = std::max(candidate, now - state.elapsedMs - skew_ms_);
      }
      // The time may have been set to the shifted now above; the cap brings it back to the real
      // clock, or later sweeps would read a last use in the future.
      entry = std::min({candidate, now, realNow});
      ++stats_.considered;
      kiosks.push_back(std::move(unit));
    }
    for (auto it = kiosk_last_active_.begin(); it != kiosk_last_active_.end();) {
      it = seen.count(it->first) ? std::next(it) : kiosk_last_active_.erase(it);
    }
  } else {
    kiosk_last_active_.clear();
  }

  // Activity of every tab of the Space units.
  if (store_.OpenCount() != cache_generation_) {
    activity_.clear();
    dirty_keys_.clear();
    cache_generation_ = store_.OpenCount();
  }
  std::set<std::string> missing;
  for (const IxoArchiveUnit& unit : units) {
    for (const WindowSnapshotTab& tab : unit.tabs) {
      const std::string key = TabActivityKey(unit.profileId, unit.spaceId, tab.url);
      if (!activity_.count(key)) missing.insert(key);
    }
  }
  // A row read back carries no profile, so the update below writes it again
  // under the profile of the unit that holds the tab now.
  for (const auto& [key, last_used] : store_.LoadActivity(missing)) {
    activity_[key] = IxoTabActivity{std::string(), last_used};
  }
  for (const IxoArchiveUnit& unit : units) {
    for (const WindowSnapshotTab& tab : unit.tabs) {
      const std::string key = TabActivityKey(unit.profileId, unit.spaceId, tab.url);
      auto cached = activity_.find(key);
      // A tab without a stored time counts as used now, however long the engine says it was idle,
      // so it gets a full idle period from the first sweep that sees it. As the key holds the URL,
      // moving to a page not yet known in this Space has the same effect.
      const int64_t stored = cached == activity_.end() ? now : cached->second.lastUsedAt;
      int64_t value = now;
      const TabActivityState state = reader.Lookup(unit.windowId, tab.tab_id);
      if (!tab.active && !tab.flag2 && !state.busy && !heldByAgent(tab.tab_id) &&
          state.elapsedMs >= 0 && !being_archived_.count(tab.tab_id)) {
        // The stored time never moves back here: with 900 stored and an engine time of 700 it
        // stays 900. Tabs with the same URL in one Space share a key, and this lets the later use
        // win whichever tab comes first.
        value = std::min(std::max(stored, now - state.elapsedMs - skew_ms_), now);
      }
      value = std::min(value, realNow);
      // Unchanged values are not written again. The empty profile is the mark of a row just
      // loaded, which has to be saved once with its profile.
      if (cached == activity_.end() || cached->second.lastUsedAt != value ||
          cached->second.profileId.empty()) {
        activity_[key] = IxoTabActivity{unit.profileId, value};
        dirty_keys_.insert(key);
      }
    }
  }

  // Decisions on the Space units.
  for (const IxoArchiveUnit& unit : units) {
    if (!unit.eligible) continue;
    bool blocked = false;
    for (const WindowSnapshotTab& tab : unit.tabs) {
      const TabActivityState state = reader.Lookup(unit.windowId, tab.tab_id);
      // One pane in use holds back the whole unit, so a split is not taken apart while the user is
      // in it. Tabs whose closing is still unconfirmed are held back too, or they would be
      // archived twice.
      blocked = blocked || tab.active || tab.flag2 || state.busy || heldByAgent(tab.tab_id) ||
                being_archived_.count(tab.tab_id) > 0;
    }
    const int64_t last = UnitLastActive(unit);
    auto preference = preferences.find(unit.profileId);
    if (blocked || last == 0 || preference == preferences.end() ||
        !IsPastIdleThreshold(preference->second, last, now)) {
      continue;
    }
    std::vector<TabId> excluded;
    std::vector<std::string> excluded_urls;
    for (const WindowSnapshotTab& tab : unit.tabs) {
      if (!IsArchiveExcludedUrl(tab.url)) continue;
      excluded.push_back(tab.tab_id);
      excluded_urls.push_back(tab.url);
    }
    if (excluded.empty()) {
      ArchiveUnit(unit, last, context);
      continue;
    }
    // Pages that are never archived are only closed; the rest of the unit
    // is archived once that closing is confirmed.
    IxoPendingArchive entry;
    entry.windowId = unit.windowId;
    entry.tabIds = excluded;
    entry.queuedAt = realNow;
    entry.closeOnly = true;
    // Set when the unit has pages left to archive. Once the closing is confirmed, it triggers an
    // early sweep instead of a wait for the next regular one.
    entry.moreTabs = excluded.size() < unit.tabs.size();
    stats_.closed.insert(stats_.closed.end(), excluded_urls.begin(), excluded_urls.end());
    for (TabId tab : excluded) {
      being_archived_.insert(tab);
      engine->CloseTab(unit.windowId, tab);
    }
    stats_.discarded += static_cast<int32_t>(excluded.size());
    pending_.push_back(std::move(entry));
  }

  // Decisions on the kiosk units.
  for (const IxoArchiveUnit& unit : kiosks) {
    const WindowSnapshotTab& tab = unit.tabs[0];
    const TabActivityState state = reader.Lookup(unit.windowId, tab.tab_id);
    const bool free = !tab.flag2 && !state.busy && !heldByAgent(tab.tab_id) &&
                      !being_archived_.count(tab.tab_id);
    if (!tab.active && !free) continue;
    if (state.busy || being_archived_.count(tab.tab_id)) continue;
    const int64_t last = UnitLastActive(unit);
    // 0 means that no use is known yet, and without this check it would read as idle since 1970.
    if (last == 0) continue;
    if (IsPastIdleThreshold(kiosk, last, now)) ArchiveUnit(unit, last, context);
  }

  if (!dirty_keys_.empty()) {
    std::map<std::string, IxoTabActivity> changed;
    for (const std::string& key : dirty_keys_) changed[key] = activity_[key];
    // After a failed save the keys stay marked, and the next sweep tries them again.
    if (store_.SaveActivity(changed)) dirty_keys_.clear();
  }
  (void)store_.PruneActivity(realNow - kArchiveActivityKeepMs);
  skew_ms_ = 0;
  sweeping_ = false;
  if (!pending_.empty()) {
    if (EnsureWindow()) SetTimer(kTimerArchiveQueues, kArchiveQueueMs);
  }
  // Runs after sweeping_ is cleared and pending_ is filled, so code reached from a toast or
  // listener finds the sweep finished.
  for (const auto& [profile, count] : context.archivedPerProfile) ShowToast(profile, count);
  if (!context.archivedPerProfile.empty()) NotifyListeners();
}

// Expects an engine, which Sweep has checked. A unit goes from stored as pending, to closing, to
// waiting in pending_; only the confirmation clears the pending mark in the store.
void IxoTabArchive::ArchiveUnit(const IxoArchiveUnit& unit, int64_t last_active,
                                SweepContext& context) {
  IxoTabArchiveRecord record;
  record.id = GenerateRandomUuid();
  record.archivedAt = context.realNow;
  record.lastActiveAt = last_active;
  record.profileId = unit.profileId;
  record.spaceId = unit.spaceId;
  record.spaceName = unit.spaceName;
  record.fromKiosk = unit.fromKiosk;
  record.reason = "autoArchived";
  for (const WindowSnapshotTab& tab : unit.tabs) record.members.push_back({tab.url, tab.title});
  // Sweep lets at most two panes through, so the ratio describes the split fully and
  // splitFractions stays empty.
  if (unit.split && unit.tabs.size() > 1) {
    record.splitLayout = unit.split->layout == 1 ? "horizontal" : "vertical";
    record.splitRatio = unit.split->ratio;
  }
  record.isPending = true;
  // Written before anything closes: a kill from here on loses neither.
  if (!store_.Put(record)) return;
  IxoPendingArchive entry;
  entry.record = std::move(record);
  entry.windowId = unit.windowId;
  entry.queuedAt = context.realNow;
  for (const WindowSnapshotTab& tab : unit.tabs) {
    entry.tabIds.push_back(tab.tab_id);
    // Keeps later sweeps off these tabs until ProcessPendingArchives settles the entry.
    being_archived_.insert(tab.tab_id);
    stats_.closed.push_back(tab.url);
  }
  ixo_framework::IxoFramework* engine = framework();
  if (unit.fromKiosk) {
    // A kiosk unit is the window's only tab, so the window itself is closed.
    engine->CloseWindow(unit.windowId);
  } else {
    for (TabId tab : entry.tabIds) engine->CloseTab(unit.windowId, tab);
  }
  // A split of two counts as 2 here, so the toast speaks of tabs.
  const int32_t count = static_cast<int32_t>(unit.tabs.size());
  context.archivedPerProfile[unit.profileId] += count;
  stats_.archived += count;
  pending_.push_back(std::move(entry));
}

// Settles each waiting entry in one of three ways: still open and within the time limit, it waits;
// still open after it, the stored record is withdrawn; closed, the record is confirmed or, for a
// close-only entry, a new sweep may follow.
void IxoTabArchive::ProcessPendingArchives() {
  const int64_t now = Now();
  bool changed = false;
  bool resweep = false;
  for (size_t i = 0; i < pending_.size();) {
    IxoPendingArchive& entry = pending_[i];
    // One remaining tab keeps the whole entry open. A window without a snapshot counts as closed,
    // as after a kiosk window has gone.
    bool still_open = false;
    if (const WindowSnapshot* snapshot = host_ ? host_->FindEngineWindow(entry.windowId) : nullptr) {
      for (TabId id : entry.tabIds) {
        for (const WindowSnapshotTab& tab : snapshot->tabs) still_open = still_open || tab.tab_id == id;
      }
    }
    // Waits while less than the full limit has passed: with a limit of 1000 ms an entry waits at
    // 999 and is given up at 1000.
    if (still_open && now - entry.queuedAt <= kArchiveConfirmTimeoutMs - 1) {
      ++i;
      continue;
    }
    if (still_open) {
      // The engine kept the tabs: the entry is withdrawn, the tabs stay.
      if (!entry.closeOnly) {
        (void)store_.Delete({entry.record.id});
        changed = true;
      }
    } else if (entry.closeOnly) {
      resweep = resweep || entry.moreTabs;
    } else {
      // Put replaces the pending row by id, and from here on the entry appears in listings without
      // pending entries and can be restored.
      entry.record.isPending = false;
      (void)store_.Put(entry.record);
      changed = true;
    }
    // Either way the tabs are released, so a later sweep may judge those that stayed open afresh.
    for (TabId id : entry.tabIds) being_archived_.erase(id);
    pending_.erase(pending_.begin() + static_cast<std::ptrdiff_t>(i));
  }
  if (changed) NotifyListeners();
  // One early sweep serves all entries settled in this pass. It takes up the tabs left when the
  // excluded pages of their unit closed.
  if (resweep && started_ && window_) SetTimer(kTimerArchiveEarlySweep, 1);
}

void IxoTabArchive::ShowToast(const std::string& profile_id, int32_t count) {
  if (!host_) return;
  const int64_t foreground = host_->ForegroundShellId();
  std::optional<IxoArchiveShell> chosen;
  for (const IxoArchiveShell& shell : host_->LiveShells()) {
    if (shell.incognito) continue;
    std::string profile, space;
    if (!host_->SpaceAndProfileOfWindow(shell.id, &profile, &space) || profile != profile_id) {
      continue;
    }
    // The first window showing the profile is taken, and the foreground window replaces it if it
    // shows the same profile. Without a match there is no toast; the entries stay archived all the
    // same.
    if (!chosen || shell.id == foreground) chosen = shell;
  }
  if (!chosen || !chosen->hwnd) return;
  const IxoPalette palette = host_->ShellPalette(chosen->id);
  IxoTabArchiveHost* host = host_;
  const int64_t shell_id = chosen->id;
  // The action may run after the window is gone: it finds it again by id.
  auto action = [host, shell_id] {
    IxoTabArchive* archive = IxoTabArchive::Instance();
    // The captured host pointer is only compared until the live archive proves to use the same
    // host; before that it may point to one that is gone.
    if (!archive || archive->host_ != host) return;
    ixo_framework::IxoFramework* engine = host->ArchiveFramework();
    if (!engine) return;
    bool live = false;
    for (const IxoArchiveShell& shell : host->LiveShells()) live = live || shell.id == shell_id;
    // A window that has closed since gives 0, and the click then does nothing.
    const WindowId window = live ? host->EngineWindowOfShell(shell_id) : 0;
    if (window > 0) engine->NewTab(window, "chrome://history/archived");
  };
  ShowToastWithAction(chosen->hwnd, &palette, I18nPlural("tabArchive.toast.confirmation", count),
                      std::wstring(), 6000, I18nString("tabArchive.toast.viewArchive"),
                      std::move(action));
}

}  // namespace ixo_client
