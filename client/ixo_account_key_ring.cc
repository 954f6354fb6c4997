/*
 * Creates, recovers and passes between devices one 32-byte account root key (ARK), and uses it to
 * unwrap a shared domain key. The ARK is held in memory under a mutex; at rest it travels in
 * envelopes sealed to a device's public key or under a key derived from the recovery code.
 * Bootstrap, silent unlock, recovery code and approved join are the ways in, and they end in
 * AdoptArk. DeviceApprovals and DomainKeys read it back through CurrentArk and answer kNotUnlocked
 * until then. Device key ids tie together the server's envelopes, the parked envelope and the
 * bootstrap journal.
 */
#include "ixo_account_key_ring.h"

#include <utility>

#include "ixo_key_sealing.h"
#include "ixo_recovery_code.h"

namespace ixo_client::keys {

namespace {

// 900000 ms is 15 minutes. It gives the expiry time reported to callers; whether a request has in
// fact expired is taken from the server's status.
constexpr int64_t kJoinLifetimeMs = 900000;
// Serves both as the id the envelope is stored under on the server and as the name sealed into the
// record, so changing it makes DomainKey look for a different envelope.
constexpr char kDomainId[] = "ixo";

KeyStatus Crypto(const char* step) { return MakeKeyStatus(kCrypto, step); }

}  // namespace

// The pointers are dereferenced at once, so none may be null.
AccountKeyRing::AccountKeyRing(KeyServerClient* server, DeviceKeyStore* device_keys,
                               SyncKeyStateFile* state, DeviceDescription description)
    : server_(*server),
      device_keys_(*device_keys),
      state_(*state),
      description_(std::move(description)) {}

std::optional<ByteString> AccountKeyRing::CurrentArk() const {
  // The caller gets its own copy, which stays usable if ForgetArk runs on another thread
  // meanwhile.
  std::lock_guard<std::mutex> lock(mutex_);
  return ark_;
}

void AccountKeyRing::AdoptArk(const ByteString& ark) {
  std::lock_guard<std::mutex> lock(mutex_);
  ark_ = ark;
}

// Drops the ARK from memory first, so that part holds even when the device key cannot be read. The
// parked envelope and the journal go too; otherwise SilentUnlock or a resumed bootstrap could
// bring the ARK back from local state.
KeyStatus AccountKeyRing::ForgetArk() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ark_.reset();
  }
  std::string id;
  KeyStatus status = DeviceKeyId(&id);
  if (!status.ok()) return status;
  state_.ClearPendingDeviceRegistration(id);
  state_.ClearPendingBootstrap();
  return {};
}

KeyStatus AccountKeyRing::DevicePublicKey(ByteString* public_key) {
  DeviceKey key;
  KeyStatus status = device_keys_.GetOrCreate(&key);
  if (!status.ok()) return status;
  *public_key = key.publicKey;
  return {};
}

// The id is computed from the current public key on every call rather than stored, so it follows a
// key replaced by RegisterDevice.
KeyStatus AccountKeyRing::DeviceKeyId(std::string* id) {
  ByteString public_key;
  KeyStatus status = DevicePublicKey(&public_key);
  if (!status.ok()) return status;
  *id = KeyIdOf(public_key);
  return {};
}

// Sets up a new account, or finishes a setup that was interrupted. The order is journal, server
// record, then device registration, and the code is handed out last.
KeyStatus AccountKeyRing::InitializeAccount(std::string* recovery_code) {
  if (std::optional<BootstrapJournal> journal = ReadBootstrapJournal()) {
    bool ours = false;
    KeyStatus looked = JournalMatchesAccount(*journal, &ours);
    // When the server cannot be asked, the journal stays, because whether the account exists is
    // still undecided.
    if (!looked.ok()) return looked;
    if (ours) return FinishBootstrap(*journal, /*resumed=*/true, recovery_code);
    // The server has no account, or one with another root key, so this journal can finish nothing
    // and a fresh start follows.
    state_.ClearPendingBootstrap();
  }
  BootstrapJournal journal{RandomKey32(), {}, RandomBytes(16)};
  const RecoveryCode code = GenerateRecoveryCode();
  journal.secret = code.secret;
  // The salt goes into the key derivation here and to the server in PutAccount, since
  // JoinWithRecoveryCode must derive the same key from the typed code on another device.
  const std::optional<ByteString> envelope =
      AeadSeal(journal.ark, DeriveRecoveryKey(code.secret, journal.salt));
  if (!envelope) return Crypto("seal recovery envelope");
  // Written before the server hears of the account: once it exists, its
  // root key and recovery code live nowhere else until this device is
  // registered and the code was handed out.
  KeyStatus journaled = WriteBootstrapJournal(journal);
  if (!journaled.ok()) return journaled;
  bool created = false;
  KeyStatus put = server_.PutAccount(journal.salt, "hkdf-sha256-v1", "{}", *envelope, &created);
  if (!put.ok()) {
    // A lost answer may still have created the account: the journal stays
    // for the next attempt to decide. A refusal created nothing.
    if (put.code == kHttp) state_.ClearPendingBootstrap();
    return put;
  }
  // An account was already there, so the ARK and code made here belong to nothing and are dropped
  // with the journal.
  if (!created) {
    state_.ClearPendingBootstrap();
    return MakeKeyStatus(kAlreadyInitialized);
  }
  return FinishBootstrap(journal, /*resumed=*/false, recovery_code);
}

