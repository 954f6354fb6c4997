#include "ixo_sync_engine_stores.h"

#include <limits>
#include <utility>

#include "ixo_file_io.h"
#include "ixo_json_writer.h"
#include "ixo_sync_owned_table.h"

namespace ixo_client::sync {

namespace {

constexpr int kMarkerFormat = 1;
constexpr char kStampSuffix[] = ".ixoSyncTs";
constexpr char kValueSuffix[] = ".ixoSyncVal";

bool EndsWith(const std::string& text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

bool SaveObject(const std::wstring& path, const base::DictValue& object) {
  std::string text;
  if (!WriteJsonWithOptions(object, /*options=*/0, &text)) return false;
  return WriteFileAtomic(path, text);
}

// Loads a JSON object of text members; a read error (not a parse error)
// answers false so the caller stops writing over what it could not read.
bool LoadObject(const std::wstring& path, base::DictValue* object) {
  base::DictValue loaded;
  const JsonFileLoadResult result = LoadJsonFile(path, &loaded, nullptr);
  if (result == JsonFileLoadResult::kUnreadable) return false;
  if (result == JsonFileLoadResult::kLoaded) *object = std::move(loaded);
  return true;
}

}  // namespace

std::optional<int64_t> ParseDecimalInt64(const std::string& text) {
  size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) i = 1;
  if (i == text.size()) return std::nullopt;
  uint64_t magnitude = 0;
  const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c < '0' || c > '9') return std::nullopt;
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    if (magnitude > (limit - digit) / 10) return std::nullopt;
    magnitude = magnitude * 10 + digit;
  }
  if (negative) {
    return magnitude == (uint64_t{1} << 63) ? std::numeric_limits<int64_t>::min()
                                            : -static_cast<int64_t>(magnitude);
  }
  return static_cast<int64_t>(magnitude);
}

SyncMarkerFile::SyncMarkerFile(std::wstring path) : path_(std::move(path)) {}

SyncMarkerRecord SyncMarkerFile::ReadSyncMarkerRecord() {
  std::lock_guard<std::mutex> lock(mutex_);
  SyncMarkerRecord record;
  base::DictValue object;
  const JsonFileLoadResult result = LoadJsonFile(path_, &object, nullptr);
  if (result == JsonFileLoadResult::kUnreadable) refuses_writes_ = true;
  if (result != JsonFileLoadResult::kLoaded) return record;
  if (object.FindInt("formatVersion").value_or(0) <= 0) return record;
  std::optional<std::string> marker = ReadBase64Member(object, "marker");
  if (marker && !marker->empty()) record.marker = std::move(marker);
  if (const std::string* birthday = object.FindString("storeBirthday")) {
    record.storeBirthday = *birthday;
  }
  record.removalPending = object.FindBool("removalPending").value_or(false);
  record.requiresReconfiguration = object.FindBool("requiresReconfiguration").value_or(false);
  const std::string* reset = object.FindString("resetOperationId");
  if (reset && !reset->empty()) record.resetOperationId = *reset;
  return record;
}

bool SyncMarkerFile::WriteSyncMarkerRecord(const SyncMarkerRecord& record) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (refuses_writes_) return false;
  base::DictValue object;
  object.Set("formatVersion", kMarkerFormat);
  WriteBase64Member(object, "marker", record.marker);
  object.Set("storeBirthday", record.storeBirthday);
  object.Set("removalPending", record.removalPending);
  object.Set("requiresReconfiguration", record.requiresReconfiguration);
  if (record.resetOperationId) object.Set("resetOperationId", *record.resetOperationId);
  return SaveObject(path_, object);
}

IxoSyncSidecarFile::IxoSyncSidecarFile(std::wstring path) : path_(std::move(path)) {}

void IxoSyncSidecarFile::LoadLocked() {
  if (loaded_) return;
  loaded_ = true;
  if (!LoadObject(path_, &values_)) refuses_writes_ = true;
}

bool IxoSyncSidecarFile::SaveLocked(const base::DictValue& values) {
  if (refuses_writes_ || !SaveObject(path_, values)) return false;
  values_ = values.Clone();
  return true;
}

std::optional<std::string> IxoSyncSidecarFile::Get(const std::string& key) {
  std::lock_guard<std::mutex> lock(mutex_);
  LoadLocked();
  const std::string* value = values_.FindString(key);
  if (!value) return std::nullopt;
  return *value;
}

bool IxoSyncSidecarFile::Set(const std::string& key, const std::optional<std::string>& value) {
  std::lock_guard<std::mutex> lock(mutex_);
  LoadLocked();
  const std::string* current = values_.FindString(key);
  if (value ? (current && *current == *value) : !values_.Find(key)) return true;
  base::DictValue next = values_.Clone();
  if (value) {
    next.Set(key, *value);
  } else {
    next.Remove(key);
  }
  return SaveLocked(next);
}

bool IxoSyncSidecarFile::EraseKeys(const std::vector<std::string>& keys) {
  std::lock_guard<std::mutex> lock(mutex_);
  LoadLocked();
  if (refuses_writes_) return false;
  base::DictValue next = values_.Clone();
  bool changed = false;
  for (const std::string& key : keys) changed |= next.Remove(key);
  return !changed || SaveLocked(next);
}

bool IxoSyncSidecarFile::refuses_writes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return refuses_writes_;
}

SettingStampFile::SettingStampFile(std::wstring path) : path_(std::move(path)) {}

void SettingStampFile::LoadLocked() {
  if (loaded_) return;
  loaded_ = true;
  if (!LoadObject(path_, &values_)) refuses_writes_ = true;
}

std::optional<int64_t> SettingStampFile::ReadStamp(const std::string& setting) {
  std::lock_guard<std::mutex> lock(mutex_);
  LoadLocked();
  const std::string* text = values_.FindString(setting + kStampSuffix);
  if (!text) return std::nullopt;
  return ParseDecimalInt64(*text);
}

std::optional<std::string> SettingStampFile::ReadValue(const std::string& setting) {
  std::lock_guard<std::mutex> lock(mutex_);
  LoadLocked();
  return ReadBase64Member(values_, (setting + kValueSuffix).c_str());
}

bool SettingStampFile::Record(const std::string& setting, int64_t stamp,
                              const std::string& bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  LoadLocked();
  if (refuses_writes_) return false;
  // Recording what is already recorded needs no rewrite.
  const std::string* recorded = values_.FindString(setting + kStampSuffix);
  if (recorded && *recorded == std::to_string(stamp) &&
      ReadBase64Member(values_, (setting + kValueSuffix).c_str()) == bytes) {
    return true;
  }
  base::DictValue next = values_.Clone();
  next.Set(setting + kStampSuffix, std::to_string(stamp));
  next.Remove(setting + kValueSuffix);
  WriteBase64Member(next, (setting + kValueSuffix).c_str(), bytes);
  if (!SaveObject(path_, next)) return false;
  values_ = std::move(next);
  return true;
}

bool SettingStampFile::EraseAll() {
  std::lock_guard<std::mutex> lock(mutex_);
  LoadLocked();
  if (refuses_writes_) return false;
  base::DictValue next;
  bool changed = false;
  for (const auto& [key, value] : values_) {
    if (EndsWith(key, kStampSuffix) || EndsWith(key, kValueSuffix)) {
      changed = true;
    } else {
      next.Set(key, value.Clone());
    }
  }
  if (!changed) return true;
  if (!SaveObject(path_, next)) return false;
  values_ = std::move(next);
  return true;
}

}  // namespace ixo_client::sync
