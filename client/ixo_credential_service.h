// IxoCredentialService: keeps the password-manager bridge running, looks items
// up through it and asks the user, in a prompt that only genuine input can
// answer, before any secret is revealed to an agent or filled into a page.
// Remembers ten-minute grants, five-minute denials and pauses all prompts after
// repeated denials (memory only); one audit line per decision goes to the
// consent store. UI thread only; the coordinator's neighbour set owns one.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "ixo_credential_access.h"
#include "ixo_vault_helper.h"

namespace ixo_client {

inline constexpr uint64_t kCredentialGrantMs = 600000;
inline constexpr uint64_t kCredentialDenialMs = 300000;
inline constexpr uint64_t kCredentialPauseMs = 300000;
inline constexpr uint64_t kCredentialDenialWindowMs = 120000;
inline constexpr size_t kCredentialDenialsToPause = 3;
inline constexpr size_t kCredentialAuditLines = 50;
inline constexpr uint64_t kVaultStatusCacheMs = 2000;

struct CredentialGrant {
  int32_t kind = 0;
  uint64_t expiry = 0;
};

class IxoCredentialService final : public IxoCredentialAccess {
 public:
  using TickClock = std::function<uint64_t()>;
  // (owner, title, message, rows, first selected row, primary, secondary) ->
  // the row chosen with the primary button by genuine input, or -1.
  using ListPrompt = std::function<int(HWND, const std::wstring&, const std::wstring&,
                                       const std::vector<std::wstring>&, int,
                                       const std::wstring&, const std::wstring&)>;
  struct Options {
    TickClock clock;           // null: GetTickCount64
    ListPrompt prompt;         // null: the toolkit's guarded list prompt
    std::wstring bridge_path;  // empty: the bridge beside the main executable
  };

  IxoCredentialService();
  explicit IxoCredentialService(Options options);
  ~IxoCredentialService() override;
  IxoCredentialService(const IxoCredentialService&) = delete;
  IxoCredentialService& operator=(const IxoCredentialService&) = delete;

  // IxoCredentialAccess
  void Bind(CredentialServiceHost* host) override { host_ = host; }
  void Start(const std::wstring& user_data_dir) override { StartVaultHelper(); }
  void Stop() override { bridge_.Stop(); }
  bool EnsureVaultHelper() override;
  std::string VaultStatus() override;
  bool Lookup(const std::string& domain, const std::string& id, const std::string& search,
              const std::string& username, base::DictValue* item,
              base::DictValue* status) override;
  int PickCredential(const std::wstring& prefix, const base::ListValue& candidates,
                     CredentialKind kind, const std::string& audit_key,
                     std::string* chosen_id) override;
  bool Authorize(const std::wstring& message, CredentialKind kind, const CredentialKey& key,
                 bool once_only, CredentialDecision* decision) override;
  void Audit(const std::string& key, CredentialKind kind, const std::string& decision) override;
  void RevokeAllGrants() override;

  void StartVaultHelper();
  std::optional<base::DictValue> RequestLookup(const std::string& domain, const std::string& id,
                                               const std::string& search,
                                               const std::string& username, std::string* error);
  void RecordDenial(const std::string& key, CredentialKind kind);

  IxoVaultHelper& bridge_for_testing() { return bridge_; }

 private:
  uint64_t Now() const;
  HWND WindowToAskIn() const;
  int AskList(HWND owner, const std::wstring& title, const std::wstring& message,
              const std::vector<std::wstring>& rows, int selected, const std::wstring& primary,
              const std::wstring& secondary);

  CredentialServiceHost* host_ = nullptr;  // Not owned; the coordinator outlives this.
  TickClock clock_;
  ListPrompt prompt_;
  std::wstring bridge_path_;
  IxoVaultHelper bridge_;
  std::map<std::string, CredentialGrant> grants_;
  std::map<std::string, uint64_t> denials_;  // denial key and one field each
  std::deque<uint64_t> denial_history_;
  uint64_t paused_until_ = 0;
  std::string cached_status_;
  uint64_t status_fetched_ = 0;
};

// Helpers of the fill verb.
std::string LowerCaseHost(const std::string& text);
std::string HostOfUrl(const std::string& url);
bool IsSubdomainOf(const std::string& host, const std::string& parent);
bool HostsMatch(const std::string& a, const std::string& b);
std::string FormatAuditLine(const SYSTEMTIME& time, CredentialKind kind, const std::string& key,
                            const std::string& decision);

}  // namespace ixo_client
