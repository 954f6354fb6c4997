// The history page in a shell window the coordinator made over the stand-in
// engine with a headless Chromium behind it: pages the browser really loads
// from the local web server become rows of the page, which Ctrl+H opens; a
// person's clicks and typing search it, filter it by website and date and
// delete a day's visits. The engine's own visit store answers every query.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "coordinator/ixo_coordinator_test_util.h"
#include "ixo_history_page.h"
#include "ixo_history_page_internal.h"
#include "ixo_history_service.h"
#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_local_store.h"
#include "ixo_prompt.h"
#include "ixo_prompt_variants.h"
#include "ixo_shell_window.h"
#include "ixo_stand_in_visits.h"
#include "ixo_tab_archive.h"
#include "ixo_toast.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

constexpr int kPageTimeoutMs = 40000;

std::string ChromiumAddress() {
  const char* dir = std::getenv("IXO_TEST_CHROMIUM_DIR");
  if (!dir || !*dir) return {};
  std::wstring path = L"Z:";
  for (const char* c = dir; *c; ++c) path.push_back(*c == '/' ? L'\\' : static_cast<wchar_t>(*c));
  path += L"\\address";
  if (!ixo_test::FileExists(path)) return {};
  std::string text = ixo_test::ReadFileBytes(path);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

ixo_engine::IxoStandInFramework::Options ChromiumEngine() {
  ixo_engine::IxoStandInFramework::Options options = BuiltInCoordinator::HiddenEngineWindows();
  options.chromium_address = ChromiumAddress();
  return options;
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return done();
}

// Until the engine has answered every history request of the page (it
// answers a cancelled one too, in turn) and what the answers posted is
// handled.
::testing::AssertionResult EveryRequestAnswered(IxoHistoryPage* page) {
  ::testing::AssertionResult answered = ixo_test::WaitForState(
      [&] {
        ixo_test::DispatchQueued();
        return IxoHistoryService::Instance().pending_count() == 0 && !page->loading();
      },
      "every history request to be answered");
  return answered ? ixo_test::WaitForPostedMessages() : answered;
}

std::wstring At(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }

POINT Middle(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

class HistoryPageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(ChromiumAddress().empty()) << "the area's Chromium is not running";
    ASSERT_TRUE(built_.started());
    ASSERT_NE(engine_->chromium(), nullptr) << engine_->plain_pages_reason();
    server_ = &ixo_test::TestServer::Get();
    ASSERT_TRUE(server_->ok());
    server_->Reset();
  }

  // `host` replaces the server's 127.0.0.1, so pages can come from two sites.
  std::string Serve(const std::string& path, const std::string& title,
                    const std::string& host = "127.0.0.1") {
    server_->SetRoute(path,
                      "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"),
                      "<!doctype html><title>" + title + "</title><p>" + title);
    std::string url = server_->HttpUrl(path);
    const size_t at = url.find("127.0.0.1");
    if (at != std::string::npos) url.replace(at, 9, host);
    return url;
  }

  std::vector<ixo_engine::IxoStandInFramework::TabModel> Tabs() {
    const auto* w = engine_->FindWindow(window_);
    return w ? w->tabs : std::vector<ixo_engine::IxoStandInFramework::TabModel>();
  }
  std::string ActiveUrl() {
    const auto* w = engine_->FindWindow(window_);
    return w && w->active < w->tabs.size()
               ? w->tabs[w->active].url
               : std::string();
  }
  std::string ActiveTitle() {
    const auto* w = engine_->FindWindow(window_);
    return w && w->active < w->tabs.size()
               ? w->tabs[w->active].title
               : std::string();
  }

  // A shell window whose one tab has loaded `url`.
  void OpenShell(const std::string& url, const std::string& title) {
    window_ = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "", url);
    ASSERT_GT(window_, 0);
    ASSERT_TRUE(PumpUntil([&] { return coordinator_->shell_table().FindByKey(window_); }, 5000));
    shell_ = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window_));
    ASSERT_NE(shell_, nullptr);
    hwnd_ = shell_->window_handle();
    SetWindowPos(hwnd_, HWND_TOP, 30, 30, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(PumpUntil([&] { return ActiveTitle() == title; }, kPageTimeoutMs))
        << "title \"" << ActiveTitle() << "\"";
  }

  // A shell window on one page, and the engine's store of that profile's
  // visits, for a test to fill.
  ixo_engine::VisitStore* OpenShellOverItsVisitStore() {
    OpenShell(Serve("/alpha", "Alpha page"), "Alpha page");
    return shell_ ? engine_->Visits("Default") : nullptr;
  }

  // The browser goes to `url` the way a link would take it.
  void Visit(const std::string& url, const std::string& title) {
    engine_->NavigateWindow(window_, url.c_str());
    ASSERT_TRUE(PumpUntil([&] { return ActiveTitle() == title; }, kPageTimeoutMs))
        << "title \"" << ActiveTitle() << "\" for " << url;
  }

  // What the automation verb reads of the window's history page; none when
  // it answers no page.
  std::optional<base::DictValue> PageState() {
    const std::string payload = "{\"windowId\":" + std::to_string(shell_->shell_id()) + "}";
    std::optional<base::DictValue> reply = ParseJsonDict(
        coordinator_->services().control_dispatcher().RunVerbText("agentSpace.history.page",
                                                                  payload, 0, 0),
        0, 64);
    const base::DictValue* page = reply ? reply->FindDict("page") : nullptr;
    if (!page) return std::nullopt;
    return page->Clone();
  }

  IxoHistoryPage* Page() {
    HWND h = FindWindowExW(hwnd_, nullptr, L"IxoHistoryPage", nullptr);
    if (!h) return nullptr;
    return dynamic_cast<IxoHistoryPage*>(
        reinterpret_cast<IxoWindow*>(GetWindowLongPtrW(h, GWLP_USERDATA)));
  }

  // Real input, returned once this thread has handled it; with `during`, the
  // input comes from another thread, which then runs `during` while this
  // one runs the windows (a prompt the input opens).
  void Input(const std::wstring& xdotool, const std::function<void()>& during = nullptr) {
    if (!during) {
      ASSERT_TRUE(ixo_test::SendInputAndWait(xdotool));
      return;
    }
    std::atomic<bool> done{false};
    std::thread user([&] {
      ixo_test::RunXdotool(xdotool);
      if (during) during();
      done = true;
    });
    const ULONGLONG end = GetTickCount64() + 20000;
    while (!done && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
    user.join();
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  }
  void ClickClient(HWND window, POINT client) {
    ClientToScreen(window, &client);
    Input(L"mousemove " + At(client) + L" click 1");
  }

  // A real click on the page's "group visits" option.
  void ClickGroupOption(IxoHistoryPage* page) {
    const HitRect* option = page->FindHitRect(-25);
    ASSERT_NE(option, nullptr);
    ClickClient(page->Hwnd(), Middle(option->bounds));
  }

  // Titles of the visit rows, top to bottom; "" while a query is on its way.
  std::vector<std::string> VisitTitles() {
    std::vector<std::string> titles;
    for (const IxoHistoryRow& row : Page()->rows()) {
      if (row.kind == kHistoryRowVisit) titles.push_back(row.visit.title);
    }
    return titles;
  }
  bool ShowsExactly(const std::vector<std::string>& titles) {
    return Page() && !Page()->loading() && VisitTitles() == titles;
  }
  std::string Listed() {
    std::string out;
    if (!Page()) return "no page";
    for (const std::string& t : VisitTitles()) out += "[" + t + "]";
    return out + (Page()->loading() ? " loading" : "") + " message \"" +
           WideToUtf8(Page()->message()) + "\"";
  }

  void Screenshot(const std::wstring& name) {
    // Nothing of this thread's windows is left to paint.
    ASSERT_TRUE(PumpUntil([] { return !(HIWORD(GetQueueStatus(QS_PAINT)) & QS_PAINT); }, 10000))
        << "the windows never painted before " << name;
    RECT area{};
    GetWindowRect(hwnd_, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }

  // Opens the page with Ctrl+H, as a person would, over visits to three pages
  // (one of another site), newest first in the list.
  void OpenHistoryOverThreeVisits() {
    alpha_ = Serve("/alpha", "Alpha page");
    beta_ = Serve("/beta", "Beta page", "localhost");
    gamma_ = Serve("/gamma", "Gamma 100% page");
    OpenShell(alpha_, "Alpha page");
    Visit(beta_, "Beta page");
    Visit(gamma_, "Gamma 100% page");
    Input(L"key ctrl+h");
    ASSERT_TRUE(PumpUntil([&] { return IsHistoryUrl(ActiveUrl()); }, 10000))
        << "Ctrl+H opened \"" << ActiveUrl() << "\"";
    ASSERT_TRUE(PumpUntil([&] { return Page() && Page()->IsVisible(); }, 10000))
        << "the native page stands over the engine's history page";
    ASSERT_TRUE(PumpUntil(
        [&] { return ShowsExactly({"Gamma 100% page", "Beta page", "Alpha page"}); }, 10000))
        << Listed();
  }

  BuiltInCoordinator built_{ChromiumEngine()};
  IxoCoordinator* coordinator_ = &built_.coordinator();
  ixo_engine::IxoStandInFramework* engine_ = &built_.engine();
  ixo_test::TestServer* server_ = nullptr;
  WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;
  HWND hwnd_ = nullptr;
  std::string alpha_, beta_, gamma_;
};

TEST_F(HistoryPageTest, CtrlHListsTheVisitedPagesUnderTodaysHeaderOverTheContent) {
  ASSERT_NO_FATAL_FAILURE(OpenHistoryOverThreeVisits());
  IxoHistoryPage* page = Page();
  const std::vector<IxoHistoryRow>& rows = page->rows();
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(rows[0].kind, kHistoryRowDay);
  EXPECT_EQ(rows[0].dayLabel, I18nString("history.list.today"));
  EXPECT_EQ(rows[1].visit.url, gamma_);
  EXPECT_EQ(HistoryUrlHost(rows[2].visit.url), "localhost");

  // It covers the shell's content area.
  RECT pageRect{}, content = shell_->content_rect();
  GetWindowRect(page->Hwnd(), &pageRect);
  MapWindowPoints(nullptr, hwnd_, reinterpret_cast<POINT*>(&pageRect), 2);
  EXPECT_EQ(pageRect.left, content.left);
  EXPECT_EQ(pageRect.top, content.top);
  EXPECT_EQ(pageRect.right, content.right);
  Screenshot(L"history_page_visits.png");

  // The tabs: archived tabs take the window to the archive's address and
  // list the tab archive (none here); the visits come back with the filters.
  const HitRect* archives = page->FindHitRect(-11);
  ASSERT_NE(archives, nullptr);
  ClickClient(page->Hwnd(), Middle(archives->bounds));
  EXPECT_TRUE(PumpUntil([&] { return IsArchivedHistoryUrl(ActiveUrl()); }, 10000)) << ActiveUrl();
  EXPECT_EQ(page->tab(), 1);
  EXPECT_TRUE(page->rows().empty());
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_TRUE(page->IsVisible());
  Screenshot(L"history_page_archives.png");
  ClickClient(page->Hwnd(), Middle(page->FindHitRect(-10)->bounds));
  EXPECT_TRUE(PumpUntil([&] { return ActiveUrl() == "chrome://history/"; }, 10000)) << ActiveUrl();
  ASSERT_TRUE(PumpUntil(
      [&] { return page->tab() == 0 && ShowsExactly({"Gamma 100% page", "Beta page", "Alpha page"}); },
      10000))
      << Listed();

  // A click on a row with nothing selected takes the window to its page.
  POINT row = Middle(page->layout().rows[3].row);
  row.x = page->layout().rows[3].row.left + 200;
  ClickClient(page->Hwnd(), row);
  EXPECT_TRUE(PumpUntil([&] { return ActiveUrl() == alpha_; }, kPageTimeoutMs)) << ActiveUrl();
  EXPECT_TRUE(PumpUntil([&] { return !page->IsVisible(); }, 5000))
      << "the page hides once the address is no longer a history address";
}

TEST_F(HistoryPageTest, TypedSearchAndWebsiteFilterNarrowTheListAndMatchWildcardsLiterally) {
  ASSERT_NO_FATAL_FAILURE(OpenHistoryOverThreeVisits());
  IxoHistoryPage* page = Page();
  RECT field{};
  GetWindowRect(page->search_field(), &field);
  Input(L"mousemove " + At(Middle(field)) + L" click 1");
  ASSERT_EQ(GetFocus(), page->search_field());

  struct Case {
    const wchar_t* typed;
    std::vector<std::string> listed;
  };
  const std::vector<Case> cases = {
      {L"beta", {"Beta page"}},
      // "%" and "_" are no wildcards: only the title holding "100%" matches.
      {L"100%", {"Gamma 100% page"}},
      {L"a_p", {}},
      {L"%", {"Gamma 100% page"}},
      {L"", {"Gamma 100% page", "Beta page", "Alpha page"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.typed));
    Input(L"key ctrl+a BackSpace");
    if (*c.typed) Input(std::wstring(L"type --delay 30 '") + c.typed + L"'");
    // Enter runs the search at once and leaves no character behind.
    Input(L"key Return");
    EXPECT_EQ(ReadControlText(page->search_field()), c.typed);
    EXPECT_TRUE(PumpUntil([&] { return ShowsExactly(c.listed); }, 10000)) << Listed();
    if (std::wstring(c.typed) == L"100%") Screenshot(L"history_page_search.png");
  }

  // The website field: a site's host keeps its visits only; text that is no
  // host shows a message and lists nothing.
  GetWindowRect(page->website_field(), &field);
  Input(L"mousemove " + At(Middle(field)) + L" click 1");
  Input(L"type --delay 30 'localhost'");
  // Typing alone searches too, once the typing stops.
  EXPECT_TRUE(PumpUntil([&] { return ShowsExactly({"Beta page"}); }, 10000)) << Listed();
  EXPECT_TRUE(page->message().empty());
  Input(L"key ctrl+a BackSpace");
  Input(L"type --delay 30 'not a host at all'");
  Input(L"key Return");
  EXPECT_TRUE(PumpUntil([&] { return ShowsExactly({}); }, 10000)) << Listed();
  EXPECT_EQ(page->message(), I18nString("history.error.invalidHost"));
  Screenshot(L"history_page_invalid_host.png");
  Input(L"key ctrl+a BackSpace");
  Input(L"key Return");
  EXPECT_TRUE(PumpUntil([&] { return ShowsExactly({"Gamma 100% page", "Beta page", "Alpha page"}); },
                        10000))
      << Listed();
}

TEST_F(HistoryPageTest, DateChipsFilterAndTodaysVisitsAreDeletedWithTheKeyboard) {
  ASSERT_NO_FATAL_FAILURE(OpenHistoryOverThreeVisits());
  IxoHistoryPage* page = Page();
  // Every visit is from today: yesterday has none, the week has all.
  ClickClient(page->Hwnd(), Middle(page->RangeRect(2)));
  EXPECT_EQ(page->range(), 2);
  EXPECT_TRUE(PumpUntil([&] { return ShowsExactly({}); }, 10000)) << Listed();
  Screenshot(L"history_page_yesterday.png");
  ClickClient(page->Hwnd(), Middle(page->RangeRect(3)));
  EXPECT_TRUE(PumpUntil([&] { return ShowsExactly({"Gamma 100% page", "Beta page", "Alpha page"}); },
                        10000))
      << Listed();
  ClickClient(page->Hwnd(), Middle(page->RangeRect(1)));
  EXPECT_TRUE(PumpUntil([&] { return page->range() == 1 && ShowsExactly(
                                         {"Gamma 100% page", "Beta page", "Alpha page"}); },
                        10000))
      << Listed();

  // Today's visits: a click on a row's box selects it, Ctrl+A selects the
  // rest, Delete asks and Enter confirms.
  ClickClient(page->Hwnd(), Middle(page->layout().rows[1].check));
  EXPECT_EQ(page->selection().size(), 1u);
  Input(L"key ctrl+a");
  EXPECT_EQ(page->selection().size(), 3u);
  Screenshot(L"history_page_selection.png");
  // The confirmation's first button deletes; a prompt nobody answers is
  // cancelled after a while so the test fails instead of waiting forever.
  static std::atomic<IxoPrompt*> shown{nullptr};
  shown = nullptr;
  SetPromptObserverForTesting([](IxoPrompt* prompt, void*) { shown = prompt; }, nullptr);
  std::wstring title;
  const UINT_PTR guard = SetTimer(nullptr, 0, 15000, [](HWND, UINT, UINT_PTR, DWORD) {
    if (IxoPrompt* p = shown.load()) p->Finish(1);
  });
  Input(L"key Delete", [&] {
    const ULONGLONG end = GetTickCount64() + 10000;
    while (!shown.load() && GetTickCount64() < end) Sleep(50);
    IxoPrompt* prompt = shown.load();
    if (!prompt || !ixo_test::WaitUntilShownWhole(prompt->Hwnd(), ixo_test::kStateWaitMs)) return;
    title = prompt->spec().title;
    RECT button{};
    GetWindowRect(prompt->button(0), &button);
    ixo_test::RunXdotool(L"mousemove " + At(Middle(button)) + L" click 1");
  });
  KillTimer(nullptr, guard);
  SetPromptObserverForTesting(nullptr, nullptr);
  EXPECT_EQ(title, I18nFormat("history.delete.confirmTitle.visits", {L"3"}));
  EXPECT_TRUE(PumpUntil([&] { return ShowsExactly({}) && page->selection().empty(); }, 10000))
      << Listed();

  // The engine kept none of them: the whole history is empty now.
  ClickClient(page->Hwnd(), Middle(page->RangeRect(0)));
  EXPECT_TRUE(PumpUntil([&] { return page->range() == 0; }, 10000)) << "the range never changed";
  EXPECT_TRUE(PumpUntil([&] { return ShowsExactly({}); }, 10000)) << Listed();
}

// Archived tabs on the page: Delete asks about the selected archive entries
// and removes them from the archive, not from the history; the restore
// button brings an entry back into the Space it came from without asking.
TEST_F(HistoryPageTest, ArchivedEntriesAreDeletedAfterAskingAndRestoredIntoTheirSpace) {
  alpha_ = Serve("/alpha", "Alpha page");
  beta_ = Serve("/beta", "Beta page");
  gamma_ = Serve("/gamma", "Gamma page");
  OpenShell(alpha_, "Alpha page");
  auto* archive = dynamic_cast<IxoTabArchive*>(&coordinator_->services().tab_archive());
  ASSERT_NE(archive, nullptr) << "the coordinator does not run the real archive";
  std::string profile;
  for (const SpaceSummary& s : coordinator_->windows().AllSpaces()) {
    if (s.id == shell_->CurrentSpaceId()) profile = s.profile_id;
  }
  ASSERT_FALSE(profile.empty());
  const WindowId window = window_;
  auto holds = [&](const std::string& url) {
    for (const auto& tab : Tabs()) {
      if (tab.url == url) return true;
    }
    return false;
  };
  for (const std::string* url : {&beta_, &gamma_}) {
    ixo_framework::TabId tab = 0;
    engine_->OpenTab(&tab, window, url->c_str());
    ASSERT_TRUE(PumpUntil([&] { return holds(*url); }, kPageTimeoutMs)) << *url;
  }
  ASSERT_TRUE(engine_->ActivateTab(window, Tabs().front().id));
  // One second of idle time takes the two tabs behind the first.
  archive->SetProfileIdleMinutes(profile, -1);
  ASSERT_TRUE(PumpUntil([&] { return archive->List(profile).size() == 2; }, kPageTimeoutMs))
      << "archived: " << archive->List(profile).size();
  archive->SetProfileIdleMinutes(profile, 60);
  ASSERT_FALSE(holds(beta_));

  Input(L"key ctrl+h");
  ASSERT_TRUE(PumpUntil([&] { return Page() && Page()->IsVisible(); }, 15000));
  IxoHistoryPage* page = Page();
  const HitRect* tab = page->FindHitRect(-11);
  ASSERT_NE(tab, nullptr);
  ClickClient(page->Hwnd(), Middle(tab->bounds));
  auto archiveRow = [&](const std::string& url) {
    for (size_t i = 0; i < page->rows().size() && i < page->layout().rows.size(); ++i) {
      const IxoHistoryRow& row = page->rows()[i];
      if (row.kind == kHistoryRowArchive && row.Url() == url) return static_cast<int>(i);
    }
    return -1;
  };
  ASSERT_TRUE(PumpUntil([&] { return page->tab() == 1 && archiveRow(beta_) >= 0 &&
                                     archiveRow(gamma_) >= 0; }, 15000))
      << "the archive tab lists " << page->rows().size() << " rows";
  Screenshot(L"history_page_archived_entries.png");

  // Delete on a selected entry asks about archive entries; the first button deletes.
  ClickClient(page->Hwnd(), Middle(page->layout().rows[archiveRow(beta_)].check));
  ASSERT_EQ(page->selection().size(), 1u);
  Screenshot(L"history_page_archived_selected.png");
  static std::atomic<IxoPrompt*> shown{nullptr};
  shown = nullptr;
  SetPromptObserverForTesting([](IxoPrompt* prompt, void*) { shown = prompt; }, nullptr);
  std::wstring title;
  const UINT_PTR guard = SetTimer(nullptr, 0, 20000, [](HWND, UINT, UINT_PTR, DWORD) {
    if (IxoPrompt* p = shown.load()) p->Finish(1);
  });
  Input(L"key Delete", [&] {
    const ULONGLONG end = GetTickCount64() + 15000;
    while (!shown.load() && GetTickCount64() < end) Sleep(50);
    IxoPrompt* prompt = shown.load();
    if (!prompt || !ixo_test::WaitUntilShownWhole(prompt->Hwnd(), ixo_test::kStateWaitMs)) return;
    title = prompt->spec().title;
    RECT button{};
    GetWindowRect(prompt->button(0), &button);
    ixo_test::RunXdotool(L"mousemove " + At(Middle(button)) + L" click 1");
  });
  KillTimer(nullptr, guard);
  SetPromptObserverForTesting(nullptr, nullptr);
  EXPECT_EQ(title, I18nFormat("history.delete.confirmTitle.archives", {L"1"}));
  EXPECT_TRUE(PumpUntil([&] { return archiveRow(beta_) < 0 && page->selection().empty(); },
                        15000));
  ASSERT_EQ(archive->List(profile).size(), 1u);
  EXPECT_EQ(archive->List(profile).front().members.front().url, gamma_);
  EXPECT_FALSE(holds(beta_)) << "a deleted entry came back as a tab";

  // The restore button: the entry's Space is still there, so no question.
  ClickClient(page->Hwnd(), Middle(page->layout().rows[archiveRow(gamma_)].check));
  ASSERT_EQ(page->selection().size(), 1u);
  const HitRect* restore = page->FindHitRect(-30);
  ASSERT_NE(restore, nullptr);
  ClickClient(page->Hwnd(), Middle(restore->bounds));
  EXPECT_TRUE(PumpUntil([&] { return holds(gamma_); }, 15000)) << "the entry never came back";
  EXPECT_TRUE(PumpUntil([&] { return archive->List(profile).empty(); }, 15000));
  EXPECT_TRUE(page->selection().empty());
  EXPECT_FALSE(holds(beta_));
}

// A page visited in a second window of the same profile shows the refresh
// suggestion on the page; F5 pressed on the page (its keyboard focus, not the
// engine's) reloads the list, which then lists the new visit first.
TEST_F(HistoryPageTest, AVisitInASecondWindowSuggestsARefreshThatF5OnThePageTakes) {
  ASSERT_NO_FATAL_FAILURE(OpenHistoryOverThreeVisits());
  IxoHistoryPage* page = Page();
  const std::string delta = Serve("/delta", "Delta page");
  // Wide enough for the suggestion beside the search field.
  SetWindowPos(hwnd_, HWND_TOP, 20, 30, 1240, 700, SWP_SHOWWINDOW);
  const WindowId second =
      engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "", delta);
  ASSERT_GT(second, 0);
  ASSERT_TRUE(PumpUntil([&] { return coordinator_->shell_table().FindByKey(second); }, 5000));
  const auto secondTitle = [&] {
    const auto* w = engine_->FindWindow(second);
    return w && w->active < w->tabs.size() ? w->tabs[w->active].title : std::string();
  };
  ASSERT_TRUE(PumpUntil([&] { return secondTitle() == "Delta page"; }, kPageTimeoutMs))
      << "title \"" << secondTitle() << "\"";
  const auto suggested = [&] {
    return page->AutomationState().FindBool("newActivity") == std::optional<bool>(true);
  };
  ASSERT_TRUE(PumpUntil(suggested, 10000)) << "the new visit never reached the page";
  EXPECT_NE(page->FindHitRect(-13), nullptr) << "the refresh suggestion is a control";
  EXPECT_TRUE(ShowsExactly({"Gamma 100% page", "Beta page", "Alpha page"})) << Listed();

  // Back in the first window, a click on the page's empty area gives it the keys.
  SetForegroundWindow(hwnd_);
  ASSERT_TRUE(ixo_test::WaitForForeground(hwnd_));
  // The activation's own focus change is over before the click.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const RECT last = page->layout().rows.back().row;
  ClickClient(page->Hwnd(), POINT{(last.left + last.right) / 2, last.bottom + 60});
  wchar_t focusClass[64] = {};
  GetClassNameW(GetFocus(), focusClass, 64);
  ASSERT_EQ(GetFocus(), page->Hwnd()) << WideToUtf8(focusClass);
  Screenshot(L"history_page_refresh_suggested.png");
  Input(L"key F5");
  EXPECT_TRUE(PumpUntil(
      [&] { return ShowsExactly({"Delta page", "Gamma 100% page", "Beta page", "Alpha page"}); },
      10000))
      << Listed();
  EXPECT_FALSE(suggested()) << "the reload takes the suggestion away";
  EXPECT_EQ(page->FindHitRect(-13), nullptr);
  EXPECT_TRUE(IsHistoryUrl(ActiveUrl())) << ActiveUrl();
}