// Tells whether InitializeAccount would resume, without resuming. A journal that does not match
// the account is cleared on the way; a failed lookup leaves it in place.
KeyStatus AccountKeyRing::ResumableBootstrap(bool* resumable) {
  *resumable = false;
  const std::optional<BootstrapJournal> journal = ReadBootstrapJournal();
  if (!journal) return {};
  KeyStatus looked = JournalMatchesAccount(*journal, resumable);
  if (!looked.ok()) return looked;
  if (!*resumable) state_.ClearPendingBootstrap();
  return {};
}

// Shared end of a fresh and a resumed bootstrap. The code is formatted from the journal's secret,
// so a resumed run hands out the same code that seals the account's recovery envelope.
KeyStatus AccountKeyRing::FinishBootstrap(const BootstrapJournal& journal, bool resumed,
                                          std::string* recovery_code) {
  AdoptArk(journal.ark);
  DeviceKey key;
  bool registered = false;
  if (resumed && device_keys_.GetOrCreate(&key).ok()) {
    // The killed run may have registered before it stopped.
    std::optional<ByteString> envelope;
    // A failed lookup counts as not registered, so registration is simply tried again.
    registered = server_.GetDeviceEnvelope(KeyIdOf(key.publicKey), &envelope).ok() &&
                 envelope.has_value();
  }
  // A refused registration still leaves a working device: the ARK waits
  // parked and the next silent unlock registers again.
  if (!registered && !RegisterDevice(journal.ark).ok()) ParkArk(journal.ark);
  // Cleared only after registering or parking was attempted, so a run killed before this point can
  // still resume from the journal.
  state_.ClearPendingBootstrap();
  *recovery_code = FormatRecoveryCode(journal.secret);
  return {};
}

// Yields nothing when the device key is unavailable, no journal is stored under its id, or the
// content is unreadable. Only the last case erases the journal.
std::optional<AccountKeyRing::BootstrapJournal> AccountKeyRing::ReadBootstrapJournal() {
  DeviceKey key;
  if (!device_keys_.GetOrCreate(&key).ok()) return std::nullopt;
  const std::optional<ByteString> sealed = state_.PendingBootstrap(KeyIdOf(key.publicKey));
  if (!sealed) return std::nullopt;
  const std::optional<ByteString> opened = OpenEnvelope(*sealed, key.privateKey);
  if (!opened || opened->size() != 64) {
    // Unreadable: nothing can be finished from it.
    state_.ClearPendingBootstrap();
    return std::nullopt;
  }
  // The 64 bytes split as 0-31 ARK, 32-47 recovery secret and 48-63 salt, in the order
  // WriteBootstrapJournal appends them.
  BootstrapJournal journal;
  journal.ark.assign(opened->begin(), opened->begin() + 32);
  journal.secret.assign(opened->begin() + 32, opened->begin() + 48);
  journal.salt.assign(opened->begin() + 48, opened->end());
  return journal;
}

KeyStatus AccountKeyRing::WriteBootstrapJournal(const BootstrapJournal& journal) {
  DeviceKey key;
  KeyStatus status = device_keys_.GetOrCreate(&key);
  if (!status.ok()) return status;
  // Lengths must add up to 32 + 16 + 16 = 64, or ReadBootstrapJournal discards the journal. A
  // changed layout needs both methods changed together.
  ByteString plain = journal.ark;
  plain.insert(plain.end(), journal.secret.begin(), journal.secret.end());
  plain.insert(plain.end(), journal.salt.begin(), journal.salt.end());
  const std::optional<ByteString> sealed = SealEnvelope(plain, key.publicKey);
  if (!sealed) return Crypto("seal bootstrap journal");
  // A failed write is reported so that InitializeAccount stops before the server creates an
  // account.
  if (!state_.SetPendingBootstrap(KeyIdOf(key.publicKey), *sealed)) {
    return MakeKeyStatus(kStorage, "bootstrap journal");
  }
  return {};
}

