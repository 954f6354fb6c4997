// Site previews of a shell window the coordinator made over the stand-in
// engine, with real pages of the test web server laid out like the services
// and the scripted companion extension answering: the pinned tab and the
// bookmark of those pages are described and queried, the answers (and only
// the companion extension's) land in the store, every result is acknowledged
// "{}", and the sidebar shows the rows' activity; switching a service off
// drops what it had.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator_shell_sources.h"
#include "ixo_encoding.h"
#include "ixo_floating_sidebar.h"
#include "ixo_json_writer.h"
#include "ixo_shell_hover.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_site_preview_card.h"
#include "ixo_site_preview_store.h"
#include "ixo_space_manager.h"
#include "ixo_text_conversion.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

constexpr char kProfile[] = "Profile 2";
// The area's page limit: the previews come once the window, its pages and the
// companion's answers have gone through the engine, all slow on a loaded
// machine, and the first test of a run also waits for the browser to start.
constexpr int kPreviewTimeoutMs = 40000;

bool PumpUntil(const std::function<bool()>& done, int ms) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return done();
}

// ISO 8601 text of `ms` since 1970, UTC.
std::string IsoTime(int64_t ms) {
  const int64_t ft = ms * 10000 + 116444736000000000LL;
  FILETIME f{static_cast<DWORD>(ft & 0xFFFFFFFF), static_cast<DWORD>(ft >> 32)};
  SYSTEMTIME t{};
  FileTimeToSystemTime(&f, &t);
  char text[40];
  snprintf(text, sizeof(text), "%04u-%02u-%02uT%02u:%02u:%02uZ", t.wYear, t.wMonth, t.wDay, t.wHour,
           t.wMinute, t.wSecond);
  return text;
}

std::string Quoted(const std::string& text) {
  std::string out;
  EscapeJsonString(text, &out);
  return out;
}

// One line of the companion extension's script.
std::string Rule(const std::string& on, const std::string& send, const std::string& payload,
                 const std::string& when = "", const std::string& sender = "") {
  std::string line = "{\"on\":" + Quoted(on) + ",\"send\":" + Quoted(send) +
                     ",\"payload\":" + Quoted(payload);
  if (!when.empty()) line += ",\"when\":" + Quoted(when);
  if (!sender.empty()) line += ",\"sender\":" + Quoted(sender);
  return line + "}\n";
}

std::string GmailPreview(int recent_messages, int64_t now, const std::string& inbox = "") {
  std::string messages;
  for (int i = 0; i < recent_messages; ++i) {
    if (i) messages += ",";
    messages += R"({"id":"m)" + std::to_string(i) + R"(","subject":"Hello )" + std::to_string(i) +
                R"(","from":{"name":"Ana","email":"ana@example.com"},"url":")" +
                (inbox.empty() ? std::string() : inbox + "?message=" + std::to_string(i)) +
                R"(","receivedAt":")" +
                IsoTime(now - 300000 * (i + 1)) + R"("})";
  }
  return R"({"service":"gmail","status":{"state":"ok"},"accounts":[{"status":{"state":"ok"},)"
         R"("account":{"email":"me@example.com"},"unreadCount":4,"composeUrl":"https://mail.test/compose",)"
         R"("messages":[)" +
         messages + "]}]}";
}

std::string LinearPreview(int64_t now) {
  return R"({"service":"linear","status":{"state":"ok"},"workspaces":[{"status":{"state":"ok"},)"
         R"("organization":{"name":"Acme"},"assigned":{"issues":[)"
         R"({"id":"i1","identifier":"ACME-1","title":"Fix it","updatedAt":")" +
         IsoTime(now - 600000) + R"("},{"id":"i2","identifier":"ACME-2","title":"Ship it","updatedAt":")" +
         IsoTime(now - 900000) + R"("}]},"created":{"issues":[{"id":"i1","identifier":"ACME-1","updatedAt":")" +
         IsoTime(now - 600000) + R"("}]}}]})";
}

const base::DictValue* EntryFor(const base::DictValue& state, const std::string& url) {
  const base::ListValue* entries = state.FindList("entries");
  if (!entries) return nullptr;
  for (const base::Value& v : *entries) {
    const base::DictValue* e = v.GetIfDict();
    if (e && e->FindString("url") && *e->FindString("url") == url) return e;
  }
  return nullptr;
}

class CoordinatorSitePreviewsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = &ixo_test::TestServer::Get();
    ASSERT_TRUE(server_->ok());
    server_->Reset();
    mail_ = Serve("/mail/u/0/", "<!doctype html><title>Inbox</title><h1>Inbox (4)</h1>");
    issues_ = Serve("/linear/acme/my-issues", "<!doctype html><title>My issues</title><h1>Issues</h1>");
    other_ = Serve("/news/", "<!doctype html><title>News</title><h1>News</h1>");
    calendar_ = Serve("/calendar/r", "<!doctype html><title>Calendar</title><h1>Today</h1>");
  }
  void TearDown() override { ixo_test::RunXdotool(L"mousemove 1 1"); }

  std::string Serve(const std::string& path, const std::string& html) {
    server_->SetRoute(
        path, "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"), html);
    return server_->HttpUrl(path);
  }
  // The script the companion extension answers by: the test server's host
  // is described as Gmail under "/mail/" and Linear under "/linear/".
  std::string Script(const std::string& stranger_rule) {
    const int64_t now = NowUnixMs();
    const std::string describe =
        R"({"requestId":"$requestId","capabilitiesVersion":"v1","services":[)"
        R"({"service":"gmail","match":[{"host":"127.0.0.1","pathPrefix":"/mail/"}],"sections":["inbox"]},)"
        R"({"service":"linear","match":[{"host":"127.0.0.1","pathPrefix":"/linear/"}],"sections":["assigned","created"]},)"
        R"({"service":"googleCalendar","match":[{"host":"127.0.0.1","pathPrefix":"/calendar/"}],"sections":["events"]}]})";
    return stranger_rule +
           Rule("sitePreview.describe", "sitePreview.describeResult", describe) +
           Rule("sitePreview.query", "sitePreview.queryResult",
                R"({"requestId":"$requestId","capabilitiesVersion":"v1","preview":)" +
                    GmailPreview(2, now, mail_) + "}",
                R"("service":"gmail")") +
           Rule("sitePreview.query", "sitePreview.queryResult",
                R"({"requestId":"$requestId","capabilitiesVersion":"v1","preview":)" +
                    LinearPreview(now) + "}",
                R"("service":"linear")");
  }
  void Start(const std::string& script) {
    ixo_engine::IxoStandInFramework::Options options = BuiltInCoordinator::HiddenEngineWindows();
    options.chromium_address = BuiltInCoordinator::ChromiumAddress();
    options.profile_dir = profile_.path();
    ixo_test::WriteFileBytes(profile_.Child(L"companion-extension.jsonl"), script);
    built_ = std::make_unique<BuiltInCoordinator>(options);
    ASSERT_TRUE(built_->started());
    coordinator_ = &built_->coordinator();
    ASSERT_TRUE(PassSignInGate(*coordinator_));
    engine_ = &built_->engine();
    IxoSpaceManager* manager = coordinator_->services().space_manager().manager();
    ASSERT_NE(manager, nullptr);
    IxoSpace work;
    work.name = "Work";
    work.profileId = kProfile;
    space_ = manager->AddRestoredSpace(work);
    ASSERT_FALSE(space_.empty());
    window_ = engine_->OpenWindowForTesting(ixo_framework::kUser, kProfile, "", other_);
    ASSERT_GT(window_, 0);
    ASSERT_TRUE(PumpUntil([&] { return coordinator_->shell_table().FindByKey(window_); }, 5000));
    shell_ = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window_));
    ASSERT_NE(shell_, nullptr);
    SetWindowPos(shell_->window_handle(), HWND_TOP, 20, 20, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(shell_->window_handle());
    ASSERT_TRUE(ixo_test::WaitForForeground(shell_->window_handle()));
  }
  // A tab of `url`, saved as a pinned tab or a bookmark of the Space.
  // Its row id; "" when it was not saved.
  std::string Save(const std::string& url, bool as_bookmark) {
    TabId tab = 0;
    engine_->OpenTab(&tab, window_, url.c_str());
    EXPECT_NE(tab, 0);
    // The row takes the tab's address, which it has once the page commits.
    EXPECT_TRUE(ixo_test::WaitForState(
        [&] {
          for (const auto& t : engine_->FindWindow(window_)->tabs) {
            if (t.id == tab) return t.url == url && !t.loading;
          }
          return false;
        },
        "the tab of " + url + " to load"));
    coordinator_->window_cache().Refresh(engine_, window_);
    const std::string row =
        coordinator_->saved_rows().SaveTabAsRow(shell_->shell_id(), tab, 0, as_bookmark, "", -1, true);
    EXPECT_FALSE(row.empty());
    EXPECT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
    return row;
  }
  IxoSidebarViewAccess& View() { return *shell_->hosts()->sidebar_view(); }
  IxoSitePreviewStore* Store() { return IxoSitePreviewStore::Instance(); }
  bool HasPreview(const std::string& url) {
    const base::DictValue state = Store()->StateJson();
    const base::DictValue* e = EntryFor(state, url);
    return e && e->FindBool("hasPreview").value_or(false) && !e->FindBool("loading").value_or(true);
  }
  // A member of the sidebar's layout snapshot row of a saved row.
  std::string SnapshotMember(const std::string& guid, const char* member) {
    const base::ListValue rows = View().LayoutSnapshotJson();
    for (const base::Value& v : rows) {
      const base::DictValue* row = v.GetIfDict();
      if (!row) continue;
      const std::string* g = row->FindString("guid");
      if (!g || *g != guid) continue;
      if (auto b = row->FindBool(member)) return *b ? "true" : "false";
      if (const std::string* s = row->FindString(member)) return *s;
    }
    return "<no row>";
  }
  size_t Replies(const std::string& text) const {
    size_t n = 0;
    for (const auto& r : engine_->extension_replies()) n += !r.error && r.text == text;
    return n;
  }
  size_t Errors() const {
    size_t n = 0;
    for (const auto& r : engine_->extension_replies()) n += r.error;
    return n;
  }
  // The open site-preview card, or null.
  static IxoSitePreviewCard* Card() {
    HWND hwnd = FindWindowW(kSitePreviewClass, nullptr);
    if (!hwnd || !IsWindowVisible(hwnd)) return nullptr;
    return dynamic_cast<IxoSitePreviewCard*>(
        reinterpret_cast<IxoWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
  }
  RECT ScreenRectOf(const std::string& id, bool pinned) {
    const auto& rows = pinned ? View().PinnedTiles() : View().BookmarkRows();
    for (const SidebarItemRow& row : rows) {
      if (row.itemId != id) continue;
      RECT r = row.rect;
      MapWindowPoints(shell_->window_handle(), nullptr, reinterpret_cast<POINT*>(&r), 2);
      return r;
    }
    ADD_FAILURE() << "no row " << id;
    return {};
  }
  // Rests the real pointer on a row; the card of that row, or null.
  IxoSitePreviewCard* RestOn(const std::string& id, bool pinned, const std::string& url) {
    const RECT r = ScreenRectOf(id, pinned);
    EXPECT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring((r.left + r.right) / 2) + L" " +
                                     std::to_wstring((r.top + r.bottom) / 2)));
    IxoSitePreviewCard* card = nullptr;
    PumpUntil([&] {
      card = Card();
      return CardUrl(card) == url;
    }, 4000);
    return card && CardUrl(card) == url ? card : nullptr;
  }
  // Started, with a bookmark of the Linear page previewed and the real pointer
  // resting on its row: the row's id and its card.
  void RestOnLinearBookmark(std::string* mark, IxoSitePreviewCard** card) {
    Start(Script(""));
    ASSERT_NE(Store(), nullptr);
    *mark = Save(issues_, true);
    ASSERT_TRUE(engine_->ActivateTab(window_, engine_->FindWindow(window_)->tabs.front().id));
    shell_->InvalidateModel();
    ASSERT_TRUE(PumpUntil([&] { return HasPreview(issues_); }, kPreviewTimeoutMs));
    ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
    *card = RestOn(*mark, false, issues_);
    ASSERT_NE(*card, nullptr) << "no card over the Linear bookmark";
  }
  static std::string CardUrl(IxoSitePreviewCard* card) { return card ? card->target().url : ""; }
  static std::vector<SitePreviewRowKind> KindsOf(IxoSitePreviewCard* card) {
    std::vector<SitePreviewRowKind> kinds;
    for (const SitePreviewRow& row : card->rows()) kinds.push_back(row.kind);
    return kinds;
  }
  // The pointer to the page's far corner, away from rows and cards.
  void MoveAway() {
    RECT window{};
    GetWindowRect(shell_->window_handle(), &window);
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + std::to_wstring(window.right - 40) +
                                           L" " + std::to_wstring(window.bottom - 40)));
  }
  // Shell window and card together.
  void ScreenshotWithCard(const wchar_t* name) {
    ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
    RECT area{};
    GetWindowRect(shell_->window_handle(), &area);
    if (HWND card = FindWindowW(kSitePreviewClass, nullptr); card && IsWindowVisible(card)) {
      RECT c{};
      GetWindowRect(card, &c);
      UnionRect(&area, &area, &c);
    }
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }
  void Screenshot(const wchar_t* name) {
    ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
    RECT area{};
    GetWindowRect(shell_->window_handle(), &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }

  ixo_test::TempDir profile_;
  ixo_test::TestServer* server_ = nullptr;
  std::string mail_, issues_, other_, calendar_;
  std::unique_ptr<BuiltInCoordinator> built_;
  IxoCoordinator* coordinator_ = nullptr;
  ixo_engine::IxoStandInFramework* engine_ = nullptr;
  std::string space_;
  WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;
};

