// One Ixo installation run as a person runs it: Ixo.exe over the stand-in
// engine on a user-data directory of its own, pointed at the local identity
// provider, web server and sync server, driven by real clicks and typing
// (xdotool) on its windows, found by class and process. Its pages are real
// ones of a headless Chromium of its own (its own cookies), which takes the
// local servers' certificate. The stand-in engine's event file tells which
// tabs opened; its control file asks it to quit.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <source_location>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"

namespace ixo_sync_devices_test {

// Starts the running test's clock. Its waits end by its own limit, which
// leaves the hang watchdog's time for the programs to be quit: a state that
// never comes fails the test at its wait, naming it, instead of waits adding
// up past the watchdog.
void StartTestClock();
// Milliseconds of the test's time left; INT_MAX while no clock runs.
int TestTimeLeftMs();

// Waits on `done` up to `ms`, and never past the test's time, polling; no
// fixed sleeps in the tests. A wait that the test's time cuts short fails the
// test, naming the waits held (`where` and the helpers around it).
bool WaitFor(const std::function<bool()>& done, int ms, int poll_ms = 100,
             std::source_location where = std::source_location::current());

// The visible top-level window of `process` with that class (null if none).
HWND FindProcessWindow(DWORD process, const wchar_t* window_class);

// The screen's pixels in `area`, 0x00RRGGBB, row by row.
std::vector<uint32_t> CapturePixels(const RECT& area);
// A fingerprint of what the screen shows in `area`.
uint64_t ScreenPrint(const RECT& area);
// Whether the window's area shows more than a few colours (painted).
bool LooksPainted(HWND window);
// Waits until `window`'s area shows something other than `before` and then
// holds still for a few captures; false when it never changed.
bool WaitForRepaint(HWND window, uint64_t before, int ms = 20000,
                    std::source_location where = std::source_location::current());
// Whether the window shows at full opacity: a window the program reveals
// by fading it in takes no clicks until then.
bool FullyShown(HWND window);
// Waits until the window shows at full opacity and its area holds still
// (for the first paint).
bool WaitForStill(HWND window, int ms = 20000,
                  std::source_location where = std::source_location::current());

// Brings `window` (of any process) to the front with the keyboard focus;
// false when its program never made it its active window.
bool Raise(HWND window);
// Raises `window` until nothing covers its middle; false if it never does.
bool BringToView(HWND window, int ms = 10000,
                 std::source_location where = std::source_location::current());
// A real click at the client point of `window`.
bool ClickClient(HWND window, POINT point);
// Real keys ("Return", "Tab") and typing to the focused window.
bool Keys(const std::wstring& keys);
bool Type(const std::wstring& text);
// The clipboard's text ("" when it holds none).
std::wstring ClipboardText();
// Saves the window as the X server shows it beside the test program as
// sync-devices-<name>.png.
bool Shot(HWND window, const std::wstring& name);

class Device {
 public:
  // `name` names its directory and screenshots.
  explicit Device(std::wstring name);
  ~Device();
  Device(const Device&) = delete;
  Device& operator=(const Device&) = delete;

  // Writes the service hosts (identity provider, web server, sync server)
  // into the user-data directory; then each Start runs Ixo.exe on it.
  void Configure(const std::string& services_json, const std::string& preferences_json);
  bool Start();
  // Asks the engine to quit and waits for the process to end.
  bool Quit(int ms = 30000);
  bool running() const;

  // The first-run window's sign-in by real clicks and typing: Sign in, the
  // provider's login page for `login` in the window's embedded browser (the
  // engine hands the provider's redirect to the client by itself), then the
  // name, welcome, layout
  // and next-steps pages until the browser window opens. Screenshots of each
  // page. False (with *error) when a step did not happen.
  bool SignInThroughFirstRun(const std::string& login, std::string* error);

  // The authorization codes this program was handed; no log line may hold one.
  const std::vector<std::string>& secrets() const { return secrets_; }
  // Lines the product wrote (chrome_debug.log) and the engine's events.
  std::string Log() const;
  std::string Events() const;
  // Appends one command line to the engine's control file.
  void Control(const std::string& json_line);

  // One verb over the program's agent control pipe (its pointer file names
  // the pipe and token): the reply's JSON text, "" when none came.
  std::string Agent(const std::string& verb, const std::string& payload_json) const;

  HWND Window(const wchar_t* window_class) const;
  HWND WaitForWindow(const wchar_t* window_class, int ms = 30000,
                     std::source_location where = std::source_location::current()) const;
  DWORD process_id() const { return process_.dwProcessId; }
  const std::wstring& user_data() const { return user_data_; }
  const std::wstring& name() const { return name_; }

 private:
  std::wstring name_;
  ixo_test::TempDir dir_;
  std::wstring user_data_;
  // Starts this device's Chromium (once); its DevTools address, "" when
  // none could be had.
  std::string StartChromium();
  void StopChromium();
  PROCESS_INFORMATION process_{};
  std::vector<std::string> secrets_;
  std::string chromium_dir_;  // Linux path, "" until started
};

// --- The setup and settings windows, as a person goes through them ----------

// The sync lines of a program's log.
std::string SyncLines(const std::string& log);

// The setup window's painted buttons sit in a row at the bottom right, the
// primary one last; this is the centre of the last one.
POINT LastRowButton(HWND setup);
// Clicks the last button of the row and waits for the window to show
// something else.
bool ClickLastButton(HWND setup);
// Whether a button is painted at the last button's place.
bool LastButtonShown(HWND setup);
// Whether a page title is painted at the top left (the working pages have
// none), and what the title area shows, to see the page change.
bool TitleShown(HWND setup);
uint64_t TitlePrint(HWND setup);
// The setup window's code field while its page shows one, else null.
HWND CodeField(HWND setup);
// After a step that may end the setup: the window closes by itself, or it
// asks to pair profiles and Continue ends it. Fails the test otherwise.
void FinishPairing(HWND setup, const std::wstring& shot, const Device& device);

// The buttons of the settings window's sync page down one column, `inset`
// pixels left of where its cards' buttons end: their centres in client
// coordinates, top first.
std::vector<POINT> SettingsButtons(HWND settings, int inset = 20);
// Opens the settings window from the application menu and waits for its sync
// page to show a button.
HWND OpenSettings(Device& device, const std::wstring& name);
// Settings from the application menu, then the sync page's set-up button.
HWND OpenSetupFromSettings(Device& device, const std::wstring& name);

// The first program's setup from its window: the introduction, the keys
// made and the recovery code shown, copied, confirmed by typing it back.
void Bootstrap(Device& device, std::wstring* code, const std::wstring& name = L"first");
// A further program joins from its setup window with the recovery code typed.
void JoinWithCode(Device& device, const std::wstring& code, const std::wstring& name);

// Rows of `sql` on the program's local databases (each account's
// LocalStore.sqlite under its user-data directory, the guest's as well), read
// with the machine's sqlite3 tool from a copy of the file and its write-ahead
// log, so a running program's last writes count: one line per row, columns
// split by "|".
std::vector<std::string> LocalStoreRows(const Device& device, const std::string& sql);

}  // namespace ixo_sync_devices_test
