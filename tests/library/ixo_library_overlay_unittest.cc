// The Library over a shell window the coordinator made on the stand-in
// engine: Ctrl+Shift+L pressed with xdotool opens it on the downloads the
// engine reports for the window's profile, typing into its search field
// filters them, Escape clears the search and then closes it; the
// coordinator's Library request opens the Spaces section with the real Space
// manager's Spaces, pinned tabs and bookmarks, and a click on the dimmed
// area closes it; the shortcut in a second window moves the Library there.
// Screenshots of both sections.
#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_test_util.h"
#include "coordinator/ixo_coordinator_shell_window_fixture.h"
#include "ixo_i18n.h"
#include "ixo_layered.h"
#include "ixo_library_overlay.h"
#include "ixo_library_window.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_space_manager.h"
#include "ixo_space_theme.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

std::wstring At(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }
POINT Middle(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

bool PumpUntil(const std::function<bool()>& done, int ms) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return done();
}

std::string DownloadJson(int id, const std::string& name, const std::string& url,
                         const std::string& state, int64_t endTime, double received,
                         double total) {
  return "{\"id\":" + std::to_string(id) + ",\"name\":\"" + name + "\",\"host\":\"files.test\"," +
         "\"path\":\"C:\\\\Downloads\\\\" + name + "\",\"url\":\"" + url + "\",\"state\":\"" +
         state + "\",\"exists\":true,\"received\":" + std::to_string(received) +
         ",\"total\":" + std::to_string(total) + ",\"speed\":2048,\"endTime\":" +
         std::to_string(endTime) + ",\"danger\":\"normal\"}";
}

class LibraryOverlayTest : public CoordinatorWorkShellTest {
 protected:
  void SetUp() override {
    CoordinatorWorkShellTest::SetUp();
    if (HasFatalFailure()) return;
    IxoSpace travel;
    travel.name = "Travel";
    travel.profileId = "Profile 2";
    travel_ = manager_->AddRestoredSpace(travel);
    ASSERT_FALSE(travel_.empty());
  }
  std::string travel_;
  void TearDown() override { CloseLibraryOverlay(); }

