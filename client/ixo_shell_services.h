// What a shell window asks of the coordinator about Spaces, agent tasks and
// the application, each behind its own interface so that any of them may be
// absent (the window then falls back as its operations say). Handed to the
// window at construction; not owned; UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ixo_shell_surface_services.h"
#include "ixo_spaces_strip_host.h"

namespace ixo_client {

class SpaceOperationsHost;
class ShellPreferencesHost;

class ShellSpaceServices {
 public:
  // The Space ids in display order.
  virtual void ListSpaceIds(std::vector<std::string>* out) = 0;
  // Runs the Space-switch verb for the window; the browser arrives later.
  virtual void RequestSpaceSwitch(int64_t slot_id, const std::string& space_id) = 0;
  // Records the Space as the last one used (agent and incognito ids ignored).
  virtual void SaveSpace(const std::string& space_id) = 0;
  virtual void NoteSpaceBrowser(const std::string& space_id, int64_t browser_id) = 0;
  // Opens a sidebar item of the Space in the person's window of that Space,
  // which comes to the front; for a window that can never show the Space.
  virtual void OpenItemInUserWindow(const std::string& space_id, const std::string& item_id,
                                    const std::string& url) = 0;

 protected:
  ~ShellSpaceServices() = default;
};

class ShellPresentationServices {
 public:
  // The agent task summaries of the window; 0 lists all of them.
  virtual void AgentSummaries(std::vector<AgentSpaceSummary>* out, int64_t window_filter) = 0;
  virtual void WatchAgentSpace(const AgentSpaceSummary& summary, int64_t slot_id) = 0;
  // Ends the watch and switches the user window to the Space.
  virtual int SwitchFromAgentSpace(const std::string& space_id) = 0;
  // Gives a lent engine browser back to its agent window.
  virtual void HandOverSpaceWindow(const std::string& space_id, HWND engine_window) = 0;
  // Ends the agent task (its finish-task menu); nothing where tasks cannot be ended.
  virtual void FinishAgentTask(const std::string& /*task_id*/) {}

 protected:
  ~ShellPresentationServices() = default;
};

class ShellAppServices {
 public:
  // Telemetry "space_switched" in "spaces" with "total_spaces".
  virtual void TrackSpaceSwitched() = 0;
  // Presents the browser's Space in its shell window and brings it to front.
  virtual void ShowBrowserSpace(int64_t browser_id) = 0;
  // The screen point the next new window opens around, taken once; absent
  // when none was kept (or it is older than the coordinator keeps one).
  virtual std::optional<POINT> TakeNewWindowAnchor() { return std::nullopt; }
  // The program came to the front or left it.
  virtual void NoteAppActivation(bool /*active*/) {}
  // Opens the feedback form over the window for `page`, the record
  // {"browserId", "url", "title", "incognito"} the form reads (JSON text).
  virtual void OpenFeedback(int64_t shell_id, const std::string& page) = 0;
  // A signed-in account or the guest mode.
  virtual bool HasUserAccount() = 0;

 protected:
  ~ShellAppServices() = default;
};

struct ShellServices {
  ShellSpaceServices* spaces = nullptr;
  ShellPresentationServices* presentation = nullptr;
  ShellAppServices* app = nullptr;
  ShellSurfaceServices* surfaces = nullptr;
  // What the window's menus edit: Spaces and profiles, and the preferences.
  SpaceOperationsHost* operations = nullptr;
  ShellPreferencesHost* preferences = nullptr;
};

}  // namespace ixo_client
