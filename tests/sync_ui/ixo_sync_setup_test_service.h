// A key service for the setup window's tests: records every call the window
// makes and keeps each completion until the test answers it, so answers come
// later on this thread as the real service's do.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ixo_sync_setup_service.h"
#include "ixo_sync_setup_window.h"

namespace ixo_sync_ui_test {

using ixo_client::IxoSyncSetupService;
using ixo_client::SyncSetupRoute;
namespace keys = ixo_client::keys;

class RecordingSetupService final : public IxoSyncSetupService {
 public:
  void BeginSetup(RouteDone done) override {
    calls.push_back("BeginSetup");
    begin.push_back(std::move(done));
  }
  void Bootstrap(BootstrapDone done) override {
    calls.push_back("Bootstrap");
    bootstrap.push_back(std::move(done));
  }
  void RequestJoin(JoinDone done) override {
    calls.push_back("RequestJoin");
    join.push_back(std::move(done));
  }
  void PollJoin(const std::string& id, PollDone done) override {
    calls.push_back("PollJoin " + id);
    poll.push_back(std::move(done));
  }
  void CancelJoin(const std::string& id) override { calls.push_back("CancelJoin " + id); }
  void JoinWithRecoveryCode(const std::string& code, StatusDone done) override {
    calls.push_back("JoinWithRecoveryCode " + code);
    codes.push_back(code);
    recovery.push_back(std::move(done));
  }
  void StartPairing(PairingDone done) override {
    calls.push_back("StartPairing");
    pairing.push_back(std::move(done));
  }
  void ApplyDecisions(std::vector<keys::PairingDecision> d, StatusDone done) override {
    calls.push_back("ApplyDecisions");
    decisions = std::move(d);
    apply.push_back(std::move(done));
  }
// GCC 12 reports false positives here inside libstdc++'s inlined string
// code (wchar.h, char_traits.h); every test including this would show them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Warray-bounds"
#pragma GCC diagnostic ignored "-Wstringop-overflow"
#pragma GCC diagnostic ignored "-Wstringop-overread"
#pragma GCC diagnostic ignored "-Wrestrict"
  void RemoveThisDevice(StatusDone done) override {
    calls.push_back("RemoveThisDevice");
    remove.push_back(std::move(done));
  }
  void ResetSyncAndRemoveThisDevice(StatusDone done) override {
    calls.push_back("ResetSyncAndRemoveThisDevice");
    reset.push_back(std::move(done));
  }
#pragma GCC diagnostic pop

  // Runs the oldest waiting completion of `list` with the arguments.
  template <typename F, typename... Args>
  static bool Answer(std::vector<F>& list, Args&&... args) {
    if (list.empty()) return false;
    F done = std::move(list.front());
    list.erase(list.begin());
    done(std::forward<Args>(args)...);
    return true;
  }
  int Count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : calls) n += c == call ? 1 : 0;
    return n;
  }

  std::vector<std::string> calls;
  std::vector<std::string> codes;
  std::vector<keys::PairingDecision> decisions;
  std::vector<RouteDone> begin;
  std::vector<BootstrapDone> bootstrap;
  std::vector<JoinDone> join;
  std::vector<PollDone> poll;
  std::vector<StatusDone> recovery;
  std::vector<PairingDone> pairing;
  std::vector<StatusDone> apply;
  std::vector<StatusDone> remove;
  std::vector<StatusDone> reset;
};

// The coordinator's side: the service (or none), profile creation requests
// and the names taken.
class RecordingSetupHost final : public ixo_client::IxoSyncSetupWindow::Host {
 public:
  IxoSyncSetupService* KeyService() override { return service; }
  void CreateProfile(const std::string& name) override { created.push_back(name); }
  bool ProfileNameTaken(const std::string& name) override {
    for (const std::string& t : taken) {
      if (t == name) return true;
    }
    return false;
  }
  void OnSetupWindowClosed() override { ++closed; }

  IxoSyncSetupService* service = nullptr;
  std::vector<std::string> created;
  std::vector<std::string> taken;
  int closed = 0;
};

inline keys::KeyStatus Status(int32_t code) { return keys::MakeKeyStatus(code); }

}  // namespace ixo_sync_ui_test
