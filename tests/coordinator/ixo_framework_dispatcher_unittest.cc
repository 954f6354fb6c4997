/*
 * Calls the dispatcher through the delegate interface, as the engine does, and checks what arrives
 * at the target behind it. Pointers with counts, flat records, out parameters and answer sinks go
 * in on one side; strings, vectors, rectangles and copied snapshots come out on the other. The
 * recording target plays two parts: it keeps what it receives and gives back answers taken from
 * its own fields. A test therefore sets those fields before the call and reads the recorded ones
 * right after it, since later calls overwrite them.
 */
#include "ixo_framework_dispatcher.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

// Records what reaches each slot's target; answers are set per test.
class RecordingTarget final : public IxoFrameworkDispatcher::Target {
 public:
  // Only some of the overrides write to this log, so its last entry is the last logged call and
  // not necessarily the last call made.
  std::vector<std::string> calls;
  std::vector<std::string> urls;
  bool cold_start = false;
  bool write_handled = false;
  RECT rect{};
  ixo_framework::WindowSnapshot snapshot;
  uint8_t change = 0;
  ixo_framework::BrowserWindowCreatedInfo created{};
  // Shared by several overrides: the ready directory, a route's space, the parked JSON and an
  // extension payload all land here. Read it before making the next call that writes it.
  std::string text;
  std::wstring wide;
  std::string second_text;
  std::vector<int32_t> ids;
  // No test passes -99, so a replay call that never arrived cannot be mistaken for a forwarded
  // count.
  int32_t replayed_count = -99;
  std::string pip_mode = "normal";
  bool frame_answer = false;
  RECT frame_rect{1, 2, 3, 4};
  int32_t sync_state = 2;
  // The field named first answers both the bearer token and the first profile string; the field
  // named second is used for profile strings alone.
  std::string server, account, first, second;
  bool profile_strings = false;
  bool key_taken = false;