// A pinned Gmail page and a Linear bookmark are described and queried once
// the window shows them; each result is taken and acknowledged "{}", and the
// tile carries the dot of recent mail while the bookmark row says how many
// issues changed. A stranger's answer, sent first, is acknowledged alike and
// never reaches the store.
TEST_F(CoordinatorSitePreviewsTest, TheCompanionsAnswersReachTheStoreAndTheSidebarShowsThem) {
  const int64_t now = NowUnixMs();
  // Another extension answers every query first, with five recent messages.
  Start(Script(Rule("sitePreview.query", "sitePreview.queryResult",
                    R"({"requestId":"$requestId","capabilitiesVersion":"v1","preview":)" +
                        GmailPreview(5, now) + "}",
                    "", "mkahbbkbljodhaankknehccjipakcdl")));
  ASSERT_NE(Store(), nullptr) << "the neighbour set has no site-preview store";
  const std::string tile = Save(mail_, /*as_bookmark=*/false);
  const std::string mark = Save(issues_, /*as_bookmark=*/true);
  // Back to the page of neither service: the bookmark row is not the active one.
  ASSERT_TRUE(engine_->ActivateTab(window_, engine_->FindWindow(window_)->tabs.front().id));
  shell_->InvalidateModel();
  ASSERT_TRUE(PumpUntil([&] { return HasPreview(mail_) && HasPreview(issues_); }, kPreviewTimeoutMs))
      << [&] {
           std::string json;
           WriteJson(Store()->StateJson(), &json);
           return json;
         }();

  const base::DictValue state = Store()->StateJson();
  EXPECT_EQ(state.FindBool("described"), true);
  const base::DictValue* mail = EntryFor(state, mail_);
  ASSERT_NE(mail, nullptr);
  EXPECT_EQ(*mail->FindString("profile"), kProfile);
  EXPECT_EQ(*mail->FindString("service"), "gmail");
  EXPECT_EQ(mail->FindInt("activityCount"), 2) << "the stranger's five messages were taken";
  EXPECT_EQ(mail->FindBool("dot"), true);
  const base::DictValue* issues = EntryFor(state, issues_);
  ASSERT_NE(issues, nullptr);
  EXPECT_EQ(*issues->FindString("service"), "linear");
  EXPECT_EQ(issues->FindInt("activityCount"), 2) << "an issue in both lists counts once";

  // Every result was consumed and acknowledged; none went unhandled.
  ASSERT_TRUE(PumpUntil([&] { return engine_->companion_pending().empty(); }, 3000));
  EXPECT_EQ(Errors(), 0u) << "a site-preview result was answered with an error";
  EXPECT_GE(Replies("{}"), 5u) << "describe, two queries and the stranger's two answers";

  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(SnapshotMember(tile, "siteDot"), "true");
  EXPECT_EQ(SnapshotMember(mark, "siteActivity"), "2 issues updated");
  Screenshot(L"coordinator_site_previews_sidebar.png");

  // Gmail switched off: its entry goes, the dot with it; Linear stays.
  SitePreviewSettings settings = coordinator_->preferences().data().site_preview;
  settings.gmail = false;
  coordinator_->preferences().SetSitePreviewSettings(settings);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const base::DictValue after = Store()->StateJson();
  EXPECT_EQ(EntryFor(after, mail_), nullptr);
  EXPECT_EQ(SnapshotMember(tile, "siteDot"), "false");
  EXPECT_EQ(SnapshotMember(mark, "siteActivity"), "2 issues updated");
}


