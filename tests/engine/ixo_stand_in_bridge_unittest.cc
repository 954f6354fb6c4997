// The stand-in engine's answers from its real Chromium pages: groups and splits
// changed and read back, tab lists duplicated, moved and closed, mute reaching
// the page, reader text from an article page (and a page that hangs), and the
// browser commands it would run.
#include "ixo_chromium_test_fixture.h"

namespace ixo_engine {
namespace {

// Searches the window's own list and returns a pointer into it, so the result holds only until
// that list changes. An unknown id gives null, which the tests use to show that a tab is gone. The
// window pointer is read without a check, so it must be a window that exists.
const IxoStandInFramework::TabModel* TabById(const IxoStandInFramework::WindowModel* w, TabId id) {
  // Taken by reference: the address returned has to be that of the model's element, not of a loop
  // copy.
  for (const auto& t : w->tabs)
    if (t.id == id) return &t;
  return nullptr;
}

// Three tabs go through a group of one, a group of two and two splits in turn. Each stage undoes
// the one before, because the later checks count on all three tabs being present and free. Only
// the last step closes a tab.
TEST_F(ChromiumPagesTest, AGroupAndASplitChangeAndReadBack) {
  const std::string one = Page("/g1", "<!doctype html><title>One</title>");
  const std::string two = Page("/g2", "<!doctype html><title>Two</title>");
  const std::string three = Page("/g3", "<!doctype html><title>Three</title>");
  WindowId w = OpenWindow(one);
  TabId t2 = 0, t3 = 0;
  fw_->OpenTab(&t2, w, two.c_str());
  fw_->OpenTab(&t3, w, three.c_str());
  const TabId t1 = Tab(w, 0).id;

  // A group of one tab, read back, then the tab leaves it and the group goes.
  ASSERT_TRUE(fw_->GroupTab(w, t2));
  auto groups = ixo_client::ParseJson(fw_->ListTabGroupsJson(w), 0, 64);
  ASSERT_TRUE(groups && groups->GetIfList());
  ASSERT_EQ(groups->GetIfList()->size(), 1u);
  // Refers into the parsed list, so that list has to outlive it. The token is copied out because
  // it is used in later calls.
  const base::DictValue& g = groups->GetIfList()->front().GetDict();
  const std::string token = *g.FindString("token");
  // Membership is kept in two places, the tab's own token and the group's list of tab ids, and
  // both must agree.
  EXPECT_EQ(TabById(fw_->FindWindow(w), t2)->group_token, token);
  ASSERT_EQ(g.FindList("tabIds")->size(), 1u);
  EXPECT_EQ(g.FindList("tabIds")->front().GetInt(), t2);
  EXPECT_TRUE(fw_->SetTabGroupTitle(w, token.c_str(), "Reading"));
  // Matches the serialized text, so it relies on the JSON having no space after the colon.
  EXPECT_NE(std::string(fw_->ListTabGroupsJson(w)).find("\"title\":\"Reading\""), std::string::npos);
  EXPECT_TRUE(fw_->UngroupTab(w, t2));
  EXPECT_FALSE(fw_->UngroupTab(w, t2)) << "no longer in a group";
  // A known window without groups answers an empty list, while an unknown window answers null;
  // callers can tell the two apart.
  EXPECT_STREQ(fw_->ListTabGroupsJson(w), "[]");
  EXPECT_EQ(fw_->ListTabGroupsJson(999), nullptr);

  // A group ungrouped keeps its tabs; a group closed takes them along.
  const std::string pair = "[" + std::to_string(t1) + "," + std::to_string(t2) + "]";
  std::string kept = fw_->CreateTabGroup(w, pair.c_str());
  EXPECT_TRUE(fw_->UngroupTabGroup(w, kept.c_str()));
  EXPECT_EQ(fw_->FindWindow(w)->tabs.size(), 3u);
  // The token died with the group, so the same call is now refused.
  EXPECT_FALSE(fw_->UngroupTabGroup(w, kept.c_str()));

  // A split, its second pane replaced by the third tab (kept), then ended.
  std::string split = fw_->CreateSplit(w, t1, t2, "vertical");
  ASSERT_FALSE(split.empty());
  // Panes count from zero: replacing pane 1 turns {t1, t2} into {t1, t3}. Keeping the replaced tab
  // leaves t2 in the window as an ordinary tab.
  fw_->ReplaceSplitPane(w, split.c_str(), 1, t3, /*keep_replaced=*/true);
  ASSERT_EQ(fw_->FindWindow(w)->splits.size(), 1u);
  EXPECT_EQ(fw_->FindWindow(w)->splits[0].panes, (std::vector<TabId>{t1, t3}));
  EXPECT_NE(TabById(fw_->FindWindow(w), t2), nullptr) << "the replaced tab was kept";
  WindowSnapshot s = LastSnapshot(w);
  int in_split = 0;
  // Each comparison adds 0 or 1. The tabs t1 and t3 carry the split's id and t2 no longer does, so
  // the sum is 2.
  for (const auto& tab : s.tabs) in_split += tab.split_id == split;
  EXPECT_EQ(in_split, 2);
  // Out-of-range panes and tabs already in the split are refused.
  fw_->ReplaceSplitPane(w, split.c_str(), 5, t2, true);
  // Here t3 already fills pane 1, so putting it into pane 0 as well would show one tab twice.
  // Neither refusal is read from the call; the unchanged pane list below proves both.
  fw_->ReplaceSplitPane(w, split.c_str(), 0, t3, true);
  EXPECT_EQ(fw_->FindWindow(w)->splits[0].panes, (std::vector<TabId>{t1, t3}));
  // Naming one member ends the whole split, so the second call finds nothing to undo.
  EXPECT_TRUE(fw_->UnsplitTab(w, t3));
  EXPECT_TRUE(fw_->FindWindow(w)->splits.empty());
  EXPECT_FALSE(fw_->UnsplitTab(w, t3));
  // Replacing without keeping closes the replaced tab and its page.
  split = fw_->CreateSplit(w, t1, t2, "");
  // Read while t2 still exists; the last check needs it to show that the target no longer leads to
  // a tab, which is answered with 0.
  const std::string t2_target = fw_->chromium()->TargetOf(t2);
  fw_->ReplaceSplitPane(w, split.c_str(), 1, t3, /*keep_replaced=*/false);
  EXPECT_EQ(TabById(fw_->FindWindow(w), t2), nullptr);
  EXPECT_EQ(fw_->TabIdForTarget(t2_target.c_str()), 0);
}

// One window is carried through every step, so each count depends on the one before: 2 tabs, 4
// after duplicating, 3 after one is dropped out, 1 after two are closed, then 2 and 3 as they come
// back.
TEST_F(ChromiumPagesTest, TabListsDuplicateMoveAndCloseAsOne) {
  const std::string a = Page("/la", "<!doctype html><title>List A</title>");
  const std::string b = Page("/lb", "<!doctype html><title>List B</title>");
  WindowId w = OpenWindow(a);
  TabId tb = 0;
  fw_->OpenTab(&tb, w, b.c_str());
  const TabId ta = Tab(w, 0).id;
  ASSERT_TRUE(PumpMessagesUntil([&] { return Tab(w, 1).title == "List B"; }, kPageTimeoutMs));

  // Copies open beside their tabs, as pages of their own at the same address.
  const int32_t both[] = {ta, tb};
  // The order becomes A, copy of A, B, copy of B, which is why the copies are looked for at
  // positions 1 and 3.
  ASSERT_TRUE(fw_->DuplicateTabs(w, both, 2));
  ASSERT_EQ(fw_->FindWindow(w)->tabs.size(), 4u);
  EXPECT_EQ(Tab(w, 1).url, a);
  EXPECT_EQ(Tab(w, 3).url, b);
  const TabId copy = Tab(w, 1).id;
  // A different target shows that the copy has a page of its own and does not share the first
  // tab's page.
  EXPECT_NE(fw_->chromium()->TargetOf(copy), fw_->chromium()->TargetOf(ta));
  EXPECT_TRUE(WaitForValue(copy, "document.title", "List A"));
  // One good id next to an unknown one: the whole list must be checked before anything is done, or
  // the good tab would be copied or closed on its own.
  const int32_t missing[] = {ta, 4242};
  EXPECT_FALSE(fw_->DuplicateTabs(w, missing, 2));
  EXPECT_FALSE(fw_->CloseTabList(w, missing, 2));
  EXPECT_EQ(fw_->FindWindow(w)->tabs.size(), 4u) << "nothing happens when a tab is unknown";

  // Dropped tabs make a new window and keep their pages.
  const size_t arrivals = delegate_.arrivals.size();
  const int32_t drop[] = {copy};
  ASSERT_TRUE(fw_->DropTabs(w, drop, 1));
  // The new window is learned from the delegate, not from the call. Opening the first window may
  // already have left an entry, so the wait is for growth past the earlier count.
  ASSERT_TRUE(PumpMessagesUntil([&] { return delegate_.arrivals.size() > arrivals; }, 5000));
  const WindowId moved = delegate_.arrivals.back().window;
  ASSERT_NE(moved, w);
  ASSERT_EQ(fw_->FindWindow(moved)->tabs.size(), 1u);
  // The same tab id in the new window means the tab was moved, not opened again.
  EXPECT_EQ(fw_->FindWindow(moved)->tabs[0].id, copy);
  EXPECT_TRUE(WaitForValue(copy, "document.title", "List A"));
  EXPECT_EQ(fw_->FindWindow(w)->tabs.size(), 3u);

  // Two closed in one call; the last one closed can be restored.
  EXPECT_FALSE(fw_->IsCommandEnabled(w, 34028)) << "nothing closed yet in this window";
  // What is left is A, B and the copy of B, so both ids belong to pages at B's address. They are
  // collected before the call because positions shift once tabs close.
  const int32_t close[] = {Tab(w, 1).id, Tab(w, 2).id};
  ASSERT_TRUE(fw_->CloseTabList(w, close, 2));
  ASSERT_EQ(fw_->FindWindow(w)->tabs.size(), 1u);
  EXPECT_TRUE(fw_->IsCommandEnabled(w, 34028));
  // Brings back one tab for each call, so one of the two closed tabs is still waiting afterwards.
  ASSERT_TRUE(fw_->ExecuteCommand(w, 34028));
  ASSERT_EQ(fw_->FindWindow(w)->tabs.size(), 2u);
  EXPECT_EQ(Tab(w, 1).url, b);
  EXPECT_TRUE(PumpMessagesUntil([&] { return Tab(w, 1).title == "List B"; }, kPageTimeoutMs));

  // A closed tab brought back by an undo is not reopened a second time.
  ASSERT_TRUE(fw_->IsCommandEnabled(w, 34028)) << "the other closed tab";
  const std::string undo = "[{\"key\":\"k1\",\"url\":\"" + b + "\",\"title\":\"List B\"}]";
  // The undo opens B's address by itself, and the closed entry for that address has to be used up
  // with it. Otherwise the command would open the same page once more.
  ASSERT_NE(fw_->RestoreTabsJson(w, undo.c_str(), "[]", "[]"), nullptr);
  ASSERT_EQ(fw_->FindWindow(w)->tabs.size(), 3u);
  EXPECT_FALSE(fw_->IsCommandEnabled(w, 34028)) << "nothing left to reopen";
  // A disabled command must also refuse to run; the unchanged count shows that it did nothing.
  EXPECT_FALSE(fw_->ExecuteCommand(w, 34028));
  EXPECT_EQ(fw_->FindWindow(w)->tabs.size(), 3u);
}

// The first page carries an audio element so that muting can be seen from inside the page. The
// test therefore has to come back to that page before it reaches the mute checks.
TEST_F(ChromiumPagesTest, CommandsMuteRevealAndTheReloadMenuFollowThePage) {
  const std::string a = Page("/ca", "<!doctype html><title>Cmd A</title><audio id='m'></audio>");
  const std::string b = Page("/cb", "<!doctype html><title>Cmd B</title>");
  WindowId w = OpenWindow(a);
  ASSERT_TRUE(WaitForPage(w, "Cmd A", a));
  const TabId tab = Tab(w, 0).id;
  // A command number and whether it should be enabled while the window is still on its first page.
  struct Case {
    int32_t command;
    bool enabled;
  } before[] = {{33000, false}, {33001, false}, {33002, true}, {34027, true}, {40000, true},
                {40006, false}};
  for (const Case& c : before) {
    // Names the command in a failure message, as the loop's check looks the same for each row.
    SCOPED_TRACE(c.command);
    EXPECT_EQ(fw_->IsCommandEnabled(w, c.command), c.enabled);
  }
  EXPECT_TRUE(fw_->CanShowReloadMenu(w));
  EXPECT_FALSE(fw_->CanShowReloadMenu(999));
  fw_->NavigateWindow(w, b.c_str());
  ASSERT_TRUE(WaitForPage(w, "Cmd B", b));
  // Polled, since the command's state may follow a little after the page itself has arrived. It
  // was false in the table above, when there was no earlier page to return to.
  EXPECT_TRUE(PumpMessagesUntil([&] { return fw_->IsCommandEnabled(w, 33000); }, kPageTimeoutMs));
  fw_->GoBack(w);
  ASSERT_TRUE(WaitForPage(w, "Cmd A", a));

  ASSERT_TRUE(fw_->SetTabMuted(w, tab, true));
  // The model changes within the call, but the page is told separately, so the element's state is
  // waited for.
  EXPECT_TRUE(Tab(w, 0).muted);
  // An audio element has this property even without a source, so nothing needs to be playing.
  EXPECT_TRUE(WaitForValue(tab, "document.getElementById('m').muted", "true"));
  ASSERT_TRUE(fw_->SetTabMuted(w, tab, false));
  EXPECT_TRUE(WaitForValue(tab, "document.getElementById('m').muted", "false"));
  EXPECT_FALSE(fw_->SetTabMuted(w, 4242, true));
  EXPECT_TRUE(fw_->SetTabKeepLoaded(w, tab, true));
  EXPECT_TRUE(Tab(w, 0).keep_loaded);

  TabId other = 0;
  fw_->OpenTab(&other, w, "");
  // The new tab must have taken the active place, or revealing the first one would prove nothing.
  ASSERT_EQ(fw_->FindWindow(w)->active, 1u);
  ASSERT_TRUE(fw_->RevealTab(w, tab));
  EXPECT_EQ(fw_->FindWindow(w)->active, 0u);
  EXPECT_FALSE(fw_->RevealTab(w, 4242));
}

constexpr char kArticle[] =
    "<!doctype html><html lang='en'><title>Site name | A long read</title>"
    "<meta name='author' content='Ada Writer'>"
    "<nav>Home News Sport</nav><article><h1>A long read</h1>"
    "<p>The first paragraph of the article tells the reader why the river rose in the spring and"
    " what the town did about it over the following weeks.</p>"
    "<script>var ignored = 1;</script>"
    "<p>The second paragraph follows the engineers who built the new banks, stone by stone.</p>"
    "</article><footer>Copyright footer</footer>";

// The answer the delegate got for `id`, parsed; waits for it.
std::optional<base::DictValue> ReaderAnswer(RecordingEngineDelegate& delegate, int64_t id,
                                            DWORD timeout_ms) {
  // Points at an entry in the delegate's list. It is used only after the pumping has ended, so no
  // new answer can move the entry in between.
  const std::string* json = nullptr;
  PumpMessagesUntil([&] {
    for (const auto& [got, text] : delegate.reader_articles)
      if (got == id) json = &text;
    return json != nullptr;
  }, timeout_ms);
  // Nothing came in time. Callers assert on the result before reading any field.
  if (!json) return std::nullopt;
  return ixo_client::ParseJsonDict(*json, 0, 64);
}

// Each request in this test uses a new id, because answers pile up in the delegate and are found
// by id alone. Reusing 77 could match an old answer.
TEST_F(ChromiumPagesTest, ReaderTextComesFromTheArticlePage) {
  const std::string url = Page("/article", kArticle);
  WindowId w = OpenWindow(url);
  ASSERT_TRUE(WaitForTitle(w, "Site name | A long read"));
  const TabId tab = Tab(w, 0).id;
  const std::string target = fw_->chromium()->TargetOf(tab);

  ASSERT_TRUE(fw_->ExtractReaderContentForTarget(w, target.c_str(), 77));
  // No messages have been pumped yet, so an entry here could only have been added during the call.
  EXPECT_TRUE(delegate_.reader_articles.empty()) << "never inside the call";
  auto article = ReaderAnswer(delegate_, 77, kPageTimeoutMs);
  ASSERT_TRUE(article);
  EXPECT_EQ(article->FindBool("ok"), true);
  // This is the article's heading; the document's title also has the site name in front.
  EXPECT_EQ(*article->FindString("title"), "A long read");
  EXPECT_EQ(*article->FindString("byline"), "Ada Writer");
  EXPECT_EQ(*article->FindString("lang"), "en");
  EXPECT_EQ(*article->FindString("sourceURL"), url);
  const std::string text = *article->FindString("textContent");
  // One phrase from each paragraph, so an answer that stops after the first would fail.
  EXPECT_NE(text.find("why the river rose"), std::string::npos);
  EXPECT_NE(text.find("stone by stone"), std::string::npos);
  // The word occurs only inside the script that sits between the two paragraphs, so even a script
  // within the article must be left out.
  EXPECT_EQ(text.find("ignored"), std::string::npos) << "scripts are not text";
  EXPECT_EQ(text.find("Copyright"), std::string::npos) << "only the article";
  EXPECT_NE(article->FindString("contentHTML")->find("<p>"), std::string::npos);

  // The engine's own request: an id of its own, the text without the markup.
  int64_t id = 0;
  ASSERT_TRUE(fw_->ExtractReaderContent(tab, &id, /*include_html=*/false));
  // The caller needs this id to recognise the answer when it reaches the delegate.
  ASSERT_GT(id, 0);
  auto plain = ReaderAnswer(delegate_, id, kPageTimeoutMs);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->FindString("contentHTML"), nullptr);
  EXPECT_NE(plain->FindString("textContent"), nullptr);

