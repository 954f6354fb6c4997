/*
 * Lets the account tests run against local peers: an identity provider whose port is read from a
 * file, and the test web server that plays the account service. Each HTTPS exchange with the
 * provider goes through one helper that fills an Answer, and the scripted login repeats it within
 * one session until a redirect leaves https. Messages posted to the control window reach the
 * account object when a test pumps them. Secrets gather in a list under a lock, and a global test
 * environment searches the log for them after the last test, so only text added during the run is
 * looked for.
 */
#include "ixo_account_test_support.h"

#include <wincrypt.h>
#include <winhttp.h>

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_file_io.h"
#include "ixo_identity.h"
#include "ixo_logging.h"
#include "ixo_text_conversion.h"
#include "server/ixo_test_server_client.h"

namespace ixo_account_test {
namespace {

// The variable wins over the folder beside the test program. A value of /srv/ixo becomes
// Z:/srv/ixo; one without a leading slash is used as it stands.
std::wstring ServerDir() {
  wchar_t buffer[MAX_PATH] = {};
  if (GetEnvironmentVariableW(L"IXO_TEST_SERVER_DIR", buffer, MAX_PATH) > 0) {
    // The variable holds the Linux path; Wine maps it through drive Z:.
    std::wstring dir = buffer;
    if (!dir.empty() && dir[0] == L'/') dir = L"Z:" + dir;
    return dir;
  }
  GetModuleFileNameW(nullptr, buffer, MAX_PATH);
  std::wstring dir = buffer;
  return dir.substr(0, dir.find_last_of(L'\\')) + L"\\server";
}

std::mutex& SecretsLock() {
  static std::mutex lock;
  return lock;
}
std::vector<std::string>& Secrets() {
  static std::vector<std::string> secrets;
  return secrets;
}

// The process id keeps two runs at the same time apart, and SetUp and TearDown get the same name
// because they share one process.
std::wstring LogPath() {
  wchar_t temp[MAX_PATH] = {};
  GetTempPathW(MAX_PATH, temp);
  return std::wstring(temp) + L"ixo_account_tests_" + std::to_wstring(GetCurrentProcessId()) +
         L".log";
}

// Writes every log line of the run to a file and, at the end, fails the run
// when any token, code or e-mail address the tests saw appears in it.
class LogScanEnvironment : public testing::Environment {
 public:
  void SetUp() override {
    ixo_client::LoggingSettings settings;
    settings.destinations = ixo_client::kLogToFile | ixo_client::kLogToStderr;
    settings.log_file_path = LogPath();
    ASSERT_TRUE(ixo_client::InitLogging(settings));
  }
  void TearDown() override {
    // Default settings replace the ones that name the file before it is read. The two checks below
    // keep the scan from passing on nothing: an empty log or an empty list of secrets fails the
    // run.
    ixo_client::LoggingSettings settings;
    ixo_client::InitLogging(settings);
    const std::string log = ixo_test::ReadFileBytes(LogPath());
    EXPECT_FALSE(log.empty()) << "the tests wrote no log line";
    std::lock_guard<std::mutex> guard(SecretsLock());
    EXPECT_FALSE(Secrets().empty());
    for (const std::string& secret : Secrets()) {
      EXPECT_EQ(log.find(secret), std::string::npos) << "a log line holds " << secret;
    }
    DeleteFileW(LogPath().c_str());
  }
};

// Registered while globals are built, before RUN_ALL_TESTS, as googletest requires; googletest
// then owns the object.
[[maybe_unused]] testing::Environment* const g_log_scan =
    testing::AddGlobalTestEnvironment(new LogScanEnvironment());

struct Answer {
  DWORD status = 0;
  std::string location;
  std::string keep_alive;
  std::string body;
  // Which WinHTTP call failed and its error, when the request did not land.
  std::string error;
};

// Returns false so that it can end an || chain. Call it straight after the failed call, before
// another one changes GetLastError().
bool Failed(Answer* answer, const char* call) {
  answer->error = std::string(call) + " failed, WinHTTP error " + std::to_string(GetLastError());
  return false;
}

// An empty form makes this a GET, any other a POST of that text. True means that an answer came,
// whatever its status, so callers must look at answer->status themselves.
bool Request(HINTERNET session, const std::string& url, const std::string& form, Answer* answer) {
  std::wstring wide = ixo_client::Utf8ToWide(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof(parts);
  wchar_t host[256] = {}, path[4096] = {};
  // WinHttpCrackUrl copies each part into the buffer given for it. For a URL ending in /login?x=1,
  // path gets /login and extra gets ?x=1; they are joined again below because WinHttpOpenRequest
  // takes them as one string.
  parts.lpszHostName = host;
  parts.dwHostNameLength = 256;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = 4096;
  wchar_t extra[4096] = {};
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = 4096;
  if (!WinHttpCrackUrl(wide.c_str(), 0, 0, &parts)) return Failed(answer, "WinHttpCrackUrl");
  HINTERNET connection = WinHttpConnect(session, host, parts.nPort, 0);
  if (!connection) return Failed(answer, "WinHttpConnect");
  std::wstring object = std::wstring(path) + extra;
  HINTERNET request = WinHttpOpenRequest(connection, form.empty() ? L"GET" : L"POST",
                                         object.c_str(), nullptr, WINHTTP_NO_REFERER,
                                         WINHTTP_DEFAULT_ACCEPT_TYPES, WINHTTP_FLAG_SECURE);
  bool ok = request != nullptr || Failed(answer, "WinHttpOpenRequest");
  if (ok) {
    // Redirects are left to the caller, because a login ends at an address that WinHTTP could not
    // follow and ScriptedLogin has to see it.
    DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
    WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof(policy));
    const wchar_t* headers =
        form.empty() ? WINHTTP_NO_ADDITIONAL_HEADERS : L"Content-Type: application/x-www-form-urlencoded\r\n";
    // A header length of -1 lets WinHTTP measure the zero-terminated string. Each Failed() runs
    // only when the call before it returned false, and a failed send skips the receive.
    ok = (WinHttpSendRequest(request, headers, form.empty() ? 0 : static_cast<DWORD>(-1),
                             const_cast<char*>(form.data()), static_cast<DWORD>(form.size()),
                             static_cast<DWORD>(form.size()), 0) ||
          Failed(answer, "WinHttpSendRequest")) &&
         (WinHttpReceiveResponse(request, nullptr) || Failed(answer, "WinHttpReceiveResponse"));
  }
  if (ok) {
    DWORD size = sizeof(answer->status);
    WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &answer->status, &size,
                        WINHTTP_NO_HEADER_INDEX);
    wchar_t location[8192] = {};
    // The size counts bytes and each query writes to it, so it is set again before the next one. A
    // missing header leaves its field in the answer empty.
    size = sizeof(location);
    if (WinHttpQueryHeaders(request, WINHTTP_QUERY_LOCATION, WINHTTP_HEADER_NAME_BY_INDEX,
                            location, &size, WINHTTP_NO_HEADER_INDEX)) {
      answer->location = ixo_client::WideToUtf8(location);
    }
    wchar_t keep_alive[256] = L"Keep-Alive";
    size = sizeof(keep_alive);
    if (WinHttpQueryHeaders(request, WINHTTP_QUERY_CUSTOM, keep_alive, keep_alive, &size,
                            WINHTTP_NO_HEADER_INDEX)) {
      answer->keep_alive = ixo_client::WideToUtf8(keep_alive);
    }
    for (;;) {
      char buffer[8192];
      DWORD read = 0;
      if (!WinHttpReadData(request, buffer, sizeof(buffer), &read) || read == 0) break;
      answer->body.append(buffer, read);
    }
  }
  if (request) WinHttpCloseHandle(request);
  WinHttpCloseHandle(connection);
  return ok;
}

std::string Origin() { return "https://127.0.0.1:" + std::to_string(ProviderPort()); }

}  // namespace

