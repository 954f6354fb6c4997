// The updater through the coordinator's own neighbours: the update library
// stand-in (update_dialog/) loaded from "update\" beside the test program,
// the feed and the installers served by the area's local HTTPS server, the
// installer a test program that records that it ran, signatures made with
// openssl at build time. Check for updates is chosen from the real app menu
// and the update button clicked with real input. Screenshots land beside the
// test program as coordinator-update-*.png.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_wait_for_shell.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_i18n.h"
#include "ixo_identity.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_update_cache.h"
#include "ixo_updater.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;
using ixo_test::TestServer;

// The route, the URL in the feed and the search through recorded requests all use this one path,
// so InstallerWasFetched looks for exactly what Serve offered.
constexpr char kInstallerPath[] = "/downloads/IxoBrowserSetup.exe";

// A file that can't be read gives an empty string. Polling code can therefore ask for a file
// before its writer has made it, and emptying a file counts the same as never having written it.
std::string ReadOr(const std::wstring& path) {
  std::string text;
  return ixo_test::TryReadFile(path, &text) ? text : std::string();
}

// The updater, its key and library directory, the environment, the installer cache and the test
// server outlive a single test. SetUp therefore puts them in a known state before a coordinator is
// built, and a test changes behaviour by overriding one of them before building its own.
class IxoCoordinatorUpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TestServer& server = TestServer::Get();
    ASSERT_TRUE(server.TrustTestCa());
    server.Reset();
    const std::wstring dir = ixo_test::ExeDir() + L"\\update";
    installer_ = ixo_test::ReadFileBytes(dir + L"\\installer.exe");
    signature_ = ixo_test::ReadFileBytes(dir + L"\\installer.sig");
    other_signature_ = ixo_test::ReadFileBytes(dir + L"\\other.sig");
    // An empty installer would make the size and byte comparisons meaningless and leave the tests
    // that flip a byte nothing to index. The fatal failure here keeps the test body from running.
    ASSERT_FALSE(installer_.empty());
    ResetUpdaterForTesting();
    SetUpdateKeyForTesting(ixo_test::ReadFileBytes(dir + L"\\key.txt"));
    SetUpdateLibraryDirForTesting(dir);
    transcript_ = scratch_.Child(L"dialog.txt");
    ran_ = scratch_.Child(L"ran.txt");
    // Environment variables carry these paths because child processes inherit them by default, so
    // an installer started from here can report back through the file named in
    // IXO_TEST_INSTALLER_RAN.
    SetEnvironmentVariableW(L"IXO_UPDATE_DIALOG_TRANSCRIPT", transcript_.c_str());
    SetEnvironmentVariableW(L"IXO_TEST_INSTALLER_RAN", ran_.c_str());
    // A null value deletes the variable, so a test gets the library's default behaviour unless it
    // sets one itself.
    SetEnvironmentVariableW(L"IXO_UPDATE_DIALOG_BEHAVIOUR", nullptr);
    IxoUpdateCache::Locate().Clear();
  }
  // GoogleTest runs this even when SetUp failed fatally or the body returned early at an ASSERT,
  // so the cleanup needs no counterpart in the tests.
  void TearDown() override {
    ResetUpdaterForTesting();
    SetUpdateKeyForTesting("");
    SetUpdateLibraryDirForTesting(L"");
    SetEnvironmentVariableW(L"IXO_UPDATE_DIALOG_TRANSCRIPT", nullptr);
    SetEnvironmentVariableW(L"IXO_TEST_INSTALLER_RAN", nullptr);
    SetEnvironmentVariableW(L"IXO_UPDATE_DIALOG_BEHAVIOUR", nullptr);
    IxoUpdateCache::Locate().Clear();
    // The coordinators ran with the update host pointed at the local server; the built-in hosts
    // are put back so that this doesn't carry over to later tests.
    SetServiceHosts(BuiltInServiceHosts());
  }

  // The user-data directory names the local server as the update host.
  static std::function<void(const std::wstring&)> UpdateHostHere() {
    return [](const std::wstring& dir) {
      // The port is looked up when the callback runs with the directory, not when the callback is
      // made.
      const uint16_t port = TestServer::Get().port(TestServer::Listener::kHttps);
      ixo_test::WriteFileBytes(dir + L"\\ixo_services.json",
                               "{\"updateHost\": \"127.0.0.1:" + std::to_string(port) + "\"}");
    };
  }

  // The feed offers `version` of `served` installer bytes, announced with
  // `length` bytes and `signature`.
  void Serve(const std::string& version, const std::string& served, uint64_t length,
             const std::string& signature, const std::string& padding = "") {
    // The announced length is a separate argument from the served bytes so that a test can make
    // the two disagree, as the truncated download does.
    TestServer& server = TestServer::Get();
    server.SetRoute(kInstallerPath, "", served);
    const std::string url = server.HttpsUrl(kInstallerPath);
    // The padding goes ahead of the item as plain channel content. A padded feed is thus still
    // well formed and still holds the offer; its size is what sets it apart.
    const std::string feed =
        "<?xml version=\"1.0\"?><rss version=\"2.0\" "
        "xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>" +
        padding + "<item><title>Ixo " + version + "</title><sparkle:version>" + version +
        "</sparkle:version><enclosure url=\"" + url + "\" length=\"" + std::to_string(length) +
        "\" type=\"application/octet-stream\" sparkle:os=\"windows-x64\" sparkle:edSignature=\"" +
        signature + "\" /></item></channel></rss>";
    server.SetRoute(kUpdateFeedPath, "", feed);
  }

  bool PumpUntil(const std::function<bool()>& done, ULONGLONG ms = 15000) {
    // Messages are pumped between looks at the condition, because windows on this thread can't
    // handle anything while it merely sleeps. The wait can overrun the limit by about one 30 ms
    // slice.
    const ULONGLONG until = GetTickCount64() + ms;
    while (!done() && GetTickCount64() < until) ixo_test::PumpMessagesFor(30);
    // Asking once more counts a condition that came true during the last slice. It also means the
    // predicate runs at least twice, so it must bear repeating.
    return done();
  }
  std::string Transcript() const { return ReadOr(transcript_); }
  // The file's content counts, not its existence, so a test can rearm this check by writing an
  // empty string to the file.
  bool InstallerRan() const { return !ReadOr(ran_).empty(); }
  // Looks at the requests recorded since the server's last Reset, and a request counts whatever
  // came of the response.
  bool InstallerWasFetched() {
    for (const ixo_test::RecordedRequest& r : TestServer::Get().Requests()) {
      if (r.Path() == kInstallerPath) return true;
    }
    return false;
  }

  // Each call opens a further window, so two calls give one window in front of another. Failures
  // are recorded with EXPECT because ASSERT can't be used in a function that returns a value;
  // callers must test for null.
  static IxoShellWindow* ForegroundShell(BuiltInCoordinator& built) {
    const WindowId window = built.engine().OpenWindowForTesting(ixo_framework::kUser, "Default",
                                                                "Page", "https://page.test/");
    IxoShellWindow* shell = nullptr;
    EXPECT_TRUE(WaitForShellOf(built.coordinator(), window, &shell));
    if (!shell || !shell->window_handle()) return nullptr;
    SetWindowPos(shell->window_handle(), HWND_TOP, 20, 20, 1100, 700, SWP_SHOWWINDOW);
    // Real input goes to whatever is in front at that screen position, so the window is raised and
    // confirmed as foreground before a caller clicks or types.
    SetForegroundWindow(shell->window_handle());
    EXPECT_TRUE(ixo_test::WaitForForeground(shell->window_handle()));
    return shell;
  }
  static bool HasUpdateButton(IxoShellWindow* shell) {
    // A button that isn't shown has an empty rectangle in the layout. The layout is computed anew
    // on each call, so this can be polled.
    const RECT r = shell->hosts()->ComputeLayout(false).update;
    return !IsRectEmpty(&r);
  }
  static POINT ScreenCentre(HWND window, const RECT& r) {
    // Layout rectangles are in client coordinates while the mouse needs screen coordinates. A
    // button spanning 100 to 140 across and 8 to 40 down has its centre at (120, 24), which is
    // then shifted by the client area's position on the screen.
    POINT at{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    ClientToScreen(window, &at);
    return at;
  }
  static bool Click(POINT at) {
    const ::testing::AssertionResult sent = ixo_test::SendInputAndWait(
        L"mousemove " + std::to_wstring(at.x) + L" " + std::to_wstring(at.y) + L" click 1");
    // The expectation records why the input failed; the returned bool lets the caller stop the
    // test.
    EXPECT_TRUE(sent);
    return static_cast<bool>(sent);
  }
  // An empty result means the entry was picked, so callers compare with "". The labels come from
  // the string table, so the path follows the language in use.
  static std::string PickFromAppMenu(IxoShellWindow* shell, const char* key) {
    const IxoShellLayout layout = shell->hosts()->ComputeLayout(false);
    return ClickAndPickMenuPath(ScreenCentre(shell->window_handle(), layout.appMenu), 1,
                                {I18nString("appMenu.help"), I18nString(key)});
  }
  static void Screenshot(HWND window, const wchar_t* name) {
    // A fatal failure here leaves this helper but not the calling test. The picture is cut from
    // the screen, so the window must already be in front.
    ASSERT_TRUE(ixo_test::WaitForPainted(window));
    RECT area{};
    GetWindowRect(window, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }

  ixo_test::TempDir scratch_;
  std::wstring transcript_;
  std::wstring ran_;
  std::string installer_;
  std::string signature_;
  std::string other_signature_;
};

TEST_F(IxoCoordinatorUpdaterTest, AnUpdateFromTheMenuIsVerifiedCachedStartedAndNeverFetchedTwice) {
  Serve("0.12.0.40", installer_, installer_.size(), signature_);
  {
    BuiltInCoordinator built(UpdateHostHere());
    ASSERT_TRUE(built.started());
    IxoShellWindow* shell = ForegroundShell(built);
    ASSERT_NE(shell, nullptr);
    EXPECT_FALSE(HasUpdateButton(shell)) << "no update button while no update waits";
    // Capturing starts before the menu choice so that no line of the check is missed.
    ScopedLogCapture log;
    ASSERT_EQ(PickFromAppMenu(shell, "appMenu.checkForUpdate"), "");
    ASSERT_TRUE(PumpUntil([&] { return InstallerRan(); })) << Transcript() << log.Text();
    EXPECT_NE(Transcript().find("found 0.12.0.40"), std::string::npos);
    // The number is the browser's answer to the library: 1 when it has taken over the start, 0
    // when it refused the download.
    EXPECT_NE(Transcript().find("run installer 1"), std::string::npos)
        << "the browser started the installer itself";
    EXPECT_TRUE(InstallerWasFetched());
    EXPECT_TRUE(PumpUntil(
        [&] { return log.Text().find("quitting the app (update)") != std::string::npos; }))
        << log.Text();
    const std::optional<CachedInstaller> cached = IxoUpdateCache::Locate().Read();
    ASSERT_TRUE(cached) << "the verified installer stays cached";
    EXPECT_EQ(cached->version, "0.12.0.40");
    EXPECT_EQ(ixo_test::ReadFileBytes(cached->installer_path), installer_);
  }

  // The next start finds it without the network and offers it with the
  // update button; the button starts it from the cache.
  ResetUpdaterForTesting();
  // Forgets the first run's requests; otherwise the installer fetched then would fail the
  // no-download check below. The same offer is served again, so a second download would be
  // possible and its absence means something.
  TestServer::Get().Reset();
  Serve("0.12.0.40", installer_, installer_.size(), signature_);
  // Without this the first run's record would satisfy the wait for the installer at once.
  ixo_test::WriteFileBytes(ran_, "");
  BuiltInCoordinator built(UpdateHostHere());
  ASSERT_TRUE(built.started());
  IxoShellWindow* shell = ForegroundShell(built);
  ASSERT_NE(shell, nullptr);
  // The balanced layout has the button in the sidebar's header.
  built.coordinator().SetLayoutMode(kIxoShellLayoutBalanced);
  ASSERT_TRUE(PumpUntil([&] { return HasUpdateButton(shell); }))
      << "the cached installer raises the update button";
  Screenshot(shell->window_handle(), L"coordinator-update-button.png");
  ScopedLogCapture log;
  // The transcript still holds the first run's check, so the later search starts at this length
  // and covers just what the click added.
  const std::string before = Transcript();
  ASSERT_TRUE(Click(ScreenCentre(shell->window_handle(), shell->hosts()->ComputeLayout(false).update)));
  ASSERT_TRUE(PumpUntil([&] { return InstallerRan(); })) << log.Text();
  EXPECT_NE(log.Text().find("installing cached 0.12.0.40 (no download)"), std::string::npos)
      << log.Text();
  EXPECT_FALSE(InstallerWasFetched()) << "the cached installer is not downloaded again";
  EXPECT_EQ(Transcript().substr(before.size()).find("check with ui"), std::string::npos)
      << "the library's own check did not run";
  EXPECT_TRUE(PumpUntil(
      [&] { return log.Text().find("quitting the app (update)") != std::string::npos; }));
}

// An update found while several windows are open raises the button in each
// of them, not only in the window the check was chosen from: a second
// window behind it and an incognito one.
TEST_F(IxoCoordinatorUpdaterTest, AnUpdateFoundRaisesTheButtonInEveryWindow) {
  // Found but not installed, so the windows stay.
  SetEnvironmentVariableW(L"IXO_UPDATE_DIALOG_BEHAVIOUR", L"decline");
  Serve("0.12.0.40", installer_, installer_.size(), signature_);
  BuiltInCoordinator built(UpdateHostHere());
  ASSERT_TRUE(built.started());
  // The balanced layout has the button in the sidebar's header.
  built.coordinator().SetLayoutMode(kIxoShellLayoutBalanced);
  IxoShellWindow* behind = ForegroundShell(built);
  ASSERT_NE(behind, nullptr);
  // The new window is recognised by its id not being in this list.
  const std::vector<WindowId> before = built.engine().window_ids();
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+shift+n"));
  IxoShellWindow* incognito = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    for (WindowId id : built.engine().window_ids()) {
      if (std::find(before.begin(), before.end(), id) != before.end()) continue;
      IxoShellWindow* shell = dynamic_cast<IxoShellWindow*>(
          built.coordinator().shell_table().FindByKey(id));
      // An id can be listed before its shell or native window exists, so the poll goes on until
      // there is a handle. The cast gives null when no shell is found.
      if (shell && shell->window_handle() && shell->IsIncognito()) incognito = shell;
    }
    return incognito != nullptr;
  })) << "Ctrl+Shift+N made no incognito window";
  IxoShellWindow* front = ForegroundShell(built);
  ASSERT_NE(front, nullptr);
  // Lets queued work finish first, so that a button raised late would be caught by the checks
  // below.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  for (IxoShellWindow* shell : {front, behind, incognito}) {
    ASSERT_FALSE(HasUpdateButton(shell)) << "no update button while no update waits";
  }

  ASSERT_EQ(PickFromAppMenu(front, "appMenu.checkForUpdate"), "");
  // Waiting for the library's find first separates a check that found nothing from a button that
  // failed to appear.
  ASSERT_TRUE(PumpUntil([&] { return Transcript().find("found 0.12.0.40") != std::string::npos; }))
      << Transcript();
  EXPECT_TRUE(PumpUntil([&] { return HasUpdateButton(front); })) << "the window the check came from";
  EXPECT_TRUE(PumpUntil([&] { return HasUpdateButton(behind); })) << "the window behind it";
  EXPECT_TRUE(PumpUntil([&] { return HasUpdateButton(incognito); })) << "the incognito window";
  // Brought to the front to be seen.
  SetWindowPos(behind->window_handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  SetForegroundWindow(behind->window_handle());
  ASSERT_TRUE(ixo_test::WaitForForeground(behind->window_handle()));
  Screenshot(behind->window_handle(), L"coordinator-update-button-window-behind.png");
  EXPECT_FALSE(InstallerRan());
}

