/*
 * Keeps one process-wide set of service hosts behind a mutex and derives the application id and
 * the service URLs from it at each call, so a change of hosts shows in the next URL built.
 * LoadServiceHosts fills the set from a user-data file and has to run before the first URL that
 * should use it. The rest is stateless string work for a sign-in with a code: the verifier is
 * hashed and encoded into a challenge, the redirect is parsed for its code, the token endpoint is
 * asked, and a token's payload is decoded.
 */
#include "ixo_identity.h"

#include <array>
#include <mutex>

#include "ixo_file_io.h"
#include "ixo_http.h"
#include "ixo_json_value.h"

namespace ixo_client {
namespace {

constexpr char kProductPrefix[] = "app.ixobrowser";
constexpr char kIdentityHost[] = "id.ixobrowser.app";
constexpr char kAudienceHost[] = "ixobrowser.eu.auth0.com";
constexpr char kAccountHost[] = "account.ixobrowser.app";
constexpr char kAccountStagingHost[] = "account.staging.ixobrowser.app";
constexpr char kSyncHost[] = "sync.ixobrowser.app";
constexpr char kSyncStagingHost[] = "sync.staging.ixobrowser.app";
constexpr char kUpdateHost[] = "updates.ixobrowser.app";

// The identity host alone decides between staging and production; the account host, the sync host
// and the application id all follow from this one test. Both dots have to be there: "id.stag.test"
// matches, while "stag.test" does not.
bool IsStaging(std::string_view identity_host) {
  return identity_host.find(".stag.") != std::string_view::npos;
}

// Allocated once and never deleted, so the lock still works for code that runs while static
// objects are being destroyed.
std::mutex& HostsLock() {
  static std::mutex* lock = new std::mutex();
  return *lock;
}

// Guarded by HostsLock; null means the built-in hosts.
IxoServiceHosts* g_hosts = nullptr;

// Takes the identity host as given and picks the account and sync hosts to match it. The audience
// and update hosts are the same for staging and production.
IxoServiceHosts BuiltInFor(std::string_view identity_host) {
  const bool staging = IsStaging(identity_host);
  IxoServiceHosts hosts;
  hosts.identity = std::string(identity_host);
  hosts.audience = kAudienceHost;
  hosts.account = staging ? kAccountStagingHost : kAccountHost;
  hosts.sync = staging ? kSyncStagingHost : kSyncHost;
  hosts.update = kUpdateHost;
  return hosts;
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Changes only A to Z, whatever the locale; other bytes, UTF-8 sequences included, pass through
// unchanged.
std::string LowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

constexpr std::array<uint32_t, 64> kSha256K = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
    0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
    0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
    0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
    0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
    0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
    0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
    0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
    0xc67178f2};

// n has to be 1 to 31, because a shift by 32 is undefined for a 32-bit value. The callers pass
// constants from 2 to 22 and 25 at most.
uint32_t RotateRight(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Folds one 64-byte block into the running state h, which the next block then starts from. The
// caller has to provide 64 readable bytes. All sums rely on unsigned 32-bit wrap-around.
void Sha256Block(const unsigned char* block, std::array<uint32_t, 8>& h) {
  uint32_t w[64];
  // SHA-256 reads its words big-endian; building them by shifts gives the same result on any
  // machine and needs no aligned input.
  for (int i = 0; i < 16; ++i) {
    w[i] = (uint32_t{block[i * 4]} << 24) | (uint32_t{block[i * 4 + 1]} << 16) |
           (uint32_t{block[i * 4 + 2]} << 8) | uint32_t{block[i * 4 + 3]};
  }
  for (int i = 16; i < 64; ++i) {
    uint32_t s0 = RotateRight(w[i - 15], 7) ^ RotateRight(w[i - 15], 18) ^ (w[i - 15] >> 3);
    uint32_t s1 = RotateRight(w[i - 2], 17) ^ RotateRight(w[i - 2], 19) ^ (w[i - 2] >> 10);
    w[i] = w[i - 16] + s0 + w[i - 7] + s1;
  }
  // k stands for the eighth working variable, usually called h, since that name is taken by the
  // state array.
  uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], k = h[7];
  for (int i = 0; i < 64; ++i) {
    uint32_t s1 = RotateRight(e, 6) ^ RotateRight(e, 11) ^ RotateRight(e, 25);
    uint32_t ch = (e & f) ^ (~e & g);
    uint32_t t1 = k + s1 + ch + kSha256K[i] + w[i];
    uint32_t s0 = RotateRight(a, 2) ^ RotateRight(a, 13) ^ RotateRight(a, 22);
    uint32_t maj = (a & b) ^ (a & c) ^ (b & c);
    uint32_t t2 = s0 + maj;
    k = g;
    g = f;
    f = e;
    e = d + t1;
    d = c;
    c = b;
    b = a;
    a = t1 + t2;
  }
  h[0] += a;
  h[1] += b;
  h[2] += c;
  h[3] += d;
  h[4] += e;
  h[5] += f;
  h[6] += g;
  h[7] += k;
}

}  // namespace

IxoServiceHosts BuiltInServiceHosts() { return BuiltInFor(kIdentityHost); }

// Returns a copy made under the lock, so the caller can use it after another thread has replaced
// the set. Two calls may therefore see different sets; a caller that needs hosts that belong
// together should take them from one copy.
IxoServiceHosts ServiceHosts() {
  std::lock_guard<std::mutex> guard(HostsLock());
  return g_hosts ? *g_hosts : BuiltInServiceHosts();
}

void SetServiceHosts(const IxoServiceHosts& hosts) {
  std::lock_guard<std::mutex> guard(HostsLock());
  if (!g_hosts) g_hosts = new IxoServiceHosts();
  *g_hosts = hosts;
}

bool IsPlainHost(std::string_view host) {
  const size_t colon = host.find(':');
  std::string_view name = host.substr(0, colon);
  if (name.empty() || name.front() == '.' || name.front() == '-') return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
              c == '-' || c == '.';
    if (!ok) return false;
  }
  if (colon == std::string_view::npos) return true;
  std::string_view port = host.substr(colon + 1);
  // At most five digits means the value stays at or below 99999 and cannot overflow; the range
  // test below then refuses 0 and, for example, 65536. A second colon fails the digit test.
  if (port.empty() || port.size() > 5) return false;
  unsigned value = 0;
  for (char c : port) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  return value >= 1 && value <= 65535;
}

