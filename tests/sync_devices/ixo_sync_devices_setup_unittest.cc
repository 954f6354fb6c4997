// Two Ixo installations on this machine set up for sync between them, as a
// person does it: each program signs in at the local identity provider from
// its first-run window, then its sync setup window takes the first through
// making the account's keys (the recovery code shown, copied and typed back)
// and the second through joining with that code; what the first then makes
// reaches the second through the local sync server. Screenshots of every
// window land beside the test program as sync-devices-*.png.
#include "ixo_sync_devices_fixture.h"

#include <algorithm>
#include <chrono>

namespace ixo_sync_devices_test {
namespace {

// The sync lines of a program's log.
std::string SyncLines(const std::string& log) {
  std::string out;
  size_t start = 0;
  while (start < log.size()) {
    size_t end = log.find('\n', start);
    if (end == std::string::npos) end = log.size();
    const std::string line = log.substr(start, end - start);
    if (line.find("[IxoSync") != std::string::npos || line.find("rror") != std::string::npos) {
      out += line + "\n";
    }
    start = end + 1;
  }
  return out;
}

// The setup window's painted buttons sit in a row at the bottom right, the
// primary one last; this is the centre of the last one.
POINT LastRowButton(HWND setup) {
  RECT client{};
  GetClientRect(setup, &client);
  HDC dc = GetDC(setup);
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
  if (dc) ReleaseDC(setup, dc);
  return POINT{client.right - MulDiv(40 + 50, dpi, 96), client.bottom - MulDiv(28 + 16, dpi, 96)};
}

// Clicks the last button of the row and waits for the window to show
// something else.
bool ClickLastButton(HWND setup) {
  RECT rect{};
  GetWindowRect(setup, &rect);
  const uint64_t before = ScreenPrint(rect);
  Raise(setup);
  return ClickClient(setup, LastRowButton(setup)) && WaitForRepaint(setup, before);
}

// Whether a button is painted at the last button's place: its face differs
// from the window's background beside it.
bool LastButtonShown(HWND setup) {
  if (!IsWindow(setup)) return false;
  POINT at = LastRowButton(setup);
  RECT client{};
  GetClientRect(setup, &client);
  POINT beside{client.right - 8, at.y};
  ClientToScreen(setup, &at);
  ClientToScreen(setup, &beside);
  // Only what the window itself shows there counts, not a window over it.
  if (GetAncestor(WindowFromPoint(at), GA_ROOT) != setup) return false;
  HDC screen = GetDC(nullptr);
  const COLORREF face = GetPixel(screen, at.x, at.y);
  const COLORREF background = GetPixel(screen, beside.x, beside.y);
  ReleaseDC(nullptr, screen);
  return face != background;
}

// Whether a page title is painted at the top left (the working pages have
// none): something there differs from the background at the right edge.
bool TitleShown(HWND setup) {
  if (!IsWindow(setup)) return false;
  RECT client{};
  GetClientRect(setup, &client);
  POINT corner{40, 56};
  POINT beside{client.right - 8, 60};
  ClientToScreen(setup, &corner);
  ClientToScreen(setup, &beside);
  const std::vector<uint32_t> title =
      CapturePixels(RECT{corner.x, corner.y, corner.x + 260, corner.y + 24});
  const std::vector<uint32_t> edge = CapturePixels(RECT{beside.x, beside.y, beside.x + 1, beside.y + 1});
  if (edge.empty()) return false;
  for (uint32_t p : title) {
    if (p != edge[0]) return true;
  }
  return false;
}

// What the title area shows, to see the page change.
uint64_t TitlePrint(HWND setup) {
  POINT corner{40, 56};
  ClientToScreen(setup, &corner);
  return ScreenPrint(RECT{corner.x, corner.y, corner.x + 400, corner.y + 24});
}

// After a step that may end the setup: the window closes by itself, or it
// asks to pair profiles and Continue ends it.
void FinishPairing(HWND setup, const std::wstring& shot, const Device& device) {
  // The settings window may come up over it when sync's status changes.
  const bool shown = WaitFor(
      [&] {
        if (!IsWindow(setup)) return true;
        if (GetForegroundWindow() != setup) Raise(setup);
        return LastButtonShown(setup);
      },
      30000);
  if (!shown) Shot(setup, shot + L"-stuck");
  ASSERT_TRUE(shown) << device.Log();
  if (IsWindow(setup)) {
    WaitForStill(setup);
    Shot(setup, shot);
    ASSERT_TRUE(ClickLastButton(setup));  // Continue
  }
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(setup); }, 30000)) << device.Log();
}

