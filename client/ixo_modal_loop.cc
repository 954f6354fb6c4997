#include "ixo_modal_loop.h"

#include "ixo_frame_clock.h"
#include "ixo_framework.h"

#include <vector>

namespace ixo_client {
namespace {

int g_depth = 0;
ixo_framework::IxoFramework* g_framework = nullptr;

std::vector<HWND>& RootOwners() {
  static std::vector<HWND>* owners = new std::vector<HWND>();
  return *owners;
}

HWND RootOwnerOf(HWND window) { return window ? GetAncestor(window, GA_ROOTOWNER) : nullptr; }

}  // namespace

void SetModalFramework(ixo_framework::IxoFramework* framework) { g_framework = framework; }

ModalLoopScope::ModalLoopScope(HWND window) {
  ++g_depth;
  IxoFrameClock::ForCurrentThread().Hold(true);
  RootOwners().push_back(RootOwnerOf(window));
  if (g_framework) {
    g_framework->BeginModal();
    framework_ = g_framework;
  }
}

ModalLoopScope::~ModalLoopScope() {
  if (framework_) framework_->EndModal();
  IxoFrameClock::ForCurrentThread().Hold(false);
  --g_depth;
  auto& owners = RootOwners();
  if (!owners.empty()) owners.pop_back();
}

int IsInModalLoop(HWND window) {
  const HWND root = RootOwnerOf(window);
  int count = 0;
  for (HWND owner : RootOwners()) {
    if (owner == root || owner == nullptr) ++count;
  }
  // For a null window root is null, so only window-less scopes count (once each).
  return count;
}

int ModalLoopDepth() { return g_depth; }

}  // namespace ixo_client