KeyStatus AccountKeyRing::JournalMatchesAccount(const BootstrapJournal& journal,
                                                bool* matches) {
  *matches = false;
  std::optional<AccountKeyRecord> account;
  KeyStatus status = server_.GetAccount(&account);
  if (!status.ok()) return status;
  // A missing account or a different salt is an answer, not an error: the status is ok and matches
  // stays false.
  if (!account || account->recovery_salt != journal.salt) return {};
  // The salt names the record; opening its envelope proves the root key.
  const std::optional<ByteString> ark = AeadOpen(
      account->recovery_ark_envelope, DeriveRecoveryKey(journal.secret, account->recovery_salt));
  *matches = ark && *ark == journal.ark;
  return {};
}

// Reads the key and seals the envelope anew on each call, which is what lets RegisterDevice repeat
// it after the key was replaced.
KeyStatus AccountKeyRing::RegisterDeviceOnce(const ByteString& ark) {
  DeviceKey key;
  KeyStatus status = device_keys_.GetOrCreate(&key);
  if (!status.ok()) return status;
  const std::optional<ByteString> envelope = SealEnvelope(ark, key.publicKey);
  if (!envelope) return Crypto("seal device envelope");
  return server_.RegisterDevice(KeyIdOf(key.publicKey), key.publicKey, description_.name,
                                description_.platform, *envelope);
}

KeyStatus AccountKeyRing::RegisterDevice(const ByteString& ark) {
  KeyStatus first = RegisterDeviceOnce(ark);
  // Only a 409 leads to a new key; other failures return with the key unchanged. There is a single
  // retry, so a second 409 goes back to the caller.
  if (first.code != kHttp || first.http_status != 409) return first;
  // The device key id is taken on the server: a new key gives a new id.
  KeyStatus renewed = device_keys_.Regenerate();
  if (!renewed.ok()) return renewed;
  return RegisterDeviceOnce(ark);
}

void AccountKeyRing::ParkArk(const ByteString& ark) {
  // Fetched afresh because RegisterDevice may just have replaced the key; the parked envelope must
  // open with the key SilentUnlock will find.
  DeviceKey key;
  if (!device_keys_.GetOrCreate(&key).ok()) return;
  const std::optional<ByteString> envelope = SealEnvelope(ark, key.publicKey);
  if (!envelope) return;
  state_.SetPendingDeviceRegistration(KeyIdOf(key.publicKey), *envelope);
}

// Unlocks without user input, from the server's envelope for this device or else from a parked
// one. An ok status means the outcome was set, which includes kUnauthorized and kNoEnvelope; other
// failures come back as the status.
KeyStatus AccountKeyRing::SilentUnlock(UnlockOutcome* outcome) {
  DeviceKey key;
  KeyStatus status = device_keys_.GetOrCreate(&key);
  if (!status.ok()) return status;
  const std::string id = KeyIdOf(key.publicKey);
  std::optional<ByteString> envelope;
  status = server_.GetDeviceEnvelope(id, &envelope);
  // A 401 is reported as an outcome so callers can tell a refused sign-in from a network or server
  // error.
  if (status.code == kHttp && status.http_status == 401) {
    *outcome = UnlockOutcome::kUnauthorized;
    return {};
  }
  if (!status.ok()) return status;
  if (envelope) {
    std::optional<ByteString> ark = OpenEnvelope(*envelope, key.privateKey);
    if (!ark) return Crypto("open device envelope");
    AdoptArk(*ark);
    *outcome = UnlockOutcome::kUnlocked;
    return {};
  }
  const std::optional<ByteString> parked = state_.PendingDeviceRegistration(id);
  if (!parked) {
    *outcome = UnlockOutcome::kNoEnvelope;
    return {};
  }
  std::optional<ByteString> ark = OpenEnvelope(*parked, key.privateKey);
  if (!ark) return Crypto("open parked envelope");
  // A failed registration does not block the unlock: the parked envelope stays for the next
  // attempt. The id was taken before registering, so the right entry is cleared even if the key
  // was replaced on the way.
  if (RegisterDevice(*ark).ok()) state_.ClearPendingDeviceRegistration(id);
  AdoptArk(*ark);
  *outcome = UnlockOutcome::kUnlocked;
  return {};
}