using Kind = SitePreviewRowKind;

// Resting the real pointer on the pinned Gmail tile opens the card under it
// with the messages and the compose button; on the Linear bookmark the card
// moves beside that row with its sections; the card follows the store
// through the failed, sign-in and empty states; a fresh Calendar bookmark
// shows the loading row until its day arrives; leaving row and card closes it.
TEST_F(CoordinatorSitePreviewsTest, RestingOnAPreviewedRowOpensItsCardWhichFollowsTheStore) {
  Start(Script(""));
  ASSERT_NE(Store(), nullptr);
  const std::string tile = Save(mail_, false);
  const std::string mark = Save(issues_, true);
  ASSERT_TRUE(engine_->ActivateTab(window_, engine_->FindWindow(window_)->tabs.front().id));
  shell_->InvalidateModel();
  ASSERT_TRUE(PumpUntil([&] { return HasPreview(mail_) && HasPreview(issues_); }, kPreviewTimeoutMs));
  ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));

  IxoSitePreviewCard* card = RestOn(tile, true, mail_);
  ASSERT_NE(card, nullptr) << "no card over the pinned Gmail tab";
  EXPECT_EQ(KindsOf(card), (std::vector<Kind>{Kind::kGmailMessage, Kind::kGmailMessage}));
  EXPECT_EQ(card->rows()[0].title, L"Ana");
  EXPECT_EQ(card->rows()[0].subtitle, L"Hello 0");
  EXPECT_EQ(card->rows()[0].trailing, L"5 minutes ago");
  EXPECT_EQ(card->action_url(), "https://mail.test/compose");
  RECT placed{};
  GetWindowRect(card->Hwnd(), &placed);
  EXPECT_GE(placed.top, ScreenRectOf(tile, true).bottom) << "a pinned tab's card opens under it";
  ScreenshotWithCard(L"coordinator_site_card_gmail.png");

  // A click on the second message closes the card and opens that message.
  {
    RECT second{};
    GetWindowRect(card->Hwnd(), &second);
    const int y = second.top + MulDiv(6, GetDpiForWindow(card->Hwnd()), 96) + card->rows()[1].top +
                  card->rows()[1].height / 2;
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(second.left + 40) + L" " +
                                     std::to_wstring(y) + L" click 1"));
    // (The pointer now rests on the bookmark row the card covered, which may open its own card.)
    EXPECT_TRUE(PumpUntil([&] { return CardUrl(Card()) != mail_; }, 1500)) << "the card stayed open";
    const std::string opened = mail_ + "?message=1";
    EXPECT_TRUE(PumpUntil([&] {
      for (const auto& tab : engine_->FindWindow(window_)->tabs) {
        if (tab.url == opened) return true;
      }
      return false;
    }, 5000)) << "the clicked message did not open";
    ASSERT_TRUE(engine_->ActivateTab(window_, engine_->FindWindow(window_)->tabs.front().id));
    shell_->InvalidateModel();
    MoveAway();
    // The pointer left the shell for the page, and Wine reports that leave on
    // a timer of its own: until then the row under the old spot stays hovered,
    // and a move back onto it starts no card.
    ASSERT_TRUE(ixo_test::WaitForState(
        [&] { return shell_->hosts()->hover().kind == kHoverNone; }, "the rows to lose the hover"));
  }

  // The tile's card covers the bookmark row: away first, then onto the row.
  MoveAway();
  ASSERT_TRUE(PumpUntil([&] { return Card() == nullptr; }, 1500)) << "the card stayed open";
  card = RestOn(mark, false, issues_);
  ASSERT_NE(card, nullptr) << "no card over the Linear bookmark";
  EXPECT_EQ(KindsOf(card), (std::vector<Kind>{Kind::kLinearSection, Kind::kLinearIssue,
                                              Kind::kLinearIssue, Kind::kLinearSection,
                                              Kind::kLinearIssue}));
  EXPECT_EQ(card->rows()[1].subtitle, L"ACME-1");
  GetWindowRect(card->Hwnd(), &placed);
  EXPECT_GE(placed.left, ScreenRectOf(mark, false).right) << "a bookmark's card opens beside it";
  ScreenshotWithCard(L"coordinator_site_card_linear.png");

  // The open card follows what lands in the store.
  const SitePreviewKey key{kProfile, issues_};
  const struct {
    const char* preview;
    std::vector<Kind> kinds;
    std::wstring first;
    const wchar_t* png;
  } states[] = {
      {"", {Kind::kMessage}, L"Couldn't load preview", L"coordinator_site_card_failed.png"},
      {R"({"service":"linear","status":{"state":"signedOut","signInUrl":"https://linear.test/login"}})",
       {Kind::kSignIn}, L"Sign in", L"coordinator_site_card_sign_in.png"},
      {R"({"service":"linear","status":{"state":"ok"},"workspaces":[{"status":{"state":"ok"},"assigned":{"issues":[]}}]})",
       {Kind::kLinearSection, Kind::kMessage}, L"Assigned to me", L"coordinator_site_card_empty.png"},
  };
  for (const auto& state : states) {
    SCOPED_TRACE(WideToUtf8(state.png));
    ASSERT_TRUE(Store()->Inject(key, state.preview));
    PumpUntil([&] { return Card() && KindsOf(Card()) == state.kinds; }, 10000);
    card = Card();
    ASSERT_NE(card, nullptr) << "the card closed";
    EXPECT_EQ(KindsOf(card), state.kinds);
    EXPECT_EQ(card->rows()[0].title, state.first);
    ScreenshotWithCard(state.png);
  }
  EXPECT_EQ(Card()->rows()[1].title, L"No issues");

  // A Calendar bookmark not answered yet: the loading row, then its day.
  const std::string day = Save(calendar_, true);
  card = RestOn(day, false, calendar_);
  ASSERT_NE(card, nullptr) << "no card over the Calendar bookmark";
  EXPECT_EQ(KindsOf(card), std::vector<Kind>{Kind::kLoading});
  ScreenshotWithCard(L"coordinator_site_card_loading.png");
  const int64_t now = NowUnixMs();
  const std::string events =
      R"({"service":"googleCalendar","status":{"state":"ok"},"accounts":[{"status":{"state":"ok"},)"
      R"("newEventUrl":"https://calendar.test/new","events":[)"
      R"({"title":"Stand-up","start":")" + IsoTime(now + 600000) + R"(","end":")" +
      IsoTime(now + 2400000) + R"(","color":"#3366ff","url":"https://calendar.test/e1"},)"
      R"({"title":"Review","start":")" + IsoTime(now + 1200000) + R"(","end":")" +
      IsoTime(now + 4800000) + R"(","color":"#0b8043"}]}]})";
  ASSERT_TRUE(Store()->Inject({kProfile, calendar_}, events));
  ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
  card = Card();
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(KindsOf(card), std::vector<Kind>{Kind::kCalendarDay});
  EXPECT_EQ(card->action_url(), "https://calendar.test/new");
  ScreenshotWithCard(L"coordinator_site_card_calendar.png");

  // Far from row and card: it closes shortly after.
  MoveAway();
  EXPECT_TRUE(PumpUntil([&] { return Card() == nullptr; }, 1500)) << "the card stayed open";
}


