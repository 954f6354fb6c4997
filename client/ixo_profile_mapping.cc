#include "ixo_profile_mapping.h"

#include <utility>

#include "ixo_key_sealing.h"
#include "ixo_recovery_code.h"

namespace ixo_client::keys {

namespace {

constexpr int kBackfillAttempts = 3;

std::string Plain(const ByteString& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

ProfileMapping::ProfileMapping(KeyServerClient* server, AccountKeyRing* ring,
                               SyncKeyStateFile* state, const KeyRecordCodec* codec)
    : server_(*server), ring_(*ring), state_(*state), codec_(*codec) {}

void ProfileMapping::SetObservers(RemoteProfilesObserver on_remote_profiles,
                                  DefaultFlagObserver on_default) {
  on_remote_profiles_ = std::move(on_remote_profiles);
  on_default_flag_ = std::move(on_default);
}

void ProfileMapping::NoteDefault(const std::string& uuid, bool value) {
  if (on_default_flag_) on_default_flag_(uuid, value);
}

std::optional<std::string> ProfileMapping::MappedUuid(const std::string& local_id) {
  const std::map<std::string, std::string> map = state_.ProfileGlobalUuids();
  auto it = map.find(local_id);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

std::optional<std::string> ProfileMapping::LocalProfileForUuid(const std::string& uuid) {
  for (const auto& [local, mapped] : state_.ProfileGlobalUuids()) {
    if (mapped == uuid) return local;
  }
  return std::nullopt;
}

std::map<std::string, std::string> ProfileMapping::Mappings() {
  return state_.ProfileGlobalUuids();
}

bool ProfileMapping::SaveMapping(const std::string& local_id, const std::string& uuid) {
  std::map<std::string, std::string> map = state_.ProfileGlobalUuids();
  map[local_id] = uuid;
  return state_.SetProfileGlobalUuids(map);
}

void ProfileMapping::ForgetMapping(const std::string& local_id) {
  std::map<std::string, std::string> map = state_.ProfileGlobalUuids();
  if (map.erase(local_id) > 0) (void)state_.SetProfileGlobalUuids(map);
}

KeyStatus ProfileMapping::PublishProfile(const std::string& local_id, const std::string& name,
                                         bool is_default, ProfileKeyEntry* out) {
  if (const std::optional<std::string> mapped = MappedUuid(local_id)) {
    std::optional<ByteString> envelope;
    KeyStatus status = server_.GetProfileKeyEnvelope(*mapped, &envelope);
    if (!status.ok()) return status;
    if (envelope) return MakeKeyStatus(kAlreadyMapped);
    // A stale mapping to an account profile without an envelope is
    // replaced, unless another caller changed it meanwhile.
    if (MappedUuid(local_id) != mapped) return MakeKeyStatus(kAlreadyMapped);
  }
  const std::optional<ByteString> ark = ring_.CurrentArk();
  if (!ark) return MakeKeyStatus(kNotUnlocked);
  const ByteString key = RandomBytes(32);
  const std::string uuid = RandomUuidV4();
  const std::optional<ByteString> envelope = SealProfileRecord(codec_, key, name, is_default, *ark);
  if (!envelope) return MakeKeyStatus(kCrypto, "seal profile envelope");
  bool created = false;
  KeyStatus status = server_.PutProfileKeyEnvelope(uuid, *envelope, &created);
  if (!status.ok()) return status;
  if (!created) return AdoptProfile(uuid, local_id, is_default, out);
  NoteDefault(uuid, is_default);
  if (!SaveMapping(local_id, uuid)) return MakeKeyStatus(kStorage, "save profile mapping");
  *out = {uuid, HexLower(key), name, is_default};
  return {};
}

KeyStatus ProfileMapping::AdoptProfile(const std::string& uuid, const std::string& local_id,
                                       bool is_default, ProfileKeyEntry* out) {
  const std::optional<ByteString> ark = ring_.CurrentArk();
  if (!ark) return MakeKeyStatus(kNotUnlocked);
  std::optional<ByteString> envelope;
  KeyStatus status = server_.GetProfileKeyEnvelope(uuid, &envelope);
  if (!status.ok()) return status;
  if (!envelope) return MakeKeyStatus(kBadEnvelope);
  ByteString key;
  std::string name;
  DefaultFlag flag;
  if (!OpenProfileRecord(codec_, *envelope, *ark, &key, &name, &flag)) {
    return MakeKeyStatus(kBadEnvelope);
  }
  NoteDefault(uuid, flag.value_or(false));
  if (is_default && flag == DefaultFlag(false)) return MakeKeyStatus(kDefaultMismatch);
  if (!SaveMapping(local_id, uuid)) return MakeKeyStatus(kStorage, "save profile mapping");
  *out = {uuid, HexLower(key), name, flag};
  return {};
}

KeyStatus ProfileMapping::LoadProfileKey(const std::string& local_id,
                                         std::optional<ProfileKeyEntry>* out) {
  out->reset();
  const std::optional<std::string> uuid = MappedUuid(local_id);
  if (!uuid) return {};
  const std::optional<ByteString> ark = ring_.CurrentArk();
  if (!ark) return MakeKeyStatus(kNotUnlocked);
  std::optional<ByteString> envelope;
  KeyStatus status = server_.GetProfileKeyEnvelope(*uuid, &envelope);
  if (!status.ok()) return status;
  if (!envelope) return {};
  ByteString key;
  std::string name;
  DefaultFlag flag;
  if (!OpenProfileRecord(codec_, *envelope, *ark, &key, &name, &flag)) {
    return MakeKeyStatus(kBadEnvelope);
  }
  *out = ProfileKeyEntry{*uuid, HexLower(key), name, flag};
  return {};
}

KeyStatus ProfileMapping::FetchRemoteProfile(const std::string& uuid, RemoteProfile* profile) {
  const std::optional<ByteString> ark = ring_.CurrentArk();
  if (!ark) return MakeKeyStatus(kNotUnlocked);
  *profile = RemoteProfile{uuid, std::nullopt, std::nullopt};
  std::optional<ByteString> envelope;
  KeyStatus status = server_.GetProfileKeyEnvelope(uuid, &envelope);
  if (!status.ok()) return status;
  ByteString key;
  std::string name;
  DefaultFlag flag;
  if (envelope && OpenProfileRecord(codec_, *envelope, *ark, &key, &name, &flag)) {
    profile->name = name;
    profile->defaultFlag = flag;
    NoteDefault(uuid, flag.value_or(false));
  }
  return {};
}

KeyStatus ProfileMapping::ListRemoteProfiles(std::vector<RemoteProfile>* out) {
  if (!ring_.CurrentArk()) return MakeKeyStatus(kNotUnlocked);
  std::vector<ProfileKeyInfo> listed;
  KeyStatus status = server_.ListProfiles(&listed);
  if (!status.ok()) return status;
  std::set<std::string> uuids;
  for (const ProfileKeyInfo& info : listed) uuids.insert(info.profile_uuid);
  if (on_remote_profiles_) on_remote_profiles_(uuids);
  out->clear();
  for (const ProfileKeyInfo& info : listed) {
    RemoteProfile profile;
    status = FetchRemoteProfile(info.profile_uuid, &profile);
    if (!status.ok()) return status;
    out->push_back(std::move(profile));
  }
  return {};
}

KeyStatus ProfileMapping::ListRemoteUuids(std::set<std::string>* out) {
  if (!ring_.CurrentArk()) return MakeKeyStatus(kNotUnlocked);
  std::vector<ProfileKeyInfo> listed;
  KeyStatus status = server_.ListProfiles(&listed);
  if (!status.ok()) return status;
  out->clear();
  for (const ProfileKeyInfo& info : listed) out->insert(info.profile_uuid);
  if (on_remote_profiles_) on_remote_profiles_(*out);
  return {};
}

KeyStatus ProfileMapping::BackfillDefaultFlag(const std::string& local_id, bool is_default,
                                              bool* settled) {
  *settled = false;
  const std::optional<std::string> uuid = MappedUuid(local_id);
  if (!uuid) return {};
  const std::optional<ByteString> ark = ring_.CurrentArk();
  if (!ark) return MakeKeyStatus(kNotUnlocked);
  for (int attempt = 0; attempt < kBackfillAttempts; ++attempt) {
    if (MappedUuid(local_id) != uuid) return {};
    std::optional<ByteString> envelope;
    KeyStatus status = server_.GetProfileKeyEnvelope(*uuid, &envelope);
    if (!status.ok()) return status;
    if (!envelope) return {};
    ByteString key;
    std::string name;
    DefaultFlag flag;
    if (!OpenProfileRecord(codec_, *envelope, *ark, &key, &name, &flag)) {
      return MakeKeyStatus(kBadEnvelope);
    }
    // A record that says default is never turned back.
    if (flag && (*flag || !is_default)) {
      NoteDefault(*uuid, *flag);
      *settled = true;
      return {};
    }
    const std::optional<ByteString> plain = AeadOpen(*envelope, *ark);
    const std::string text = plain ? codec_.WithDefault(Plain(*plain), is_default) : std::string();
    if (text.empty()) return MakeKeyStatus(kBadEnvelope);
    const std::optional<ByteString> sealed = AeadSeal(ByteString(text.begin(), text.end()), *ark);
    if (!sealed) return MakeKeyStatus(kCrypto, "seal profile envelope");
    bool replaced = false;
    status = server_.ReplaceProfileKeyEnvelope(*uuid, *envelope, *sealed, &replaced);
    if (!status.ok()) return status;
    if (replaced) {
      NoteDefault(*uuid, is_default);
      *settled = true;
      return {};
    }
  }
  return MakeKeyStatus(kMetadataConflict);
}

}  // namespace ixo_client::keys
