// The pattern behind the client's small versioned JSON files: one record type
// per file, defaults when the file is missing, migration with an immediate
// save when it is older, no saving for the run when it cannot be read, an
// atomic write on every save, and (unsealed) members of newer builds carried
// over. The sealed instance writes a DPAPI + HMAC-SHA256 envelope instead.
// UI thread only; the owner keeps the record and passes it in.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ixo_file_io.h"
#include "ixo_json_value.h"
#include "ixo_logging.h"
#include "ixo_thread_affinity.h"

namespace ixo_client {

// Windows data protection for the current user. Tests substitute their own to
// make unwrapping fail, since Wine's protection is not bound to a user.
class IxoDataProtection {
 public:
  virtual bool Protect(std::string_view data, const wchar_t* description,
                       std::string* blob) = 0;
  virtual bool Unprotect(std::string_view blob, std::string* data) = 0;

  // CryptProtectData / CryptUnprotectData with CRYPTPROTECT_UI_FORBIDDEN.
  static IxoDataProtection& System();

 protected:
  ~IxoDataProtection() = default;
};

// Paths, the last document, the saves-off flag and the legacy files waiting
// for their rename of one store file; the record-specific half is
// IxoStore<Traits>.
class IxoStoreBase {
 public:
  IxoStoreBase(const char* file_name, int schema);
  IxoStoreBase(const IxoStoreBase&) = delete;
  IxoStoreBase& operator=(const IxoStoreBase&) = delete;

  // dir + "\" + file name; the key path cuts the file name's extension (never
  // a dot of the directory) and appends ".key".
  void SetPath(const std::wstring& dir);

  const std::wstring& dir() const { return dir_; }
  const std::wstring& path() const { return path_; }
  const std::wstring& key_path() const { return key_path_; }
  const char* file_name() const { return file_name_; }
  int schema() const { return schema_; }
  bool saves_off() const { return saves_off_; }
  const base::DictValue& document() const {
    thread_.Check(file_name_);
    return document_;
  }

  IxoDataProtection& protection() const { return *protection_; }
  void SetDataProtectionForTesting(IxoDataProtection* protection) {
    protection_ = protection ? protection : &IxoDataProtection::System();
  }

  // Called by a legacy import that read dir\legacy_name. The file gets its
  // ".imported" name only once the store holding its data has been saved; a
  // failed save leaves it in place to be imported again at the next load.
  void DeferRenameImported(const wchar_t* legacy_name);

 protected:
  // Renames the deferred legacy files when `saved`, else keeps them (logged).
  void FinishImport(bool saved);

  std::wstring dir_;
  std::wstring path_;
  std::wstring key_path_;
  base::DictValue document_;
  bool saves_off_ = false;
  std::vector<std::wstring> deferred_renames_;
  // The document is one thread's; checked in the test programs.
  IxoThreadAffinity thread_;

 private:
  const char* file_name_;
  int schema_;
  IxoDataProtection* protection_;
};

// Sealing. The seal key: 32 random bytes, kept only protected in the key file.
// Only a missing key file means "no key yet"; one that exists but cannot be
// read sets `key_unreadable` (may be null) and is never replaced.
std::optional<std::string> IxoStoreLoadOrCreateSealKey(
    const std::wstring& key_path, bool create,
    IxoDataProtection& protection = IxoDataProtection::System(),
    bool* key_unreadable = nullptr);

// HMAC-SHA256 through BCrypt; false when any BCrypt call fails.
[[nodiscard]] bool IxoStoreHmacSha256(std::string_view key,
                                      std::string_view data, std::string* mac);

// Opens an envelope; on failure returns the reason that the quarantine logs.
// `key_unreadable` (may be null) is set when the failure was a key file that
// exists but could not be read, which says nothing against the envelope.
std::optional<std::string> IxoStoreOpenSealedEnvelope(
    const IxoStoreBase& store, const base::DictValue& envelope,
    base::DictValue* body, bool* key_unreadable = nullptr);

// Stands in for LoadJsonFile in the sealed instance; a failed envelope is
// quarantined and reported as corrupt. A key file that cannot be read is
// reported as unreadable, like the file itself, and nothing is moved.
JsonFileLoadResult IxoStoreReadSealed(const IxoStoreBase& store,
                                      base::DictValue* body, int* schema);

// Seals `body` (schema added) and writes the envelope atomically.
[[nodiscard]] bool IxoStoreWriteSealed(const IxoStoreBase& store,
                                       base::DictValue body);

// Moves dir\legacy_name to dir\legacy_name.imported, replacing an older one.
void IxoStoreRenameImported(const std::wstring& dir, const wchar_t* legacy_name);

// Traits of a record type:
//   using Record; static constexpr const char* kFileName; kSchema; kSealed;
//   static void Reset(Record&);
//   static void Read(const base::DictValue&, int schema, Record&);
//   static base::DictValue Write(const Record&);
//   static bool Import(IxoStoreBase&, Record&);  // false: none
//     (a legacy file it read is handed to DeferRenameImported)
//   static bool OwnsMember(std::string_view);  // writer may leave it out
template <typename Traits>
class IxoStore : public IxoStoreBase {
 public:
  using Record = typename Traits::Record;

