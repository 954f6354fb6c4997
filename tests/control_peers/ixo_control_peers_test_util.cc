/*
 * Starts the helper processes the control tests talk through and gathers what they produce. A
 * relay is launched on a named pipe and reports its port through a file; node scripts are then run
 * through a shell, with their output and an end marker left as files in a temporary directory.
 * Waits on those files go through PumpUntil, so work queued for this thread goes on meanwhile. The
 * remaining helpers start a task inside a coordinator and search a menu tree.
 */
#include "ixo_control_peers_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "common/ixo_test_util.h"
#include "control_dispatch/ixo_control_dispatch_fixture.h"
#include "ixo_agent_space_manager.h"
#include "ixo_control_dispatcher.h"
#include "ixo_control_dispatcher_holder.h"
#include "ixo_coordinator.h"
#include "ixo_json_reader.h"
#include "ixo_text_conversion.h"

namespace ixo_test {
namespace {

// The port the relay wrote; 0 while the file is missing, still held open by
// the relay, or empty.
int PortIn(const std::wstring& path) {
  HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  // One byte is kept back from the read, so the text is still zero-terminated for atoi even when
  // the file fills the buffer.
  char text[16] = {};
  DWORD got = 0;
  const bool read = ReadFile(h, text, sizeof(text) - 1, &got, nullptr) != FALSE;
  CloseHandle(h);
  return read ? std::atoi(text) : 0;
}

}  // namespace

// On a failed start port_ stays 0 and process_ holds no handle, which the destructor takes as
// nothing to end.
ControlRelay::ControlRelay(const std::wstring& pipe, const std::string& token) {
  TempDir dir;
  const std::wstring port_file = dir.path() + L"\\port";
  std::wstring command = L"\"" + ExeDir() + L"\\ixo_control_relay.exe\" --pipe " + pipe +
                         L" --port-file \"" + port_file + L"\"";
  if (!token.empty()) command += L" --token " + ixo_client::Utf8ToWide(token);
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  // Wine now and then fails a process start outright (ERROR_INTERNAL_ERROR)
  // on a loaded machine; a second try a moment later starts it.
  DWORD error = 0;
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                       &startup, &process_)) {
      // Clears the code of an earlier try: a failure followed by a success would otherwise be
      // reported below as a relay that did not start.
      error = 0;
      break;
    }
    error = GetLastError();
    Sleep(300);
  }
  if (error != 0) {
    ADD_FAILURE() << "relay not started: " << error;
    return;
  }
  // A run that ends itself on a hang skips the destructor; the job takes the
  // relay with it, which otherwise holds ctest's output pipe open until the
  // area's timeout.
  job_ = CreateJobObjectW(nullptr, nullptr);
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!job_ ||
      !SetInformationJobObject(job_, JobObjectExtendedLimitInformation, &limits,
                               sizeof(limits)) ||
      !AssignProcessToJobObject(job_, process_.hProcess)) {
    ADD_FAILURE() << "relay not held by a job: " << GetLastError();
  }
  PumpUntil([&] { return PortIn(port_file) > 0; });
  // Read afresh rather than taken from the wait, so a wait that runs out leaves port_ at 0.
  port_ = PortIn(port_file);
}

// The relay is ended explicitly, which also covers one that could not be put in the job; closing
// the job's last handle ends whatever is still in it.
ControlRelay::~ControlRelay() {
  if (!process_.hProcess) return;
  TerminateProcess(process_.hProcess, 0);
  WaitForSingleObject(process_.hProcess, 5000);
  CloseHandle(process_.hProcess);
  CloseHandle(process_.hThread);
  if (job_) CloseHandle(job_);
}

// The converter is an export of Wine's own kernel32, so it is looked up at run time; without it
// the result is empty. The string it returns is on the process heap and is freed here after
// copying.
std::string UnixPath(const std::wstring& path) {
  using Convert = char*(CDECL*)(const wchar_t*);
  auto convert = reinterpret_cast<Convert>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
  if (!convert) return {};
  char* unix_path = convert(path.c_str());
  if (!unix_path) return {};
  std::string out = unix_path;
  HeapFree(GetProcessHeap(), 0, unix_path);
  return out;
}

