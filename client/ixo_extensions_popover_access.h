// The extensions popover as the coordinator reaches it when the engine's
// extensions change. UI thread.
#pragma once

namespace ixo_client {

class IxoExtensionsPopoverAccess {
 public:
  virtual ~IxoExtensionsPopoverAccess() = default;
  // The open popover (one per process) reloads its list; nothing when none is open.
  virtual void RefreshOpen() = 0;
};

// The process's own popover (ixo_extensions_popover.cc).
class IxoExtensionsPopoverRefresh final : public IxoExtensionsPopoverAccess {
 public:
  void RefreshOpen() override;
};

}  // namespace ixo_client