  void OnFrameworkReady(ixo_framework::IxoFramework*, const char* dir) override {
    calls.push_back("ready");
    text = dir ? dir : "<null>";
  }
  void OnBrowserWindowCreated(const ixo_framework::BrowserWindowCreatedInfo& info) override {
    calls.push_back("created");
    created = info;
  }
  bool OnWindowTabEvent(WindowId, int32_t) override { return true; }
  bool OnWindowFullscreenChanged(WindowId, bool fullscreen, const RECT& bounds) override {
    calls.push_back(fullscreen ? "fullscreen" : "windowed");
    rect = bounds;
    return true;
  }
  void OnBrowserWindowClosing(WindowId) override {}
  void OnWindowChanged(const ixo_framework::WindowSnapshot& s, uint8_t code) override {
    snapshot = s;
    change = code;
  }
  void RouteNavigation(int64_t, const std::string& space, const std::string& url) override {
    text = space;
    second_text = url;
  }
  void QueueRouteRequest(const std::string&, const std::string&, int64_t, bool) override {}
  void RouteNavigation2(const std::string&, const std::string&, int64_t) override {}
  int32_t FocusAddressField(WindowId) override { return 0; }
  void OnWindowText11(WindowId, const std::wstring& t) override { wide = t; }
  void OnWindowText12(WindowId, const std::string&) override {}
  void OnImportCompleted(const char*, bool) override {}
  void OnWindowBusyChanged(WindowId, int32_t) override {}
  int64_t OnWindowValue15(WindowId, int32_t) override { return 0; }
  void OnWindowContentsChanged(WindowId) override {}
  void OnExtensionsChanged() override {}
  bool QueryWindowFrame(WindowId, RECT* frame) override {
    // The rectangle is left alone when there is no answer, as a real target may do, so the
    // dispatcher cannot rely on it being filled.
    if (frame_answer) *frame = frame_rect;
    return frame_answer;
  }
  void OnProfileCreated(const std::string&, bool) override {}
  void OnProfileLoaded(const std::string&) override {}
  void AgentActivityBind(int32_t, const void*, int64_t) override {}
  void AgentActivityRefresh(int32_t, const void*, int64_t) override {}
  void AgentActivityRelease(int64_t handle) override { calls.push_back("release " + std::to_string(handle)); }
  void OnDistillable(WindowId, ixo_framework::TabId, bool) override {}
  void OnColdStartRestoreReceipt(const std::string&) override {}
  void OnColdStartRestorePlan(ixo_framework::ColdStartPlan*, bool*) override {}
  void OnColdStartParked(const std::string& json, const char* profile) override {
    text = json;
    // A visible marker keeps a null profile apart from an empty one, which a plain std::string
    // could not do.
    second_text = profile ? profile : "(null)";
  }
  void OnColdStartReplayed(const std::string&, const std::vector<int32_t>& window_ids,
                           int32_t count) override {
    ids = window_ids;
    replayed_count = count;
  }
  void Track(const std::string&, const std::string&, const std::string&) override {}
  void OnReaderArticle(int64_t, const std::string&) override {}
  void OnReaderContextMenu(WindowId, ixo_framework::TabId) override {}
  void SplitFromSurface(int64_t, const std::string&) override {}
  void ExtensionMessage(int64_t, const std::string&, const std::string&,
                        const std::string& payload) override {
    text = payload;
  }
  void OnFeedbackRequested() override {}
  void FeedbackSystemLogs(int32_t id, const std::string* logs) override {
    // The quotes make an empty log text visible: a null pointer is logged as "logs 5 none", an
    // empty string as "logs 6 ''".
    calls.push_back("logs " + std::to_string(id) + (logs ? " '" + *logs + "'" : " none"));
  }
  bool OnWindowData35(int32_t, const void*, int32_t, int32_t) override { return false; }
  bool HandleSignInCallback(const std::string&) override { return false; }
  std::string SyncBearerToken() override { return first; }
  // Both strings are written whatever state is returned; which sinks get called is left to the
  // dispatcher.
  int32_t SyncAccountState(std::string* s, std::string* a) override {
    *s = server;
    *a = account;
    return sync_state;
  }
  // Fills both strings even when it answers false, so a test can check that text which was written
  // but not vouched for stays undelivered.
  bool SyncProfileStrings(const std::string&, std::string* a, std::string* b) override {
    *a = first;
    *b = second;
    return profile_strings;
  }
  std::string AutoPictureInPictureMode() override { return pip_mode; }
  bool OnEngineKey(int32_t, bool, bool, bool) override { return key_taken; }
  void RunPageMenuCommand(const std::string& command) override {
    calls.push_back("page menu '" + command + "'");
  }
  void RefreshMediaCards() override {}
  void OnWindowTabRequest43(WindowId, ixo_framework::TabId, ixo_framework::TabId,
                            const std::string&) override {}
  void OnContentBlockingReply(int64_t, int32_t, const std::string&) override {}
  void ContentBlockingListsChanged(const std::string&) override {}
  void OnWindowCloseSettled(const std::string&) override {}
  void OnHistoryQueryResult(int64_t, int32_t, const std::string&) override {}
  void OnHistoryChanged(const std::string&, int32_t) override {}
  void OnParkedRebuildFailed(const std::string&, int32_t, int32_t) override {}
  void OnExternalLinks(const std::vector<std::string>& list, bool cold, bool* handled) override {
    urls = list;
    cold_start = cold;
    // Writes true or nothing at all. Without write_handled the caller's value is whatever it was
    // before, and a null pointer is skipped.
    if (write_handled && handled) *handled = true;
  }
};

class RecordingSink final : public ixo_framework::AnswerSink {
 public:
  // The count matters because an empty text alone cannot tell an empty answer from no answer.
  // Assigning by length keeps zero bytes inside the data.
  void Answer(const char* data, size_t length) override {
    ++calls;
    text.assign(data, length);
  }
  int calls = 0;
  std::string text;
};

class IxoFrameworkDispatcherTest : public ::testing::Test {
 protected:
  // Must stay declared ahead of dispatcher_, which is constructed from it; members are initialised
  // in declaration order.
  RecordingTarget target_;
  IxoFrameworkDispatcher dispatcher_{target_};
  ixo_framework::IxoFrameworkDelegate& delegate_ = dispatcher_;
};

