// The tab archive as the coordinator reaches it.
#pragma once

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
};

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
