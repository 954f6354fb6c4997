#include "ixo_url_rules_window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "common/ixo_edit_hint.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_url_rule_router.h"
#include "ixo_url_rules_list.h"
#include "ixo_url_rules_test_spaces.h"

namespace ixo_client {
namespace {

// Set by a timer that runs inside the discard prompt's own loop: each prompt
// window is counted once.
int g_promptsSeen = 0;
HWND g_lastPrompt = nullptr;

BOOL CALLBACK CountPrompt(HWND hwnd, LPARAM) {
  wchar_t name[32] = {};
  GetClassNameW(hwnd, name, 32);
  if (wcscmp(name, L"IxoPrompt") == 0 && IsWindowVisible(hwnd) && hwnd != g_lastPrompt) {
    g_lastPrompt = hwnd;
    ++g_promptsSeen;
    return FALSE;
  }
  return TRUE;
}

// Keeps editing: Escape in the prompt answers its cancel button.
void CALLBACK DismissPrompt(HWND, UINT, UINT_PTR, DWORD) {
  const int before = g_promptsSeen;
  EnumThreadWindows(GetCurrentThreadId(), &CountPrompt, 0);
  if (g_promptsSeen != before) ixo_test::RunXdotool(L"key Escape");
}

class UrlRulesWindowTest : public ::testing::Test, public IxoUrlRulesWindow::Host {
 protected:
  UrlRulesWindowTest() : router_(spaces_) {
    spaces_.spaces = {{"home", "Home", "p1"}, {"work", "Work", "p2"}};
    spaces_.rules.Load({{"home", "*.a.com", "", false, "ID-A"},
                        {"work", "b.com", "", false, "ID-B"},
                        {"home", "*shop*", "", true, "ID-C"}});
  }
  ~UrlRulesWindowTest() override {
    if (IxoUrlRulesWindow* window = LiveUrlRulesWindow()) DestroyWindow(window->Hwnd());
    EXPECT_TRUE(ixo_test::WaitForPostedMessages());
  }

  IxoSpaceManagerService& SpaceManager() override { return spaces_; }
  IxoUrlRuleRouterService& UrlRuleRouter() override { return router_; }
  std::string ProfileNameById(const std::string&) override { return std::string(); }
  void AddListener(IxoCoordinatorListener*) override {}
  void RemoveListener(IxoCoordinatorListener*) override {}

  IxoUrlRulesWindow* Open() {
    ShowUrlRulesWindow(*this, nullptr);
    IxoUrlRulesWindow* window = LiveUrlRulesWindow();
    if (window) {
      SetWindowPos(window->Hwnd(), HWND_TOP, 60, 40, 0, 0, SWP_NOSIZE);
      // Clicked and typed into next: in front, holding the keys, drawn.
      EXPECT_TRUE(ixo_test::WaitForForeground(window->Hwnd()));
      EXPECT_TRUE(ixo_test::WaitForPainted(window->Hwnd()));
    }
    return window;
  }