KeyStatus AccountKeyRing::JoinWithRecoveryCode(const std::string& typed) {
  const std::optional<ByteString> secret = ParseRecoveryCode(typed);
  if (!secret) return MakeKeyStatus(kBadRecoveryCode);
  std::optional<AccountKeyRecord> account;
  KeyStatus status = server_.GetAccount(&account);
  if (!status.ok()) return status;
  if (!account) return MakeKeyStatus(kNotInitialized);
  const std::optional<ByteString> ark = AeadOpen(
      account->recovery_ark_envelope, DeriveRecoveryKey(*secret, account->recovery_salt));
  // Wrong code and damaged envelope read alike: nothing says which part
  // of the code was wrong.
  if (!ark) return MakeKeyStatus(kBadRecoveryCode);
  // Unlike in FinishBootstrap, a failed registration fails the join and the ARK is not adopted;
  // the user can enter the code again.
  status = RegisterDevice(*ark);
  if (!status.ok()) return status;
  AdoptArk(*ark);
  return {};
}

KeyStatus AccountKeyRing::AccountExists(bool* exists) {
  std::optional<AccountKeyRecord> account;
  KeyStatus status = server_.GetAccount(&account);
  if (!status.ok()) return status;
  *exists = account.has_value();
  return {};
}

KeyStatus AccountKeyRing::RequestJoin(JoinTicket* ticket) {
  ByteString public_key;
  KeyStatus status = DevicePublicKey(&public_key);
  if (!status.ok()) return status;
  std::vector<JoinRequestRecord> pending;
  status = server_.ListPendingJoinRequests(&pending);
  if (!status.ok()) return status;
  // One pending request per device: earlier ones are withdrawn first.
  for (const JoinRequestRecord& request : pending) {
    // Matching on the public key leaves requests from the account's other devices alone.
    if (request.requesting_public_key != public_key) continue;
    KeyStatus denied = server_.DenyJoinRequest(request.request_id);
    // Not pending or not found means the old request was settled in the meantime, which serves the
    // same purpose as withdrawing it.
    if (!denied.ok() && denied.code != kNotPending && denied.code != kNotFound) return denied;
  }
  std::string id;
  status = server_.CreateJoinRequest(public_key, description_.name, description_.platform, &id);
  if (!status.ok()) return status;
  ticket->requestId = id;
  // ListPendingApprovals applies the same function to the same public key, so the fingerprints on
  // the two devices can be compared.
  ticket->fingerprint = KeyFingerprint(public_key);
  return {};
}

KeyStatus AccountKeyRing::CancelJoin(const std::string& request_id) {
  // Withdrawing uses the same call as denying. A request already settled or gone counts as
  // cancelled, so repeating this is harmless.
  KeyStatus status = server_.DenyJoinRequest(request_id);
  if (status.code == kNotPending || status.code == kNotFound) return {};
  return status;
}

// Asks the server once; the caller repeats it while the state is kPending. An approval is
// completed here, by opening the granted envelope, registering the device and adopting the ARK.
KeyStatus AccountKeyRing::PollJoin(const std::string& request_id,
                                   const std::function<bool()>& cancelled, JoinPoll* poll) {
  JoinRequestDetail detail;
  KeyStatus status = server_.GetJoinRequest(request_id, &detail);
  if (!status.ok()) return status;
  if (cancelled && cancelled()) return MakeKeyStatus(kCancelled);
  if (detail.status == "denied") {
    *poll = {JoinState::kDenied, 0};
    return {};
  }
  if (detail.status == "expired") {
    *poll = {JoinState::kExpired, 0};
    return {};
  }
  // Any status not recognised above counts as pending too. The second value is the expiry: a
  // created_at of 1000000 gives 1900000.
  if (detail.status != "approved") {
    *poll = {JoinState::kPending, detail.created_at + kJoinLifetimeMs};
    return {};
  }
  DeviceKey key;
  status = device_keys_.GetOrCreate(&key);
  if (!status.ok()) return status;
  // The approver sealed this to the public key sent by RequestJoin, so it opens only while the
  // device still holds that key pair.
  const std::optional<ByteString> ark = OpenEnvelope(detail.granted_ark_envelope, key.privateKey);
  if (!ark) return Crypto("open granted envelope");
  status = RegisterDevice(*ark);
  if (!status.ok()) return status;
  // Checked again because registration takes a server round trip; a cancel during it keeps the ARK
  // out of memory.
  if (cancelled && cancelled()) return MakeKeyStatus(kCancelled);
  AdoptArk(*ark);
  *poll = {JoinState::kApproved, 0};
  return {};
}

DeviceApprovals::DeviceApprovals(KeyServerClient* server, AccountKeyRing* ring)
    : server_(*server), ring_(*ring) {}

