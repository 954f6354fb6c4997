/*
 * Keeps text settings in a JSON file with a copy in memory: reads answer from the cache, while a
 * change is made on a clone, written out, and only then moved into the cache. A failed write
 * therefore leaves readers with the earlier values. The stamp store on top spreads one setting
 * over two keys and changes both in a single rewrite, so a stamp is not recorded without its
 * value.
 */
#include "ixo_sync_sidecar_file.h"

#include <string_view>
#include <utility>
#include <vector>

#include "ixo_file_io.h"
#include "ixo_string_util.h"
#include "ixo_sync_marker_file.h"

namespace ixo_client::sync {

namespace {

constexpr char kStampSuffix[] = ".ixoSyncTs";
constexpr char kValueSuffix[] = ".ixoSyncVal";

bool EndsWith(const std::string& text, std::string_view suffix) {
  // The length test must come first: for a text shorter than the suffix the unsigned subtraction
  // would wrap and `compare` would throw.
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

SyncStringMapFile::SyncStringMapFile(std::wstring path) : path_(std::move(path)) {
  // A file that is not an object has been moved aside by the load and
  // leaves the cache empty and writable.
  read_only_ = LoadJsonFile(path_, &cache_, nullptr) == JsonFileLoadResult::kUnreadable;
}

std::optional<std::string> SyncStringMapFile::Get(const std::string& key) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string* value = cache_.FindString(key);
  if (!value) return std::nullopt;
  return *value;
}

bool SyncStringMapFile::Set(const std::string& key, const std::optional<std::string>& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  const std::string* current = cache_.FindString(key);
  if (!current && !value) return true;
  if (current && value && *current == *value) return true;
  // Tested after the two agreement checks, so a read-only store still answers true to a request
  // that changes nothing.
  if (read_only_) return false;
  base::DictValue next = cache_.Clone();
  if (value) {
    next.Set(key, *value);
  } else {
    next.Remove(key);
  }
  if (!WriteJsonFileCreatingDirectory(path_, next)) return false;
  cache_ = std::move(next);
  return true;
}

bool SyncStringMapFile::Rewrite(const std::function<void(base::DictValue&)>& change) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (read_only_) return false;
  base::DictValue next = cache_.Clone();
  // Runs with the mutex held, which is not recursive: `change` must not call back into this
  // object.
  change(next);
  if (!WriteJsonFileCreatingDirectory(path_, next)) return false;
  cache_ = std::move(next);
  return true;
}

bool SyncStringMapFile::read_only() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return read_only_;
}

IxoSyncSidecarFile::IxoSyncSidecarFile(std::wstring path) : map_(std::move(path)) {}

std::optional<int64_t> IxoSyncSidecarFile::ReadStamp(const std::string& setting) {
  const std::optional<std::string> text = map_.Get(setting + kStampSuffix);
  int64_t stamp = 0;
  // Text that does not parse as an integer reads as no stamp at all, like a missing record.
  if (!text || !StringToInt64(*text, &stamp)) return std::nullopt;
  return stamp;
}

std::optional<std::string> IxoSyncSidecarFile::ReadStampedValue(const std::string& setting) {
  const std::optional<std::string> text = map_.Get(setting + kValueSuffix);
  if (!text) return std::nullopt;
  return DecodeBase64Field(*text);
}

bool IxoSyncSidecarFile::WriteStamped(const std::string& setting, int64_t stamp,
                                      const std::string& bytes) {
  // Setting "a" with stamp 5 becomes "a.ixoSyncTs" holding "5" and "a.ixoSyncVal" holding the
  // encoded bytes.
  return map_.Rewrite([&](base::DictValue& values) {
    values.Set(setting + kStampSuffix, std::to_string(stamp));
    values.Set(setting + kValueSuffix, EncodeBase64Field(bytes));
  });
}

bool IxoSyncSidecarFile::ClearSyncStamps() {
  return map_.Rewrite([](base::DictValue& values) {
    // Keys are gathered first because removing them inside the loop could invalidate its
    // iteration. The mirror key ends in neither suffix, so it is listed by hand.
    std::vector<std::string> doomed{kDefaultSpaceMirrorKey};
    for (const auto& [key, value] : values) {
      if (EndsWith(key, kStampSuffix) || EndsWith(key, kValueSuffix)) doomed.push_back(key);
    }
    for (const std::string& key : doomed) values.Remove(key);
  });
}

}  // namespace ixo_client::sync
