/*
 * Keeps the saved window layout in step with the live windows and runs the client's side of the
 * engine's session restore. Load fills record_, and slots are then bound to saved groups by index,
 * so captures can tell which saved windows a live one stands for. In a cold start the plan comes
 * first, then parked and replay reports per profile; a receipt or the timer ends the phase through
 * Finish. Until then the eager, pending, parked and held windows keep their saved entries, so a
 * capture taken midway does not lose windows that have yet to return.
 */
#include "ixo_session_restore.h"

#include <algorithm>
#include <exception>

#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"

namespace ixo_client {
namespace {

// The plan starts the timer with the longer time; a parked report that arrives while armed starts
// it with the shorter one.
constexpr int kPlanTimerMs = 4000;
constexpr int kParkedTimerMs = 2000;

// Switches on the number, so a value the enum does not name still gets a text, the default one.
const char* OutcomeReason(GhostRebuildOutcome outcome) {
  switch (static_cast<int>(outcome)) {
    case 1:
      return "profileNotLoaded";
    case 2:
      return "refusedForNow";
    default:
      return "noSuchGhost";
  }
}

}  // namespace

// An empty callback is replaced by one that does nothing, so changed_ can be called without a
// check.
IxoSessionRestore::IxoSessionRestore(IxoRestoreEngine& engine, Host& host,
                                     std::function<void()> changed)
    : framework_(engine),
      host_(host),
      changed_(changed ? std::move(changed) : [] {}),
      store_(std::make_unique<IxoRestoreStore>()),
      model_(record_) {
  model_.set_change_callback([this] { changed_(); });
}

IxoSessionRestore::~IxoSessionRestore() = default;

void IxoSessionRestore::Load(const std::wstring& dir) {
  store_->SetPath(dir);
  (void)store_->Load(record_);
  // Slot bindings and closed groups are indexes into the saved groups. Kept across a load they
  // would point at groups of the previous record, so they are cleared with the model's reset.
  model_.Reset();
  slot_groups_.clear();
  closed_groups_.clear();
  retired_window_ids_.clear();
}

// Captures first so the stored layout is current. When the capture fails or is empty, the record
// is written with the groups it already had.
bool IxoSessionRestore::SaveNow() {
  CaptureWindows();
  return store_->Save(record_);
}

// Decides whether a saved window with no live counterpart stays in the record: it must still be
// able to come back, being parked, held, eager or of a profile that has yet to report. Retirement
// is tested first and wins, so a window retired while its profile is pending is dropped.
bool IxoSessionRestore::KeepSavedWindow(const SavedWindow& window) const {
  if (window.window_id <= 0 || retired_window_ids_.count(window.window_id)) {
    return false;
  }
  return model_.FindParked(window.window_id) != nullptr ||
         model_.held().count(window.window_id) > 0 ||
         eager_window_ids_.count(window.window_id) > 0 ||
         pending_profiles_.count(window.profile) > 0;
}

// Adds saved windows for Spaces the group lacks; a live window wins over the saved one of its
// Space. Windows added here count too, so two saved windows of one Space add at most the first.
// The caller must pass a valid index.
void IxoSessionRestore::MergeSavedWindows(int group_index,
                                          WindowGroup* group) const {
  const WindowGroup& saved = model_.saved_groups()[group_index];
  for (const SavedWindow& window : saved.windows) {
    bool has_space = std::any_of(
        group->windows.begin(), group->windows.end(),
        [&](const SavedWindow& w) { return w.space_id == window.space_id; });
    if (!has_space && KeepSavedWindow(window)) group->windows.push_back(window);
  }
}

void IxoSessionRestore::CaptureWindows() {
  std::vector<CapturedGroup> captured;
  if (!host_.CaptureWindowGroups(&captured)) return;
  const int saved_count = static_cast<int>(model_.saved_groups().size());
  std::vector<WindowGroup> groups;
  // Saved groups that a live slot already stands for; the second loop must skip them or they would
  // be listed twice.
  std::set<int> claimed;
  for (CapturedGroup& capture : captured) {
    WindowGroup group{capture.active_space_id, capture.windows};
    auto bound = slot_groups_.find(capture.slot);
    if (bound != slot_groups_.end() && bound->second >= 0 &&
        bound->second < saved_count) {
      claimed.insert(bound->second);
      MergeSavedWindows(bound->second, &group);
    }
    if (!group.windows.empty()) groups.push_back(std::move(group));
  }
  // An empty capture never replaces the saved layout.
  if (groups.empty()) return;
  // Carries over saved groups without a live window, behind the live ones. With saved groups 0, 1
  // and 2, a slot bound to 1 and group 2 closed by the user, the result is the live group merged
  // with 1, then what KeepSavedWindow leaves of 0.
  for (int index = 0; index < saved_count; ++index) {
    if (claimed.count(index) || closed_groups_.count(index)) continue;
    WindowGroup group{model_.saved_groups()[index].active_space_id, {}};
    MergeSavedWindows(index, &group);
    if (!group.windows.empty()) groups.push_back(std::move(group));
  }
  // An unchanged layout does not report a change.
  if (groups == record_.groups) return;
  record_.groups = std::move(groups);
  changed_();
}

void IxoSessionRestore::RefreshLastActiveSpace() {
  record_.last_active_space_id = LandingSpaceId();
  CaptureWindows();
}

// Prefers the foreground Space, then the remembered one, then the host's default. The remembered
// id is checked with the host because a stored id can outlive its Space.
std::string IxoSessionRestore::LandingSpaceId() {
  std::string foreground = host_.ForegroundSpaceId();
  if (!foreground.empty()) return foreground;
  if (!record_.last_active_space_id.empty() &&
      host_.HasSpace(record_.last_active_space_id)) {
    return record_.last_active_space_id;
  }
  return host_.DefaultSpaceId();
}

void IxoSessionRestore::NoteActiveSpace(const std::string& space_id) {
  if (space_id.empty() || space_id == record_.last_active_space_id) return;
  record_.last_active_space_id = space_id;
  changed_();
}

bool IxoSessionRestore::IsGroupBound(int group_index) const {
  return std::any_of(slot_groups_.begin(), slot_groups_.end(),
                     [group_index](const auto& binding) {
                       return binding.second == group_index;
                     });
}

// Keeps the binding one to one: the first binding of a slot or group stands until UnbindSlot, and
// later ones are ignored. Two slots on one group would make CaptureWindows merge the same saved
// windows into both.
void IxoSessionRestore::BindSlot(int64_t slot, int group_index) {
  if (slot < 1 || group_index < 0 ||
      group_index >= static_cast<int>(model_.saved_groups().size()) ||
      slot_groups_.count(slot) || IsGroupBound(group_index)) {
    return;
  }
  slot_groups_[slot] = group_index;
  LOG(INFO) << "[IxoClient] restore: window slot " << slot
            << " is saved group " << group_index;
}

// A group closed by the user is no longer carried over by CaptureWindows, nor offered to other
// slots by FindParkedForSlot. Unbound for another reason, it stays available for both.
void IxoSessionRestore::UnbindSlot(int64_t slot, bool closed_by_user) {
  auto it = slot_groups_.find(slot);
  if (it == slot_groups_.end()) return;
  if (closed_by_user) {
    closed_groups_.insert(it->second);
    LOG(INFO) << "[IxoClient] restore: saved group " << it->second
              << " closed with its window";
  }
  // Comes last, since erasing invalidates `it`, whose group index is read above.
  slot_groups_.erase(it);
}

// The retired mark is what makes the removal last: without it a profile still pending would make
// KeepSavedWindow put the window back at the next capture.
void IxoSessionRestore::RetireWindow(int64_t window_id) {
  eager_window_ids_.erase(window_id);
  retired_window_ids_.insert(window_id);
  model_.DropHeld(window_id);
  model_.RemoveParked(window_id);
}

// Looks in the slot's own group first, then in groups that are neither closed nor bound to a slot.
// With slot 3 on group 0, slot 4 on group 1 and group 2 free, slot 3 can get a window of 0 or 2
// but not of 1. The result points into the model's parked list, so do not hold it across a change
// to that list.
const ParkedWindow* IxoSessionRestore::FindParkedForSlot(
    int64_t slot, const std::string& space_id) const {
  auto bound = slot_groups_.find(slot);
  int bound_index = bound != slot_groups_.end() ? bound->second : -1;
  if (bound_index >= 0) {
    for (const ParkedWindow& window : model_.parked()) {
      if (window.space_id == space_id && window.group_index == bound_index) {
        return &window;
      }
    }
  }
  for (const ParkedWindow& window : model_.parked()) {
    if (window.space_id != space_id || window.group_index == bound_index ||
        closed_groups_.count(window.group_index) ||
        IsGroupBound(window.group_index)) {
      continue;
    }
    return &window;
  }
  return nullptr;
}

// The test passed to the model fails for a window whose Space the host no longer has.
std::vector<int> IxoSessionRestore::PlanEagerWindowIds() const {
  return model_.EagerWindowIds(
      [this](const SavedWindow& window) { return host_.HasSpace(window.space_id); });
}

// Starts a new restore round from the record in memory, clearing the same bindings and marks as
// Load but reading nothing from the store. Without saved groups the engine is still called, with
// false and no ids.
void IxoSessionRestore::BeginWindowlessRestore() {
  model_.Reset();
  slot_groups_.clear();
  closed_groups_.clear();
  retired_window_ids_.clear();
  bool has_groups = !model_.saved_groups().empty();
  std::vector<int> eager;
  if (has_groups) eager = PlanEagerWindowIds();
  // From here on KeepSavedWindow spares these windows, until Finish clears the set or the window
  // is retired.
  for (int id : eager) eager_window_ids_.insert(id);
  last_receipt_.clear();
  LOG(INFO) << "[IxoClient] windowless restore: armed=" << (has_groups ? 1 : 0)
            << " space=" << LandingSpaceId() << " eager=" << eager.size();
  framework_.ArmLazyRestore("", has_groups, eager.empty() ? nullptr : eager.data(),
                            static_cast<int>(eager.size()));
}

std::string IxoSessionRestore::GhostRebuildFailed(const char* profile,
                                                  int window_id,
                                                  GhostRebuildOutcome outcome) {
  std::string profile_text = profile ? profile : "";
  // A ghost the engine does not know cannot be tried again, so its record is not put back; the
  // other outcomes ask for it to be parked again.
  bool put_back = outcome != GhostRebuildOutcome::kNoSuchGhost;
  std::optional<ParkedWindow> released =
      model_.ReleaseHeld(profile_text, window_id, put_back);
  // Must follow the release, which is what may put the record back.
  bool kept = model_.FindParked(window_id) != nullptr;
  const char* reason = OutcomeReason(outcome);
  LOG(WARNING) << "[IxoClient] ghost rebuild failed: profile=" << profile_text
               << " window=" << window_id << " reason=" << reason
               << " space=" << (released ? released->space_id : "(none)")
               << (kept ? " record kept" : " record dropped");
  // The oldest entry makes room, so the list does not grow past kMaxRebuildFailures here.
  if (rebuild_failures_.size() >= static_cast<size_t>(kMaxRebuildFailures)) {
    rebuild_failures_.erase(rebuild_failures_.begin());
  }
  rebuild_failures_.push_back(RebuildFailure{
      profile_text, window_id, reason, released ? released->space_id : "", kept});
  // No held record matched: the failure stays logged and listed, but the Spaces did not change and
  // the caller gets an empty id.
  if (!released) return std::string();
  host_.NotifySpacesChanged();
  return released->space_id;
}

// The model forgets first and returns the windows affected; the engine is then told to drop each
// of them.
void IxoSessionRestore::ForgetSpace(const std::string& space_id) {
  for (const ProfileWindow& window : model_.ForgetSpace(space_id)) {
    (void)framework_.DropParkedWindow(window.profile.c_str(),
                                      static_cast<int>(window.window_id));
  }
}

// The cold-start exchange. Each entry logs and drops what the standard
// library throws (a failed allocation while parsing a report), leaving the
// restore timer to finish the phase.

void IxoSessionRestore::OnColdStartRestorePlan(ColdStartPlan* plan,
                                               bool* armed) noexcept {
  // The function is noexcept, so an exception that got past it would end the process.
  // PlanColdStart writes *armed near its end, so a throw before that leaves the caller's value
  // untouched.
  try {
    PlanColdStart(plan, armed);
  } catch (const std::exception& e) {
    LOG(ERROR) << "[IxoClient] ColdStartRestorePlan failed: " << e.what();
  }
}

void IxoSessionRestore::OnColdStartParked(const char* parked_json,
                                          const char* profile) noexcept {
  try {
    TakeParkedReport(parked_json, profile);
  } catch (const std::exception& e) {
    LOG(ERROR) << "[IxoClient] ColdStartParked failed: " << e.what();
  }
}

void IxoSessionRestore::OnColdStartReplayed(const char* profile,
                                            const int* window_ids,
                                            int count) noexcept {
  try {
    TakeReplayReport(profile, window_ids, count);
  } catch (const std::exception& e) {
    LOG(ERROR) << "[IxoClient] ColdStartReplayed failed: " << e.what();
  }
}

void IxoSessionRestore::OnColdStartReceipt(const char* receipt_json) noexcept {
  try {
    TakeReceipt(receipt_json);
  } catch (const std::exception& e) {
    LOG(ERROR) << "[IxoClient] ColdStartReceipt failed: " << e.what();
  }
}

void IxoSessionRestore::OnRestoreTimer() noexcept {
  try {
    EndOnTimer();
  } catch (const std::exception& e) {
    LOG(ERROR) << "[IxoClient] restore timer failed: " << e.what();
  }
}


void IxoSessionRestore::PlanColdStart(ColdStartPlan* plan, bool* armed) {
  bool has_groups = !model_.saved_groups().empty();
  // On this path *armed is not written and no timer starts, but the host still hears that the
  // restore is unfiltered.
  if (!plan || !armed || !has_groups) {
    LOG(INFO) << "[IxoClient] ColdStartRestorePlan: NOT armed (records "
              << (has_groups ? "loaded" : "not loaded") << ")";
    (void)host_.PlanRestore("unfiltered");
    return;
  }
  (void)host_.PlanRestore("armed");
  std::vector<int> eager = PlanEagerWindowIds();
  // Each id goes two ways: into the plan for the engine, and into the set that keeps the window's
  // saved entry until it appears.
  for (int id : eager) {
    plan->AddEagerWindow(id);
    eager_window_ids_.insert(id);
  }
  // A profile stays pending until its parked report, the receipt or the end of the phase.
  // Meanwhile its saved windows survive captures, though nothing is known of them yet.
  pending_profiles_ = model_.ProfilesOfSavedWindows();
  // Chosen once and kept for later plans, so TakeReplayReport judges against the Space picked at
  // the start even if the foreground changes.
  if (landing_space_id_.empty()) {
    landing_space_id_ = LandingSpaceId();
    std::optional<ProfileWindow> landing =
        model_.FindSavedWindowOfSpace(landing_space_id_);
    landing_profile_ = landing ? landing->profile : std::string();
    // 0 stands for no saved window in the landing Space and turns off the repair test in
    // TakeReplayReport.
    landing_window_id_ = landing ? landing->window_id : 0;
  }
  *armed = true;
  LOG(INFO) << "[IxoClient] ColdStartRestorePlan: armed space="
            << LandingSpaceId() << " eager=" << (eager.empty() ? 0 : eager[0]);
  armed_ = true;
  host_.StartRestoreTimer(kPlanTimerMs);
}

void IxoSessionRestore::TakeParkedReport(const char* parked_json,
                                         const char* profile) {
  // A null report counts as an empty list, and text that is not a JSON array ends up the same way.
  std::string text = parked_json ? parked_json : "[]";
  base::ListValue parked;
  std::optional<base::Value> root = ParseJson(text, 0, 200);
  if (root && root->GetIfList()) {
    for (const base::Value& item : *root->GetIfList()) {
      const base::DictValue* entry = item.GetIfDict();
      const base::ListValue* ids = entry ? entry->FindList("windowIds") : nullptr;
      if (!ids) continue;
      for (const base::Value& id : *ids) {
        if (std::optional<int> n = id.GetIfInt()) accounted_window_ids_.insert(*n);
      }
    }
    // Moved out after the loop, which still reads the entries through root.
    parked = std::move(*root->GetIfList());
  }
  LOG(INFO) << "[IxoClient] ColdStartParked profile="
            << (profile ? profile : "(null)")
            << " parked=" << (parked_json ? parked_json : "(null)");
  // Wraps the bare array in an object, the form LoadParked also gets from the receipt:
  // [{"windowIds":[7,9]}] becomes {"parked":[{"windowIds":[7,9]}]}, and 7 and 9 are now accounted
  // for.
  base::DictValue report;
  report.Set("parked", std::move(parked));
  std::string report_text;
  if (!WriteJson(report, &report_text)) report_text = "{}";
  model_.LoadParked(report_text);
  // Comes after LoadParked, so the windows are known as parked before the pending profile stops
  // protecting them. A null profile leaves the set as it is.
  if (profile) pending_profiles_.erase(profile);
  host_.NotifySpacesChanged();
  host_.BeginRestoring();
  // Finish drops unclaimed windows once, so a report that arrives after settling has to do it
  // itself.
  if (host_.IsSettled()) DropUnclaimedParked();
  if (armed_) host_.StartRestoreTimer(kParkedTimerMs);
}

void IxoSessionRestore::DropUnclaimedParked() {
  // Copies the list and clears it before calling the engine, so a call back into this method would
  // find nothing to drop twice.
  std::vector<UnclaimedParkedWindow> unclaimed = model_.unclaimed();
  model_.ClearUnclaimed();
  for (const UnclaimedParkedWindow& window : unclaimed) {
    LOG(INFO) << "[IxoClient] dropping parked window " << window.window_id
              << " (" << window.profile << "): no saved window group claims it";
    (void)framework_.DropParkedWindow(window.profile.c_str(),
                                      static_cast<int>(window.window_id));
  }
}

void IxoSessionRestore::TakeReplayReport(const char* profile,
                                         const int* window_ids, int count) {
  std::string profile_text = profile ? profile : "";
  std::set<int64_t> replayed;
  // A null array or a count of 0 means nothing was replayed, which can still lead to a repair
  // below.
  if (window_ids && count > 0) {
    for (int i = 0; i < count; ++i) {
      replayed.insert(window_ids[i]);
      accounted_window_ids_.insert(window_ids[i]);
    }
  }
  LOG(INFO) << "[IxoClient] ColdStartReplayed profile=" << profile_text
            << " count=" << count;
  // The landing window is lost when its own profile has reported and neither a replay nor a parked
  // report named it. With landing window 12, a replay of 3 and 4 asks for repair, unless an
  // earlier parked report listed 12.
  if (armed_ && !profile_text.empty() && landing_window_id_ != 0 &&
      landing_profile_ == profile_text && !replayed.count(landing_window_id_) &&
      !accounted_window_ids_.count(landing_window_id_) &&
      host_.HasSpace(landing_space_id_)) {
    // The window is not coming back as an eager one, so that no longer keeps its saved entry.
    eager_window_ids_.erase(landing_window_id_);
    repair_space_id_ = landing_space_id_;
    LOG(WARNING) << "[IxoClient] cold start repair due: Space "
                 << landing_space_id_ << " lost window " << landing_window_id_;
  }
}

void IxoSessionRestore::TakeReceipt(const char* receipt_json) {
  last_receipt_ = receipt_json ? receipt_json : "";
  model_.LoadParked(last_receipt_);
  pending_profiles_.clear();
  host_.NotifySpacesChanged();
  const char* reason = "receipt";
  // The flags have defaults: an object with neither gives "receipt". A filter that matched nothing
  // is tested first and wins over restoredAny being false; null or unreadable text gives
  // "nothingrestored".
  std::optional<base::DictValue> receipt = ParseJsonDict(last_receipt_, 0, 200);
  if (!receipt) {
    reason = "nothingrestored";
  } else if (receipt->FindBool("eagerFilterMatchedNothing").value_or(false)) {
    reason = "matchednothing";
  } else if (!receipt->FindBool("restoredAny").value_or(true)) {
    reason = "nothingrestored";
  }
  Finish(reason);
}

void IxoSessionRestore::Finish(const char* reason) {
  // With "window", or no reason at all, both sets stay, so KeepSavedWindow goes on sparing windows
  // that are still due.
  if (reason && std::string_view(reason) != "window") {
    eager_window_ids_.clear();
    pending_profiles_.clear();
  }
  DropUnclaimedParked();
  host_.Settle(reason);
}

// Stops the timer before anything that could throw, and clears armed_ so that a late parked report
// does not start it again.
void IxoSessionRestore::EndOnTimer() {
  host_.StopRestoreTimer();
  armed_ = false;
  Finish("fallback");
}

// Unlike EndOnTimer this does not settle the host or drop parked windows; a second call does
// nothing.
void IxoSessionRestore::Disarm() {
  if (!armed_) return;
  armed_ = false;
  host_.StopRestoreTimer();
}

}  // namespace ixo_client
