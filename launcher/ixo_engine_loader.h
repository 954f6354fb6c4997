// The engine loader: picks the engine library this process needs, finds it
// in "framework" beside the executable or next to it, makes its directory
// current, pre-reads and loads it and runs its entry point. One per process
// on the main thread, owned by the start-up; the engine module is never
// unloaded. Failure to find, load or enter the engine answers exit code 7.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>

#include "ixo_engine_abi.h"

namespace ixo_launcher {

struct EngineModuleEntry {
  const wchar_t* module_file_name;
  const char* entry_point_name;
};

inline constexpr EngineModuleEntry kEngineModules[] = {
    {L"chrome.dll", "ChromeMain"},
    {L"chrome_renderer.dll", "ChromeRendererMain"},
};

inline constexpr int kEngineLoaderFailure = 7;

class MainDllLoader {
 public:
  MainDllLoader() = default;
  virtual ~MainDllLoader() = default;
  MainDllLoader(const MainDllLoader&) = delete;
  MainDllLoader& operator=(const MainDllLoader&) = delete;

  // Runs the engine; its result, or kEngineLoaderFailure.
  int Launch(HINSTANCE instance, int64_t exe_entry_ticks);

 protected:
  // After the module is loaded, before its entry runs.
  virtual void OnBeforeLaunch(const std::wstring& process_type, const std::wstring& module_path);

 private:
  HMODULE module_ = nullptr;
  std::wstring process_type_;
};

std::unique_ptr<MainDllLoader> MakeMainDllLoader();

// The renderer's own engine module, built from the child-module switches;
// empty when this installation has none.
std::wstring ChildModulePath();

}  // namespace ixo_launcher
