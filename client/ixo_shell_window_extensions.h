// The shell window's side of its extension shelf: the host through which the
// shelf reads the window's engine and asks for a new layout. Owned by the
// shell window beside the shelf; UI thread.
#pragma once

#include "ixo_extension_shelf.h"

namespace ixo_client {

class IxoShellWindow;

class IxoShellExtensionShelfHost final : public IxoExtensionShelf::Host {
 public:
  explicit IxoShellExtensionShelfHost(IxoShellWindow& shell) : shell_(shell) {}
  IxoShellExtensionShelfHost(const IxoShellExtensionShelfHost&) = delete;
  IxoShellExtensionShelfHost& operator=(const IxoShellExtensionShelfHost&) = delete;

  ixo_framework::IxoFramework* ShelfFramework() override;
  ixo_framework::WindowId ShelfEngineWindow() override;
  void OnShelfChanged(bool countChanged) override;
  void OnSidebarExtensionChanged() override;

 private:
  IxoShellWindow& shell_;  // Owns this.
};

}  // namespace ixo_client