TEST_F(IxoCoordinatorUpdaterTest, BadDownloadsAndFeedsAreRefusedAndNothingStarts) {
  std::string tampered = installer_;
  // Flips one bit of the middle byte, for example 0x41 to 0x01. The size stays the same, so the
  // length can't give the change away, but the signature can.
  tampered[tampered.size() / 2] ^= 0x40;
  const std::string half = installer_.substr(0, installer_.size() / 2);
  // The filler is 1100 * 1024 = 1,126,400 characters, plus 7 for the comment marks.
  const std::string padding = "<!--" + std::string(1100 * 1024, 'p') + "-->";
  struct Case {
    const char* name;
    std::string version;
    std::string served;
    std::string signature;
    std::string padding;
    const char* refusal;  // the browser's log line
  };
  // All cases offer the same higher version, so the version can't be the reason for a refusal. The
  // expected log line shows at which step each was stopped.
  const std::vector<Case> cases = {
      {"tampered installer", "0.12.0.40", tampered, signature_, "",
       "download does not match the feed now; not cached"},
      {"wrong signature", "0.12.0.40", installer_, other_signature_, "",
       "download does not match the feed now; not cached"},
      {"truncated download", "0.12.0.40", half, signature_, "", "cannot cache the installer"},
      {"feed over the size limit", "0.12.0.40", installer_, signature_, padding,
       "no signed offer to cache the download under"},
  };
  // The library leaves a declined installer alone, so only the browser
  // could start one.
  SetEnvironmentVariableW(L"IXO_UPDATE_DIALOG_BEHAVIOUR", L"no_own_start");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case waits for text that the case before also wrote, so the transcript must start
    // empty.
    ixo_test::WriteFileBytes(transcript_, "");
    // The full installer's size is announced in every case, which is what makes the half-length
    // one a truncated download.
    Serve(c.version, c.served, installer_.size(), c.signature, c.padding);
    BuiltInCoordinator built(UpdateHostHere());
    ASSERT_TRUE(built.started());
    ScopedLogCapture log;
    ASSERT_TRUE(built.coordinator().services().updater().Check());
    // Waits for the answer without its number, so a wrongly accepted download fails at the next
    // line and not by timeout.
    ASSERT_TRUE(PumpUntil([&] { return Transcript().find("run installer") != std::string::npos; }))
        << Transcript();
    EXPECT_NE(Transcript().find("run installer 0"), std::string::npos) << Transcript();
    EXPECT_NE(log.Text().find(c.refusal), std::string::npos) << log.Text();
    // The library's answer is acted on from the queue; a start from the cache logs itself.
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    EXPECT_EQ(log.Text().find("[IxoUpdater] installing cached"), std::string::npos) << log.Text();
    EXPECT_EQ(log.Text().find("[IxoUpdater] cached installer started"), std::string::npos)
        << log.Text();
    EXPECT_FALSE(InstallerRan());
    EXPECT_FALSE(IxoUpdateCache::Locate().Read()) << "nothing is cached";
    EXPECT_EQ(log.Text().find("quitting the app"), std::string::npos);
  }
}