KeyStatus DeviceApprovals::ListDevices(std::vector<DeviceRecord>* devices) {
  return server_.ListDevices(devices);
}

KeyStatus DeviceApprovals::ListPendingApprovals(std::vector<PendingApproval>* approvals) {
  std::vector<JoinRequestRecord> pending;
  KeyStatus status = server_.ListPendingJoinRequests(&pending);
  if (!status.ok()) return status;
  // Cleared only after the server answered, so a failed refresh leaves the caller's previous list
  // intact.
  approvals->clear();
  for (const JoinRequestRecord& request : pending) {
    // The public key travels with the entry, so Approve seals to the very key whose fingerprint
    // was shown instead of fetching the request again.
    approvals->push_back({request.request_id, request.name, request.platform,
                          KeyFingerprint(request.requesting_public_key),
                          request.created_at + kJoinLifetimeMs, request.requesting_public_key});
  }
  return {};
}

// Seals this device's ARK to the requester's public key, so the server passes on an envelope that
// PollJoin opens with the matching private key. This device's own key id goes along as the
// approver.
KeyStatus DeviceApprovals::Approve(const PendingApproval& approval) {
  const std::optional<ByteString> ark = ring_.CurrentArk();
  if (!ark) return MakeKeyStatus(kNotUnlocked);
  const std::optional<ByteString> granted = SealEnvelope(*ark, approval.requestingPublicKey);
  if (!granted) return Crypto("seal granted envelope");
  std::string id;
  KeyStatus status = ring_.DeviceKeyId(&id);
  if (!status.ok()) return status;
  return server_.ApproveJoinRequest(approval.requestId, *granted, id);
}

KeyStatus DeviceApprovals::Deny(const std::string& request_id) {
  return server_.DenyJoinRequest(request_id);
}

DomainKeys::DomainKeys(KeyServerClient* server, AccountKeyRing* ring, const KeyRecordCodec* codec)
    : server_(*server), ring_(*ring), codec_(*codec) {}

// Writes the key only on success. The name stored in the record is read because the call returns
// it, and is not used.
KeyStatus DomainKeys::OpenDomainEnvelope(const ByteString& envelope, const ByteString& ark,
                                         ByteString* key) const {
  std::string ignored_name;
  ByteString opened;
  if (!OpenProfileRecord(codec_, envelope, ark, &opened, &ignored_name)) {
    return MakeKeyStatus(kBadEnvelope);
  }
  *key = std::move(opened);
  return {};
}

// Returns the account's domain key from the cache, from the server's envelope, or by creating one
// when the server has none. The ARK is required even for a cached key, so nothing is served after
// ForgetArk.
KeyStatus DomainKeys::DomainKey(ByteString* key) {
  const std::optional<ByteString> ark = ring_.CurrentArk();
  if (!ark) return MakeKeyStatus(kNotUnlocked);
  const ByteString digest = Sha256Digest(*ark);
  // Comparing digests ties the cached key to the ARK it was opened with; after a switch to another
  // ARK the entry misses and the key is fetched again.
  if (cache_ && cache_->arkDigest == digest) {
    *key = cache_->key;
    return {};
  }
  cache_.reset();
  std::optional<ByteString> envelope;
  KeyStatus status = server_.GetDomainKeyEnvelope(kDomainId, &envelope);
  if (!status.ok()) return status;
  ByteString domain_key;
  if (envelope) {
    status = OpenDomainEnvelope(*envelope, *ark, &domain_key);
    if (!status.ok()) return status;
  } else {
    domain_key = RandomBytes(32);
    const std::optional<ByteString> sealed =
        SealProfileRecord(codec_, domain_key, kDomainId, std::nullopt, *ark);
    if (!sealed) return Crypto("seal domain envelope");
    bool created = false;
    status = server_.PutDomainKeyEnvelope(kDomainId, *sealed, &created);
    if (!status.ok()) return status;
    // If two devices both find no envelope and both generate a key, one put reports created and
    // the other lands here. Keeping its own key would leave that device with a key the others
    // cannot obtain.
    if (!created) {
      // Another device stored the account's domain key first: use theirs.
      status = server_.GetDomainKeyEnvelope(kDomainId, &envelope);
      if (!status.ok()) return status;
      if (!envelope) return MakeKeyStatus(kBadEnvelope);
      status = OpenDomainEnvelope(*envelope, *ark, &domain_key);
      if (!status.ok()) return status;
    }
  }
  // Filled only once the key was opened from the server's envelope or accepted by the server, so a
  // key whose upload failed is not reused.
  cache_ = Cached{digest, domain_key};
  *key = std::move(domain_key);
  return {};
}

}  // namespace ixo_client::keys
