// The client's own parse of the process command line: lower-case switch names
// to UTF-16 values. Built once on the main thread during initialisation, read
// afterwards without a lock. Malformed arguments are skipped, never reported.
#pragma once

#include <map>
#include <string>
#include <string_view>

namespace ixo_client {

class SwitchMap {
 public:
  SwitchMap() = default;
  SwitchMap(const SwitchMap&) = delete;
  SwitchMap& operator=(const SwitchMap&) = delete;
  SwitchMap(SwitchMap&&) = default;
  SwitchMap& operator=(SwitchMap&&) = default;

  // Exact name match; stored names are lower-case, so pass lower-case names.
  bool HasSwitch(std::string_view name) const;
  // Empty when absent or present without a value.
  std::wstring GetSwitchValueNative(std::string_view name) const;
  std::string GetSwitchValueUtf8(std::string_view name) const;

  // Insert or replace; the name is stored as given. Only this map changes.
  void AppendSwitch(std::string_view name);
  void AppendSwitchUtf8(std::string_view name, std::string_view value);

  // Adds the switches of `command_line` (program path first, as
  // GetCommandLineW gives it): "--name[=value]", "-name", "/name"; names
  // lower-cased, the last occurrence wins, a bare "--" ends the parse.
  void ParseCommandLine(const wchar_t* command_line);

  const std::map<std::string, std::wstring, std::less<>>& switches() const { return switches_; }

 private:
  std::map<std::string, std::wstring, std::less<>> switches_;
};

// Builds the process-wide map from GetCommandLineW; later calls do nothing.
void ParseProcessSwitches();
// The process-wide map, or null before ParseProcessSwitches.
SwitchMap* GetProcessSwitches();
// Puts the process-wide map back to the command line's switches, in place (a
// test that started the client as the engine does leaves the defaults the
// start added); single-threaded callers only.
void ReparseProcessSwitchesForTesting();

}  // namespace ixo_client
