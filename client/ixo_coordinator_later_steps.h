// Steps of the coordinator itself that are not part of this library yet (the
// pane binding repair). The control window and the reactions call them at
// their places; each does nothing until its code lands.
#pragma once

#include <cstdint>
#include <string>

#include "ixo_window_request.h"

namespace ixo_client {

class IxoCoordinatorLaterSteps {
 public:
  virtual ~IxoCoordinatorLaterSteps() = default;
  // Window-changed step: pane bindings are repaired.
  virtual void RepairPaneBindings(ixo_framework::WindowId window) = 0;
};

class IxoNoLaterSteps final : public IxoCoordinatorLaterSteps {
 public:
  void RepairPaneBindings(ixo_framework::WindowId) override {}
};

}  // namespace ixo_client
