// The site-preview verbs over the coordinator's own store and a real shell
// window: the scripted companion extension describes the test server's mail
// pages, an answer injected for a pinned mail page lands in the store, and
// the card the real pointer opens on that pin shows it and is reported.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "ixo_encoding.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_site_preview_card.h"
#include "ixo_site_preview_store.h"
#include "server/ixo_test_server_client.h"
#include "verbs_spaces/ixo_verbs_spaces_test_util.h"

namespace ixo_client {
namespace {

using verbs_spaces::Parsed;
using verbs_spaces::PumpUntil;
using verbs_spaces::Text;

// The URL has to match exactly, query included, and the first match wins. The result points into
// `state` and lives no longer than it; null means that there is no list or no such entry.
const base::DictValue* EntryFor(const base::DictValue& state, const std::string& url) {
  const base::ListValue* entries = state.FindList("entries");
  if (!entries) return nullptr;
  for (const base::Value& v : *entries) {
    const base::DictValue* e = v.GetIfDict();
    if (e && e->FindString("url") && *e->FindString("url") == url) return e;
  }
  return nullptr;
}

// A card window that exists but is hidden counts as no card. The stored pointer is read back as
// the base type IxoWindow first, and dynamic_cast then gives null if the object is of another
// kind. It is only usable when the window belongs to this process.
IxoSitePreviewCard* OpenCard() {
  HWND hwnd = FindWindowW(kSitePreviewClass, nullptr);
  if (!hwnd || !IsWindowVisible(hwnd)) return nullptr;
  return dynamic_cast<IxoSitePreviewCard*>(
      reinterpret_cast<IxoWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
}

class IxoSitePreviewVerbsTest : public ::testing::Test {
 protected:
  // The pages and the companion's script are in place before the coordinator starts, and the
  // window opens last, since it loads one of the pages at once.
  void SetUp() override {
    ixo_test::TestServer& server = ixo_test::TestServer::Get();
    ASSERT_TRUE(server.ok());
    server.Reset();
    const std::string header =
        "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8");
    server.SetRoute("/mail/u/0/", header, "<!doctype html><title>Inbox</title><h1>Inbox</h1>");
    server.SetRoute("/news/", header, "<!doctype html><title>News</title><h1>News</h1>");
    // This one string is the pin's URL, the key of the store's entry and the card's target, so the
    // checks below can compare it exactly.
    mail_ = server.HttpUrl("/mail/u/0/");
    // The companion extension describes the server's "/mail/" pages as mail
    // and never answers a query: what the store holds comes from the verb.
    std::string describe;
    // The payload is itself JSON carried as a string inside another JSON line, so its quotes need
    // escaping. The result is inserted below with no quotes added around it.
    EscapeJsonString(
        R"({"requestId":"$requestId","capabilitiesVersion":"v1","services":[)"
        R"({"service":"gmail","match":[{"host":"127.0.0.1","pathPrefix":"/mail/"}],"sections":["inbox"]}]})",
        &describe);
    // The file holds one JSON object per line, and it lies in the profile directory that the
    // options name below.
    ixo_test::WriteFileBytes(profile_.Child(L"companion-extension.jsonl"),
                             R"({"on":"sitePreview.describe","send":"sitePreview.describeResult","payload":)" +
                                 describe + "}\n");
    ixo_engine::IxoStandInFramework::Options options = BuiltInCoordinator::HiddenEngineWindows();
    options.profile_dir = profile_.path();
    built_ = std::make_unique<BuiltInCoordinator>(options);
    ASSERT_TRUE(built_->started());
    // The window shows "/news/", which is outside the described "/mail/" prefix, so the open tab
    // is not a mail page and the pin added later is the one that matches.
    shell_ = verbs_spaces::OpenUserWindow(*built_, "Default", server.HttpUrl("/news/"), &window_);
    ASSERT_NE(shell_, nullptr);
    ASSERT_NE(IxoSitePreviewStore::Instance(), nullptr);
  }
  // The real pointer keeps its place from one test to the next. Moved to the corner, it no longer
  // rests where a later window might have a pin, which could open a card unasked.
  void TearDown() override { ixo_test::RunXdotool(L"mousemove 1 1"); }
  IxoCoordinator& coordinator() { return built_->coordinator(); }
  std::string Run(const std::string& verb, const std::string& payload) {
    return verbs_spaces::Run(coordinator(), verb, payload);
  }

  // Declared before built_ and so destroyed after it: the profile directory outlives the
  // coordinator that uses it.
  ixo_test::TempDir profile_;
  std::unique_ptr<BuiltInCoordinator> built_;
  IxoShellWindow* shell_ = nullptr;
  ixo_framework::WindowId window_ = 0;
  std::string mail_;
};

// The stages build on each other: the refusals run while the store has no answer, the failed query
// comes before the good one, and the card needs the good answer in the store.
TEST_F(IxoSitePreviewVerbsTest, AnInjectedAnswerFillsTheStoreAndThePinsCard) {
  const std::string w = std::to_string(window_);
  // The mail page pinned in the window, through the pinned verb.
  const base::DictValue pinned = Parsed(Run(
      "agentSpace.pinned.add", R"({"windowId":)" + w + R"(,"title":"Mail","url":")" + mail_ + R"("})"));
  ASSERT_EQ(pinned.FindBool("ok"), true) << Text(pinned);
  // The sidebar's tiles carry this id, by which the pin is found again when the pointer is to be
  // moved there.
  const std::string guid = *pinned.FindString("guid");
  // The watched pin has the companion extension asked what it can preview.
  shell_->InvalidateModel();
  // The description arrives through an exchange with the scripted extension and not within a call,
  // so the state is polled. On a timeout the message shows the state as it stands.
  ASSERT_TRUE(PumpUntil([&] {
    return Parsed(Run("agentSpace.sitePreview.state", "{}")).FindBool("described") == true;
  })) << Run("agentSpace.sitePreview.state", "{}");

  struct Case {
    const char* verb;
    std::string payload;
    const char* reply;
  };
  // A value of the wrong type is answered with the field's name, while the unknown service
  // "myspace" is the right type and gets the bare error. That row has a valid window and URL, so
  // the preview alone is what refuses it.
  const Case refused[] = {
      {"agentSpace.sitePreview.state", R"({"windowId":987654})", R"({"error":"window_not_open","ok":false})"},
      {"agentSpace.sitePreview.state", R"({"windowId":"x"})",
       R"({"error":"invalid_payload","message":"field `windowId` must be an integer","ok":false})"},
      {"agentSpace.sitePreview.inject", R"({"url":"u"})",
       R"({"error":"invalid_payload","message":"missing required field `windowId`","ok":false})"},
      {"agentSpace.sitePreview.inject", R"({"windowId":)" + w + "}",
       R"({"error":"invalid_payload","message":"missing required field `url`","ok":false})"},
      {"agentSpace.sitePreview.inject", R"({"windowId":987654,"url":"u"})",
       R"({"error":"window_not_open","ok":false})"},
      {"agentSpace.sitePreview.inject", R"({"windowId":)" + w + R"(,"url":")" + mail_ + R"(","preview":{"service":"myspace"}})",
       R"({"error":"invalid_payload","ok":false})"},
      {"agentSpace.sitePreview.inject", R"({"windowId":)" + w + R"(,"url":"x","preview":"text"})",
       R"({"error":"invalid_payload","message":"field `preview` must be an object","ok":false})"},
      {"agentSpace.sitePreview.setSettings", R"({"gmail":"off"})",
       R"({"error":"invalid_payload","message":"field `gmail` must be a boolean","ok":false})"},
  };
  for (const Case& c : refused) EXPECT_EQ(Run(c.verb, c.payload), c.reply) << c.verb << " " << c.payload;
  {
    const base::DictValue now = Parsed(Run("agentSpace.sitePreview.state", "{}"));
    // Watching the pin may already have made an entry for the page, so both no entry and an entry
    // without a preview are accepted.
    const base::DictValue* entry = EntryFor(now, mail_);
    EXPECT_TRUE(!entry || entry->FindBool("hasPreview") == false)
        << "the refused answer landed nothing: " << Text(now);
  }

  // Without a preview: the query failed.
  EXPECT_EQ(Run("agentSpace.sitePreview.inject", R"({"windowId":)" + w + R"(,"url":")" + mail_ + R"("})"),
            R"({"ok":true,"profile":"Default"})");
  base::DictValue state = Parsed(Run("agentSpace.sitePreview.state", "{}"));
  const base::DictValue* entry = EntryFor(state, mail_);
  ASSERT_NE(entry, nullptr) << Text(state);
  // A failed query still leaves an entry, which tells it apart from a page that has none.
  EXPECT_EQ(entry->FindBool("failed"), true);
  EXPECT_EQ(entry->FindBool("hasPreview"), false);

  // An answer with two messages.
  const std::string preview =
      R"({"service":"gmail","status":{"state":"ok"},"accounts":[{"status":{"state":"ok"},)"
      R"("account":{"email":"me@example.com"},"unreadCount":2,"messages":[)"
      R"({"id":"m1","subject":"Quarterly numbers","from":{"name":"Ana","email":"ana@example.com"},"url":")" +
      mail_ + R"(?m=1","receivedAt":"2026-12-29T08:00:00Z"},)"
      R"({"id":"m2","subject":"Lunch","from":{"name":"Bo","email":"bo@example.com"},"url":")" + mail_ +
      R"(?m=2","receivedAt":"2026-12-29T07:00:00Z"}]}]})";
  EXPECT_EQ(Run("agentSpace.sitePreview.inject",
                R"({"windowId":)" + w + R"(,"url":")" + mail_ + R"(","preview":)" + preview + "}"),
            R"({"ok":true,"profile":"Default"})");
  // The state is asked for with the window's id here, as the profile and the card's URL read below
  // are about that window.
  state = Parsed(Run("agentSpace.sitePreview.state", R"({"windowId":)" + w + "}"));
  entry = EntryFor(state, mail_);
  ASSERT_NE(entry, nullptr) << Text(state);
  EXPECT_EQ(entry->FindBool("hasPreview"), true);
  // The good answer also clears the mark that the failed query left on the same entry.
  EXPECT_EQ(entry->FindBool("failed"), false);
  EXPECT_EQ(*state.FindString("profile"), "Default");
  EXPECT_EQ(*state.FindString("cardUrl"), "") << "no card yet";

  // The real pointer rests on the pin: its card shows the answer.
  shell_->InvalidateModel();
  ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
  // Stays all zero when no tile has the pin's id, and the check after the loop then fails on 0 > 0
  // instead of sending the pointer to a wrong place.
  RECT tile{};
  for (const SidebarItemRow& row : shell_->hosts()->sidebar_view()->PinnedTiles()) {
    if (row.itemId == guid) tile = row.rect;
  }
  ASSERT_GT(tile.right, tile.left) << "the pin is in the sidebar";
  // The tile is in the window's client coordinates, but the pointer is moved in screen ones. Both
  // corners are mapped as two points: with the client area starting at x 200, a tile from 10 to 50
  // becomes 210 to 250, and the pointer goes to 230.
  MapWindowPoints(shell_->window_handle(), nullptr, reinterpret_cast<POINT*>(&tile), 2);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring((tile.left + tile.right) / 2) +
                                   L" " + std::to_wstring((tile.top + tile.bottom) / 2)));
  // The target is compared too, so a card for some other item does not end the wait.
  ASSERT_TRUE(PumpUntil([&] { return OpenCard() && OpenCard()->target().url == mail_; }, 6000));
  bool subject_shown = false;
  for (const SitePreviewRow& row : OpenCard()->rows()) {
    // A message's row has the sender's name as its title and the subject as its subtitle, so both
    // must match in the same row.
    subject_shown = subject_shown || (row.title == L"Ana" && row.subtitle == L"Quarterly numbers");
  }
  // Built only for the failure message: each row as kind:title|subtitle|detail, so that a miss
  // shows what the card had instead.
  std::string rows;
  for (const SitePreviewRow& row : OpenCard()->rows()) {
    rows += std::to_string(static_cast<int>(row.kind)) + ":" + WideToUtf8(row.title) + "|" +
            WideToUtf8(row.subtitle) + "|" + WideToUtf8(row.detail) + "; ";
  }
  EXPECT_TRUE(subject_shown) << "the card shows the injected message: " << rows;
  state = Parsed(Run("agentSpace.sitePreview.state", R"({"windowId":)" + w + "}"));
  EXPECT_EQ(*state.FindString("cardUrl"), mail_);
  {
    ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
    RECT area{};
    GetWindowRect(shell_->window_handle(), &area);
    RECT card{};
    GetWindowRect(OpenCard()->Hwnd(), &card);
    // The card is a window of its own and may reach past the shell window's edge. The union covers
    // both, so neither is cut off in the picture.
    UnionRect(&area, &area, &card);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                            ixo_test::ExeDir() + L"\\site-preview-verb-card.png"));
  }

  // The switches: nothing given changes nothing; given ones reach the
  // preferences and the store.
  const SitePreviewSettings before = coordinator().preferences().data().site_preview;
  EXPECT_EQ(Run("agentSpace.sitePreview.setSettings", "{}"), R"({"ok":true})");
  EXPECT_EQ(coordinator().preferences().data().site_preview, before);
  // Two of the switches are given. The checks of gmail and enabled against the copy show that a
  // switch left out of the payload keeps its value and is not reset to a default.
  EXPECT_EQ(Run("agentSpace.sitePreview.setSettings", R"({"notion":false,"showsDot":false})"),
            R"({"ok":true})");
  const SitePreviewSettings& after = coordinator().preferences().data().site_preview;
  EXPECT_FALSE(after.notion);
  EXPECT_FALSE(after.shows_dot);
  EXPECT_EQ(after.gmail, before.gmail);
  EXPECT_EQ(after.enabled, before.enabled);
  // The same change is read back through the verb, where shows_dot goes by the name "showsDot".
  state = Parsed(Run("agentSpace.sitePreview.state", "{}"));
  EXPECT_EQ(state.FindDict("settings")->FindBool("notion"), false) << Text(state);
  EXPECT_EQ(state.FindDict("settings")->FindBool("showsDot"), false);
  EXPECT_EQ(state.FindDict("settings")->FindBool("gmail"), before.gmail);
}

}  // namespace
}  // namespace ixo_client
