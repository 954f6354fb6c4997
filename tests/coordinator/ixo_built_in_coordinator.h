// A coordinator with this build's own neighbour set, made ready on the
// stand-in engine in a fresh user-data directory; torn down in the order the
// process would.
#pragma once

#include <memory>

#include "common/ixo_test_util.h"
#include "ixo_coordinator.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_modal_loop.h"
#include "ixo_stand_in_framework.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

class BuiltInCoordinator {
 public:
  // `pageless_history`: tabs without a Chromium page keep their back and
  // forward history, as pages do.
  explicit BuiltInCoordinator(bool pageless_history = false)
      : coordinator_(std::make_unique<IxoCoordinator>()) {
    ixo_engine::IxoStandInFramework::Options options;
    options.show_windows = false;
    options.pageless_history = pageless_history;
    engine_ = std::make_unique<ixo_engine::IxoStandInFramework>(options, coordinator_->delegate());
    started_ = engine_->Start();
    if (started_) coordinator_->OnFrameworkReady(engine_.get(), WideToUtf8(dir_.path()).c_str());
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

  bool started() const { return started_; }
  IxoCoordinator& coordinator() { return *coordinator_; }
  ixo_engine::IxoStandInFramework& engine() { return *engine_; }

 private:
  ixo_test::TempDir dir_;
  std::unique_ptr<IxoCoordinator> coordinator_;
  std::unique_ptr<ixo_engine::IxoStandInFramework> engine_;
  bool started_ = false;
};

}  // namespace ixo_client