  // Real input, returned once this thread has handled it.
  void Input(const std::wstring& xdotool) { ASSERT_TRUE(ixo_test::SendInputAndWait(xdotool)); }
  void Click(HWND window, POINT client) {
    ClientToScreen(window, &client);
    Input(L"mousemove " + At(client) + L" click 1");
  }
  LibraryView* View() {
    LibraryOverlay* overlay = ActiveLibraryOverlay();
    return overlay && overlay->shell() == shell_ ? overlay->view() : nullptr;
  }
  // The Library is open and its opening zoom has ended.
  bool Opened() { return View() != nullptr && !ActiveLibraryOverlay()->animating(); }
  std::vector<std::wstring> VisibleNames() {
    std::vector<std::wstring> out;
    if (LibraryView* v = View()) {
      for (size_t i : v->visible()) out.push_back(v->records()[i].name);
    }
    return out;
  }
  void Screenshot(const std::wstring& name) {
    ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
    RECT area{};
    GetWindowRect(hwnd_, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }

};

TEST_F(LibraryOverlayTest, ShortcutOpensDownloadsSearchFiltersAndEscapeCloses) {
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  engine_->SetDownloadsJsonForTesting(
      window_,
      "[" + DownloadJson(1, "quarterly-report.pdf", "https://files.test/q.pdf", "complete", now - 60, 5e5, 5e5) +
          "," + DownloadJson(2, "ubuntu.iso", "https://mirror.test/ubuntu.iso", "in_progress", 0, 3e8, 1e9) +
          "," + DownloadJson(3, "photos.zip", "https://files.test/report/photos.zip", "interrupted", now - 86400, 1e6, 4e6) +
          "," + DownloadJson(4, "setup.exe", "https://tools.test/setup.exe", "complete", now - 4 * 86400, 2e7, 2e7) +
          "]");
  Input(L"key ctrl+shift+l");
  ASSERT_TRUE(PumpUntil([&] { return Opened(); }, 5000)) << "Ctrl+Shift+L opened no Library";
  LibraryView* view = View();
  EXPECT_EQ(view->section(), kLibraryDownloads);
  EXPECT_EQ(LibraryOverlayViewHwnd(shell_), view->Hwnd());
  EXPECT_TRUE(IsWindowVisible(view->Hwnd()));
  // The view sits inset in the scrim, which leaves the toolbar band undimmed.
  RECT scrim{}, viewRect{};
  GetWindowRect(ActiveLibraryOverlay()->scrim()->Hwnd(), &scrim);
  GetWindowRect(view->Hwnd(), &viewRect);
  RECT shellWindow{};
  GetClientRect(hwnd_, &shellWindow);
  POINT origin{0, 0};
  ClientToScreen(hwnd_, &origin);
  EXPECT_EQ(scrim.top - origin.y, shell_->Scale(44));
  EXPECT_EQ(viewRect.left - scrim.left, 36);
  EXPECT_EQ(scrim.bottom - viewRect.bottom, 36);
  EXPECT_EQ(ActiveLibraryOverlay()->scrim()->opacity(), 1.0);
  ASSERT_EQ(view->records().size(), 4u);
  ASSERT_EQ(view->groups().size(), 3u) << "today, yesterday and a long date";
  EXPECT_EQ(view->groups()[0].header, I18nString("downloads.item.completedTime.today"));
  EXPECT_EQ(view->groups()[0].positions.size(), 2u);
  EXPECT_EQ(view->groups()[1].header, I18nString("downloads.item.completedTime.yesterday"));
  EXPECT_TRUE(view->downloads_timer_running());
  Screenshot(L"library_downloads.png");

  // A person clicks into the search field and types.
  Click(view->Hwnd(), Middle(view->search_field_rect()));
  EXPECT_EQ(GetFocus(), view->search_edit());
  Input(L"type --delay 40 ' REPORT'");
  ASSERT_TRUE(PumpUntil([&] { return VisibleNames().size() == 2; }, 3000));
  EXPECT_EQ(VisibleNames(), (std::vector<std::wstring>{L"quarterly-report.pdf", L"photos.zip"}));
  EXPECT_EQ(view->search_text(), L" REPORT");
  Screenshot(L"library_downloads_search.png");
  Input(L"type --delay 40 'zzz'");
  ASSERT_TRUE(PumpUntil([&] { return VisibleNames().empty(); }, 3000));

  // A new download reported by the engine shows on the next poll.
  engine_->SetDownloadsJsonForTesting(
      window_, "[" + DownloadJson(9, "new-report.txt", "https://files.test/n", "complete", now, 10, 10) + "]");
  Input(L"key Escape");
  EXPECT_EQ(View(), view) << "the first Escape only clears the search";
  EXPECT_TRUE(view->search_text().empty());
  ASSERT_TRUE(PumpUntil([&] { return VisibleNames() == std::vector<std::wstring>{L"new-report.txt"}; }, 3000));
  Input(L"key Escape");
  ASSERT_TRUE(PumpUntil([&] { return !IsLibraryOverlayOpen() && ClosingLibraryOverlays().empty(); },
                        3000))
      << "the Library closes";
  EXPECT_EQ(FindWindowExW(hwnd_, nullptr, L"IxoLibraryView", nullptr), nullptr);
  EXPECT_EQ(FindWindowExW(hwnd_, nullptr, L"IxoLibraryScrim", nullptr), nullptr);
}

TEST_F(LibraryOverlayTest, TypingASearchKeepsTheDownloadsListWhereItWasScrolled) {
  const int64_t now = static_cast<int64_t>(std::time(nullptr));
  std::string json = "[";
  for (int i = 1; i <= 36; ++i) {
    const std::string name = (i % 6 == 0 ? "notes-" : "report-") + std::to_string(i) + ".pdf";
    if (i > 1) json += ",";
    json += DownloadJson(i, name, "https://files.test/" + name, "complete", now - 60, 10, 10);
  }
  engine_->SetDownloadsJsonForTesting(window_, json + "]");
  Input(L"key ctrl+shift+l");
  ASSERT_TRUE(PumpUntil([&] { return Opened(); }, 5000)) << "Ctrl+Shift+L opened no Library";
  LibraryView* view = View();
  ASSERT_TRUE(PumpUntil([&] { return view->visible().size() == 36u; }, 3000));
  POINT list = Middle(view->list_viewport());
  ClientToScreen(view->Hwnd(), &list);
  Input(L"mousemove " + At(list) + L" click --repeat 3 --delay 60 5");
  ASSERT_TRUE(PumpUntil([&] { return view->list_scroll() > 0; }, 3000)) << "the wheel did not scroll";
  const int scrolled = view->list_scroll();

  // The filtered list still overflows: the text typed leaves its offset alone.
  Click(view->Hwnd(), Middle(view->search_field_rect()));
  ASSERT_EQ(GetFocus(), view->search_edit());
  Input(L"type --delay 40 'report'");
  ASSERT_TRUE(PumpUntil([&] { return VisibleNames().size() == 30u; }, 3000));
  EXPECT_EQ(view->search_text(), L"report");
  ASSERT_LE(scrolled, view->max_list_scroll());
  EXPECT_EQ(view->list_scroll(), scrolled);
}

TEST_F(LibraryOverlayTest, LibraryRequestShowsSpacesAndAClickOnTheDimmedAreaCloses) {
  SidebarModelHost* rows = shell_->params().sidebar_model;
  ASSERT_NE(rows, nullptr);
  for (const char* title : {"Mail", "Calendar", "Docs", "Chat"}) {
    ASSERT_FALSE(rows->AddPinnedToSpace(space_, title, std::string("https://") + title + ".test/").empty());
  }
  const std::string folder = rows->AddBookmarkToSpace(space_, "", "Projects", "", true);
  ASSERT_FALSE(folder.empty());
  ASSERT_FALSE(rows->AddBookmarkToSpace(space_, folder, "Roadmap", "https://roadmap.test/", false).empty());
  ASSERT_FALSE(rows->AddBookmarkToSpace(space_, "", "Handbook", "https://handbook.test/", false).empty());
  // Travel has a generated two-colour theme with grain.
  SpaceTheme theme = SpaceTheme::Make(200, 0.6, 0.9, kHarmonyComplementary, 0.5, 0.8);
  theme.noise = 0.5;
  manager_->SetSpaceTheme(travel_, theme);
  ASSERT_TRUE(coordinator_->settings_controller().ShowLibrary());
  ASSERT_TRUE(PumpUntil([&] { return View() != nullptr; }, 3000));
  // Cards read their rows once the opening zoom has laid them out.
  ASSERT_TRUE(PumpUntil([&] { return !View()->animating(); }, 3000));
  LibraryView* view = View();
  EXPECT_EQ(view->section(), kLibrarySpaces);
  EXPECT_FALSE(view->downloads_timer_running());
  const SpaceCard* work = nullptr;
  for (const SpaceCard& c : view->cards()) {
    if (c.entry.id == space_) work = &c;
  }
  ASSERT_NE(work, nullptr);
  EXPECT_EQ(work->pinned.size(), 4u);
  ASSERT_EQ(work->tree.size(), 2u);
  EXPECT_EQ(work->tree[0].row.title, "Projects");
  EXPECT_GE(view->cards().size(), 2u);
  for (const SpaceCard& c : view->cards()) {
    if (c.entry.id == travel_) {
      EXPECT_EQ(c.themePalette.stopCount, 2) << "the card carries its theme's gradient";
      EXPECT_GT(c.themePalette.noise, 0);
    }
    if (c.entry.id == space_) {
      EXPECT_EQ(c.themePalette.stopCount, 1);
    }
  }
  // Every card has its list area inside the view.
  RECT client{};
  GetClientRect(view->Hwnd(), &client);
  for (size_t k = 0; k < view->cards().size(); ++k) {
    ASSERT_TRUE(view->list_viewports().count(static_cast<int>(k)));
    EXPECT_GT(view->cards()[k].rect.left, view->content_rect().left);
  }
  Screenshot(L"library_spaces.png");

  // Asking for the section it shows changes nothing; Downloads switches in place.
  ShowLibraryOverlay(shell_, kLibraryDownloads);
  EXPECT_EQ(View(), view);
  EXPECT_EQ(view->section(), kLibraryDownloads);
  ShowLibraryOverlay(shell_, kLibrarySpaces);
  EXPECT_EQ(LibrarySectionMemory()[shell_], kLibrarySpaces);

  // The dimmed strip between the view and the window's edge.
  RECT scrim{};
  GetWindowRect(ActiveLibraryOverlay()->scrim()->Hwnd(), &scrim);
  POINT dim{scrim.left + 12, (scrim.top + scrim.bottom) / 2};
  Input(L"mousemove " + At(dim) + L" click 1");
  ASSERT_TRUE(PumpUntil([&] { return !IsLibraryOverlayOpen(); }, 3000));
  // The app menu's toggle opens it again on the section it last showed.
  ToggleLibraryOverlay(shell_);
  ASSERT_NE(View(), nullptr);
  EXPECT_EQ(View()->section(), kLibrarySpaces);
  ToggleLibraryOverlay(shell_);
  EXPECT_FALSE(IsLibraryOverlayOpen());
}

// The shell window's own controls under the dimmed area (the address field
// of the layout with the tabs on top) stay under it when they paint again:
// what shows there is the dimming. Once the Library is gone they are back.
TEST_F(LibraryOverlayTest, ControlsUnderTheDimmedAreaStayDimmedWhenTheyPaint) {
  coordinator_->preferences().SetLayoutMode(kIxoShellLayoutComfortable);
  ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutComfortable; }, 5000));
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  SetForegroundWindow(hwnd_);
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == hwnd_; }, 3000));
  std::vector<HWND> edits;
  for (HWND child = GetWindow(hwnd_, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t cls[16] = {};
    GetClassNameW(child, cls, 16);
    if (_wcsicmp(cls, L"Edit") == 0 && IsWindowVisible(child)) edits.push_back(child);
  }
  Input(L"key ctrl+shift+l");
  ASSERT_TRUE(PumpUntil([&] { return View() != nullptr && !View()->animating(); }, 5000));
  LibraryScrim* scrim = ActiveLibraryOverlay()->scrim();
  ASSERT_NE(scrim, nullptr);
  RECT dimmed{};
  GetWindowRect(scrim->Hwnd(), &dimmed);
  std::vector<HWND> under;
  for (HWND edit : edits) {
    RECT r{}, both{};
    GetWindowRect(edit, &r);
    if (IntersectRect(&both, &r, &dimmed) && EqualRect(&both, &r)) under.push_back(edit);
  }
  ASSERT_FALSE(under.empty()) << "no address field under the dimmed area";
  // What the dimming shows beside the view, away from every control.
  const POINT beside{dimmed.left + 6, (dimmed.top + dimmed.bottom) / 2};
  for (HWND edit : under) {
    // A field on show paints again, as it does when its text or caret changes.
    if (IsWindowVisible(edit)) {
      RedrawWindow(edit, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
    }
    ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
    RECT r{}, view{};
    GetWindowRect(edit, &r);
    GetWindowRect(View()->Hwnd(), &view);
    // A point of the field that only the dimming covers, not the view.
    POINT inside{r.right - 4, (r.top + r.bottom) / 2};
    if (PtInRect(&view, inside)) inside.x = r.left + 4;
    ASSERT_FALSE(PtInRect(&view, inside));
    HDC screen = GetDC(nullptr);
    const COLORREF there = GetPixel(screen, inside.x, inside.y);
    const COLORREF dim = GetPixel(screen, beside.x, beside.y);
    ReleaseDC(nullptr, screen);
    if (!ChildPerPixelAlphaShows()) {
      EXPECT_EQ(there, dim) << "the field shows through the dimming: " << std::hex << there
                            << " where the dimming is " << dim;
    }
    EXPECT_LT(GetRValue(there) + GetGValue(there) + GetBValue(there), 3 * 0xF0)
        << "the field's own white is on the screen";
  }
  Screenshot(L"library_over_the_address_field.png");
  Input(L"key Escape");
  ASSERT_TRUE(PumpUntil([&] { return !IsLibraryOverlayOpen() && ClosingLibraryOverlays().empty(); },
                        5000));
  for (HWND edit : under) {
    EXPECT_TRUE(PumpUntil([&] { return IsWindowVisible(edit) != FALSE; }, 3000))
        << "the field is back once the Library is gone";
  }
}

// Whether the window with the keys is `window` or inside it.
bool FocusWithin(HWND window) {
  HWND focus = GetFocus();
  return window && focus && (focus == window || IsChild(window, focus));
}

TEST_F(LibraryOverlayTest, FindOnPageGoesToTheOpenLibrarysSearchFieldAndNotThePage) {
  Input(L"key ctrl+shift+l");
  ASSERT_TRUE(PumpUntil([&] { return Opened() && FocusWithin(View()->Hwnd()); }, 5000));
  LibraryView* view = View();
  ASSERT_EQ(view->section(), kLibraryDownloads);
  ASSERT_NE(view->search_edit(), nullptr);
  // Some text the find command selects as a whole.
  Click(view->Hwnd(), Middle(view->search_field_rect()));
  Input(L"type --delay 40 'report'");
  SetFocus(view->Hwnd());
  const size_t events = engine_->events().size();
  Input(L"key ctrl+f");
  EXPECT_TRUE(PumpUntil([&] { return GetFocus() == view->search_edit(); }, 3000))
      << "the search field takes the keys";
  DWORD start = 1, end = 0;
  SendMessageW(view->search_edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start),
               reinterpret_cast<LPARAM>(&end));
  EXPECT_EQ(start, 0u);
  EXPECT_EQ(end, 6u) << "with its text selected";
  for (size_t i = events; i < engine_->events().size(); ++i) {
    EXPECT_EQ(engine_->events()[i].find("\"command\":37000"), std::string::npos)
        << "the page under the Library was asked to find: " << engine_->events()[i];
  }
  EXPECT_FALSE(FocusWithin(shell_->host().presented_handle()));
  Screenshot(L"library_find_on_page.png");
}

