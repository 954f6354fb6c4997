// What the coordinator asks of the window toolkit: the framework for the
// modal-loop scope, the private fonts and the appearance of the process's
// menus. UI thread.
#pragma once

#include "ixo_framework.h"

namespace ixo_client {

class IxoWindowToolkitServices {
 public:
  virtual ~IxoWindowToolkitServices() = default;
  virtual void SetModalFramework(ixo_framework::IxoFramework* framework) = 0;
  virtual void AddPrivateFonts() = 0;
  // Dark or light menus; nothing when the flag equals the last one set.
  virtual void SetMenuAppearance(bool dark) = 0;
};

// The toolkit of this library. Building it connects the painted controls to
// UI Automation and popovers to the window fades.
class IxoBuiltInWindowToolkit final : public IxoWindowToolkitServices {
 public:
  IxoBuiltInWindowToolkit();
  void SetModalFramework(ixo_framework::IxoFramework* framework) override;
  void AddPrivateFonts() override;
  void SetMenuAppearance(bool dark) override;
};

}  // namespace ixo_client
