// The agents' notification cards over the coordinator's own shell window on
// the stand-in engine, with the callbacks the coordinator hands them: a card
// answered with the real pointer sends its decision to the asking agent's
// connections only; paging, hiding, expiry and eviction; and the product's
// neighbour set shows real cards.
#include <gtest/gtest.h>

#include <algorithm>

#include "common/ixo_shown_whole.h"
#include "common/ixo_state_waits.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator_real_shell_fixture.h"
#include "ixo_notification_cards.h"
#include "ixo_wait_for_shell.h"

namespace ixo_client {
namespace {

// Runs real notification cards over a real shell window and checks both what the person sees and
// what the agents are told. Show makes a card and waits until it can be clicked, and Click presses
// one of its buttons with the pointer. A decision then turns up as a line in the services' `sent`
// list, and the person's action as a line in `captured`, which Sent and CapturedCount search for
// exact text. The last test uses no fixture: it builds the whole coordinator and finds the card by
// its window class.
class IxoCoordinatorNotificationCardsTest : public IxoCoordinatorRealShellTest {
 protected:
  void SetUp() override {
    IxoCoordinatorRealShellTest::SetUp();
    MakeShell();
    // The two agents have different connections, so the ids at the end of a sent line tell who was
    // addressed: "3" is session-a alone, "5 6" is both connections of session-b.
    services_->agent_connections["session-a"] = {3};
    services_->agent_connections["session-b"] = {5, 6};
    // The real cards with the callbacks the coordinator gave its cards.
    cards_ = std::make_unique<IxoNotificationCards>(services_->cards);
  }
  void TearDown() override {
    // The cards hold callbacks from the services and have a window owned by the shell's, so they
    // go before the base class takes those down.
    cards_.reset();
    IxoCoordinatorRealShellTest::TearDown();
  }
  std::string Show(const std::string& title, const std::string& session, int seconds = 60,
                   const std::string& button = "") {
    NotificationRequest request;
    request.title = title;
    request.message = "The agent asks: " + title;
    request.buttonTitle = button;
    request.expiresInSeconds = seconds;
    const std::string id = cards_->Show(request, session);
    EXPECT_TRUE(ixo_test::WaitForPostedMessages());
    // A shown card fades in; the pointer acts on it whole.
    IxoNotificationCardWindow* window = cards_->window();
    // Waits only when there is a card window to see. A missing window or a hidden stack is no
    // failure here, and the tests check for those themselves.
    if (window && window->Hwnd() && !cards_->hidden()) {
      EXPECT_TRUE(ixo_test::WaitUntilShownWhole(window->Hwnd(), ixo_test::kStateWaitMs))
          << "the card shown whole";
    }
    return id;
  }
  // A button of the card, clicked with the real pointer.
  void Click(int button) {
    IxoNotificationCardWindow* window = cards_->window();
    ASSERT_NE(window, nullptr);
    // An absent button has an empty rectangle. Failing on it here keeps the click from landing at
    // the card's corner instead.
    const RECT r = window->ButtonRect(button);
    ASSERT_FALSE(IsRectEmpty(&r));
    POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    // The button's rectangle is in the card window's client coordinates, while the pointer moves
    // in screen coordinates.
    ClientToScreen(window->Hwnd(), &p);
    // Bounded by the double-click time: a click of its own, not the second
    // half of the one before.
    ixo_test::PumpMessagesFor(static_cast<int>(GetDoubleClickTime()) + 50);
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(p.x) + L" " +
                                           std::to_wstring(p.y) + L" click 1"));
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }
  // Builds the whole line as the services record it, because Sent compares for equality. For id X,
  // "accept" and "5 6" it gives: notification.response {"notificationId":"X","decision":"accept"}
  // 5 6. A change in key order or spacing would make every expectation built on it fail.
  static std::string Response(const std::string& id, const std::string& decision,
                              const std::string& ids) {
    return "notification.response {\"notificationId\":\"" + id + "\",\"decision\":\"" +
           decision + "\"} " + ids;
  }
  static bool ButtonAbsent(IxoNotificationCardWindow* window, int button) {
    const RECT r = window->ButtonRect(button);
    return IsRectEmpty(&r) != FALSE;
  }
  bool Sent(const std::string& line) const {
    return std::find(services_->sent.begin(), services_->sent.end(), line) !=
           services_->sent.end();
  }
  size_t CapturedCount(const std::string& action) const {
    const std::string want =
        "notifications/notification_card_action {\"action\":\"" + action + "\"}";
    return static_cast<size_t>(
        std::count(services_->captured.begin(), services_->captured.end(), want));
  }
  void Screenshot(const wchar_t* name) {
    ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
    RECT area{};
    GetWindowRect(shell_->window_handle(), &area);
    EXPECT_TRUE(ixo_test::SaveXScreenAreaPng(area, ixo_test::ExeDir() + L"\\" + name));
  }

