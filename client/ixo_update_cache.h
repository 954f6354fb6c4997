// The client's reading of the update feed (the newest release for this
// platform, the one version ordering of the updater) and the update cache: at
// most one downloaded installer per Windows user with a record of what it is,
// verified with the update key before it is started. No state beyond the
// cache directory; any thread. Failures answer nothing / false / an invalid
// handle.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ixo_client {

// One release read from the feed.
struct UpdateOffer {
  std::string version;
  std::string url;
  std::string ed_signature;  // base64; may be empty
  uint64_t length = 0;       // 0 when absent or not a number
};

// The newest release of `xml` that has an enclosure for `platform`.
[[nodiscard]] std::optional<UpdateOffer> ParseAppcast(std::string_view xml,
                                                      std::string_view platform);
// The entity-decoded value of attribute `name` in `tag`, or empty.
std::string XmlAttribute(std::string_view tag, std::string_view name);
// The five predefined entities; any other "&" is kept as written.
std::string DecodeXmlEntities(std::string_view text);
// Dotted versions in one total order: a component by the number it starts
// with, then by the rest bytewise; "1.2.10" > "1.2.9", "1.0" == "1". -1, 0, 1.
int CompareVersions(std::string_view a, std::string_view b);

// 1 to 64 of A-Z a-z 0-9 - . _, never "..".
bool IsCacheableVersion(std::string_view version);

// The validated record of the cached installer.
struct CachedInstaller {
  std::string version;
  std::string signature;  // base64
  uint64_t length = 0;
  std::wstring installer_path;
};

class IxoUpdateCache {
 public:
  // An empty directory turns the cache off.
  explicit IxoUpdateCache(std::wstring dir) : dir_(std::move(dir)) {}

  // The local application-data folder + "\Ixo\Update Cache".
  static IxoUpdateCache Locate();

  const std::wstring& dir() const { return dir_; }
  std::wstring InstallerPath(std::string_view version) const;
  // The record, when it is valid and its installer has the recorded size.
  [[nodiscard]] std::optional<CachedInstaller> Read() const;
  // Replaces the cache with a copy of `download` filed under `offer`.
  [[nodiscard]] bool Store(const std::wstring& download, const UpdateOffer& offer) const;
  // Deletes every file of the directory, then the directory when empty.
  void Clear() const;
  // A record newer than the running build whose installer verifies: the
  // installer opened for reading with writers shut out. Otherwise the cache
  // is cleared and the invalid handle returned. Defined with the updater.
  [[nodiscard]] HANDLE ValidateForInstall(const CachedInstaller& record) const;

 private:
  std::wstring dir_;
};

// Lenient base64: white space skipped, "=" only at the end.
[[nodiscard]] bool DecodeUpdateBase64(std::string_view text, std::string* out);

// The installer opened for reading (read sharing only) when it has exactly
// `length` bytes and `signature_b64` is a valid Ed25519 signature of its
// whole content under `key_b64`; else the invalid handle. The caller closes it.
[[nodiscard]] HANDLE OpenVerifiedInstaller(const std::wstring& path, uint64_t length,
                                           std::string_view signature_b64,
                                           std::string_view key_b64);

// False when the path is missing or a directory.
[[nodiscard]] bool FileSizeOf(const std::wstring& path, uint64_t* size);

}  // namespace ixo_client
