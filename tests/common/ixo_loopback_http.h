// One plain HTTP/1.1 request to a test server on 127.0.0.1, over raw
// sockets, so tests drive their servers' control paths without the
// product's HTTP code.
#pragma once

#include <cstdint>
#include <string>

namespace ixo_test {

// True when the server answered "HTTP/1.1 200"; *body then holds the
// answer's body.
bool LoopbackHttpRequest(uint16_t port, const std::string& method, const std::string& target,
                         const std::string& body, std::string* reply_body);

}  // namespace ixo_test