LRESULT CALLBACK AccountControlProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_APP + 3) {
    auto* account = reinterpret_cast<ixo_client::IxoAccountAndFeedback*>(
        GetWindowLongPtrW(window, GWLP_USERDATA));
    // The pointer is stored only after the window exists, so it can still be null here.
    if (account) account->OnStateMessage();
    return 0;
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

bool ServeAccount(const std::wstring& dir, const std::string& profile_json) {
  if (ProviderPort() == 0) return false;
  ixo_test::TestServer& server = ixo_test::TestServer::Get();
  if (!server.TrustTestCa()) return false;
  server.Reset();
  // The service keeps a changed name, as the account service does.
  server.SetRoute("/api/auth/profile", "merge=data", profile_json);
  const std::string services =
      "{\"identityHost\":\"127.0.0.1:" + std::to_string(ProviderPort()) +
      "\",\"accountHost\":\"127.0.0.1:" +
      std::to_string(server.port(ixo_test::TestServer::Listener::kHttps)) + "\"}";
  ixo_test::WriteFileBytes(dir + L"\\ixo_services.json", services);
  return true;
}

HWND MakeAccountControlWindow(ixo_client::IxoAccountAndFeedback* account) {
  WNDCLASSW window_class{};
  window_class.lpfnWndProc = &AccountControlProc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = L"IxoAccountTestControl";
  // On a second call the class already exists and registering fails, which does no harm: the
  // window is created from the earlier registration.
  RegisterClassW(&window_class);
  HWND control = CreateWindowExW(0, L"IxoAccountTestControl", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
  SetWindowLongPtrW(control, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(account));
  return control;
}

// The file is read afresh on each call. atoi stops at the first character after the digits, so a
// line break does not matter, and text without a number gives 0 like a missing file.
uint16_t ProviderPort() {
  std::string text;
  if (!ixo_client::TryReadFileToString(ServerDir() + L"\\oidc-port", &text)) return 0;
  return static_cast<uint16_t>(atoi(text.c_str()));
}

void UseProvider() {
  ixo_client::IxoServiceHosts hosts = ixo_client::BuiltInServiceHosts();
  hosts.identity = "127.0.0.1:" + std::to_string(ProviderPort());
  ixo_client::SetServiceHosts(hosts);
}

std::string ScriptedLogin(const std::string& authorize_url, const std::string& login,
                          const std::string& password, std::string* error) {
  // One session serves all steps because WinHTTP keeps cookies per session and the login spans
  // several requests.
  HINTERNET session = WinHttpOpen(L"IxoAccountTests", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  std::string url = authorize_url;
  std::string form;
  std::string result;
  // The limit of 12 requests keeps redirects that go in a circle from hanging the test.
  for (int step = 0; step < 12 && result.empty(); ++step) {
    Answer answer;
    if (!Request(session, url, form, &answer)) {
      *error = "request failed at " + url + ": " + answer.error;
      break;
    }
    // The form has been sent by now; once it is cleared, the request that follows a redirect is a
    // GET.
    form.clear();
    if (answer.status >= 300 && answer.status < 400) {
      url = answer.location.rfind("/", 0) == 0 ? Origin() + answer.location : answer.location;
      // A target that is not https is taken as the redirect to the application, and a filled
      // result ends the loop.
      if (url.rfind("https://", 0) != 0) result = url;
      continue;
    }
    const size_t action = answer.body.find("action=\"");
    if (answer.status == 200 && action != std::string::npos) {
      // The searched text is 8 characters long, so the value starts at action + 8 and runs to the
      // next quote: action="/login/7" yields /login/7.
      const size_t end = answer.body.find('"', action + 8);
      url = Origin() + answer.body.substr(action + 8, end - action - 8);
      // Both values go in unescaped, so they must not hold characters such as &, + or % that have
      // a meaning in a form body.
      form = "login=" + login + "&password=" + password;
      continue;
    }
    *error = "HTTP " + std::to_string(answer.status) + ": " + answer.body.substr(0, 300);
    break;
  }
  WinHttpCloseHandle(session);
  return result;
}

std::string ProviderPost(const std::string& path, const std::string& form, int* status) {
  HINTERNET session = WinHttpOpen(L"IxoAccountTests", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  Answer answer;
  // A single space stands in for an empty form, because Request would turn an empty one into a
  // GET.
  if (!Request(session, Origin() + path, form.empty() ? std::string(" ") : form, &answer)) {
    ADD_FAILURE() << "POST " << path << ": " << answer.error;
  }
  WinHttpCloseHandle(session);
  if (status) *status = static_cast<int>(answer.status);
  return answer.body;
}

std::string ProviderKeepAlive() {
  HINTERNET session = WinHttpOpen(L"IxoAccountTests", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  Answer answer;
  if (!Request(session, Origin() + "/.well-known/openid-configuration", "", &answer)) {
    ADD_FAILURE() << "GET the provider's configuration: " << answer.error;
  }
  WinHttpCloseHandle(session);
  return answer.keep_alive;
}

bool PumpUntil(const std::function<bool()>& done, int timeout_ms) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeout_ms);
  // The condition is asked before the clock, so it runs at least once even with a timeout of 0,
  // and success at the last moment still counts.
  while (!done()) {
    if (GetTickCount64() > deadline) return false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // Waits for the next message but no longer than 20 ms, since the condition may depend on
    // another thread that sends this one nothing.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
  }
  return true;
}

bool PumpUntilLinkDrainDecides(const std::function<std::string()>& log_text) {
  return PumpUntil(
      [&] {
        // Only a count of 1 matches. A matching line left from an earlier drain would end the wait
        // at once, so log_text should return only what was written after it.
        const std::string text = log_text();
        return text.find("[ExternalLinks] opening 1 link(s)") != std::string::npos ||
               text.find("[ExternalLinks] 1 link(s) wait for access") != std::string::npos;
      },
      15000);
}

std::string Unprotect(const std::string& blob) {
  DATA_BLOB in{static_cast<DWORD>(blob.size()),
               reinterpret_cast<BYTE*>(const_cast<char*>(blob.data()))};
  DATA_BLOB out{};
  // A blob that was altered or sealed with entropy fails here. On success the output buffer
  // belongs to this function, which copies it and then releases it with LocalFree.
  if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, 0, &out)) return "";
  std::string text(reinterpret_cast<char*>(out.pbData), out.cbData);
  LocalFree(out.pbData);
  return text;
}

void AddSecret(const std::string& text) {
  // An empty string is found at position 0 of every log, so storing one would fail the scan.
  if (text.empty()) return;
  std::lock_guard<std::mutex> guard(SecretsLock());
  Secrets().push_back(text);
}

}  // namespace ixo_account_test
