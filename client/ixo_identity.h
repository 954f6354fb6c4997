// The web-service settings of sign-in (identity, account and sync hosts), the
// URL builders made from them, the token-endpoint request and the encoders of
// the sign-in (percent and form coding, base64url, SHA-256, PKCE, JWT payload,
// redirect parsing). Pure apart from the process-wide settings, which take a
// lock; any thread. Failures answer empty or no value and log nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ixo_client {

inline constexpr char kAuthClientId[] = "Qm7tWv3LkX9pRz2HnY6bJc8DsG4eUa5M";
inline constexpr char kAuthScope[] = "openid profile email offline_access";

// Hosts ("name" or "name:port") of the product's web services. The built-in
// ones are the defaults; a user-data directory's "ixo_services.json" may name
// others of the same form (members "identityHost", "audienceHost",
// "accountHost", "syncHost", "updateHost"), always reached over https.
struct IxoServiceHosts {
  std::string identity;
  std::string audience;
  std::string account;
  std::string sync;
  std::string update;  // the update feed's
};

// The built-in hosts, production or staging by the identity host's
// ".stag." rule.
IxoServiceHosts BuiltInServiceHosts();
// The hosts in force; the built-in ones until SetServiceHosts.
IxoServiceHosts ServiceHosts();
void SetServiceHosts(const IxoServiceHosts& hosts);
// Reads dir + "\ixo_services.json": members that are valid hosts replace the
// built-in ones, an absent or unreadable file keeps them. False when the file
// exists and names a host that is not a plain host[:port].
bool LoadServiceHosts(const std::wstring& dir);
// Letters, digits, '-' and '.', optionally ":" and 1-5 digits.
bool IsPlainHost(std::string_view host);

// The reverse-domain application id: ".Mac", or ".canary.Mac" with staging.
std::string ApplicationId();
std::string IdentityHost();
std::string AuthAudience();  // "https://" + audience host + "/api/v2/"

struct ParsedUrl {
  std::string scheme;
  std::string host;
  std::string path;
  std::string code;
  std::string state;
  std::string error;
};

std::string BuildRedirectUri(std::string_view application_id, std::string_view identity_host);
std::string AuthTenantOrigin();   // "https://" + identity host + "/"
std::string AccountWebUrl();      // no trailing slash
std::string SyncServerBaseUrl();  // no trailing slash
std::string BuildSyncServerUrl();  // sync origin + "/chromium-sync"

// POSTs the form body to the identity host's "/oauth/token". True when any
// response arrived within 8 MiB (whatever its status); the body then goes to
// *response, which is untouched otherwise. Worker threads only.
[[nodiscard]] bool PostTokenRequest(const std::string& form_body, std::string* response);

std::string PercentEncode(std::string_view bytes);
std::string FormDecode(std::string_view text);
std::string Base64UrlEncode(std::string_view bytes);
// Either alphabet, "=" padding optional (trailing only).
std::optional<std::string> Base64DecodeAnyAlphabet(std::string_view text);
std::string Sha256Digest(std::string_view bytes);  // 32 raw bytes
std::string PkceChallenge(std::string_view verifier);
std::optional<std::string> JwtPayload(std::string_view token);
std::optional<ParsedUrl> ParseUrl(std::string_view text);

}  // namespace ixo_client
