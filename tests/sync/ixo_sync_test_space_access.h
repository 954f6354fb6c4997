// A table-backed Space access for engine tests: local Spaces (visible, then
// hidden), the key state's Space and profile uuid tables and the local
// profiles, with switches that make reads fail and calls refuse. Follows
// the access's contract so the engine's passes meet the answers a real
// model gives; every call is counted by name. And the real Space ledger
// file for those tests, mirrored in a table they can seed.
#pragma once

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_space_ledger_file.h"
#include "ixo_sync_engine.h"

namespace ixo_sync_test {

using ixo_client::LocalSpace;
using ixo_client::sync::IxoSyncSpaceAccess;
using ixo_client::sync::LocalPresence;

// Each operation counts itself before it looks at any switch, so refused and failed calls show up
// in Calls() too. The tables are public: a test changes them directly, without counting, to stand
// for edits made outside the engine.
class TableSpaceAccess : public IxoSyncSpaceAccess {
 public:
  // The default Space needs no entry in `uuids`, because its id is also its global uuid. Its
  // profile has to be in `profiles`, or IsKnownLocalProfile would call it absent.
  TableSpaceAccess() {
    LocalSpace home;
    home.id = "default-space";
    home.profileId = "Default";
    home.name = "Home";
    home.colorHex = "#3A6FF8";
    home.iconName = "ixo:ixo-icon-view-grid-add";
    home.createdDate = 1000;
    visible.push_back(home);
    profiles.insert("Default");
  }

