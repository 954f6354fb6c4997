// The tab hover card of a shell window the coordinator made over the stand-in
// engine, under a real pointer (xdotool): its address line names the host the
// page is really on, never the user information in front of it.
#include <gtest/gtest.h>

#include <string>

#include "ixo_coordinator_real_shell_fixture.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_tab_preview.h"

namespace ixo_client {
namespace {

HWND ShownCard() {
  HWND card = FindWindowW(kTabPreviewClass, nullptr);
  return card && IsWindowVisible(card) ? card : nullptr;
}

std::wstring TextOf(HWND window) {
  wchar_t text[512] = {};
  GetWindowTextW(window, text, 512);
  return text;
}

class IxoTabHoverCardTest : public IxoCoordinatorRealShellTest {
 protected:
  void SetUp() override {
    IxoCoordinatorRealShellTest::SetUp();
    MakeShell();
  }
  void TearDown() override {
    ixo_test::RunXdotool(L"mousemove 1 1");
    IxoCoordinatorRealShellTest::TearDown();
  }
  const SidebarTabRow* RowOf(ixo_framework::TabId tab) {
    for (const SidebarTabRow& row : shell_->hosts()->sidebar_view()->TabRows())
      for (const SidebarPane& pane : row.panes)
        if (pane.tabId == tab) return &row;
    return nullptr;
  }
};

TEST_F(IxoTabHoverCardTest, TheAddressLineShowsTheRealHostWithoutUserInformation) {
  const std::string host = "secure-login.accounts.bank-example.evil-phishing-domain.example";
  const ixo_framework::TabId tab =
      OpenTab("https://bank.example@" + host + ":8443/signin/very/long/path?next=/account");
  ASSERT_GT(tab, 0);
  OpenTab("https://other.example/");
  ASSERT_TRUE(PumpUntil([&] { return RowOf(tab) != nullptr; }));
  std::string title;
  for (const auto& t : Engine().tabs)
    if (t.id == tab) title = t.title;

  RECT row = RowOf(tab)->rect;
  MapWindowPoints(shell_->window_handle(), nullptr, reinterpret_cast<POINT*>(&row), 2);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " +
                                   std::to_wstring(row.left + (row.right - row.left) / 3) + L" " +
                                   std::to_wstring((row.top + row.bottom) / 2)));
  ASSERT_TRUE(PumpUntil([] { return ShownCard() != nullptr; }, 5000)) << "the card shows";
  ixo_test::PumpMessagesFor(300);
  // The card reads "<title> — <address line>"; the stand-in titles the page
  // with its address, so only the line after the dash is the card's own.
  const std::wstring name = TextOf(ShownCard());
  const std::wstring prefix = Utf8ToWide(title) + L" \u2014 ";
  ASSERT_EQ(name.rfind(prefix, 0), 0u) << name;
  const std::wstring line = name.substr(prefix.size());
  EXPECT_EQ(line, Utf8ToWide(host));
  EXPECT_EQ(line.find(L'@'), std::wstring::npos) << line;
  UpdateWindow(ShownCard());
  ScreenshotWindow(L"tab_hover_card_real_host.png");
}

}  // namespace
}  // namespace ixo_client
