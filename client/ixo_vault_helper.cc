#include "ixo_vault_helper.h"

#include <algorithm>
#include <vector>

#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"

namespace ixo_client {

namespace {


// Wipes what a bridge message left in memory before the buffer goes.
void Wipe(std::string* text) {
  if (!text->empty()) SecureZeroMemory(text->data(), text->size());
  text->clear();
}

std::wstring DefaultBridgePath() {
  std::wstring name(260, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, name.data(), static_cast<DWORD>(name.size()));
    if (length == 0) return {};
    if (length < name.size()) {
      name.resize(length);
      break;
    }
    name.resize(name.size() * 2);
  }
  const size_t slash = name.rfind(L'\\');
  if (slash == std::wstring::npos) return {};
  return name.substr(0, slash + 1) + kVaultHelperFileName;
}

bool WriteAll(HANDLE pipe, const char* data, size_t count) {
  while (count > 0) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<size_t>(count, 1u << 20));
    if (!WriteFile(pipe, data, chunk, &written, nullptr) || written == 0) return false;
    data += written;
    count -= written;
  }
  return true;
}

}  // namespace

bool ReadPipeExactly(HANDLE pipe, char* buffer, size_t count, uint32_t timeout_ms) {
  const uint64_t start = GetTickCount64();
  size_t done = 0;
  while (done < count) {
    DWORD available = 0;
    if (!PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr)) return false;
    if (available > 0) {
      const DWORD want = static_cast<DWORD>(std::min<size_t>(count - done, available));
      DWORD read = 0;
      if (!ReadFile(pipe, buffer + done, want, &read, nullptr) || read == 0) return false;
      done += read;
      continue;
    }
    if (GetTickCount64() - start > timeout_ms) return false;
    Sleep(5);
  }
  return true;
}

IxoVaultHelper::IxoVaultHelper(TickClock clock) : clock_(std::move(clock)) {}

IxoVaultHelper::~IxoVaultHelper() { Stop(); }

uint64_t IxoVaultHelper::Now() const { return clock_ ? clock_() : GetTickCount64(); }

bool IxoVaultHelper::IsRunning() const {
  return ready_ && process_ && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

DWORD IxoVaultHelper::process_id_for_testing() const {
  return process_ ? GetProcessId(process_.get()) : 0;
}

bool IxoVaultHelper::Start(const std::wstring& bridge_path) {
  if (IsRunning()) return true;
  Stop();

  const std::wstring path = bridge_path.empty() ? DefaultBridgePath() : bridge_path;
  if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  bridge_path_ = path;

  SECURITY_ATTRIBUTES inherit{sizeof(inherit), nullptr, TRUE};
  HANDLE child_in = nullptr, client_in = nullptr, client_out = nullptr, child_out = nullptr;
  if (!CreatePipe(&child_in, &client_in, &inherit, 0)) return false;
  if (!CreatePipe(&client_out, &child_out, &inherit, 0)) {
    CloseHandle(child_in);
    CloseHandle(client_in);
    return false;
  }
  VaultKernelHandle bridge_reads(child_in), bridge_writes(child_out);
  VaultKernelHandle our_in(client_in), our_out(client_out);
  SetHandleInformation(our_in.get(), HANDLE_FLAG_INHERIT, 0);
  SetHandleInformation(our_out.get(), HANDLE_FLAG_INHERIT, 0);

  // Only the bridge's two ends may be inherited, not every inheritable handle
  // the client happens to hold.
  SIZE_T list_size = 0;
  InitializeProcThreadAttributeList(nullptr, 1, 0, &list_size);
  std::vector<char> list_buffer(list_size);
  auto* list = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(list_buffer.data());
  HANDLE inherited[2] = {bridge_reads.get(), bridge_writes.get()};
  bool built = list_size > 0 && InitializeProcThreadAttributeList(list, 1, 0, &list_size);
  const bool list_made = built;
  if (built) {
    built = UpdateProcThreadAttribute(list, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited,
                                      sizeof(inherited), nullptr, nullptr);
  }
  DWORD error = built ? 0 : GetLastError();

  PROCESS_INFORMATION info{};
  bool created = false;
  if (built) {
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof(startup);
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES;
    startup.StartupInfo.hStdInput = bridge_reads.get();
    startup.StartupInfo.hStdOutput = bridge_writes.get();
    startup.StartupInfo.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    startup.lpAttributeList = list;
    created = CreateProcessW(path.c_str(), nullptr, nullptr, nullptr, TRUE,
                             CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT, nullptr, nullptr,
                             &startup.StartupInfo, &info);
    if (!created) error = GetLastError();
  }
  if (list_made) DeleteProcThreadAttributeList(list);
  bridge_reads.Close();
  bridge_writes.Close();
  if (!created) {
    LOG(ERROR) << "[IxoVault] helper spawn failed err=" << error;
    return false;
  }

  CloseHandle(info.hThread);
  process_ = VaultKernelHandle(info.hProcess);
  input_ = std::move(our_in);
  output_ = std::move(our_out);
  if (HANDLE job = CreateJobObjectW(nullptr, nullptr)) {
    job_ = VaultKernelHandle(job);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits,
                                sizeof(limits))) {
      AssignProcessToJobObject(job, process_.get());
    }
  }

  std::optional<base::Value> first = ReadFrame(kVaultChallengeTimeoutMs);
  if (!first || !first->GetIfDict()) {
    LOG(ERROR) << "[IxoVault] no challenge from helper";
    Stop();
    return false;
  }
  const std::string* challenge = first->GetDict().FindString("challenge");
  if (!challenge || challenge->empty()) {
    LOG(ERROR) << "[IxoVault] malformed challenge";
    Stop();
    return false;
  }
  base::DictValue answer;
  answer.Set("challenge_response", *challenge);
  const bool sent = WriteFrame(answer);
  if (std::string* copy = answer.FindString("challenge_response")) Wipe(copy);
  if (std::string* received = first->GetDict().FindString("challenge")) Wipe(received);
  if (!sent) {
    Stop();
    return false;
  }
  ready_ = true;
  LOG(INFO) << "[IxoVault] helper ready";
  return true;
}

