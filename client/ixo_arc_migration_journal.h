// The Arc migration's journal: per Arc profile, what a run has already done
// (the client profile it made or reused, the Spaces, the items written, the
// browsing-data import), kept in "ixo_arc_migration_journal.json" so a later
// run skips finished work and makes nothing twice. The reader is all or
// nothing; `IxoArcJournalWriter` writes on a thread of its own so the UI
// thread never waits for the disk.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "ixo_json_value.h"

namespace ixo_client {

// Stored in the journal by name; never renumber.
enum class IxoArcDataState : int32_t {
  kNone = 0,
  kRequested = 1,  // asked for, outcome not yet recorded
  kDone = 2,
};

struct IxoArcJournalSpace {
  std::string target;  // the client Space's stable id
  std::set<std::string> landed;  // pinned items already written as bookmarks
  bool operator==(const IxoArcJournalSpace&) const = default;
};

struct IxoArcJournalProfile {
  // The client profile receiving this Arc profile; empty until known.
  std::string target;
  // Recorded before the profile is asked for: with an empty target it marks
  // an interrupted request.
  std::string requestedName;
  // Every client profile at the time of the request, to find what an
  // interrupted request made.
  std::set<std::string> profilesBefore;
  IxoArcDataState data = IxoArcDataState::kNone;
  // Seconds since 1970 of a history import not yet confirmed on disk; 0 none.
  double historyAt = 0;
  std::string pinScope;  // "space", "profile", "app", or empty before any pin
  std::map<std::string, IxoArcJournalSpace> spaces;  // by Arc Space id
  std::map<std::string, std::set<std::string>> pins;  // by pin namespace
  bool operator==(const IxoArcJournalProfile&) const = default;
};

struct IxoArcJournal {
  std::map<std::string, IxoArcJournalProfile> profiles;  // by Arc profile
  bool operator==(const IxoArcJournal&) const = default;
};

inline constexpr int kArcJournalSchema = 1;

// Stored nowhere; callers switch on the numbers.
enum class IxoArcJournalLoadResult : int {
  kMissing = 0,
  kLoaded = 1,
  kReadError = 2,
  kNewer = 3,       // a later build's journal; left untouched
  kUnreadable = 4,  // not JSON, or refused by the reader
};

std::wstring ArcJournalPath(const std::wstring& directory);
// "profiles" only; the schema is added when saving.
base::DictValue ArcJournalToJson(const IxoArcJournal& journal);
std::optional<IxoArcJournal> ArcJournalFromJson(const base::DictValue& object, int schema);
// `journal` is replaced only on kLoaded.
[[nodiscard]] IxoArcJournalLoadResult LoadArcJournal(const std::wstring& path,
                                                     IxoArcJournal* journal);
// Moves an unreadable journal aside; true when no file is left at `path`.
[[nodiscard]] bool SetAsideArcJournal(const std::wstring& path);
[[nodiscard]] bool SaveArcJournal(const std::wstring& path, const IxoArcJournal& journal);

// Writes journals one at a time, oldest first; a burst of saves of one path
// while a write runs collapses into one more write carrying the highest
// sequence number. `notice` runs on the worker after each write.
class IxoArcJournalWriter {
 public:
  using Notice = std::function<void()>;
  using Write = std::function<bool(const std::wstring& path, const IxoArcJournal& journal)>;
  struct Result {
    uint64_t seq = 0;
    bool ok = false;
  };

  IxoArcJournalWriter(Notice notice, Write write);
  IxoArcJournalWriter(const IxoArcJournalWriter&) = delete;
  IxoArcJournalWriter& operator=(const IxoArcJournalWriter&) = delete;
  // Lets pending writes finish for up to 2 s, then drops the rest.
  ~IxoArcJournalWriter();

  void Enqueue(std::wstring path, IxoArcJournal journal, uint64_t seq);
  // True when nothing is pending or being written, waiting up to `ms` for it.
  bool WaitIdle(uint32_t ms);
  std::vector<Result> TakeResults();

 private:
  struct Entry {
    std::wstring path;
    IxoArcJournal journal;
    uint64_t seq = 0;
  };
  // Shared with the worker, which may outlive a handle that gave up on it.
  struct State {
    Notice notice;
    Write write;
    std::mutex lock;
    std::condition_variable work;
    std::condition_variable progress;
    std::deque<Entry> pending;
    std::vector<Result> results;
    bool busy = false;
    bool stopping = false;
    bool finished = false;
  };
  static void Run(std::shared_ptr<State> state) noexcept;

  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace ixo_client