// While the pointer is on a bookmark's open card, the bookmark's row stays
// highlighted; a press on the row closes the card at once.
TEST_F(CoordinatorSitePreviewsTest, TheOpenCardsRowStaysHighlightedAndAPressClosesTheCard) {
  std::string mark;
  IxoSitePreviewCard* card = nullptr;
  ASSERT_NO_FATAL_FAILURE(RestOnLinearBookmark(&mark, &card));
  int row = -1;
  for (size_t i = 0; i < View().BookmarkRows().size(); ++i) {
    if (View().BookmarkRows()[i].itemId == mark) row = static_cast<int>(i);
  }
  ASSERT_GE(row, 0);
  IxoShellWindowHosts* hosts = shell_->hosts();
  EXPECT_EQ(hosts->HighlightedElementKind(), kSidebarElementBookmarkRow);

  RECT placed{};
  GetWindowRect(card->Hwnd(), &placed);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring((placed.left + placed.right) / 2) +
                                   L" " + std::to_wstring((placed.top + placed.bottom) / 2)));
  // The pointer has left the shell's client area for the card: nothing of
  // the shell is hovered, yet the card's row is drawn highlighted.
  ASSERT_TRUE(PumpUntil([&] { return hosts->hover().kind == kHoverNone; }, 3000))
      << "the row is still hovered";
  ASSERT_NE(Card(), nullptr) << "the card closed under the pointer";
  EXPECT_EQ(hosts->HighlightedElementKind(), kSidebarElementBookmarkRow);
  EXPECT_EQ(hosts->HighlightedElementIndex(), row);
  ScreenshotWithCard(L"coordinator_site_card_row_kept.png");

  // Back on the row, whose card stays while the pointer rests there; a press
  // on it closes the card.
  const RECT r = ScreenRectOf(mark, false);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring((r.left + r.right) / 2) + L" " +
                                   std::to_wstring((r.top + r.bottom) / 2)));
  ASSERT_TRUE(PumpUntil([&] { return hosts->HighlightedElementKind() == kSidebarElementBookmarkRow &&
                                     Card() != nullptr; }, 3000));
  ASSERT_TRUE(ixo_test::RunXdotool(L"click 1"));
  EXPECT_TRUE(PumpUntil([&] { return Card() == nullptr; }, 3000)) << "the card stayed after the press";
  MoveAway();
}

