/*
 * Speaks the client side of HTTP and WebSocket over Winsock TCP sockets. ConnectTo opens the
 * socket both for HttpGet, which makes one request and closes, and for WebSocketClient::Connect,
 * which keeps it after a checked upgrade. ReadHead may take in bytes beyond the HTTP head; for a
 * WebSocket they wait in pending_, which ReadExact drains before it reads the socket again.
 * Receive joins frames into messages and answers pings and closes through SendFrame, the path
 * SendText uses too.
 */
#include <winsock2.h>
#include <ws2tcpip.h>

#include "ixo_stand_in_websocket.h"

#include <bcrypt.h>
#include <wincrypt.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace ixo_engine {
namespace {

// Connect hashes its key with this text and the server does the same; the protocol fixes it, so a
// changed character would fail the handshake.
constexpr char kAcceptGuid[] = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";

bool StartWinsock() {
  // The initializer runs once even if threads arrive together, and its result, failure included,
  // holds for the rest of the process.
  static const bool started = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  return started;
}

std::string Base64(const void* data, DWORD size) {
  DWORD n = 0;
  const DWORD flags = CRYPT_STRING_BASE64 | CRYPT_STRING_NOCRLF;
  // The first call asks for the size, which counts the terminating null; the second sets n to the
  // length without it, and resize drops the spare character.
  if (!CryptBinaryToStringA(static_cast<const BYTE*>(data), size, flags, nullptr, &n)) return {};
  std::string out(n, '\0');
  if (!CryptBinaryToStringA(static_cast<const BYTE*>(data), size, flags, out.data(), &n)) return {};
  out.resize(n);
  return out;
}

bool Sha1(std::string_view text, unsigned char out[20]) {
  BCRYPT_ALG_HANDLE alg = nullptr;
  if (BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA1_ALGORITHM, nullptr, 0) != 0) return false;
  BCRYPT_HASH_HANDLE hash = nullptr;
  // The chain stops at the first failing step, so hash stays null if it could not be created.
  bool ok = BCryptCreateHash(alg, &hash, nullptr, 0, nullptr, 0, 0) == 0 &&
            BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(text.data())),
                           static_cast<ULONG>(text.size()), 0) == 0 &&
            BCryptFinishHash(hash, out, 20, 0) == 0;
  if (hash) BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(alg, 0);
  return ok;
}

SOCKET ConnectTo(const std::string& host, uint16_t port, DWORD timeout_ms, std::string* error) {
  if (!StartWinsock()) {
    *error = "Winsock did not start";
    return INVALID_SOCKET;
  }
  addrinfo hints = {};
  // Asks for IPv4 addresses; the first one found is the one tried.
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0 || !found) {
    *error = "cannot resolve " + host;
    return INVALID_SOCKET;
  }
  SOCKET s = socket(found->ai_family, found->ai_socktype, found->ai_protocol);
  bool ok = s != INVALID_SOCKET &&
            connect(s, found->ai_addr, static_cast<int>(found->ai_addrlen)) == 0;
  freeaddrinfo(found);
  if (!ok) {
    *error = "cannot connect to " + host + ":" + service + " (error " +
             std::to_string(WSAGetLastError()) + ")";
    if (s != INVALID_SOCKET) closesocket(s);
    return INVALID_SOCKET;
  }
  DWORD t = timeout_ms;
  // Milliseconds, for each single receive or send rather than the whole exchange.
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&t), sizeof(t));
  setsockopt(s, SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&t), sizeof(t));
  BOOL no_delay = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&no_delay),
             sizeof(no_delay));
  return s;
}

