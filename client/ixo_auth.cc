/*
 * Signs the user in through the browser with an authorization code and PKCE, keeps the session
 * encrypted on disk, and hands out access tokens. State lives twice: IxoAuth has the UI thread's
 * copy, and TokenSide has the copy that workers read under its lock. Workers do the network calls
 * and post an AuthOutcome to a message-only window, whose procedure calls ApplyOutcome to update
 * the UI copy and notify the owner. Two generation counters, one for sign-in attempts and one for
 * sessions, let results that arrive after a cancel, sign-out or new sign-in be dropped. Init must
 * run before a sign-in can begin, because it creates that window.
 */
#include "ixo_auth.h"
#include "ixo_auth_testing.h"

#include <bcrypt.h>
#include <wincrypt.h>

#include <atomic>
#include <thread>
#include <utility>

#include "ixo_encoding.h"
#include "ixo_file_io.h"
#include "ixo_http.h"
#include "ixo_identity.h"
#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_json_writer.h"
#include "ixo_log_redaction.h"
#include "ixo_logging.h"

namespace ixo_client {

constexpr wchar_t kOutcomeClass[] = L"IxoAuthOutcome";

// Everything a worker thread touches. Workers hold it by shared_ptr, so it
// outlives the IxoAuth that made it; the outcome window is cleared when that
// IxoAuth goes, and posting then frees the record unapplied.
struct IxoAuth::TokenSide {
  std::mutex lock;          // guards the fields below it, and session file writes
  std::mutex refresh_lock;  // taken before `lock`, never while holding it
  std::atomic<HWND> outcome_window{nullptr};
  std::wstring session_path;  // set once by Init, before any worker
  // Copy of the UI side's session_generation_. A worker notes it before a request and compares it
  // afterwards, to learn whether the session was replaced meanwhile.
  int32_t token_generation = 0;
  // False when signed out and also when the stored session needs reauthentication; in both cases
  // no refresh is tried.
  bool has_session = false;
  std::string refresh_token;
  // Empty means "fetch one on the next AccessToken()"; invalidating a token is just clearing this.
  std::string access_token;
  AuthUser user;
  // True while a worker started by AccessTokenNoWait is running, so that repeated calls don't pile
  // up threads.
  std::atomic<bool> background_in_flight{false};

  std::string AccessToken();
  void RefreshTokens();
  void PostOutcome(std::unique_ptr<AuthOutcome> outcome);
  void ExchangeCode(const std::string& code, const std::string& verifier,
                    int32_t sign_in_generation);
};

namespace {

std::optional<base::DictValue> PayloadOf(const std::string& token) {
  std::optional<std::string> payload = JwtPayload(token);
  if (!payload) return std::nullopt;
  return ParseJsonDict(*payload, 0, 200);
}

int64_t NowSeconds() {
  return static_cast<int64_t>(static_cast<double>(TimeNowMicros()) / 1000000.0);
}

// An absent member and one that is not a string both come back empty, so callers need only test
// for empty.
std::string StringMember(const base::DictValue& object, std::string_view name) {
  const std::string* value = object.FindString(name);
  return value ? *value : std::string();
}

// A JWT may carry its audience as one string or as a list of strings; either form counts if it
// names this client. Entries that are not strings are skipped.
bool AudienceHoldsClient(const base::Value* aud) {
  if (!aud) return false;
  if (const std::string* single = aud->GetIfString()) return *single == kAuthClientId;
  if (const base::ListValue* list = aud->GetIfList()) {
    for (const base::Value& entry : *list) {
      const std::string* text = entry.GetIfString();
      if (text && *text == kAuthClientId) return true;
    }
  }
  return false;
}

// Encrypts with DPAPI under the current Windows user, so another account on the machine can't
// normally decrypt the file. On failure the blob is left as it was.
bool Protect(const std::string& text, std::string* blob) {
  DATA_BLOB in{static_cast<DWORD>(text.size()),
               reinterpret_cast<BYTE*>(const_cast<char*>(text.data()))};
  DATA_BLOB out{};
  if (!CryptProtectData(&in, L"IxoAuth", nullptr, nullptr, nullptr, 0, &out)) return false;
  blob->assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
  // DPAPI allocates the output buffer and leaves freeing it to the caller.
  LocalFree(out.pbData);
  return true;
}

bool Unprotect(const std::string& blob, std::string* text) {
  DATA_BLOB in{static_cast<DWORD>(blob.size()),
               reinterpret_cast<BYTE*>(const_cast<char*>(blob.data()))};
  DATA_BLOB out{};
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out)) return false;
  text->assign(reinterpret_cast<const char*>(out.pbData), out.cbData);
  // The buffer holds the decrypted session, so it is wiped before it goes back to the heap.
  SecureZeroMemory(out.pbData, out.cbData);
  LocalFree(out.pbData);
  return true;
}

