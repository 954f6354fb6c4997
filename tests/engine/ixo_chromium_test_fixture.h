// The engine tests' fixture over the area's headless Chromium and the local web
// server: a stand-in engine whose tabs are real pages, with helpers to serve
// pages, wait for what the delegate saw, run scripts in a page and give real
// input.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_engine_test_delegate.h"
#include "ixo_json_reader.h"
#include "ixo_stand_in_framework.h"
#include "ixo_stand_in_json.h"
#include "server/ixo_test_server_client.h"

namespace ixo_engine {

using ixo_engine_test::PumpMessagesUntil;
using ixo_engine_test::RecordingEngineDelegate;
using ixo_framework::WindowSnapshot;
using ixo_test::TestServer;

// Generous: a loaded machine starves the headless browser's renderers, and a
// wait ends as soon as the page is there.
constexpr DWORD kPageTimeoutMs = 40000;

// "/work/x" as Wine shows it ("Z:\work\x"), and back.
inline std::wstring WindowsPath(const std::string& path) {
  std::wstring out = path.rfind('/', 0) == 0 ? L"Z:" : L"";
  for (char c : path) out.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
  return out;
}
inline std::string UnixPath(const std::wstring& path) {
  std::string out;
  for (size_t i = path.rfind(L"Z:", 0) == 0 ? 2 : 0; i < path.size(); ++i)
    out.push_back(path[i] == L'\\' ? '/' : static_cast<char>(path[i]));
  return out;
}

// A file the Chromium harness wrote in the directory named by `env`.
inline std::string HarnessFile(const char* env, const wchar_t* name) {
  const char* dir = std::getenv(env);
  if (!dir || !*dir) return {};
  const std::wstring path = WindowsPath(dir) + L"\\" + name;
  if (!ixo_test::FileExists(path)) return {};
  std::string text = ixo_test::ReadFileBytes(path);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

// Runs a shell command on the Linux side and waits for it to end. Wine starts
// host programs, but the handle it gives is signalled at once, so the command
// leaves a mark when it is done.
inline bool RunHost(const std::string& command) {
  static int counter = 0;
  const std::string mark = "/tmp/ixo-engine-host-" + ixo_test::ProcessTagUtf8() + "-" +
                           std::to_string(++counter);
  const std::string script = "/bin/sh -c \"" + command + "; : > " + mark + "\"";
  std::wstring line(script.begin(), script.end());
  // The host program gets no handle of ours: given this process's output, it
  // leaves that output unusable under Wine and the test report is lost.
  SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
  HANDLE nul = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                           &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = startup.hStdOutput = startup.hStdError = nul;
  PROCESS_INFORMATION process{};
  const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                      nullptr, &startup, &process);
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  if (!started) return false;
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  const std::wstring done = WindowsPath(mark);
  const bool ended = PumpMessagesUntil([&] { return ixo_test::FileExists(done); }, 10000);
  DeleteFileW(done.c_str());
  return ended;
}

// Receives a DevTools session's messages on the engine's threads.
class CollectingSink final : public ixo_framework::DevToolsSessionSink {
 public:
  void Destroy() override { destroyed = true; }
  void OnMessage(void*, const char* message, size_t length) override {
    std::lock_guard<std::mutex> lock(mutex);
    messages.emplace_back(message, length);
  }
  void OnClosed(void*) override { closed = true; }
  // The first message that holds `needle`, "" until there is one.
  std::string Find(const std::string& needle) {
    std::lock_guard<std::mutex> lock(mutex);
    for (const std::string& m : messages)
      if (m.find(needle) != std::string::npos) return m;
    return {};
  }