// Without a directory or a loadable file the hosts in force stay as they are, and the answer is
// true. Otherwise the good members take effect even when another is refused; the false answer only
// reports the refusal.
bool LoadServiceHosts(const std::wstring& dir) {
  if (dir.empty()) return true;
  base::DictValue object;
  if (LoadJsonFile(dir + L"\\ixo_services.json", &object, nullptr) !=
      JsonFileLoadResult::kLoaded) {
    return true;
  }
  // The identity host comes first because it selects the defaults of the others: a file that names
  // just a staging identity also gets the staging account and sync hosts, which the loop below may
  // still override one by one.
  const std::string* identity = object.FindString("identityHost");
  IxoServiceHosts hosts =
      BuiltInFor(identity && IsPlainHost(*identity) ? *identity : std::string(kIdentityHost));
  bool all_plain = !identity || IsPlainHost(*identity);
  const std::pair<const char*, std::string*> others[] = {
      {"audienceHost", &hosts.audience}, {"accountHost", &hosts.account}, {"syncHost", &hosts.sync},
      {"updateHost", &hosts.update}};
  for (const auto& [name, field] : others) {
    const std::string* value = object.FindString(name);
    if (!value) continue;
    if (IsPlainHost(*value)) {
      *field = *value;
    } else {
      all_plain = false;
    }
  }
  SetServiceHosts(hosts);
  return all_plain;
}

std::string IdentityHost() { return ServiceHosts().identity; }

std::string ApplicationId() {
  return std::string(kProductPrefix) + (IsStaging(IdentityHost()) ? ".canary.Mac" : ".Mac");
}

std::string AuthAudience() { return "https://" + ServiceHosts().audience + "/api/v2/"; }

