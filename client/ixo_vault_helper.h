// IxoVaultHelper: the client's link to the password manager's bridge program,
// a hidden child process spoken to in length-prefixed JSON frames over its
// standard input and output after a challenge exchange. User-interface thread
// only; owned by the credential service. Every call blocks until it completes
// or its time-out passes; a failed start or a dead bridge answers "not running".
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "ixo_json_value.h"

namespace ixo_client {

inline constexpr wchar_t kVaultHelperFileName[] = L"IxoBitwardenHelper.exe";
inline constexpr uint32_t kVaultFrameMaxBytes = 0x400000;
inline constexpr uint32_t kVaultChallengeTimeoutMs = 10000;
inline constexpr uint32_t kVaultStopWaitMs = 2000;
inline constexpr uint64_t kVaultRestartIntervalMs = 60000;

// A kernel handle closed when it goes; move-only.
class VaultKernelHandle {
 public:
  VaultKernelHandle() = default;
  explicit VaultKernelHandle(HANDLE handle) : handle_(handle) {}
  ~VaultKernelHandle() { Close(); }
  VaultKernelHandle(VaultKernelHandle&& other) noexcept : handle_(other.Release()) {}
  VaultKernelHandle& operator=(VaultKernelHandle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = other.Release();
    }
    return *this;
  }
  VaultKernelHandle(const VaultKernelHandle&) = delete;
  VaultKernelHandle& operator=(const VaultKernelHandle&) = delete;

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  HANDLE Release() {
    HANDLE h = handle_;
    handle_ = nullptr;
    return h;
  }
  void Close() {
    if (handle_) CloseHandle(handle_);
    handle_ = nullptr;
  }

 private:
  HANDLE handle_ = nullptr;
};

class IxoVaultHelper {
 public:
  using TickClock = std::function<uint64_t()>;

  // A null clock reads GetTickCount64 (the restart's rate limit uses it).
  explicit IxoVaultHelper(TickClock clock = nullptr);
  ~IxoVaultHelper();
  IxoVaultHelper(const IxoVaultHelper&) = delete;
  IxoVaultHelper& operator=(const IxoVaultHelper&) = delete;

  // Ready and the process has not ended.
  bool IsRunning() const;
  // Starts the bridge and runs the handshake; an empty path means the bridge
  // beside the main executable.
  bool Start(const std::wstring& bridge_path);
  // True when running, else at most one restart per minute with the path
  // recorded by a start that found the file.
  bool RestartIfDown();
  // One request and its answer. On failure `error`, when given, receives a
  // short code or the bridge's own message.
  std::optional<base::DictValue> Request(const std::string& method, const base::DictValue& params,
                                         std::string* error, uint32_t timeout_ms);
  // Closes the bridge's input, waits for it to end, then terminates it.
  void Stop();

  const std::wstring& bridge_path() const { return bridge_path_; }
  DWORD process_id_for_testing() const;

 private:
  std::optional<base::Value> ReadFrame(uint32_t timeout_ms);
  bool WriteFrame(const base::ValueView& value);
  uint64_t Now() const;

  VaultKernelHandle process_;
  VaultKernelHandle job_;
  VaultKernelHandle input_;
  VaultKernelHandle output_;
  bool ready_ = false;
  uint64_t next_request_id_ = 1;
  std::wstring bridge_path_;
  uint64_t last_restart_ = 0;
  TickClock clock_;
};

// Reads exactly `count` bytes, polling the pipe every 5 ms so that a silent
// writer cannot hold the thread past the time-out.
bool ReadPipeExactly(HANDLE pipe, char* buffer, size_t count, uint32_t timeout_ms);

}  // namespace ixo_client
