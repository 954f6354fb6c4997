// The signed-in account's profile at the account service (name, e-mail,
// picture, dates) and its avatar: fetched and renamed on one short-lived
// worker at a time, cached in the account directory, and drawn as circular
// premultiplied BGRA images of any size. UI thread apart from the worker,
// which shares only its hand-over slot with this object; a result that
// arrives after the subject changed, or after this object is gone, is dropped.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ixo_auth.h"
#include "ixo_json_value.h"

namespace ixo_client {

struct AccountProfileRecord {
  int32_t id = 0;
  std::string auth0_id;
  std::string email;
  std::string name;
  std::string picture;
  std::string last_login;
  std::string created_at;
};

// A record only when "auth0_id" is a non-empty string.
std::optional<AccountProfileRecord> ParseAccountProfile(const base::DictValue& object);

// One request to AccountWebUrl() + path with the session's token; retries
// once after a 401. "" on success (then *out = the answer's "data" object),
// else "no_token", "offline", "unauthorized", "unreadable", "refused" or
// "http_<status>". Worker threads.
std::string ProfileRequest(const IxoAuth::TokenHandle& session, const std::wstring& method,
                           const std::string& path, const std::string& body,
                           base::DictValue* out);

class IxoAccountProfile {
 public:
  IxoAccountProfile();
  ~IxoAccountProfile();
  IxoAccountProfile(const IxoAccountProfile&) = delete;
  IxoAccountProfile& operator=(const IxoAccountProfile&) = delete;

  void Init(const std::wstring& user_data_dir, HWND notify_window, UINT notify_message);
  // Binds the subject ("" binds nobody): loads its cache and fetches once.
  void Bind(const IxoAuth& session, const std::string& subject);
  // Fetches again, without `force` at most once a minute.
  void Refresh(const IxoAuth& session, bool force);
  void Update(const IxoAuth& session, const std::string& name);
  // Takes the worker's result, if any.
  void DeliverResults();
  // Sign-out: forgets everything and deletes the two cache files.
  void Clear();
  // size x size x 4 bytes, or empty; valid until the avatar or binding changes.
  const std::vector<uint8_t>& Avatar(int size);

  const std::optional<AccountProfileRecord>& profile() const { return profile_; }
  bool busy() const { return busy_; }
  bool has_avatar() const { return !avatar_bytes_.empty(); }
  const std::string& last_error() const { return last_error_; }
  const std::string& subject() const { return subject_; }

  // Tests move the throttle clock.
  void SetTickSourceForTesting(uint64_t (*ticks)()) { ticks_ = ticks ? ticks : &DefaultTicks; }

 private:
  struct Slot;
  struct Job;
  struct Result;

  static uint64_t DefaultTicks();
  static void WorkerMain(std::unique_ptr<Job> job, std::shared_ptr<Slot> slot);
  void LoadCache(const std::string& subject);
  void SaveCache();
  void StartJob(const IxoAuth& session, std::unique_ptr<Job> job);

  std::wstring user_data_dir_;
  std::wstring cache_path_;
  std::wstring avatar_path_;
  std::optional<AccountProfileRecord> profile_;
  std::string avatar_bytes_;
  std::string avatar_url_;
  std::map<int, std::vector<uint8_t>> decoded_avatars_;
  bool busy_ = false;
  std::string last_error_;
  std::string subject_;
  uint64_t last_job_start_ = 0;
  int32_t generation_ = 0;
  uint64_t (*ticks_)() = &DefaultTicks;
  std::shared_ptr<Slot> slot_;
};

}  // namespace ixo_client