// The application id appears twice, as the scheme and as a path segment. ParseUrl lower-cases the
// scheme, so the one it returns for this URI has ".mac" where the id has ".Mac".
std::string BuildRedirectUri(std::string_view application_id, std::string_view identity_host) {
  std::string uri(application_id);
  uri += "://";
  uri += identity_host;
  uri += "/macos/";
  uri += application_id;
  uri += "/callback";
  return uri;
}

std::string AuthTenantOrigin() { return "https://" + IdentityHost() + "/"; }
std::string AccountWebUrl() { return "https://" + ServiceHosts().account; }
std::string SyncServerBaseUrl() { return "https://" + ServiceHosts().sync; }
std::string BuildSyncServerUrl() { return SyncServerBaseUrl() + "/chromium-sync"; }

// The body is sent as given, so its values have to be percent-encoded already. An error status
// with a complete body also answers true; the caller has to tell the two apart from the body.
bool PostTokenRequest(const std::string& form_body, std::string* response) {
  HttpResponse answer =
      HttpRequest(L"POST", "https://" + IdentityHost() + "/oauth/token",
                  L"Content-Type: application/x-www-form-urlencoded\r\n", form_body,
                  kHttpJsonBodyLimit);
  // A status without a whole body (over the limit, cut short) is no response.
  if (!answer.ok) return false;
  *response = std::move(answer.body);
  return true;
}

std::string PercentEncode(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size());
  // The loop variable is unsigned so that bytes from 0x80 up give a valid index into kHex. A space
  // becomes "%20", not "+", and FormDecode reads both forms.
  for (unsigned char c : bytes) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
        c == '.' || c == '_' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string FormDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      // A '%' without two hex digits after it is kept literally instead of failing the whole text:
      // "a%2Bb+c" gives "a+b c", while "5%" stays "5%".
      out += ' ';
    } else if (c == '%' && i + 2 < text.size() && HexValue(text[i + 1]) >= 0 &&
               HexValue(text[i + 2]) >= 0) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += c;
    }
  }
  return out;
}

std::string Base64UrlEncode(std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
  std::string out;
  // The exact unpadded length: 1 byte gives 2 characters, 2 give 3, 3 give 4, and a 32-byte digest
  // gives 43.
  out.reserve((bytes.size() * 4 + 2) / 3);
  size_t i = 0;
  for (; i + 3 <= bytes.size(); i += 3) {
    uint32_t n = (uint32_t{static_cast<unsigned char>(bytes[i])} << 16) |
                 (uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8) |
                 uint32_t{static_cast<unsigned char>(bytes[i + 2])};
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
    out += kAlphabet[n & 63];
  }
  // One or two bytes left over become two or three characters with zero low bits; no '=' is
  // written, which keeps the result usable in a URL.
  const size_t left = bytes.size() - i;
  if (left == 1) {
    uint32_t n = uint32_t{static_cast<unsigned char>(bytes[i])} << 16;
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
  } else if (left == 2) {
    uint32_t n = (uint32_t{static_cast<unsigned char>(bytes[i])} << 16) |
                 (uint32_t{static_cast<unsigned char>(bytes[i + 1])} << 8);
    out += kAlphabet[(n >> 18) & 63];
    out += kAlphabet[(n >> 12) & 63];
    out += kAlphabet[(n >> 6) & 63];
  }
  return out;
}

std::optional<std::string> Base64DecodeAnyAlphabet(std::string_view text) {
  while (!text.empty() && text.back() == '=') text.remove_suffix(1);
  // Four characters carry three bytes, so a single one left over holds 6 bits, less than a byte,
  // and no encoder produces it.
  if (text.size() % 4 == 1) return std::nullopt;
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (char c : text) {
    int v;
    if (c >= 'A' && c <= 'Z') {
      v = c - 'A';
    } else if (c >= 'a' && c <= 'z') {
      v = c - 'a' + 26;
    } else if (c >= '0' && c <= '9') {
      v = c - '0' + 52;
    } else if (c == '+' || c == '-') {
      v = 62;
    } else if (c == '/' || c == '_') {
      v = 63;
    } else {
      return std::nullopt;
    }
    // Old bits run off the top of the word harmlessly, since at most 12 are pending. Two
    // characters give 12 bits: one byte goes out and 4 bits wait. Bits still waiting at the end
    // are dropped unchecked.
    bits = (bits << 6) | static_cast<uint32_t>(v);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += static_cast<char>((bits >> count) & 0xFF);
    }
  }
  return out;
}

