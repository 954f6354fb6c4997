#include "ixo_account_storage.h"

#include <cstdio>

#include "ixo_windows.h"

#include "ixo_file_io.h"
#include "ixo_json_reader.h"
#include "ixo_log_redaction.h"
#include "ixo_logging.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

bool IsReplacedByte(unsigned char c) {
  return c < 0x20 || c == '"' || c == '*' || c == '/' || c == ':' || c == '<' || c == '>' ||
         c == '?' || c == '\\' || c == '|';
}

}  // namespace

// Stored account directories are named this way: characters Windows refuses
// in a name become "_", and so does one trailing full stop or space.
std::string SanitizePathComponent(std::string_view account_id) {
  if (account_id.empty()) return "default-account-id";
  std::string out(account_id);
  for (char& c : out) {
    if (IsReplacedByte(static_cast<unsigned char>(c))) c = '_';
  }
  if (out.back() == '.' || out.back() == ' ') out.back() = '_';
  return out;
}

std::string AccountDirectoryName(std::string_view account_id) {
  std::string name = SanitizePathComponent(account_id);
  if (account_id.empty() || name == account_id) return name;
  // FNV-1a over the raw bytes.
  uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : account_id) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char suffix[20];
  snprintf(suffix, sizeof(suffix), "-%016llx", static_cast<unsigned long long>(hash));
  return name + suffix;
}

namespace {

bool EnsureDirectory(const std::wstring& dir) {
  return CreateDirectoryW(dir.c_str(), nullptr) ||
         GetLastError() == ERROR_ALREADY_EXISTS;
}

bool Exists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// A directory under the replaced name may be any of the ids that share it;
// it is this account's for certain only when its cached profile says so.
void AdoptEarlierDirectory(const std::wstring& users, const std::string& account_id,
                           const std::wstring& dir) {
  const std::string earlier = SanitizePathComponent(account_id);
  if (earlier == AccountDirectoryName(account_id) || Exists(dir)) return;
  const std::wstring old_dir = users + Utf8ToWide(earlier);
  const std::wstring cache = old_dir + L"\\IxoAccountProfile.json";
  std::string text;
  if (!Exists(cache) || !TryReadFileToString(cache, &text)) return;
  // Read only: a damaged cache stays where it is, for its own account to find.
  const std::optional<base::DictValue> profile = ParseJsonDict(text, 0, 20);
  const std::string* owner = profile ? profile->FindString("auth0_id") : nullptr;
  if (!owner || *owner != account_id) return;
  if (MoveFileExW(old_dir.c_str(), dir.c_str(), 0)) {
    LOG(INFO) << "[IxoClient] account directory moved to its own name "
              << RedactIdForLog(AccountDirectoryName(account_id));
  } else {
    LOG(ERROR) << "[IxoClient] account directory not moved err=" << GetLastError();
  }
}

}  // namespace

std::string ActiveAccountId(uint8_t session_state, const std::string& subject, int login_phase,
                            bool guest_chosen) {
  if (session_state != 0 && !subject.empty() && (login_phase >= 6 || !guest_chosen)) {
    return subject;
  }
  return "default-account-id";
}

std::wstring AccountDirectoryPath(const std::wstring& base,
                                  const std::string& account_id) {
  const std::wstring users = base + L"\\Ixo\\users\\";
  const std::wstring dir = users + Utf8ToWide(AccountDirectoryName(account_id));
  if (!base.empty()) AdoptEarlierDirectory(users, account_id, dir);
  return dir;
}

std::wstring EnsureAccountDirectory(const std::wstring& base,
                                    const std::string& account_id) {
  if (base.empty()) return std::wstring();
  std::wstring dir = AccountDirectoryPath(base, account_id);
  if (!EnsureDirectory(base + L"\\Ixo") ||
      !EnsureDirectory(base + L"\\Ixo\\users") || !EnsureDirectory(dir) ||
      !EnsureDirectory(dir + L"\\localDB") ||
      !EnsureDirectory(dir + L"\\defaults")) {
    LOG(ERROR)
        << "[IxoClient] cannot create the account directory for "
        << RedactIdForLog(AccountDirectoryName(account_id));
    return std::wstring();
  }
  return dir;
}

