// A client request for an engine browser window, filed under the token that
// IxoFramework::OpenBrowserWindow answers and consumed when the window arrives
// (or expires at its deadline). A plain value; UI thread.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "ixo_framework.h"

namespace ixo_client {

// Values 0..7 as the engine's window kinds.
enum class WindowRequestKind : int32_t {
  kUser = 0,
  kSpaceBrowser = 1,
  kAgentTask = 2,
  kAgentShadow = 3,
  kKiosk = 4,
  kPeek = 5,
  kReaderPanel = 6,
  kNotHosted = 7,
};

struct WindowRequest {
  WindowRequestKind kind = WindowRequestKind::kUser;
  // The shell window the window goes into; 0 or below = none.
  int64_t slot = 0;
  std::string space_id;
  std::string profile_id;
  std::vector<std::string> urls;
  // Kiosk windows the arriving window replaces; closed once it is placed.
  std::vector<ixo_framework::WindowId> kiosk_windows_to_close;
  // Tabs moved into the arriving window: each closes in its own window once
  // this one has opened the pages, and stays when no window comes.
  std::vector<std::pair<ixo_framework::WindowId, ixo_framework::TabId>> moved_tabs;
  // An existing (parked) window brought back, not a new one.
  bool reused = false;
  // The start-up window the arriving window takes over from; 0 = none.
  ixo_framework::WindowId replaced_window = 0;
  std::string task_id;
  std::string agent_name;
  bool persistent = false;
  bool agent_profile = false;
  bool login_browser = false;
  bool user_space_check = false;
  // The agent caller waiting for the answer; 0 wants no reply.
  int64_t reply_id = 0;
  // The window must not take the foreground.
  bool background = false;
  bool arc_migration = false;
  // GetTickCount64 milliseconds; 0 = never expires.
  uint64_t deadline = 0;
};

// Requests move; a copy is always asked for by name.
inline WindowRequest WindowRequestCopy(const WindowRequest& request) { return request; }

}  // namespace ixo_client
