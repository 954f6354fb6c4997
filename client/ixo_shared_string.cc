#include "ixo_shared_string.h"

namespace ixo_client {

namespace shared_string_internal {

const std::string& EmptyText() {
  static const std::string* const empty = new std::string();
  return *empty;
}

}  // namespace shared_string_internal

OptionalSharedString SharedStringPool::Intern(std::string_view text) {
  auto found = values_.find(text);
  if (found != values_.end()) return found->second;
  OptionalSharedString value(text);
  // The key views the block's own bytes, which live as long as the value.
  values_.emplace(std::string_view(*value), value);
  return value;
}

}  // namespace ixo_client