// Signed out with a bookmark's card up under the resting pointer: the card
// goes with the window behind the sign-in gate.
TEST_F(CoordinatorSitePreviewsTest, ASignOutTakesTheOpenCardBehindTheGate) {
  std::string mark;
  IxoSitePreviewCard* card = nullptr;
  ASSERT_NO_FATAL_FAILURE(RestOnLinearBookmark(&mark, &card));
  const HWND shown = card->Hwnd();

  coordinator_->SignOut();
  ASSERT_EQ(coordinator_->access_mode(), 0);
  ASSERT_TRUE(PumpUntil([&] { return !IsWindowVisible(shell_->window_handle()); }, 5000))
      << "the window stayed out";
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(shown) || !IsWindowVisible(shown); }, 5000))
      << "the card stayed over the gate";
  MoveAway();
}

// With the sidebar hidden, a bookmark's card opened from the floating panel
// keeps the panel out while the pointer is on the card, past the time the
// panel would otherwise take to go; leaving the card for the page lets both go.
TEST_F(CoordinatorSitePreviewsTest, ASiteCardKeepsTheFloatingSidebarOut) {
  Start(Script(""));
  ASSERT_NE(Store(), nullptr);
  const std::string mark = Save(issues_, true);
  ASSERT_TRUE(engine_->ActivateTab(window_, engine_->FindWindow(window_)->tabs.front().id));
  shell_->InvalidateModel();
  ASSERT_TRUE(PumpUntil([&] { return HasPreview(issues_); }, kPreviewTimeoutMs));
  HWND shell = shell_->window_handle();
  IxoShellWindowHosts& hosts = *shell_->hosts();
  const auto at = [](POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); };
  const auto screen = [](HWND from, POINT p) {
    ClientToScreen(from, &p);
    return p;
  };
  const auto middle = [](const RECT& r) {
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  };

  // A real click on the toggle hides the sidebar; resting at the left edge
  // brings the panel in.
  const RECT toggle = hosts.ComputeLayout(false).sidebarToggle;
  ASSERT_FALSE(IsRectEmpty(&toggle));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + at(screen(shell, middle(toggle))) + L" click 1"));
  ASSERT_TRUE(PumpUntil([&] { return hosts.sidebar_hidden(); }, 3000)) << "the sidebar stayed";
  IxoFloatingSidebar& floating = hosts.floating();
  HWND panel = floating.window();
  ASSERT_NE(panel, nullptr);
  RECT client{};
  GetClientRect(shell, &client);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + at(screen(shell, {2, client.bottom / 2}))));
  ASSERT_TRUE(PumpUntil([&] { return floating.revealed() && !floating.sliding(); }, 3000))
      << "the panel did not slide in";

  // Resting on the bookmark's row in the panel opens its card beside it.
  RECT row{};
  for (const SidebarItemRow& r : View().BookmarkRows()) {
    if (r.itemId == mark) row = r.rect;
  }
  ASSERT_FALSE(IsRectEmpty(&row));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + at(screen(panel, middle(row)))));
  ASSERT_TRUE(PumpUntil([&] { return CardUrl(Card()) == issues_; }, 4000))
      << "no card over the bookmark in the panel";
  RECT placed{};
  GetWindowRect(Card()->Hwnd(), &placed);
  RECT shown{};
  GetWindowRect(panel, &shown);
  RECT window{};
  GetWindowRect(shell, &window);

  // Onto the card, inside the window but off the panel: only the card can
  // keep the panel now. The wait lasts until the panel's leave rules would
  // have sent it away: the pointer off it for longer than the leave time and
  // the panel out for longer than its minimum, with hover ticks run since.
  const POINT onCard{std::max(placed.left, shown.right) + 30, (placed.top + placed.bottom) / 2};
  ASSERT_LT(onCard.x, std::min(placed.right, window.right) - 4) << "the card lies off the panel";
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + at(onCard)));
  const uint64_t moved = GetTickCount64();
  const uint64_t due =
      moved + FloatingRevealRules::kLeaveMs + FloatingRevealRules::kMinimumShownMs + 100;
  int ticksAfterDue = 0;
  PumpUntil([&] {
    if (!floating.revealed() || Card() == nullptr) return true;
    floating.HoverTick();
    if (GetTickCount64() >= due) ++ticksAfterDue;
    return ticksAfterDue >= 5;
  }, 10000);
  ScreenshotWithCard(L"coordinator_site_card_floating_sidebar.png");
  EXPECT_NE(Card(), nullptr) << "the card closed under the pointer";
  EXPECT_TRUE(floating.revealed()) << "the panel went while its card showed";

  // Over the page, away from both: the card closes and the panel goes.
  MoveAway();
  EXPECT_TRUE(PumpUntil([&] { return Card() == nullptr && !floating.revealed(); }, 5000))
      << "the card or the panel stayed";
}