// Grouping: a site's visits of a day become one row with their count; a
// click on its expander lists them under it, a second click folds them.
TEST_F(HistoryPageTest, GroupedVisitsFoldIntoOneRowPerSiteAndExpandUnderIt) {
  ASSERT_NO_FATAL_FAILURE(OpenHistoryOverThreeVisits());
  IxoHistoryPage* page = Page();
  ASSERT_NO_FATAL_FAILURE(ClickGroupOption(page));
  auto groups = [&] {
    std::vector<std::string> out;
    for (const IxoHistoryRow& row : page->rows()) {
      if (row.kind == kHistoryRowGroup) {
        out.push_back(HistoryUrlHost(row.Url()) + " " + std::to_string(row.group.count));
      } else if (row.kind == kHistoryRowGroupVisit) {
        out.push_back("  " + row.visit.title);
      }
    }
    return out;
  };
  using Lines = std::vector<std::string>;
  ASSERT_TRUE(PumpUntil([&] { return !page->loading() && groups() == Lines{"127.0.0.1 2", "localhost 1"}; },
                        10000))
      << groups().size();
  EXPECT_EQ(page->rows()[0].kind, kHistoryRowDay);
  EXPECT_EQ(page->rows()[1].visit.title, "Gamma 100% page") << "the site's latest visit";
  Screenshot(L"history_page_grouped.png");

  ClickClient(page->Hwnd(), Middle(page->layout().rows[1].check));
  EXPECT_TRUE(PumpUntil([&] {
    return groups() == Lines{"127.0.0.1 2", "  Gamma 100% page", "  Alpha page", "localhost 1"};
  }, 10000));
  Screenshot(L"history_page_group_expanded.png");
  // Bounded by the system's own double-click time: the next click at the
  // same place must be a click of its own, not the second of a double click.
  ixo_test::PumpMessagesFor(static_cast<int>(GetDoubleClickTime()) + 50);
  ClickClient(page->Hwnd(), Middle(page->layout().rows[1].check));
  EXPECT_TRUE(PumpUntil([&] { return groups() == Lines{"127.0.0.1 2", "localhost 1"}; }, 10000));
  EXPECT_TRUE(page->selection().empty()) << "group rows are never selected by clicks";
}

