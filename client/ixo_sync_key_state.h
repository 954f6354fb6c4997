// The key service's small persistent state of one account: the account-wide
// uuids of local profiles and Spaces, the device's pairing enrollment and
// device registrations still to send, in "\sync\key_state.json". Every
// change is written at once; members of other names are kept. A file that
// cannot be read turns saving off for the run (state in memory only, the
// file untouched); one that is not a JSON object is moved aside.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ixo_json_value.h"

namespace ixo_client::keys {

struct PairingEnrollment {
  int version = 1;
  std::string deviceKeyId;
  bool paired = false;
  bool recoveryConfirmationRequired = false;

  bool operator==(const PairingEnrollment&) const = default;
};

class SyncKeyStateFile {
 public:
  explicit SyncKeyStateFile(std::wstring path);
  virtual ~SyncKeyStateFile() = default;
  SyncKeyStateFile(const SyncKeyStateFile&) = delete;
  SyncKeyStateFile& operator=(const SyncKeyStateFile&) = delete;

  virtual std::map<std::string, std::string> ProfileGlobalUuids();
  // The bool setters answer whether the file was written; a failed write
  // leaves memory as it was.
  virtual bool SetProfileGlobalUuids(const std::map<std::string, std::string>& uuids);
  virtual std::optional<std::vector<uint8_t>> PendingDeviceRegistration(const std::string& key_id);
  virtual void SetPendingDeviceRegistration(const std::string& key_id,
                                            const std::vector<uint8_t>& envelope);
  virtual void ClearPendingDeviceRegistration(const std::string& key_id);
  // A bootstrap under way: what it sealed to this device's own key before
  // the key server heard of the account, so that a start after a kill
  // finishes or rolls it back. One at a time; Set answers whether the file
  // was written.
  virtual std::optional<std::vector<uint8_t>> PendingBootstrap(const std::string& key_id);
  virtual bool SetPendingBootstrap(const std::string& key_id, const std::vector<uint8_t>& sealed);
  virtual void ClearPendingBootstrap();
  virtual std::optional<PairingEnrollment> Enrollment();
  virtual bool SetEnrollment(const PairingEnrollment& enrollment);

  std::map<std::string, std::string> SpaceGlobalUuids();
  bool SetSpaceGlobalUuids(const std::map<std::string, std::string>& uuids);

  bool saves_off() const { return saves_off_; }

 private:
  std::map<std::string, std::string> ReadMap(const char* member);
  bool WriteMap(const char* member, const std::map<std::string, std::string>& uuids);
  bool SetAndSave(const std::string& member, base::DictValue object);
  bool Save();

  const std::wstring path_;
  std::mutex mutex_;
  base::DictValue root_;
  bool saves_off_ = false;
};

}  // namespace ixo_client::keys
