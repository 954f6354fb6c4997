// A shell window the coordinator made goes behind the sign-in gate while one
// of its own pop-ups is up under real input (xdotool): the tab card, the tab
// switcher held open by Ctrl, the popovers of its buttons, its standalone
// Library, a download's card, the toast of a clear and another toast, an
// agent's question card and its hand-off question, a folder's preview under
// the pointer, a press held on a tab row. Each leaves the screen with the
// window and chooses nothing in the hidden window.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/ixo_state_waits.h"
#include "ixo_coordinator_real_shell_fixture.h"
#include "ixo_archive_popover.h"
#include "ixo_downloads_popover.h"
#include "ixo_drag_image.h"
#include "ixo_extensions_popover.h"
#include "ixo_folder_preview_window.h"
#include "ixo_handoff_prompt.h"
#include "ixo_library_overlay.h"
#include "ixo_library_window.h"
#include "ixo_living_download.h"
#include "ixo_living_downloads.h"
#include "ixo_notification_cards.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sign_out_inside_menu.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_tab_preview.h"
#include "ixo_tab_switch.h"
#include "ixo_toast.h"

namespace ixo_client {
namespace {

HWND Shown(HWND window) { return window && IsWindow(window) && IsWindowVisible(window) ? window : nullptr; }

template <typename Popover>
HWND OpenPopover() {
  return Popover::Current() ? Popover::Current()->Hwnd() : nullptr;
}

enum class GatePopup {
  kTabCard,
  kTabSwitcher,
  kButtonsPopover,
  kLibraryWindow,
  kLivingDownload,
  kClearToast,
  kToast,
  kAgentCard,
  kAgentHandoff,
  kFolderPreview
};
struct GatePopupCase {
  const char* name;
  GatePopup popup;
  // A popover: the button that opens it and its open window.
  RECT IxoShellLayout::*button = nullptr;
  HWND (*open)() = nullptr;
  // Gone by the time the sign-out returns, before the window's next timer.
  bool atOnce = false;
};

class CoordinatorGatePopupsTest : public IxoCoordinatorRealShellTest,
                                  public ::testing::WithParamInterface<GatePopupCase> {
 protected:
  void SetUp() override {
    IxoCoordinatorRealShellTest::SetUp();
    MakeShell();
  }
  void TearDown() override {
    (void)ixo_test::RunXdotool(L"keyup ctrl");
    (void)ixo_test::RunXdotool(L"mousemove 1 1");
    CloseTabSwitcher();
    CloseLibraryOverlay();
    if (IxoLibraryWindow* library = ActiveLibraryWindow()) DestroyWindow(library->Hwnd());
    if (AgentHandoffPrompt* prompt = CurrentHandoffPrompt()) prompt->Destroy();
    cards_.reset();
    IxoCoordinatorRealShellTest::TearDown();
  }
  // The Library opened with its chord, then its rail's button, as a person
  // opens the standalone window.
  void OpenLibraryWindowByHand() {
    ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+l"));
    const auto overlay = [&]() -> LibraryOverlay* {
      LibraryOverlay* open = ActiveLibraryOverlay();
      return open && open->shell() == shell_ && open->view() && !open->animating() ? open : nullptr;
    };
    ASSERT_TRUE(PumpUntil([&] { return overlay() != nullptr; }, 5000)) << "the shortcut opened the Library";
    RECT button = overlay()->view()->open_window_rect();
    ASSERT_FALSE(IsRectEmpty(&button));
    MapWindowPoints(overlay()->view()->Hwnd(), shell_->window_handle(),
                    reinterpret_cast<POINT*>(&button), 2);
    const POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(centre) + L" click 1"));
    ASSERT_TRUE(PumpUntil([] { return ActiveLibraryWindow() && Shown(ActiveLibraryWindow()->Hwnd()); }, 5000))
        << "the rail's button opened the standalone Library";
    ASSERT_NE(ActiveLibraryWindow()->view(), nullptr);
  }
  // A hit rectangle of the standalone Library's view, on the screen.
  static RECT LibraryHitOnScreen(LibraryHitKind kind, int card, int item) {
    LibraryView* view = ActiveLibraryWindow() ? ActiveLibraryWindow()->view() : nullptr;
    if (!view) return {};
    for (const HitRect& hit : view->HitRects()) {
      if (hit.id != LibraryHitId(kind, card, item)) continue;
      RECT r = hit.bounds;
      MapWindowPoints(view->Hwnd(), nullptr, reinterpret_cast<POINT*>(&r), 2);
      return r;
    }
    return {};
  }
  static std::wstring Centre(const RECT& r) {
    return std::to_wstring((r.left + r.right) / 2) + L" " + std::to_wstring((r.top + r.bottom) / 2);
  }
  // The screen rectangle of the tab's own row; empty until it is laid out.
  RECT TabRowOnScreen(ixo_framework::TabId tab) {
    RECT r{};
    for (const SidebarTabRow& row : shell_->hosts()->sidebar_view()->TabRows()) {
      if (row.split < 0 && !row.panes.empty() && row.panes.front().tabId == tab) r = row.rect;
    }
    MapWindowPoints(shell_->window_handle(), nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
  }
  bool Laid(ixo_framework::TabId tab) {
    const RECT r = TabRowOnScreen(tab);
    return !IsRectEmpty(&r);
  }
  // Each tab made active in turn, as a person visits them; the last stays.
  void Visit(const std::vector<ixo_framework::TabId>& tabs) {
    for (ixo_framework::TabId tab : tabs) {
      ASSERT_TRUE(engine_->ActivateTab(window_, tab));
      Sync();
      ASSERT_TRUE(PumpUntil([&] {
        for (ixo_framework::TabId other : tabs)
          if (other != tab && shell_->TabLastActiveTick(other) >= shell_->TabLastActiveTick(tab))
            return false;
        return true;
      })) << "tab " << tab << " the most recent";
    }
  }
  // An agent's yes-or-no card, through the cards with the coordinator's
  // callbacks; its window, or null while none shows.
  HWND AskAgentQuestion(const std::string& title) {
    if (!cards_) cards_ = std::make_unique<IxoNotificationCards>(services_->cards);
    NotificationRequest request;
    request.title = title;
    request.message = "The agent asks: " + title;
    request.expiresInSeconds = 60;
    EXPECT_FALSE(cards_->Show(request, "session-a").empty());
    EXPECT_TRUE(ixo_test::WaitForPostedMessages());
    IxoNotificationCardWindow* card = cards_->window();
    return card ? Shown(card->Hwnd()) : nullptr;
  }
  std::unique_ptr<IxoNotificationCards> cards_;
};

// Signed out through the coordinator with a pop-up of the window up: it goes
// with the window, and the keys or the pointer that held it change nothing
// there afterwards.
TEST_P(CoordinatorGatePopupsTest, ASignOutTakesTheWindowsPopupAwayWithNothingChosen) {
  const GatePopupCase& c = GetParam();
  const ixo_framework::TabId first = ActiveTab();
  const ixo_framework::TabId second = OpenTab("https://second.example/");
  const ixo_framework::TabId third = OpenTab("https://third.example/");
  ASSERT_TRUE(PumpUntil([&] { return Laid(first) && Laid(second) && Laid(third); }));
  ASSERT_NO_FATAL_FAILURE(Visit({first, second, third}));
  HWND popup = nullptr;
  switch (c.popup) {
    case GatePopup::kTabCard: {
      const RECT row = TabRowOnScreen(second);
      ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(row.left + (row.right - row.left) / 3) +
                                       L" " + std::to_wstring((row.top + row.bottom) / 2)));
      ASSERT_TRUE(PumpUntil([&] { return Shown(FindWindowW(kTabPreviewClass, nullptr)) != nullptr; }, 5000))
          << "the row's card shows";
      popup = FindWindowW(kTabPreviewClass, nullptr);
      break;
    }
    case GatePopup::kTabSwitcher:
      ASSERT_TRUE(ixo_test::RunXdotool(L"keydown ctrl key Tab"));
      ASSERT_TRUE(PumpUntil([] { return OpenTabSwitcher() && OpenTabSwitcher()->shown(); }, 10000))
          << "held, the switcher shows";
      popup = OpenTabSwitcher()->Hwnd();
      break;
    case GatePopup::kButtonsPopover: {
      // The archive's button is in the sidebar's bottom bar only when asked for.
      coordinator_->preferences().SetBottomBarShows(kBottomBarArchive, true);
      Sync();
      const RECT button = shell_->hosts()->ComputeLayout(false).*c.button;
      ASSERT_FALSE(IsRectEmpty(&button));
      const POINT centre{(button.left + button.right) / 2, (button.top + button.bottom) / 2};
      ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(centre) + L" click 1"));
      ASSERT_TRUE(PumpUntil([&] { return Shown(c.open()) != nullptr; }, 5000)) << "the button's popover opened";
      popup = c.open();
      break;
    }
    case GatePopup::kLibraryWindow:
      // It has no owner: hiding the shell window leaves it where it is.
      ASSERT_NO_FATAL_FAILURE(OpenLibraryWindowByHand());
      popup = ActiveLibraryWindow()->Hwnd();
      break;
    case GatePopup::kLivingDownload: {
      // The watch's first reading sets what is old; the download comes after it.
      ASSERT_TRUE(PumpUntil([&] { return shell_->living_downloads() != nullptr; }, 5000))
          << "the window never read its downloads";
      engine_->SetDownloadsJsonForTesting(
          window_, R"([{"id":7,"name":"report.pdf","state":"in_progress","received":10,"total":100}])");
      const auto card = [&]() -> HWND {
        IxoLivingDownloads* living = shell_->living_downloads();
        IxoLivingDownload* one = living ? living->WindowOf(7) : nullptr;
        return one ? Shown(one->Hwnd()) : nullptr;
      };
      ASSERT_TRUE(PumpUntil([&] { return card() != nullptr; }, 5000)) << "the download got no card";
      popup = card();
      break;
    }
    case GatePopup::kClearToast:
      // Its button undoes the clear in the window.
      ASSERT_TRUE(PumpUntil([&] { return coordinator_->tab_clearing().CanClearTabs(window_); }))
          << "the window's tabs clearable";
      ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+shift+k"));
      ASSERT_TRUE(PumpUntil([] { return CurrentToast() && Shown(CurrentToast()->Hwnd()); }, 5000))
          << "the clear showed its toast";
      ASSERT_EQ(GetWindow(CurrentToast()->Hwnd(), GW_OWNER), shell_->window_handle());
      ASSERT_TRUE(CurrentToast()->has_action_button());
      popup = CurrentToast()->Hwnd();
      break;
    case GatePopup::kToast:
      // The link copied with the window's own shortcut, which says so in a toast.
      ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+shift+c"));
      ASSERT_TRUE(PumpUntil([] { return CurrentToast() && Shown(CurrentToast()->Hwnd()); }, 5000))
          << "the copy showed no toast";
      popup = CurrentToast()->Hwnd();
      break;
    case GatePopup::kAgentCard:
      services_->agent_connections["session-a"] = {3};
      popup = AskAgentQuestion("Allow the download?");
      ASSERT_NE(popup, nullptr) << "the card did not show over the window";
      ASSERT_EQ(GetWindow(popup, GW_OWNER), shell_->window_handle());
      break;
    case GatePopup::kFolderPreview: {
      // A folder of the Space with a bookmark in it, its row hovered until the
      // preview shows, then the pointer resting on the preview's bookmark.
      SidebarModelHost* rows = shell_->params().sidebar_model;
      ASSERT_NE(rows, nullptr);
      const std::string space = shell_->CurrentSpaceId();
      const std::string folder = rows->AddBookmarkToSpace(space, "", "Trips", "", true);
      ASSERT_FALSE(folder.empty());
      ASSERT_FALSE(rows->AddBookmarkToSpace(space, folder, "Hotel", "https://hotel.example/", false).empty());
      shell_->InvalidateModel();
      RECT row{};
      ASSERT_TRUE(PumpUntil([&] {
        for (const SidebarItemRow& item : shell_->hosts()->sidebar_view()->BookmarkRows())
          if (item.itemId == folder) row = item.rect;
        return row.left < row.right;
      })) << "the sidebar lists no folder";
      MapWindowPoints(shell_->window_handle(), nullptr, reinterpret_cast<POINT*>(&row), 2);
      const int y = (row.top + row.bottom) / 2;
      ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(row.left + 30) + L" " + std::to_wstring(y)));
      ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(row.left + 40) + L" " + std::to_wstring(y)));
      FolderPreviewController* preview = nullptr;
      ASSERT_TRUE(PumpUntil([&] {
        preview = shell_->hosts()->folder_preview();
        return preview && preview->IsOpen() && !preview->open()->HitRects().empty();
      })) << "the folder's preview did not open";
      popup = preview->open()->Hwnd();
      const HitRect* hotel = nullptr;
      for (const HitRect& hit : preview->open()->HitRects())
        if (hit.name.find(L"Hotel") != std::wstring::npos) hotel = &hit;
      ASSERT_NE(hotel, nullptr) << "the preview lists no bookmark";
      POINT on{(hotel->bounds.left + hotel->bounds.right) / 2, (hotel->bounds.top + hotel->bounds.bottom) / 2};
      ClientToScreen(popup, &on);
      ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + At(on)));
      ASSERT_TRUE(ixo_test::WaitForPostedMessages());
      break;
    }
    case GatePopup::kAgentHandoff:
      // An agent hands its task to the user, asking over the user's window.
      coordinator_->agents().ShowHandoffPrompt("gate-task", "Please take over");
      ASSERT_TRUE(PumpUntil([] { return CurrentHandoffPrompt() && Shown(CurrentHandoffPrompt()->Hwnd()); }, 5000))
          << "the hand-off question did not show";
      popup = CurrentHandoffPrompt()->Hwnd();
      ASSERT_EQ(GetWindow(popup, GW_OWNER), shell_->window_handle());
      break;
  }
  ASSERT_TRUE(Shown(popup));
  const ixo_framework::TabId active = ActiveTab();
  const size_t tabs = Engine().tabs.size();

  coordinator_->SignOut();
  ASSERT_EQ(coordinator_->access_mode(), 0);
  if (c.atOnce) {
    EXPECT_FALSE(Shown(popup)) << c.name << " stayed over the gate until a later tick";
  }
  ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(shell_->window_handle()); }, 5000))
      << "the window stayed out";
  EXPECT_TRUE(PumpUntil([&] { return !Shown(popup); }, 5000)) << c.name << " stayed over the gate";
  if (c.popup == GatePopup::kTabSwitcher) {
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"keyup ctrl"));
    EXPECT_TRUE(PumpUntil([] { return OpenTabSwitcher() == nullptr; }, 5000));
  }
  if (c.popup == GatePopup::kAgentCard) {
    // A question asked at the gate waits unseen too, as with no window shown.
    EXPECT_EQ(AskAgentQuestion("Open the report?"), nullptr) << "a card showed over the gate";
    EXPECT_FALSE(Shown(FindWindowW(L"IxoNotificationCard", nullptr)));
    const auto queued = [&](const std::wstring& title) {
      for (const NotificationCard& card : cards_->cards())
        if (card.title == title) return true;
      return false;
    };
    EXPECT_TRUE(queued(L"Allow the download?")) << "the first question was dropped";
    EXPECT_TRUE(queued(L"Open the report?")) << "the question at the gate was dropped";
  }
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(ActiveTab(), active) << "the hidden window switched its tab";
  EXPECT_EQ(Engine().tabs.size(), tabs) << "the hidden window's tabs changed";
}