bool IxoVaultHelper::RestartIfDown() {
  if (IsRunning()) return true;
  if (bridge_path_.empty()) return false;
  const uint64_t now = Now();
  if (last_restart_ != 0 && now - last_restart_ < kVaultRestartIntervalMs) return false;
  // A clock that reads 0 must still count as an attempt made.
  last_restart_ = now == 0 ? 1 : now;
  LOG(INFO) << "[IxoVault] restarting the helper";
  const std::wstring path = bridge_path_;
  return Start(path);
}

void IxoVaultHelper::Stop() {
  ready_ = false;
  input_.Close();
  output_.Close();
  if (process_) {
    if (WaitForSingleObject(process_.get(), kVaultStopWaitMs) == WAIT_TIMEOUT) {
      TerminateProcess(process_.get(), 0);
    }
    process_.Close();
  }
  job_.Close();
}

std::optional<base::Value> IxoVaultHelper::ReadFrame(uint32_t timeout_ms) {
  if (!output_) return std::nullopt;
  unsigned char head[4] = {};
  if (!ReadPipeExactly(output_.get(), reinterpret_cast<char*>(head), 4, timeout_ms)) {
    return std::nullopt;
  }
  const uint32_t length = (uint32_t{head[0]} << 24) | (uint32_t{head[1]} << 16) |
                          (uint32_t{head[2]} << 8) | uint32_t{head[3]};
  if (length < 1 || length > kVaultFrameMaxBytes) return std::nullopt;
  std::string text(length, '\0');
  const bool read = ReadPipeExactly(output_.get(), text.data(), length, timeout_ms);
  std::optional<base::Value> value;
  if (read) value = ParseJson(text, /*options=*/0, kJsonDepthLimit);
  Wipe(&text);
  return value;
}

bool IxoVaultHelper::WriteFrame(const base::ValueView& value) {
  if (!input_) return false;
  std::string text;
  if (!WriteJson(value, &text) || text.size() > kVaultFrameMaxBytes) {
    Wipe(&text);
    return false;
  }
  const uint32_t length = static_cast<uint32_t>(text.size());
  const char head[4] = {0, static_cast<char>((length >> 16) & 0xFF),
                        static_cast<char>((length >> 8) & 0xFF), static_cast<char>(length & 0xFF)};
  const bool ok = WriteAll(input_.get(), head, 4) && WriteAll(input_.get(), text.data(), length);
  Wipe(&text);
  return ok;
}

std::optional<base::DictValue> IxoVaultHelper::Request(const std::string& method,
                                                       const base::DictValue& params,
                                                       std::string* error, uint32_t timeout_ms) {
  auto fail = [error](const char* code) {
    if (error) *error = code;
    return std::nullopt;
  };
  if (!IsRunning()) return fail("helper_unavailable");
  const std::string id = std::to_string(next_request_id_++);
  base::DictValue request;
  request.Set("method", method);
  request.Set("params", params.Clone());
  request.Set("request_id", id);
  if (!WriteFrame(request)) {
    Stop();
    return fail("helper_write_failed");
  }

  const uint64_t start = GetTickCount64();
  for (;;) {
    const uint64_t now = GetTickCount64();
    if (now >= start + timeout_ms) return fail("helper_timeout");
    std::optional<base::Value> frame = ReadFrame(static_cast<uint32_t>(start + timeout_ms - now));
    if (!frame || !frame->GetIfDict()) {
      LOG(WARNING) << "[IxoVault] helper reply unreadable; stopping it";
      Stop();
      return fail("helper_read_failed");
    }
    base::DictValue& answer = frame->GetDict();
    const std::string* answered = answer.FindString("request_id");
    if (!answered || *answered != id) continue;
    if (answer.FindBool("ok").value_or(false)) {
      if (const base::DictValue* result = answer.FindDict("result")) return result->Clone();
      return base::DictValue();
    }
    const base::DictValue* failure = answer.FindDict("error");
    const std::string* message = failure ? failure->FindString("message") : nullptr;
    if (error) *error = message ? *message : std::string("helper_error");
    return std::nullopt;
  }
}

}  // namespace ixo_client
