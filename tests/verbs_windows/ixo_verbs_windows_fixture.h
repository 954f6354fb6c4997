// The coordinator with its own neighbours over the stand-in engine, one real
// shell window of a user window in front, and verb calls made through the
// coordinator's own control dispatcher as the client or an agent makes them.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_shell_window.h"

namespace ixo_client {

// A flat reply of the dispatcher: the result's members beside "ok", else
// "error" and, for a refused argument, its sentence under "message".
struct VerbReply {
  bool ok = false;
  std::string error;
  std::string message;
  base::DictValue data;
  std::string text;
};

inline std::string JsonText(const base::DictValue& dict) {
  return WriteJsonToString(dict, kJsonDepthLimit).value_or("?");
}

class VerbsWindowsTest : public ::testing::Test {
 protected:
  static ixo_engine::IxoStandInFramework::Options Engine() {
    ixo_engine::IxoStandInFramework::Options options = BuiltInCoordinator::HiddenEngineWindows();
    // Back and forward walk the addresses a tab went through.
    options.pageless_history = true;
    return options;
  }

  void SetUp() override { ASSERT_TRUE(built_.started()); }

  IxoCoordinator& co() { return built_.coordinator(); }
  ixo_engine::IxoStandInFramework& engine() { return built_.engine(); }

  VerbReply Call(const std::string& verb, const std::string& payload = "{}") {
    VerbReply reply;
    reply.text = co().services().control_dispatcher().RunVerbText(verb, payload, 0, 0);
    std::optional<base::DictValue> dict = ParseJsonDict(reply.text, 0, kJsonDepthLimit);
    EXPECT_TRUE(dict) << verb << " answered " << reply.text;
    if (!dict) return reply;
    reply.ok = dict->FindBool("ok").value_or(false);
    if (const std::string* error = dict->FindString("error")) reply.error = *error;
    if (const std::string* message = dict->FindString("message")) reply.message = *message;
    reply.data = std::move(*dict);
    return reply;
  }

  static bool PumpUntil(const std::function<bool()>& done, ULONGLONG ms = 5000) {
    const ULONGLONG until = GetTickCount64() + ms;
    while (!done() && GetTickCount64() < until) ixo_test::PumpMessagesFor(20);
    return done();
  }

  // A user window of the engine, hosted by the coordinator's own shell window,
  // shown and in front.
  void OpenShell(const std::string& url = "https://first.test/") {
    window_ = engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "First", url);
    ASSERT_GT(window_, 0);
    ASSERT_TRUE(PumpUntil([&] { return co().shell_table().FindByKey(window_) != nullptr; }));
    shell_ = dynamic_cast<IxoShellWindow*>(co().shell_table().FindByKey(window_));
    ASSERT_NE(shell_, nullptr);
    SetWindowPos(shell_->window_handle(), HWND_TOP, 40, 30, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(shell_->window_handle());
    Sync();
  }

  void Sync() {
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    co().window_cache().Refresh(co().framework(), window_);
    if (shell_) shell_->InvalidateModel();
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }

  const ixo_engine::IxoStandInFramework::WindowModel* Model() { return engine().FindWindow(window_); }
  std::string ActiveUrl() {
    const auto* w = Model();
    return w && !w->tabs.empty() ? w->tabs[w->active].url : std::string();
  }
  std::string Id() const { return std::to_string(window_); }

  void Screenshot(const wchar_t* name) {
    ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
    RECT area{};
    GetWindowRect(shell_->window_handle(), &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }

  BuiltInCoordinator built_{Engine()};
  IxoShellWindow* shell_ = nullptr;  // Owned by the coordinator.
  ixo_framework::WindowId window_ = 0;
};

}  // namespace ixo_client