  // Real pointer input, handled by this thread's windows when they return.
  static ::testing::AssertionResult MoveTo(POINT screen) {
    return ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(screen.x) + L" " +
                                      std::to_wstring(screen.y));
  }
  static ::testing::AssertionResult ClickAt(POINT screen) {
    return ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(screen.x) + L" " +
                                      std::to_wstring(screen.y) + L" click 1");
  }
  static POINT CentreOf(HWND hwnd) {
    RECT r{};
    GetWindowRect(hwnd, &r);
    return {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  }
  static POINT InList(IxoUrlRulesWindow* window, POINT client) {
    ClientToScreen(window->list()->Hwnd(), &client);
    return client;
  }
  // Clicks a control; returns once the click and what it posted (a close)
  // are handled.
  void Click(HWND hwnd) {
    // Within the double-click time a second click on the control would be
    // the second half of a double click, not a click of its own.
    const ULONGLONG apart = lastClickAt_ + GetDoubleClickTime();
    if (hwnd == lastClicked_ && GetTickCount64() < apart) {
      ixo_test::PumpMessagesFor(static_cast<int>(apart - GetTickCount64()) + 1);
    }
    ASSERT_TRUE(ClickAt(CentreOf(hwnd)));
    lastClicked_ = hwnd;
    lastClickAt_ = GetTickCount64();
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }
  static void Type(const wchar_t* text) {
    ASSERT_TRUE(ixo_test::SendInputAndWait(std::wstring(L"type --delay 20 ") + text));
  }

  std::vector<std::string> Ids() const {
    std::vector<std::string> ids;
    for (const IxoUrlRule& rule : spaces_.rules.rules()) ids.push_back(rule.id);
    return ids;
  }
  std::vector<std::string> Hosts() const {
    std::vector<std::string> hosts;
    for (const IxoUrlRule& rule : spaces_.rules.rules()) hosts.push_back(rule.host);
    return hosts;
  }
  // Every saved rule has an id of its own that none of the loaded rules had.
  void ExpectAllNewIds() const {
    std::set<std::string> ids;
    for (const IxoUrlRule& rule : spaces_.rules.rules()) {
      EXPECT_FALSE(rule.id.empty());
      for (const char* loaded : {"ID-A", "ID-B", "ID-C"}) EXPECT_NE(rule.id, loaded);
      ids.insert(rule.id);
    }
    EXPECT_EQ(ids.size(), spaces_.rules.rules().size());
  }

  ixo_test::RulesTestSpaces spaces_;
  IxoUrlRuleRouter router_;
  HWND lastClicked_ = nullptr;
  ULONGLONG lastClickAt_ = 0;
};

TEST_F(UrlRulesWindowTest, OpensOnceWithTheRulesAsRows) {
  IxoUrlRulesWindow* window = Open();
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->list(), nullptr);
  RECT client{};
  GetClientRect(window->Hwnd(), &client);
  EXPECT_EQ(client.right, window->Scale(700));
  // The caption band lies inside the client area, above the 460 of content.
  EXPECT_EQ(client.bottom - window->CaptionHeight(), window->Scale(460));
  ASSERT_EQ(window->rows().size(), 3u);
  EXPECT_EQ(window->rows()[0].matchType, DomainSuffix);
  EXPECT_EQ(window->rows()[0].pattern, "a.com");
  EXPECT_EQ(window->rows()[2].matchType, DomainContains);
  EXPECT_TRUE(window->rows()[2].ask);
  HWND edit = window->list()->EditOfRow(window->rows()[1].id);
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(GetDlgCtrlID(edit), 1000 + window->rows()[1].id);
  // Three hit rectangles per row, named for the screen reader.
  ASSERT_EQ(window->list()->HitRects().size(), 9u);
  EXPECT_EQ(window->list()->HitRects()[3].id, 9);
  EXPECT_FALSE(window->list()->HitRects()[3].name.empty());
  ShowUrlRulesWindow(*this, nullptr);
  EXPECT_EQ(LiveUrlRulesWindow(), window);
}

TEST_F(UrlRulesWindowTest, SavingAfterEditingOneRuleGivesEveryRuleANewId) {
  IxoUrlRulesWindow* window = Open();
  ASSERT_NE(window, nullptr);
  HWND edit = window->list()->EditOfRow(window->rows()[1].id);
  Click(edit);
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key End"));
  Type(L".org");
  EXPECT_EQ(window->rows()[1].pattern, "b.com.org");
  Click(window->button(kUrlRulesSaveButton));
  EXPECT_EQ(LiveUrlRulesWindow(), nullptr);
  ASSERT_EQ(spaces_.rules.rules().size(), 3u);
  ExpectAllNewIds();
  EXPECT_EQ(spaces_.rules.rules()[1].host, "b.com.org");
  EXPECT_EQ(spaces_.rules.rules()[2].host, "*shop*");
}