TEST_F(IxoCoordinatorUpdaterTest, ALowerVersionIsNeitherDownloadedNorKeptInTheCache) {
  // The feed offers an older build: nothing is found or fetched.
  Serve("0.12.0.38", installer_, installer_.size(), signature_);
  {
    BuiltInCoordinator built(UpdateHostHere());
    ASSERT_TRUE(built.started());
    ASSERT_TRUE(built.coordinator().services().updater().Check());
    // The negative checks below mean something only once the library has finished looking.
    ASSERT_TRUE(PumpUntil([&] { return Transcript().find("no update") != std::string::npos; }))
        << Transcript();
    EXPECT_FALSE(built.coordinator().services().updater().UpdateAvailable());
    EXPECT_FALSE(InstallerWasFetched());
  }
  // A cached installer that is older, one that is tampered with, and one
  // signed by another key are removed at start-up and never offered.
  std::string tampered = installer_;
  // The index requires an installer longer than 200 bytes. The length is again unchanged.
  tampered[200] ^= 0x01;
  struct Case {
    const char* name;
    std::string version;
    std::string bytes;
    std::string signature;
  };
  // An equal version is dropped as well as a lower one: 39 is not above the running 39. The last
  // two are at 41, above it, so their content or signature must be the cause.
  const std::vector<Case> cases = {{"older", "0.12.0.38", installer_, signature_},
                                   {"the running build", "0.12.0.39", installer_, signature_},
                                   {"tampered", "0.12.0.41", tampered, signature_},
                                   {"another key", "0.12.0.41", installer_, other_signature_}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ResetUpdaterForTesting();
    const IxoUpdateCache cache = IxoUpdateCache::Locate();
    const std::wstring download = scratch_.Child(L"download.exe");
    ixo_test::WriteFileBytes(download, c.bytes);
    // Store takes these entries as they are, with a size that matches the bytes, which leaves the
    // rejecting to the next start-up.
    ASSERT_TRUE(cache.Store(download, UpdateOffer{c.version, "u", c.signature, c.bytes.size()}));
    // Proves that there was an entry to remove, so the wait for the directory to vanish can't pass
    // on an empty cache.
    ASSERT_TRUE(cache.Read());
    BuiltInCoordinator built(UpdateHostHere());
    ASSERT_TRUE(built.started());
    EXPECT_TRUE(PumpUntil([&] { return !ixo_test::FileExists(cache.dir()); }, 8000))
        << "the cache is cleared";
    EXPECT_FALSE(built.coordinator().services().updater().UpdateAvailable());
    EXPECT_FALSE(InstallerRan());
  }
}