// A group collapsed while the next page is on its way: that page stays the
// one outstanding request, so scrolling on asks for no second copy of it and
// every site is listed once. The collapse and the wheel's request are made
// straight after the page is asked for, before any answer can be handled:
// real input could not hold the answer back that long.
TEST_F(HistoryPageTest, CollapsingAGroupWhileAPageIsOnItsWayListsEverySiteOnce) {
  ixo_engine::VisitStore* store = OpenShellOverItsVisitStore();
  ASSERT_NE(store, nullptr);
  const double now = static_cast<double>(UnixTimeMs()) / 1000.0;
  for (int i = 0; i < 130; ++i) {
    store->Add("https://site" + std::to_string(i) + ".test/page", "Site " + std::to_string(i),
               now - 60 - 20.0 * i, "link", "");
  }
  Input(L"key ctrl+h");
  ASSERT_TRUE(PumpUntil([&] { return Page() && Page()->IsVisible() && !Page()->loading(); }, 10000));
  IxoHistoryPage* page = Page();
  ASSERT_NO_FATAL_FAILURE(ClickGroupOption(page));
  auto groupIds = [&] {
    std::vector<std::string> ids;
    for (const IxoHistoryRow& row : page->rows()) {
      if (row.kind == kHistoryRowGroup) ids.push_back(row.group.id);
    }
    return ids;
  };
  auto expandedVisits = [&] {
    size_t n = 0;
    for (const IxoHistoryRow& row : page->rows()) n += row.kind == kHistoryRowGroupVisit;
    return n;
  };
  ASSERT_TRUE(PumpUntil([&] { return !page->loading() && groupIds().size() == 100; }, 10000))
      << "the first page holds 100 of the 131 sites; listed " << groupIds().size();
  ASSERT_EQ(page->rows()[1].kind, kHistoryRowGroup);
  ClickClient(page->Hwnd(), Middle(page->layout().rows[1].check));
  ASSERT_TRUE(PumpUntil([&] { return expandedVisits() > 0; }, 10000)) << "the group expanded";
  ASSERT_TRUE(EveryRequestAnswered(page));
  const std::string expanded = page->rows()[1].group.id;

  page->LoadMore();
  ASSERT_TRUE(page->loading()) << "the second page is asked for";
  page->ExpandGroup(expanded);
  EXPECT_EQ(expandedVisits(), 0u) << "the group collapsed at once";
  EXPECT_TRUE(page->loading()) << "the second page is still on its way";
  page->LoadMore();
  ASSERT_TRUE(EveryRequestAnswered(page));

  const std::vector<std::string> ids = groupIds();
  std::set<std::string> distinct(ids.begin(), ids.end());
  EXPECT_EQ(distinct.size(), ids.size()) << "a site is listed twice";
  EXPECT_EQ(ids.size(), 131u);
  Screenshot(L"history_page_collapsed_while_paging.png");
}

