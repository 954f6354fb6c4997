// Records the main executable shares with chrome_elf.dll and the engine
// library. Plain C layout, fixed field order, so both sides of the boundary
// read them alike whatever compiled them.
#pragma once

#include <cstdint>

extern "C" {

// What chrome_elf.dll's GetInstallDetailsPayload points at; lives as long as
// the process.
struct IxoInstallDetailsPayload {
  uint32_t size;     // sizeof(IxoInstallDetailsPayload) of the writer.
  uint32_t version;  // kIxoInstallDetailsVersion.
  const wchar_t* install_suffix;  // Appended to the product word; "" for the default.
  const wchar_t* channel;         // "" for the stable channel.
};

constexpr uint32_t kIxoInstallDetailsVersion = 1;

// Mitigation flag: no legacy extension points may load into the process.
constexpr uint64_t kIxoMitigationExtensionPointDisable = 0x1000;

// The sandbox information handed to the engine's entry point by address.
struct IxoSandboxInfo {
  uint32_t size;  // sizeof(IxoSandboxInfo).
  uint64_t mitigations;
  // The completed command line of the process (NUL-terminated), which holds
  // the switches the start-up added; valid while the entry point runs.
  const wchar_t* command_line;
};

// The engine's entry point: instance of the main executable, sandbox
// information, entry time, pre-read begin and end (monotonic clock ticks; 0
// when no pre-read was done). Returns the process exit code.
typedef int (*IxoEngineEntryFn)(void* instance, IxoSandboxInfo* sandbox_info,
                                int64_t exe_entry_ticks, int64_t preread_begin_ticks,
                                int64_t preread_end_ticks);

// chrome_elf.dll's exports, linked at load time.
#ifndef IXO_CHROME_ELF_API
#define IXO_CHROME_ELF_API __declspec(dllimport)
#endif
IXO_CHROME_ELF_API const IxoInstallDetailsPayload* GetInstallDetailsPayload();
IXO_CHROME_ELF_API bool IsBrowserProcess();
IXO_CHROME_ELF_API bool IsExtensionPointDisableSet();
IXO_CHROME_ELF_API void SignalChromeElf();
IXO_CHROME_ELF_API void SignalInitializeCrashReporting();

}  // extern "C"
