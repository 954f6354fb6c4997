/*
 * Turns journals into JSON and back, moves them to and from disk, and runs the worker that saves
 * them in the background. Reading goes from file text through the schema check to one profile at a
 * time, and a single malformed field refuses the entire journal. Saving goes through Enqueue into
 * a queue that the writer handle and its worker share; Run takes entries out, writes them with the
 * lock released and leaves outcomes for TakeResults. The queue, the results and the flags are
 * touched only under that shared lock.
 */
#include "ixo_arc_migration_journal.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "ixo_file_io.h"
#include "ixo_json_reader.h"
#include "ixo_logging.h"
#include "ixo_windows.h"

namespace ixo_client {
namespace {

// Indexed by the enum's number, so the order must follow IxoArcDataState. ReadProfile compares
// against the same words spelled out; a changed word has to change in both places.
constexpr const char* kDataNames[] = {"none", "requested", "done"};
constexpr auto kStopWait = std::chrono::milliseconds(2000);

// A value outside 0 to 2 is saved as "none" instead of indexing past the array.
const char* DataName(IxoArcDataState state) {
  const int i = static_cast<int>(state);
  return i >= 0 && i < 3 ? kDataNames[i] : kDataNames[0];
}

base::ListValue StringList(const std::set<std::string>& values) {
  base::ListValue list;
  list.reserve(values.size());
  for (const std::string& value : values) list.Append(value);
  return list;
}

// Every element a string, else nothing.
std::optional<std::set<std::string>> ReadStringSet(const base::Value* value) {
  const base::ListValue* list = base::GetIfList(value);
  if (!list) return std::nullopt;
  // An empty list gives an empty set, which callers must keep apart from nullopt; repeated strings
  // collapse into one.
  std::set<std::string> out;
  for (const base::Value& element : *list) {
    const std::string* text = element.GetIfString();
    if (!text) return std::nullopt;
    out.insert(*text);
  }
  return out;
}

// Every key is required except historyAt, and unknown keys are ignored. Empty strings are
// accepted, since an empty target or pinScope is a normal state for a profile whose work has
// barely begun.
std::optional<IxoArcJournalProfile> ReadProfile(const base::Value& value) {
  const base::DictValue* object = value.GetIfDict();
  if (!object) return std::nullopt;
  const std::string* target = object->FindString("target");
  const std::string* requested = object->FindString("requestedName");
  const std::string* data = object->FindString("data");
  const std::string* scope = object->FindString("pinScope");
  if (!target || !requested || !data || !scope) return std::nullopt;
  IxoArcJournalProfile profile;
  profile.target = *target;
  profile.requestedName = *requested;
  profile.pinScope = *scope;
  if (data->empty() || *data == "none") {
    profile.data = IxoArcDataState::kNone;
  } else if (*data == "requested") {
    profile.data = IxoArcDataState::kRequested;
  } else if (*data == "done") {
    profile.data = IxoArcDataState::kDone;
  } else {
    // An unknown word is refused instead of read as kNone, which would make an import already
    // asked for look as if it had never been.
    return std::nullopt;
  }
  std::optional<std::set<std::string>> before = ReadStringSet(object->Find("profilesBefore"));
  if (!before) return std::nullopt;
  profile.profilesBefore = std::move(*before);
  // ArcJournalToJson leaves this key out when no import awaits confirmation, so absence keeps the
  // default 0. A value that is present but not a number refuses the profile.
  if (const base::Value* at = object->Find("historyAt")) {
    const std::optional<double> seconds = at->GetIfDouble();
    if (!seconds) return std::nullopt;
    profile.historyAt = *seconds;
  }
  const base::DictValue* spaces = object->FindDict("spaces");
  const base::DictValue* pins = object->FindDict("pins");
  if (!spaces || !pins) return std::nullopt;
  for (const auto& [id, entry] : *spaces) {
    const base::DictValue* space = entry.GetIfDict();
    // An entry that is not an object leaves both pointers null, so the one check below also covers
    // the later use of space.
    const std::string* spaceTarget = space ? space->FindString("target") : nullptr;
    if (!spaceTarget) return std::nullopt;
    std::optional<std::set<std::string>> landed = ReadStringSet(space->Find("landed"));
    if (!landed) return std::nullopt;
    profile.spaces[id] = IxoArcJournalSpace{*spaceTarget, std::move(*landed)};
  }
  for (const auto& [name, entry] : *pins) {
    std::optional<std::set<std::string>> ids = ReadStringSet(&entry);
    if (!ids) return std::nullopt;
    profile.pins[name] = std::move(*ids);
  }
  return profile;
}

}  // namespace

std::wstring ArcJournalPath(const std::wstring& directory) {
  return directory + L"\\ixo_arc_migration_journal.json";
}

base::DictValue ArcJournalToJson(const IxoArcJournal& journal) {
  base::DictValue profiles;
  for (const auto& [arcProfile, p] : journal.profiles) {
    base::DictValue object;
    object.Set("target", p.target);
    object.Set("requestedName", p.requestedName);
    object.Set("profilesBefore", StringList(p.profilesBefore));
    object.Set("data", DataName(p.data));
    object.Set("pinScope", p.pinScope);
    if (p.historyAt > 0) object.Set("historyAt", p.historyAt);
    base::DictValue spaces;
    for (const auto& [id, space] : p.spaces) {
      base::DictValue entry;
      entry.Set("target", space.target);
      entry.Set("landed", StringList(space.landed));
      spaces.Set(id, std::move(entry));
    }
    object.Set("spaces", std::move(spaces));
    base::DictValue pins;
    for (const auto& [name, ids] : p.pins) pins.Set(name, StringList(ids));
    object.Set("pins", std::move(pins));
    profiles.Set(arcProfile, std::move(object));
  }
  base::DictValue root;
  root.Set("profiles", std::move(profiles));
  return root;
}

std::optional<IxoArcJournal> ArcJournalFromJson(const base::DictValue& object, int schema) {
  // Needs an exact match: LoadArcJournal passes 0 when the file names no schema, so such a file is
  // refused here.
  if (schema != kArcJournalSchema) return std::nullopt;
  const base::DictValue* profiles = object.FindDict("profiles");
  if (!profiles) return std::nullopt;
  IxoArcJournal journal;
  for (const auto& [arcProfile, value] : *profiles) {
    std::optional<IxoArcJournalProfile> profile = ReadProfile(value);
    if (!profile) return std::nullopt;
    journal.profiles[arcProfile] = std::move(*profile);
  }
  return journal;
}

IxoArcJournalLoadResult LoadArcJournal(const std::wstring& path, IxoArcJournal* journal) {
  std::string text;
  const FileReadStatus status = ReadFileToString(path, &text);
  if (status == FileReadStatus::kMissing) return IxoArcJournalLoadResult::kMissing;
  if (status != FileReadStatus::kOk) return IxoArcJournalLoadResult::kReadError;
  const std::optional<base::DictValue> object = ParseJsonDict(text, /*options=*/0, kJsonDepthLimit);
  const std::optional<int> schema = object ? object->FindInt("schema") : std::nullopt;
  // Tested before the contents are read, so that a later format is not mistaken for damage: with a
  // current schema of 1, a file marked 2 gives kNewer, while one marked 0 gives kUnreadable.
  if (schema && *schema > kArcJournalSchema) {
    LOG(WARNING) << "[ArcMigration] the migration journal is schema " << *schema
                 << ", newer than this build's " << kArcJournalSchema;
    return IxoArcJournalLoadResult::kNewer;
  }
  std::optional<IxoArcJournal> read =
      object ? ArcJournalFromJson(*object, schema.value_or(0)) : std::nullopt;
  if (!read) {
    LOG(ERROR) << "[ArcMigration] the migration journal is not readable";
    return IxoArcJournalLoadResult::kUnreadable;
  }
  if (journal) *journal = std::move(*read);
  return IxoArcJournalLoadResult::kLoaded;
}

bool SetAsideArcJournal(const std::wstring& path) {
  QuarantineFile(path, "unreadable Arc migration journal");
  // Success is judged by looking at the path afterwards, so a file that was already gone counts as
  // set aside too.
  return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

bool SaveArcJournal(const std::wstring& path, const IxoArcJournal& journal) {
  return SaveJsonFile(path, ArcJournalToJson(journal), kArcJournalSchema);
}

// --- Writer -----------------------------------------------------------------------

IxoArcJournalWriter::IxoArcJournalWriter(Notice notice, Write write)
    : state_(std::make_shared<State>()) {
  // Both callbacks are in place before the thread starts and are not reassigned afterwards, which
  // lets the worker call them without the lock.
  state_->notice = std::move(notice);
  state_->write = std::move(write);
  thread_ = std::thread(&IxoArcJournalWriter::Run, state_);
}

IxoArcJournalWriter::~IxoArcJournalWriter() {
  std::unique_lock<std::mutex> hold(state_->lock);
  state_->stopping = true;
  state_->work.notify_all();
  // Waits on a flag because a thread join has no timeout. The wait releases the lock, so the
  // worker can go on draining the queue; the limit covers all remaining writes together.
  const bool finished =
      state_->progress.wait_for(hold, kStopWait, [this] { return state_->finished; });
  if (finished) {
    hold.unlock();
    if (thread_.joinable()) thread_.join();
    return;
  }
  // With the queue emptied and stopping set, Run ends after the write it is in. Its own shared_ptr
  // keeps the State valid after this handle is gone.
  state_->pending.clear();
  hold.unlock();
  LOG(WARNING) << "[ArcMigration] journal writer still busy at exit";
  // The write in progress ends on its own; the worker keeps the state alive.
  thread_.detach();
}

void IxoArcJournalWriter::Enqueue(std::wstring path, IxoArcJournal journal, uint64_t seq) {
  {
    std::lock_guard<std::mutex> hold(state_->lock);
    if (state_->stopping) return;
    // Only the newest entry can be merged, which keeps the order between paths. Saves 1 and 2 of
    // path A become one entry numbered 2; A1, B2, A3 stay three. An entry being written has
    // already left the queue and is never altered.
    if (!state_->pending.empty() && state_->pending.back().path == path) {
      Entry& newest = state_->pending.back();
      newest.journal = std::move(journal);
      newest.seq = std::max(newest.seq, seq);
    } else {
      state_->pending.push_back(Entry{std::move(path), std::move(journal), seq});
    }
  }
  state_->work.notify_one();
}

bool IxoArcJournalWriter::WaitIdle(uint32_t ms) {
  std::unique_lock<std::mutex> hold(state_->lock);
  return state_->progress.wait_for(hold, std::chrono::milliseconds(ms), [this] {
    // Run removes an entry before writing it, so an empty queue alone would report idle in the
    // middle of a write. Idle does not mean the writes succeeded; TakeResults tells that.
    return state_->pending.empty() && !state_->busy;
  });
}

std::vector<IxoArcJournalWriter::Result> IxoArcJournalWriter::TakeResults() {
  std::lock_guard<std::mutex> hold(state_->lock);
  // Empties the list as it is read, so each outcome is handed out once.
  return std::exchange(state_->results, {});
}

void IxoArcJournalWriter::Run(std::shared_ptr<State> state) noexcept {
  std::unique_lock<std::mutex> hold(state->lock);
  for (;;) {
    // Stopping does not end the loop while entries remain: the worker leaves only on an empty
    // queue, which is how the destructor lets pending saves finish.
    state->work.wait(hold, [&] { return state->stopping || !state->pending.empty(); });
    if (state->pending.empty()) {
      state->finished = true;
      state->progress.notify_all();
      return;
    }
    Entry entry = std::move(state->pending.front());
    state->pending.pop_front();
    state->busy = true;
    // The disk write runs unlocked, so Enqueue never waits for it.
    hold.unlock();
    bool ok = false;
    try {
      ok = state->write && state->write(entry.path, entry.journal);
    } catch (...) {
      // An exception escaping this noexcept function would end the process; it becomes a failed
      // result instead. The entry is not retried.
      ok = false;
    }
    if (!ok) LOG(ERROR) << "[ArcMigration] journal write failed";
    hold.lock();
    state->busy = false;
    // Stored before anyone is woken, so a waiter or the notice finds the outcome already there.
    state->results.push_back(Result{entry.seq, ok});
    state->progress.notify_all();
    if (state->notice && !state->stopping) {
      // The mutex is not recursive, so a notice that calls TakeResults on this thread would
      // deadlock if the lock were still held.
      hold.unlock();
      try {
        state->notice();
      } catch (...) {
      }
      hold.lock();
    }
  }
}

}  // namespace ixo_client