TEST_F(UrlRulesWindowTest, SavingWithAnAddedRowGivesEveryRuleANewId) {
  IxoUrlRulesWindow* window = Open();
  ASSERT_NE(window, nullptr);
  Click(window->button(kUrlRulesAddButton));
  ASSERT_EQ(window->rows().size(), 4u);
  // The new row's edit has the focus.
  EXPECT_EQ(GetFocus(), window->list()->EditOfRow(window->rows()[3].id));
  Type(L"New.Example");
  Click(window->button(kUrlRulesSaveButton));
  EXPECT_EQ(LiveUrlRulesWindow(), nullptr);
  ASSERT_EQ(spaces_.rules.rules().size(), 4u);
  ExpectAllNewIds();
  EXPECT_EQ(spaces_.rules.rules()[3].host, "*.new.example");
  EXPECT_EQ(spaces_.rules.rules()[3].spaceId, "home");
}

// A new row's empty address field shows its grey hint while it has the
// keys, and loses it to the first typed letter.
TEST_F(UrlRulesWindowTest, ANewRowsEmptyFieldShowsItsHintUntilTyped) {
  IxoUrlRulesWindow* window = Open();
  ASSERT_NE(window, nullptr);
  Click(window->button(kUrlRulesAddButton));
  ASSERT_EQ(window->rows().size(), 4u);
  HWND edit = window->list()->EditOfRow(window->rows()[3].id);
  ASSERT_TRUE(edit != nullptr && GetFocus() == edit);
  const auto shows = [&] { return ixo_test::EditHintShows(edit); };
  const uint64_t until = GetTickCount64() + 4000;
  while (!shows() && GetTickCount64() < until) ixo_test::PumpMessagesFor(20);
  EXPECT_TRUE(shows()) << "no hint in the new row's field";
  RECT area{};
  GetWindowRect(window->Hwnd(), &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\url_rules_new_row_hint.png"));
  Type(L"w");
  ASSERT_EQ(GetWindowTextLengthW(edit), 1);
  const uint64_t gone = GetTickCount64() + 4000;
  while (ixo_test::EditHintInk(edit) != 0 && GetTickCount64() < gone) ixo_test::PumpMessagesFor(20);
  EXPECT_EQ(ixo_test::EditHintInk(edit), 0) << "the hint stays over the typed text";
}

TEST_F(UrlRulesWindowTest, DraggingACardReordersAndSaveWritesTheOrder) {
  IxoUrlRulesWindow* window = Open();
  ASSERT_NE(window, nullptr);
  // The card's left margin holds no field: a press there starts a drag.
  const UrlRuleRowRects first = window->list()->RowLayout(0);
  const UrlRuleRowRects last = window->list()->RowLayout(2);
  const POINT from = InList(window, {first.card.left + window->Scale(4), first.card.top + window->Scale(40)});
  const POINT to = InList(window, {last.card.left + window->Scale(4), last.card.bottom - window->Scale(4)});
  ASSERT_TRUE(MoveTo(from));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousedown 1"));
  ASSERT_TRUE(MoveTo({from.x, from.y + 20}));
  ASSERT_TRUE(MoveTo(to));
  EXPECT_TRUE(window->list()->dragging());
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
  EXPECT_FALSE(window->list()->dragging());
  ASSERT_EQ(window->rows().size(), 3u);
  EXPECT_EQ(window->rows()[2].pattern, "a.com");
  Click(window->button(kUrlRulesSaveButton));
  EXPECT_EQ(LiveUrlRulesWindow(), nullptr);
  EXPECT_EQ(Hosts(), (std::vector<std::string>{"b.com", "*shop*", "*.a.com"}));
  ExpectAllNewIds();
}

TEST_F(UrlRulesWindowTest, RemoveButtonDropsTheRowAndItsEdit) {
  IxoUrlRulesWindow* window = Open();
  ASSERT_NE(window, nullptr);
  const int removedId = window->rows()[0].id;
  const UrlRuleRowRects row = window->list()->RowLayout(0);
  ASSERT_TRUE(ClickAt(InList(window, {(row.removeButton.left + row.removeButton.right) / 2,
                                      (row.removeButton.top + row.removeButton.bottom) / 2})));
  ASSERT_EQ(window->rows().size(), 2u);
  EXPECT_EQ(window->list()->EditOfRow(removedId), nullptr);
  Click(window->button(kUrlRulesSaveButton));
  EXPECT_EQ(Hosts(), (std::vector<std::string>{"b.com", "*shop*"}));
  ExpectAllNewIds();
}

TEST_F(UrlRulesWindowTest, EachRowsRemoveButtonShowsItsGlyph) {
  ASSERT_TRUE(MoveTo({1, 1}));
  IxoUrlRulesWindow* window = Open();
  ASSERT_NE(window, nullptr);
  for (int i = 0; i < static_cast<int>(window->rows().size()); ++i) {
    SCOPED_TRACE(testing::Message() << "row " << i);
    const UrlRuleRowRects row = window->list()->RowLayout(i);
    ASSERT_FALSE(IsRectEmpty(&row.removeButton));
    RECT button = row.removeButton;
    MapWindowPoints(window->list()->Hwnd(), nullptr, reinterpret_cast<POINT*>(&button), 2);
    // Ink on the card: pixels of the button far from the card's colour at
    // the button's corner.
    int ink = 0;
    EXPECT_TRUE(ixo_test::PumpMessagesUntil(
        [&] {
          ink = ixo_test::InkPixels(button, POINT{button.left, button.top}, 90);
          return ink >= 10;
        },
        4000))
        << ink << " pixels of the glyph";
  }
  RECT area{};
  GetWindowRect(window->Hwnd(), &area);
  ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\url_rules_remove_buttons.png");
}

TEST_F(UrlRulesWindowTest, AnInvalidRowBlocksSavingUntilItChanges) {
  IxoUrlRulesWindow* window = Open();
  ASSERT_NE(window, nullptr);
  Click(window->button(kUrlRulesAddButton));
  const int revision = spaces_.rules.revision();
  Click(window->button(kUrlRulesSaveButton));
  ASSERT_EQ(LiveUrlRulesWindow(), window);
  ASSERT_EQ(window->rows().size(), 4u);
  EXPECT_TRUE(window->rows()[3].invalid);
  EXPECT_FALSE(window->rows()[0].invalid);
  EXPECT_EQ(spaces_.rules.revision(), revision);
  EXPECT_EQ(GetFocus(), window->list()->EditOfRow(window->rows()[3].id));
  RedrawWindow(window->Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  ASSERT_TRUE(ixo_test::WaitForPainted(window->Hwnd()));
  RECT area{};
  GetWindowRect(window->Hwnd(), &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\url_rules_invalid_row.png"));
  // Typing into the marked row clears its mark at once.
  Type(L"c.com");
  EXPECT_FALSE(window->rows()[3].invalid);
  Click(window->button(kUrlRulesSaveButton));
  EXPECT_EQ(LiveUrlRulesWindow(), nullptr);
  ASSERT_EQ(spaces_.rules.rules().size(), 4u);
  EXPECT_EQ(spaces_.rules.rules()[3].host, "*.c.com");
}

TEST(UrlRulesListLayoutTest, VisibleRowsAreThoseWhoseCardsMeetTheView) {
  // 96 dpi: cards at 12 + 90 i, 84 high.
  const struct {
    int rows, scroll, height;
    int first, end;
  } kCases[] = {
      {0, 0, 400, 0, 0},        {3, 0, 400, 0, 3},       {20000, 0, 400, 0, 5},
      {20000, 95, 400, 0, 6},   {20000, 96, 400, 1, 6},  {20000, 900, 400, 9, 15},
      {20000, 1799910, 400, 19998, 20000},              {10, 0, 0, 0, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.rows << " " << c.scroll << " " << c.height);
    const UrlRuleRowRange range = VisibleUrlRuleRows(c.rows, c.scroll, c.height, 96);
    EXPECT_EQ(range.first, c.first);
    EXPECT_EQ(range.end, c.end);
    // Every row outside the range is out of view, every row inside meets it.
    for (int i = std::max(0, range.first - 2); i < std::min(c.rows, range.end + 2); ++i) {
      const UrlRuleRowRects r = ComputeUrlRuleRowRects(i, 700, c.scroll, 96);
      const bool meets = r.card.bottom > 0 && r.card.top < c.height;
      EXPECT_EQ(i >= range.first && i < range.end, meets) << i;
    }
  }
}

TEST_F(UrlRulesWindowTest, EveryRowKeepsItsEditAtItsPlaceWhileTheWheelScrolls) {
  constexpr int kRules = 40;
  std::vector<IxoUrlRule> many;
  for (int i = 0; i < kRules; ++i) {
    many.push_back({i % 2 ? "home" : "work", "site" + std::to_string(i) + ".example", "", false,
                    "ID-" + std::to_string(i)});
  }
  spaces_.rules.Load(many);
  IxoUrlRulesWindow* window = Open();
  ASSERT_NE(window, nullptr);
  IxoUrlRulesList* list = window->list();
  ASSERT_EQ(window->rows().size(), static_cast<size_t>(kRules));
  RECT client{};
  GetClientRect(list->Hwnd(), &client);
  ASSERT_GT(list->RowLayout(kRules - 1).card.top, client.bottom) << "the last row starts in view";

  // Type into the first row, then wheel it out of view with the real wheel.
  SetForegroundWindow(window->Hwnd());
  Click(list->EditOfRow(window->rows()[0].id));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key End shift+Home"));
  Type(L"typed.example");
  EXPECT_EQ(window->rows()[0].pattern, "typed.example");
  // Over a card's margin, where no edit lies.
  ASSERT_TRUE(MoveTo(InList(window, {list->RowLayout(1).card.left + window->Scale(4), client.bottom / 2})));
  for (int step = 0; step < 12; ++step) ASSERT_TRUE(ixo_test::SendInputAndWait(L"click 5"));
  int scrolled = list->scroll_offset();
  EXPECT_EQ(scrolled, 12 * window->Scale(48));
  // Over a row's text field the wheel still scrolls the list.
  HWND field = list->EditOfRow(window->rows()[static_cast<size_t>(
      VisibleUrlRuleRows(kRules, scrolled, client.bottom, window->dpi()).first + 1)].id);
  ASSERT_NE(field, nullptr);
  ASSERT_TRUE(MoveTo(CentreOf(field)));
  for (int step = 0; step < 3; ++step) ASSERT_TRUE(ixo_test::SendInputAndWait(L"click 5"));
  EXPECT_EQ(list->scroll_offset(), scrolled + 3 * window->Scale(48));
  scrolled = list->scroll_offset();
  EXPECT_GT(scrolled, window->Scale(kUrlRuleRowPitch) * 2);

  // Every row, in view or not, has its edit with its text at its row's place,
  // and its three buttons.
  for (int i = 0; i < kRules; ++i) {
    SCOPED_TRACE(i);
    HWND edit = list->EditOfRow(window->rows()[static_cast<size_t>(i)].id);
    ASSERT_NE(edit, nullptr);
    wchar_t text[64] = {};
    GetWindowTextW(edit, text, 64);
    EXPECT_EQ(text, i == 0 ? std::wstring(L"typed.example")
                           : L"site" + std::to_wstring(i) + L".example");
    RECT placed{};
    GetWindowRect(edit, &placed);
    MapWindowPoints(nullptr, list->Hwnd(), reinterpret_cast<POINT*>(&placed), 2);
    const RECT want = list->RowLayout(i).patternEdit;
    EXPECT_EQ(placed.top, want.top);
    EXPECT_EQ(placed.left, want.left);
    for (int action = 1; action <= 3; ++action) {
      EXPECT_NE(list->FindHitRect(4 * (i + 1) + action), nullptr) << action;
    }
  }
  RedrawWindow(window->Hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  ASSERT_TRUE(ixo_test::WaitForPainted(window->Hwnd()));
  RECT area{};
  GetWindowRect(window->Hwnd(), &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\url_rules_many_scrolled.png"));
  // Saving keeps the typed text and every rule in order, each with a new id.
  Click(window->button(kUrlRulesSaveButton));
  EXPECT_EQ(LiveUrlRulesWindow(), nullptr);
  ASSERT_EQ(spaces_.rules.rules().size(), static_cast<size_t>(kRules));
  EXPECT_EQ(spaces_.rules.rules()[0].host, "typed.example");
  EXPECT_NE(spaces_.rules.rules()[0].id, "ID-0");
  EXPECT_FALSE(spaces_.rules.rules()[0].id.empty());
  EXPECT_EQ(spaces_.rules.rules()[kRules - 1].host, "site39.example");
}

// Another device saved its whole list while the editor was open: its rules
// came back under new ids, one of them new. The save keeps the new one and
// does not bring the shown rules back a second time.
TEST_F(UrlRulesWindowTest, SavingAfterAnotherDeviceSavedKeepsEachRuleOnce) {
  IxoUrlRulesWindow* window = Open();
  ASSERT_NE(window, nullptr);
  auto pump_until = [](const std::function<bool()>& done) {
    const ULONGLONG until = GetTickCount64() + 5000;
    while (!done() && GetTickCount64() < until) ixo_test::PumpMessagesFor(20);
    return done();
  };
  spaces_.rules.Load({{"home", "*.a.com", "", false, "ID-A2"},
                      {"work", "b.com", "", false, "ID-B2"},
                      {"home", "*shop*", "", true, "ID-C2"},
                      {"work", "new.com", "", false, "ID-D"}});
  HWND edit = window->list()->EditOfRow(window->rows()[1].id);
  ASSERT_TRUE(ClickAt(CentreOf(edit)));
  ASSERT_TRUE(pump_until([&] { return GetFocus() == edit; }));
  ASSERT_TRUE(ixo_test::RunXdotool(L"key End type --delay 20 .org"));
  ASSERT_TRUE(pump_until([&] {
    wchar_t text[64] = {};
    GetWindowTextW(edit, text, 64);
    return std::wstring(text) == L"b.com.org";
  }));
  ASSERT_TRUE(ClickAt(CentreOf(window->button(kUrlRulesSaveButton))));
  ASSERT_TRUE(pump_until([] { return LiveUrlRulesWindow() == nullptr; }));
  EXPECT_EQ(Hosts(), (std::vector<std::string>{"*.a.com", "b.com.org", "*shop*", "new.com"}));
  EXPECT_EQ(spaces_.rules.rules().back().id, "ID-D");
}

TEST_F(UrlRulesWindowTest, DiscardPromptOnlyWhenSomethingChanged) {
  IxoUrlRulesWindow* window = Open();
  ASSERT_NE(window, nullptr);
  g_promptsSeen = 0;
  const UINT_PTR timer = SetTimer(nullptr, 0, 100, &DismissPrompt);
  // Unchanged: Escape in a pattern edit closes at once.
  Click(window->list()->EditOfRow(window->rows()[0].id));
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key Escape"));
  // The close it posts, or the prompt it should not open, handled.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(LiveUrlRulesWindow(), nullptr);
  EXPECT_EQ(g_promptsSeen, 0);

  // Changed: Cancel asks; Escape in the prompt keeps the window and its edit.
  window = Open();
  ASSERT_NE(window, nullptr);
  Click(window->list()->EditOfRow(window->rows()[0].id));
  Type(L"x");
  // The prompt's loop runs inside the click's handling; its timer answers it.
  Click(window->button(kUrlRulesCancelButton));
  EXPECT_EQ(g_promptsSeen, 1);
  ASSERT_EQ(LiveUrlRulesWindow(), window);
  EXPECT_NE(window->rows()[0].pattern, "a.com");
  // A forced close never asks.
  CloseUrlRulesWindow();
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(LiveUrlRulesWindow(), nullptr);
  EXPECT_EQ(g_promptsSeen, 1);
  KillTimer(nullptr, timer);
  EXPECT_EQ(Ids(), (std::vector<std::string>{"ID-A", "ID-B", "ID-C"}));
  EXPECT_EQ(spaces_.rules.rules()[0].host, "*.a.com");
}

}  // namespace
}  // namespace ixo_client
