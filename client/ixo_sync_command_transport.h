// Posts one encoded sync command to the sync server with the account's
// bearer token, retrying once after a 401 with a fresh token, and hands the
// status, body and server date back untouched: what a status means is the
// engine's business. Used on the sync key service's worker thread; keeps no
// state between calls. Nothing is logged.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ixo_sync_protocol.h"

namespace ixo_client {

class SyncCommandTransport {
 public:
  using TokenProvider = std::function<std::string()>;
  // `base_url` is the sync server's origin without a trailing slash.
  SyncCommandTransport(std::string base_url, TokenProvider access_token,
                       std::function<void()> on_unauthorized);
  virtual ~SyncCommandTransport() = default;
  SyncCommandTransport(const SyncCommandTransport&) = delete;
  SyncCommandTransport& operator=(const SyncCommandTransport&) = delete;

  // Only kOk, kNoToken and kTransport come from here; the outputs are
  // written only on kOk. Blocks the calling thread.
  virtual SyncExchangeResult Send(const std::string& client_id, std::string_view body,
                                  int32_t* http_status, std::string* response,
                                  std::optional<int64_t>* server_date_ms);

  // The command URL for a client id, every byte outside A-Z a-z 0-9 - . _ ~
  // percent-encoded.
  std::string CommandUrl(std::string_view client_id) const;

 private:
  const std::string base_url_;
  const TokenProvider access_token_;
  const std::function<void()> on_unauthorized_;
};

}  // namespace ixo_client
