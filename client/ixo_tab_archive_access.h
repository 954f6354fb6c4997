// The tab archive as the coordinator, the archive popover and the history
// page reach it, and what the archive asks of the coordinator. The listing,
// restore and setting calls answer safe defaults unless overridden. UI
// thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ixo_framework.h"
#include "ixo_tab_archive_record.h"
#include "ixo_theme.h"

namespace ixo_client {

struct IxoArchiveSpace {
  std::string id;
  std::string name;
  std::string profileId;
};

// A Space archived entries can be restored into, as the history page lists it.
struct IxoTabArchiveSpace {
  std::string id;
  std::string name;
};

struct IxoArchiveShell {
  int64_t id = 0;
  HWND hwnd = nullptr;
  bool incognito = false;
};

struct IxoArchiveKiosk {
  ixo_framework::WindowId window = 0;
  HWND hwnd = nullptr;
};

// What the archive service asks of its owner.
class IxoTabArchiveHost {
 public:
  // Null until the engine is up.
  virtual ixo_framework::IxoFramework* ArchiveFramework() = 0;
  virtual const ixo_framework::WindowSnapshot* FindEngineWindow(ixo_framework::WindowId) = 0;
  // Every Space in list order.
  virtual std::vector<IxoArchiveSpace> ArchiveSpaces() = 0;
  // 0 or negative: the Space has no engine window.
  virtual ixo_framework::WindowId EngineWindowForSpace(const std::string& space_id) = 0;
  // "normal", "pinned" or "bookmark"; "normal" when no shell hosts the window.
  virtual std::string TabKind(ixo_framework::WindowId window, ixo_framework::TabId tab) = 0;
  // In engine window id order.
  virtual std::vector<IxoArchiveKiosk> KioskWindows() = 0;
  virtual std::string CurrentSpaceId() = 0;
  virtual bool TabHeldByAgent(ixo_framework::TabId tab) = 0;
  virtual int32_t KioskIdleMinutes() = 0;
  virtual int64_t KioskEnabledAt() = 0;
  virtual void SetKioskIdleMinutes(int32_t minutes, int64_t now) = 0;
  // The foreground shell window, else the first; 0 when none.
  virtual int64_t ForegroundShellId() = 0;
  virtual void SwitchWindowToSpace(int64_t shell_id, const std::string& space_id) = 0;
  virtual std::optional<int64_t> ShellIdForEngineWindow(ixo_framework::WindowId window) = 0;
  // Live shell windows in table order.
  virtual std::vector<IxoArchiveShell> LiveShells() = 0;
  virtual bool SpaceAndProfileOfWindow(int64_t shell_id, std::string* profile_id,
                                       std::string* space_id) = 0;
  virtual IxoPalette ShellPalette(int64_t shell_id) = 0;
  // The engine window of the shell's current Space, else its first one; 0 none.
  virtual ixo_framework::WindowId EngineWindowOfShell(int64_t shell_id) = 0;

 protected:
  ~IxoTabArchiveHost() = default;
};

class IxoTabArchiveAccess {
 public:
  using RestoreCallback =
      std::function<void(const std::set<std::string>& restored_ids, const std::string& error_key)>;

  virtual ~IxoTabArchiveAccess() = default;
  // The owner the archive asks; null unbinds.
  virtual void Bind(IxoTabArchiveHost* /*host*/) {}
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

  // Listings, settings and restore; the stand-in lists nothing.
  // Newest first, pending entries left out; "" lists every profile.
  virtual std::vector<IxoTabArchiveRecord> List(const std::string& /*profile_id*/) { return {}; }
  // As List, for one Space of the profile.
  virtual std::vector<IxoTabArchiveRecord> ListSpace(const std::string& profile_id,
                                                     const std::string& space_id) {
    std::vector<IxoTabArchiveRecord> kept;
    for (IxoTabArchiveRecord& record : List(profile_id)) {
      if (record.spaceId == space_id) kept.push_back(std::move(record));
    }
    return kept;
  }
  // Answers once, possibly before it returns.
  virtual void Restore(const std::vector<std::string>& /*ids*/, const std::string& /*space_id*/,
                       RestoreCallback callback) {
    if (callback) callback({}, "history.error.unavailable");
  }
  // Called without arguments whenever the archive changed.
  virtual int32_t AddListener(std::function<void()> /*callback*/) { return 0; }
  virtual void RemoveListener(int32_t /*id*/) {}
  virtual int32_t ProfileIdleMinutes(const std::string& /*profile_id*/) { return 0; }
  virtual void SetProfileIdleMinutes(const std::string& /*profile_id*/, int32_t /*minutes*/) {}
  virtual int32_t DefaultIdleMinutes() { return 0; }
  virtual void SetDefaultIdleMinutes(int32_t /*minutes*/) {}
  // (Space id, name) of the profile's Spaces an entry may go back to.
  virtual std::vector<std::pair<std::string, std::string>> RestoreTargetSpaces(
      const std::string& /*profile_id*/) {
    return {};
  }
  // One auto-archive pass; `skew_ms` moves its idle clock forward.
  virtual void Sweep(int64_t /*skew_ms*/) {}

  // The restore targets in the history page's form.
  std::vector<IxoTabArchiveSpace> RestoreTargets(const std::string& profile_id) {
    std::vector<IxoTabArchiveSpace> spaces;
    for (auto& [id, name] : RestoreTargetSpaces(profile_id)) spaces.push_back({id, name});
    return spaces;
  }
  bool IsRestoreTarget(const std::string& space_id, const std::string& profile_id) {
    for (const auto& [id, name] : RestoreTargetSpaces(profile_id)) {
      if (id == space_id) return true;
    }
    return false;
  }
};

// The archive of the running coordinator, for the windows that list it; null
// while none runs.
IxoTabArchiveAccess* CurrentTabArchive();
void SetCurrentTabArchive(IxoTabArchiveAccess* archive);

}  // namespace ixo_client