  std::unique_ptr<IxoNotificationCards> cards_;
};

TEST_F(IxoCoordinatorNotificationCardsTest, AcceptClickedByHandReachesTheAskingAgentOnly) {
  const std::string id = Show("Deploy to staging?", "session-a");
  // rfind from position 0 can match only at the start, so this tests for a prefix.
  ASSERT_EQ(id.rfind("agent-notification:", 0), 0u) << id;
  IxoNotificationCardWindow* window = cards_->window();
  ASSERT_NE(window, nullptr);
  EXPECT_TRUE(IsWindowVisible(window->Hwnd()));
  EXPECT_EQ(window->owner(), shell_->window_handle());
  EXPECT_EQ(window->button_title(), L"Run") << "an empty button title";
  EXPECT_EQ(CapturedCount("show"), 1u);
  // It sits at the window's bottom-right corner.
  RECT shell{};
  GetClientRect(shell_->window_handle(), &shell);
  // The corner is that of the client area, taken to the screen, so the window's frame does not
  // count. With the corner at (1000, 700) the card has to end at (984, 684).
  POINT corner{shell.right, shell.bottom};
  ClientToScreen(shell_->window_handle(), &corner);
  RECT card{};
  GetWindowRect(window->Hwnd(), &card);
  EXPECT_EQ(card.right, corner.x - 16);
  EXPECT_EQ(card.bottom, corner.y - 16);
  Screenshot(L"notification_card.png");

  Click(IxoNotificationCardWindow::kAccept);
  // The matching line together with a count of one shows that session-b's connections got nothing.
  EXPECT_TRUE(Sent(Response(id, "accept", "3"))) << (services_->sent.empty() ? "" : services_->sent.back());
  EXPECT_EQ(services_->sent.size(), 1u);
  EXPECT_EQ(CapturedCount("run"), 1u);
  EXPECT_TRUE(cards_->cards().empty());
  // The window object is still there once the last card is decided; it is hidden, not destroyed,
  // which is why `window` may still be used here.
  EXPECT_FALSE(IsWindowVisible(window->Hwnd()));
}

TEST_F(IxoCoordinatorNotificationCardsTest, NewestShowsFirstPagesWrapAndCloseRejects) {
  const std::string older = Show("Older", "session-a");
  const std::string newer = Show("Newer", "session-b", 60, "Open it");
  IxoNotificationCardWindow* window = cards_->window();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->title(), L"Newer");
  EXPECT_EQ(window->button_title(), L"Open it");
  // Page 0 is the newest card. With two cards the clicks go 0 to 1, 1 back to 0 by wrapping, and
  // then previous from 0 to 1, which leaves the older card shown for the close below.
  Click(IxoNotificationCardWindow::kNext);
  EXPECT_EQ(window->title(), L"Older");
  Screenshot(L"notification_card_paged.png");
  Click(IxoNotificationCardWindow::kNext);
  EXPECT_EQ(window->title(), L"Newer") << "next wraps to the newest";
  Click(IxoNotificationCardWindow::kPrevious);
  EXPECT_EQ(window->title(), L"Older") << "previous on the newest shows the oldest";

  // Deciding the last card while it is shown moves the page to the new last.
  Click(IxoNotificationCardWindow::kClose);
  EXPECT_TRUE(Sent(Response(older, "reject", "3")));
  EXPECT_EQ(CapturedCount("delete"), 1u);
  // The closed card was on page 1 of two. With one card left, page 1 no longer exists, so the page
  // falls back to 0 and the newer card shows, without paging buttons.
  ASSERT_EQ(cards_->cards().size(), 1u);
  EXPECT_EQ(cards_->page(), 0u);
  EXPECT_EQ(window->title(), L"Newer");
  EXPECT_TRUE(ButtonAbsent(window, IxoNotificationCardWindow::kNext));
  Click(IxoNotificationCardWindow::kAccept);
  EXPECT_TRUE(Sent(Response(newer, "accept", "5 6")));
}

