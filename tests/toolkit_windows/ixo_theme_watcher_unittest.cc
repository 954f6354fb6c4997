/*
 * Checks the process-wide watcher that follows the system's light, dark and high contrast settings
 * and refreshes windows when they change. The tests write the real per-user registry value, then
 * send the watcher's hidden window the message Windows would broadcast, and count palette
 * refreshes and listener calls. Writing the value alone does nothing; the message makes the
 * watcher look. Since the watcher outlives each test, SetUp and TearDown both bring it back to
 * light.
 */
#include "ixo_theme_watcher.h"

#include "ixo_appearance.h"
#include "ixo_window.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ixo_client {
namespace {

constexpr wchar_t kPersonalize[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";

// Counts palette refreshes.
class CountingWindow : public IxoWindow {
 public:
  // Destroys the window while the overrides of this class are still in place.
  ~CountingWindow() override { Destroy(); }
  void Paint(HDC, const RECT&) override {}
  void RefreshPalette() override {
    ++refreshes;
    // Runs inside the watcher's pass over its windows, which lets a test change the set of windows
    // in the middle of it.
    if (onRefresh) onRefresh();
    IxoWindow::RefreshPalette();
  }
  int refreshes = 0;
  std::function<void()> onRefresh;
};

// Creating the window also enrols it with the watcher: tests below get refreshes without calling
// AddWindow.
HWND CreateCounting(CountingWindow* window) {
  WindowClassSpec spec;
  spec.className = L"IxoThemeTestWindow";
  const RECT rect{0, 0, 30, 30};
  return window->Create(spec, 0, WS_POPUP, rect, nullptr, L"");
}

// 1 means light and 0 dark. The function returns void because ASSERT_EQ leaves it with a bare
// return on failure.
void SetAppsUseLightTheme(DWORD value) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kPersonalize, 0, nullptr, 0, KEY_SET_VALUE,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, L"AppsUseLightTheme", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value),
                 sizeof(value));
  RegCloseKey(key);
}

class ThemeWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(ThemeWatcher::Get().window(), nullptr);
    // Start light, and make the watcher agree.
    SetAppsUseLightTheme(1);
    Send(WM_SETTINGCHANGE, 0, L"ImmersiveColorSet");
    // Later expectations count changes from light; starting dark would turn the first switch to
    // dark into no change.
    ASSERT_FALSE(ThemeWatcher::Get().dark());
  }
  void TearDown() override {
    SetAppsUseLightTheme(1);
    Send(WM_SETTINGCHANGE, 0, L"ImmersiveColorSet");
  }
  static void Send(UINT message, WPARAM wParam, const wchar_t* text) {
    // SendMessageW returns after the watcher has handled the message, so counts can be checked on
    // the next line without pumping.
    SendMessageW(ThemeWatcher::Get().window(), message, wParam,
                 reinterpret_cast<LPARAM>(text));
  }
};

TEST_F(ThemeWatcherTest, ImmersiveColorSetRethemesOnlyWhenDarkActuallyChanged) {
  CountingWindow window;
  ASSERT_NE(CreateCounting(&window), nullptr);
  // Listeners never leave, so the count outlives the test.
  auto calls = std::make_shared<int>(0);
  ThemeWatcher::Get().AddListener([calls] { ++*calls; });

  Send(WM_SETTINGCHANGE, 0, L"ImmersiveColorSet");  // Nothing changed.
  EXPECT_EQ(window.refreshes, 0);
  EXPECT_EQ(*calls, 0);

  // The value is already dark during the two ignored messages, so a watcher that looked on either
  // of them would be caught refreshing.
  SetAppsUseLightTheme(0);
  Send(WM_SETTINGCHANGE, 0, L"SomethingElse");  // Wrong area: ignored.
  EXPECT_EQ(window.refreshes, 0);
  Send(WM_SETTINGCHANGE, 0, nullptr);  // Null text, other wParam: ignored.
  EXPECT_EQ(window.refreshes, 0);

  Send(WM_SETTINGCHANGE, 0, L"ImmersiveColorSet");
  EXPECT_TRUE(ThemeWatcher::Get().dark());
  EXPECT_EQ(window.refreshes, 1);
  EXPECT_EQ(*calls, 1);
  SetAppsUseLightTheme(1);
  Send(WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, nullptr);  // Null text, 0x43: checks.
  EXPECT_FALSE(ThemeWatcher::Get().dark());
  EXPECT_EQ(window.refreshes, 2);
  ThemeWatcher::Get().RemoveWindow(&window);
}