// The view's own request for the keys (posted when it opens or its window
// comes back) leaves them in the search field; Escape clears the search only
// while the field has the keys, else it closes the Library.
TEST_F(LibraryOverlayTest, TheSearchFieldKeepsItsKeysAndEscapeClearsItOnlyWhileItHasThem) {
  Input(L"key ctrl+shift+l");
  ASSERT_TRUE(PumpUntil([&] { return Opened() && FocusWithin(View()->Hwnd()); }, 5000));
  LibraryView* view = View();
  ASSERT_EQ(view->section(), kLibraryDownloads);
  Click(view->Hwnd(), Middle(view->search_field_rect()));
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == view->search_edit(); }, 3000));
  Input(L"type --delay 40 'rep'");
  ASSERT_TRUE(PumpUntil([&] { return view->search_text() == L"rep"; }, 3000));

  PostMessageW(view->Hwnd(), kMsgLibraryFocus, 0, 0);
  ASSERT_TRUE(PumpUntil(
      [&] {
        MSG waiting{};
        return !PeekMessageW(&waiting, view->Hwnd(), kMsgLibraryFocus, kMsgLibraryFocus,
                             PM_NOREMOVE);
      },
      3000));
  EXPECT_EQ(GetFocus(), view->search_edit()) << "the view took the keys from the search field";
  Input(L"type --delay 40 'ort'");
  EXPECT_TRUE(PumpUntil([&] { return view->search_text() == L"report"; }, 3000));

  SetFocus(view->Hwnd());
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == view->Hwnd(); }, 3000));
  Input(L"key Escape");
  EXPECT_TRUE(PumpUntil([&] { return !IsLibraryOverlayOpen(); }, 3000))
      << "Escape away from the field cleared it instead of closing";
}

