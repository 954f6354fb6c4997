// Test entry: no error dialogs, so a crash fails the run instead of hanging it,
// and a watchdog that ends a test which stops making progress (a lost key in a
// modal loop, say) with its name, long before ctest's own timeout would.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace {

constexpr ULONGLONG kDefaultHangSeconds = 180;

class HangWatch : public testing::EmptyTestEventListener {
 public:
  explicit HangWatch(ULONGLONG limitSeconds) : limitMs_(limitSeconds * 1000) {}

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
      std::lock_guard<std::mutex> lock(self->mutex_);
      if (self->started_ && GetTickCount64() - self->started_ > self->limitMs_) {
        std::fprintf(stderr, "[  HUNG  ] %s ran past %llu s; ending the run\n",
                     self->name_.c_str(), self->limitMs_ / 1000);
        std::fflush(stderr);
        std::fflush(stdout);
        TerminateProcess(GetCurrentProcess(), 124);
      }
    }
  }

  const ULONGLONG limitMs_;
  std::mutex mutex_;
  std::string name_;
  ULONGLONG started_ = 0;
};

// IXO_TEST_HANG_SECONDS sets the limit; 0 turns the watchdog off (for a debugger).
ULONGLONG HangLimitSeconds() {
  const char* text = std::getenv("IXO_TEST_HANG_SECONDS");
  if (!text || !*text) return kDefaultHangSeconds;
  char* end = nullptr;
  const unsigned long long value = std::strtoull(text, &end, 10);
  return (end && *end == '\0') ? value : kDefaultHangSeconds;
}

}  // namespace

int main(int argc, char** argv) {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  testing::InitGoogleTest(&argc, argv);
  if (const ULONGLONG limit = HangLimitSeconds()) {
    auto* watch = new HangWatch(limit);  // Lives for the process; the thread reads it.
    testing::UnitTest::GetInstance()->listeners().Append(watch);
    watch->Start();
  }
  const int result = RUN_ALL_TESTS();
  // Tells the harness the run reached its end (see tools/wine-exec).
  if (const char* done = std::getenv("IXO_TEST_DONE_FILE"); done && *done) {
    if (FILE* f = std::fopen(done, "w")) {
      std::fprintf(f, "%d\n", result);
      std::fclose(f);
    }
  }
  return result;
}