bool SendAll(SOCKET s, const char* data, size_t size) {
  while (size > 0) {
    // send may take fewer bytes than offered, hence the loop; pieces of at most 1 MiB keep the
    // size within int.
    int n = send(s, data, static_cast<int>(std::min<size_t>(size, 1 << 20)), 0);
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// Reads up to the blank line that ends an HTTP head; the rest goes to *rest.
bool ReadHead(SOCKET s, std::string* head, std::string* rest) {
  std::string buffer;
  char chunk[4096];
  while (true) {
    // The head keeps the line end of its last header, because HeaderValue recognises a line by it;
    // *rest begins after the whole blank line.
    size_t end = buffer.find("\r\n\r\n");
    if (end != std::string::npos) {
      *head = buffer.substr(0, end + 2);
      *rest = buffer.substr(end + 4);
      return true;
    }
    // Tested after the search, so a head completed by the latest chunk is still accepted.
    if (buffer.size() > 65536) return false;
    int n = recv(s, chunk, sizeof(chunk), 0);
    if (n <= 0) return false;
    buffer.append(chunk, static_cast<size_t>(n));
  }
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// The value of header `name` (lower case) in an HTTP head, trimmed.
std::string HeaderValue(const std::string& head, const std::string& name) {
  // The first match wins. "Content-Length: 42" yields 42; a missing header and one without a value
  // both yield an empty string.
  size_t at = 0;
  while (true) {
    size_t eol = head.find("\r\n", at);
    if (eol == std::string::npos) return {};
    std::string line = head.substr(at, eol - at);
    at = eol + 2;
    size_t colon = line.find(':');
    if (colon == std::string::npos || Lower(line.substr(0, colon)) != name) continue;
    size_t begin = line.find_first_not_of(" \t", colon + 1);
    size_t last = line.find_last_not_of(" \t");
    return begin == std::string::npos ? std::string() : line.substr(begin, last - begin + 1);
  }
}

int StatusOf(const std::string& head) {
  // "HTTP/1.1 200 OK"
  size_t space = head.find(' ');
  // atoi stops after the digits. A head without a space gives 0, which fails the callers' tests
  // for 200 and 101.
  return space == std::string::npos ? 0 : std::atoi(head.c_str() + space + 1);
}

}  // namespace

namespace {
// Shared by HttpGet and Connect across the process. No lock guards it, so set it before other
// threads make requests.
std::string& RelaySecret() {
  static std::string secret;
  return secret;
}
std::string SecretLine() {
  return RelaySecret().empty() ? std::string() : "X-Ixo-Engine-Secret: " + RelaySecret() + "\r\n";
}
}  // namespace

void SetRelaySecret(const std::string& secret) { RelaySecret() = secret; }

bool SplitHostPort(std::string_view address, std::string* host, uint16_t* port) {
  // localhost:9222 gives port 9222. localhost:70000 fails as soon as value passes 65535, so a long
  // run of digits cannot overflow it. The outputs are written on success alone.
  size_t colon = address.rfind(':');
  if (colon == std::string_view::npos || colon == 0 || colon + 1 >= address.size()) return false;
  unsigned long value = 0;
  for (char c : address.substr(colon + 1)) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned long>(c - '0');
    if (value > 65535) return false;
  }
  if (value == 0) return false;
  *host = std::string(address.substr(0, colon));
  *port = static_cast<uint16_t>(value);
  return true;
}

bool HttpGet(const std::string& host, uint16_t port, const std::string& path, std::string* body,
             std::string* error, DWORD timeout_ms) {
  SOCKET s = ConnectTo(host, port, timeout_ms, error);
  if (s == INVALID_SOCKET) return false;
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: " + host + ":" +
                              std::to_string(port) + "\r\n" + SecretLine() +
                              "Connection: close\r\n\r\n";
  std::string head;
  std::string rest;
  bool ok = SendAll(s, request.data(), request.size()) && ReadHead(s, &head, &rest);
  if (!ok) {
    *error = "no HTTP answer from " + host;
    closesocket(s);
    return false;
  }
  const std::string length_text = HeaderValue(head, "content-length");
  // npos stands for an unknown length: the loop then reads until the peer closes, which the
  // request's "Connection: close" asks for.
  const size_t length = length_text.empty() ? std::string::npos
                                            : static_cast<size_t>(std::atoll(length_text.c_str()));
  char chunk[16384];
  while (rest.size() < length) {
    int n = recv(s, chunk, sizeof(chunk), 0);
    if (n <= 0) break;
    rest.append(chunk, static_cast<size_t>(n));
  }
  closesocket(s);
  // A short body can be told from a whole one just when the length was announced.
  if (length != std::string::npos && rest.size() < length) {
    *error = "cut HTTP answer";
    return false;
  }
  if (length != std::string::npos) rest.resize(length);
  const int status = StatusOf(head);
  if (status != 200) {
    *error = "HTTP status " + std::to_string(status);
    return false;
  }
  *body = std::move(rest);
  return true;
}

WebSocketClient::~WebSocketClient() {
  if (socket_ != kNoSocket) closesocket(static_cast<SOCKET>(socket_));
}

bool WebSocketClient::Connect(const std::string& host, uint16_t port, const std::string& path,
                              std::string* error, DWORD timeout_ms) {
  SOCKET s = ConnectTo(host, port, timeout_ms, error);
  if (s == INVALID_SOCKET) return false;
  // The protocol asks for 16 random bytes, which become a 24-character key.
  unsigned char nonce[16];
  BCryptGenRandom(nullptr, nonce, sizeof(nonce), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  const std::string key = Base64(nonce, sizeof(nonce));
  const std::string request = "GET " + path + " HTTP/1.1\r\nHost: " + host + ":" +
                              std::to_string(port) + "\r\n" + SecretLine() +
                              "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                              "Sec-WebSocket-Key: " + key +
                              "\r\nSec-WebSocket-Version: 13\r\n\r\n";
  std::string head;
  // Frames may follow right behind the handshake; their bytes land in pending_ for ReadExact.
  if (!SendAll(s, request.data(), request.size()) || !ReadHead(s, &head, &pending_)) {
    *error = "no WebSocket handshake answer";
    closesocket(s);
    return false;
  }
  unsigned char digest[20];
  const std::string expected =
      Sha1(key + kAcceptGuid, digest) ? Base64(digest, sizeof(digest)) : std::string();
  // expected is empty when hashing failed; without that test a missing header, also empty, would
  // pass as a match.
  if (StatusOf(head) != 101 || expected.empty() ||
      HeaderValue(head, "sec-websocket-accept") != expected) {
    *error = "WebSocket upgrade refused (status " + std::to_string(StatusOf(head)) + ")";
    closesocket(s);
    return false;
  }
  // Receives block until data or Shutdown from now on.
  DWORD none = 0;
  // 0 means no timeout; the send timeout stays as ConnectTo set it.
  setsockopt(s, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&none), sizeof(none));
  socket_ = static_cast<uintptr_t>(s);
  return true;
}

bool WebSocketClient::SendFrame(uint8_t opcode, std::string_view payload) {
  if (socket_ == kNoSocket) return false;
  std::string frame;
  // The longest header is 14 bytes: 2 fixed, 8 of extended length and 4 of mask.
  frame.reserve(payload.size() + 14);
  frame.push_back(static_cast<char>(0x80 | opcode));
  const uint64_t size = payload.size();
  // Lengths take the shortest form, high byte first, with 0x80 announcing the mask: 125 gives FD,
  // 300 gives FE 01 2C, 70000 gives FF 00 00 00 00 00 01 11 70.
  if (size < 126) {
    frame.push_back(static_cast<char>(0x80 | size));
  } else if (size < 65536) {
    frame.push_back(static_cast<char>(0x80 | 126));
    frame.push_back(static_cast<char>(size >> 8));
    frame.push_back(static_cast<char>(size & 0xFF));
  } else {
    frame.push_back(static_cast<char>(0x80 | 127));
    for (int shift = 56; shift >= 0; shift -= 8)
      frame.push_back(static_cast<char>((size >> shift) & 0xFF));
  }
  // The protocol requires a client to mask each frame with a fresh key.
  unsigned char mask[4];
  BCryptGenRandom(nullptr, mask, sizeof(mask), BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  frame.append(reinterpret_cast<const char*>(mask), 4);
  const size_t at = frame.size();
  frame.append(payload);
  for (size_t i = 0; i < payload.size(); ++i) frame[at + i] ^= static_cast<char>(mask[i % 4]);
  // Receive may answer a ping while another thread sends text; the lock keeps the bytes of their
  // frames from mixing.
  std::lock_guard<std::mutex> lock(send_mutex_);
  return SendAll(static_cast<SOCKET>(socket_), frame.data(), frame.size());
}

bool WebSocketClient::SendText(std::string_view text) { return SendFrame(0x1, text); }

bool WebSocketClient::ReadExact(char* out, size_t count) {
  // Bytes that came with the handshake precede those still in the socket, so they are used first.
  size_t from_pending = std::min(count, pending_.size());
  if (from_pending) {
    std::memcpy(out, pending_.data(), from_pending);
    pending_.erase(0, from_pending);
    out += from_pending;
    count -= from_pending;
  }
  while (count > 0) {
    int n = recv(static_cast<SOCKET>(socket_), out, static_cast<int>(std::min<size_t>(count, 1 << 20)), 0);
    if (n <= 0) return false;
    out += n;
    count -= static_cast<size_t>(n);
  }
  return true;
}

bool WebSocketClient::Receive(std::string* message) {
  if (socket_ == kNoSocket || closed_) return false;
  message->clear();
  // Fragments are appended until one carries the final bit; pings and pongs between them leave
  // *message alone.
  while (true) {
    unsigned char head[2];
    if (!ReadExact(reinterpret_cast<char*>(head), 2)) return false;
    const bool fin = (head[0] & 0x80) != 0;
    const uint8_t opcode = head[0] & 0x0F;
    const bool masked = (head[1] & 0x80) != 0;
    uint64_t size = head[1] & 0x7F;
    if (size == 126 || size == 127) {
      unsigned char ext[8];
      // 126 announces 2 more length bytes and 127 announces 8, high byte first: 01 2C gives 1 *
      // 256 + 44 = 300.
      const int bytes = size == 126 ? 2 : 8;
      if (!ReadExact(reinterpret_cast<char*>(ext), bytes)) return false;
      size = 0;
      for (int i = 0; i < bytes; ++i) size = (size << 8) | ext[i];
    }
    // DevTools messages stay far below this; anything larger is a broken stream.
    if (size > (256u << 20)) return false;
    unsigned char mask[4] = {};
    if (masked && !ReadExact(reinterpret_cast<char*>(mask), 4)) return false;
    std::string payload(static_cast<size_t>(size), '\0');
    if (size && !ReadExact(payload.data(), payload.size())) return false;
    if (masked)
      for (size_t i = 0; i < payload.size(); ++i) payload[i] ^= static_cast<char>(mask[i % 4]);
    if (opcode == 0x8) {  // close: answer it and end
      // The first two bytes of a close payload are its status code, echoed without the reason
      // text; an empty payload gets an empty answer.
      SendFrame(0x8, payload.substr(0, 2));
      closed_ = true;
      return false;
    }
    if (opcode == 0x9) {
      // A pong must carry the ping's payload back.
      SendFrame(0xA, payload);
      continue;
    }
    if (opcode == 0xA) continue;
    message->append(payload);
    if (fin) return true;
  }
}

void WebSocketClient::Shutdown() {
  // Wakes a Receive blocked in recv, which then returns false. The handle stays open until the
  // destructor, so its number cannot be reused under a running Receive.
  if (socket_ != kNoSocket) shutdown(static_cast<SOCKET>(socket_), SD_BOTH);
}

}  // namespace ixo_engine