  IxoStore() : IxoStoreBase(Traits::kFileName, Traits::kSchema) {}

  [[nodiscard]] JsonFileLoadResult Load(Record& record);
  bool Save(const Record& record);
};

template <typename Traits>
JsonFileLoadResult IxoStore<Traits>::Load(Record& record) {
  thread_.Check(file_name());
  Traits::Reset(record);
  document_ = base::DictValue();
  saves_off_ = false;
  deferred_renames_.clear();

  base::DictValue object;
  int file_schema = 0;
  JsonFileLoadResult result;
  if constexpr (Traits::kSealed) {
    result = IxoStoreReadSealed(*this, &object, &file_schema);
  } else {
    result = LoadJsonFile(path_, &object, &file_schema);
  }

  switch (result) {
    case JsonFileLoadResult::kUnreadable:
      saves_off_ = true;
      LOG(ERROR)
          << "[IxoStore] " << file_name()
          << " could not be read; defaults this session, saves off";
      return result;
    case JsonFileLoadResult::kCorrupt:
      LOG(ERROR)
          << "[IxoStore] " << file_name() << " unreadable; using defaults";
      return result;
    case JsonFileLoadResult::kMissing:
      if (Traits::Import(*this, record)) {
        LOG(INFO)
            << "[IxoStore] " << file_name() << " built from import";
        FinishImport(Save(record));
      }
      return result;
    case JsonFileLoadResult::kLoaded:
      break;
  }

  if (file_schema > Traits::kSchema) {
    LOG(WARNING)
        << "[IxoStore] " << file_name() << " schema " << file_schema
        << " is newer than " << Traits::kSchema;
  }
  if constexpr (!Traits::kSealed) document_ = object.Clone();
  Traits::Read(object, file_schema, record);
  if (file_schema >= Traits::kSchema) return JsonFileLoadResult::kLoaded;

  bool imported = Traits::Import(*this, record);
  LOG(INFO)
      << "[IxoStore] " << file_name() << " migrated " << file_schema << " -> "
      << Traits::kSchema << (imported ? " (with legacy import)" : "");
  FinishImport(Save(record));
  return JsonFileLoadResult::kLoaded;
}

template <typename Traits>
bool IxoStore<Traits>::Save(const Record& record) {
  thread_.Check(file_name());
  if (saves_off_) {
    LOG(WARNING)
        << "[IxoStore] " << file_name()
        << " not saved: it could not be read this session";
    return false;
  }
  base::DictValue object = Traits::Write(record);
  if constexpr (Traits::kSealed) {
    return IxoStoreWriteSealed(*this, std::move(object));
  } else {
    base::DictValue merged = document_.Clone();
    // A member the writer owns but left out was reset by the user; dropping
    // it keeps the old value from coming back at the next start. Members the
    // writer does not know (newer builds) are carried over.
    std::vector<std::string> dropped;
    for (const auto& [key, value] : merged) {
      if (Traits::OwnsMember(key) && !object.Find(key)) dropped.push_back(key);
    }
    for (const std::string& key : dropped) merged.Remove(key);
    for (const auto& [key, value] : object) merged.Set(key, value.Clone());
    document_ = merged.Clone();
    return SaveJsonFile(path_, std::move(merged), Traits::kSchema);
  }
}

}  // namespace ixo_client

namespace ixo_client {

// The credential audit: UTF-8 lines, newest first, kept sealed in
// "IxoConsent.json".
using IxoCredentialAudit = std::vector<std::string>;

// Appends every string of "credentialAudit" in order; always succeeds.
void IxoConsentFromJson(const base::DictValue& body, IxoCredentialAudit* list);
// {"credentialAudit": [...]} (the store adds "schema").
base::DictValue IxoConsentToJson(const IxoCredentialAudit& list);
// Reads the plain legacy "IxoCredentialGrants.json" once; true when it loaded.
bool IxoConsentImportCredentialGrants(IxoStoreBase& store,
                                      IxoCredentialAudit* list);

struct IxoConsentStoreTraits {
  using Record = IxoCredentialAudit;
  static constexpr const char* kFileName = "IxoConsent.json";
  static constexpr int kSchema = 1;
  static constexpr bool kSealed = true;
  static void Reset(Record& record) { record.clear(); }
  static void Read(const base::DictValue& body, int, Record& record) {
    IxoConsentFromJson(body, &record);
  }
  static base::DictValue Write(const Record& record) {
    return IxoConsentToJson(record);
  }
  static bool Import(IxoStoreBase& store, Record& record) {
    return IxoConsentImportCredentialGrants(store, &record);
  }
  static bool OwnsMember(std::string_view) { return false; }
};

using IxoConsentStore = IxoStore<IxoConsentStoreTraits>;

}  // namespace ixo_client