PeerRun::PeerRun(const std::string& arguments) {
  // As with xdotool, a Unix program's process handle is not waited on: the
  // shell leaves a flag file behind once node has returned.
  const std::string out = UnixPath(dir_.path() + L"\\out.json");
  const std::string flag = UnixPath(dir_.path()) + "/done";
  // The whole command sits inside the shell's double quotes, so `arguments` must hold no double
  // quotes or characters special to the shell. The `;` makes the flag appear even when node fails,
  // and stderr joins the output so that Wait can show it.
  std::wstring command = ixo_client::Utf8ToWide(
      "/bin/sh -c \"" IXO_NODE " " IXO_PEERS_SCRIPT " " + arguments + " --modules " +
      IXO_CONTROL_CLIENTS + " > " + out + " 2>&1; : > " + flag + "\"");
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  started_ = CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                            &startup, &process);
  if (!started_) ADD_FAILURE() << "node not started: " << GetLastError();
}

std::optional<base::DictValue> PeerRun::Wait(DWORD limit_ms) {
  if (!started_) return std::nullopt;
  const std::wstring flag_path = dir_.path() + L"\\done";
  if (!PumpUntil([&] { return FileExists(flag_path); }, limit_ms)) {
    ADD_FAILURE() << "node did not end within " << limit_ms << " ms";
    return std::nullopt;
  }
  // The flag is made only after node has returned, so the output is complete by now.
  const std::string text = ReadFileBytes(dir_.path() + L"\\out.json");
  std::optional<base::DictValue> result = ixo_client::ParseJsonDict(text, 0, 200);
  if (!result) ADD_FAILURE() << "node printed: " << text.substr(0, 4000);
  return result;
}

// The calls travel in a file because their JSON quotes would end the shell's quoted command. `dir`
// outlives the temporary PeerRun, so the file is there throughout the wait.
std::optional<base::DictValue> RunAgentCalls(int port, const std::string& token,
                                             const std::string& calls_json, DWORD limit_ms) {
  TempDir dir;
  const std::wstring file = dir.path() + L"\\calls.json";
  WriteFileBytes(file, calls_json);
  return PeerRun("calls --port " + std::to_string(port) + " --token " + token + " --calls " +
                 UnixPath(file))
      .Wait(limit_ms);
}

const ixo_client::AgentSpaceRecord* StartClientTask(ixo_client::IxoCoordinator& coordinator,
                                                    const std::string& task_id,
                                                    const std::string& agent_name) {
  using namespace ixo_client;
  auto* manager = dynamic_cast<IxoAgentSpaceManager*>(&coordinator.services().agent_spaces());
  IxoControlDispatcher* dispatcher =
      static_cast<IxoControlDispatcherHolder&>(coordinator.services().control_dispatcher())
          .dispatcher();
  if (!manager || !dispatcher) return nullptr;
  IxoAgentConnection internal;
  internal.capability = IxoAgentConnections::kInternalCapability;
  // The owner is recorded before the window is requested, so the task already belongs to the
  // internal capability when its Space appears.
  dispatcher->connections().RecordTaskOwner(internal, task_id);
  WindowRequest request;
  request.task_id = task_id;
  request.agent_name = agent_name;
  if (coordinator.window_hosting().RequestBrowser(WindowRequestKind::kAgentTask, "Default", false,
                                                  0, std::move(request)) == 0) {
    return nullptr;
  }
  PumpUntil([&] { return manager->FindTask(task_id) != nullptr; }, 15000);
  // Looked up again after the wait, which gives null if the time ran out.
  return manager->FindTask(task_id);
}

// Titles are appended to `path` and taken off again when a branch has no match, so a failed search
// leaves it as it was. With File (1) holding Open (2), then Edit (3), searching for 3 pushes and
// pops File and Open and ends with just Edit. An item without a title is skipped along with its
// submenu.
const base::DictValue* FindMenuItem(const base::ListValue& items, int id,
                                    std::vector<std::string>* path) {
  for (const base::Value& value : items) {
    const base::DictValue* item = value.GetIfDict();
    if (!item || !item->FindString("title")) continue;
    path->push_back(*item->FindString("title"));
    if (item->FindInt("id") == id) return item;
    if (const base::ListValue* sub = item->FindList("items")) {
      if (const base::DictValue* found = FindMenuItem(*sub, id, path)) return found;
    }
    path->pop_back();
  }
  return nullptr;
}

}  // namespace ixo_test