std::mutex g_refresh_gate_lock;
// One slot per RefreshThread value, indexed by the enum's integer value; an empty function means
// no gate.
std::function<void()> g_refresh_gates[2];

void RunRefreshGate(RefreshThread thread) {
  std::function<void()> gate;
  {
    std::lock_guard<std::mutex> guard(g_refresh_gate_lock);
    // The gate is copied out and called after the lock is released, so a gate that blocks doesn't
    // hold up SetRefreshGateForTesting.
    gate = g_refresh_gates[static_cast<int>(thread)];
  }
  if (gate) gate();
}

// Starts a detached thread; false when it could not be created.
template <typename Body>
bool StartDetached(Body&& body) {
  // The std::thread constructor throws when the system can't create a thread. Turning that into
  // false lets callers roll back the state they set for the worker.
  try {
    std::thread(std::forward<Body>(body)).detach();
    return true;
  } catch (...) {
    return false;
  }
}

// Runs on its own worker and has no effect on local state: SignOut has its own steps for that, so
// a failed revocation is only logged.
void RevokeRefreshToken(const std::string& refresh_token) {
  base::DictValue request;
  request.Set("client_id", kAuthClientId);
  request.Set("token", refresh_token);
  std::string body;
  if (!WriteJson(request, &body)) return;
  HttpResponse answer = HttpRequest(L"POST", "https://" + IdentityHost() + "/oauth/revoke",
                                    L"Content-Type: application/json\r\n", body,
                                    kHttpJsonBodyLimit);
  SecureZeroMemory(body.data(), body.size());
  if (answer.ok && answer.status >= 200 && answer.status <= 299) return;
  if (answer.status != 0) {
    LOG(WARNING) << "[IxoAuth] refresh token revocation did not land (HTTP " << answer.status
                 << ")";
  } else {
    LOG(WARNING) << "[IxoAuth] refresh token revocation did not land (offline)";
  }
}