TEST_F(LibraryOverlayTest, AClickThatActivatesTheWindowLeavesTheKeysInTheLibrary) {
  // The Library closed once hands the keys to the page; opened again, it
  // takes them back.
  Input(L"key ctrl+shift+l");
  ASSERT_TRUE(PumpUntil([&] { return Opened(); }, 5000));
  Input(L"key Escape");
  ASSERT_TRUE(PumpUntil([&] { return !IsLibraryOverlayOpen(); }, 3000));
  Input(L"key ctrl+shift+l");
  ASSERT_TRUE(PumpUntil([&] { return Opened() && FocusWithin(View()->Hwnd()); }, 5000));
  HWND viewWindow = View()->Hwnd();

  // Another program comes to the front, then a person clicks the window's
  // undimmed top band to come back.
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE | WS_BORDER, 1080, 600,
                               150, 100, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  ASSERT_NE(other, nullptr);
  Click(other, POINT{40, 40});
  SetForegroundWindow(other);
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == other; }, 3000));
  RECT scrim{};
  GetWindowRect(ActiveLibraryOverlay()->scrim()->Hwnd(), &scrim);
  Input(L"mousemove " + At(POINT{(scrim.left + scrim.right) / 2, scrim.top - shell_->Scale(8)}) +
        L" click 1");
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == hwnd_; }, 3000));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(IsLibraryOverlayOpen());
  EXPECT_TRUE(FocusWithin(viewWindow)) << "the keys are with " << GetFocus();
  EXPECT_FALSE(FocusWithin(shell_->host().presented_handle())) << "the page under it has them";
  DestroyWindow(other);
}

