// An address field that keeps only what the shell window told it, for tests
// that watch the window's calls rather than the omnibox session.
#pragma once

#include "ixo_shell_address_field.h"

namespace ixo_client {

class IxoStandInAddressField final : public IxoShellAddressField {
 public:
  void Sync() override { ++syncs_; }
  void BeginEdit() override { ++edits_; }
  int syncs() const { return syncs_; }
  int edits() const { return edits_; }

 private:
  int syncs_ = 0;
  int edits_ = 0;
};

}  // namespace ixo_client