void IxoAccountStorage::Load(const std::wstring& account_dir) {
  thread_.Check("IxoAccountStorage");
  directory_ = account_dir;
  path_ = account_dir.empty()
              ? std::wstring()
              : account_dir + L"\\defaults\\account_defaults.json";
  values_ = base::DictValue();
  saves_off_ = false;
  if (path_.empty()) return;
  if (LoadJsonFile(path_, &values_, nullptr) ==
      JsonFileLoadResult::kUnreadable) {
    saves_off_ = true;
    LOG(ERROR)
        << "[IxoClient] account defaults could not be read; saves off";
  }
}

int IxoAccountStorage::GetInt(const std::string& name, int fallback) const {
  thread_.Check("IxoAccountStorage");
  return values_.FindInt(name).value_or(fallback);
}

void IxoAccountStorage::SetInt(const std::string& name, int value) {
  thread_.Check("IxoAccountStorage");
  std::optional<int> stored = values_.FindInt(name);
  if (stored && *stored == value) return;
  values_.Set(name, value);
  Save();
}

double IxoAccountStorage::GetDouble(const std::string& name,
                                    double fallback) const {
  thread_.Check("IxoAccountStorage");
  return values_.FindDouble(name).value_or(fallback);
}

void IxoAccountStorage::SetDouble(const std::string& name, double value) {
  thread_.Check("IxoAccountStorage");
  std::optional<double> stored = values_.FindDouble(name);
  if (stored && *stored == value) return;
  values_.Set(name, value);
  Save();
}

std::map<std::string, std::string> IxoAccountStorage::GetStringMap(
    const std::string& name) const {
  thread_.Check("IxoAccountStorage");
  std::map<std::string, std::string> out;
  if (const base::DictValue* dict = values_.FindDict(name)) {
    for (const auto& [key, value] : *dict) {
      if (const std::string* text = value.GetIfString()) out[key] = *text;
    }
  }
  return out;
}

void IxoAccountStorage::SetStringMap(
    const std::string& name, const std::map<std::string, std::string>& value) {
  thread_.Check("IxoAccountStorage");
  // Compared as read: members of other types do not count.
  if (values_.Find(name) && GetStringMap(name) == value) return;
  base::DictValue dict;
  for (const auto& [key, text] : value) dict.Set(key, text);
  values_.Set(name, std::move(dict));
  Save();
}

std::string IxoAccountStorage::GetString(const std::string& name) const {
  thread_.Check("IxoAccountStorage");
  const std::string* text = values_.FindString(name);
  return text ? *text : std::string();
}

void IxoAccountStorage::SetString(const std::string& name, const std::string& value) {
  thread_.Check("IxoAccountStorage");
  // As read: an empty value is not written over a member of another type.
  if (values_.Find(name) && GetString(name) == value) return;
  values_.Set(name, value);
  Save();
}

std::map<std::string, int> IxoAccountStorage::GetIntMap(const std::string& name) const {
  thread_.Check("IxoAccountStorage");
  std::map<std::string, int> out;
  if (const base::DictValue* dict = values_.FindDict(name)) {
    for (const auto& [key, value] : *dict) {
      if (const std::optional<int> number = value.GetIfInt()) out[key] = *number;
    }
  }
  return out;
}

void IxoAccountStorage::SetIntMap(const std::string& name,
                                  const std::map<std::string, int>& value) {
  thread_.Check("IxoAccountStorage");
  if (values_.Find(name) && GetIntMap(name) == value) return;
  base::DictValue dict;
  for (const auto& [key, number] : value) dict.Set(key, number);
  values_.Set(name, std::move(dict));
  Save();
}

const base::DictValue* IxoAccountStorage::Find(const std::string& name) const {
  thread_.Check("IxoAccountStorage");
  return values_.FindDict(name);
}

void IxoAccountStorage::Set(const std::string& name, base::DictValue value) {
  thread_.Check("IxoAccountStorage");
  if (const base::DictValue* stored = values_.FindDict(name); stored && *stored == value) return;
  values_.Set(name, std::move(value));
  Save();
}

bool IxoAccountStorage::Save() {
  thread_.Check("IxoAccountStorage");
  if (path_.empty() || saves_off_) return false;
  if (!SaveJsonFile(path_, values_.Clone(), 0)) {
    LOG(ERROR) << "[IxoClient] account defaults: write failed";
    return false;
  }
  return true;
}

}  // namespace ixo_client