bool RegisterOutcomeClass(WNDPROC procedure) {
  // The static is initialised on the first call only; later calls return that first result and
  // ignore their argument.
  static const bool registered = [procedure] {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = kOutcomeClass;
    return RegisterClassW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

std::atomic<SignInRandomSource> g_sign_in_random_source{nullptr};

// A sign-in secret straight from the system generator; empty when the
// generator fails, so that no sign-in starts rather than the process ending.
std::string DrawUrlSafeSecret(size_t count) {
  std::string bytes(count, '\0');
  const SignInRandomSource source = g_sign_in_random_source.load();
  // With a null algorithm handle BCryptGenRandom needs the system-preferred flag. A test source
  // takes the same arguments and can return a failure status to exercise the empty result.
  if (!BCRYPT_SUCCESS((source ? source : &BCryptGenRandom)(
          nullptr, reinterpret_cast<PUCHAR>(bytes.data()), static_cast<ULONG>(count),
          BCRYPT_USE_SYSTEM_PREFERRED_RNG))) {
    return std::string();
  }
  return Base64UrlEncode(bytes);
}

}  // namespace

// Negative once the token has expired, and nullopt when the payload or its expiry can't be read.
// Callers treat those two cases differently. The fraction of the expiry is cut off: with exp
// 1000.9 and the clock at 940 the result is 60.
std::optional<int64_t> TokenSecondsLeft(const std::string& token) {
  std::optional<base::DictValue> payload = PayloadOf(token);
  if (!payload) return std::nullopt;
  std::optional<double> exp = payload->FindDouble("exp");
  if (!exp) return std::nullopt;
  return static_cast<int64_t>(*exp) - NowSeconds();
}

std::optional<AuthUser> UserFromIdToken(const std::string& id_token) {
  std::optional<base::DictValue> payload = PayloadOf(id_token);
  if (!payload) return std::nullopt;
  // The subject names an account directory: only a token this tenant issued
  // for this client, still valid, may choose it.
  if (StringMember(*payload, "iss") != AuthTenantOrigin()) return std::nullopt;
  if (!AudienceHoldsClient(payload->Find("aud"))) return std::nullopt;
  std::optional<double> exp = payload->FindDouble("exp");
  // A token whose expiry equals the current second is already refused: at 1000, exp 1000 fails and
  // exp 1001 passes.
  if (!exp || static_cast<int64_t>(*exp) <= NowSeconds()) return std::nullopt;
  AuthUser user;
  user.sub = StringMember(*payload, "sub");
  // The subject is the one claim a user can't do without; name, email and picture may stay empty.
  if (user.sub.empty()) return std::nullopt;
  user.name = StringMember(*payload, "name");
  user.email = StringMember(*payload, "email");
  user.picture = StringMember(*payload, "picture");
  return user;
}

// Call with TokenSide::lock held, since the UI thread and refresh workers both write this file.
// The member names must match those Init reads back. False means that building the JSON,
// encrypting it or writing it failed.
bool WriteSessionFile(const std::wstring& path, const std::string& refresh_token,
                      bool reauth_required, const AuthUser& user) {
  base::DictValue user_object;
  user_object.Set("sub", user.sub);
  user_object.Set("name", user.name);
  user_object.Set("email", user.email);
  user_object.Set("picture", user.picture);
  base::DictValue object;
  object.Set("refreshToken", refresh_token);
  object.Set("reauthRequired", reauth_required);
  object.Set("user", std::move(user_object));
  std::string text;
  if (!WriteJson(object, &text)) return false;
  std::string blob;
  const bool ok = Protect(text, &blob) && WriteFileAtomic(path, blob);
  // The plain text contains the refresh token, so it is wiped whether or not the write worked.
  SecureZeroMemory(text.data(), text.size());
  return ok;
}

// ---------------------------------------------------------------------------
// Token side (any thread)

std::string IxoAuth::TokenSide::AccessToken() {
  {
    // Fast path: without a session there is nothing to fetch, and a cached token is returned
    // without waiting for a refresh in progress.
    std::lock_guard<std::mutex> guard(lock);
    if (!has_session) return std::string();
    if (!access_token.empty()) return access_token;
  }
  // Only one refresh runs at a time. A second caller waits here, then finds the first one's token
  // in the check below and makes no request of its own.
  std::lock_guard<std::mutex> refresh_guard(refresh_lock);
  {
    std::lock_guard<std::mutex> guard(lock);
    if (!access_token.empty()) return access_token;
  }
  RefreshTokens();
  std::lock_guard<std::mutex> guard(lock);
  return access_token;
}

// The caller must hold refresh_lock and must not hold lock. Session state is copied under lock,
// the request runs without it, and the answer is applied under lock again, so the UI thread never
// waits on the network through this lock. If the request fails or the answer isn't a JSON object,
// nothing changes and no outcome is posted.
void IxoAuth::TokenSide::RefreshTokens() {
  int32_t generation;
  std::string used_refresh_token;
  {
    std::lock_guard<std::mutex> guard(lock);
    generation = token_generation;
    if (!has_session || refresh_token.empty()) return;
    used_refresh_token = refresh_token;
  }
  const std::string body = "grant_type=refresh_token&client_id=" + PercentEncode(kAuthClientId) +
                           "&refresh_token=" + PercentEncode(used_refresh_token);
  std::string response;
  if (!PostTokenRequest(body, &response)) return;
  std::optional<base::DictValue> object = ParseJsonDict(response, 0, 200);
  if (!object) return;
  if (const std::string* error = object->FindString("error")) {
    // Only invalid_grant means the refresh token itself is no longer accepted, so only it ends the
    // session. Other errors are logged and leave the token for a later try.
    if (*error == "invalid_grant") {
      {
        std::lock_guard<std::mutex> guard(lock);
        // The user may have signed out or in again during the request; then the rejection concerns
        // an old token and must not clear the new session. The outcome is still posted, but
        // ApplyOutcome drops it by the same generation.
        if (token_generation == generation) {
          has_session = false;
          refresh_token.clear();
          access_token.clear();
        }
      }
      auto outcome = std::make_unique<AuthOutcome>();
      outcome->kind = AuthOutcomeKind::kRefreshRejected;
      outcome->session_generation = generation;
      PostOutcome(std::move(outcome));
    } else {
      LOG(WARNING) << "[IxoAuth] refresh refused: " << *error;
    }
    return;
  }
  auto outcome = std::make_unique<AuthOutcome>();
  outcome->kind = AuthOutcomeKind::kRefreshed;
  outcome->session_generation = generation;
  // The tenant may answer with a new refresh token or leave it out; without one the token just
  // used stays current.
  outcome->refresh_token = used_refresh_token;
  if (const std::string* rotated = object->FindString("refresh_token"); rotated && !rotated->empty()) {
    outcome->refresh_token = *rotated;
  }
  outcome->access_token = StringMember(*object, "access_token");
  if (const std::string* id_token = object->FindString("id_token")) {
    outcome->user = UserFromIdToken(*id_token);
  }
  {
    std::lock_guard<std::mutex> guard(lock);
    // Checking the generation and writing the file happen under one lock. SignOut bumps the
    // generation and deletes the file under that lock too, so a late refresh can't bring the file
    // back.
    if (token_generation == generation && has_session) {
      const AuthUser keep = outcome->user ? *outcome->user : user;
      // When neither the refresh token nor the user came back new, the file is already right and
      // the disk write is skipped.
      if (outcome->refresh_token != used_refresh_token || outcome->user) {
        // An empty path counts as written. Otherwise a failed write gets one more try before it is
        // given up.
        bool written = session_path.empty() ||
                       WriteSessionFile(session_path, outcome->refresh_token, false, keep) ||
                       WriteSessionFile(session_path, outcome->refresh_token, false, keep);
        if (written) {
          // Memory takes the new token and user only once the file has them, so the two don't
          // drift apart.
          refresh_token = outcome->refresh_token;
          user = keep;
        } else {
          LOG(ERROR) << "[IxoAuth] failed to persist the rotated session; keeping the stored "
                        "refresh token";
          outcome->refresh_token = used_refresh_token;
        }
      }
      // Taken even if the file write failed, since access tokens are never stored on disk.
      access_token = outcome->access_token;
    }
  }
  PostOutcome(std::move(outcome));
}

void IxoAuth::TokenSide::PostOutcome(std::unique_ptr<AuthOutcome> outcome) {
  HWND window = outcome_window.load();
  if (!window) return;
  // Once posted, the record belongs to OutcomeWndProc, which deletes it. If posting fails, the
  // unique_ptr still owns it and frees it here.
  if (PostMessageW(window, kMsgOutcome, 0, reinterpret_cast<LPARAM>(outcome.get()))) {
    outcome.release();
  }
}

// Runs on a worker and changes no session state itself; ApplyOutcome does that on the UI thread.
// The outcome starts out as a failure, so every path that falls short still posts a result.
// Without one, signing_in_ would stay set and BeginSignIn would refuse to start again.
void IxoAuth::TokenSide::ExchangeCode(const std::string& code, const std::string& verifier,
                                      int32_t sign_in_generation) {
  auto outcome = std::make_unique<AuthOutcome>();
  outcome->kind = AuthOutcomeKind::kSignInFailed;
  outcome->sign_in_generation = sign_in_generation;
  outcome->error_text = "incomplete";
  // The redirect URI must equal the one sent in the authorize request, so both are built by the
  // same call. The verifier is already in a URL-safe alphabet and goes in unescaped.
  const std::string body = "grant_type=authorization_code&client_id=" +
                           PercentEncode(kAuthClientId) + "&code_verifier=" + verifier +
                           "&code=" + PercentEncode(code) + "&redirect_uri=" +
                           PercentEncode(BuildRedirectUri(ApplicationId(), IdentityHost()));
  std::string response;
  if (!PostTokenRequest(body, &response)) {
    LOG(ERROR) << "[IxoAuth] token exchange transport failure";
  } else if (std::optional<base::DictValue> object = ParseJsonDict(response, 0, 200)) {
    const std::string* id_token = object->FindString("id_token");
    const std::string* refresh = object->FindString("refresh_token");
    std::optional<AuthUser> user = id_token ? UserFromIdToken(*id_token) : std::nullopt;
    if (const std::string* error = object->FindString("error")) {
      LOG(ERROR) << "[IxoAuth] token exchange refused: " << *error;
      outcome->error_text = "refused";
    } else if (user && refresh) {
      outcome->kind = AuthOutcomeKind::kSignedIn;
      outcome->error_text.clear();
      outcome->user = std::move(user);
      outcome->refresh_token = *refresh;
      outcome->access_token = StringMember(*object, "access_token");
    } else {
      LOG(ERROR) << "[IxoAuth] token exchange incomplete";
    }
  }
  PostOutcome(std::move(outcome));
}

// ---------------------------------------------------------------------------
// UI side

IxoAuth::IxoAuth() : tokens_(std::make_shared<TokenSide>()) {}

IxoAuth::~IxoAuth() {
  // Cleared first, so that workers still running stop posting. They keep TokenSide alive through
  // their own shared_ptr and may finish later than this object.
  tokens_->outcome_window.store(nullptr);
  if (outcome_window_) {
    // With the pointer gone, a message dispatched during destruction frees its record without
    // reaching this object.
    SetWindowLongPtrW(outcome_window_, GWLP_USERDATA, 0);
    DestroyWindow(outcome_window_);
  }
}

// The handle shares ownership of the token side, so it may be used on other threads and may
// outlive this object.
IxoAuth::TokenHandle IxoAuth::tokens() const {
  TokenHandle handle;
  handle.side_ = tokens_;
  return handle;
}

std::string IxoAuth::TokenHandle::AccessToken() const {
  // A default-made handle has no token side and yields an empty token.
  return side_ ? side_->AccessToken() : std::string();
}

void IxoAuth::TokenHandle::InvalidateAccessToken() const {
  if (!side_) return;
  std::lock_guard<std::mutex> guard(side_->lock);
  side_->access_token.clear();
}

// Counts owners besides this object, so a live TokenHandle makes it true just as a worker does.
bool IxoAuth::HasWorkersForTesting() const { return tokens_.use_count() > 1; }

// Call on the UI thread, which then owns the window and receives the outcomes. Without an outcome
// window it returns before reading the stored session, and BeginSignIn does nothing. A missing,
// unreadable or malformed file leaves the user signed out.
void IxoAuth::Init(const std::wstring& dir, HWND owner_window, UINT owner_message) {
  session_path_ = dir + L"\\IxoAuth.dat";
  owner_window_ = owner_window;
  owner_message_ = owner_message;
  tokens_->session_path = session_path_;
  if (!outcome_window_) {
    if (RegisterOutcomeClass(&IxoAuth::OutcomeWndProc)) {
      outcome_window_ = CreateWindowExW(0, kOutcomeClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                        nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    if (!outcome_window_) {
      LOG(ERROR) << "[IxoAuth] no outcome window; sign-in disabled";
      return;
    }
    SetWindowLongPtrW(outcome_window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // Published to workers only after the window knows its IxoAuth, so no outcome can arrive and
    // find a null pointer.
    tokens_->outcome_window.store(outcome_window_);
  }
  std::string blob;
  if (!TryReadFileToString(session_path_, &blob) || blob.empty()) return;
  std::string text;
  if (!Unprotect(blob, &text)) {
    LOG(ERROR) << "[IxoAuth] stored session unreadable; ignoring";
    return;
  }
  std::optional<base::DictValue> object = ParseJsonDict(text, 0, 200);
  SecureZeroMemory(text.data(), text.size());
  if (!object) return;
  std::string refresh = StringMember(*object, "refreshToken");
  AuthUser user;
  if (const base::DictValue* stored = object->FindDict("user")) {
    user.sub = StringMember(*stored, "sub");
    user.name = StringMember(*stored, "name");
    user.email = StringMember(*stored, "email");
    user.picture = StringMember(*stored, "picture");
  }
  const bool reauth = object->FindBool("reauthRequired").value_or(false);
  // An empty refresh token is accepted only with reauthRequired set: the user is then known but
  // has to sign in again. A file without a subject is ignored.
  if (user.sub.empty() || (refresh.empty() && !reauth)) return;
  signed_in_ = true;
  reauth_required_ = reauth;
  user_ = user;
  // Kept as stored even when rejected, so that signing out still revokes it;
  // only refreshing is closed to it.
  refresh_token_ = refresh;
  ++session_generation_;
  {
    std::lock_guard<std::mutex> guard(tokens_->lock);
    tokens_->token_generation = session_generation_;
    tokens_->has_session = !reauth;
    tokens_->refresh_token = reauth ? std::string() : refresh;
    tokens_->access_token.clear();
    tokens_->user = user_;
  }
  LOG(INFO) << "[IxoAuth] session restored for " << RedactIdForLog(user_.sub)
            << (reauth ? " (reauthentication required)" : "");
  if (!reauth) {
    // Renews the tokens early and off the UI thread. The worker captures the shared token side,
    // not this object. If the thread can't start, nothing is lost: the next AccessToken() finds
    // the cache empty and refreshes then.
    StartDetached([tokens = tokens_] {
      RunRefreshGate(RefreshThread::kStartup);
      std::lock_guard<std::mutex> refresh_guard(tokens->refresh_lock);
      tokens->RefreshTokens();
    });
  }
}

// A null source restores the system generator.
void SetSignInRandomSourceForTesting(SignInRandomSource source) {
  g_sign_in_random_source.store(source);
}

void SetRefreshGateForTesting(RefreshThread thread, std::function<void()> gate) {
  std::lock_guard<std::mutex> guard(g_refresh_gate_lock);
  g_refresh_gates[static_cast<int>(thread)] = std::move(gate);
}

// May block on a network refresh; AccessTokenNoWait is the variant for callers that can't wait.
std::string IxoAuth::AccessToken() { return tokens_->AccessToken(); }

// Reads UI-side fields, so call it on the UI thread. Returns a cached token with enough time left;
// otherwise it returns empty and has a worker fetch a new one, whose arrival the owner learns of
// through its message.
std::string IxoAuth::AccessTokenNoWait() {
  if (!signed_in_ || reauth_required_) return std::string();
  std::string token;
  {
    std::lock_guard<std::mutex> guard(tokens_->lock);
    token = tokens_->access_token;
  }
  if (!token.empty()) {
    std::optional<int64_t> left = TokenSecondsLeft(token);
    // A token with 61 seconds left is returned, one with 60 is renewed. One whose expiry can't be
    // read is returned as it is, since renewing it might give the same kind again without end.
    if (!left || *left >= 61) return token;
  }
  bool expected = false;
  // Only the caller that flips the flag from false to true starts a worker; others return empty
  // and leave the work to the one running.
  if (tokens_->background_in_flight.compare_exchange_strong(expected, true)) {
    const bool started = StartDetached([tokens = tokens_] {
      RunRefreshGate(RefreshThread::kBackground);
      {
        std::lock_guard<std::mutex> guard(tokens->lock);
        // The old token must go first, or AccessToken() would find it cached and return without
        // refreshing.
        tokens->access_token.clear();
      }
      tokens->AccessToken();
      tokens->background_in_flight.store(false);
    });
    // Without this reset a failed thread start would block background refreshes for good.
    if (!started) tokens_->background_in_flight.store(false);
  }
  return std::string();
}

// Blocks on the network when a token has to be fetched. A token with 60 seconds or less is dropped
// and fetched once more, but the second one's lifetime is not checked again.
std::string IxoAuth::FreshAccessTokenForSubject(const std::string& subject) {
  std::string token = tokens_->AccessToken();
  if (!token.empty()) {
    std::optional<int64_t> left = TokenSecondsLeft(token);
    if (left && *left <= 60) {
      InvalidateAccessToken();
      token = tokens_->AccessToken();
    }
  }
  std::optional<base::DictValue> payload = PayloadOf(token);
  // The subject is read from the token itself rather than from user_, because the account may
  // change while this call waits. A token for another subject gives an empty result.
  if (subject.empty() || !payload || StringMember(*payload, "sub") != subject) {
    return std::string();
  }
  return token;
}

// Drops only the cached access token; the refresh token stays, so the next AccessToken() fetches a
// new one.
void IxoAuth::InvalidateAccessToken() {
  std::lock_guard<std::mutex> guard(tokens_->lock);
  tokens_->access_token.clear();
}

// Does nothing while a sign-in is pending, without an outcome window, or if a secret can't be
// drawn. Only the challenge derived from the verifier goes into the URL; the verifier stays here
// until HandleCallback passes it to the exchange.
void IxoAuth::BeginSignIn(const std::function<void(const std::string&)>& open_url) {
  if (signing_in_ || !outcome_window_) return;
  std::string verifier = DrawUrlSafeSecret(32);
  std::string state = DrawUrlSafeSecret(16);
  if (verifier.empty() || state.empty()) return;
  const std::string url =
      "https://" + IdentityHost() + "/authorize?response_type=code&client_id=" +
      PercentEncode(kAuthClientId) + "&redirect_uri=" +
      PercentEncode(BuildRedirectUri(ApplicationId(), IdentityHost())) +
      "&scope=" + PercentEncode(kAuthScope) + "&audience=" + PercentEncode(AuthAudience()) +
      "&code_challenge=" + PkceChallenge(verifier) + "&code_challenge_method=S256&state=" + state;
  signing_in_ = true;
  last_error_.clear();
  verifier_ = std::move(verifier);
  state_ = std::move(state);
  // Separates this attempt from earlier ones, whose exchange may still be running. All fields are
  // set before the URL is opened, so a prompt callback finds them ready.
  ++sign_in_generation_;
  LOG(INFO) << "[IxoAuth] sign-in started";
  open_url(url);
}

void IxoAuth::CancelSignIn() {
  if (!signing_in_) return;
  LOG(INFO) << "[IxoAuth] sign-in cancelled";
  signing_in_ = false;
  verifier_.clear();
  state_.clear();
  // An exchange in flight can't be stopped, only ignored: one started as generation 3 posts its
  // result as 3, finds 4 here and is dropped by ApplyOutcome.
  ++sign_in_generation_;
  last_error_ = "incomplete";
  NotifyOwner();
}

// The result tells whether the URL was the sign-in redirect, not whether sign-in worked. True is
// returned even for a callback that is ignored, so the caller doesn't handle the URL in some other
// way.
bool IxoAuth::HandleCallback(const std::string& url) {
  std::optional<ParsedUrl> callback = ParseUrl(url);
  if (!callback) return false;
  std::optional<ParsedUrl> redirect = ParseUrl(BuildRedirectUri(ApplicationId(), IdentityHost()));
  if (!redirect || callback->scheme != redirect->scheme || callback->host != redirect->host ||
      callback->path != redirect->path) {
    return false;
  }
  if (!signing_in_) {
    LOG(INFO) << "[IxoAuth] callback acknowledged (no sign-in pending)";
    NotifyOwner();
    return true;
  }
  // A wrong state leaves the sign-in pending, so the genuine callback can still complete it. The
  // empty check matters once state_ has been used up below: a second callback without a state
  // would otherwise match it.
  if (callback->state.empty() || callback->state != state_) {
    LOG(WARNING) << "[IxoAuth] callback state mismatch; ignored";
    NotifyOwner();
    return true;
  }
  // Verifier and state serve one callback only. signing_in_ stays true while the exchange runs, so
  // a repeat of the same callback now ends in the mismatch branch.
  std::string verifier = std::move(verifier_);
  verifier_.clear();
  state_.clear();
  if (callback->code.empty()) {
    LOG(INFO) << "[IxoAuth] sign-in refused by the tenant: "
              << (callback->error.empty() ? std::string("no code") : callback->error);
    signing_in_ = false;
    last_error_ = callback->error.empty() ? "incomplete" : "refused";
  } else if (!StartDetached([tokens = tokens_, code = callback->code,
                             verifier = std::move(verifier),
                             generation = sign_in_generation_] {
               tokens->ExchangeCode(code, verifier, generation);
             })) {
    signing_in_ = false;
    last_error_ = "incomplete";
  }
  NotifyOwner();
  return true;
}

void IxoAuth::SignOut() {
  if (!refresh_token_.empty()) {
    // The worker gets its own copy, because refresh_token_ is cleared below. Signing out locally
    // doesn't wait for the revocation.
    StartDetached([token = refresh_token_] { RevokeRefreshToken(token); });
  }
  signed_in_ = false;
  signing_in_ = false;
  reauth_required_ = false;
  verifier_.clear();
  state_.clear();
  last_error_.clear();
  // Both counters move, here and below, so results of a pending exchange and of a running refresh
  // are both discarded.
  ++sign_in_generation_;
  user_ = AuthUser();
  refresh_token_.clear();
  ++session_generation_;
  {
    std::lock_guard<std::mutex> guard(tokens_->lock);
    tokens_->token_generation = session_generation_;
    tokens_->has_session = false;
    tokens_->refresh_token.clear();
    tokens_->access_token.clear();
    tokens_->user = AuthUser();
    // Deleted under the lock that guards file writes: a refresh either wrote before this and its
    // file is removed, or it sees the new generation and writes nothing.
    if (!session_path_.empty()) DeleteFileW(session_path_.c_str());
  }
  NotifyOwner();
}

// Takes the token lock, which is not recursive, so the caller must have released it. A failed
// write is logged and the session goes on in memory.
void IxoAuth::PersistSession() {
  std::lock_guard<std::mutex> guard(tokens_->lock);
  if (!WriteSessionFile(session_path_, refresh_token_, reauth_required_, user_)) {
    LOG(ERROR) << "[IxoAuth] failed to persist the session";
  }
}

// Runs on the UI thread. A stale outcome returns at once and the owner hears nothing; every case
// that breaks out of the switch ends in NotifyOwner.
void IxoAuth::ApplyOutcome(const AuthOutcome& outcome) {
  switch (outcome.kind) {
    case AuthOutcomeKind::kSignedIn: {
      if (outcome.sign_in_generation != sign_in_generation_ || !outcome.user) return;
      signing_in_ = false;
      // Signing in again while signed in is meant for the same account. Another subject leaves the
      // current session untouched; changing accounts takes a SignOut first.
      if (signed_in_ && outcome.user->sub != user_.sub) {
        LOG(WARNING) << "[IxoAuth] sign-in returned another subject; refused";
        last_error_ = "account_mismatch";
        break;
      }
      signed_in_ = true;
      reauth_required_ = false;
      last_error_.clear();
      user_ = *outcome.user;
      refresh_token_ = outcome.refresh_token;
      ++session_generation_;
      {
        std::lock_guard<std::mutex> guard(tokens_->lock);
        tokens_->token_generation = session_generation_;
        tokens_->has_session = true;
        tokens_->refresh_token = outcome.refresh_token;
        tokens_->access_token = outcome.access_token;
        tokens_->user = user_;
      }
      PersistSession();
      LOG(INFO) << "[IxoAuth] signed in as " << RedactIdForLog(user_.sub);
      break;
    }
    case AuthOutcomeKind::kSignInFailed:
      if (outcome.sign_in_generation != sign_in_generation_) return;
      signing_in_ = false;
      last_error_ = outcome.error_text;
      break;
    case AuthOutcomeKind::kRefreshed: {
      if (!signed_in_ || reauth_required_ || outcome.session_generation != session_generation_) {
        return;
      }
      std::lock_guard<std::mutex> guard(tokens_->lock);
      if (tokens_->token_generation == session_generation_ && tokens_->has_session) {
        // Taken from the token side, not from the outcome: another refresh may have replaced the
        // token since this outcome was posted.
        refresh_token_ = tokens_->refresh_token;
      }
      if (outcome.user) user_ = *outcome.user;
      break;
    }
    case AuthOutcomeKind::kRefreshRejected:
      if (!signed_in_ || reauth_required_ || outcome.session_generation != session_generation_) {
        return;
      }
      LOG(INFO) << "[IxoAuth] stored session no longer valid; reauthentication required";
      // signed_in_ and user_ stay, so the account is still known after a restart: Init accepts an
      // empty token together with this flag. The worker has already closed the token side.
      reauth_required_ = true;
      refresh_token_.clear();
      PersistSession();
      break;
  }
  NotifyOwner();
}

// The message carries no data; it only tells the owner to read the state again. Because it is
// posted, the owner never runs inside the method that changed the state.
void IxoAuth::NotifyOwner() {
  if (owner_window_ && IsWindow(owner_window_)) {
    PostMessageW(owner_window_, owner_message_, 0, 0);
  }
}

LRESULT CALLBACK IxoAuth::OutcomeWndProc(HWND window, UINT message, WPARAM wparam,
                                         LPARAM lparam) noexcept {
  if (message != kMsgOutcome) return DefWindowProcW(window, message, wparam, lparam);
  // Takes ownership before anything else, so the record is freed even if no IxoAuth is attached or
  // applying it throws.
  std::unique_ptr<AuthOutcome> outcome(reinterpret_cast<AuthOutcome*>(lparam));
  if (!outcome) return 0;
  try {
    if (auto* self = reinterpret_cast<IxoAuth*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
      self->ApplyOutcome(*outcome);
    }
  } catch (...) {
    LOG(ERROR) << "[IxoAuth] applying a sign-in result failed";
  }
  return 0;
}

}  // namespace ixo_client