  // The default Space passes even when its profile has no uuid; every other visible Space needs
  // one. The order values are those of the full list and may have gaps: if the second of three
  // visible Spaces is left out, the others keep 0 and 2.
  std::optional<std::vector<LocalSpace>> SyncableSpaces() override {
    Count("SyncableSpaces");
    std::optional<std::vector<LocalSpace>> all = Listed();
    if (!all) return std::nullopt;
    std::vector<LocalSpace> out;
    for (const LocalSpace& space : *all) {
      if (IsHidden(space.id)) continue;
      if (space.id == "default-space" || profile_uuids.count(space.profileId)) {
        out.push_back(space);
      }
    }
    return out;
  }
  std::optional<std::vector<LocalSpace>> AllSpaces() override {
    Count("AllSpaces");
    return Listed();
  }
  // Listed() puts hidden Spaces last, so dropping them leaves the remaining order values running
  // from 0 without a gap.
  std::optional<std::vector<LocalSpace>> VisibleSpaces() override {
    Count("VisibleSpaces");
    std::optional<std::vector<LocalSpace>> all = Listed();
    if (!all) return std::nullopt;
    all->erase(std::remove_if(all->begin(), all->end(),
                              [this](const LocalSpace& s) { return IsHidden(s.id); }),
               all->end());
    return all;
  }
  // `transient` has a say only while reads fail; with `readable` set the answer is false.
  bool ReadFailureIsTransient() override {
    Count("ReadFailureIsTransient");
    return !readable && transient;
  }
  std::optional<std::string> ProfileUuidFor(const std::string& profile) override {
    Count("ProfileUuidFor");
    auto it = profile_uuids.find(profile);
    if (it == profile_uuids.end()) return std::nullopt;
    return it->second;
  }
  // Should two profiles share a uuid, the one whose id sorts first is answered, as the map is
  // walked in key order.
  std::optional<std::string> LocalProfileFor(const std::string& uuid) override {
    Count("LocalProfileFor");
    for (const auto& [profile, u] : profile_uuids) {
      if (u == uuid) return profile;
    }
    return std::nullopt;
  }
  // A failed read answers unknown, not absent, so that the caller can tell it from a profile that
  // is really gone.
  LocalPresence IsKnownLocalProfile(const std::string& profile) override {
    Count("IsKnownLocalProfile");
    if (!profiles_readable) return LocalPresence::kUnknown;
    return profiles.count(profile) ? LocalPresence::kKnown : LocalPresence::kAbsent;
  }
  void ForgetProfileMapping(const std::string& profile) override {
    Count("ForgetProfileMapping");
    profile_uuids.erase(profile);
  }
  std::string DefaultProfileName() override {
    Count("DefaultProfileName");
    return "Default";
  }
  std::optional<std::string> GlobalUuidFor(const std::string& id) override {
    Count("GlobalUuidFor");
    if (id == "default-space") return id;
    auto it = uuids.find(id);
    if (it == uuids.end()) return std::nullopt;
    return it->second;
  }
  std::optional<std::string> LocalIdForGlobalUuid(const std::string& uuid) override {
    Count("LocalIdForGlobalUuid");
    if (uuid == "default-space") return uuid;
    for (const auto& [id, u] : uuids) {
      if (u == uuid) return id;
    }
    return std::nullopt;
  }
  // The lookup goes through GlobalUuidFor, so one call here counts under both names and runs
  // `on_call` twice. A uuid already in the table is answered even while saves are refused. New
  // ones carry a running number: "s1" then "s2" get "G-s1-1" and "G-s2-2".
  std::optional<std::string> EnsureGlobalUuid(const std::string& id) override {
    Count("EnsureGlobalUuid");
    if (std::optional<std::string> known = GlobalUuidFor(id)) return known;
    if (refuse_uuid_saves) return std::nullopt;
    const std::string uuid = "G-" + id + "-" + std::to_string(++minted);
    uuids[id] = uuid;
    return uuid;
  }
  // Keeps the table one to one: an id that already has a uuid is refused, even for the same uuid,
  // and so is a uuid some other Space holds. To bind an id anew, unbind it first.
  bool BindGlobalUuid(const std::string& id, const std::string& uuid) override {
    Count("BindGlobalUuid");
    if (uuid == "incognito-space" || uuid == "default-space" || id.empty() ||
        id == "default-space" || uuids.count(id) || refuse_uuid_saves) {
      return false;
    }
    for (const auto& [other, u] : uuids) {
      if (u == uuid) return false;
    }
    uuids[id] = uuid;
    return true;
  }
  void UnbindGlobalUuid(const std::string& id) override {
    Count("UnbindGlobalUuid");
    uuids.erase(id);
  }
  // Hidden Spaces count as known, since Find() searches both lists.
  LocalPresence LocalSpacePresence(const std::string& id) override {
    Count("LocalSpacePresence");
    if (!readable) return LocalPresence::kUnknown;
    return Find(id) ? LocalPresence::kKnown : LocalPresence::kAbsent;
  }
  std::map<std::string, std::string> GlobalUuidMap() override {
    Count("GlobalUuidMap");
    return uuids;
  }
  bool DefersTombstone(const std::string& /*id*/) override {
    Count("DefersTombstone");
    return false;
  }
  int32_t RefreshAccountProfiles() override {
    Count("RefreshAccountProfiles");
    return 0;
  }
  // The id must be new among hidden Spaces as well as visible ones. The Space is added at the end
  // of the visible order.
  bool Create(const LocalSpace& space) override {
    Count("Create");
    if (refuse.count("Create") || space.id.empty() || space.profileId.empty() || Find(space.id)) {
      return false;
    }
    visible.push_back(space);
    return true;
  }
  // An absent value leaves its field as it was, unlike in ApplyThemeState, where absent means
  // cleared.
  bool Update(const std::string& id, const std::optional<std::string>& name,
              const std::optional<std::string>& color, const std::optional<std::string>& icon,
              const std::optional<int64_t>& created) override {
    Count("Update");
    LocalSpace* space = Find(id);
    if (refuse.count("Update") || !space) return false;
    if (name) space->name = *name;
    if (color) space->colorHex = *color;
    if (icon) space->iconName = *icon;
    if (created) space->createdDate = *created;
    return true;
  }
  bool Rebind(const std::string& id, const std::string& profile) override {
    Count("Rebind");
    LocalSpace* space = Find(id);
    if (refuse.count("Rebind") || !space || id == "default-space") return false;
    space->profileId = profile;
    return true;
  }
  // Replaces all three values together: an absent opacity clears the stored one, and an empty
  // theme id is stored as no theme.
  bool ApplyThemeState(const std::string& id, const std::optional<std::string>& theme,
                       const std::optional<double>& light,
                       const std::optional<double>& dark) override {
    Count("ApplyThemeState");
    LocalSpace* space = Find(id);
    if (refuse.count("ApplyThemeState") || !space) return false;
    space->themeId = theme && !theme->empty() ? theme : std::nullopt;
    space->lightOverlayOpacity = light;
    space->darkOverlayOpacity = dark;
    return true;
  }
  // Builds the new order aside and takes it over only when it is as long as the visible list. Ids
  // that are not visible are skipped. With a and b visible, {b} yields one Space against two, so
  // the answer is false and the old order stays.
  bool ApplyOrder(const std::vector<std::string>& ids) override {
    Count("ApplyOrder");
    if (refuse.count("ApplyOrder") || !readable) return false;
    std::vector<LocalSpace> ordered;
    for (const std::string& id : ids) {
      for (const LocalSpace& space : visible) {
        if (space.id == id) ordered.push_back(space);
      }
    }
    if (ordered.size() != visible.size()) return false;
    visible = std::move(ordered);
    return true;
  }
  // Hiding a hidden Space again succeeds without a change. The last visible Space cannot be
  // hidden, so at least one is left to show.
  bool Hide(const std::string& id) override {
    Count("Hide");
    if (refuse.count("Hide") || !readable) return false;
    if (IsHidden(id)) return true;
    auto it = std::find_if(visible.begin(), visible.end(),
                           [&](const LocalSpace& s) { return s.id == id; });
    if (it == visible.end() || visible.size() < 2) return false;
    hidden.push_back(*it);
    visible.erase(it);
    return true;
  }
  // Succeeds for an unknown id too, so a repeated purge is harmless. The entry in `uuids` stays
  // until UnbindGlobalUuid removes it.
  bool Purge(const std::string& id) override {
    Count("Purge");
    if (refuse.count("Purge")) return false;
    auto drop = [&](std::vector<LocalSpace>& list) {
      list.erase(std::remove_if(list.begin(), list.end(),
                                [&](const LocalSpace& s) { return s.id == id; }),
                 list.end());
    };
    drop(visible);
    drop(hidden);
    return true;
  }

