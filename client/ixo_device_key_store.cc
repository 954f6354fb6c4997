/*
 * Seals a random private key into a file and keeps the opened pair in memory. GetOrCreate answers
 * from the cache, then from the file, and goes to WriteNew only when the file is missing;
 * Regenerate goes there directly. The public half is computed from the private half on both paths,
 * so the two cannot disagree.
 */
#include "ixo_device_key_store.h"

#include <string_view>

#include "ixo_encoding.h"
#include "ixo_file_io.h"
#include "ixo_key_sealing.h"
#include "ixo_logging.h"
#include "ixo_store.h"
#include "ixo_text_conversion.h"
#include "ixo_windows.h"

namespace ixo_client::keys {

namespace {

constexpr wchar_t kKeyDescription[] = L"IxoSyncDeviceKey";

// SecureZeroMemory is used because a compiler may drop a plain memset on a buffer that is not read
// again.
void Wipe(std::string& secret) {
  if (!secret.empty()) SecureZeroMemory(secret.data(), secret.size());
}

}  // namespace

DeviceKeyStore::DeviceKeyStore(std::wstring path, IxoDataProtection* protection)
    : path_(std::move(path)), protection_(protection ? *protection : IxoDataProtection::System()) {}

// Expects the caller to hold mutex_. The cache and `*made` change only after the file is written,
// so a failed write leaves the cached pair as it was.
KeyStatus DeviceKeyStore::WriteNew(DeviceKey* made) {
  DeviceKey key = GenerateDeviceKeyPair();
  std::string blob;
  const std::string_view secret(reinterpret_cast<const char*>(key.privateKey.data()),
                                key.privateKey.size());
  if (!protection_.Protect(secret, kKeyDescription, &blob) || !EnsureParentDirectory(path_) ||
      !WriteFileAtomic(path_, blob)) {
    return MakeKeyStatus(kDeviceKey, "write");
  }
  cached_ = key;
  *made = std::move(key);
  return {};
}

KeyStatus DeviceKeyStore::GetOrCreate(DeviceKey* key) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (cached_) {
    *key = *cached_;
    return {};
  }
  std::string blob;
  const FileReadStatus read = ReadFileToString(path_, &blob);
  if (read == FileReadStatus::kMissing) {
    DeviceKey made;
    KeyStatus written = WriteNew(&made);
    if (written.ok()) *key = std::move(made);
    return written;
  }
  if (read != FileReadStatus::kOk) return MakeKeyStatus(kDeviceKey, "read");
  std::string secret;
  const bool opened = protection_.Unprotect(blob, &secret);
  if (!opened || secret.size() != 32) {
    Wipe(secret);
    // Another user's or computer's file, or a damaged one: kept as it is,
    // so nothing that could still open it is lost.
    LOG(ERROR) << "[IxoSyncKeys] device key unreadable";
    return MakeKeyStatus(kDeviceKey, "unreadable");
  }
  DeviceKey loaded;
  // Copied out before the wipe, which zeroes the buffer in place.
  loaded.privateKey.assign(secret.begin(), secret.end());
  Wipe(secret);
  loaded.publicKey = DevicePublicKeyFromPrivate(loaded.privateKey);
  cached_ = loaded;
  *key = std::move(loaded);
  return {};
}

KeyStatus DeviceKeyStore::Regenerate() {
  std::lock_guard<std::mutex> lock(mutex_);
  DeviceKey made;
  return WriteNew(&made);
}

DeviceKey GenerateDeviceKeyPair() {
  DeviceKey key;
  key.privateKey = RandomBytes(32);
  key.publicKey = DevicePublicKeyFromPrivate(key.privateKey);
  return key;
}

// A wrong length and a failed computation both come back as an empty vector.
std::vector<uint8_t> DevicePublicKeyFromPrivate(const std::vector<uint8_t>& private_key) {
  if (private_key.size() != 32) return {};
  return X25519PublicKey(private_key).value_or(std::vector<uint8_t>{});
}

std::vector<uint8_t> RandomBytes(size_t count) { return count ? RandBytes(count) : Bytes{}; }

std::vector<uint8_t> RandomKey32() { return RandomBytes(32); }

// CreateDirectoryW makes one level: for D:\a\b\k.bin it makes D:\a\b, and fails if D:\a is
// missing. A bare file name needs no folder.
bool EnsureParentDirectory(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  if (slash == std::wstring::npos) return true;
  if (CreateDirectoryW(path.substr(0, slash).c_str(), nullptr)) return true;
  return GetLastError() == ERROR_ALREADY_EXISTS;
}

DeviceDescription CurrentDeviceDescription() {
  DeviceDescription description;
  wchar_t buffer[256];
  DWORD size = 256;
  if (GetComputerNameExW(ComputerNamePhysicalDnsHostname, buffer, &size) && size > 0) {
    // On success size is the length without the terminating null, so exactly the name is
    // converted.
    description.name = WideToUtf8(std::wstring_view(buffer, size));
  } else {
    description.name = "Windows PC";
  }
  return description;
}

}  // namespace ixo_client::keys