TEST_F(ThemeWatcherTest, SysColorChangeUnderHighContrastRethemesEveryTime) {
  HIGHCONTRASTW contrast{};
  contrast.cbSize = sizeof(contrast);
  contrast.dwFlags = HCF_HIGHCONTRASTON;
  if (!SystemParametersInfoW(SPI_SETHIGHCONTRAST, sizeof(contrast), &contrast, 0) ||
      !IsHighContrast()) {
    GTEST_SKIP() << "high contrast cannot be switched on here";
  }
  CountingWindow window;
  ASSERT_NE(CreateCounting(&window), nullptr);
  SendMessageW(ThemeWatcher::Get().window(), WM_SYSCOLORCHANGE, 0, 0);
  SendMessageW(ThemeWatcher::Get().window(), WM_SYSCOLORCHANGE, 0, 0);
  // Nothing changed between the two messages, yet each one refreshes: under high contrast the
  // colours themselves may differ while the flag stays the same.
  EXPECT_EQ(window.refreshes, 2);
  contrast.dwFlags = 0;
  SystemParametersInfoW(SPI_SETHIGHCONTRAST, sizeof(contrast), &contrast, 0);
  // Back to normal: the next change check notices and stores it once.
  Send(WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, nullptr);
  EXPECT_FALSE(ThemeWatcher::Get().high_contrast());
  SendMessageW(ThemeWatcher::Get().window(), WM_SYSCOLORCHANGE, 0, 0);  // Nothing changed.
  // The two from before plus one for leaving high contrast; the last colour message finds nothing
  // new and adds none.
  EXPECT_EQ(window.refreshes, 3);
}

TEST_F(ThemeWatcherTest, EmptyListenerIsRefusedWithoutUsingAnId) {
  const int32_t first = ThemeWatcher::Get().AddListener([] {});
  EXPECT_GT(first, 0);
  EXPECT_EQ(ThemeWatcher::Get().AddListener(ThemeWatcher::Listener()), 0);
  // Ids run on by one, and the refused listener took none: if first is 5, the empty one gets 0 and
  // the next gets 6.
  EXPECT_EQ(ThemeWatcher::Get().AddListener([] {}), first + 1);
}

TEST_F(ThemeWatcherTest, WindowAddedTwiceIsListedOnceAndLeavesWithOneRemove) {
  CountingWindow window;
  ASSERT_NE(CreateCounting(&window), nullptr);
  // Create has already listed the window, so this is the second addition.
  ThemeWatcher::Get().AddWindow(&window);
  ThemeWatcher::Get().RethemeAll();
  EXPECT_EQ(window.refreshes, 1);
  ThemeWatcher::Get().RemoveWindow(&window);
  EXPECT_FALSE(ThemeWatcher::Get().HasWindow(&window));
  ThemeWatcher::Get().RethemeAll();
  EXPECT_EQ(window.refreshes, 1);
}

TEST_F(ThemeWatcherTest, WindowDestroyedDuringRethemeIsSkippedOthersStillRefresh) {
  auto* first = new CountingWindow();
  auto* victim = new CountingWindow();
  auto* last = new CountingWindow();
  ASSERT_NE(CreateCounting(first), nullptr);
  ASSERT_NE(CreateCounting(victim), nullptr);
  ASSERT_NE(CreateCounting(last), nullptr);
  victim->deleteOnDestroy = true;
  // Since victim deletes itself with its window, the watcher must not touch its pointer later in
  // the same pass.
  first->onRefresh = [victim] { victim->Destroy(); };  // Deletes victim.
  ThemeWatcher::Get().RethemeAll();
  EXPECT_EQ(first->refreshes, 1);
  EXPECT_EQ(last->refreshes, 1);
  // The hook holds a pointer to the deleted victim, so it is cleared before another refresh could
  // call it.
  first->onRefresh = nullptr;
  // These two do not delete themselves, so the test frees them.
  delete first;
  delete last;
}

}  // namespace
}  // namespace ixo_client