// A row whose query failed waits out its minimum age on the poll, but
// bringing its window to the front (a real click on it) queries it again.
TEST_F(CoordinatorSitePreviewsTest, ActivatingTheWindowQueriesAFailedRowAgain) {
  Start(Script(""));
  ASSERT_NE(Store(), nullptr);
  Save(mail_, false);
  ASSERT_TRUE(PumpUntil([&] { return HasPreview(mail_); }, kPreviewTimeoutMs));
  // The answer went missing: the entry failed just now.
  ASSERT_TRUE(Store()->Inject({kProfile, mail_}, ""));
  ASSERT_FALSE(HasPreview(mail_));
  HWND other = CreateWindowExW(0, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 600, 500, 200, 100,
                               nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(other, nullptr);
  SetForegroundWindow(other);
  ASSERT_TRUE(ixo_test::WaitForForeground(other));
  ASSERT_NE(GetForegroundWindow(), shell_->window_handle());
  RECT window{};
  GetWindowRect(shell_->window_handle(), &window);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(window.left + 120) + L" " +
                                   std::to_wstring(window.bottom - 200) + L" click 1"));
  EXPECT_TRUE(PumpUntil([&] { return HasPreview(mail_); }, 5000))
      << "activating the window did not query the failed row";
  DestroyWindow(other);
}

// A solid square PNG of `side` pixels in `colour`, as file bytes.
std::string SolidPng(int side, COLORREF colour) {
  HDC screen = GetDC(nullptr);
  HDC dc = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, side, side);
  HGDIOBJ old = SelectObject(dc, bitmap);
  const RECT all{0, 0, side, side};
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &all, brush);
  DeleteObject(brush);
  SelectObject(dc, old);
  DeleteDC(dc);
  ReleaseDC(nullptr, screen);
  ixo_test::TempDir dir;
  const std::wstring path = dir.Child(L"icon.png");
  CLSID png{};
  bool saved = false;
  if (GdiplusStartupOnce() && FindPngEncoder(&png)) {
    Gdiplus::GpBitmap* image = nullptr;
    if (Gdiplus::DllExports::GdipCreateBitmapFromHBITMAP(bitmap, nullptr, &image) == Gdiplus::Ok) {
      saved = Gdiplus::DllExports::GdipSaveImageToFile(image, path.c_str(), &png, nullptr) ==
              Gdiplus::Ok;
      Gdiplus::DllExports::GdipDisposeImage(image);
    }
  }
  DeleteObject(bitmap);
  return saved ? ixo_test::ReadFileBytes(path) : std::string();
}

// The screen pixel at a point of the card's client area.
COLORREF CardPixel(IxoSitePreviewCard* card, int x, int y) {
  POINT p{x, y};
  ClientToScreen(card->Hwnd(), &p);
  HDC dc = GetDC(nullptr);
  const COLORREF c = GetPixel(dc, p.x, p.y);
  ReleaseDC(nullptr, dc);
  return c;
}

