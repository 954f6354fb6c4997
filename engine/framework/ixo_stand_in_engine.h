// Runs the stand-in engine's browser process on the calling thread, as the real
// engine does after start-up: the ready call to the client's delegate, the
// load of the "Default" profile, the cold start over the last session (the
// client's plan, the replay, the receipt; a client left without a window asks
// for one, and that first window shows the start-up page), then the message
// loop until the last window has closed or a "quit" control command arrives. Control and event files come from
// the environment (IXO_ENGINE_CONTROL, IXO_ENGINE_EVENTS).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "ixo_framework.h"
#include "ixo_stand_in_framework.h"
#include "ixo_stand_in_singleton.h"

namespace ixo_engine {

enum class StandInStart {
  kColdStart,
  // A window of the engine's own (token 0), as for a URL on its command line;
  // IXO_ENGINE_STARTUP_WINDOW=1 in the environment.
  kOwnWindow,
  // Neither; IXO_ENGINE_NO_STARTUP_WINDOW=1 in the environment.
  kNothing,
};

struct StandInRunOptions {
  // UTF-8; handed to OnFrameworkReady.
  std::string user_data_dir;
  // What the engine does after the ready call and the profile load.
  StandInStart start = StandInStart::kColdStart;
  std::string startup_title = "New Tab";
  // IXO_ENGINE_START_URL in the environment replaces it.
  std::string startup_url = "chrome://newtab/";
  // The links on the command line, handed to the client after the cold start.
  std::vector<std::string> links;
};

// The environment's view of the options above (user_data_dir left as given).
StandInRunOptions StandInRunOptionsFromEnvironment(std::string user_data_dir);

// The start-up of RunStandInEngine up to its message loop, with the given
// framework options (the session file is the user-data directory's); null when
// the engine could not start. The caller runs the loop.
std::unique_ptr<IxoStandInFramework> StartStandInEngine(
    ixo_framework::IxoFrameworkDelegate* delegate, const StandInRunOptions& options,
    IxoStandInFramework::Options fw_options);

// delegate: the client's; not owned. Answers the exit code of the loop, 1 when
// the engine could not start. singleton: the claim on the folder, whose later
// starts reach the framework while the loop runs; null for none.
int RunStandInEngine(ixo_framework::IxoFrameworkDelegate* delegate,
                     const StandInRunOptions& options, StandInSingleton* singleton = nullptr);

// For the stand-in chrome.dll: true when the environment asks for the framework
// (IXO_ENGINE_FRAMEWORK=1).
bool StandInFrameworkRequested();

// Runs the engine for the main executable's client: in the browser process
// (no --type switch on `command_line`) asks the executable's
// IxoClientCreateDelegate export for the delegate and runs RunStandInEngine
// with the --user-data-dir value and the command line's links. A browser
// already running on that folder takes the links instead: this process then
// makes no client and answers 0, or 1 when the running one did not answer.
// *ran says whether it did either: false in other processes, without the
// export, or when the export answers null.
int RunStandInEngineForExe(const wchar_t* command_line, bool* ran);

}  // namespace ixo_engine
