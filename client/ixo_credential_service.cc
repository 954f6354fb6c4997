/*
 * Answers credential requests by passing lookups to the vault bridge and putting consent questions
 * to the user. A lookup goes through EnsureVaultHelper and RequestLookup, and Lookup turns the
 * bridge's reply into an item or an error dictionary. Authorize tries remembered denials, then
 * grants, then the pause, and prompts only when none of them settles the request. PickCredential
 * asks which of several items to use and shares the pause and the denial count with Authorize
 * through RecordDenial. Grants, denials and the pause are compared against one millisecond clock,
 * and Audit passes each recorded decision to the bound host.
 */
#include "ixo_credential_service.h"

#include <cstdio>

#include "ixo_i18n.h"
#include "ixo_logging.h"
#include "ixo_prompt_variants.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

namespace {

constexpr uint32_t kStatusTimeoutMs = 3000;
constexpr uint32_t kLookupTimeoutMs = 5000;

const char* KindWord(CredentialKind kind) {
  return kind == CredentialKind::kReveal ? "reveal" : "fill";
}

base::DictValue Failure(const char* error) {
  base::DictValue status;
  status.Set("ok", false);
  status.Set("error", error);
  return status;
}

// Written out so that the result does not depend on the locale and bytes above 0x7F, negative
// where char is signed, are simply not spaces.
bool IsAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The secondary button answers Enter, Escape and closing; the first row
// counts only when genuine input chose it.
int GuardedListPrompt(HWND owner, const std::wstring& title, const std::wstring& message,
                      const std::vector<std::wstring>& rows, int selected,
                      const std::wstring& primary, const std::wstring& secondary) {
  return PromptOpenOrKeepHere(owner, title.c_str(), message.c_str(), rows, selected,
                              primary.c_str(), secondary.c_str(), /*defaultToKeep=*/true,
                              /*requireGenuineInput=*/true);
}

// One remembered denial per field, so a request naming any refused field
// finds one.
std::vector<std::string> DenialEntries(const CredentialKey& key) {
  // With denial key D and the fields username and password this gives "D\nusername" and
  // "D\npassword", so a later request for the password alone still meets the refusal. A request
  // without fields gets the single entry "D\n", otherwise its denial would not be remembered at
  // all.
  std::vector<std::string> entries;
  for (const std::string& field : key.fields) entries.push_back(key.denial + '\n' + field);
  if (entries.empty()) entries.push_back(key.denial + '\n');
  return entries;
}

}  // namespace

