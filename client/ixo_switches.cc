/*
 * Parses the process command line into a map of switch names and values that the whole process
 * shares through one atomic pointer. ParseProcessSwitches allocates the map, GetProcessSwitches
 * hands out the pointer, and the lookups answer from the map's own entries. A switch given without
 * a value is stored with an empty string, so HasSwitch is what tells it from an absent one.
 */
#include "ixo_switches.h"

#include "ixo_string_util.h"
#include "ixo_text_conversion.h"
#include "ixo_windows.h"

#include <shellapi.h>

#include <atomic>

namespace ixo_client {
namespace {

std::atomic<SwitchMap*> g_process_switches{nullptr};

}  // namespace

bool SwitchMap::HasSwitch(std::string_view name) const {
  return switches_.find(name) != switches_.end();
}

std::wstring SwitchMap::GetSwitchValueNative(std::string_view name) const {
  const auto it = switches_.find(name);
  return it == switches_.end() ? std::wstring() : it->second;
}

std::string SwitchMap::GetSwitchValueUtf8(std::string_view name) const {
  return WideToUtf8(GetSwitchValueNative(name));
}

void SwitchMap::AppendSwitch(std::string_view name) {
  switches_.insert_or_assign(std::string(name), std::wstring());
}

void SwitchMap::AppendSwitchUtf8(std::string_view name, std::string_view value) {
  switches_.insert_or_assign(std::string(name), Utf8ToWide(value));
}

void SwitchMap::ParseCommandLine(const wchar_t* command_line) {
  int count = 0;
  wchar_t** args = CommandLineToArgvW(command_line, &count);
  if (args == nullptr) return;
  for (int i = 1; i < count; ++i) {
    const std::wstring_view arg(args[i]);
    if (arg == L"--") break;
    std::wstring_view rest;
    if (arg.size() >= 2 && arg[0] == L'-' && arg[1] == L'-') {
      rest = arg.substr(2);
    } else if (arg.size() >= 2 && (arg[0] == L'-' || arg[0] == L'/')) {
      rest = arg.substr(1);
    } else {
      continue;
    }
    const size_t equals = rest.find(L'=');
    // The split is at the first equals sign: "/Mode=a=b" gives the name mode and the value a=b.
    // Without one, the npos count makes substr take the whole rest.
    const std::wstring_view name = rest.substr(0, equals);
    if (name.empty()) continue;
    const std::wstring_view value =
        equals == std::wstring_view::npos ? std::wstring_view() : rest.substr(equals + 1);
    switches_.insert_or_assign(ToLowerAscii(WideToUtf8(name)), std::wstring(value));
  }
  // Frees the argument array and its strings together; names and values were copied into the map,
  // so nothing there points into them.
  LocalFree(args);
}

void ParseProcessSwitches() {
  if (g_process_switches.load(std::memory_order_acquire) != nullptr) return;
  // Never freed: readers may hold the pointer for the life of the process.
  auto* map = new SwitchMap();
  g_process_switches.store(map, std::memory_order_release);
  map->ParseCommandLine(GetCommandLineW());
}

SwitchMap* GetProcessSwitches() { return g_process_switches.load(std::memory_order_acquire); }

void ReparseProcessSwitchesForTesting() {
  SwitchMap* map = g_process_switches.load(std::memory_order_acquire);
  if (!map) return;
  *map = SwitchMap();
  // Filled again in the same object, so pointers from GetProcessSwitches still point at the map.
  map->ParseCommandLine(GetCommandLineW());
}

}  // namespace ixo_client