TEST_F(IxoCoordinatorNotificationCardsTest, HidingDecidesNothingAndANewCardBringsTheStackBack) {
  Show("First", "session-a");
  IxoNotificationCardWindow* window = cards_->window();
  ASSERT_NE(window, nullptr);
  Click(IxoNotificationCardWindow::kHide);
  EXPECT_TRUE(cards_->hidden());
  EXPECT_FALSE(IsWindowVisible(window->Hwnd()));
  // Hiding is recorded as "dismiss" but sends no decision, and the card stays in the stack waiting
  // for one.
  EXPECT_TRUE(services_->sent.empty());
  EXPECT_EQ(CapturedCount("dismiss"), 1u);
  EXPECT_EQ(cards_->cards().size(), 1u);
  Show("Second", "session-b");
  EXPECT_FALSE(cards_->hidden());
  EXPECT_TRUE(IsWindowVisible(window->Hwnd()));
  EXPECT_EQ(window->title(), L"Second");
}

TEST_F(IxoCoordinatorNotificationCardsTest, HiddenCardTimesOutAfterItsSeconds) {
  // Taken before the card is made, so the measured time can't come out shorter than the card's own
  // wait. The bound of 1900 leaves 100 ms below the 2 seconds for coarse clocks and timers.
  const ULONGLONG shown = GetTickCount64();
  const std::string id = Show("Quick", "session-a", 2);
  // Click first pumps for the double-click time plus 50 ms, and that comes out of the card's 2
  // seconds. A much shorter expiry could run out before the hide.
  Click(IxoNotificationCardWindow::kHide);
  ASSERT_TRUE(cards_->hidden());
  ASSERT_TRUE(PumpUntil([this] { return !services_->sent.empty(); }, 4000));
  EXPECT_GE(GetTickCount64() - shown, 1900u) << "not before its seconds ran out";
  EXPECT_TRUE(Sent(Response(id, "timeout", "3")));
  EXPECT_TRUE(cards_->cards().empty());
  // With the stack empty the hidden state is cleared as well.
  EXPECT_FALSE(cards_->hidden());
  EXPECT_EQ(CapturedCount("run") + CapturedCount("delete"), 0u) << "a timeout is no action";
}

TEST_F(IxoCoordinatorNotificationCardsTest, SixthCardEvictsTheOldestWithTimeout) {
  const std::string first = Show("1", "session-a");
  // Cards 2 to 5 fill the stack to five without a decision. They belong to session-b, so a line
  // ending in "3" after the sixth can only be about the first card.
  for (int i = 2; i <= 5; ++i) Show(std::to_string(i), "session-b");
  EXPECT_TRUE(services_->sent.empty());
  Show("6", "session-b");
  ASSERT_EQ(services_->sent.size(), 1u);
  EXPECT_TRUE(Sent(Response(first, "timeout", "3")));
  EXPECT_EQ(cards_->cards().size(), 5u);
  EXPECT_EQ(cards_->window()->title(), L"6");
}

TEST_F(IxoCoordinatorNotificationCardsTest, AnAgentWithoutConnectionsHearsNothing) {
  Show("Nobody", "session-gone");
  Click(IxoNotificationCardWindow::kAccept);
  EXPECT_TRUE(services_->sent.empty());
  // The card is gone even though there was no connection to send the answer to.
  EXPECT_TRUE(cards_->cards().empty());
}