  // An empty target is the active tab; unknown targets and tabs are refused.
  ASSERT_TRUE(fw_->ExtractReaderContentForTarget(w, "", 78));
  ASSERT_TRUE(ReaderAnswer(delegate_, 78, kPageTimeoutMs));
  EXPECT_FALSE(fw_->ExtractReaderContentForTarget(w, "no-such-target", 79));
  EXPECT_FALSE(fw_->ExtractReaderContent(4242, &id, true));
  // The variable still held the id of the earlier request, so 0 shows that a refused call clears
  // it.
  EXPECT_EQ(id, 0);

  // A page without an article says so.
  fw_->NavigateWindow(w, Page("/short", "<!doctype html><title>Short</title><p>Hi</p>").c_str());
  ASSERT_TRUE(WaitForTitle(w, "Short"));
  ASSERT_TRUE(fw_->ExtractReaderContentForTarget(w, "", 80));
  auto none = ReaderAnswer(delegate_, 80, kPageTimeoutMs);
  ASSERT_TRUE(none);
  // The request itself was accepted. Finding no article is reported in the answer, with a reason,
  // and not by the call.
  EXPECT_EQ(none->FindBool("ok"), false);
  EXPECT_EQ(*none->FindString("error"), "no_article_detected");
}

// The timing matters: the loop starts one second after load and lasts six. The request has to fall
// inside it, and the failure has to come from the reader's own limit while the page cannot
// respond.
TEST_F(ChromiumPagesTest, APageThatHangsIsAnsweredWithAFailureInTime) {
  WindowId w = OpenWindow(Page("/calm", kArticle));
  ASSERT_TRUE(WaitForTitle(w, "Site name | A long read"));
  const TabId calm = Tab(w, 0).id;
  // Another site, so the hanging page has a renderer of its own.
  // Busy for six seconds, well past the reader's limit, a second after it loaded.
  std::string hang = Page("/hang", "<!doctype html><title>Hangs</title><script>"
                                   "addEventListener('load', () => setTimeout(() => {"
                                   " const end = Date.now() + 6000; while (Date.now() < end) {}"
                                   " document.title = 'Answering'; }, 1000))</script>");
  // The same server under another host name, which makes it another site. The 9 is the length of
  // the text replaced.
  hang.replace(hang.find("127.0.0.1"), 9, "localhost");
  TabId hung = 0;
  fw_->OpenTab(&hung, w, hang.c_str());
  ASSERT_TRUE(PumpMessagesUntil([&] { return Tab(w, 1).title == "Hangs"; }, kPageTimeoutMs));
  // The condition is never true, so this handles messages for the full 1500 ms, where a plain
  // sleep would hold them up. That is about 500 ms into the loop, with some 5500 ms left to run.
  PumpMessagesUntil([] { return false; }, 1500);  // the loop has started
  const std::string target = fw_->chromium()->TargetOf(hung);
  const DWORD start = GetTickCount();
  ASSERT_TRUE(fw_->ExtractReaderContentForTarget(w, target.c_str(), 90));
  EXPECT_LT(GetTickCount() - start, 1000u) << "the call itself does not wait";
  // Waits longer than the 8000 ms allowed below, so a late answer fails as late and not as
  // missing.
  auto failed = ReaderAnswer(delegate_, 90, 15000);
  ASSERT_TRUE(failed);
  EXPECT_EQ(failed->FindBool("ok"), false);
  EXPECT_LT(GetTickCount() - start, 8000u);
  bool logged = false;
  for (const std::string& e : fw_->events()) logged = logged || e.find("readerFailed") != std::string::npos;
  EXPECT_TRUE(logged);
  // The other page still answers.
  ASSERT_TRUE(fw_->ExtractReaderContentForTarget(w, fw_->chromium()->TargetOf(calm).c_str(), 91));
  auto fine = ReaderAnswer(delegate_, 91, kPageTimeoutMs);
  ASSERT_TRUE(fine);
  EXPECT_EQ(fine->FindBool("ok"), true);
  // Once the page is free again it answers as before.
  ASSERT_TRUE(PumpMessagesUntil([&] { return Tab(w, 1).title == "Answering"; }, kPageTimeoutMs));
  ASSERT_TRUE(fw_->ExtractReaderContentForTarget(w, target.c_str(), 92));
  // Only the arrival of an answer is checked, since this page has no article to find.
  ASSERT_TRUE(ReaderAnswer(delegate_, 92, kPageTimeoutMs));
}

// How often the server was asked for a path beginning with `prefix`.
int Requested(TestServer* server, const std::string& prefix) {
  int n = 0;
  // Searching backwards from position 0 can match only at the start. For "/ads/", a request for
  // "/ads/banner.png" adds 1 and "/ok/photo.png" adds 0.
  for (const ixo_test::RecordedRequest& r : server->Requests()) n += r.target.rfind(prefix, 0) == 0;
  return n;
}

// The state of the blocking answer to `id`, parsed; waits for it.
std::optional<base::DictValue> BlockingState(RecordingEngineDelegate& delegate, int64_t id) {
  // Points into the delegate's list and is read only once the waiting is over.
  const RecordingEngineDelegate::HistoryAnswer* answer = nullptr;
  PumpMessagesUntil([&] {
    for (const auto& a : delegate.blocking_answers)
      if (a.request_id == id) answer = &a;
    return answer != nullptr;
  }, 5000);
  // A timeout and a failed request both come back as nothing. Only the low byte of the status
  // counts, so 0x100 is a failure just as 0 is.
  if (!answer || (answer->status & 0xFF) == 0) return std::nullopt;
  return ixo_client::ParseJsonDict(answer->data, 0, 64);
}

// The same page is loaded three times: with blocking off, with it on, and with the site exempted.
// The first load shows that the page really asks for the image, so the zero in the second means
// blocked.
TEST_F(ChromiumPagesTest, ABlockedImageNeverLoadsAndIsCounted) {
  const std::string page = Page("/blocking", "<!doctype html><title>Blocking</title>"
                                             "<img src='/ads/banner.png'><img src='/ok/photo.png'>");
  // Returns a request id; the result comes later through the delegate. Of the three lines given,
  // only the path rule fits an image on this page.
  const int64_t added =
      fw_->ContentBlockingOp151("Default", "Test rules", "", "! a comment\n/ads/\n||tracker.test^\n");
  ASSERT_GT(added, 0);
  auto state = BlockingState(delegate_, added);
  ASSERT_TRUE(state);
  // A missing status is turned into an empty text, so the check fails instead of reading a null
  // pointer.
  EXPECT_EQ(state->FindString("status") ? *state->FindString("status") : "", "disabled");
  // The lists are there, but nothing is blocked while every switch is off.
  WindowId w = OpenWindow(page);
  ASSERT_TRUE(WaitForTitle(w, "Blocking"));
  ASSERT_TRUE(PumpMessagesUntil([&] { return Requested(server_, "/ads/") == 1; }, kPageTimeoutMs));

  // The answer is awaited before the reload, so the page is not fetched while the switch is still
  // being set.
  ASSERT_TRUE(BlockingState(delegate_, fw_->ContentBlockingSetMode("Default", 0, true)));
  // Starts the request count afresh. The page is then registered again, before the reload asks for
  // it.
  server_->Reset();
  Page("/blocking", "<!doctype html><title>Blocking</title>"
                    "<img src='/ads/banner.png'><img src='/ok/photo.png'>");
  ASSERT_TRUE(fw_->Reload(w, true));
  // The allowed image shows that the page has got as far as loading its images. The further 500 ms
  // give a blocked request that slipped through time to appear.
  ASSERT_TRUE(PumpMessagesUntil([&] { return Requested(server_, "/ok/") >= 1; }, kPageTimeoutMs));
  PumpMessagesUntil([] { return false; }, 500);
  EXPECT_EQ(Requested(server_, "/ads/"), 0) << "the blocked image never reached the server";
  uint64_t counted = 0;
  ASSERT_TRUE(PumpMessagesUntil([&] {
    // Each round sends a new request and waits for that one's answer, because an earlier answer
    // holds the count as it was then.
    auto now = BlockingState(delegate_, fw_->ContentBlockingGet("Default"));
    counted = now && now->FindDouble("sessionBlockedCount") ? *now->FindDouble("sessionBlockedCount") : 0;
    return counted >= 1;
  }, kPageTimeoutMs));
  EXPECT_EQ(fw_->Blocking("Default")->blocked_count, counted);
  auto info = ixo_client::ParseJsonDict(fw_->GetSiteInfoJson(w, 0), 0, 64);
  ASSERT_TRUE(info);
  EXPECT_EQ(*info->FindString("security"), "insecure");
  EXPECT_EQ(*info->FindString("url"), page);
  EXPECT_EQ(info->FindDict("contentBlocking")->FindBool("blocking"), true);

  // The site exempted: the page reloads and the image loads.
  server_->Reset();
  Page("/blocking", "<!doctype html><title>Blocking</title>"
                    "<img src='/ads/banner.png'><img src='/ok/photo.png'>");
  // No reload is asked for here: the call itself has to cause it. That is why the page is
  // registered again first.
  ASSERT_TRUE(fw_->SetSiteBlocking(w, false));
  EXPECT_TRUE(PumpMessagesUntil([&] { return Requested(server_, "/ads/") == 1; }, kPageTimeoutMs));
  info = ixo_client::ParseJsonDict(fw_->GetSiteInfoJson(w, 0), 0, 64);
  EXPECT_EQ(info->FindDict("contentBlocking")->FindBool("blocking"), false);
  auto exempt = BlockingState(delegate_, fw_->ContentBlockingGet("Default"));
  ASSERT_TRUE(exempt);
  ASSERT_EQ(exempt->FindList("siteExceptions")->size(), 1u);
  // The exception is stored as the bare host, without scheme, port or path.
  EXPECT_EQ(exempt->FindList("siteExceptions")->front().GetString(), "127.0.0.1");
  // Exactly one notice for the whole test up to here; neither the mode switch nor the site
  // exemption adds another.
  EXPECT_EQ(delegate_.blocking_lists_changed, std::vector<std::string>{"Default"});

  // Bad requests: an unknown profile is refused at once; a bad list is answered as failed.
  EXPECT_EQ(fw_->ContentBlockingGet("Nobody"), 0);
  // A mode out of range is refused in the same way, with 0 in place of a request id, so no answer
  // is to be waited for.
  EXPECT_EQ(fw_->ContentBlockingSetMode("Default", 7, true), 0);
  // This one is accepted and gets an id, and the failure is in the answer's status.
  EXPECT_FALSE(BlockingState(delegate_, fw_->ContentBlockingSetRule("Default", "no-list", true)));
  EXPECT_FALSE(BlockingState(delegate_, fw_->ContentBlockingOp152("Default", "stand-in-ads")))
      << "built-in lists stay";
}

// Five seconds of a quiet tone, made in the page, playing in a loop.
constexpr char kMediaPage[] =
    "<!doctype html><title>Tone</title><audio id='a' loop></audio><script>"
    "const rate = 8000, n = rate * 5, b = new ArrayBuffer(44 + n * 2), v = new DataView(b);"
    "const s = (o, t) => [...t].forEach((c, i) => v.setUint8(o + i, c.charCodeAt(0)));"
    "s(0, 'RIFF'); v.setUint32(4, 36 + n * 2, true); s(8, 'WAVEfmt '); v.setUint32(16, 16, true);"
    "v.setUint16(20, 1, true); v.setUint16(22, 1, true); v.setUint32(24, rate, true);"
    "v.setUint32(28, rate * 2, true); v.setUint16(32, 2, true); v.setUint16(34, 16, true);"
    "s(36, 'data'); v.setUint32(40, n * 2, true);"
    "for (let i = 0; i < n; i++) v.setInt16(44 + i * 2, Math.sin(i / 3) * 800, true);"
    "const a = document.getElementById('a');"
    "a.src = URL.createObjectURL(new Blob([b], {type: 'audio/wav'})); a.play();"
    "</script>";

// The tab's session in the engine's list, "" without one.
std::string SessionOf(IxoStandInFramework* fw, TabId tab, bool* playing = nullptr,
                      double* position = nullptr) {
  auto list = ixo_client::ParseJson(fw->GetMediaSessionsJson(), 0, 64);
  // Not an empty text, so a broken list is not mistaken for a tab without a session.
  if (!list || !list->GetIfList()) return "<not a list>";
  for (const base::Value& v : *list->GetIfList()) {
    const base::DictValue& s = v.GetDict();
    if (s.FindInt("tabId") != tab) continue;
    // The outputs are written only when the tab's session is found. Without one they keep their
    // earlier values, so callers should look at the returned token too.
    if (playing) *playing = s.FindBool("playing").value_or(false);
    if (position) *position = s.FindDouble("currentTime").value_or(-1);
    return *s.FindString("token");
  }
  return "";
}

// Pausing, seeking and playing are done in that order, each checked before the next. The token
// found at the start serves for all the later calls.
TEST_F(ChromiumPagesTest, AMediaPageIsPausedAndPlayedThroughItsSession) {
  WindowId w = OpenWindow(Page("/tone", kMediaPage));
  ASSERT_TRUE(WaitForTitle(w, "Tone"));
  const TabId tab = Tab(w, 0).id;
  bool playing = false;
  std::string token;
  ASSERT_TRUE(PumpMessagesUntil([&] {
    token = SessionOf(fw_.get(), tab, &playing);
    // A session can be listed before its sound has started, so both are required.
    return !token.empty() && playing;
  }, kPageTimeoutMs)) << fw_->GetMediaSessionsJson();
  EXPECT_GT(delegate_.media_changes, 0);
  std::optional<base::Value> first;
  // Playback may start before the length is known.
  EXPECT_TRUE(PumpMessagesUntil([&] {
    first = ixo_client::ParseJson(fw_->GetMediaSessionsJson(), 0, 64);
    // The page writes 8000 * 5 = 40000 samples at 8000 a second, which is exactly 5 seconds.
    return first->GetIfList()->front().GetDict().FindDouble("duration").value_or(0) == 5.0;
  }, kPageTimeoutMs)) << fw_->GetMediaSessionsJson();
  // Refers into the list parsed last in the wait, which is why that list is declared outside the
  // lambda.
  const base::DictValue& session = first->GetIfList()->front().GetDict();
  EXPECT_EQ(session.FindBool("canPause"), true);
  EXPECT_EQ(*session.FindString("title"), "Tone");

  // The checks that follow show the codes in use: 1 pauses, 2 moves to the position given and 0
  // plays.
  ASSERT_TRUE(fw_->MediaSessionAction(tab, 1, token.c_str(), 0));
  EXPECT_TRUE(WaitForValue(tab, "document.getElementById('a').paused", "true"));
  EXPECT_TRUE(PumpMessagesUntil([&] { SessionOf(fw_.get(), tab, &playing); return !playing; },
                                kPageTimeoutMs));
  double position = -1;
  // Done while paused, so the position stays at 3.5. During playback it would run on and could
  // leave the 0.05 window between two polls.
  ASSERT_TRUE(fw_->MediaSessionAction(tab, 2, token.c_str(), 3.5));
  EXPECT_TRUE(PumpMessagesUntil([&] {
    SessionOf(fw_.get(), tab, &playing, &position);
    return std::abs(position - 3.5) < 0.05;
  }, kPageTimeoutMs)) << position;
  ASSERT_TRUE(fw_->MediaSessionAction(tab, 0, token.c_str(), 0));
  EXPECT_TRUE(PumpMessagesUntil([&] { SessionOf(fw_.get(), tab, &playing); return playing; },
                                kPageTimeoutMs));
  fw_->SetMediaMuted(tab, true, token.c_str());
  EXPECT_TRUE(WaitForValue(tab, "document.getElementById('a').muted", "true"));
  ASSERT_TRUE(fw_->SetMediaVolume(tab, 0.25, token.c_str()));
  // The value is compared as text; 0.25 has an exact binary form, so it reads back unchanged.
  EXPECT_TRUE(WaitForValue(tab, "document.getElementById('a').volume", "0.25"));

  // A wrong token, an unknown tab, a command the stand-in has no way to run.
  struct Case {
    TabId tab;
    int32_t code;
    // Borrowed from the token string above, which must stay unchanged while the table is in use.
    const char* token;
    double value;
  } refused[] = {{tab, 1, "media-999", 0}, {tab, 1, nullptr, 0}, {4242, 1, token.c_str(), 0},
                 {tab, 3, token.c_str(), 0}, {tab, 6, token.c_str(), 0}, {tab, 2, token.c_str(), -1}};
  // Each row differs from a working call in one respect: the token, the tab, the code or, in the
  // last row, a negative position.
  for (const Case& c : refused) {
    SCOPED_TRACE(c.code);
    EXPECT_FALSE(fw_->MediaSessionAction(c.tab, c.code, c.token, c.value));
  }
  // A media element's volume runs from 0 to 1.
  EXPECT_FALSE(fw_->SetMediaVolume(tab, 2.0, token.c_str()));
  // A page without media has no session.
  fw_->NavigateWindow(w, Page("/quiet", "<!doctype html><title>Quiet</title>").c_str());
  ASSERT_TRUE(WaitForTitle(w, "Quiet"));
  // The tab is the same, so its old session has to go when the page does.
  EXPECT_TRUE(PumpMessagesUntil([&] { return SessionOf(fw_.get(), tab).empty(); }, kPageTimeoutMs));
}

// A file the server sends as an attachment: `bytes` long, in pieces of
// `piece` bytes every `drip_ms`.
std::string Attachment(TestServer* server, const char* name, int bytes, int piece, int drip_ms) {
  // The header is escaped as a whole because it holds characters, such as the equals sign, that
  // mean something in a query.
  return server->HttpUrl("/fixed?len=" + std::to_string(bytes) + "&piece=" + std::to_string(piece) +
                         "&drip_ms=" + std::to_string(drip_ms) + "&header=" +
                         ixo_test::QueryEscape(std::string("Content-Disposition:attachment; filename=") +
                                               name));
}

const IxoStandInFramework::DownloadModel* DownloadNamed(IxoStandInFramework* fw,
                                                        const std::string& name) {
  // The pointer leads into the engine's list. Callers look the name up again after pumping
  // messages, since the list can change meanwhile.
  for (const auto& d : fw->downloads())
    if (d.name == name) return &d;
  return nullptr;
}

// Needs a profile directory of its own, so the fixture's engine is dropped and begun again with
// that directory set. One download runs to its end and a slow one is controlled while under way.
TEST_F(ChromiumPagesTest, ARealDownloadReportsProgressAndCanBeCancelled) {
  ixo_test::TempDir profile;
  profile_dir_ = profile.path();
  fw_.reset();
  Begin(address_);
  ASSERT_FALSE(fw_->download_folder().empty());
  WindowId w = OpenWindow(Page("/start", "<!doctype html><title>Start</title>"));
  ASSERT_TRUE(WaitForTitle(w, "Start"));

  // 50 MB in a little over two seconds.
  constexpr int kBig = 50 << 20;
  // 50 pieces of 1 MiB, 40 ms apart, take about 2 seconds. At one report every 500 ms that gives
  // about four, so asking for three leaves room for one to be missing.
  fw_->NavigateWindow(w, Attachment(server_, "big.bin", kBig, 1 << 20, 40).c_str());
  const IxoStandInFramework::DownloadModel* big = nullptr;
  ASSERT_TRUE(PumpMessagesUntil([&] {
    big = DownloadNamed(fw_.get(), "big.bin");
    return big && big->state == "complete";
  }, 60000)) << (big ? big->state : "no download");
  EXPECT_EQ(big->received, kBig);
  EXPECT_EQ(big->window, w);
  std::printf("[figure] 50 MB download: %d progress reports, the longest gap %lu ms\n",
              big->progress_events, static_cast<unsigned long>(big->longest_gap_ms));
  EXPECT_GE(big->progress_events, 3);
  // The browser reports a download every 500 ms by its own clock, and a
  // loaded machine delivers some of them late; a report lost on the way
  // leaves a gap of two periods.
  EXPECT_LT(big->longest_gap_ms, 1000u);
  const std::wstring file = fw_->download_folder() + L"\\big.bin";
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data));
  // The size is far below 4 GiB, so the low half holds all of it.
  EXPECT_EQ(data.nFileSizeLow, static_cast<DWORD>(kBig));
  auto list = ixo_client::ParseJson(fw_->ListDownloadsJson(w), 0, 64);
  ASSERT_TRUE(list && list->GetIfList() && list->GetIfList()->size() == 1);
  const base::DictValue& entry = list->GetIfList()->front().GetDict();
  EXPECT_EQ(*entry.FindString("state"), "complete");
  EXPECT_EQ(entry.FindBool("exists"), true);
  EXPECT_EQ(*entry.FindString("host"), "127.0.0.1");
  EXPECT_EQ(entry.FindDouble("total"), static_cast<double>(kBig));
  // Copied before the second listing is asked for. The two are equal because just one window has
  // downloaded anything.
  const std::string of_window = fw_->ListWindowDownloadsJson(w);
  EXPECT_EQ(of_window, fw_->ListDownloadsJson(w));
  const std::string guid = *entry.FindString("guid");

  // A slow one: paused and resumed through the browser's downloads page, then
  // cancelled; a paused one is not paused again.
  fw_->NavigateWindow(w, Attachment(server_, "slow.bin", 20 << 20, 256 << 10, 100).c_str());
  const IxoStandInFramework::DownloadModel* slow = nullptr;
  ASSERT_TRUE(PumpMessagesUntil([&] {
    slow = DownloadNamed(fw_.get(), "slow.bin");
    return slow && slow->received > 0;
  }, kPageTimeoutMs));
  // Copied out, so the later calls do not depend on the entry staying where it is.
  const std::string slow_guid = slow->guid;
  EXPECT_TRUE(fw_->ControlDownload(w, slow_guid.c_str(), "pause"));
  EXPECT_TRUE(DownloadNamed(fw_.get(), "slow.bin")->paused);
  EXPECT_FALSE(fw_->ControlDownload(w, slow_guid.c_str(), "pause"));
  EXPECT_TRUE(fw_->ControlDownload(w, slow_guid.c_str(), "resume"));
  EXPECT_FALSE(DownloadNamed(fw_.get(), "slow.bin")->paused);
  EXPECT_FALSE(fw_->ControlDownload(w, "no-such-guid", "cancel"));
  EXPECT_FALSE(fw_->ControlDownload(w, guid.c_str(), "cancel")) << "already complete";
  ASSERT_TRUE(fw_->ControlDownload(w, slow_guid.c_str(), "cancel"));
  // The call only asks for the cancel; the state changes when the browser reports it. The entry
  // stays in the list after that.
  EXPECT_TRUE(PumpMessagesUntil([&] { return DownloadNamed(fw_.get(), "slow.bin")->state == "cancelled"; },
                                kPageTimeoutMs));
  // Fewer than all 20971520 bytes arrived, so the transfer really was cut short.
  EXPECT_LT(DownloadNamed(fw_.get(), "slow.bin")->received, 20 << 20);
  // Finished ones can be removed from the list, by guid or by id.
  EXPECT_TRUE(fw_->ControlDownload(w, guid.c_str(), "remove"));
  // The id is read while the entry is still listed. With both entries removed the list must be
  // empty.
  fw_->RunDownloadAction(w, DownloadNamed(fw_.get(), "slow.bin")->id, "remove");
  EXPECT_STREQ(fw_->ListDownloadsJson(w), "[]");
  // The fixture's engine would outlast the local profile directory, so it is ended here, before
  // that directory goes out of scope.
  fw_.reset();  // the browser keeps no download of ours
}