  std::mutex mutex;
  std::vector<std::string> messages;
  std::atomic<bool> destroyed{false};
  std::atomic<bool> closed{false};
};

// Collects a discovery answer.
class BodySink final : public ixo_framework::DevToolsHttpSink {
 public:
  void Append(const char* data, size_t length) override { body.append(data, length); }
  std::string body;
};

inline uint8_t Red(COLORREF c) { return GetRValue(c); }
inline uint8_t Green(COLORREF c) { return GetGValue(c); }
inline uint8_t Blue(COLORREF c) { return GetBValue(c); }

// Within JPEG's error of the expected colour.
inline bool Near(COLORREF got, COLORREF want) {
  auto close = [](int a, int b) { return std::abs(a - b) <= 28; };
  return close(Red(got), Red(want)) && close(Green(got), Green(want)) &&
         close(Blue(got), Blue(want));
}

class ChromiumPagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    address_ = HarnessFile("IXO_TEST_CHROMIUM_DIR", L"address");
    ASSERT_FALSE(address_.empty()) << "the area's Chromium is not running";
    server_ = &TestServer::Get();
    ASSERT_TRUE(server_->ok());
    server_->Reset();
    Begin(address_);
  }

  void Begin(const std::string& address) {
    IxoStandInFramework::Options o;
    o.show_windows = true;
    o.chromium_address = address;
    o.profile_dir = profile_dir_;
    o.sidebar_extension = sidebar_extension_;
    fw_ = std::make_unique<IxoStandInFramework>(o, &delegate_);
    ASSERT_TRUE(fw_->Start());
  }

  // Serves `html` at `path`; answers its URL.
  std::string Page(const std::string& path, const std::string& html) {
    server_->SetRoute(path, "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"),
                      html);
    return server_->HttpUrl(path);
  }

  WindowId OpenWindow(const std::string& url) {
    size_t before = delegate_.arrivals.size();
    WindowId id = fw_->OpenWindowForTesting(ixo_framework::kUser, "Default", "", url);
    EXPECT_TRUE(PumpMessagesUntil([&] { return delegate_.arrivals.size() > before; }, 5000));
    if (const auto* w = fw_->FindWindow(id)) {
      SetWindowPos(w->top, HWND_TOP, 40, 40, 720, 520, SWP_SHOWWINDOW);
      SetForegroundWindow(w->top);
    }
    return id;
  }

  // The last snapshot the delegate got for `window`.
  WindowSnapshot LastSnapshot(WindowId window) {
    for (auto it = delegate_.changes.rbegin(); it != delegate_.changes.rend(); ++it)
      if (it->snapshot.window_id == window) return it->snapshot;
    return {};
  }

  bool WaitForTitle(WindowId window, const std::string& title) {
    return PumpMessagesUntil([&] { return LastSnapshot(window).title == title; }, kPageTimeoutMs);
  }

  // Both the title and the URL of the page reached the delegate.
  // On a timeout it says what the delegate last had, which tells a missed
  // title event from a missed navigation.
  testing::AssertionResult WaitForPage(WindowId window, const std::string& title,
                                       const std::string& url) {
    if (PumpMessagesUntil([&] {
          WindowSnapshot s = LastSnapshot(window);
          return s.title == title && s.url == url;
        }, kPageTimeoutMs)) {
      return testing::AssertionSuccess();
    }
    const WindowSnapshot s = LastSnapshot(window);
    return testing::AssertionFailure() << "last title \"" << s.title << "\", url \"" << s.url
                                       << "\", loading " << s.loading;
  }

  const IxoStandInFramework::TabModel& Tab(WindowId window, size_t index) {
    return fw_->FindWindow(window)->tabs.at(index);
  }

  // Runs `expression` in the tab's page over a DevTools session of the
  // engine's; the string it gives, or "<error>".
  std::string Evaluate(TabId tab, const std::string& expression) {
    const std::string target = fw_->chromium()->TargetOf(tab);
    CollectingSink sink;
    void* session = fw_->DevToolsOpenSession(target.c_str(), &sink);
    if (!session) return "<no session>";
    const std::string message =
        "{\"id\":7,\"method\":\"Runtime.evaluate\",\"params\":{\"expression\":" +
        JsonQuote("String(" + expression + ")") + ",\"returnByValue\":true}}";
    fw_->DevToolsSend(session, message.data(), message.size());
    PumpMessagesUntil([&] { return !sink.Find("\"id\":7").empty(); }, 5000);
    std::string answer = sink.Find("\"id\":7");
    fw_->DevToolsCloseSession(session);
    EXPECT_TRUE(sink.destroyed);
    auto parsed = ixo_client::ParseJsonDict(answer, 0, 64);
    const std::string* value =
        parsed ? parsed->FindStringByDottedPath("result.result.value") : nullptr;
    return value ? *value : "<error>";
  }

  // Waits until `expression` gives `want` in the page.
  bool WaitForValue(TabId tab, const std::string& expression, const std::string& want) {
    std::string last;
    bool ok = PumpMessagesUntil([&] { return (last = Evaluate(tab, expression)) == want; },
                                kPageTimeoutMs);
    if (!ok) ADD_FAILURE() << expression << " = " << last << ", want " << want;
    return ok;
  }

  COLORREF PagePixel(WindowId window, int x, int y) {
    HWND page = fw_->FindWindow(window)->page;
    HDC dc = GetDC(page);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(page, dc);
    return c;
  }

  POINT ScreenPoint(WindowId window, int x, int y) {
    POINT p = {x, y};
    ClientToScreen(fw_->FindWindow(window)->page, &p);
    return p;
  }

  void Click(WindowId window, int x, int y) {
    POINT p = ScreenPoint(window, x, y);
    ASSERT_TRUE(RunHost("xdotool mousemove " + std::to_string(p.x) + " " + std::to_string(p.y) +
                        " click 1"));
  }

  void SaveScreenshot(const std::string& name) {
    RunHost("import -window root " + UnixPath(ixo_test::ExeDir()) + "/" + name);
  }

  std::string address_;
  // The engine's profile folder for the next Begin; empty = none.
  std::wstring profile_dir_;
  // The next Begin's engine has the sidebar extension installed.
  bool sidebar_extension_ = false;
  TestServer* server_ = nullptr;
  RecordingEngineDelegate delegate_;
  std::unique_ptr<IxoStandInFramework> fw_;
};

}  // namespace ixo_engine