HWND CodeField(HWND setup) {
  HWND field = GetDlgItem(setup, 101);
  return field && IsWindowVisible(field) ? field : nullptr;
}

// The buttons of the settings window's sync page down one column, `inset`
// pixels left of where its cards' buttons end (the content's right edge
// less its padding): the runs whose pixels differ from the card's right
// margin beside them. Their centres in client coordinates, top first.
std::vector<POINT> SettingsButtons(HWND settings, int inset = 20) {
  std::vector<POINT> found;
  RECT client{};
  GetClientRect(settings, &client);
  const int width = client.right - client.left;
  const int rail = width < 900 ? 48 : 280;
  const int content_left = rail + 20;
  const int content_right = std::max(std::min(rail + 20 + 1000, width - 40), content_left + 200);
  const int right = content_right - 16;
  POINT top{right - inset, 120};
  POINT margin{right + 8, 120};
  ClientToScreen(settings, &top);
  ClientToScreen(settings, &margin);
  const int height = client.bottom - 130;
  const std::vector<uint32_t> column = CapturePixels(RECT{top.x, top.y, top.x + 1, top.y + height});
  const std::vector<uint32_t> beside =
      CapturePixels(RECT{margin.x, margin.y, margin.x + 1, margin.y + height});
  const int n = static_cast<int>(std::min(column.size(), beside.size()));
  int start = -1;
  for (int y = 0; y <= n; ++y) {
    const bool differs = y < n && column[y] != beside[y];
    if (differs && start < 0) start = y;
    if (!differs && start >= 0) {
      if (y - start >= 12) found.push_back(POINT{right - inset, 120 + (start + y) / 2});
      start = -1;
    }
  }
  return found;
}

// Opens the settings window from the application menu (F10, its Settings
// item third from the end) and waits for its sync page to show a button.
HWND OpenSettings(Device& device, const std::wstring& name) {
  HWND browser = device.Window(L"IxoClientShell");
  EXPECT_NE(browser, nullptr);
  if (!browser) return nullptr;
  Raise(browser);
  EXPECT_TRUE(Keys(L"F10"));
  HWND menu = device.WaitForWindow(L"#32768", 10000);
  EXPECT_NE(menu, nullptr) << "no application menu";
  if (menu) {
    WaitForStill(menu, 5000);
    Shot(menu, name + L"-app-menu");
  }
  EXPECT_TRUE(Keys(L"Up Up Up Return"));
  HWND settings = device.WaitForWindow(L"IxoSettingsWindow");
  EXPECT_NE(settings, nullptr) << device.Log();
  if (!settings) return nullptr;
  Raise(settings);
  EXPECT_TRUE(WaitFor([&] { return !SettingsButtons(settings).empty(); }, 30000));
  WaitForStill(settings);
  return settings;
}

// The way a person opens the setup window: Settings from the application
// menu, then the sync page's set-up button.
HWND OpenSetupFromSettings(Device& device, const std::wstring& name) {
  HWND settings = OpenSettings(device, name);
  if (!settings) return nullptr;
  Shot(settings, name + L"-settings-sync");
  const std::vector<POINT> buttons = SettingsButtons(settings);
  if (buttons.empty()) return nullptr;
  EXPECT_TRUE(ClickClient(settings, buttons.front()));
  HWND setup = device.WaitForWindow(L"IxoSyncSetupWindow");
  EXPECT_NE(setup, nullptr) << device.Log();
  return setup;
}