TEST_F(ChromiumPagesTest, ADownloadFolderThatCannotBeWrittenIsAFailedDownload) {
  ixo_test::TempDir profile;
  // A file takes the folder's name, so no folder can be made there. It has to be in place before
  // the engine begins.
  ixo_test::WriteFileBytes(profile.Child(L"Downloads"), "a file where the folder should be");
  profile_dir_ = profile.path();
  fw_.reset();
  Begin(address_);
  WindowId w = OpenWindow(Page("/start", "<!doctype html><title>Start</title>"));
  ASSERT_TRUE(WaitForTitle(w, "Start"));
  fw_->NavigateWindow(w, Attachment(server_, "lost.bin", 1 << 20, 64 << 10, 10).c_str());
  const IxoStandInFramework::DownloadModel* lost = nullptr;
  EXPECT_TRUE(PumpMessagesUntil([&] {
    lost = DownloadNamed(fw_.get(), "lost.bin");
    // Waits for any state other than running, so a wrong ending is shown by name in the check
    // below instead of as a timeout.
    return lost && lost->state != "in_progress";
  }, kPageTimeoutMs)) << (lost ? lost->state : "no download");
  // The wait above does not end the test when it fails, so the pointer may still be null here.
  if (lost) {
    EXPECT_EQ(lost->state, "interrupted");
  }
  EXPECT_TRUE(fw_->FindWindow(w)) << "the engine carries on";
  fw_.reset();
}

