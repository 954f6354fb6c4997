/*
 * Keeps one JSON object in memory and mirrors it to a file, with typed getters and setters over
 * its members. The constructor loads the file once; after that getters read memory alone, and a
 * change rewrites the whole object. Public methods take the mutex and then call the private
 * helpers, which expect it to be held and must not call back into a public method, since the mutex
 * is not recursive. Setters that answer a bool go through SetAndSave, which undoes the change in
 * memory when the write fails; the void ones keep it.
 */
#include "ixo_sync_key_state.h"

#include "ixo_device_key_store.h"
#include "ixo_file_io.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"
#include "ixo_recovery_code.h"

namespace ixo_client::keys {

namespace {

constexpr char kProfileUuids[] = "sync.profileGlobalUuids";
constexpr char kSpaceUuids[] = "sync.spaceGlobalUuids";
constexpr char kEnrollment[] = "sync.pairingEnrollment";
// A prefix: the device key id is appended, so registrations for several keys can wait side by
// side, unlike the single bootstrap member.
constexpr char kPendingRegistration[] = "ixo.sync.pendingDeviceRegistration.";
constexpr char kPendingBootstrap[] = "ixo.sync.pendingBootstrap";

}  // namespace

SyncKeyStateFile::SyncKeyStateFile(std::wstring path) : path_(std::move(path)) {
  // With saves off, Save fails at once, so the bool setters answer false and change nothing, while
  // a pending registration still lasts for the run.
  if (LoadJsonFile(path_, &root_, nullptr) == JsonFileLoadResult::kUnreadable) {
    saves_off_ = true;
    LOG(ERROR) << "[IxoSyncKeys] key state could not be read; saves off";
  }
}

bool SyncKeyStateFile::Save() {
  if (saves_off_) return false;
  std::string text;
  // The order matters: text that fails to serialize or a directory that cannot be made stops the
  // chain before the existing file is touched.
  return WriteJsonWithOptions(root_, JsonWriteOptions::kPrettyPrint, &text) &&
         EnsureParentDirectory(path_) && WriteFileAtomic(path_, text);
}

bool SyncKeyStateFile::SetAndSave(const std::string& member, base::DictValue object) {
  std::optional<base::Value> kept;
  // Cloned before Set overwrites it. If the member held A and writing B fails, A is put back; if
  // it was absent, it is removed again.
  if (const base::Value* old = root_.Find(member)) kept = old->Clone();
  root_.Set(member, std::move(object));
  if (Save()) return true;
  // Memory goes back to what the disk holds.
  if (kept) {
    root_.Set(member, std::move(*kept));
  } else {
    root_.Remove(member);
  }
  return false;
}

std::map<std::string, std::string> SyncKeyStateFile::ReadMap(const char* member) {
  std::map<std::string, std::string> out;
  if (const base::DictValue* object = root_.FindDict(member)) {
    for (const auto& [key, value] : *object) {
      // Entries that are not strings are skipped, and the next WriteMap drops them for good.
      if (const std::string* text = value.GetIfString()) out[key] = *text;
    }
  }
  return out;
}

bool SyncKeyStateFile::WriteMap(const char* member,
                                const std::map<std::string, std::string>& uuids) {
  // Built from empty, so the map given replaces the stored one: writing {a} over {a, b} loses b.
  // Callers must pass the full map.
  base::DictValue object;
  for (const auto& [key, value] : uuids) object.Set(key, value);
  return SetAndSave(member, std::move(object));
}

std::map<std::string, std::string> SyncKeyStateFile::ProfileGlobalUuids() {
  std::lock_guard<std::mutex> lock(mutex_);
  return ReadMap(kProfileUuids);
}

bool SyncKeyStateFile::SetProfileGlobalUuids(const std::map<std::string, std::string>& uuids) {
  std::lock_guard<std::mutex> lock(mutex_);
  return WriteMap(kProfileUuids, uuids);
}

std::map<std::string, std::string> SyncKeyStateFile::SpaceGlobalUuids() {
  std::lock_guard<std::mutex> lock(mutex_);
  return ReadMap(kSpaceUuids);
}

bool SyncKeyStateFile::SetSpaceGlobalUuids(const std::map<std::string, std::string>& uuids) {
  std::lock_guard<std::mutex> lock(mutex_);
  return WriteMap(kSpaceUuids, uuids);
}

std::optional<std::vector<uint8_t>> SyncKeyStateFile::PendingDeviceRegistration(
    const std::string& key_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string* text = root_.FindString(kPendingRegistration + key_id);
  if (!text) return std::nullopt;
  return Base64DecodeB(*text);
}

void SyncKeyStateFile::SetPendingDeviceRegistration(const std::string& key_id,
                                                    const std::vector<uint8_t>& envelope) {
  std::lock_guard<std::mutex> lock(mutex_);
  root_.Set(kPendingRegistration + key_id, Base64EncodeB(envelope));
  // Kept in memory even when the write fails: the registration is retried
  // in this run either way.
  (void)Save();
}

void SyncKeyStateFile::ClearPendingDeviceRegistration(const std::string& key_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Nothing is written when no such registration was held. If the save fails, the entry is gone
  // from memory but stays on disk until a later save succeeds.
  if (root_.Remove(kPendingRegistration + key_id)) (void)Save();
}

std::optional<std::vector<uint8_t>> SyncKeyStateFile::PendingBootstrap(
    const std::string& key_id) {
  std::lock_guard<std::mutex> lock(mutex_);
  const base::DictValue* object = root_.FindDict(kPendingBootstrap);
  if (!object) return std::nullopt;
  const std::string* id = object->FindString("deviceKeyID");
  const std::string* sealed = object->FindString("sealed");
  // The single slot answers only for the key it was stored under; another device key gets nothing,
  // and the record stays.
  if (!id || !sealed || *id != key_id) return std::nullopt;
  return Base64DecodeB(*sealed);
}

bool SyncKeyStateFile::SetPendingBootstrap(const std::string& key_id,
                                           const std::vector<uint8_t>& sealed) {
  std::lock_guard<std::mutex> lock(mutex_);
  base::DictValue object;
  object.Set("deviceKeyID", key_id);
  object.Set("sealed", Base64EncodeB(sealed));
  return SetAndSave(kPendingBootstrap, std::move(object));
}

void SyncKeyStateFile::ClearPendingBootstrap() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Clears the slot whichever key it belongs to.
  if (root_.Remove(kPendingBootstrap)) (void)Save();
}