// The first program's setup from its window: the introduction, the keys
// made and the recovery code shown, copied, confirmed by typing it back.
void Bootstrap(Device& device, std::wstring* code, const std::wstring& name = L"first") {
  // The first program: the introduction, then the account's keys are made
  // and the recovery code shown.
  HWND setup = OpenSetupFromSettings(device, name);
  ASSERT_NE(setup, nullptr) << device.Log();
  Raise(setup);
  ASSERT_TRUE(WaitFor([&] { return LastButtonShown(setup); }, 30000)) << device.Log();
  WaitForStill(setup);
  Shot(setup, name + L"-setup-introduction");
  ASSERT_TRUE(ClickLastButton(setup));
  ixo_sync_test::SyncTestServer& server = ixo_sync_test::SyncTestServer::Get();
  ASSERT_TRUE(WaitFor(
      [&] { return server.Control("GET", "/control/keys").find("\"account\":{") != std::string::npos; },
      30000))
      << server.Control("GET", "/control/keys") << "\n" << device.Log();
  ASSERT_TRUE(WaitFor([&] { return LastButtonShown(setup); }, 30000));
  WaitForStill(setup);
  Shot(setup, name + L"-setup-recovery-code");
  // Copy puts the code on the clipboard; the person pastes it back below.
  const std::wstring before_copy = ClipboardText();
  Raise(setup);
  ASSERT_TRUE(Keys(L"Tab Return"));
  ASSERT_TRUE(WaitFor(
      [&] {
        *code = ClipboardText();
        return !code->empty() && *code != before_copy;
      },
      10000));
  ASSERT_TRUE(ClickLastButton(setup));  // "I saved it"
  ASSERT_TRUE(WaitFor([&] { return CodeField(setup) != nullptr; }, 10000));
  Shot(setup, name + L"-setup-confirm-code");
  Raise(setup);
  SetFocus(CodeField(setup));
  ASSERT_TRUE(Type(*code));
  Shot(setup, name + L"-setup-confirm-code-typed");
  ASSERT_TRUE(ClickClient(setup, LastRowButton(setup)));  // Submit
  ASSERT_TRUE(WaitFor([&] { return CodeField(setup) == nullptr; }, 30000)) << device.Log();
  FinishPairing(setup, name + L"-setup-profiles", device);
}

TEST_F(SyncDevicesTest, TheFirstProgramMakesTheKeysAndTheSecondJoinsWithTheRecoveryCode) {
  sync_->Control("POST", "/control/stream-on-commit", "1");
  std::unique_ptr<Device> first = SignedInDevice(L"first");
  ASSERT_FALSE(HasFailure());

  std::wstring code;
  Bootstrap(*first, &code);
  ASSERT_FALSE(HasFailure());

  // The second program joins with the code typed in.
  std::unique_ptr<Device> second = SignedInDevice(L"second");
  ASSERT_FALSE(HasFailure());
  HWND join = OpenSetupFromSettings(*second, L"second");
  ASSERT_NE(join, nullptr) << second->Log();
  Raise(join);
  ASSERT_TRUE(WaitFor([&] { return TitleShown(join); }, 30000)) << second->Log();
  WaitForStill(join);
  Shot(join, L"second-setup-join-method");
  ASSERT_TRUE(Keys(L"Tab Tab Return"));  // "Use the recovery code"
  ASSERT_TRUE(WaitFor([&] { return CodeField(join) != nullptr; }, 10000)) << second->Log();
  WaitForStill(join);
  Shot(join, L"second-setup-enter-code");
  Raise(join);
  ASSERT_TRUE(Type(code));
  ASSERT_TRUE(ClickClient(join, LastRowButton(join)));  // Submit
  ASSERT_TRUE(WaitFor([&] { return CodeField(join) == nullptr; }, 30000)) << second->Log();
  FinishPairing(join, L"second-setup-profiles", *second);
  ASSERT_FALSE(HasFailure());

  // A Space made on the first reaches the second.
  const std::string made =
      first->Agent("agentSpace.spaces.create", "{\"name\":\"Travel plans\"}");
  ASSERT_NE(made.find("\"ok\":true"), std::string::npos) << made;
  std::string listed;
  EXPECT_TRUE(WaitFor(
      [&] {
        listed = second->Agent("agentSpace.spaces.list", "{}");
        return listed.find("Travel plans") != std::string::npos;
      },
      60000, 1000))
      << listed << "\nserver: " << sync_->Control("GET", "/control/entities") << "\nfirst:\n"
      << SyncLines(first->Log()) << "\nsecond:\n" << SyncLines(second->Log());
  if (HWND browser = second->Window(L"IxoClientShell")) {
    Raise(browser);
    WaitForStill(browser);
    Shot(browser, L"second-browser-with-space");
  }

  // Started again, the second unlocks on its own: no setup, and the next
  // Space of the first arrives as well.
  ASSERT_TRUE(second->Quit()) << second->Log();
  ASSERT_TRUE(second->Start());
  HWND again = second->WaitForWindow(L"IxoClientShell");
  ASSERT_NE(again, nullptr) << second->Log();
  EXPECT_EQ(second->Window(L"IxoOnboardingWindow"), nullptr) << "signed in, the first run is over";
  const std::string next =
      first->Agent("agentSpace.spaces.create", "{\"name\":\"Reading list\"}");
  ASSERT_NE(next.find("\"ok\":true"), std::string::npos) << next;
  EXPECT_TRUE(WaitFor(
      [&] {
        listed = second->Agent("agentSpace.spaces.list", "{}");
        return listed.find("Reading list") != std::string::npos;
      },
      60000, 1000))
      << listed << "\nsecond:\n" << SyncLines(second->Log());
  EXPECT_NE(listed.find("Travel plans"), std::string::npos) << listed;
  EXPECT_EQ(second->Window(L"IxoSyncSetupWindow"), nullptr) << "the restart asked for no setup";
  Raise(again);
  WaitForStill(again);
  Shot(again, L"second-browser-after-restart");
  EXPECT_TRUE(first->Quit());
  EXPECT_TRUE(second->Quit());
  ExpectNoSecretLogged(*first);
  ExpectNoSecretLogged(*second);
}