std::string Sha256Digest(std::string_view bytes) {
  std::array<uint32_t, 8> h = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                               0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  std::string data(bytes);
  // Taken from the input before padding, because the trailer has to state the message's own
  // length.
  const uint64_t bit_length = static_cast<uint64_t>(bytes.size()) * 8;
  // Padding leaves 8 bytes for the length: 55 input bytes plus the marker make 56 and fit one
  // block, while 56 input bytes are filled up to 120 and need a second.
  data += static_cast<char>(0x80);
  while (data.size() % 64 != 56) data += '\0';
  for (int i = 7; i >= 0; --i) data += static_cast<char>((bit_length >> (i * 8)) & 0xFF);
  for (size_t i = 0; i < data.size(); i += 64) {
    Sha256Block(reinterpret_cast<const unsigned char*>(data.data() + i), h);
  }
  std::string digest;
  for (uint32_t word : h) {
    for (int i = 3; i >= 0; --i) digest += static_cast<char>((word >> (i * 8)) & 0xFF);
  }
  return digest;
}

std::string PkceChallenge(std::string_view verifier) {
  return Base64UrlEncode(Sha256Digest(verifier));
}

// Returns the decoded middle segment of "header.payload.signature"; the other two are skipped
// without being decoded. An empty middle segment gives an empty string, not nullopt.
std::optional<std::string> JwtPayload(std::string_view token) {
  const size_t first = token.find('.');
  if (first == std::string_view::npos || first + 1 >= token.size()) return std::nullopt;
  const size_t second = token.find('.', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  return Base64DecodeAnyAlphabet(token.substr(first + 1, second - first - 1));
}

// Splits a redirect into its parts and picks out three query values. Scheme and host are required,
// a port stays part of the host, and only the scheme and host are lower-cased.
std::optional<ParsedUrl> ParseUrl(std::string_view text) {
  if (text.size() < 3) return std::nullopt;
  const size_t separator = text.find("://");
  if (separator == std::string_view::npos || separator == 0) return std::nullopt;
  ParsedUrl url;
  url.scheme = LowerAscii(text.substr(0, separator));
  std::string_view rest = text.substr(separator + 3);
  // The fragment goes first, so a '/' or '?' behind '#' cannot be mistaken for the path or the
  // query.
  rest = rest.substr(0, rest.find('#'));
  const size_t host_end = rest.find_first_of("/?");
  url.host = LowerAscii(rest.substr(0, host_end));
  if (url.host.empty()) return std::nullopt;
  const size_t query = rest.find('?');
  if (host_end != std::string_view::npos && rest[host_end] == '/') {
    url.path = std::string(rest.substr(host_end, query == std::string_view::npos
                                                      ? std::string_view::npos
                                                      : query - host_end));
  } else {
    url.path.assign(1, '/');
  }
  if (query == std::string_view::npos) return url;
  std::string_view pairs = rest.substr(query + 1);
  while (true) {
    const size_t amp = pairs.find('&');
    std::string_view pair = pairs.substr(0, amp);
    const size_t eq = pair.find('=');
    std::string_view key = pair.substr(0, eq);
    std::string value = eq == std::string_view::npos ? std::string() : FormDecode(pair.substr(eq + 1));
    // Keys are compared as written, without decoding; if one is repeated, the last value wins. A
    // key without '=' sets an empty value, just as if it were absent.
    if (key == "code") {
      url.code = std::move(value);
    } else if (key == "state") {
      url.state = std::move(value);
    } else if (key == "error") {
      url.error = std::move(value);
    }
    if (amp == std::string_view::npos) break;
    pairs = pairs.substr(amp + 1);
  }
  return url;
}

}  // namespace ixo_client