// The row menu, opened with a real right click: "Show only" a row's site
// filters by it and shows it in the website field; "Open in new tab" adds a
// tab at the visit's address.
TEST_F(HistoryPageTest, TheRowMenuFiltersByTheRowsSiteAndOpensItInANewTab) {
  ASSERT_NO_FATAL_FAILURE(OpenHistoryOverThreeVisits());
  IxoHistoryPage* page = Page();
  // Right-clicks the row and picks the entry labelled `label`; "" when done.
  auto pick = [&](int row, const std::wstring& label) {
    // The rows as laid out for what the page shows now.
    EXPECT_TRUE(ixo_test::WaitForPainted(hwnd_));
    static std::atomic<bool> give_up{false};
    give_up = false;
    const UINT_PTR guard = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
      if (give_up) EndMenu();
    });
    POINT at{page->layout().rows[row].row.left + 300, Middle(page->layout().rows[row].row).y};
    ClientToScreen(page->Hwnd(), &at);
    std::string failure;
    Input(L"mousemove " + At(at) + L" click 3", [&] {
      HMENU menu = nullptr;
      const ULONGLONG end = GetTickCount64() + 5000;
      while (GetTickCount64() < end && !menu) {
        HWND popup = FindWindowW(L"#32768", nullptr);
        if (popup && IsWindowVisible(popup)) {
          menu = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
        }
        if (!menu) Sleep(30);
      }
      int index = -1;
      for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
        wchar_t text[128] = {};
        GetMenuStringW(menu, i, text, 128, MF_BYPOSITION);
        if (label == text) index = i;
      }
      if (!menu) {
        failure = "no menu";
      } else if (index < 0) {
        failure = "no such entry";
      } else if (!ixo_test::MoveOntoMenuEntry(menu, index, L"click 1")) {
        failure = "the menu never lit its entry under the pointer";
      }
      give_up = true;
    });
    give_up = true;
    KillTimer(nullptr, guard);
    EXPECT_TRUE(ixo_test::WaitForMenusClosed());
    return failure;
  };

  ASSERT_EQ(page->rows()[2].visit.title, "Beta page");
  ASSERT_EQ(pick(2, I18nFormat("history.menu.showOnlyHost", {L"localhost"})), "");
  EXPECT_EQ(ReadControlText(page->website_field()), L"localhost");
  EXPECT_TRUE(PumpUntil([&] { return ShowsExactly({"Beta page"}); }, 10000)) << Listed();
  EXPECT_TRUE(page->selection().empty());

  const size_t tabs = Tabs().size();
  ASSERT_EQ(pick(1, I18nString("history.menu.openInNewTab")), "");
  EXPECT_TRUE(PumpUntil([&] { return Tabs().size() == tabs + 1; }, 10000));
  EXPECT_TRUE(PumpUntil(
      [&] {
        bool opened = false;
        for (const auto& tab : Tabs()) opened = opened || tab.url == beta_;
        return opened;
      },
      10000))
      << "a tab at the visit's address";
}