using CoordinatorGatePressTest = CoordinatorGatePopupsTest;

// Signed out while the button is held on a tab row, before the press became a
// drag: the hand moving on with the button held starts no drag in the hidden
// window (no picture over the gate), and the release activates and moves
// nothing there.
TEST_F(CoordinatorGatePressTest, ASignOutDuringAPressOnATabRowLeavesNothingToDragOrClick) {
  const ixo_framework::TabId first = ActiveTab();
  const ixo_framework::TabId second = OpenTab("https://second.example/");
  const ixo_framework::TabId third = OpenTab("https://third.example/");
  ASSERT_TRUE(PumpUntil([&] { return Laid(first) && Laid(second) && Laid(third); }));
  ASSERT_NO_FATAL_FAILURE(Visit({first, second, third}));
  auto order = [&] {
    std::vector<ixo_framework::TabId> ids;
    for (const auto& tab : Engine().tabs) ids.push_back(tab.id);
    return ids;
  };
  const std::vector<ixo_framework::TabId> before = order();
  IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
  const RECT row = TabRowOnScreen(first);
  const POINT press{(row.left + row.right) / 2, (row.top + row.bottom) / 2};
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(press.x) + L" " +
                                         std::to_wstring(press.y) + L" mousedown 1"));
  ASSERT_TRUE(PumpUntil([&] { return view->PressDragPending(); }, 5000)) << "the press took the row";
  ASSERT_FALSE(view->IsDragActive());

  coordinator_->SignOut();
  ASSERT_EQ(coordinator_->access_mode(), 0);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(shell_->window_handle()); }, 5000))
      << "the window stayed out";
  for (int step = 1; step <= 4; ++step) {
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(press.x) + L" " +
                                           std::to_wstring(press.y - 10 * step)));
  }
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(view->PressDragPending());
  EXPECT_FALSE(view->IsDragActive()) << "the press became a drag behind the gate";
  EXPECT_FALSE(IsDragImageLive()) << "a drag picture over the gate";
  EXPECT_NE(GetCapture(), shell_->window_handle());
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"mouseup 1"));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(ActiveTab(), third) << "the release activated the pressed row";
  EXPECT_EQ(order(), before) << "the release moved the row";
}

