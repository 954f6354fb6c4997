// What the coordinator asks of the window toolkit at start-up: the framework
// for the modal-loop scope and the private fonts. UI thread.
#pragma once

#include "ixo_framework.h"

namespace ixo_client {

class IxoWindowToolkitServices {
 public:
  virtual ~IxoWindowToolkitServices() = default;
  virtual void SetModalFramework(ixo_framework::IxoFramework* framework) = 0;
  virtual void AddPrivateFonts() = 0;
};

// The toolkit of this library.
class IxoBuiltInWindowToolkit final : public IxoWindowToolkitServices {
 public:
  void SetModalFramework(ixo_framework::IxoFramework* framework) override;
  void AddPrivateFonts() override;
};

}  // namespace ixo_client