// Real clicks on the rows: a click on a row's check box selects it, a
// shift-click adds every row up to the clicked one, a plain click then
// toggles, a ctrl-click too; with the selection empty the middle button
// opens a visit in a new tab and a plain click takes the window to it.
TEST_F(HistoryPageTest, ClicksOnTheRowsSelectToggleAndOpenTheirVisits) {
  ASSERT_NO_FATAL_FAILURE(OpenHistoryOverThreeVisits());
  IxoHistoryPage* page = Page();
  std::vector<std::string> ids;  // Newest first: Gamma, Beta, Alpha.
  for (const IxoHistoryRow& row : page->rows()) {
    if (row.kind == kHistoryRowVisit) ids.push_back(row.visit.id);
  }
  ASSERT_EQ(ids.size(), 3u) << Listed();
  const int gamma = 0, beta = 1, alpha = 2;
  // The screen point of a visit's check box or title, as laid out now (a
  // visit made meanwhile may have moved the rows).
  auto point = [&](int visit, bool check) {
    EXPECT_TRUE(ixo_test::WaitForPainted(hwnd_));
    POINT at{};
    for (size_t i = 0; i < page->rows().size(); ++i) {
      if (page->rows()[i].kind != kHistoryRowVisit || page->rows()[i].visit.id != ids[visit]) continue;
      const IxoHistoryRowBoxes& boxes = page->layout().rows[i];
      at = check ? Middle(boxes.check) : POINT{boxes.row.left + 300, Middle(boxes.row).y};
      break;
    }
    ClientToScreen(page->Hwnd(), &at);
    return at;
  };
  auto selected = [&] {
    std::string out;
    for (const std::string& id : ids) out += page->selection().count(id) ? "x" : "-";
    return out;
  };

  const std::string history = ActiveUrl();
  const struct {
    const char* what;
    int visit;
    bool check;
    const wchar_t* modifier;
    const char* selection;
  } clicks[] = {
      {"the newest visit's check box", gamma, true, nullptr, "x--"},
      {"shift on the oldest visit's title", alpha, false, L"shift", "xxx"},
      {"the middle visit's title", beta, false, nullptr, "x-x"},
      {"ctrl on the newest visit's title", gamma, false, L"ctrl", "--x"},
      {"the oldest visit's check box", alpha, true, nullptr, "---"},
  };
  for (const auto& c : clicks) {
    SCOPED_TRACE(c.what);
    const std::wstring at = L"mousemove " + At(point(c.visit, c.check));
    Input(c.modifier ? at + L" keydown " + c.modifier + L" click 1 keyup " + c.modifier
                     : at + L" click 1");
    EXPECT_EQ(selected(), c.selection);
    EXPECT_EQ(ActiveUrl(), history) << "a click that selects opens nothing";
  }

  const size_t tabs = Tabs().size();
  Input(L"mousemove " + At(point(beta, false)) + L" click 2");
  EXPECT_TRUE(PumpUntil(
      [&] {
        bool opened = false;
        for (const auto& tab : Tabs()) opened = opened || tab.url == beta_;
        return Tabs().size() == tabs + 1 && opened;
      },
      kPageTimeoutMs))
      << "the middle button opened no tab at the visit";
  EXPECT_EQ(selected(), "---") << "the middle button selects nothing";
  if (ActiveUrl() != history) {
    for (const auto& tab : Tabs()) {
      if (tab.url == history) {
        ASSERT_TRUE(engine_->ActivateTab(window_, tab.id));
      }
    }
  }
  ASSERT_TRUE(PumpUntil([&] { return ActiveUrl() == history && page->IsVisible(); }, 10000));

  Input(L"mousemove " + At(point(gamma, false)) + L" click 1");
  EXPECT_TRUE(PumpUntil([&] { return ActiveUrl() == gamma_; }, kPageTimeoutMs))
      << "the window went to \"" << ActiveUrl() << "\"";
  EXPECT_EQ(Tabs().size(), tabs + 1) << "the visit opened in the window's own tab";
}

// The visits around one, opened as an agent would: while the card shows, a
// real click elsewhere only closes it (a date chip under the click stays
// unpressed), and a real click on one of its visits closes it and takes
// the window there.
TEST_F(HistoryPageTest, WhileTheVisitsAroundOneShowClicksOnlyCloseThemOrOpenOne) {
  ASSERT_NO_FATAL_FAILURE(OpenHistoryOverThreeVisits());
  IxoHistoryPage* page = Page();
  ASSERT_EQ(page->rows()[2].visit.title, "Beta page");
  const std::string beta = page->rows()[2].visit.id;
  auto context = [&](const char* key) {
    const std::optional<base::DictValue> state = PageState();
    const base::DictValue* c = state ? state->FindDict("context") : nullptr;
    if (!c) return -1;
    if (std::string(key) == "open") return c->FindBool("open") == true ? 1 : 0;
    return c->FindInt(key).value_or(-1);
  };
  auto open = [&] {
    const std::string payload = "{\"windowId\":" + std::to_string(window_) +
                                ",\"action\":\"context\",\"visitId\":\"" + beta + "\"}";
    coordinator_->services().control_dispatcher().RunVerbText("agentSpace.history.page", payload,
                                                              0, 0);
    return PumpUntil(
        [&] { return context("open") == 1 && context("newer") == 1 && context("older") == 1; },
        10000);
  };
  auto click = [&](const RECT& r) {
    ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
    ASSERT_FALSE(IsRectEmpty(&r));
    ClickClient(page->Hwnd(), Middle(r));
  };

  ASSERT_TRUE(open()) << "the visits around Beta never showed";
  const std::optional<base::DictValue> before = PageState();
  ASSERT_TRUE(before);
  click(page->layout().ranges[1]);  // "Today", outside the card.
  EXPECT_EQ(context("open"), 0) << "a click outside the card closes it";
  const std::optional<base::DictValue> after = PageState();
  ASSERT_TRUE(after);
  EXPECT_EQ(*after->FindString("range"), "all") << "the chip under the click took it";

  ASSERT_TRUE(open()) << "the visits around Beta never showed again";
  ASSERT_EQ(page->layout().contextRows.size(), 3u) << "newer, the visit, older";
  click(page->layout().contextRows[0]);  // The newer visit: Gamma.
  EXPECT_TRUE(PumpUntil([&] { return ActiveUrl() == gamma_; }, kPageTimeoutMs))
      << "the window went to \"" << ActiveUrl() << "\"";
  EXPECT_EQ(context("open"), 0);
}

