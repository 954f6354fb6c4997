// One analytics event as the coordinator tracked it, its three texts kept
// apart: names may hold any character, a slash or a blank among them.
#pragma once

#include <string>

namespace ixo_client {

struct TrackedEvent {
  std::string module;
  std::string event;
  // The JSON text as sent; "{}" when none was given.
  std::string properties;

  bool operator==(const TrackedEvent&) const = default;
};

}  // namespace ixo_client