TEST_F(IxoCoordinatorNotificationCardsTest, CardsComeBackOverTheNextWindowWhenTheirWindowCloses) {
  Show("Older", "session-a");
  // Only this card is short-lived; the older one keeps the default 60 seconds, so it is still
  // there to be shown after this one times out.
  const std::string newer = Show("Newer", "session-b", 2);
  ASSERT_NE(cards_->window(), nullptr);
  // The bare handle is kept because it can still be asked about with IsWindow after the window
  // behind it is destroyed.
  const HWND first_card = cards_->window()->Hwnd();
  engine_->CloseWindow(window_);
  ASSERT_TRUE(PumpUntil([first_card] { return !IsWindow(first_card); }));
  window_ = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "Second",
                                          "https://second.example/");
  Pump();
  ASSERT_NE(shell_->window_handle(), nullptr);
  SetWindowPos(shell_->window_handle(), HWND_TOP, 30, 30, 1000, 680, SWP_SHOWWINDOW);
  SetForegroundWindow(shell_->window_handle());
  ASSERT_TRUE(ixo_test::WaitForForeground(shell_->window_handle()));
  // The newest card runs out; the older one shows over the window now open.
  ASSERT_TRUE(PumpUntil([this] { return !services_->sent.empty(); }, 4000));
  EXPECT_TRUE(Sent(Response(newer, "timeout", "5 6")));
  // The timeout line may be seen before the next card's window is up, so the window is waited for
  // separately and fetched afresh instead of reusing one from before the close.
  ASSERT_TRUE(ixo_test::WaitForState(
      [this] { return cards_->window() && cards_->window()->Hwnd() &&
                      IsWindowVisible(cards_->window()->Hwnd()); },
      "a card window shown over the window now open"));
  IxoNotificationCardWindow* window = cards_->window();
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->Hwnd(), nullptr) << "a card window for the window now open";
  EXPECT_TRUE(IsWindowVisible(window->Hwnd()));
  EXPECT_EQ(window->owner(), shell_->window_handle());
  EXPECT_EQ(window->title(), L"Older");
}

TEST(IxoCoordinatorBuiltInCardsTest, TheProductsNeighbourSetShowsCardsOverItsShellWindow) {
  BuiltInCoordinator built;
  ASSERT_TRUE(built.started());
  const ixo_framework::WindowId window = built.engine().OpenWindowForTesting(
      ixo_framework::kUser, "Default", "Page", "https://page.test/");
  IxoHostedShell* shell = nullptr;
  ASSERT_TRUE(WaitForShellOf(built.coordinator(), window, &shell));
  ASSERT_NE(shell, nullptr);
  ASSERT_NE(shell->window_handle(), nullptr);
  SetWindowPos(shell->window_handle(), HWND_TOP, 40, 40, 1000, 680, SWP_SHOWWINDOW);
  SetForegroundWindow(shell->window_handle());
  ASSERT_TRUE(ixo_test::WaitForForeground(shell->window_handle()));
  NotificationRequest request;
  request.title = "Allow the download?";
  request.message = "report.pdf";
  request.expiresInSeconds = 30;
  const std::string id = built.coordinator().services().notification_cards().Show(request, "cap");
  ASSERT_EQ(id.rfind("agent-notification:", 0), 0u) << id;
  // This test never sees the card window's object, so it looks for the window by class name among
  // the top-level ones.
  ASSERT_TRUE(ixo_test::WaitForState([] { return FindWindowW(L"IxoNotificationCard", nullptr) != nullptr; },
                                     "the card window to be made"));
  HWND card = FindWindowW(L"IxoNotificationCard", nullptr);
  ASSERT_NE(card, nullptr);
  EXPECT_TRUE(IsWindowVisible(card));
  EXPECT_EQ(GetWindow(card, GW_OWNER), shell->window_handle());
  // Moving the window takes the card along.
  RECT before{};
  GetWindowRect(card, &before);
  // The size arguments are ignored because of SWP_NOSIZE. The window goes from (40, 40) to (90,
  // 70), so the card has to move by 50 and 30.
  SetWindowPos(shell->window_handle(), nullptr, 90, 70, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  RECT after{};
  GetWindowRect(card, &after);
  EXPECT_EQ(after.left - before.left, 50);
  EXPECT_EQ(after.top - before.top, 30);
}

}  // namespace
}  // namespace ixo_client
