// The Arc migration's run: one plan profile after the other, journaling
// before each step a crash must be able to find again.
#include "ixo_arc_migration.h"

#include <algorithm>
#include <utility>

#include "ixo_encoding.h"
#include "ixo_local_store.h"
#include "ixo_logging.h"

namespace ixo_client {
namespace {

// The engine's history reaches disk this long after an import reports done.
constexpr double kHistorySettleSeconds = 15.0;

// Values other than the two named cases read as "not attempted", so a new enum value would be
// logged that way until it gets a case here.
const char* DataOutcomeText(ArcDataOutcome outcome) {
  switch (outcome) {
    case ArcDataOutcome::kImported:
      return "imported";
    case ArcDataOutcome::kFailed:
      return "FAILED";
    default:
      return "not attempted";
  }
}

}  // namespace

// Collects journaled targets that are missing from profileIds but may still be occupied, and edits
// the journal on the way. With A on p1, B on p2, C on p3, profileIds {p1} and only p2 in use, it
// returns {p2}, leaves A alone and resets C's entry.
std::set<std::string> ReservedTargetIds(IxoArcJournal* journal,
                                        const std::set<std::string>& profileIds,
                                        const std::function<bool(const std::string&)>& inUse) {
  std::set<std::string> reserved;
  if (!journal) return reserved;
  for (auto& [arcProfile, entry] : journal->profiles) {
    const std::string target = entry.target;
    if (target.empty() || profileIds.count(target)) continue;
    // An empty profile list proves nothing about a single profile, so no entry is reset then and
    // each journaled target is reserved. With a filled list, a missing inUse callback counts as
    // not in use.
    if (!profileIds.empty() && !(inUse && inUse(target))) {
      LOG(INFO) << "[ArcMigration] " << arcProfile << ": its profile " << target
                << " is gone, migrating it again";
      // The whole entry goes, not just its target: a leftover requestedName would send RequestNext
      // into the search for an interrupted request, and a leftover data state would affect the
      // import.
      entry = IxoArcJournalProfile();
      continue;
    }
    reserved.insert(target);
  }
  return reserved;
}

IxoArcMigration::IxoArcMigration(Delegate& delegate, Clock clock)
    : delegate_(delegate), clock_(std::move(clock)) {}

double IxoArcMigration::NowSeconds() {
  return MicrosToSecondsF(TimeNowMicros());
}

// Non-empty only from the window request in OpenDataWindow until OnWindowOpened accepts the
// answer. In other states it is empty, even though dataSpaceId_ keeps its value during the import.
std::string IxoArcMigration::AwaitedWindowSpaceId() const {
  return state_ == State::kAwaitingWindow ? dataSpaceId_ : std::string();
}

// Returns false, changing nothing and making no delegate call, if a run is active or the plan has
// no profiles. The journal sequence and acknowledgement counters are not reset here, so numbers
// keep rising over several runs.
bool IxoArcMigration::Start(IxoArcMigrationPlan plan, IxoArcJournal journal) {
  if (state_ != State::kIdle || plan.profiles.empty()) return false;
  plan_ = std::move(plan);
  journal_ = std::move(journal);
  nextIndex_ = 0;
  if (LocalStore* store = delegate_.ArcMigrationLocalStore()) {
    pinScope_ = static_cast<int32_t>(store->pinnedTabScope());
  }
  // Has to precede RequestNext, which reads a target in this set as lost. It also resets the
  // entries of vanished profiles in journal_, and the next save writes those resets out.
  reservedTargets_ = ReservedTargetIds(&journal_, delegate_.ArcMigrationProfileIds(),
                                       [this](const std::string& id) {
                                         return delegate_.ArcMigrationProfileInUse(id);
                                       });
  report_ = Report();
  historyPending_.clear();
  report_.favoritesLeftBehind = plan_.leftBehindFavoriteCount;
  if (report_.favoritesLeftBehind > 0) Problem();
  state_ = State::kBusy;
  LOG(INFO) << "[ArcMigration] start: " << plan_.profiles.size() << " profile(s), "
            << plan_.spaceCount << " Space(s)";
  // The whole run can end inside this call. If the only planned profile has a lost target, nothing
  // is saved or awaited, and ArcMigrationFinished is called before Start returns true.
  RequestNext();
  return true;
}

// --- Journal discipline -------------------------------------------------------------

bool IxoArcMigration::SaveJournal() {
  // One failed write ends journaling for the run: no later state is saved, and steps that depend
  // on a save take their fallback.
  if (report_.journalFailed) return false;
  const double now = Now();
  // Each save first settles imports that are old enough. For one that finished at second 100, a
  // save at 112 leaves it pending, while a save at 115 clears historyAt, so the next run has no
  // history to probe.
  for (auto it = historyPending_.begin(); it != historyPending_.end();) {
    if (now - it->second < kHistorySettleSeconds) {
      ++it;
      continue;
    }
    const auto entry = journal_.profiles.find(it->first);
    // An entry that is no longer done has an import under way, and its historyAt must survive for
    // the probe after a crash.
    if (entry != journal_.profiles.end() && entry->second.data == IxoArcDataState::kDone) {
      entry->second.historyAt = 0;
    }
    it = historyPending_.erase(it);
  }
  // The number is counted only once the delegate accepts the write. A refused write therefore
  // leaves no sequence that Finish would wait for in vain. Acceptance is not completion;
  // OnJournalWritten reports that.
  if (delegate_.ArcMigrationSaveJournal(journal_, journalSequence_ + 1)) {
    ++journalSequence_;
    return true;
  }
  // OnJournalWritten may have run inside the delegate call and set the flag already; testing it
  // again keeps one failure from being counted as two problems.
  if (!report_.journalFailed) {
    LOG(ERROR) << "[ArcMigration] journal not written: stopping";
    report_.journalFailed = true;
    Problem();
  }
  return false;
}

// Runs one of the two callbacks at once, or parks both until OnJournalWritten. There is room for
// one parked pair, so a second wait before the first is resolved would replace it.
void IxoArcMigration::AwaitJournal(std::function<void()> then, std::function<void()> fallback) {
  if (report_.journalFailed) {
    fallback();
  } else if (journalAcknowledged_ < journalSequence_) {
    state_ = State::kAwaitingJournal;
    pendingThen_ = std::move(then);
    pendingFallback_ = std::move(fallback);
  } else {
    then();
  }
}

// The step runs only after the journal state it relies on is acknowledged. On failure EndProfile
// runs instead, and RequestNext then finishes the run. Either can happen before this returns, so
// callers should do nothing afterwards that depends on the current profile.
void IxoArcMigration::SaveJournalThen(std::function<void()> then) {
  if (SaveJournal()) {
    AwaitJournal(std::move(then), [this] { EndProfile(); });
  } else {
    EndProfile();
  }
}

// Takes the answer for one write. A failed write advances the acknowledged number as well,
// otherwise Finish could wait forever; max keeps a late, lower number from moving it back.
void IxoArcMigration::OnJournalWritten(uint64_t sequence, bool ok) {
  if (state_ == State::kIdle) return;
  journalAcknowledged_ = std::max(journalAcknowledged_, sequence);
  if (!ok && !report_.journalFailed) {
    LOG(ERROR) << "[ArcMigration] journal not written: stopping";
    report_.journalFailed = true;
    Problem();
  }
  if (state_ != State::kAwaitingJournal) return;
  // Success has to cover the newest save: with sequence 7 outstanding, an answer for 6 keeps
  // waiting. A failure goes straight to the fallback.
  if (!report_.journalFailed && journalAcknowledged_ < journalSequence_) return;
  // The callback is moved out and the members cleared before it runs, because it may save again
  // and park a new pair in the same members.
  std::function<void()> run =
      report_.journalFailed ? std::move(pendingFallback_) : std::move(pendingThen_);
  pendingThen_ = nullptr;
  pendingFallback_ = nullptr;
  state_ = State::kBusy;
  if (run) run();
}

// --- One plan profile ---------------------------------------------------------------

bool IxoArcMigration::TargetTakenByOtherEntry(const std::string& arcProfile,
                                              const std::string& target) const {
  // Two Arc profiles must not land in one target. Callers pass a non-empty id; an empty one would
  // match any other entry that has no target yet.
  for (const auto& [other, entry] : journal_.profiles) {
    if (other != arcProfile && entry.target == target) return true;
  }
  return false;
}

// Starts the next plan profile along one of three paths: a journaled target is reused or reported,
// a journaled name without a target means an interrupted request, and neither means a new request.
// After a journal failure the remaining profiles are skipped and get no report.
void IxoArcMigration::RequestNext() {
  if (nextIndex_ >= plan_.profiles.size() || report_.journalFailed) {
    Finish();
    return;
  }
  ++nextIndex_;
  const IxoArcProfilePlan& plan = P();
  const int32_t count = static_cast<int32_t>(plan_.profiles.size());
  current_ = ProfileReport();
  current_.name = plan.name;
  current_.pinsPlanned = static_cast<int32_t>(plan.favorites.size());
  dataSpaceId_.clear();
  windowId_ = 0;
  state_ = State::kRequesting;
  delegate_.ArcMigrationProgress({0, plan.name, static_cast<int32_t>(nextIndex_), count});
  IxoArcJournalProfile& entry = E();

  // A recorded target is never replaced by a newly requested profile here. If it can't be used,
  // the profile is reported and its entry stays as it is for a later run.
  if (!entry.target.empty()) {
    const std::string target = entry.target;
    std::optional<std::string> currentName;
    for (const auto& [id, name] : delegate_.ArcMigrationProfiles()) {
      if (id == target) {
        currentName = name;
        break;
      }
    }
    // The set dates from Start, so a target that was missing then still counts as lost if it shows
    // up in the list during the run.
    const bool lost = reservedTargets_.count(target) > 0;
    bool reassigned = false;
    if (currentName && !lost) {
      std::vector<std::string> arcSpaceIds;
      for (const ArcSpace& space : plan.spaces) arcSpaceIds.push_back(space.id);
      reassigned = IsTargetProfileRepurposed(arcSpaceIds, entry, *currentName,
                                             delegate_.ArcMigrationProfileSpaces(target));
      if (!reassigned && !TargetTakenByOtherEntry(A(), target)) {
        current_.name = entry.requestedName.empty() ? plan.name : entry.requestedName;
        ++report_.profilesReused;
        LOG(INFO) << "[ArcMigration] " << A() << ": reusing " << target;
        current_.target = target;
        state_ = State::kBusy;
        // No field of the entry changed, but landing still waits until the journal is known to be
        // writable.
        SaveJournalThen([this] { LandProfile(); });
        return;
      }
    }
    LOG(WARNING) << "[ArcMigration] " << A() << ": profile " << target
                 << (lost ? " lost" : reassigned ? " now another profile's" : " not available");
    // Exactly one of the three flags is set. A target that is listed and not repurposed, but also
    // held by another entry, ends up as unresolved.
    current_.lost = lost;
    current_.reassigned = reassigned;
    current_.unresolved = !lost && !reassigned;
    Problem();
    EndProfile();
    return;
  }

  // An earlier run journaled this request but no target, so the profile may or may not have been
  // created. Asking again without looking could leave a duplicate.
  if (!entry.requestedName.empty()) {
    current_.name = entry.requestedName;
    int notSaved = 0;
    const std::vector<std::string> candidates = FindCandidateProfiles(&notSaved);
    LOG(INFO) << "[ArcMigration] " << A() << ": interrupted request, " << candidates.size()
              << " candidate(s), " << notSaved << " not saved yet";
    // One saved candidate and none unsaved is adopted; none of either falls through to a new
    // request. Two candidates, or one plus an unsaved one, can't be told apart, so the entry is
    // left for a later run to look again.
    if (candidates.size() > 1 || notSaved > 0) {
      current_.unresolved = true;
      Problem();
      EndProfile();
      return;
    }
    if (candidates.size() == 1) {
      entry.target = candidates[0];
      ++report_.profilesReused;
      ContinueWithProfile(candidates[0]);
      return;
    }
  }

  // The name and the ids that exist now are journaled before the request. After a crash,
  // FindCandidateProfiles can tell a profile born from this request from one with the same name
  // that was there before.
  entry.requestedName = plan.name;
  entry.profilesBefore.clear();
  for (const auto& [id, name] : delegate_.ArcMigrationProfiles()) entry.profilesBefore.insert(id);
  LOG(INFO) << "[ArcMigration] " << A() << ": requesting a profile ("
            << entry.profilesBefore.size() << " known)";
  const std::string name = plan.name;
  SaveJournalThen([this, name] {
    // The state may be kBusy or kAwaitingJournal by now, and OnProfileCreated accepts answers only
    // in kRequesting. It is set before the call in case the answer arrives during it.
    state_ = State::kRequesting;
    delegate_.ArcMigrationRequestProfile(name);
  });
}

// Looks for profiles an interrupted request may have left: the requested name, not known before
// the request, not claimed elsewhere, and holding no foreign Space. Unsaved matches are added to
// *notSaved, which must be non-null and start at zero.
std::vector<std::string> IxoArcMigration::FindCandidateProfiles(int* notSaved) {
  const IxoArcJournalProfile& entry = E();
  // Journaled Spaces count along with planned ones, so a Space that landed earlier is still
  // recognised if it has since left the plan.
  std::set<std::string> owned;
  for (const ArcSpace& space : P().spaces) owned.insert(space.id);
  for (const auto& [id, space] : entry.spaces) owned.insert(id);
  std::vector<std::string> candidates;
  for (const auto& [id, name] : delegate_.ArcMigrationProfiles()) {
    if (name != entry.requestedName) continue;
    if (entry.profilesBefore.count(id) || reservedTargets_.count(id) ||
        TargetTakenByOtherEntry(A(), id)) {
      continue;
    }
    const std::vector<std::string> spaces = delegate_.ArcMigrationProfileSpaces(id);
    // A profile without Spaces qualifies at once. Otherwise each of its Spaces must be ours: with
    // ours {x, y}, a profile holding {x} passes and one holding {x, z} does not.
    bool qualifies = spaces.empty();
    if (!qualifies && !owned.empty()) {
      std::set<std::string> ours;
      // Space ids are derived from the profile id too, so the expected set has to be rebuilt for
      // each profile examined.
      for (const std::string& o : owned) ours.insert(StableMigrationId(SpaceNamespace(id), o));
      qualifies = std::all_of(spaces.begin(), spaces.end(),
                              [&](const std::string& s) { return ours.count(s) > 0; });
    }
    if (!qualifies) continue;
    if (delegate_.ArcMigrationProfilePersisted(id)) {
      candidates.push_back(id);
    } else {
      ++*notSaved;
    }
  }
  return candidates;
}

// Answers are matched by name, as they carry no request number. An answer with another name, or
// one outside kRequesting, is ignored.
void IxoArcMigration::OnProfileCreated(const std::string& name, const std::string& profileId) {
  if (state_ != State::kRequesting || nextIndex_ == 0 || name != P().name) return;
  if (profileId.empty()) {
    LOG(WARNING) << "[ArcMigration] profile not created: " << A();
    Problem();
    // The report still lists the planned Spaces with their tab counts, though without ids, since
    // none was made.
    for (const ArcSpace& space : P().spaces) {
      SpaceReport report;
      report.name = space.name;
      report.bookmarks = CountImportTabs(space.root);
      current_.spaces.push_back(std::move(report));
    }
    EndProfile();
    return;
  }
  LOG(INFO) << "[ArcMigration] " << A() << ": profile created " << profileId;
  // An id already tied to another entry, or reserved at the start, would mix two profiles' data,
  // so it is refused before the journal records it.
  if (reservedTargets_.count(profileId) || TargetTakenByOtherEntry(A(), profileId)) {
    LOG(WARNING) << "[ArcMigration] " << profileId << " is a reused id";
    current_.unresolved = true;
    Problem();
    EndProfile();
    return;
  }
  state_ = State::kAwaitingPersisted;
  pendingProfileId_ = profileId;
  delegate_.ArcMigrationAwaitPersisted(profileId);
}

// The target enters the journal only once the profile is on disk; otherwise a crash could leave an
// entry pointing at nothing. If it was not persisted, the entry keeps its requested name and the
// next run searches by it.
void IxoArcMigration::OnProfilePersisted(const std::string& profileId, bool persisted) {
  if (state_ != State::kAwaitingPersisted || profileId != pendingProfileId_) return;
  pendingProfileId_.clear();
  state_ = State::kRequesting;
  if (!persisted) {
    current_.unresolved = true;
    Problem();
    EndProfile();
    return;
  }
  ++report_.profilesCreated;
  E().target = profileId;
  ContinueWithProfile(profileId);
}

// Both callers have put the id into the journal entry first. Landing starts after that entry is
// acknowledged, so a crash while landing finds the same target again.
void IxoArcMigration::ContinueWithProfile(const std::string& profileId) {
  current_.target = profileId;
  state_ = State::kBusy;
  SaveJournalThen([this] { LandProfile(); });
}

// Spaces come before pins because LandPins takes the list of Spaces. A journal failure while they
// land stops the profile before its pins and browsing data.
void IxoArcMigration::LandProfile() {
  const std::vector<std::string> spaces = LandSpaces();
  if (report_.journalFailed) {
    EndProfile();
    return;
  }
  LandPins(spaces, [this] { OpenDataWindow(); });
}

// --- The browsing data --------------------------------------------------------------

void IxoArcMigration::OpenDataWindow() {
  const IxoArcJournalProfile& entry = E();
  // Done alone is not enough to skip: a positive historyAt means the history was not yet known to
  // be on disk, so a window is still needed to probe it.
  if (report_.journalFailed ||
      (entry.data == IxoArcDataState::kDone && entry.historyAt <= 0)) {
    EndProfile();
    return;
  }
  dataSpaceId_.clear();
  // The first Space with an id hosts the import. If none has one, the profile ends with its data
  // not attempted, and no problem is counted here.
  for (const SpaceReport& space : current_.spaces) {
    if (!space.spaceId.empty()) {
      dataSpaceId_ = space.spaceId;
      break;
    }
  }
  if (dataSpaceId_.empty()) {
    EndProfile();
    return;
  }
  delegate_.ArcMigrationProgress({1, current_.name, static_cast<int32_t>(nextIndex_),
                                  static_cast<int32_t>(plan_.profiles.size())});
  state_ = State::kAwaitingWindow;
  delegate_.ArcMigrationOpenWindow(current_.target, dataSpaceId_);
}

// A window id of zero means none opened, so there is nothing to release. A fresh entry imports
// everything; one that was requested or done is probed first, as its history may already be there.
void IxoArcMigration::OnWindowOpened(const std::string& spaceId, int64_t windowId) {
  if (state_ != State::kAwaitingWindow || spaceId != dataSpaceId_) return;
  if (windowId == 0) {
    LOG(WARNING) << "[ArcMigration] no window for the browser data";
    current_.data = ArcDataOutcome::kFailed;
    Problem();
    EndProfile();
    return;
  }
  windowId_ = windowId;
  const IxoArcJournalProfile& entry = E();
  if (entry.data == IxoArcDataState::kNone) {
    RequestData(/*importHistory=*/true, /*importOthers=*/true);
    return;
  }
  state_ = State::kProbingHistory;
  delegate_.ArcMigrationProbeHistory(current_.target,
                                     entry.historyAt > 0 ? entry.historyAt : Now());
}

void IxoArcMigration::OnHistoryProbed(int probe) {
  if (state_ != State::kProbingHistory) return;
  state_ = State::kBusy;
  LOG(INFO) << "[ArcMigration] history probe: "
            << (probe == kArcHistoryFound ? "found" : probe == kArcHistoryEmpty ? "empty" : "unknown");
  IxoArcJournalProfile& entry = E();
  // Data was imported before and only the history is in doubt. Found settles it, empty imports the
  // history alone again, and unknown keeps historyAt so a later run can probe once more.
  if (entry.data == IxoArcDataState::kDone) {
    if (probe == kArcHistoryFound) {
      entry.historyAt = 0;
      (void)SaveJournal();
      ReleaseAndEnd();
    } else if (probe == kArcHistoryEmpty) {
      LOG(INFO) << "[ArcMigration] the imported history never reached disk: importing it again";
      RequestData(/*importHistory=*/true, /*importOthers=*/false);
    } else {
      ReleaseAndEnd();
    }
    return;
  }
  // An earlier import began but was not recorded as done. If its history is absent, everything is
  // imported again; if it is found or unknown, history is left out so that it isn't added twice.
  if (probe == kArcHistoryEmpty) {
    RequestData(true, true);
    return;
  }
  if (probe == kArcHistoryFound) entry.historyAt = 0;
  LOG(INFO) << "[ArcMigration] resuming a data import: history skipped";
  RequestData(/*importHistory=*/false, /*importOthers=*/true);
}

// Journals the request before the import starts, so a crash in between leaves kRequested for the
// next run to probe. The previous state and time are kept for OnDataImported to restore if the
// import never started.
void IxoArcMigration::RequestData(bool importHistory, bool importOthers) {
  IxoArcJournalProfile& entry = E();
  savedData_ = entry.data;
  savedHistoryAt_ = entry.historyAt;
  entry.data = IxoArcDataState::kRequested;
  // This time is what a later run passes to the probe. Without a history import the earlier time
  // stands.
  if (importHistory) entry.historyAt = Now();
  // A pending settle from an earlier import could otherwise clear the new historyAt during a later
  // save.
  historyPending_.erase(A());
  state_ = State::kBusy;
  SaveJournalThen([this, importHistory, importOthers] {
    state_ = State::kImportingData;
    delegate_.ArcMigrationImportData(windowId_, current_.target, dataSpaceId_, A(), importHistory,
                                     importOthers);
  });
}

void IxoArcMigration::OnDataImported(bool imported, bool started, bool cookiesSkipped) {
  if (state_ != State::kImportingData) return;
  state_ = State::kBusy;
  current_.data = imported ? ArcDataOutcome::kImported : ArcDataOutcome::kFailed;
  if (cookiesSkipped) {
    current_.cookiesSkipped = true;
    Problem();
  }
  IxoArcJournalProfile& entry = E();
  if (imported) {
    entry.data = IxoArcDataState::kDone;
    // The settle time starts now, so the save that follows still writes a positive historyAt. If
    // the run ends before a later save clears it, the next run probes the history.
    if (entry.historyAt > 0) historyPending_[A()] = Now();
    (void)SaveJournal();
  } else {
    Problem();
    // An import that never started is undone; one that started stays
    // requested so the next run probes and resumes it.
    if (!started) {
      // A first import goes back to kNone and is tried in full next time; a resumed one goes back
      // to kRequested and is probed again.
      entry.data = savedData_;
      entry.historyAt = savedHistoryAt_;
      (void)SaveJournal();
    }
  }
  ReleaseAndEnd();
}

// The window is released before EndProfile, because that may start the next profile and change
// windowId_.
void IxoArcMigration::ReleaseAndEnd() {
  delegate_.ArcMigrationReleaseWindow(windowId_);
  windowId_ = 0;
  EndProfile();
}

// --- The end ------------------------------------------------------------------------

void IxoArcMigration::EndProfile() {
  // Files the report and moves on. current_ is reset because a moved-from object has unspecified
  // contents. Profiles that end without waiting nest these calls, so callers return right after.
  report_.profiles.push_back(std::move(current_));
  current_ = ProfileReport();
  RequestNext();
}

// Ends the run once each accepted write is answered, whether it succeeded or not. With sequence 5
// and 4 acknowledged it parks itself as both callbacks and checks again on the next answer.
void IxoArcMigration::Finish() {
  if (journalAcknowledged_ >= journalSequence_) {
    Conclude();
    return;
  }
  state_ = State::kAwaitingJournal;
  pendingThen_ = [this] { Finish(); };
  pendingFallback_ = [this] { Finish(); };
}

void IxoArcMigration::Conclude() {
  std::ostringstream text;
  text << "[ArcMigration] done: " << report_.profilesCreated << " profile(s), "
       << report_.spacesCreated << " Space(s), " << report_.alreadyPresent << " already there, "
       << report_.problems << " problem(s)";
  if (report_.problems == 0) {
    LOG(INFO) << text.str();
  } else {
    if (report_.favoritesLeftBehind >= 1) {
      text << ", Favorites left behind: " << report_.favoritesLeftBehind;
    }
    if (report_.journalFailed) text << ", journal not written";
    if (report_.pinScopeChanged) text << ", pin scope changed";
    LOG(WARNING) << text.str();
    // This counts reported profiles, not planned ones, so it is smaller than the plan when a
    // journal failure stopped the run early.
    const size_t n = report_.profiles.size();
    for (size_t i = 0; i < n; ++i) {
      const ProfileReport& profile = report_.profiles[i];
      int32_t notWritten = 0;
      for (const SpaceReport& space : profile.spaces) notWritten += space.bookmarksNotWritten;
      // Profiles with nothing to report are skipped, but numbering follows their position, so a
      // line may read 3/5 with no lines for 1 and 2.
      if (profile.data != ArcDataOutcome::kFailed && !profile.cookiesSkipped &&
          !profile.unresolved && !profile.lost && !profile.reassigned &&
          profile.pinsNotWritten <= 0 && notWritten == 0) {
        continue;
      }
      std::ostringstream line;
      line << "[ArcMigration] profile " << i + 1 << "/" << n << ": browser data "
           << DataOutcomeText(profile.data);
      if (profile.cookiesSkipped) line << ", cookies skipped (Arc running)";
      if (profile.unresolved) line << ", unresolved";
      if (profile.lost) line << ", lost";
      if (profile.reassigned) line << ", reassigned";
      line << ", " << profile.spaces.size() << " Space(s), " << notWritten << " bookmark(s) and "
           << profile.pinsNotWritten << " pin(s) not written";
      LOG(WARNING) << line.str();
    }
  }
  // State and members are reset before the delegate is told, so it can call Start from inside
  // ArcMigrationFinished. Nothing after that call reads a member.
  state_ = State::kIdle;
  plan_ = IxoArcMigrationPlan();
  journal_ = IxoArcJournal();
  nextIndex_ = 0;
  report_.pendingHistory.clear();
  // These Arc profiles were imported in this run, but no save has yet cleared their historyAt.
  for (const auto& [arcProfile, at] : historyPending_) report_.pendingHistory.push_back(arcProfile);
  historyPending_.clear();
  Report report = std::move(report_);
  report_ = Report();
  delegate_.ArcMigrationFinished(std::move(report));
}

}  // namespace ixo_client
