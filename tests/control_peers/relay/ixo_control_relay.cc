// A loopback TCP relay onto the control pipe, for the tests' own use only:
// peers on the Linux side reach the pipe through 127.0.0.1. Every accepted
// socket gets its own pipe connection and bytes flow both ways unchanged
// until either side ends. With --token the relay writes the token header
// after the request line, for clients that cannot add headers themselves.
//
//   ixo_control_relay.exe --pipe NAME --port-file PATH [--token TOKEN]
#include <winsock2.h>
#include <ws2tcpip.h>
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>
#include <thread>

namespace {

std::wstring g_pipe;
std::string g_token;

struct Link {
  SOCKET socket = INVALID_SOCKET;
  HANDLE pipe = INVALID_HANDLE_VALUE;
  ~Link() {
    if (socket != INVALID_SOCKET) closesocket(socket);
    if (pipe != INVALID_HANDLE_VALUE) CloseHandle(pipe);
  }
  void Cut() {
    shutdown(socket, SD_BOTH);
    CancelIoEx(pipe, nullptr);
  }
};

// Overlapped, so a read pending in one direction does not hold up a write in
// the other.
bool PipeIo(HANDLE pipe, bool write, char* data, DWORD size, DWORD* done) {
  OVERLAPPED overlapped{};
  overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  BOOL ok = write ? WriteFile(pipe, data, size, nullptr, &overlapped)
                  : ReadFile(pipe, data, size, nullptr, &overlapped);
  if (!ok && GetLastError() != ERROR_IO_PENDING) {
    CloseHandle(overlapped.hEvent);
    return false;
  }
  ok = GetOverlappedResult(pipe, &overlapped, done, TRUE);
  CloseHandle(overlapped.hEvent);
  return ok && *done > 0;
}

bool PipeWriteAll(HANDLE pipe, const char* data, size_t size) {
  while (size > 0) {
    DWORD done = 0;
    const DWORD part = size > 65536 ? 65536 : static_cast<DWORD>(size);
    if (!PipeIo(pipe, true, const_cast<char*>(data), part, &done)) return false;
    data += done;
    size -= done;
  }
  return true;
}

bool SendAll(SOCKET socket, const char* data, size_t size) {
  while (size > 0) {
    const int sent = send(socket, data, static_cast<int>(size > 65536 ? 65536 : size), 0);
    if (sent <= 0) return false;
    data += sent;
    size -= sent;
  }
  return true;
}

HANDLE OpenPipe() {
  for (int i = 0; i < 200; ++i) {
    HANDLE pipe = CreateFileW(g_pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
    if (pipe != INVALID_HANDLE_VALUE) return pipe;
    WaitNamedPipeW(g_pipe.c_str(), 50);
    Sleep(10);
  }
  return INVALID_HANDLE_VALUE;
}

void Serve(SOCKET socket) {
  auto link = std::make_shared<Link>();
  link->socket = socket;
  link->pipe = OpenPipe();
  if (link->pipe == INVALID_HANDLE_VALUE) return;
  std::string first;
  if (!g_token.empty()) {
    // The head's first line, then the token header, then the rest as it comes.
    char c = 0;
    while (first.size() < 8192 && recv(socket, &c, 1, 0) == 1) {
      first += c;
      if (c == '\n') break;
    }
    first += "X-Ixo-Token: " + g_token + "\r\n";
    if (!PipeWriteAll(link->pipe, first.data(), first.size())) return;
  }
  std::thread upstream([link] {
    char buffer[65536];
    int got = 0;
    while ((got = recv(link->socket, buffer, sizeof(buffer), 0)) > 0) {
      if (!PipeWriteAll(link->pipe, buffer, got)) break;
    }
    link->Cut();
  });
  char buffer[65536];
  DWORD got = 0;
  while (PipeIo(link->pipe, false, buffer, sizeof(buffer), &got)) {
    if (!SendAll(link->socket, buffer, got)) break;
  }
  link->Cut();
  upstream.join();
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring port_file;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::wstring key = argv[i];
    if (key == L"--pipe") g_pipe = argv[i + 1];
    if (key == L"--port-file") port_file = argv[i + 1];
    if (key == L"--token") {
      for (const wchar_t* p = argv[i + 1]; *p; ++p) g_token += static_cast<char>(*p);
    }
  }
  if (g_pipe.empty() || port_file.empty()) return 2;
  WSADATA wsa;
  if (WSAStartup(MAKEWORD(2, 2), &wsa) != 0) return 3;
  SOCKET listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // loopback only
  address.sin_port = 0;
  int size = sizeof(address);
  if (bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      listen(listener, 64) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    return 4;
  }
  const std::string port = std::to_string(ntohs(address.sin_port));
  const std::wstring partial = port_file + L".part";
  HANDLE file = CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  DWORD written = 0;
  WriteFile(file, port.data(), static_cast<DWORD>(port.size()), &written, nullptr);
  CloseHandle(file);
  MoveFileExW(partial.c_str(), port_file.c_str(), MOVEFILE_REPLACE_EXISTING);
  for (;;) {
    SOCKET client = accept(listener, nullptr, nullptr);
    if (client == INVALID_SOCKET) break;
    std::thread(Serve, client).detach();
  }
  return 0;
}