TEST_F(LibraryOverlayTest, ModelChangesRefreshItAndAClosedWindowLeavesNoOverlay) {
  ShowLibraryOverlay(shell_, kLibrarySpaces);
  LibraryView* view = View();
  ASSERT_NE(view, nullptr);
  // A Space added while the Library is open shows after the window's refresh.
  const size_t before = view->cards().size();
  IxoSpace extra;
  extra.name = "Later";
  extra.profileId = "Profile 2";
  ASSERT_FALSE(coordinator_->services().space_manager().manager()->AddRestoredSpace(extra).empty());
  shell_->InvalidateModel();
  ASSERT_TRUE(PumpUntil([&] { return View() == view && view->cards().size() == before + 1; }, 3000));
  EXPECT_EQ(view->cards().back().entry.name, "Later");
  // The overlay over another window's Library request goes away with it.
  IxoShellWindow* gone = shell_;
  engine_->CloseWindow(window_);
  ASSERT_TRUE(PumpUntil([&] { return !coordinator_->shell_table().FindByKey(window_); }, 5000));
  EXPECT_FALSE(IsLibraryOverlayOpen());
  EXPECT_TRUE(ClosingLibraryOverlays().empty());
  EXPECT_EQ(LibrarySectionMemory().count(gone), 0u);
}

