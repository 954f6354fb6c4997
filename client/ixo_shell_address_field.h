// What the shell window asks of its address field: the omnibox session's,
// made with the pane chrome when the window is built (SessionAddressField);
// tests may hand in their own. Owned by its shell window; UI thread.
#pragma once

namespace ixo_client {

class IxoShellAddressField {
 public:
  virtual ~IxoShellAddressField() = default;
  // The refresh pass: the field follows the active tab and the layout.
  virtual void Sync() = 0;
  // A press in the field starts editing the address.
  virtual void BeginEdit() = 0;
};

}  // namespace ixo_client
