// The settings window's layout from its client width: a narrow window keeps a
// rail of glyphs only, a wide one labels its entries, and the page column
// follows the rail; without a host the sync page asks for sign-in and its
// button does nothing.
#include <gtest/gtest.h>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_i18n.h"
#include "ixo_settings_window.h"

namespace ixo_client {
namespace {

using Item = IxoSettingsWindow::Item;

class SettingsWindowLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window_.Create(nullptr));
    // The window opens on its general page; these cases look at the sync page.
    ASSERT_TRUE(window_.SelectSection("sync"));
  }

  // Resizes the window to that client width (at 96 dpi units) and rebuilds.
  void LayOutAt(int width96) {
    SIZE size{};
    window_.frame().WindowSizeForClient(&size, window_.Scale(width96), window_.Scale(600));
    SetWindowPos(window_.Hwnd(), nullptr, 0, 0, size.cx, size.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    window_.Rebuild();
  }
  const Item* First(uint32_t kind) const {
    for (const Item& item : window_.items()) {
      if (item.kind == kind) return &item;
    }
    return nullptr;
  }

  IxoSettingsWindow window_{nullptr};
};

TEST_F(SettingsWindowLayoutTest, TheRailNarrowsBelowNineHundredPixels) {
  struct Case {
    int width;
    int rail;
    bool labelled;
  } cases[] = {{899, 48, false}, {900, 280, true}, {1120, 280, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.width);
    LayOutAt(c.width);
    RECT client{};
    GetClientRect(window_.Hwnd(), &client);
    ASSERT_EQ(client.right, window_.Scale(c.width)) << "the window has the asked width";
    // Narrow, the account has a rail entry of its own in place of its card.
    const Item* first = First(IxoSettingsWindow::RailEntry);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->arg, c.labelled ? "sync" : "account");
    EXPECT_EQ(first->text.empty(), !c.labelled);
    const Item* entry = nullptr;
    for (const Item& item : window_.items()) {
      if (item.kind == IxoSettingsWindow::RailEntry && item.arg == "sync") entry = &item;
    }
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->selected);
    EXPECT_EQ(entry->text.empty(), !c.labelled);
    EXPECT_EQ(entry->detail, I18nString("settings.sync.title")) << "the name stays for tooltips";
    EXPECT_LE(entry->rect.right, window_.Scale(c.rail)) << "the entry stays in its rail";
    EXPECT_GT(entry->rect.right, window_.Scale(c.rail) - window_.Scale(12));
    const Item* title = First(IxoSettingsWindow::PageTitle);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->rect.left, window_.Scale(c.rail) + window_.Scale(20));
    EXPECT_LE(title->rect.right, client.right - window_.Scale(40));
  }
}

TEST_F(SettingsWindowLayoutTest, WithoutAHostThePageAsksForSignInAndItsButtonDoesNothing) {
  LayOutAt(1120);
  const Item* button = window_.FindItem("signin");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->text, I18nString("settings.sync.signIn"));
  EXPECT_EQ(window_.FindItem("syncsetup"), nullptr);
  const Item copy = *button;
  window_.Apply(copy, 0);
  window_.Rebuild();
  EXPECT_NE(window_.FindItem("signin"), nullptr);
  EXPECT_FALSE(window_.SelectSection("no-such-section"));
  EXPECT_EQ(window_.section(), "sync");
}

}  // namespace
}  // namespace ixo_client
