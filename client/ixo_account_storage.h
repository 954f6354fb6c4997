// Per-account directories and the account's defaults file
// ("defaults\account_defaults.json"). UI thread; a storage whose file could
// not be read writes nothing afterwards.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "ixo_json_value.h"
#include "ixo_thread_affinity.h"

namespace ixo_client {

// The account id as one path component: plain when it is already safe, else
// with each byte Windows refuses in a name (and one trailing full stop or
// space) replaced by "_", so two ids may share it. "" gives
// "default-account-id". Earlier versions named account directories so.
std::string SanitizePathComponent(std::string_view account_id);

// The name of the account's directory: the id itself when it needed no
// replacement (the names stored directories carry), else the replaced form,
// "-" and 16 hexadecimal digits of a hash of the raw id, so that ids differing
// only in replaced bytes get directories of their own.
std::string AccountDirectoryName(std::string_view account_id);

// The account whose data the coordinator opens: the subject while a session
// exists (state not 0) and either onboarding finished (login phase 6 or more)
// or guest mode was not chosen; otherwise "default-account-id".
std::string ActiveAccountId(uint8_t session_state, const std::string& subject, int login_phase,
                            bool guest_chosen);

// base + "\Ixo\users\" + AccountDirectoryName(account_id). The directory an
// earlier version made under the replaced name moves there once, when its
// cached account profile names exactly this id; nothing else is created.
std::wstring AccountDirectoryPath(const std::wstring& base,
                                  const std::string& account_id);

// The same path after creating it with its "localDB" and "defaults"
// subdirectories; empty for an empty base or when a directory fails.
std::wstring EnsureAccountDirectory(const std::wstring& base,
                                    const std::string& account_id);

class IxoAccountStorage {
 public:
  IxoAccountStorage() = default;
  IxoAccountStorage(const IxoAccountStorage&) = delete;
  IxoAccountStorage& operator=(const IxoAccountStorage&) = delete;

  void Load(const std::wstring& account_dir);

  const std::wstring& directory() const { return directory_; }

  int GetInt(const std::string& name, int fallback) const;
  void SetInt(const std::string& name, int value);
  double GetDouble(const std::string& name, double fallback) const;
  void SetDouble(const std::string& name, double value);
  std::map<std::string, std::string> GetStringMap(const std::string& name) const;
  void SetStringMap(const std::string& name,
                    const std::map<std::string, std::string>& value);
  std::string GetString(const std::string& name) const;
  void SetString(const std::string& name, const std::string& value);
  std::map<std::string, int> GetIntMap(const std::string& name) const;
  void SetIntMap(const std::string& name, const std::map<std::string, int>& value);
  // The object under the name; null when missing or not an object.
  const base::DictValue* Find(const std::string& name) const;
  // Stores (and saves) only when absent or different.
  void Set(const std::string& name, base::DictValue value);
  bool Save();

 private:
  IxoThreadAffinity thread_;  // UI thread only; checked in the test programs
  std::wstring directory_;
  std::wstring path_;
  base::DictValue values_;
  bool saves_off_ = false;
};

}  // namespace ixo_client