TEST_F(SyncDevicesTest, TheSecondProgramJoinsOnTheFirstsApproval) {
  sync_->Control("POST", "/control/stream-on-commit", "1");
  std::unique_ptr<Device> first = SignedInDevice(L"approver");
  ASSERT_FALSE(HasFailure());
  std::wstring code;
  Bootstrap(*first, &code, L"approver");
  ASSERT_FALSE(HasFailure());

  // The second asks to join and waits, showing the code the first checks.
  std::unique_ptr<Device> second = SignedInDevice(L"asker");
  ASSERT_FALSE(HasFailure());
  HWND join = OpenSetupFromSettings(*second, L"asker");
  ASSERT_NE(join, nullptr) << second->Log();
  Raise(join);
  ASSERT_TRUE(WaitFor([&] { return TitleShown(join); }, 30000)) << second->Log();
  WaitForStill(join);
  ASSERT_TRUE(Keys(L"Tab Return"));  // "Approve from another device"
  ASSERT_TRUE(WaitFor([&] { return KeyState().find("\"status\":\"pending\"") != std::string::npos; },
                      30000))
      << KeyState() << "\n" << second->Log();
  ASSERT_TRUE(WaitFor([&] { return LastButtonShown(join); }, 30000));
  WaitForStill(join);
  Shot(join, L"asker-setup-waiting");
  const uint64_t waiting = TitlePrint(join);

  // The first's settings list the request; Approve lets the second in.
  HWND settings = first->Window(L"IxoSettingsWindow");
  if (!settings) settings = OpenSettings(*first, L"approver");
  ASSERT_NE(settings, nullptr) << first->Log();
  Raise(settings);
  // Approve is the left half of the request's two buttons.
  std::vector<POINT> approve;
  ASSERT_TRUE(WaitFor([&] { return !(approve = SettingsButtons(settings, 150)).empty(); }, 30000))
      << first->Log();
  WaitForStill(settings);
  approve = SettingsButtons(settings, 150);
  ASSERT_FALSE(approve.empty());
  Shot(settings, L"approver-settings-request");
  ASSERT_TRUE(ClickClient(settings, approve.front()));
  ASSERT_TRUE(WaitFor([&] { return KeyState().find("\"status\":\"approved\"") != std::string::npos; },
                      30000))
      << KeyState() << "\n" << first->Log();
  // The waiting page learns of it at its next poll.
  ASSERT_TRUE(WaitFor(
      [&] {
        if (!IsWindow(join)) return true;
        if (GetForegroundWindow() != join) Raise(join);
        return TitlePrint(join) != waiting;
      },
      30000))
      << second->Log();
  FinishPairing(join, L"asker-setup-profiles", *second);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(KeyState().find("\"status\":\"pending\""), std::string::npos) << KeyState();

  // Joined, the second receives what the first makes.
  const std::string made = first->Agent("agentSpace.spaces.create", "{\"name\":\"Garden\"}");
  ASSERT_NE(made.find("\"ok\":true"), std::string::npos) << made;
  std::string listed;
  EXPECT_TRUE(WaitFor(
      [&] {
        listed = second->Agent("agentSpace.spaces.list", "{}");
        return listed.find("Garden") != std::string::npos;
      },
      60000, 1000))
      << listed << "\nsecond:\n" << SyncLines(second->Log());
  Raise(settings);
  WaitForStill(settings);
  Shot(settings, L"approver-settings-devices");

  // The second leaves sync from its own settings: the last button there,
  // then the confirmation; the key server then holds it revoked.
  ASSERT_EQ(KeyState().find("\"revoked\""), std::string::npos) << KeyState();
  // Both programs' settings windows open at the same place on the one test
  // screen, and the X stacking may show the first's over the second's while
  // Wine counts the second as in front: the first's goes out of the way.
  ShowWindow(settings, SW_MINIMIZE);
  HWND own = second->Window(L"IxoSettingsWindow");
  if (!own) own = OpenSettings(*second, L"asker");
  ASSERT_NE(own, nullptr) << second->Log();
  Raise(own);
  std::vector<POINT> buttons;
  ASSERT_TRUE(WaitFor([&] { return (buttons = SettingsButtons(own)).size() >= 2; }, 30000));
  WaitForStill(own);
  buttons = SettingsButtons(own);
  Shot(own, L"asker-settings-leave");
  ASSERT_TRUE(ClickClient(own, buttons.back()));  // Remove this PC from sync
  HWND prompt = second->WaitForWindow(L"IxoPrompt", 10000);
  ASSERT_NE(prompt, nullptr) << second->Log();
  Raise(prompt);
  WaitForStill(prompt);
  Shot(prompt, L"asker-leave-confirm");
  HWND confirm = GetDlgItem(prompt, 1000);
  ASSERT_NE(confirm, nullptr);
  RECT r{};
  GetWindowRect(confirm, &r);
  POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  ScreenToClient(prompt, &middle);
  ASSERT_TRUE(ClickClient(prompt, middle));
  const auto confirmed = std::chrono::steady_clock::now();
  EXPECT_TRUE(WaitFor([&] { return KeyState().find("\"revoked\"") != std::string::npos; }, 30000))
      << KeyState() << "\n" << SyncLines(second->Log());
  // Once the server has let it go, its settings soon say sync is not set up
  // here: the page's one card, whose button opens the setup window again.
  const bool one_card = WaitFor(
      [&] {
        if (GetForegroundWindow() != own) Raise(own);
        return SettingsButtons(own).size() == 1;
      },
      15000);
  const auto shown_after = std::chrono::steady_clock::now() - confirmed;
  ASSERT_TRUE(BringToView(own));
  WaitForStill(own);
  Shot(own, L"asker-settings-left");
  ASSERT_TRUE(one_card) << SyncLines(second->Log());
  LOG(INFO) << "[SyncDevices] the not-set-up page showed "
            << std::chrono::duration_cast<std::chrono::milliseconds>(shown_after).count()
            << " ms after the confirmation";
  const std::vector<POINT> set_up = SettingsButtons(own);
  ASSERT_EQ(set_up.size(), 1u);
  ASSERT_TRUE(ClickClient(own, set_up.front()));  // Set up sync
  HWND again = second->WaitForWindow(L"IxoSyncSetupWindow", 10000);
  ASSERT_NE(again, nullptr) << "the not-set-up card's button opens the setup window\n"
                            << second->Log();
  Raise(again);
  ASSERT_TRUE(WaitFor([&] { return TitleShown(again); }, 30000));
  WaitForStill(again);
  Shot(again, L"asker-setup-after-leaving");
  EXPECT_TRUE(first->Quit());
  EXPECT_TRUE(second->Quit());
  ExpectNoSecretLogged(*first);
  ExpectNoSecretLogged(*second);
}

}  // namespace
}  // namespace ixo_sync_devices_test