// Alt+F4 on the window, whose close the engine then refuses, with the
// sign-out coming while it closes: left open behind the gate, the window goes
// out of sight rather than stay over it, and the next grant brings it back.
TEST_F(CoordinatorGatePressTest, AWindowClosingAtTheSignOutWhoseCloseIsRefusedWaitsBehindTheGate) {
  std::string error;
  ASSERT_TRUE(engine_->RunControlCommand(
      R"({"cmd":"setCloseBehaviour","window":)" + std::to_string(window_) + R"(,"mode":"refuse"})", &error))
      << error;
  const HWND hwnd = shell_->window_handle();
  Keys(L"alt+F4");
  ASSERT_TRUE(PumpUntil([&] { return shell_->closing(); }, 5000)) << "Alt+F4 started no close";
  ASSERT_TRUE(IsWindowVisible(hwnd));

  coordinator_->SignOut();
  ASSERT_EQ(coordinator_->access_mode(), 0);
  ASSERT_TRUE(PumpUntil([&] { return !shell_->closing(); }, 15000)) << "the refusal never came back";
  EXPECT_TRUE(PumpUntil([&] { return !IsWindowVisible(hwnd); }, 5000))
      << "the window left open stayed over the gate";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(IsWindowVisible(hwnd)) << "the window came back over the gate";

  coordinator_->GrantAccess(1);
  EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(hwnd) != FALSE; }, 5000))
      << "the grant did not bring the window back";
}