// A second window's page opens what is clicked in that window: the first
// window stays on its own history page.
TEST_F(HistoryPageTest, APlainClickInASecondWindowsPageTakesThatWindowToTheVisit) {
  ASSERT_NO_FATAL_FAILURE(OpenHistoryOverThreeVisits());
  const WindowId first = window_;
  const std::string firstUrl = ActiveUrl();
  ASSERT_NO_FATAL_FAILURE(OpenShell(alpha_, "Alpha page"));
  ASSERT_NE(window_, first);
  Input(L"key ctrl+h");
  ASSERT_TRUE(PumpUntil([&] { return IsHistoryUrl(ActiveUrl()) && Page() && Page()->IsVisible(); },
                        10000))
      << "Ctrl+H in the second window opened \"" << ActiveUrl() << "\"";
  IxoHistoryPage* page = Page();
  ASSERT_TRUE(PumpUntil(
      [&] {
        for (const IxoHistoryRow& row : page->rows()) {
          if (row.kind == kHistoryRowVisit && row.visit.url == gamma_) return !page->loading();
        }
        return false;
      },
      10000))
      << Listed();
  ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
  POINT at{};
  for (size_t i = 0; i < page->rows().size(); ++i) {
    if (page->rows()[i].kind == kHistoryRowVisit && page->rows()[i].visit.url == gamma_) {
      at = POINT{page->layout().rows[i].row.left + 300, Middle(page->layout().rows[i].row).y};
      break;
    }
  }
  ClickClient(page->Hwnd(), at);
  EXPECT_TRUE(PumpUntil([&] { return ActiveUrl() == gamma_; }, kPageTimeoutMs))
      << "the second window went to \"" << ActiveUrl() << "\"";
  const auto* w = engine_->FindWindow(first);
  ASSERT_NE(w, nullptr);
  ASSERT_LT(w->active, w->tabs.size());
  EXPECT_EQ(w->tabs[w->active].url, firstUrl) << "the first window moved";
}

// Clearing: the toolbar button asks for the period, then for confirmation;
// the last hour holds every visit made here, so the list empties.
TEST_F(HistoryPageTest, ClearHistoryAsksForThePeriodAndClearsIt) {
  ASSERT_NO_FATAL_FAILURE(OpenHistoryOverThreeVisits());
  IxoHistoryPage* page = Page();
  static std::atomic<IxoPrompt*> shown{nullptr};
  static std::atomic<bool> stuck{false};
  shown = nullptr;
  stuck = false;
  SetPromptObserverForTesting([](IxoPrompt* prompt, void*) { shown = prompt; }, nullptr);
  // A prompt nobody answers is cancelled, so the test fails instead of waiting.
  const UINT_PTR guard = SetTimer(nullptr, 0, 20000, [](HWND, UINT, UINT_PTR, DWORD) {
    stuck = true;
    if (IxoPrompt* p = shown.load()) p->Finish(1);
  });
  std::vector<std::wstring> titles;
  std::wstring second_message;
  auto press = [&](int button) {
    const ULONGLONG end = GetTickCount64() + 10000;
    while (!shown.load() && GetTickCount64() < end) Sleep(50);
    IxoPrompt* prompt = shown.exchange(nullptr);
    if (!prompt || !ixo_test::WaitUntilShownWhole(prompt->Hwnd(), ixo_test::kStateWaitMs)) return;
    titles.push_back(prompt->spec().title);
    if (titles.size() == 2) second_message = prompt->spec().message;
    RECT area{};
    GetWindowRect(hwnd_, &area);
    ixo_test::SaveScreenAreaPng(area, nullptr,
                                ixo_test::ExeDir() + L"\\history_clear_prompt_" +
                                    std::to_wstring(titles.size()) + L".png");
    RECT r{};
    GetWindowRect(prompt->button(button), &r);
    ixo_test::RunXdotool(L"mousemove " + At(Middle(r)) + L" click 1");
  };
  const HitRect* clear = page->FindHitRect(-12);
  ASSERT_NE(clear, nullptr);
  POINT at = Middle(clear->bounds);
  ClientToScreen(page->Hwnd(), &at);
  Input(L"mousemove " + At(at) + L" click 1", [&] {
    press(0);  // The period list's confirm button, with the first period chosen.
    press(1);  // "Clear" beside "Cancel".
  });
  KillTimer(nullptr, guard);
  SetPromptObserverForTesting(nullptr, nullptr);
  EXPECT_FALSE(stuck.load());
  ASSERT_EQ(titles.size(), 2u);
  EXPECT_EQ(titles[0], I18nString("history.clearHistory.title"));
  EXPECT_EQ(second_message.rfind(I18nString("history.clear.lastHour"), 0), 0u)
      << "the confirmation names the chosen period";
  EXPECT_TRUE(PumpUntil([&] { return ShowsExactly({}); }, 10000)) << Listed();
}

// Signed out while the clearing's first question is up, from inside its loop
// where an account event may arrive: the window goes behind the gate, and
// its question with it, unanswered; nothing is cleared and nothing more is
// asked.
TEST_F(HistoryPageTest, ASignOutWhileTheClearingAsksEndsTheQuestionAndClearsNothing) {
  ASSERT_NO_FATAL_FAILURE(OpenHistoryOverThreeVisits());
  ixo_engine::VisitStore* store = engine_->Visits("Default");
  ASSERT_NE(store, nullptr);
  const int64_t visits = store->Count();
  ASSERT_GT(visits, 0);
  struct Run {
    IxoCoordinator* coordinator = nullptr;
    IxoPrompt* first = nullptr;
    HWND firstWindow = nullptr;
    bool later = false;  // a prompt after the sign-out
    bool signedOut = false;
    bool stayed = false;
    bool done = false;
    uint64_t deadline = 0;
  };
  static Run run;
  run = Run{};
  run.coordinator = coordinator_;
  SetPromptObserverForTesting(
      [](IxoPrompt* prompt, void*) {
        if (!run.first) {
          run.first = prompt;
        } else {
          run.later = true;
          prompt->Finish(-1);  // no answer
        }
      },
      nullptr);
  // On this thread, inside the question's own loop.
  const UINT_PTR timer = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) {
    if (run.done || !run.first) return;
    if (!run.signedOut) {
      if (!run.first->Hwnd() || !IsWindowVisible(run.first->Hwnd())) return;
      run.firstWindow = run.first->Hwnd();
      run.signedOut = true;
      run.deadline = GetTickCount64() + ixo_test::kStateWaitMs;
      run.coordinator->set_access_mode_for_testing(2);
      run.coordinator->SignOut();
      return;
    }
    const bool open = IsWindow(run.firstWindow) && IsWindowVisible(run.firstWindow);
    if (open && GetTickCount64() <= run.deadline) return;
    run.stayed = open;
    run.done = true;
    // Left over the gate: cancelled here, so that the test ends.
    if (open) run.first->Finish(-1);
  });
  const HitRect* clear = Page()->FindHitRect(-12);
  ASSERT_NE(clear, nullptr);
  POINT at = Middle(clear->bounds);
  ClientToScreen(Page()->Hwnd(), &at);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(at) + L" click 1"));
  const bool ended = PumpUntil([] { return run.done; }, 30000);
  KillTimer(nullptr, timer);
  SetPromptObserverForTesting(nullptr, nullptr);
  ASSERT_TRUE(ended) << "the clearing asked nothing, or its question never ended";
  ASSERT_EQ(coordinator_->access_mode(), 0);
  EXPECT_FALSE(IsWindowVisible(hwnd_));
  EXPECT_FALSE(run.stayed) << "the question stayed over the gate";
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_FALSE(run.later) << "the clearing asked on behind the gate";
  EXPECT_EQ(store->Count(), visits) << "visits were cleared";
}

// A long history pages in while the wheel scrolls: the first page fills the
// window, and rows come in as the end of the list comes near.
TEST_F(HistoryPageTest, TheWheelScrollsAndLaterPagesArriveNearTheEnd) {
  ixo_engine::VisitStore* store = OpenShellOverItsVisitStore();
  ASSERT_NE(store, nullptr);
  const double now = static_cast<double>(UnixTimeMs()) / 1000.0;
  for (int i = 0; i < 350; ++i) {
    store->Add("https://older" + std::to_string(i % 7) + ".test/" + std::to_string(i),
               "Older page " + std::to_string(i), now - 3600 - 60.0 * i, "link", "");
  }
  Input(L"key ctrl+h");
  ASSERT_TRUE(PumpUntil([&] { return Page() && Page()->IsVisible() && !Page()->loading() &&
                                     VisitTitles().size() >= 100; }, 10000));
  IxoHistoryPage* page = Page();
  EXPECT_EQ(VisitTitles().size(), 100u) << "one page of 100 fills the window";
  RECT list{};
  GetWindowRect(page->Hwnd(), &list);
  const POINT middle = Middle(list);
  Input(L"mousemove " + At(middle));
  int last_scroll = 0;
  for (int round = 0; round < 40 && VisitTitles().size() < 351; ++round) {
    Input(L"click --repeat 10 --delay 20 5");
    PumpUntil([&] { return !page->loading(); }, 5000);
    EXPECT_GE(page->scroll(), last_scroll) << "the wheel moves the list down";
    last_scroll = page->scroll();
  }
  EXPECT_EQ(VisitTitles().size(), 351u) << "every page arrived, each once";
  EXPECT_EQ(VisitTitles().back(), "Older page 349");
  EXPECT_GT(page->scroll(), 0);
  Screenshot(L"history_page_scrolled.png");
  // Back up to the top, where the list stops.
  for (int round = 0; round < 20 && page->scroll() > 0; ++round) {
    Input(L"click --repeat 20 --delay 20 4");
  }
  EXPECT_EQ(page->scroll(), 0);
  EXPECT_EQ(page->layout().rows[0].row.top, 56 + 40) << "the first row sits right under the toolbar";
}