// Two shell windows: Ctrl+Shift+L in the second closes the first window's
// Library and opens one over the second, each on the section its window
// showed last; the find command and Escape reach only the Library over the
// window in front.
TEST_F(LibraryOverlayTest, TheShortcutInASecondWindowMovesTheLibraryThereOnThatWindowsSection) {
  Input(L"key ctrl+shift+l");
  ASSERT_TRUE(PumpUntil([&] { return Opened(); }, 5000));
  Click(View()->Hwnd(), Middle(View()->spaces_item_rect()));
  ASSERT_TRUE(PumpUntil([&] { return View()->section() == kLibrarySpaces; }, 3000))
      << "a click on the rail shows the Spaces";

  const ixo_framework::WindowId second = engine_->OpenWindowForTesting(
      ixo_framework::kUser, "Profile 2", "Other", "https://other.test/");
  ASSERT_GT(second, 0);
  IxoShellWindow* other = nullptr;
  ASSERT_TRUE(WaitForShellOf(*coordinator_, second, &other));
  const HWND otherHwnd = other->window_handle();
  SetWindowPos(otherHwnd, HWND_TOP, 200, 120, 1000, 640, SWP_SHOWWINDOW);
  SetForegroundWindow(otherHwnd);
  ASSERT_TRUE(ixo_test::WaitForForeground(otherHwnd));
  EXPECT_FALSE(FocusLibrarySearch(other)) << "the Library is not over this window";
  const auto overOther = [&] {
    LibraryOverlay* open = ActiveLibraryOverlay();
    return open && open->shell() == other && !open->animating() ? open : nullptr;
  };
  Input(L"key ctrl+shift+l");
  ASSERT_TRUE(PumpUntil([&] { return overOther() != nullptr; }, 5000))
      << "the shortcut opens the Library over the window in front";
  ASSERT_NE(overOther()->view(), nullptr);
  EXPECT_EQ(overOther()->view()->section(), kLibraryDownloads)
      << "a window whose Library never showed opens Downloads";
  EXPECT_EQ(LibraryOverlayViewHwnd(other), overOther()->view()->Hwnd());
  ASSERT_TRUE(PumpUntil([&] { return ClosingLibraryOverlays().empty(); }, 3000))
      << "the first window's Library closes";
  EXPECT_EQ(LibraryOverlayViewHwnd(shell_), nullptr);
  EXPECT_EQ(FindWindowExW(hwnd_, nullptr, L"IxoLibraryView", nullptr), nullptr);
  EXPECT_EQ(FindWindowExW(hwnd_, nullptr, L"IxoLibraryScrim", nullptr), nullptr);
  EXPECT_FALSE(FocusLibrarySearch(shell_));
  EXPECT_TRUE(FocusLibrarySearch(other));

  // Back in the first window its Library opens on the Spaces it was left on.
  SetForegroundWindow(hwnd_);
  ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
  Input(L"key ctrl+shift+l");
  ASSERT_TRUE(PumpUntil([&] { return Opened(); }, 5000));
  EXPECT_EQ(View()->section(), kLibrarySpaces);
  ASSERT_TRUE(PumpUntil([&] { return ClosingLibraryOverlays().empty(); }, 3000));
  EXPECT_EQ(LibraryOverlayViewHwnd(other), nullptr);
  EXPECT_EQ(FindWindowExW(otherHwnd, nullptr, L"IxoLibraryView", nullptr), nullptr);
  Screenshot(L"library_second_window.png");
  Input(L"key Escape");
  EXPECT_TRUE(PumpUntil([&] { return !IsLibraryOverlayOpen(); }, 3000)) << "Escape closes it";
}

// Each opening of the Library, over the window or in its own window, reports
// the section it opens on once; a switch reports the new section, and asking
// for the section already shown reports nothing.
TEST_F(LibraryOverlayTest, EachOpeningAndEachSwitchReportsTheSectionViewedOnce) {
  const auto sectionEvents = [&] {
    std::vector<std::string> out;
    for (const TrackedEvent& tracked : coordinator_->recent_events()) {
      if (tracked.module == "library" && tracked.event == "library_section_viewed") {
        out.push_back(tracked.properties);
      }
    }
    return out;
  };
  const std::string downloads = R"({"is_standalone_window":false,"section":"downloads"})";
  const std::string spaces = R"({"is_standalone_window":false,"section":"spaces"})";
  std::vector<std::string> expected = sectionEvents();

  Input(L"key ctrl+shift+l");
  ASSERT_TRUE(PumpUntil([&] { return Opened(); }, 5000));
  expected.push_back(downloads);
  EXPECT_EQ(sectionEvents(), expected) << "the opening on Downloads";

  Click(View()->Hwnd(), Middle(View()->spaces_item_rect()));
  ASSERT_TRUE(PumpUntil([&] { return View()->section() == kLibrarySpaces; }, 3000));
  expected.push_back(spaces);
  EXPECT_EQ(sectionEvents(), expected) << "the switch to the Spaces";
  Click(View()->Hwnd(), Middle(View()->spaces_item_rect()));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(sectionEvents(), expected) << "a click on the section shown";

  // The coordinator's request for the Library over the open one on Downloads
  // switches it in place.
  Click(View()->Hwnd(), Middle(View()->downloads_item_rect()));
  ASSERT_TRUE(PumpUntil([&] { return View()->section() == kLibraryDownloads; }, 3000));
  expected.push_back(downloads);
  LibraryView* view = View();
  ASSERT_TRUE(coordinator_->settings_controller().ShowLibrary());
  ASSERT_TRUE(PumpUntil([&] { return View() == view && view->section() == kLibrarySpaces; }, 3000));
  EXPECT_FALSE(ActiveLibraryOverlay()->animating()) << "no new zoom";
  expected.push_back(spaces);
  EXPECT_EQ(sectionEvents(), expected) << "the request's switch to the Spaces";
  ASSERT_TRUE(coordinator_->settings_controller().ShowLibrary());
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(View(), view);
  EXPECT_EQ(sectionEvents(), expected) << "a request for the section shown";

  // Opened again on the section it showed last, it reports that section again.
  Input(L"key Escape");
  ASSERT_TRUE(PumpUntil([&] { return !IsLibraryOverlayOpen(); }, 3000));
  EXPECT_EQ(sectionEvents(), expected) << "the closing";
  Input(L"key ctrl+shift+l");
  ASSERT_TRUE(PumpUntil([&] { return Opened(); }, 5000));
  ASSERT_EQ(View()->section(), kLibrarySpaces);
  expected.push_back(spaces);
  EXPECT_EQ(sectionEvents(), expected) << "the second opening";

  // The rail's button moves it into a window of its own.
  Click(View()->Hwnd(), Middle(View()->open_window_rect()));
  ASSERT_TRUE(PumpUntil([] { return ActiveLibraryWindow() && ActiveLibraryWindow()->view(); }, 5000))
      << "the rail's button opened the standalone Library";
  EXPECT_EQ(ActiveLibraryWindow()->view()->section(), kLibrarySpaces);
  expected.push_back(R"({"is_standalone_window":true,"section":"spaces"})");
  EXPECT_EQ(sectionEvents(), expected) << "the standalone window's opening";
  DestroyWindow(ActiveLibraryWindow()->Hwnd());
}

