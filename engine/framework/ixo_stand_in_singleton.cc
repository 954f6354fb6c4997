// A named mutex per folder guards the look-up and the claim; the running
// browser is found by a message-only window named after the folder and takes
// a later start's links through WM_COPYDATA, which crosses processes.
#include "ixo_stand_in_singleton.h"

#include <shellapi.h>

#include <cstdint>
#include <cstdio>

#include "ixo_stand_in_framework.h"
#include "ixo_stand_in_json.h"

namespace ixo_engine {
namespace {

constexpr wchar_t kWindowClass[] = L"IxoStandInEngineSingleton";
constexpr ULONG_PTR kLinksTag = 0x49584F4C;  // "IXOL"
constexpr UINT kMsgDeliver = WM_APP + 1;
// A start-up still in progress answers once its engine has started.
constexpr DWORD kClaimWaitMs = 30000;
constexpr UINT kAnswerWaitMs = 30000;
constexpr DWORD kMaxLinksBytes = 1 << 20;

bool IsSwitch(const std::wstring& token) {
  if (token.size() >= 2 && token[0] == L'-' && token[1] == L'-') return token.size() > 2;
  return token.size() >= 2 && (token[0] == L'-' || token[0] == L'/');
}

// Another spelling of the same folder is the same browser.
std::wstring FolderKey(const std::string& user_data_dir) {
  std::wstring dir = WideOf(user_data_dir);
  if (!dir.empty()) {
    wchar_t full[MAX_PATH * 2] = {};
    DWORD n = GetFullPathNameW(dir.c_str(), MAX_PATH * 2, full, nullptr);
    if (n > 0 && n < MAX_PATH * 2) dir.assign(full, n);
  }
  while (dir.size() > 3 && (dir.back() == L'\\' || dir.back() == L'/')) dir.pop_back();
  if (!dir.empty()) CharLowerBuffW(dir.data(), static_cast<DWORD>(dir.size()));
  return dir.empty() ? L"(default)" : dir;
}

// Mutex names take no backslash after the namespace: the key's hash instead.
std::wstring MutexName(const std::wstring& key) {
  uint64_t hash = 1469598103934665603ull;
  for (wchar_t c : key) {
    hash ^= static_cast<uint16_t>(c);
    hash *= 1099511628211ull;
  }
  wchar_t name[64];
  swprintf(name, 64, L"Local\\IxoStandInEngine-%016llx", static_cast<unsigned long long>(hash));
  return name;
}

class ScopedClaimLock {
 public:
  explicit ScopedClaimLock(const std::wstring& name)
      : mutex_(CreateMutexW(nullptr, FALSE, name.c_str())) {
    if (!mutex_) return;
    const DWORD waited = WaitForSingleObject(mutex_, kClaimWaitMs);
    held_ = waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED;
  }
  ScopedClaimLock(const ScopedClaimLock&) = delete;
  ScopedClaimLock& operator=(const ScopedClaimLock&) = delete;
  ~ScopedClaimLock() {
    if (held_) ReleaseMutex(mutex_);
    if (mutex_) CloseHandle(mutex_);
  }
  bool held() const { return held_; }

 private:
  HANDLE mutex_;
  bool held_ = false;
};

}  // namespace

std::vector<std::string> LinksOnCommandLine(const wchar_t* command_line) {
  std::vector<std::string> links;
  if (!command_line || !*command_line) return links;
  int count = 0;
  LPWSTR* argv = CommandLineToArgvW(command_line, &count);
  bool switches_ended = false;
  for (int i = 1; argv && i < count; ++i) {
    const std::wstring token = argv[i];
    if (!switches_ended && token == L"--") {
      switches_ended = true;
      continue;
    }
    if (token.empty() || (!switches_ended && IsSwitch(token))) continue;
    links.push_back(Utf8Of(token));
  }
  if (argv) LocalFree(argv);
  return links;
}

StandInSingleton::~StandInSingleton() {
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

StandInSingleton::Claim StandInSingleton::ClaimOrHandOver(const std::string& user_data_dir,
                                                          const std::vector<std::string>& links) {
  const std::wstring key = FolderKey(user_data_dir);
  ScopedClaimLock lock(MutexName(key));
  // A start that cannot take the lock may be racing a hung one: it starts no
  // second browser on the folder.
  if (!lock.held()) return Claim::kNotAnswered;
  if (HWND running = FindWindowExW(HWND_MESSAGE, nullptr, kWindowClass, key.c_str())) {
    std::string payload;
    for (const std::string& link : links) payload.append(link).push_back('\0');
    COPYDATASTRUCT data = {};
    data.dwData = kLinksTag;
    data.cbData = static_cast<DWORD>(payload.size());
    data.lpData = payload.empty() ? nullptr : payload.data();
    DWORD_PTR taken = 0;
    const LRESULT sent =
        SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                            SMTO_ABORTIFHUNG, kAnswerWaitMs, &taken);
    return sent && taken == TRUE ? Claim::kHandedOver : Claim::kNotAnswered;
  }
  WNDCLASSW wc = {};
  wc.lpfnWndProc = Proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = kWindowClass;
  RegisterClassW(&wc);  // registered by an earlier claim is fine
  window_ = CreateWindowExW(0, kWindowClass, key.c_str(), 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                            wc.hInstance, nullptr);
  if (window_) SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  return Claim::kFirst;
}

void StandInSingleton::Attach(IxoStandInFramework* framework) {
  framework_ = framework;
  if (framework_ && !waiting_.empty() && window_) PostMessageW(window_, kMsgDeliver, 0, 0);
}

LRESULT CALLBACK StandInSingleton::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) noexcept {
  auto* self = reinterpret_cast<StandInSingleton*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  try {
    if (msg == WM_COPYDATA) {
      const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lp);
      return data && self->Take(*data) ? TRUE : FALSE;
    }
    if (msg == kMsgDeliver) {
      self->DeliverWaiting();
      return 0;
    }
  } catch (...) {
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

bool StandInSingleton::Take(const COPYDATASTRUCT& data) {
  if (data.dwData != kLinksTag || data.cbData > kMaxLinksBytes) return false;
  if (data.cbData > 0 && !data.lpData) return false;
  std::vector<std::string> links;
  const char* text = static_cast<const char*>(data.lpData);
  std::string link;
  for (DWORD i = 0; i < data.cbData; ++i) {
    if (text[i] != '\0') {
      link.push_back(text[i]);
    } else if (!link.empty()) {
      links.push_back(std::move(link));
      link.clear();
    }
  }
  if (!link.empty()) links.push_back(std::move(link));
  waiting_.push_back(std::move(links));
  // Delivered after the answer: the later start ends while the client works.
  if (framework_) PostMessageW(window_, kMsgDeliver, 0, 0);
  return true;
}

void StandInSingleton::DeliverWaiting() {
  if (!framework_) return;
  std::vector<std::vector<std::string>> batches = std::move(waiting_);
  waiting_.clear();
  for (const std::vector<std::string>& links : batches) framework_->OnLaterStart(links);
}

}  // namespace ixo_engine
