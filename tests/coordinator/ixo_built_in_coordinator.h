// A coordinator with this build's own neighbour set, made ready on the
// stand-in engine in a fresh user-data directory; torn down in the order the
// process would.
#pragma once

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "common/ixo_test_util.h"
#include "ixo_coordinator.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_modal_loop.h"
#include "ixo_stand_in_framework.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

class BuiltInCoordinator {
 public:
  // `prepare` writes into the user-data directory before the ready sequence
  // reads it (stored preferences, for one).
  explicit BuiltInCoordinator(const std::function<void(const std::wstring&)>& prepare = nullptr)
      : BuiltInCoordinator(HiddenEngineWindows(), prepare) {}
  // With the engine's own options (a Chromium behind its pages, ...).
  explicit BuiltInCoordinator(const ixo_engine::IxoStandInFramework::Options& options,
                              const std::function<void(const std::wstring&)>& prepare = nullptr)
      : coordinator_(std::make_unique<IxoCoordinator>()) {
    if (prepare) prepare(dir_.path());
    engine_ = std::make_unique<ixo_engine::IxoStandInFramework>(options, coordinator_->delegate());
    started_ = engine_->Start();
    Ready();
  }
  // With the engine's own options and the test's clock on the real timers.
  BuiltInCoordinator(const ixo_engine::IxoStandInFramework::Options& options,
                     std::function<uint64_t()> tick_clock,
                     const std::function<void(const std::wstring&)>& prepare = nullptr)
      : coordinator_(std::make_unique<IxoCoordinator>(ClockAndTimers(std::move(tick_clock), nullptr))) {
    if (prepare) prepare(dir_.path());
    engine_ = std::make_unique<ixo_engine::IxoStandInFramework>(options, coordinator_->delegate());
    started_ = engine_->Start();
    Ready();
  }
  // With the test's clock and timers; the neighbours stay this build's own.
  BuiltInCoordinator(std::function<uint64_t()> tick_clock, IxoCoordinator::Timers* timers)
      : coordinator_(std::make_unique<IxoCoordinator>(ClockAndTimers(std::move(tick_clock), timers))) {
    engine_ = std::make_unique<ixo_engine::IxoStandInFramework>(HiddenEngineWindows(),
                                                                 coordinator_->delegate());
    started_ = engine_->Start();
    Ready();
  }
  ~BuiltInCoordinator() {
    coordinator_.reset();
    // The built-in toolkit lent the framework to the process-wide modal scope.
    SetModalFramework(nullptr);
    engine_.reset();
    RestoreTestLogging();
  }
  BuiltInCoordinator(const BuiltInCoordinator&) = delete;
  BuiltInCoordinator& operator=(const BuiltInCoordinator&) = delete;

  static ixo_engine::IxoStandInFramework::Options HiddenEngineWindows() {
    ixo_engine::IxoStandInFramework::Options options;
    options.show_windows = false;
    return options;
  }
  static IxoCoordinator::Options ClockAndTimers(std::function<uint64_t()> tick_clock,
                                                IxoCoordinator::Timers* timers) {
    IxoCoordinator::Options options;
    options.tick_clock = std::move(tick_clock);
    options.timers = timers;
    return options;
  }
  // The DevTools address of the area's headless Chromium, "" when it is not
  // running.
  static std::string ChromiumAddress() {
    const char* dir = std::getenv("IXO_TEST_CHROMIUM_DIR");
    if (!dir || !*dir) return {};
    std::wstring path = L"Z:";
    for (const char* c = dir; *c; ++c) path.push_back(*c == '/' ? L'\\' : static_cast<wchar_t>(*c));
    path += L"\\address";
    if (!ixo_test::FileExists(path)) return {};
    std::string text = ixo_test::ReadFileBytes(path);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    return text;
  }

  // For the tests of the first run itself: the gate stays shut and the
  // first-run window opens when messages are next pumped.
  void KeepSignInGate() {
    if (gate_passed_) coordinator_->set_access_mode_for_testing(0);
    gate_passed_ = false;
  }

  bool started() const { return started_; }
  const std::wstring& user_data() const { return dir_.path(); }
  IxoCoordinator& coordinator() { return *coordinator_; }
  ixo_engine::IxoStandInFramework& engine() { return *engine_; }

 private:
  // A person has finished the first run before using a browser window; its
  // window, posted by the ready sequence, would take the focus from the one a
  // test types into.
  void Ready() {
    if (!started_) return;
    coordinator_->OnFrameworkReady(engine_.get(), WideToUtf8(dir_.path()).c_str());
    gate_passed_ = coordinator_->access_mode() == 0 && PassSignInGate(*coordinator_);
  }

  ixo_test::TempDir dir_;
  std::unique_ptr<IxoCoordinator> coordinator_;
  std::unique_ptr<ixo_engine::IxoStandInFramework> engine_;
  bool started_ = false;
  bool gate_passed_ = false;
};

}  // namespace ixo_client