TEST_F(IxoFrameworkDispatcherTest, ExternalLinksKeepNonEmptyUrlsInOrder) {
  // The null in the middle checks that a gap is skipped and does not end the list: the third URL
  // still arrives, directly after the first.
  const char* three[] = {"https://a.example/", nullptr, "https://c.example/"};
  delegate_.OnExternalLinks(three, 3, 1, nullptr);
  EXPECT_EQ(target_.urls, (std::vector<std::string>{"https://a.example/", "https://c.example/"}));
  EXPECT_TRUE(target_.cold_start);

  const char* empties[] = {"", nullptr};
  struct {
    const char* const* urls;
    int32_t count;
  } const kEmpty[] = {{nullptr, 5}, {three, 0}, {three, -2}, {empties, 2}};
  // The cases are a null array with a positive count, a zero count, a negative count, and a list
  // in which both entries are empty or null. In the first, trusting the count would mean reading
  // through null.
  for (const auto& c : kEmpty) {
    // Replaced only if the target is really called, so this also proves that an empty list is
    // still passed on and not swallowed by the dispatcher.
    target_.urls = {"stale"};
    delegate_.OnExternalLinks(c.urls, c.count, 0, nullptr);
    EXPECT_TRUE(target_.urls.empty()) << "count " << c.count;
    EXPECT_FALSE(target_.cold_start);
  }
}

TEST_F(IxoFrameworkDispatcherTest, ExternalLinksHandledIsWrittenOnlyWhenTaken) {
  const char* one[] = {"https://a.example/"};
  bool handled = false;
  delegate_.OnExternalLinks(one, 1, 0, &handled);
  EXPECT_FALSE(handled);
  target_.write_handled = true;
  delegate_.OnExternalLinks(one, 1, 0, &handled);
  EXPECT_TRUE(handled);
}

TEST_F(IxoFrameworkDispatcherTest, AutoPictureInPictureModesMapToTwoFlags) {
  struct {
    const char* mode;
    bool enabled;
    bool parked;
  } const kCases[] = {{"normal", true, false}, {"parked", true, true}, {"off", false, false}};
  for (const auto& c : kCases) {
    target_.pip_mode = c.mode;
    // Both flags start as the opposite of what is expected, so a flag the dispatcher fails to
    // write makes the case fail.
    bool enabled = !c.enabled;
    bool parked = !c.parked;
    delegate_.QueryAutoPictureInPicture(&enabled, &parked);
    EXPECT_EQ(enabled, c.enabled) << c.mode;
    EXPECT_EQ(parked, c.parked) << c.mode;
  }
}