// Changes ASCII letters only; other bytes, such as those of UTF-8 text, pass through untouched.
std::string LowerCaseHost(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

std::string HostOfUrl(const std::string& url) {
  size_t begin = 0, end = url.size();
  while (begin < end && IsAsciiSpace(url[begin])) ++begin;
  while (end > begin && IsAsciiSpace(url[end - 1])) --end;
  std::string text = url.substr(begin, end - begin);
  if (const size_t scheme = text.find("://"); scheme != std::string::npos) {
    text = text.substr(scheme + 3);
  }
  if (const size_t cut = text.find_first_of("/?#"); cut != std::string::npos) text.resize(cut);
  if (const size_t at = text.rfind('@'); at != std::string::npos) text = text.substr(at + 1);
  std::string host;
  // A bracketed IPv6 literal contains colons itself, so it is cut at its bracket and not at the
  // first colon: "[::1]:80" gives "[::1]". Without a closing bracket the host stays empty, which
  // HostsMatch refuses.
  if (!text.empty() && text[0] == '[') {
    const size_t close = text.find(']');
    if (close != std::string::npos) host = text.substr(0, close + 1);
  } else {
    host = text.substr(0, text.find(':'));
  }
  return LowerCaseHost(host);
}

bool IsSubdomainOf(const std::string& host, const std::string& parent) {
  // A parent without a dot, such as "com", is refused, as it would otherwise match every host
  // below it.
  if (parent.empty() || parent.find('.') == std::string::npos) return false;
  if (host.size() <= parent.size() + 1) return false;
  // The dot is part of the comparison, so "login.b.com" is under "b.com" but "evilb.com" is not.
  // The size check above keeps the start position in range and requires at least one character
  // before the dot. Case matters here; HostsMatch lowers both names first.
  return host.compare(host.size() - parent.size() - 1, std::string::npos, "." + parent) == 0;
}

bool HostsMatch(const std::string& a, const std::string& b) {
  const std::string x = LowerCaseHost(a), y = LowerCaseHost(b);
  if (x.empty() || y.empty()) return false;
  if (x == y) return true;
  // Either side may be the parent, so the order of the arguments does not matter.
  return IsSubdomainOf(x, y) || IsSubdomainOf(y, x);
}

std::string FormatAuditLine(const SYSTEMTIME& time, CredentialKind kind, const std::string& key,
                            const std::string& decision) {
  // Five WORD values of at most five digits, four separators and the terminator need 30 bytes, so
  // the stamp always fits.
  char stamp[32];
  std::snprintf(stamp, sizeof(stamp), "%04d-%02d-%02d %02d:%02d", time.wYear, time.wMonth,
                time.wDay, time.wHour, time.wMinute);
  return std::string(stamp) + "\t" + KindWord(kind) + "\t" + key + "\t" + decision;
}

IxoCredentialService::IxoCredentialService() : IxoCredentialService(Options()) {}

// The clock is copied and not moved, because the bridge is built from the same option afterwards.
IxoCredentialService::IxoCredentialService(Options options)
    : clock_(options.clock),
      prompt_(std::move(options.prompt)),
      bridge_path_(std::move(options.bridge_path)),
      bridge_(options.clock) {}

IxoCredentialService::~IxoCredentialService() { bridge_.Stop(); }

uint64_t IxoCredentialService::Now() const { return clock_ ? clock_() : GetTickCount64(); }

HWND IxoCredentialService::WindowToAskIn() const {
  return host_ ? host_->AnyShellWindowHandle() : nullptr;
}

int IxoCredentialService::AskList(HWND owner, const std::wstring& title,
                                  const std::wstring& message,
                                  const std::vector<std::wstring>& rows, int selected,
                                  const std::wstring& primary, const std::wstring& secondary) {
  if (prompt_) return prompt_(owner, title, message, rows, selected, primary, secondary);
  return GuardedListPrompt(owner, title, message, rows, selected, primary, secondary);
}

void IxoCredentialService::StartVaultHelper() {
  if (!bridge_.Start(bridge_path_)) {
    LOG(INFO) << "[IxoVault] no helper installed \xE2\x80\x94 credentials unavailable";
  }
}

bool IxoCredentialService::EnsureVaultHelper() {
  // A restart is tried only when the helper is not running.
  return bridge_.IsRunning() || bridge_.RestartIfDown();
}

std::string IxoCredentialService::VaultStatus() {
  if (!EnsureVaultHelper()) {
    // Forgets the last answer, so a status from before the helper went down is not served once it
    // is back.
    cached_status_.clear();
    return {};
  }
  const uint64_t now = Now();
  // An empty status never counts as cached, so after a failed request the next call asks the
  // bridge again.
  if (!cached_status_.empty() && now - status_fetched_ < kVaultStatusCacheMs) {
    return cached_status_;
  }
  std::optional<base::DictValue> result =
      bridge_.Request("status", base::DictValue(), nullptr, kStatusTimeoutMs);
  const std::string* status = result ? result->FindString("status") : nullptr;
  cached_status_ = status ? *status : std::string();
  status_fetched_ = now;
  return cached_status_;
}

std::optional<base::DictValue> IxoCredentialService::RequestLookup(const std::string& domain,
                                                                   const std::string& id,
                                                                   const std::string& search,
                                                                   const std::string& username,
                                                                   std::string* error) {
  base::DictValue query;
  // Exactly one selector is sent: the domain wins over the id, and the id over the search text.
  // The username only narrows a domain query and is dropped otherwise.
  if (!domain.empty()) {
    query.Set("domain", domain);
    if (!username.empty()) query.Set("username", username);
  } else if (!id.empty()) {
    query.Set("id", id);
  } else {
    query.Set("search", search);
  }
  base::DictValue params;
  params.Set("query", std::move(query));
  return bridge_.Request("lookup", params, error, kLookupTimeoutMs);
}

bool IxoCredentialService::Lookup(const std::string& domain, const std::string& id,
                                  const std::string& search, const std::string& username,
                                  base::DictValue* item, base::DictValue* status) {
  // Lets the failure paths write their result even when the caller passes no status. On success
  // the caller's status is left as it was.
  base::DictValue ignored;
  base::DictValue& out = status ? *status : ignored;
  if (!EnsureVaultHelper()) {
    out = Failure("not_installed");
    return false;
  }
  std::string error;
  std::optional<base::DictValue> result = RequestLookup(domain, id, search, username, &error);
  if (!result) {
    // The bridge's own message stays here.
    if (error == "helper_unavailable") {
      out = Failure("not_ready");
      out.Set("status", "unavailable");
    } else {
      out = Failure("provider_error");
    }
    return false;
  }
  // Checked before the item, so an ambiguous reply never hands one over; the caller gets the
  // candidates to choose from.
  if (result->FindBool("ambiguous").value_or(false)) {
    out = Failure("ambiguous");
    out.Set("matches", result->FindInt("matches").value_or(0));
    if (const base::ListValue* candidates = result->FindList("candidates")) {
      out.Set("candidates", candidates->Clone());
    }
    return false;
  }
  const base::DictValue* found = result->FindDict("item");
  // A reply marked found but without an item dictionary is reported as not_found.
  if (result->FindBool("found").value_or(false) && found) {
    if (item) *item = found->Clone();
    return true;
  }
  out = Failure("not_found");
  return false;
}

bool IxoCredentialService::Authorize(const std::wstring& message, CredentialKind kind,
                                     const CredentialKey& key, bool once_only,
                                     CredentialDecision* decision) {
  CredentialDecision local;
  CredentialDecision& d = decision ? *decision : local;
  d = CredentialDecision();
  const uint64_t t = Now();
  const std::vector<std::string> denial_entries = DenialEntries(key);

  // Denials come before grants, so a live refusal of any requested field wins over a grant.
  // Expired entries met on the way are erased.
  for (const std::string& entry : denial_entries) {
    auto denied = denials_.find(entry);
    if (denied == denials_.end()) continue;
    if (t < denied->second) {
      Audit(key.grant, kind, "denied (remembered)");
      return false;
    }
    denials_.erase(denied);
  }
  // A once-only request neither uses nor creates a grant, but remembered denials and the pause
  // still apply to it.
  if (!once_only) {
    auto grant = grants_.find(key.grant);
    if (grant != grants_.end() && Now() < grant->second.expiry) {
      Audit(key.grant, kind, "allowed (10-minute grant)");
      d.allowed = true;
      d.scope = "existing_grant";
      return true;
    }
  }
  // Tested after the grants, so a running grant keeps working while prompts are paused.
  if (Now() < paused_until_) {
    Audit(key.grant, kind, "denied (prompts paused)");
    return false;
  }
  HWND owner = WindowToAskIn();
  if (!owner) {
    Audit(key.grant, kind, "denied (no window to ask in)");
    return false;
  }

  d.prompted = true;
  const std::wstring text =
      message + L"\n\n" +
      (kind == CredentialKind::kReveal
           ? L"The secret will be GIVEN TO THE AGENT."
           : L"Ixo types the secret into the page. Any automation attached to that page can "
             L"read it.");
  std::vector<std::wstring> rows = {L"Allow once"};
  if (!once_only) rows.push_back(L"Allow for 10 minutes");
  rows.push_back(L"Deny");
  // Deny is the preselected row. Its index is 1 for a once-only request and 2 otherwise.
  const int deny_row = static_cast<int>(rows.size()) - 1;
  const int chosen =
      AskList(owner, L"Credential request", text, rows, deny_row, L"Continue", L"Cancel");

  // Row 1 means ten minutes only when that row was offered; in a once-only prompt it is Deny, so
  // the once_only test must stay.
  if (!once_only && chosen == 1) {
    grants_[key.grant] = CredentialGrant{static_cast<int32_t>(kind), t + kCredentialGrantMs};
    Audit(key.grant, kind, "allowed (10 minutes)");
    d.allowed = true;
    d.scope = "ten_minutes";
    return true;
  }
  if (chosen == 0) {
    Audit(key.grant, kind, once_only ? "allowed (once, cross-origin)" : "allowed (once)");
    d.allowed = true;
    d.scope = "once";
    return true;
  }
  // Reached by Deny, Cancel and closing alike. The time was read before the prompt opened, so the
  // denial runs from the request and not from the answer.
  for (const std::string& entry : denial_entries) denials_[entry] = t + kCredentialDenialMs;
  Audit(key.grant, kind, "denied");
  RecordDenial(key.grant, kind);
  return false;
}

void IxoCredentialService::RecordDenial(const std::string& key, CredentialKind kind) {
  const uint64_t now = Now();
  denial_history_.push_back(now);
  // A denial exactly 120000 ms old still counts. Denials at 0, 50000 and 110000 ms make three and
  // pause prompts until 410000 ms.
  while (!denial_history_.empty() && denial_history_.front() + kCredentialDenialWindowMs < now) {
    denial_history_.pop_front();
  }
  if (denial_history_.size() >= kCredentialDenialsToPause) {
    // Starts the count afresh, so three new denials are needed after the pause. The audit text
    // below names the five minutes itself and must follow kCredentialPauseMs.
    denial_history_.clear();
    paused_until_ = now + kCredentialPauseMs;
    Audit(key, kind, "prompts paused for 5 minutes (repeated denials)");
  }
}

int IxoCredentialService::PickCredential(const std::wstring& prefix,
                                         const base::ListValue& candidates, CredentialKind kind,
                                         const std::string& audit_key, std::string* chosen_id) {
  std::string ignored;
  std::string& chosen = chosen_id ? *chosen_id : ignored;
  chosen.clear();
  std::vector<std::wstring> rows;
  std::vector<std::string> ids;
  for (const base::Value& entry : candidates) {
    const base::DictValue* candidate = entry.GetIfDict();
    const std::string* id = candidate ? candidate->FindString("credentialId") : nullptr;
    // One candidate without an id rejects the whole list, which keeps rows and ids at matching
    // indexes.
    if (!id || id->empty()) return 2;
    const std::string* name = candidate->FindString("name");
    const std::string* uri = candidate->FindString("uri");
    const std::string* username = candidate->FindString("username");
    std::string label = name && !name->empty() ? *name : uri ? *uri : *id;
    if (username && !username->empty()) label += "  (" + *username + ")";
    rows.push_back(Utf8ToWide(label));
    ids.push_back(*id);
  }
  if (rows.empty()) return 2;
  if (Now() < paused_until_) {
    Audit(audit_key, kind, "denied (prompts paused)");
    return 1;
  }
  HWND owner = WindowToAskIn();
  if (!owner) return 2;
  rows.push_back(I18nString("agent.credentialPick.noneRow"));
  // The "none" row has no entry in ids, so only smaller indexes may be used to read it.
  const int none_row = static_cast<int>(rows.size()) - 1;
  const int picked = AskList(owner, I18nString("agent.credentialPick.title"),
                             prefix + L"\n\n" + I18nString("agent.credentialPick.message"), rows,
                             none_row, I18nString("agent.credentialPick.continueButton"),
                             I18nString("prompt.cancel"));
  if (picked >= 0 && picked < none_row) {
    chosen = ids[static_cast<size_t>(picked)];
    return 0;
  }
  Audit(audit_key, kind, "denied (no item chosen)");
  // Counts towards the pause, but stores no denial for the item, so the next request may ask
  // again.
  RecordDenial(audit_key, kind);
  return 1;
}

void IxoCredentialService::Audit(const std::string& key, CredentialKind kind,
                                 const std::string& decision) {
  SYSTEMTIME now{};
  GetLocalTime(&now);
  // Before the stores load there is no list and the line is dropped, though the host is still
  // notified.
  if (std::vector<std::string>* lines = host_ ? host_->CredentialAuditLines() : nullptr) {
    lines->insert(lines->begin(), FormatAuditLine(now, kind, key, decision));
    // Newest lines sit in front, so the resize drops the oldest: a 51st line pushes out the last
    // one.
    if (lines->size() > kCredentialAuditLines) lines->resize(kCredentialAuditLines);
  }
  if (host_) {
    host_->SaveCredentialAuditSoon();
    host_->NotifyCredentialAccess();
  }
}

// Clears grants only; remembered denials and a running pause stay in force.
void IxoCredentialService::RevokeAllGrants() {
  if (!grants_.empty()) {
    LOG(INFO) << "[IxoCredentials] " << grants_.size() << " credential grant(s) revoked";
  }
  grants_.clear();
}

}  // namespace ixo_client
