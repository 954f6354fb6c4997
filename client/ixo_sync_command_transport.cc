/*
 * Turns one sync command into an HTTP POST and reports how far it got. Send builds the URL through
 * CommandUrl, asks the token callback for a bearer token and posts the body. A first 401 calls the
 * refusal callback and goes round again; other answers go to the caller whatever their status.
 */
#include "ixo_sync_command_transport.h"

#include <utility>

#include "ixo_http.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

SyncCommandTransport::SyncCommandTransport(std::string base_url, TokenProvider access_token,
                                           std::function<void()> on_unauthorized)
    : base_url_(std::move(base_url)),
      access_token_(std::move(access_token)),
      on_unauthorized_(std::move(on_unauthorized)) {}

std::string SyncCommandTransport::CommandUrl(std::string_view client_id) const {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string url = base_url_ + "/chromium-sync/ixo/command/?client_id=";
  // Unsigned, so a byte of 0x80 or more can't give a negative index into kHex. A space (0x20)
  // becomes "%20" and the byte 0xC3 becomes "%C3".
  for (unsigned char c : client_id) {
    const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                       (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (plain) {
      url.push_back(static_cast<char>(c));
    } else {
      url.push_back('%');
      url.push_back(kHex[c >> 4]);
      url.push_back(kHex[c & 0x0f]);
    }
  }
  return url;
}

SyncExchangeResult SyncCommandTransport::Send(const std::string& client_id, std::string_view body,
                                              int32_t* http_status, std::string* response,
                                              std::optional<int64_t>* server_date_ms) {
  const std::string url = CommandUrl(client_id);
  const std::string request(body);
  for (int attempt = 0; attempt < 2; ++attempt) {
    // Asked for on each attempt, so the second one sees what the refusal callback changed. An
    // empty token ends the call before anything is sent.
    const std::string token = access_token_ ? access_token_() : std::string();
    if (token.empty()) return {SyncTransportResult::kNoToken, 0, 0};
    const std::wstring headers = L"Authorization: Bearer " + Utf8ToWide(token) +
                                 L"\r\nContent-Type: application/octet-stream\r\n";
    HttpResponse answer = HttpRequest(L"POST", url, headers, request, kHttpSyncBodyLimit);
    if (!answer.ok) return {SyncTransportResult::kTransport, 0, 0};
    // A second 401, or a first one without a callback, falls through and is returned like other
    // statuses, so there are at most two requests.
    if (answer.status == 401 && attempt == 0 && on_unauthorized_) {
      // The token was refused: let the account drop it so the retry gets a
      // fresh one.
      on_unauthorized_();
      continue;
    }
    *http_status = answer.status;
    *response = std::move(answer.body);
    *server_date_ms = answer.has_date ? std::optional<int64_t>(answer.date_ms) : std::nullopt;
    return {};
  }
  return {};
}

}  // namespace ixo_client