// Escape with a card's menu open over the Library closes the menu alone; the
// next Escape closes the Library.
TEST_F(LibraryOverlayTest, EscapeWithACardsMenuOpenClosesTheMenuAndLeavesTheLibraryOpen) {
  Input(L"key ctrl+shift+l");
  ASSERT_TRUE(PumpUntil([&] { return Opened(); }, 5000));
  Click(View()->Hwnd(), Middle(View()->spaces_item_rect()));
  ASSERT_TRUE(PumpUntil([&] { return View()->section() == kLibrarySpaces && !View()->cards().empty(); }, 3000));
  LibraryView* view = View();
  RECT more{};
  for (const HitRect& hit : view->HitRects()) {
    if (hit.id == LibraryHitId(LibraryHitKind::kMoreActions, 0, 0)) more = hit.bounds;
  }
  ASSERT_FALSE(IsRectEmpty(&more)) << "the first card has its more-actions button";
  POINT at = Middle(more);
  ClientToScreen(view->Hwnd(), &at);

  // The menu's loop runs on this thread; another one looks and presses.
  const auto shownMenu = [] {
    const HWND menu = FindWindowW(L"#32768", nullptr);
    return menu && IsWindowVisible(menu) ? menu : nullptr;
  };
  std::atomic<bool> done{false};
  HWND menu = nullptr;
  bool gone = false;
  std::thread user([&] {
    ixo_test::RunXdotool(L"mousemove " + At(at) + L" click 1");
    const ULONGLONG end = GetTickCount64() + ixo_test::kStateWaitMs;
    while (!(menu = shownMenu()) && GetTickCount64() < end) Sleep(30);
    if (menu) {
      ixo_test::RunXdotool(L"key Escape");
      while (shownMenu() && GetTickCount64() < end) Sleep(30);
      gone = !shownMenu();
    }
    done = true;
  });
  while (!done) ixo_test::PumpMessagesFor(20);
  user.join();
  ASSERT_TRUE(ixo_test::WaitForInputHandled());
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_NE(menu, nullptr) << "the card's button opened no menu";
  EXPECT_TRUE(gone) << "Escape left the menu open";
  EXPECT_EQ(View(), view) << "the Escape that closed the menu closed the Library too";
  EXPECT_TRUE(ClosingLibraryOverlays().empty()) << "the Library began to close";

  Input(L"key Escape");
  EXPECT_TRUE(PumpUntil([&] { return !IsLibraryOverlayOpen(); }, 3000)) << "the next Escape closes it";
}

