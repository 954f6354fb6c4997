/*
 * Reads and writes the sync marker record as a JSON file, with base64 and file helpers for state
 * files. A read decides whether the file may be overwritten: an unreadable one sets read_only_,
 * which makes writes fail until a later read or a deletion clears it. Since only a read sets that
 * flag, read before the first write to have this protection.
 */
#include "ixo_sync_marker_file.h"

#include <utility>

#include "ixo_encoding.h"
#include "ixo_file_io.h"
#include "ixo_json_writer.h"
#include "ixo_windows.h"

namespace ixo_client::sync {

namespace {

constexpr int kMarkerFormat = 1;

}  // namespace

// Keeps malformed text (nullopt) apart from valid text that decodes to no bytes.
std::optional<std::string> DecodeBase64Field(std::string_view text) {
  std::string bytes;
  if (!Base64Decode(text, &bytes)) return std::nullopt;
  return bytes;
}

std::string EncodeBase64Field(std::string_view bytes) { return Base64Encode(bytes); }

bool WriteJsonFileCreatingDirectory(const std::wstring& path, const base::DictValue& root) {
  std::string text;
  if (!WriteJsonWithOptions(root, JsonWriteOptions::kPrettyPrint, &text)) return false;
  const size_t slash = path.find_last_of(L"\\/");
  // For "sync\marker.json" this creates "sync". A path without a separator needs no folder, and a
  // folder that already exists is no error.
  if (slash != std::wstring::npos) {
    const std::wstring folder = path.substr(0, slash);
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
      return false;
    }
  }
  return WriteFileAtomic(path, text);
}

// Locks the mutex itself, so the caller must not hold it. A failed delete leaves read_only as it
// was.
bool DeleteStateFile(const std::wstring& path, std::mutex& mutex, bool& read_only) {
  std::lock_guard<std::mutex> lock(mutex);
  const bool deleted = DeleteFileIfPresent(path);
  if (deleted) read_only = false;
  return deleted;
}

SyncMarkerFile::SyncMarkerFile(std::wstring path) : path_(std::move(path)) {}

SyncMarkerRecord SyncMarkerFile::ReadSyncMarkerRecord() {
  std::lock_guard<std::mutex> lock(mutex_);
  SyncMarkerRecord record;
  base::DictValue object;
  const JsonFileLoadResult result = LoadJsonFile(path_, &object, nullptr);
  // Worked out anew on each read, so any result other than kUnreadable makes the file writable
  // again.
  read_only_ = result == JsonFileLoadResult::kUnreadable;
  if (result != JsonFileLoadResult::kLoaded) return record;
  // Later formats read by the same rules; only a missing or senseless
  // version voids the file.
  if (object.FindInt("formatVersion").value_or(0) <= 0) return record;
  if (const std::string* marker = object.FindString("marker")) {
    std::optional<std::string> bytes = DecodeBase64Field(*marker);
    // A marker that is malformed or decodes to nothing is treated as absent, while the other
    // fields are still read.
    if (bytes && !bytes->empty()) record.marker = std::move(bytes);
  }
  if (const std::string* birthday = object.FindString("storeBirthday")) {
    record.storeBirthday = *birthday;
  }
  record.removalPending = object.FindBool("removalPending").value_or(false);
  record.requiresReconfiguration = object.FindBool("requiresReconfiguration").value_or(false);
  const std::string* reset = object.FindString("resetOperationId");
  if (reset && !reset->empty()) record.resetOperationId = *reset;
  return record;
}

// Unset options and false flags are left out, and the reader turns their absence back into the
// same defaults.
bool SyncMarkerFile::WriteSyncMarkerRecord(const SyncMarkerRecord& record) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (read_only_) return false;
  base::DictValue object;
  object.Set("formatVersion", kMarkerFormat);
  if (record.marker) object.Set("marker", EncodeBase64Field(*record.marker));
  object.Set("storeBirthday", record.storeBirthday);
  if (record.removalPending) object.Set("removalPending", true);
  if (record.requiresReconfiguration) object.Set("requiresReconfiguration", true);
  if (record.resetOperationId) object.Set("resetOperationId", *record.resetOperationId);
  return WriteJsonFileCreatingDirectory(path_, object);
}

bool SyncMarkerFile::Delete() { return DeleteStateFile(path_, mutex_, read_only_); }

bool SyncMarkerFile::read_only() const {
  // The flag changes under this mutex in reads and deletes, so it is read under it as well.
  std::lock_guard<std::mutex> lock(mutex_);
  return read_only_;
}

}  // namespace ixo_client::sync