TEST_F(IxoCoordinatorUpdaterTest, WithoutTheLibraryTheEntryIsOffAndNothingChecks) {
  // Replaces the directory from SetUp with one that holds no library, before the coordinator is
  // built.
  SetUpdateLibraryDirForTesting(scratch_.path());
  {
    BuiltInCoordinator built(UpdateHostHere());
    ASSERT_TRUE(built.started());
    IxoShellWindow* shell = ForegroundShell(built);
    ASSERT_NE(shell, nullptr);
    IxoUpdaterAccess& updater = built.coordinator().services().updater();
    EXPECT_FALSE(updater.UpdaterAvailable());
    EXPECT_FALSE(updater.Check());
    EXPECT_FALSE(updater.UpdateAvailable());
    EXPECT_FALSE(HasUpdateButton(shell));
  }

  // A library that refuses the key: the entry is on, a check is not.
  ResetUpdaterForTesting();
  SetUpdateLibraryDirForTesting(ixo_test::ExeDir() + L"\\update");
  SetEnvironmentVariableW(L"IXO_UPDATE_DIALOG_BEHAVIOUR", L"reject_key");
  BuiltInCoordinator refused(UpdateHostHere());
  ASSERT_TRUE(refused.started());
  IxoUpdaterAccess& refusing = refused.coordinator().services().updater();
  // Being available depends on the library loading, whereas Check also needs the key to be
  // accepted, so the two answers differ here.
  EXPECT_TRUE(refusing.UpdaterAvailable());
  EXPECT_FALSE(refusing.Check());
  EXPECT_EQ(Transcript().find("init"), std::string::npos) << "the library was never started";
}

}  // namespace
}  // namespace ixo_client