std::optional<PairingEnrollment> SyncKeyStateFile::Enrollment() {
  std::lock_guard<std::mutex> lock(mutex_);
  const base::DictValue* object = root_.FindDict(kEnrollment);
  if (!object) return std::nullopt;
  const std::optional<int> version = object->FindInt("version");
  const std::string* key_id = object->FindString("deviceKeyID");
  const std::optional<bool> paired = object->FindBool("paired");
  // A record lacking any of these three counts as no enrollment, while a missing recovery flag
  // below just reads as false.
  if (!version || !key_id || !paired) return std::nullopt;
  PairingEnrollment enrollment;
  enrollment.version = *version;
  enrollment.deviceKeyId = *key_id;
  enrollment.paired = *paired;
  enrollment.recoveryConfirmationRequired =
      object->FindBool("recoveryConfirmationRequired").value_or(false);
  return enrollment;
}

bool SyncKeyStateFile::SetEnrollment(const PairingEnrollment& enrollment) {
  std::lock_guard<std::mutex> lock(mutex_);
  base::DictValue object;
  object.Set("version", enrollment.version);
  object.Set("deviceKeyID", enrollment.deviceKeyId);
  object.Set("paired", enrollment.paired);
  object.Set("recoveryConfirmationRequired", enrollment.recoveryConfirmationRequired);
  return SetAndSave(kEnrollment, std::move(object));
}

}  // namespace ixo_client::keys
