// This computer's long-lived X25519 key pair for one account: its public
// half names the device to the key server and to sync, its private half
// lives on disk only inside a file protected by the data-protection API for
// the current Windows user. One store per account, owned by the key service
// worker; every operation holds the store's mutex. Failures are KeyStatus
// "device_key" values; an unreadable file is never replaced.
#pragma once

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ixo_key_status.h"

namespace ixo_client {

class IxoDataProtection;

namespace keys {

struct DeviceKey {
  std::vector<uint8_t> privateKey;  // 32 bytes
  std::vector<uint8_t> publicKey;   // 32 bytes, always recomputed
};

struct DeviceDescription {
  std::string name;
  std::string platform = "windows";
};

class DeviceKeyStore {
 public:
  // `protection` null uses the system's; not owned.
  explicit DeviceKeyStore(std::wstring path, IxoDataProtection* protection = nullptr);
  virtual ~DeviceKeyStore() = default;
  DeviceKeyStore(const DeviceKeyStore&) = delete;
  DeviceKeyStore& operator=(const DeviceKeyStore&) = delete;

  // Loads the key, or makes and stores one when there is no file; `*key` is
  // written only on success.
  virtual KeyStatus GetOrCreate(DeviceKey* key);
  // A brand-new pair replaces file and cache.
  virtual KeyStatus Regenerate();

 private:
  KeyStatus WriteNew(DeviceKey* made);

  const std::wstring path_;
  IxoDataProtection& protection_;
  std::mutex mutex_;
  std::optional<DeviceKey> cached_;
};

DeviceKey GenerateDeviceKeyPair();
// Empty unless the input has exactly 32 bytes.
std::vector<uint8_t> DevicePublicKeyFromPrivate(const std::vector<uint8_t>& private_key);
std::vector<uint8_t> RandomBytes(size_t count);
std::vector<uint8_t> RandomKey32();
// Creates the one folder that holds `path`'s file.
bool EnsureParentDirectory(const std::wstring& path);
DeviceDescription CurrentDeviceDescription();

}  // namespace keys
}  // namespace ixo_client