// Signed out from inside the menu of a card of the standalone Library, where
// an account event may arrive: the menu ends with nothing chosen, and the
// Library goes with the window behind the gate.
TEST_F(CoordinatorGatePressTest, ASignOutInsideTheStandaloneLibrarysMenuEndsItAndTheLibrary) {
  ASSERT_NO_FATAL_FAILURE(OpenLibraryWindowByHand());
  const HWND library = ActiveLibraryWindow()->Hwnd();
  LibraryView* view = ActiveLibraryWindow()->view();
  if (view->section() != kLibrarySpaces) {
    const RECT rail = LibraryHitOnScreen(LibraryHitKind::kNavSpaces, 0, 0);
    ASSERT_FALSE(IsRectEmpty(&rail));
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + Centre(rail) + L" click 1"));
    ASSERT_TRUE(PumpUntil([&] { return view->section() == kLibrarySpaces; }, 5000))
        << "the rail's click showed the Spaces";
  }
  ASSERT_TRUE(PumpUntil([&] { return !view->cards().empty(); }, 5000)) << "no card of a Space";
  const RECT more = LibraryHitOnScreen(LibraryHitKind::kMoreActions, 0, 0);
  ASSERT_FALSE(IsRectEmpty(&more));
  const std::vector<LocalStoreSpace> before = coordinator_->local_store().Spaces();

  ArmSignOutInsideMenu(coordinator_.get());
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + Centre(more) + L" click 1"));
  const bool ran = PumpUntil([] { return g_sign_out_run.signedOut && g_sign_out_run.timer == 0; }, 20000);
  const SignOutInsideMenuRun run = g_sign_out_run;
  DisarmSignOutInsideMenu();
  ASSERT_TRUE(ran) << "the card's menu did not open and close";
  ASSERT_EQ(coordinator_->access_mode(), 0);
  EXPECT_FALSE(run.stayedOpen) << "the card's menu stayed open over the gate";
  EXPECT_FALSE(IsWindowVisible(shell_->window_handle()));
  EXPECT_TRUE(PumpUntil([&] { return !Shown(library); }, 5000)) << "the Library stayed over the gate";
  EXPECT_EQ(ActiveLibraryWindow(), nullptr);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  std::vector<std::string> names, namesBefore;
  for (const LocalStoreSpace& space : coordinator_->local_store().Spaces()) names.push_back(space.name);
  for (const LocalStoreSpace& space : before) namesBefore.push_back(space.name);
  EXPECT_EQ(names, namesBefore) << "the menu acted on a Space";
}

