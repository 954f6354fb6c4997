// The tab archive as the coordinator reaches it.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace ixo_client {

struct IxoTabArchiveMember {
  std::string url;
  std::string title;
};

// One archive entry: a single tab, or a split with one member per pane.
struct IxoTabArchiveRecord {
  std::string id;
  std::string profileId;
  std::string spaceId;
  std::string spaceName;
  std::vector<IxoTabArchiveMember> members;
  std::string splitLayout;
  double splitRatio = 0.5;
  std::vector<double> splitFractions;
  std::string reason = "autoArchived";
  int64_t archivedAt = 0;  // Milliseconds since 1970.
  bool fromKiosk = false;
};

// A Space archived entries can be restored into.
struct IxoTabArchiveSpace {
  std::string id;
  std::string name;
};

class IxoTabArchiveAccess {
 public:
  virtual ~IxoTabArchiveAccess() = default;
  // Closing: no archive step runs any more.
  virtual void StopTimers() = 0;
  // The restore settled: archiving starts.
  virtual void Start() = 0;
  // Drops the profile's archive rows and preferences.
  virtual void ForgetProfile(const std::string& profile_id) = 0;
  // Stores the entries it may keep (archive enabled for the profile, every
  // URL archivable) in one step; answers the ids of those it stored.
  virtual std::vector<std::string> SaveClosed(std::vector<IxoTabArchiveRecord> records) = 0;
  virtual void Remove(const std::vector<std::string>& ids) = 0;
  // The data account's database directory; empty leaves it without one.
  virtual void SetDirectory(const std::wstring& dir) = 0;

  // What the history page lists and restores. An archive without entries
  // answers these defaults.
  using RestoreDone =
      std::function<void(const std::set<std::string>& restored, const std::string& error_key)>;
  // The profile's entries, newest archivedAt first, then id descending.
  virtual std::vector<IxoTabArchiveRecord> List(const std::string& /*profile_id*/) { return {}; }
  // The profile's Spaces that can receive entries (no incognito or agent Spaces).
  virtual std::vector<IxoTabArchiveSpace> RestoreTargets(const std::string& /*profile_id*/) {
    return {};
  }
  virtual bool IsRestoreTarget(const std::string& /*space_id*/, const std::string& /*profile_id*/) {
    return false;
  }
  // Answered later on the UI thread.
  virtual void Restore(const std::vector<std::string>& /*ids*/, const std::string& /*space_id*/,
                       RestoreDone done) {
    if (done) done({}, "history.error.archiveSpaceMissing");
  }
  // `listener` runs after every change of the entries; 0 when none is kept.
  virtual int AddListener(std::function<void()> /*listener*/) { return 0; }
  virtual void RemoveListener(int /*id*/) {}
};

// The archive of the running coordinator, for the windows that list it; null
// while none runs.
IxoTabArchiveAccess* CurrentTabArchive();
void SetCurrentTabArchive(IxoTabArchiveAccess* archive);

// Archives nothing: no timers run.
class IxoStandInTabArchive final : public IxoTabArchiveAccess {
 public:
  void StopTimers() override {}
  void Start() override {}
  void ForgetProfile(const std::string&) override {}
  std::vector<std::string> SaveClosed(std::vector<IxoTabArchiveRecord>) override { return {}; }
  void Remove(const std::vector<std::string>&) override {}
  // Kept, so the archive that replaces this one starts in the right account.
  void SetDirectory(const std::wstring& dir) override { directory_ = dir; }
  const std::wstring& directory() const { return directory_; }

 private:
  std::wstring directory_;
};

}  // namespace ixo_client