// F6 and Shift+F6 over the Library close it, and the focus goes on from the
// page as it does without the Library: to the address field, or back to the
// sidebar.
TEST_F(LibraryOverlayTest, FocusCyclingOverTheLibraryClosesItAndMovesOnFromThePage) {
  IxoOmniboxSessionAccess* field = shell_->omnibox_session();
  ASSERT_NE(field, nullptr);
  IxoSidebarViewAccess* sidebar = shell_->hosts() ? shell_->hosts()->sidebar_view() : nullptr;
  ASSERT_NE(sidebar, nullptr);
  const struct {
    const char* name;
    const wchar_t* key;
    bool toField;
  } cases[] = {{"F6, to the address field", L"key F6", true},
               {"Shift+F6, to the sidebar", L"key shift+F6", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
    Input(L"key ctrl+shift+l");
    ASSERT_TRUE(PumpUntil([&] { return Opened() && FocusWithin(View()->Hwnd()); }, 5000));
    const HWND viewWindow = View()->Hwnd();
    Input(c.key);
    ASSERT_TRUE(PumpUntil([&] { return !IsLibraryOverlayOpen(); }, 3000)) << "the Library stayed open";
    ASSERT_TRUE(PumpUntil(
        [&] { return c.toField ? field->HasFocus() : sidebar->HasKeyboardFocus(); }, 3000))
        << "the keys are with " << GetFocus();
    EXPECT_FALSE(FocusWithin(viewWindow));
    ASSERT_TRUE(PumpUntil([&] { return ClosingLibraryOverlays().empty(); }, 3000));
    if (c.toField) {
      EXPECT_TRUE(IsWindowVisible(field->MainField())) << "the field came back with the keys";
      EXPECT_TRUE(field->HasFocus());
    }
    // Back to the page for the next row.
    SetFocus(shell_->host().presented_handle());
    if (sidebar->HasKeyboardFocus()) sidebar->LeaveKeyboardFocus();
  }
}

TEST_F(LibraryOverlayTest, AnAppearanceChangeRecoloursTheOpenLibrarysCardsAndFields) {
  ShowLibraryOverlay(shell_, kLibrarySpaces);
  LibraryView* view = View();
  ASSERT_NE(view, nullptr);
  ASSERT_FALSE(view->cards().empty());
  const bool dark = view->cards().front().palette.dark;
  const COLORREF card = view->cards().front().fill;
  const COLORREF field = view->search_field_colour();
  coordinator_->preferences().SetUserAppearanceChoice(dark ? 1 : 2);
  ASSERT_TRUE(PumpUntil(
      [&] { return View() == view && view->palette().dark != dark; }, 3000));
  ASSERT_FALSE(view->cards().empty());
  EXPECT_NE(view->cards().front().palette.dark, dark) << "the card takes its Space's new look";
  EXPECT_NE(view->cards().front().fill, card);
  EXPECT_NE(view->search_field_colour(), field);
}

TEST_F(LibraryOverlayTest, TheStandaloneWindowHostsOneViewPerShellWindow) {
  OpenLibraryWindow(shell_, kLibraryDownloads);
  IxoLibraryWindow* window = ActiveLibraryWindow();
  ASSERT_NE(window, nullptr);
  ASSERT_NE(window->view(), nullptr);
  LibraryView* view = window->view();
  EXPECT_TRUE(view->view_host()->IsStandaloneWindow());
  EXPECT_TRUE(IsRectEmpty(&view->open_window_rect())) << "no open-in-new-window button in it";
  EXPECT_EQ(view->section(), kLibraryDownloads);
  EXPECT_FALSE(IsLibraryOverlayOpen());
  // A client area 1120 wide at 96 DPI (as high as the screen lets it be up
  // to 780), the view filling it below the caption.
  RECT client{};
  GetClientRect(window->Hwnd(), &client);
  EXPECT_EQ(client.right, 1120);
  EXPECT_LE(client.bottom, 780);
  RECT placed{};
  GetWindowRect(view->Hwnd(), &placed);
  POINT origin{0, 0};
  ClientToScreen(window->Hwnd(), &origin);
  EXPECT_EQ(placed.top - origin.y, window->CaptionHeight());
  EXPECT_EQ(placed.right - placed.left, 1120);
  EXPECT_EQ(placed.bottom - placed.top, client.bottom - window->CaptionHeight());
  ASSERT_TRUE(ixo_test::WaitForPainted(window->Hwnd()));
  RECT area{};
  GetWindowRect(window->Hwnd(), &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\library_window.png"));
  // Asking again for the same shell window only switches the section.
  OpenLibraryWindow(shell_, kLibrarySpaces);
  EXPECT_EQ(ActiveLibraryWindow(), window);
  EXPECT_EQ(view->section(), kLibrarySpaces);
  EXPECT_FALSE(view->cards().empty());
  // Leaving it brings the shell window forward; the shell's end takes it along.
  view->view_host()->Dismiss();
  EXPECT_TRUE(ixo_test::WaitForForeground(hwnd_));
  const HWND gone = window->Hwnd();
  ForgetLibraryShell(shell_);
  EXPECT_EQ(ActiveLibraryWindow(), nullptr);
  EXPECT_FALSE(IsWindow(gone));
}

}  // namespace
}  // namespace ixo_client