INSTANTIATE_TEST_SUITE_P(
    Popups, CoordinatorGatePopupsTest,
    ::testing::Values(GatePopupCase{"TabCard", GatePopup::kTabCard},
                      GatePopupCase{"TabSwitcher", GatePopup::kTabSwitcher},
                      GatePopupCase{"ExtensionsPopover", GatePopup::kButtonsPopover,
                                    &IxoShellLayout::extensions, &OpenPopover<IxoExtensionsPopover>},
                      GatePopupCase{"DownloadsPopover", GatePopup::kButtonsPopover,
                                    &IxoShellLayout::downloads, &OpenPopover<IxoDownloadsPopover>},
                      GatePopupCase{"ArchivePopover", GatePopup::kButtonsPopover,
                                    &IxoShellLayout::archive, &OpenPopover<IxoArchivePopover>},
                      GatePopupCase{"LibraryWindow", GatePopup::kLibraryWindow, nullptr, nullptr, true},
                      GatePopupCase{"LivingDownload", GatePopup::kLivingDownload, nullptr, nullptr, true},
                      GatePopupCase{"ClearToast", GatePopup::kClearToast, nullptr, nullptr, true},
                      GatePopupCase{"Toast", GatePopup::kToast, nullptr, nullptr, true},
                      GatePopupCase{"AgentCard", GatePopup::kAgentCard, nullptr, nullptr, true},
                      GatePopupCase{"AgentHandoff", GatePopup::kAgentHandoff, nullptr, nullptr, true},
                      GatePopupCase{"FolderPreview", GatePopup::kFolderPreview, nullptr, nullptr, true}),
    [](const ::testing::TestParamInfo<GatePopupCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace ixo_client