// A Notion bookmark's card paints its page's image icon where the row's icon
// goes, on the card's popup surface; a Linear card paints each issue's state
// as its own shape in the state's colour: a ring for a state not started, a
// ring half filled for one under way, a disc for one done.
TEST_F(CoordinatorSitePreviewsTest, TheCardPaintsNotionImageIconsAndLinearStateShapes) {
  const COLORREF red = RGB(0xD0, 0x20, 0x30);
  const std::string icon = SolidPng(32, red);
  ASSERT_FALSE(icon.empty());
  const std::string notion = Serve("/notion/acme", "<!doctype html><title>Acme</title><h1>Acme</h1>");
  const std::string notionPreview =
      R"({"service":"notion","status":{"state":"ok"},"workspaces":[{"status":{"state":"ok"},)"
      R"("workspace":{"name":"Acme"},"newPageUrl":"https://notion.test/new","pages":[)"
      R"({"id":"p1","title":"Roadmap","kind":"page","url":"https://notion.test/p1",)"
      R"("icon":{"kind":"data","dataUrl":"data:image/png;base64,)" + Base64Encode(icon) + R"("}},)"
      R"({"id":"p2","title":"Tasks","kind":"database","url":"https://notion.test/p2",)"
      R"("icon":{"kind":"data","dataUrl":"data:image/png;base64,AAAA"}}]}]})";
  const std::string describe =
      R"({"requestId":"$requestId","capabilitiesVersion":"v1","services":[)"
      R"({"service":"notion","match":[{"host":"127.0.0.1","pathPrefix":"/notion/"}],"sections":["recent"]},)"
      R"({"service":"linear","match":[{"host":"127.0.0.1","pathPrefix":"/linear/"}],"sections":["assigned"]}]})";
  auto issue = [](const char* id, const char* type, const char* colour) {
    return std::string(R"({"id":")") + id + R"(","identifier":")" + id + R"(","title":"Issue )" + id +
           R"(","state":{"name":"State","type":")" + type + R"(","color":")" + colour + R"("}})";
  };
  const std::string linearPreview =
      R"({"service":"linear","status":{"state":"ok"},"workspaces":[{"status":{"state":"ok"},)"
      R"("organization":{"name":"Acme"},"assigned":{"issues":[)" +
      issue("A-1", "unstarted", "#3366FF") + "," + issue("A-2", "started", "#3366FF") + "," +
      issue("A-3", "completed", "#3366FF") + "]}}]}";
  Start(Rule("sitePreview.describe", "sitePreview.describeResult", describe) +
        Rule("sitePreview.query", "sitePreview.queryResult",
             R"({"requestId":"$requestId","capabilitiesVersion":"v1","preview":)" + notionPreview + "}",
             R"("service":"notion")") +
        Rule("sitePreview.query", "sitePreview.queryResult",
             R"({"requestId":"$requestId","capabilitiesVersion":"v1","preview":)" + linearPreview + "}",
             R"("service":"linear")"));
  ASSERT_NE(Store(), nullptr);
  const std::string pages = Save(notion, true);
  const std::string issues = Save(issues_, true);
  ASSERT_TRUE(engine_->ActivateTab(window_, engine_->FindWindow(window_)->tabs.front().id));
  shell_->InvalidateModel();
  ASSERT_TRUE(PumpUntil([&] { return HasPreview(notion) && HasPreview(issues_); }, kPreviewTimeoutMs));
  ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));

  IxoSitePreviewCard* card = RestOn(pages, false, notion);
  ASSERT_NE(card, nullptr) << "no card over the Notion bookmark";
  ASSERT_EQ(KindsOf(card), (std::vector<Kind>{Kind::kNotionPage, Kind::kNotionPage}));
  ScreenshotWithCard(L"coordinator_site_card_notion.png");
  const int dpi = GetDpiForWindow(card->Hwnd());
  auto scale = [dpi](int v) { return MulDiv(v, dpi, 96); };
  const IxoPalette palette = card->palette();
  auto middle = [&](const SitePreviewRow& row) {
    return scale(6) + row.top - card->scroll_offset() + row.height / 2;
  };
  {
    // The icon square: Scale(16) from 12 DIP in, centred on the row.
    const int cx = scale(12) + scale(16) / 2;
    const int cy = middle(card->rows()[0]);
    EXPECT_EQ(CardPixel(card, cx, cy), red) << "the page's image icon is not drawn";
    EXPECT_EQ(CardPixel(card, cx - 3, cy + 3), red);
    EXPECT_NE(CardPixel(card, cx, middle(card->rows()[1])), red)
        << "an icon that does not decode drew an image";
    RECT client{};
    GetClientRect(card->Hwnd(), &client);
    EXPECT_EQ(CardPixel(card, client.right / 2, 2), palette.popupBackground)
        << "the card is not on the popup surface";
  }
  MoveAway();
  ASSERT_TRUE(PumpUntil([&] { return Card() == nullptr; }, 1500)) << "the card stayed open";

  card = RestOn(issues, false, issues_);
  ASSERT_NE(card, nullptr) << "no card over the Linear bookmark";
  ASSERT_EQ(KindsOf(card), (std::vector<Kind>{Kind::kLinearSection, Kind::kLinearIssue,
                                              Kind::kLinearIssue, Kind::kLinearIssue}));
  ScreenshotWithCard(L"coordinator_site_card_linear_states.png");
  const COLORREF blue = RGB(0x33, 0x66, 0xFF);
  // Points off the icon's centre, in pixels at 96 DPI, and whether each is
  // in the state's colour: inside the ring, its filled half, or the disc
  // clear of its check mark.
  struct Probe {
    int dx, dy;
    bool blue;
  };
  const struct {
    int row;
    const char* what;
    std::vector<Probe> probes;
  } cases[] = {
      {1, "unstarted: an empty ring", {{0, 0, false}, {2, 0, false}, {-2, 0, false}}},
      {2, "started: a ring with its right half filled", {{2, 0, true}, {-2, 0, false}}},
      {3, "completed: a disc", {{0, 5, true}, {0, -5, true}}},
  };
  const int cx = scale(12) + scale(13) / 2;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const int cy = middle(card->rows()[c.row]);
    for (const Probe& probe : c.probes) {
      EXPECT_EQ(CardPixel(card, cx + probe.dx, cy + probe.dy) == blue, probe.blue)
          << "at " << probe.dx << "," << probe.dy;
    }
  }
  MoveAway();
  ASSERT_TRUE(PumpUntil([&] { return Card() == nullptr; }, 1500)) << "the card stayed open";

  // In the dark appearance the card takes the dark popup surface.
  coordinator_->shell_sources().SetAppearanceChoice(2);
  ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
  card = RestOn(pages, false, notion);
  ASSERT_NE(card, nullptr) << "no card over the Notion bookmark in the dark";
  ScreenshotWithCard(L"coordinator_site_card_notion_dark.png");
  const IxoPalette dark = card->palette();
  EXPECT_TRUE(dark.dark);
  RECT client{};
  GetClientRect(card->Hwnd(), &client);
  EXPECT_EQ(CardPixel(card, client.right / 2, 2), dark.popupBackground);
  EXPECT_EQ(CardPixel(card, scale(12) + scale(16) / 2, middle(card->rows()[0])), red);
  MoveAway();
  EXPECT_TRUE(PumpUntil([&] { return Card() == nullptr; }, 1500)) << "the card stayed open";
}

}  // namespace
}  // namespace ixo_client
