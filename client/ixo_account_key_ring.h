// The account root key (ARK) while the account is unlocked, and every
// operation that seals it into or opens it from the recovery, device,
// parked and granted envelopes: creating the account's keys on its first
// device, registering this device, the silent unlock, joining with a
// recovery code or by a request another device approves, and the domain
// key the sync engine seals its payloads with. Owned by the key service
// worker; worker thread only. The ARK never reaches the disk unsealed.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ixo_device_key_store.h"
#include "ixo_key_records.h"
#include "ixo_key_server_client.h"
#include "ixo_key_status.h"
#include "ixo_sync_key_state.h"

namespace ixo_client::keys {

enum class UnlockOutcome : int32_t { kUnlocked = 0, kNoEnvelope = 1, kUnauthorized = 2 };

struct JoinTicket {
  std::string requestId;
  std::string fingerprint;
};

enum class JoinState : int32_t { kPending = 0, kApproved = 1, kDenied = 2, kExpired = 3 };

struct JoinPoll {
  JoinState state = JoinState::kPending;
  int64_t expiresAtMs = 0;
};

struct PendingApproval {
  std::string requestId;
  std::string name;
  std::string platform;
  std::string fingerprint;
  int64_t expiresAtMs = 0;
  ByteString requestingPublicKey;
};

class AccountKeyRing {
 public:
  // None owned; all outlive the ring.
  AccountKeyRing(KeyServerClient* server, DeviceKeyStore* device_keys, SyncKeyStateFile* state,
                 DeviceDescription description);
  AccountKeyRing(const AccountKeyRing&) = delete;
  AccountKeyRing& operator=(const AccountKeyRing&) = delete;

  std::optional<ByteString> CurrentArk() const;
  void AdoptArk(const ByteString& ark);
  KeyStatus ForgetArk();
  KeyStatus DevicePublicKey(ByteString* public_key);
  KeyStatus DeviceKeyId(std::string* id);
  // Creates the account's keys, or finishes the creation a killed run left
  // half done (same account, same recovery code).
  KeyStatus InitializeAccount(std::string* recovery_code);
  // True when a killed creation of the account's keys can be finished here:
  // the account on the key server is the one it made. A creation that never
  // reached the server, or lost to another device's, is rolled back.
  KeyStatus ResumableBootstrap(bool* resumable);
  KeyStatus RegisterDevice(const ByteString& ark);
  void ParkArk(const ByteString& ark);
  KeyStatus SilentUnlock(UnlockOutcome* outcome);
  KeyStatus JoinWithRecoveryCode(const std::string& typed);
  KeyStatus AccountExists(bool* exists);
  // A new device key (and so a new device key id), registered nowhere yet.
  KeyStatus RegenerateDeviceKey() { return device_keys_.Regenerate(); }

  KeyStatus RequestJoin(JoinTicket* ticket);
  KeyStatus CancelJoin(const std::string& request_id);
  KeyStatus PollJoin(const std::string& request_id, const std::function<bool()>& cancelled,
                     JoinPoll* poll);

 private:
  struct BootstrapJournal {
    ByteString ark;
    ByteString secret;  // of the recovery code
    ByteString salt;    // identifies the account record it made
  };
  KeyStatus RegisterDeviceOnce(const ByteString& ark);
  std::optional<BootstrapJournal> ReadBootstrapJournal();
  KeyStatus WriteBootstrapJournal(const BootstrapJournal& journal);
  // The account record, and whether the journal made it.
  KeyStatus JournalMatchesAccount(const BootstrapJournal& journal, bool* matches);
  KeyStatus FinishBootstrap(const BootstrapJournal& journal, bool resumed,
                            std::string* recovery_code);

  KeyServerClient& server_;
  DeviceKeyStore& device_keys_;
  SyncKeyStateFile& state_;
  const DeviceDescription description_;
  mutable std::mutex mutex_;
  std::optional<ByteString> ark_;
};

// Other devices' join requests, seen and answered on a device that holds
// the ARK.
class DeviceApprovals {
 public:
  DeviceApprovals(KeyServerClient* server, AccountKeyRing* ring);
  KeyStatus ListDevices(std::vector<DeviceRecord>* devices);
  KeyStatus ListPendingApprovals(std::vector<PendingApproval>* approvals);
  KeyStatus Approve(const PendingApproval& approval);
  KeyStatus Deny(const std::string& request_id);

 private:
  KeyServerClient& server_;
  AccountKeyRing& ring_;
};

// The account's one domain key, created by the first device that needs it
// and cached for the ARK it was opened with.
class DomainKeys {
 public:
  DomainKeys(KeyServerClient* server, AccountKeyRing* ring, const KeyRecordCodec* codec);
  KeyStatus DomainKey(ByteString* key);
  KeyStatus OpenDomainEnvelope(const ByteString& envelope, const ByteString& ark,
                               ByteString* key) const;
  void ClearCache() { cache_.reset(); }

 private:
  struct Cached {
    ByteString arkDigest;
    ByteString key;
  };
  KeyServerClient& server_;
  AccountKeyRing& ring_;
  const KeyRecordCodec& codec_;
  std::optional<Cached> cache_;
};

}  // namespace ixo_client::keys