// A regular window showing an incognito Space keeps no history: the page
// opened there, by a link or by a real Ctrl+H typed right after the real
// Ctrl+Alt+N that opened the Space, says so, and its state reads unavailable.
class HistoryPageIncognitoSpaceTest : public HistoryPageTest,
                                      public ::testing::WithParamInterface<bool> {};

TEST_P(HistoryPageIncognitoSpaceTest, AnIncognitoSpaceInARegularWindowShowsHistoryUnavailable) {
  const bool byShortcut = GetParam();
  const std::string alpha = Serve("/alpha", "Alpha page");
  OpenShell(alpha, "Alpha page");
  Input(L"key ctrl+alt+n");
  ASSERT_TRUE(PumpUntil(
      [&] {
        const WindowId shown = shell_->ActiveBrowserId();
        return shell_->IsIncognito() && shown > 0 && shown != window_;
      },
      10000))
      << "the window showing a new incognito Space";
  const WindowId incognito = shell_->ActiveBrowserId();
  if (byShortcut) {
    Input(L"key ctrl+h");
  } else {
    // The incognito Space's browser goes to the history page as a link would.
    engine_->NavigateWindow(incognito, "ixo://history");
  }
  ASSERT_TRUE(PumpUntil([&] { return Page() && Page()->IsVisible(); }, 10000))
      << "the page over the incognito Space";
  const std::optional<base::DictValue> page = PageState();
  ASSERT_TRUE(page);
  const base::DictValue* state = &*page;
  EXPECT_EQ(state->FindBool("unavailable"), std::optional<bool>(true));
  EXPECT_EQ(state->FindBool("mounted"), std::optional<bool>(true));
  const base::ListValue* rows = state->FindList("rows");
  ASSERT_NE(rows, nullptr);
  EXPECT_TRUE(rows->empty()) << "the regular Space's visit is not listed";
  EXPECT_EQ(shell_->ActiveBrowserId(), incognito) << "the page is not over the incognito Space";
  Screenshot(byShortcut ? L"history_page_incognito_space_ctrl_h.png"
                        : L"history_page_incognito_space.png");
}

INSTANTIATE_TEST_SUITE_P(ByLinkOrShortcut, HistoryPageIncognitoSpaceTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "CtrlH" : "Link");
                         });

// Ctrl+H pressed twice: a regular window brings its history tab back the
// second time; a window opened incognito with a real Ctrl+Shift+N opens a
// history tab each time, and its page says that no history is kept there.
TEST_F(HistoryPageTest, CtrlHTwiceReusesTheHistoryTabOutsideAWindowOpenedIncognito) {
  const struct {
    const char* what;
    bool incognito;
    size_t added;
    const wchar_t* shot;
  } cases[] = {
      {"a regular window", false, 1, nullptr},
      {"a window opened incognito", true, 2, L"history_page_incognito_window.png"},
  };
  const std::string alpha = Serve("/alpha", "Alpha page");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    OpenShell(alpha, "Alpha page");
    if (c.incognito) {
      IxoShellWindow* const regular = shell_;
      Input(L"key ctrl+shift+n");
      shell_ = AwaitIncognitoWindowInFront(*coordinator_, regular);
      ASSERT_NE(shell_, nullptr) << "no incognito window came in front";
      window_ = shell_->ActiveBrowserId();
      hwnd_ = shell_->window_handle();
    }
    const size_t before = Tabs().size();
    Input(L"key ctrl+h");
    ASSERT_TRUE(PumpUntil([&] { return IsHistoryUrl(ActiveUrl()) && Tabs().size() == before + 1; },
                          10000))
        << "Ctrl+H opened \"" << ActiveUrl() << "\"";
    ASSERT_TRUE(PumpUntil([&] { return Page() && Page()->IsVisible(); }, 10000));
    const int32_t first = Tabs()[engine_->FindWindow(window_)->active].id;
    // Away from the history tab, then Ctrl+H again.
    ASSERT_TRUE(engine_->ActivateTab(window_, Tabs().front().id));
    ASSERT_TRUE(PumpUntil([&] { return !IsHistoryUrl(ActiveUrl()); }, 10000));
    Input(L"key ctrl+h");
    ASSERT_TRUE(PumpUntil([&] { return IsHistoryUrl(ActiveUrl()); }, 10000))
        << "the second Ctrl+H showed \"" << ActiveUrl() << "\"";
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    EXPECT_EQ(Tabs().size(), before + c.added);
    EXPECT_EQ(Tabs()[engine_->FindWindow(window_)->active].id != first, c.incognito)
        << "the history tab in front";
    ASSERT_TRUE(PumpUntil([&] { return Page() && Page()->IsVisible(); }, 10000));
    const std::optional<base::DictValue> state = PageState();
    ASSERT_TRUE(state);
    EXPECT_EQ(state->FindBool("unavailable"), std::optional<bool>(c.incognito));
    // Where no history is kept, neither field nor any toolbar control is offered.
    IxoHistoryPage* const shown = Page();
    for (HWND field : {shown->search_field(), shown->website_field()}) {
      ASSERT_NE(field, nullptr);
      EXPECT_EQ(IsWindowVisible(field) != FALSE, !c.incognito) << "a field of the page";
    }
    bool toolbar = false;
    for (const HitRect& hit : shown->HitRects()) {
      toolbar = toolbar || hit.id <= history_page::kVisitsTabId;
    }
    EXPECT_EQ(toolbar, !c.incognito) << "the page's toolbar controls";
    EXPECT_EQ(IsRectEmpty(&shown->layout().clear) == FALSE, !c.incognito)
        << "the clear-history button";
    if (c.shot) Screenshot(c.shot);
  }
}

