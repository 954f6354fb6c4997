// The credential service as the coordinator and the credential verbs reach
// it, and its host. UI thread.
#pragma once

#include "ixo_windows.h"

#include <string>
#include <vector>

#include "ixo_json_value.h"

namespace ixo_client {

enum class CredentialKind : int32_t { kFill = 0, kReveal = 1 };

struct CredentialDecision {
  bool allowed = false;
  bool prompted = false;
  const char* scope = nullptr;  // "once", "ten_minutes", "existing_grant"; null when refused
};

// What an approval decision is remembered under. A grant answers a later
// request of the same grant key; a denial refuses, while it lasts, every
// request of the same denial key that asks for any of the refused fields, so
// asking again for one more field is no new question.
struct CredentialKey {
  std::string grant;                // the agent, the item, the fields; in audit lines
  std::string denial;               // the agent as far as a refusal reaches, the item
  std::vector<std::string> fields;  // what the request hands over
};

class CredentialServiceHost {
 public:
  virtual ~CredentialServiceHost() = default;
  // The window its prompts sit over; null when no shell window has one.
  virtual HWND AnyShellWindowHandle() const = 0;
  // An access went into the audit list.
  virtual void NotifyCredentialAccess() = 0;
  // The consent store's audit lines, newest first; null before the stores load.
  virtual std::vector<std::string>* CredentialAuditLines() { return nullptr; }
  // The consent store is saved soon.
  virtual void SaveCredentialAuditSoon() {}
};

class IxoCredentialAccess {
 public:
  virtual ~IxoCredentialAccess() = default;
  // Given once, when the coordinator is built.
  virtual void Bind(CredentialServiceHost* host) = 0;
  virtual void Start(const std::wstring& user_data_dir) = 0;
  virtual void Stop() = 0;

  // What the credential verbs ask; without a bridge nothing is offered.
  virtual bool EnsureVaultHelper() { return false; }
  virtual std::string VaultStatus() { return {}; }
  // True with the item; false with {"ok": false, "error": ...}.
  virtual bool Lookup(const std::string& domain, const std::string& id, const std::string& search,
                      const std::string& username, base::DictValue* item,
                      base::DictValue* status);
  // 0 an item was chosen, 1 denied, 2 no way to ask.
  virtual int PickCredential(const std::wstring& prefix, const base::ListValue& candidates,
                             CredentialKind kind, const std::string& audit_key,
                             std::string* chosen_id) {
    return 2;
  }
  virtual bool Authorize(const std::wstring& message, CredentialKind kind,
                         const CredentialKey& key, bool once_only, CredentialDecision* decision) {
    if (decision) *decision = CredentialDecision();
    return false;
  }
  virtual void Audit(const std::string& key, CredentialKind kind, const std::string& decision) {}
  virtual void RevokeAllGrants() {}
};

inline bool IxoCredentialAccess::Lookup(const std::string&, const std::string&,
                                        const std::string&, const std::string&, base::DictValue*,
                                        base::DictValue* status) {
  if (status) {
    *status = base::DictValue();
    status->Set("ok", false);
    status->Set("error", "not_installed");
  }
  return false;
}

}  // namespace ixo_client
