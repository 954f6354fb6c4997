#include "ixo_pinned_scope.h"

namespace ixo_client {

const char* PinnedTabScopeName(PinnedScope scope) {
  switch (scope) {
    case PinnedScope::kSpace:
      return "space";
    case PinnedScope::kApp:
      return "app";
    default:
      return "profile";
  }
}

bool ParsePinnedTabScope(std::string_view name, PinnedScope* scope) {
  if (name == "space") {
    *scope = PinnedScope::kSpace;
  } else if (name == "profile") {
    *scope = PinnedScope::kProfile;
  } else if (name == "app") {
    *scope = PinnedScope::kApp;
  } else {
    return false;
  }
  return true;
}

}  // namespace ixo_client