// The automation verb, as the test rig calls it through the coordinator's
// dispatcher: it reads what the page lists and runs named actions on it.
TEST_F(HistoryPageTest, TheAutomationVerbReadsAndDrivesThePageAndRacingAnswersStayConsistent) {
  ASSERT_NO_FATAL_FAILURE(OpenHistoryOverThreeVisits());
  IxoHistoryPage* page = Page();
  auto verb = [&](const std::string& members) {
    const std::string payload = "{\"windowId\":" + std::to_string(window_) +
                                (members.empty() ? "" : "," + members) + "}";
    std::optional<base::DictValue> reply = ParseJsonDict(
        coordinator_->services().control_dispatcher().RunVerbText("agentSpace.history.page",
                                                                  payload, 0, 0),
        0, 64);
    if (!reply) return base::DictValue();
    // The page's own state under "page", beside the window and whether the
    // page is mounted; read here as one object.
    const base::DictValue* page_state = reply->FindDict("page");
    base::DictValue out = page_state ? page_state->Clone() : base::DictValue();
    if (reply->FindBool("ok") == true) {
      EXPECT_EQ(reply->FindDouble("windowId"), std::optional<double>(shell_->shell_id()));
      EXPECT_EQ(reply->FindBool("mounted"), out.FindBool("mounted"));
    }
    for (const char* key : {"ok", "error"}) {
      if (const base::Value* v = reply->Find(key)) out.Set(key, v->Clone());
    }
    return out;
  };
  base::DictValue state = verb("");
  ASSERT_EQ(state.FindBool("ok"), std::optional<bool>(true));
  EXPECT_EQ(state.FindBool("mounted"), std::optional<bool>(true));
  EXPECT_EQ(*state.FindString("tab"), "visits");
  EXPECT_EQ(state.FindInt("visitRows"), std::optional<int>(3));
  EXPECT_EQ(state.FindInt("dayRows"), std::optional<int>(1));
  const base::ListValue* rows = state.FindList("rows");
  ASSERT_TRUE(rows && rows->size() == 4u);
  EXPECT_EQ(*(*rows)[0].GetIfDict()->FindString("kind"), "day");
  EXPECT_EQ(*(*rows)[2].GetIfDict()->FindString("title"), "Beta page");
  const std::string beta_id = *(*rows)[2].GetIfDict()->FindString("id");

  struct Case {
    const char* members;
    const char* error;  // "" when accepted
  };
  const Case refused[] = {
      {R"("action":"filter","range":"fortnight")", "invalid_payload"},
      {R"("action":"filter","range":"custom","begin":"2026-02-30x","end":"")", "invalid_payload"},
      {R"("action":"filter","keyword":"alpha","range":"fortnight")", "invalid_payload"},
      {R"("action":"context","visitId":"no such visit")", "unknown_visit"},
      // A day header's empty key names no visit to centre the view on.
      {R"("action":"context")", "unknown_visit"},
      {R"("action":"shuffle")", "invalid_payload"},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.members);
    base::DictValue reply = verb(c.members);
    EXPECT_EQ(reply.FindBool("ok"), std::optional<bool>(false));
    EXPECT_EQ(reply.FindString("error") ? *reply.FindString("error") : "", c.error);
  }
  EXPECT_TRUE(ShowsExactly({"Gamma 100% page", "Beta page", "Alpha page"})) << Listed();
  // The refused filter's keyword stays in its field, with no reload to come.
  EXPECT_EQ(ReadControlText(page->search_field()), L"alpha");
  EXPECT_FALSE(page->fields_pending()) << "the field's change would reload the list";

  state = verb(R"("action":"filter","keyword":"alpha")");
  EXPECT_EQ(state.FindBool("ok"), std::optional<bool>(true));
  EXPECT_EQ(state.FindBool("loading"), std::optional<bool>(true)) << "the engine answers later";
  EXPECT_TRUE(PumpUntil([&] { return ShowsExactly({"Alpha page"}); }, 10000)) << Listed();
  EXPECT_EQ(ReadControlText(page->search_field()), L"alpha") << "the field shows the filter";
  verb(R"("action":"filter","keyword":"")");
  ASSERT_TRUE(PumpUntil([&] { return ShowsExactly({"Gamma 100% page", "Beta page", "Alpha page"}); },
                        10000))
      << Listed();

  // A reload while a page of results is on its way: the engine answers the
  // cancelled request too, and that answer adds nothing.
  page->Reload();
  page->Reload();
  EXPECT_TRUE(PumpUntil([&] { return ShowsExactly({"Gamma 100% page", "Beta page", "Alpha page"}); },
                        10000))
      << Listed();
  // Every request answered, the cancelled one too: nothing more can come.
  ASSERT_TRUE(EveryRequestAnswered(page));
  EXPECT_TRUE(ShowsExactly({"Gamma 100% page", "Beta page", "Alpha page"})) << Listed();
  EXPECT_TRUE(page->message().empty()) << WideToUtf8(page->message());

  // The visits around one: the engine's context query on both sides.
  state = verb(R"("action":"context","visitId":")" + beta_id + R"(")");
  EXPECT_EQ(state.FindBool("ok"), std::optional<bool>(true));
  auto context = [&](const char* key) {
    base::DictValue now = verb("");
    const base::DictValue* c = now.FindDict("context");
    return c && c->FindInt(key) ? *c->FindInt(key) : -1;
  };
  EXPECT_TRUE(PumpUntil([&] { return context("newer") == 1 && context("older") == 1; }, 10000))
      << context("newer") << " newer, " << context("older") << " older";
  Screenshot(L"history_page_context.png");
  verb(R"("action":"closeContext")");
  EXPECT_EQ(verb("").FindDict("context")->FindBool("open"), std::optional<bool>(false));

  // A reload while the deletion is on its way: the list ends without the
  // deleted visit, and the deletion's own answer reloads nothing twice.
  state = verb(R"("action":"select","ids":[")" + beta_id + R"("])");
  EXPECT_EQ(state.FindInt("selectedCount"), std::optional<int>(1));
  state = verb(R"("action":"delete")");
  EXPECT_EQ(state.FindBool("ok"), std::optional<bool>(true));
  EXPECT_EQ(*state.FindString("message"), WideToUtf8(I18nString("history.selection.deleting")));
  page->Reload();
  EXPECT_TRUE(PumpUntil([&] { return ShowsExactly({"Gamma 100% page", "Alpha page"}); }, 10000))
      << Listed();
  // The deletion's answer and every reload it may have asked for are in.
  ASSERT_TRUE(EveryRequestAnswered(page));
  EXPECT_TRUE(ShowsExactly({"Gamma 100% page", "Alpha page"})) << Listed();
  EXPECT_TRUE(page->selection().empty());
}

// A deletion and a clearing run through the page's automation verb, as the
// test rig calls it; the page tells what the engine answered with a toast
// over its window, unless the window went behind the sign-in gate before the
// answer came: then nothing stands alone over the gate.
TEST_F(HistoryPageTest, AnAnswerLandingBehindTheGateRaisesNoToast) {
  ASSERT_NO_FATAL_FAILURE(OpenHistoryOverThreeVisits());
  IxoHistoryPage* page = Page();
  ixo_engine::VisitStore* store = engine_->Visits("Default");
  ASSERT_NE(store, nullptr);
  auto verb = [&](const std::string& members) {
    const std::string payload = "{\"windowId\":" + std::to_string(window_) + "," + members + "}";
    std::optional<base::DictValue> reply = ParseJsonDict(
        coordinator_->services().control_dispatcher().RunVerbText("agentSpace.history.page",
                                                                  payload, 0, 0),
        0, 64);
    return reply && reply->FindBool("ok") == true;
  };
  const auto shown = [] { return CurrentToast() && IsWindowVisible(CurrentToast()->Hwnd()); };
  struct Case {
    const char* what;
    std::vector<std::string> actions;
    std::wstring title;
  };
  const Case cases[] = {
      {"deletion", {R"("action":"select","all":true)", R"("action":"delete")"},
       I18nFormat("history.message.deletedCount", {L"3"})},
      {"clearing", {R"("action":"clear","period":4)"}, I18nString("history.message.cleared")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (Toast* toast = CurrentToast()) toast->Destroy();
    for (const std::string& action : c.actions) ASSERT_TRUE(verb(action)) << action;
    ASSERT_TRUE(EveryRequestAnswered(page));
    ASSERT_TRUE(PumpUntil(shown, 10000)) << "the answer is told";
    EXPECT_EQ(CurrentToast()->title(), c.title);
    EXPECT_EQ(GetWindow(CurrentToast()->Hwnd(), GW_OWNER), hwnd_);
  }
  if (Toast* toast = CurrentToast()) toast->Destroy();

  // Two visits again, both asked about and the window signed out before
  // either answer comes.
  const double now = static_cast<double>(UnixTimeMs()) / 1000.0;
  store->Add("https://one.test/", "One page", now - 60, "link", "");
  store->Add("https://two.test/", "Two page", now - 30, "link", "");
  ASSERT_TRUE(verb(R"("action":"refresh")"));
  ASSERT_TRUE(PumpUntil([&] { return ShowsExactly({"Two page", "One page"}); }, 10000))
      << Listed();
  ASSERT_TRUE(verb(R"("action":"select","all":true)"));
  ASSERT_EQ(page->selection().size(), 2u);
  ASSERT_TRUE(verb(R"("action":"delete")"));
  ASSERT_TRUE(verb(R"("action":"clear","period":4)"));
  coordinator_->set_access_mode_for_testing(2);
  coordinator_->SignOut();
  ASSERT_EQ(coordinator_->access_mode(), 0);
  ASSERT_TRUE(EveryRequestAnswered(page));
  EXPECT_EQ(store->Count(), 0) << "the engine answered both";
  EXPECT_FALSE(IsWindowVisible(hwnd_));
  EXPECT_FALSE(shown()) << "a toast stands over the gate";
}

}  // namespace
}  // namespace ixo_client
