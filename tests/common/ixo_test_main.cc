// Test entry: no error dialogs, so a crash fails the run instead of hanging it,
// and a watchdog that ends a test which stops making progress (a lost key in a
// modal loop, say) with its name and what it waited for, long before ctest's
// own timeout would, and ends the run before that timeout in any case.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "common/ixo_test_wait.h"
#if defined(__x86_64__)  // the x64 test programs link the check (tests/CMakeLists.txt)
#include "common/ixo_thread_exit_check.h"
#endif
#include "common/ixo_thread_frames.h"

namespace {

// The visible top-level windows of this process, the foreground one marked:
// a window that took the focus, or a prompt nobody answered, shows here.
struct FoundWindows {
  HWND foreground;
  std::string text;
};

std::string Narrow(const wchar_t* text) {
  char out[512] = {};
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof(out) - 1, nullptr, nullptr);
  return out;
}

BOOL CALLBACK DescribeWindow(HWND window, LPARAM param) {
  auto* f = reinterpret_cast<FoundWindows*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != GetCurrentProcessId() || !IsWindowVisible(window)) return TRUE;
  // Read without a message: the window's thread may be the one that hung,
  // and WM_GETTEXT would then never be answered.
  wchar_t cls[128] = {}, title[256] = {};
  GetClassNameW(window, cls, 128);
  InternalGetWindowText(window, title, 256);
  f->text += std::string(window == f->foreground ? "  * " : "    ") + Narrow(cls) + " \"" +
             Narrow(title) + "\"\n";
  return TRUE;
}

std::string DescribeWindows() {
  FoundWindows found{GetForegroundWindow(), {}};
  EnumWindows(DescribeWindow, reinterpret_cast<LPARAM>(&found));
  return found.text;
}

class HangWatch : public testing::EmptyTestEventListener {
 public:
  // `areaLimitMs`, when not 0, is the time the whole run may take. Made on
  // the thread the tests run on, whose frames a report shows.
  HangWatch(ULONGLONG limitSeconds, ULONGLONG areaLimitMs)
      : limitMs_(limitSeconds * 1000),
        areaEndsAt_(areaLimitMs ? GetTickCount64() + areaLimitMs : 0) {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &testsThread_,
                    THREAD_SUSPEND_RESUME | THREAD_GET_CONTEXT | THREAD_QUERY_INFORMATION, FALSE,
                    0);
  }

  void OnTestStart(const testing::TestInfo& info) override {
    std::lock_guard<std::mutex> lock(mutex_);
    name_ = std::string(info.test_suite_name()) + "." + info.name();
    started_ = GetTickCount64();
  }
  void OnTestEnd(const testing::TestInfo&) override {
    std::lock_guard<std::mutex> lock(mutex_);
    started_ = 0;
  }

  void Start() {
    HANDLE thread = CreateThread(nullptr, 0, &HangWatch::Run, this, 0, nullptr);
    if (thread) CloseHandle(thread);
  }

 private:
  static DWORD WINAPI Run(void* param) {
    auto* self = static_cast<HangWatch*>(param);
    for (;;) {
      Sleep(1000);
      std::string why;
      {
        std::lock_guard<std::mutex> lock(self->mutex_);
        const ULONGLONG now = GetTickCount64();
        const std::string test = self->started_ ? self->name_ : std::string("between tests:");
        if (self->started_ && now - self->started_ > self->limitMs_) {
          why = test + " ran past " + std::to_string(self->limitMs_ / 1000) + " s";
        } else if (self->areaEndsAt_ && now > self->areaEndsAt_) {
          why = test + " ran when the run neared its area's time limit";
        }
      }
      if (why.empty()) continue;
      // Said before anything that could itself wait on the hung thread.
      std::fprintf(stderr, "[  HUNG  ] %s; ending the run\n", why.c_str());
      std::fflush(stderr);
      const std::string waits = ixo_test::DescribeWaits();
      std::fprintf(stderr, "[  HUNG  ] waiting for:\n%s",
                   waits.empty() ? "    nothing a helper named\n" : waits.c_str());
      std::fflush(stderr);
      const std::string windows = DescribeWindows();
      std::fprintf(stderr, "[  HUNG  ] windows shown (* the foreground):\n%s",
                   windows.empty() ? "    none\n" : windows.c_str());
      std::fflush(stderr);
      // Where the tests' thread is stuck: a copy that never ends, a lock that
      // is never released, a modal loop, each names itself here.
      void* frames[48] = {};
      const int count =
          self->testsThread_ ? ixo_test::CaptureThreadFrames(self->testsThread_, frames, 48) : 0;
      const std::string where = ixo_test::DescribeFrames(frames, count);
      std::fprintf(stderr, "[  HUNG  ] the tests' thread is in:\n%s",
                   where.empty() ? "    (its frames could not be read)\n" : where.c_str());
      std::fflush(stderr);
      std::fflush(stdout);
      TerminateProcess(GetCurrentProcess(), 124);
    }
  }

  const ULONGLONG limitMs_;
  const ULONGLONG areaEndsAt_;
  std::mutex mutex_;
  std::string name_;
  ULONGLONG started_ = 0;
  HANDLE testsThread_ = nullptr;  // Lives for the process.
};

ULONGLONG SecondsFromEnv(const char* name, ULONGLONG fallback) {
  const char* text = std::getenv(name);
  if (!text || !*text) return fallback;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  return (end && *end == '\0') ? value : fallback;
}

// IXO_TEST_AREA_SECONDS is ctest's timeout for the area: the run ends itself
// a little before, so what it waited for is printed rather than lost.
ULONGLONG AreaLimitMs() {
  const ULONGLONG area = SecondsFromEnv("IXO_TEST_AREA_SECONDS", 0);
  if (area == 0) return 0;
  const ULONGLONG margin = area / 20 > 20 ? area / 20 : 20;
  return area > 2 * margin ? (area - margin) * 1000 : area * 500;
}

// Tells the harness this program's own code ran (see tools/wine-exec): a run
// that ends without it was never started, and is tried again.
void MarkStarted() {
  if (const char* started = std::getenv("IXO_TEST_STARTED_FILE"); started && *started) {
    if (FILE* f = std::fopen(started, "w")) std::fclose(f);
  }
}

}  // namespace

int main(int argc, char** argv) {
  MarkStarted();
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  testing::InitGoogleTest(&argc, argv);
  // IXO_TEST_HANG_SECONDS sets the limit; 0 turns the watchdog off (for a debugger).
  if (const ULONGLONG limit = ixo_test::HangLimitSeconds()) {
    auto* watch = new HangWatch(limit, AreaLimitMs());  // Lives for the process; the thread reads it.
    testing::UnitTest::GetInstance()->listeners().Append(watch);
    watch->Start();
  }
  int result = RUN_ALL_TESTS();
#if defined(__x86_64__)
  if (const std::string off = ixo_test::ThreadLocalDestructorsOffMainReport(); !off.empty()) {
    std::fprintf(stderr,
                 "[  FAILED  ] a thread other than the tests' own left a thread_local to destroy"
                 " at its end, which this runtime does after freeing its storage:\n%s",
                 off.c_str());
    std::fflush(stderr);
    result = 1;
  }
#endif
  // Tells the harness the run reached its end (see tools/wine-exec).
  if (const char* done = std::getenv("IXO_TEST_DONE_FILE"); done && *done) {
    if (FILE* f = std::fopen(done, "w")) {
      std::fprintf(f, "%d\n", result);
      std::fclose(f);
    }
  }
  return result;
}