TEST_F(IxoFrameworkDispatcherTest, WindowFrameWritesRectangleOnlyWhenAnswered) {
  // The -7 values show whether an edge was written, and ok starts true so that the refusal must be
  // written explicitly. Without an answer only ok may change.
  int32_t l = -7, t = -7, r = -7, b = -7;
  bool ok = true;
  delegate_.QueryWindowFrame(5, &l, &t, &r, &b, &ok);
  EXPECT_FALSE(ok);
  EXPECT_EQ(l, -7);
  EXPECT_EQ(t, -7);
  EXPECT_EQ(r, -7);
  EXPECT_EQ(b, -7);

  target_.frame_answer = true;
  target_.frame_rect = RECT{10, 20, 330, 260};
  delegate_.QueryWindowFrame(5, &l, &t, &r, &b, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(l, 10);
  EXPECT_EQ(t, 20);
  EXPECT_EQ(r, 330);
  EXPECT_EQ(b, 260);
}

TEST_F(IxoFrameworkDispatcherTest, FullscreenRectangleBecomesLeftTopRightBottom) {
  bool out = false;
  // The numbers come in as left, top, width and height. The right edge is -100 + 800 = 700 and the
  // bottom edge is 50 + 600 = 650; the integer 1 reaches the target as true.
  delegate_.OnWindowFullscreenChanged(9, 1, -100, 50, 800, 600, &out);
  EXPECT_TRUE(out);
  EXPECT_EQ(target_.calls.back(), "fullscreen");
  EXPECT_EQ(target_.rect.left, -100);
  EXPECT_EQ(target_.rect.top, 50);
  EXPECT_EQ(target_.rect.right, 700);
  EXPECT_EQ(target_.rect.bottom, 650);
}

TEST_F(IxoFrameworkDispatcherTest, SignedOutAccountStateWritesStateAndCallsNoSink) {
  RecordingSink server, account;
  // Starting at -1 shows that the state is written even when neither sink is called.
  int32_t state = -1;
  target_.sync_state = 2;
  delegate_.SyncAccountState(&state, &server, &account);
  EXPECT_EQ(state, 2);
  EXPECT_EQ(server.calls, 0);
  EXPECT_EQ(account.calls, 0);

  target_.sync_state = 1;
  target_.server = "https://sync.example";
  target_.account = "user@example.com";
  // One sink may be null: the state and the server text are still delivered, and the account text
  // is dropped.
  delegate_.SyncAccountState(&state, &server, nullptr);
  EXPECT_EQ(state, 1);
  EXPECT_EQ(server.text, "https://sync.example");
  EXPECT_EQ(server.calls, 1);
}

TEST_F(IxoFrameworkDispatcherTest, ProfileKeyCallsSinksOnlyWhenBridgeAnswers) {
  RecordingSink first, second;
  target_.first = "key-a";
  target_.second = "";
  // The first string is already set here, so the zero call counts come from the false answer and
  // not from a lack of text.
  target_.profile_strings = false;
  delegate_.SyncKeyForProfile("Default", &first, &second);
  EXPECT_EQ(first.calls, 0);
  EXPECT_EQ(second.calls, 0);

  target_.profile_strings = true;
  // The recording target ignores the profile name, so this step only shows that a null name gets
  // through and the answer still comes back.
  delegate_.SyncKeyForProfile(nullptr, &first, &second);
  EXPECT_EQ(first.text, "key-a");
  EXPECT_EQ(first.calls, 1);
  EXPECT_EQ(second.calls, 0) << "an empty answer is given by not calling the sink";
}

TEST_F(IxoFrameworkDispatcherTest, BearerTokenSinkGetsExactBytes) {
  RecordingSink sink;
  // Six bytes with a zero in fourth place. Handing the token on as a zero-terminated string would
  // cut it down to "tok".
  target_.first = std::string("tok\0en", 6);
  delegate_.SyncBearerToken(&sink);
  EXPECT_EQ(sink.text, std::string("tok\0en", 6));
  // Neither a null sink nor an empty token may lead to an answer, so the count at the end is still
  // 1 from the first call.
  delegate_.SyncBearerToken(nullptr);
  target_.first.clear();
  delegate_.SyncBearerToken(&sink);
  EXPECT_EQ(sink.calls, 1);
}

TEST_F(IxoFrameworkDispatcherTest, NullStringsReadAsTheirDocumentedDefaults) {
  // The defaults differ by argument: a null list reads as "[]" and a null extension payload as
  // "{}", while null route strings become empty. The parked profile is the exception, since null
  // and empty must stay distinct there.
  delegate_.OnColdStartParked(nullptr, nullptr);
  EXPECT_EQ(target_.text, "[]");
  EXPECT_EQ(target_.second_text, "(null)") << "a profile the engine did not name";
  delegate_.OnColdStartParked("[]", "");
  EXPECT_EQ(target_.second_text, "");
  delegate_.OnExtensionMessage(4, nullptr, nullptr, nullptr);
  EXPECT_EQ(target_.text, "{}");
  delegate_.RouteNavigation(1, nullptr, nullptr);
  EXPECT_EQ(target_.text, "");
  EXPECT_EQ(target_.second_text, "");
  // The bytes are UTF-8: C3 BC becomes U+00FC and C3 9F becomes U+00DF. The literal is split
  // before the "e" because a hex escape takes every hex digit that follows, and "e" is one.
  delegate_.OnWindowText11(3, "Gr\xC3\xBC\xC3\x9F" "e");
  EXPECT_EQ(target_.wide, L"Gr\u00FC\u00DFe");
  delegate_.OnPageMenuCommand(3, 4, nullptr);
  EXPECT_EQ(target_.calls.back(), "page menu ''");
  delegate_.OnPageMenuCommand(3, 4, "savePage");
  EXPECT_EQ(target_.calls.back(), "page menu 'savePage'");
  // A null system-log text is passed on as none, an empty one as empty.
  delegate_.OnFeedbackSystemLogs(5, nullptr);
  EXPECT_EQ(target_.calls.back(), "logs 5 none");
  delegate_.OnFeedbackSystemLogs(6, "");
  EXPECT_EQ(target_.calls.back(), "logs 6 ''");
}

TEST_F(IxoFrameworkDispatcherTest, ReplayedIdsAndIgnoredValuesAreForwarded) {
  const int32_t ids[] = {4, 9, 2};
  delegate_.OnColdStartReplayed("Default", ids, 3);
  EXPECT_EQ(target_.ids, (std::vector<int32_t>{4, 9, 2}));
  EXPECT_EQ(target_.replayed_count, 3);
  // The count is the engine's even when no ids came with it.
  delegate_.OnColdStartReplayed("Default", nullptr, 3);
  EXPECT_TRUE(target_.ids.empty());
  EXPECT_EQ(target_.replayed_count, 3);
  // A negative count reads no ids even though the array is valid, yet the number itself is
  // forwarded unchanged.
  delegate_.OnColdStartReplayed("Default", ids, -2);
  EXPECT_TRUE(target_.ids.empty());
  EXPECT_EQ(target_.replayed_count, -2);
  // Of the two numbers only the second reaches the target, as the handle to release; 12345 is
  // dropped.
  delegate_.OnAgentActivityEnd(12345, 77);
  EXPECT_EQ(target_.calls.back(), "release 77");
}

TEST_F(IxoFrameworkDispatcherTest, KeyEventOutIsAlwaysWritten) {
  // Starts true so that the first check needs a real write of false. Otherwise a key nobody took
  // would look taken to a caller that did not preset the flag.
  bool taken = true;
  delegate_.OnKeyEvent(0, 'T', true, false, false, &taken);
  EXPECT_FALSE(taken);
  target_.key_taken = true;
  delegate_.OnKeyEvent(0, 'T', true, false, false, &taken);
  EXPECT_TRUE(taken);
}

TEST_F(IxoFrameworkDispatcherTest, WindowRecordWithNoListsGivesEmptySnapshot) {
  ixo_framework::EngineWindowRecord record{};
  record.window_id = 42;
  record.page_stamp = 0xABCDEF;
  record.url = "https://example.com/";
  record.tab_count = 3;  // a count without its array reads as empty
  // Only the low byte of the code reaches the target: 0x1203 & 0xFF is 0x03. The profile was left
  // unset in the record and arrives as an empty string.
  delegate_.OnWindowChanged(&record, 0x1203);
  EXPECT_EQ(target_.change, 0x03);
  EXPECT_EQ(target_.snapshot.window_id, 42);
  EXPECT_EQ(target_.snapshot.page_stamp, 0xABCDEFu);
  EXPECT_EQ(target_.snapshot.profile, "");
  EXPECT_EQ(target_.snapshot.url, "https://example.com/");
  EXPECT_TRUE(target_.snapshot.tabs.empty());
  EXPECT_TRUE(target_.snapshot.splits.empty());
  EXPECT_TRUE(target_.snapshot.groups.empty());
}

TEST_F(IxoFrameworkDispatcherTest, WindowRecordIsCopiedDeeplyFieldByField) {
  ixo_framework::EngineTabRecord tabs[2]{};
  tabs[0].tab_id = 7;
  tabs[0].index = 0;
  tabs[0].title = "Home";
  // A null string inside a tab record must arrive as an empty one.
  tabs[0].url = nullptr;
  tabs[0].tag = "row-1";
  tabs[0].split_id = "s1";
  tabs[0].active = 1;
  tabs[0].owner_tab = 3;
  tabs[0].has_theme_color = 1;
  tabs[0].theme_color = 0x00332211;
  tabs[0].text6 = "second";
  tabs[1].tab_id = 8;
  tabs[1].index = 1;
  // Three panes against two fractions: the lists have separate counts, so using one count for both
  // would either lose pane 9 or read past the fractions.
  const int32_t panes[] = {7, 8, 9};
  const double fractions[] = {0.25, 0.75};
  ixo_framework::EngineSplitRecord split{};
  split.split_id = "s1";
  split.primary_tab = 7;
  split.secondary_tab = 8;
  split.layout = 1;
  split.ratio = 0.4;
  split.pane_tabs = panes;
  split.pane_tab_count = 3;
  split.fractions = fractions;
  split.fraction_count = 2;
  ixo_framework::EngineTabGroupRecord group{};
  group.group_token = "g1";
  group.title = "Work";
  group.color = 4;
  group.collapsed = 1;
  ixo_framework::EngineWindowRecord record{};
  record.window_id = 5;
  record.profile = "Default";
  record.incognito = 1;
  // Going back is left at zero while going forward is set, so mixing up the two flags would show
  // in the snapshot.
  record.can_go_forward = 1;
  record.tabs = tabs;
  record.tab_count = 2;
  record.splits = &split;
  record.split_count = 1;
  record.groups = &group;
  record.group_count = 1;

  delegate_.OnWindowChanged(&record, 1);
  // The engine's record goes away after the call; the snapshot must not care.
  tabs[0].title = "changed";
  const ixo_framework::WindowSnapshot& s = target_.snapshot;
  EXPECT_EQ(s.profile, "Default");
  EXPECT_TRUE(s.incognito);
  EXPECT_FALSE(s.can_go_back);
  EXPECT_TRUE(s.can_go_forward);
  ASSERT_EQ(s.tabs.size(), 2u);
  EXPECT_EQ(s.tabs[0].title, "Home");
  EXPECT_EQ(s.tabs[0].url, "");
  EXPECT_EQ(s.tabs[0].tag, "row-1");
  EXPECT_EQ(s.tabs[0].owner_tab, 3);
  EXPECT_EQ(s.tabs[0].theme_color, 0x00332211u);
  EXPECT_EQ(s.tabs[0].text6, "second");
  EXPECT_TRUE(s.tabs[0].active);
  EXPECT_EQ(s.tabs[1].tab_id, 8);
  ASSERT_EQ(s.splits.size(), 1u);
  EXPECT_EQ(s.splits[0].pane_tabs, (std::vector<int32_t>{7, 8, 9}));
  EXPECT_EQ(s.splits[0].fractions, (std::vector<double>{0.25, 0.75}));
  EXPECT_DOUBLE_EQ(s.splits[0].ratio, 0.4);
  ASSERT_EQ(s.groups.size(), 1u);
  EXPECT_EQ(s.groups[0].title, "Work");
  EXPECT_EQ(s.groups[0].color, 4);
  EXPECT_TRUE(s.groups[0].collapsed);
}

TEST_F(IxoFrameworkDispatcherTest, CreatedRecordIsCopiedAndNullIsIgnored) {
  ixo_framework::BrowserWindowCreatedInfo info{};
  info.window_id = 11;
  info.kind = 1;
  // Needs the full 64 bits: passing through an unsigned 32-bit value would leave 0xFFFFFFF0 and
  // fail the comparison below.
  info.token = 0xFFFFFFFFFFFFFFF0ull;
  info.undo_entry = -5;
  info.front = 1;
  delegate_.OnBrowserWindowCreated(&info);
  delegate_.OnBrowserWindowCreated(nullptr);
  // Exactly one entry proves that the null record was not forwarded. The fields checked next
  // therefore still hold the first call's values.
  ASSERT_EQ(target_.calls, std::vector<std::string>{"created"});
  EXPECT_EQ(target_.created.window_id, 11);
  EXPECT_EQ(target_.created.token, 0xFFFFFFFFFFFFFFF0ull);
  EXPECT_EQ(target_.created.undo_entry, -5);
  EXPECT_EQ(target_.created.front, 1);
}

}  // namespace
}  // namespace ixo_client