  // --- Test side.
  // A user edit of the local model.
  LocalSpace* Find(const std::string& id) {
    // The pointer leads into the list itself, so a change through it changes the model. It must
    // not be kept across a call that adds, removes or reorders Spaces.
    for (std::vector<LocalSpace>* list : {&visible, &hidden}) {
      for (LocalSpace& space : *list) {
        if (space.id == id) return &space;
      }
    }
    return nullptr;
  }
  // Adds without any check, so the caller picks an unused id. The Space becomes syncable only once
  // its profile has an entry in `profile_uuids`; the constructor makes none, not even for
  // "Default". The reference holds until the visible list next changes.
  LocalSpace& AddVisible(const std::string& id, const std::string& name,
                         const std::string& profile = "Default") {
    LocalSpace space;
    space.id = id;
    space.profileId = profile;
    space.name = name;
    space.colorHex = "#112233";
    space.iconName = "emoji:1F600";
    space.createdDate = 2000;
    visible.push_back(space);
    return visible.back();
  }
  std::vector<std::string> VisibleNames() const {
    std::vector<std::string> names;
    for (const LocalSpace& space : visible) names.push_back(space.name);
    return names;
  }
  bool IsHidden(const std::string& id) const {
    return std::any_of(hidden.begin(), hidden.end(),
                       [&](const LocalSpace& s) { return s.id == id; });
  }
  int Calls(const std::string& name) const {
    auto it = calls.find(name);
    return it == calls.end() ? 0 : it->second;
  }

  std::vector<LocalSpace> visible;
  std::vector<LocalSpace> hidden;
  std::map<std::string, std::string> uuids;          // local Space id -> global uuid
  std::map<std::string, std::string> profile_uuids;  // local profile id -> global uuid
  std::set<std::string> profiles;                    // the local profiles
  // While false, the listing reads answer nothing, LocalSpacePresence answers unknown, and
  // ApplyOrder and Hide refuse.
  bool readable = true;
  bool transient = false;
  bool profiles_readable = true;
  // Stops new uuids from being minted or bound; lookups and unbinding still work.
  bool refuse_uuid_saves = false;
  // Looked at by Create, Update, Rebind, ApplyThemeState, ApplyOrder, Hide and Purge; other names
  // have no effect here.
  std::set<std::string> refuse;  // operation names that answer false
  std::map<std::string, int> calls;
  // Runs at the start of every operation, with its name.
  std::function<void(const std::string&)> on_call;
  // Never goes back, so a Space that was unbound gets a different uuid the next time.
  int minted = 0;