TEST_F(ChromiumPagesTest, TheTabsFaviconPixelsAreThePagesRealIcon) {
  // A 4 x 4 green PNG.
  const std::string page = Page(
      "/iconic", "<!doctype html><title>Iconic</title><link rel='icon' href='data:image/png;base64,"
                 "iVBORw0KGgoAAAANSUhEUgAAAAQAAAAECAIAAAAmkwkpAAAAEElEQVR4nGMQOKAARwzEcQCFQw8BAwNxCgAAAABJRU5ErkJggg=='>");
  WindowId w = OpenWindow(page);
  ASSERT_TRUE(WaitForTitle(w, "Iconic"));
  const TabId tab = Tab(w, 0).id;
  int32_t width = 0, height = 0;
  const uint32_t* pixels = nullptr;
  ASSERT_TRUE(PumpMessagesUntil([&] {
    // Null until the icon has been fetched and decoded, which can be after the title has arrived.
    // The call fills in both sizes.
    pixels = fw_->GetTabFaviconPixels(w, tab, &width, &height);
    return pixels != nullptr;
  }, kPageTimeoutMs)) << Tab(w, 0).favicon_url;
  EXPECT_EQ(width, 4);
  EXPECT_EQ(height, 4);
  // In a row of four, index 5 is the second pixel of the second row, since 1 * 4 + 1 = 5. The mask
  // drops the alpha byte and leaves red 10, green C0 and blue 20 in hex.
  EXPECT_EQ(pixels[5] & 0xFFFFFF, 0x10C020u) << std::hex << pixels[5];  // BGRA
  // A page whose icon cannot be had keeps none.
  fw_->NavigateWindow(w, Page("/iconless", "<!doctype html><title>Iconless</title>"
                                           "<link rel='icon' href='/missing.png'>").c_str());
  ASSERT_TRUE(WaitForTitle(w, "Iconless"));
  // The result is ignored because the comparison below reports both addresses if the wait ran out.
  PumpMessagesUntil([&] { return Tab(w, 0).favicon_url == server_->HttpUrl("/missing.png"); },
                    kPageTimeoutMs);
  EXPECT_EQ(Tab(w, 0).favicon_url, server_->HttpUrl("/missing.png"));
}

}  // namespace
}  // namespace ixo_engine