 private:
  // The count rises before the hook runs, so the hook sees the current call included. The
  // operation reads its tables only afterwards, which lets a hook change them or flip a switch in
  // the middle of an engine pass.
  void Count(const std::string& name) {
    ++calls[name];
    if (on_call) on_call(name);
  }
  // Order values are numbered afresh on each read and not stored: visible Spaces first, then
  // hidden ones. Ids starting with "agentspace-" are left out and use up no number, so visible a,
  // agentspace-x, b and hidden c give 0, 1 and 2.
  std::optional<std::vector<LocalSpace>> Listed() {
    if (!readable) return std::nullopt;
    std::vector<LocalSpace> out;
    for (const std::vector<LocalSpace>* list : {&visible, &hidden}) {
      for (const LocalSpace& space : *list) {
        if (space.id.rfind("agentspace-", 0) == 0) continue;
        LocalSpace entry = space;
        entry.order = static_cast<int64_t>(out.size());
        out.push_back(entry);
      }
    }
    return out;
  }
};

// The real Space ledger file in a folder of its own, outliving engines.
// `table` mirrors the file: a test changes it to seed the ledger before the
// next read, and it holds what the engine wrote last. Every read and write
// of the engine goes through the file; `fail_saves` puts a folder where the
// file's temporary copy goes, so writes really fail.
class MirroredSpaceLedger final : public ixo_client::sync::SpaceLedgerFile {
 public:
  // The folder, the path and the file are declared in the order they depend on each other, since
  // members are built in that order. Keep it when adding members.
  MirroredSpaceLedger() : path_(dir_.Child(L"spaces.json")), file_(path_) {}

  ixo_client::sync::SpaceSyncTable ReadSpaceSyncTable() override {
    // A difference from the last known contents means that the test has seeded `table`, so it is
    // written out before the read. This write does not count in `saves`. If it fails, the file's
    // contents replace the seed.
    if (!(table == mirrored_)) (void)Write(table);
    table = mirrored_ = file_.ReadSpaceSyncTable();
    return table;
  }
  bool WriteSpaceSyncTable(const ixo_client::sync::SpaceSyncTable& t) override {
    // Counts attempts, including those that fail. After a success the table is read back from the
    // file rather than copied from `t`; after a failure `table` stays as it was.
    ++saves;
    if (!Write(t)) return false;
    table = mirrored_ = file_.ReadSpaceSyncTable();
    return true;
  }

  ixo_client::sync::SpaceSyncTable table;
  int saves = 0;
  bool fail_saves = false;

 private:
  // The results of creating and removing the folder are ignored, because finding it already there
  // or already gone is just as good.
  bool Write(const ixo_client::sync::SpaceSyncTable& t) {
    const std::wstring blocker = path_ + L".tmp";
    if (fail_saves) {
      CreateDirectoryW(blocker.c_str(), nullptr);
    } else {
      RemoveDirectoryW(blocker.c_str());
    }
    return file_.WriteSpaceSyncTable(t);
  }

  ixo_test::TempDir dir_;
  const std::wstring path_;
  ixo_client::sync::SpaceSyncTableFile file_;
  ixo_client::sync::SpaceSyncTable mirrored_;
};

// The account's content key, always at hand.
class FixedSyncKey final : public ixo_client::sync::SyncKeySource {
 public:
  explicit FixedSyncKey(std::vector<uint8_t> key) : key_(std::move(key)) {}
  bool Load(std::vector<uint8_t>& key) override {
    key = key_;
    return true;
  }

 private:
  std::vector<uint8_t> key_;
};

inline int64_t WallClockNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace ixo_sync_test
