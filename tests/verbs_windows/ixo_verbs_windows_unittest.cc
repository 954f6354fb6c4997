// The window, menu and navigation verbs through the coordinator's own control
// dispatcher over the stand-in engine: their effect on the real shell window,
// its application menu and the engine's window, and every refused call.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_state_waits.h"
#include "control_peers/ixo_control_peers_test_util.h"
#include "ixo_shell_chrome_state.h"
#include "ixo_shell_layout.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_space_manager.h"
#include "ixo_verbs_windows_fixture.h"
#include "net/server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

// Screen coordinates of the whole window, frame included. If the read fails the rectangle stays
// all zeros, which then shows up as a mismatch in the comparison instead of as random numbers.
RECT WindowRect(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return r;
}

// The text is compared character by character with what the JSON writer gives for a rectangle, so
// the keys stand in alphabetical order and there are no spaces. {-10, 50, 890, 690} becomes
// {"height":640,"width":900,"x":-10,"y":50}: edges turn into a size by subtraction.
std::string RectText(const RECT& r) {
  return R"({"height":)" + std::to_string(r.bottom - r.top) + R"(,"width":)" +
         std::to_string(r.right - r.left) + R"(,"x":)" + std::to_string(r.left) + R"(,"y":)" +
         std::to_string(r.top) + "}";
}

std::string Member(const base::DictValue& dict, const char* key) {
  const base::Value* value = dict.Find(key);
  if (!value) return "<none>";
  base::DictValue holder;
  holder.Set("v", value->Clone());
  const std::string text = JsonText(holder);
  return text.substr(5, text.size() - 6);
}

// Runs in two halves that depend on their order: the refusal needs a coordinator without a user
// window, so it comes before OpenShell. After that the same verb succeeds, and the window it
// opened is the one closed again.
TEST_F(VerbsWindowsTest, NewWindowWaitsForTheGateThenOpensAnotherShellThatCloseCloses) {
  // No user window and the start-up gate still closed: nothing is asked for.
  built_.KeepSignInGate();
  const VerbReply deferred = Call("agentSpace.newWindow");
  EXPECT_FALSE(deferred.ok);
  EXPECT_EQ(deferred.error, "invalid_payload");
  // The refusal alone would not show that nothing was queued; a request left pending here could
  // open a window later in the test.
  EXPECT_FALSE(co().shell_table().HasPendingRequests());

  OpenShell();
  const VerbReply opened = Call("agentSpace.newWindow");
  EXPECT_TRUE(opened.ok) << opened.text;
  IxoShellWindow* second = nullptr;
  // The ok reply only says the request was taken. The window arrives while messages are pumped, so
  // the live shells are searched again on every round for one that is not the fixture's own.
  ASSERT_TRUE(PumpUntil([&] {
    for (IxoHostedShell* shell : co().shell_table().Live()) {
      if (shell != shell_) second = dynamic_cast<IxoShellWindow*>(shell);
    }
    return second != nullptr;
  })) << "the requested window never arrived";
  // The new window takes the profile of the window that was open before it.
  EXPECT_EQ(Model()->profile, engine().FindWindow(second->ActiveBrowserId())->profile);

  // Both ids are copied before the close. The shell object belongs to the coordinator and goes
  // away with its window, so the pointer must not be used in the waits below.
  const int64_t second_id = second->shell_id();
  const ixo_framework::WindowId second_window = second->ActiveBrowserId();
  const VerbReply closed =
      Call("agentSpace.close", R"({"windowId":)" + std::to_string(second_window) + "}");
  EXPECT_TRUE(closed.ok) << closed.text;
  EXPECT_TRUE(PumpUntil([&] { return co().shell_table().Find(second_id) == nullptr; }))
      << "the closed shell window stayed";
  // The shell leaving the table and the engine dropping its window are two separate effects, so
  // each has its own wait.
  EXPECT_TRUE(PumpUntil([&] { return engine().FindWindow(second_window) == nullptr; }));
  EXPECT_NE(co().shell_table().Find(shell_->shell_id()), nullptr) << "the other window closed too";

  // A window that is not open.
  EXPECT_EQ(Call("agentSpace.close", R"({"windowId":4242})").error, "window_not_open");
  // An id of the wrong type is refused with a sentence naming the field, while a well-formed id
  // that matches no window gets the error window_not_open.
  EXPECT_EQ(Call("agentSpace.close", R"({"windowId":"one"})").message,
            "field `windowId` must be an integer");
}

// Compares the answers with what Windows itself reports for the shell's handle, so a verb that
// merely echoed its arguments would fail.
TEST_F(VerbsWindowsTest, BoundsSetBoundsHandleAndProfileAnswerTheRealWindow) {
  OpenShell();
  HWND hwnd = shell_->window_handle();
  const VerbReply bounds = Call("agentSpace.window.bounds", R"({"windowId":)" + Id() + "}");
  ASSERT_TRUE(bounds.ok) << bounds.text;
  // The expected reply goes through the same parser and writer as the real one. Adding "ok" to the
  // dictionary and writing it out lets the writer place that key, so the whole text can be
  // compared.
  base::DictValue expected = *ParseJsonDict(RectText(WindowRect(hwnd)), 0, kJsonDepthLimit);
  expected.Set("ok", true);
  EXPECT_EQ(bounds.text, JsonText(expected));
  // Without a target the front window answers.
  EXPECT_EQ(Call("agentSpace.window.bounds").text, bounds.text);

  // The rows run in order on one window, and a refused row expects the rectangle of the last
  // accepted one. Fractions are cut toward zero: x -10.7 becomes -10 and width 900.6 becomes 900,
  // so the right edge is 890. A width of 0.9 is cut to 0 and refused. The last row shows that the
  // window still moves after the refusals: 120 + 1000 gives 1120 and 70 + 680 gives 750.
  const struct {
    const char* payload;
    bool ok;
    const char* error;    // when refused
    const char* message;  // a refused argument's sentence
    RECT after;           // the window afterwards
  } cases[] = {
      {R"("x":-10.7,"y":50,"width":900.6,"height":640)", true, "", "", {-10, 50, 890, 690}},
      {R"("x":100,"y":60,"width":0.9,"height":640)", false, "invalid_payload", "",
       {-10, 50, 890, 690}},
      {R"("x":100,"y":60,"width":800,"height":-5)", false, "invalid_payload", "",
       {-10, 50, 890, 690}},
      {R"("x":100,"y":60,"height":500)", false, "invalid_payload", "", {-10, 50, 890, 690}},
      {R"("x":"100","y":60,"width":800,"height":500)", false, "invalid_payload",
       "field `x` must be a number", {-10, 50, 890, 690}},
      {R"("x":120,"y":70,"width":1000,"height":680)", true, "", "", {120, 70, 1120, 750}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.payload);
    const VerbReply reply = Call("agentSpace.window.setBounds", std::string("{") + c.payload + "}");
    EXPECT_EQ(reply.ok, c.ok) << reply.text;
    if (!c.ok) {
      EXPECT_EQ(reply.error, c.error);
      EXPECT_EQ(reply.message, c.message);
    }
    // Posted work is let through before the rectangle is read, so a move that a refused call had
    // posted would be seen here.
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    EXPECT_EQ(RectText(WindowRect(hwnd)), RectText(c.after));
  }
  EXPECT_EQ(Call("agentSpace.window.bounds", R"({"windowId":4242})").error, "window_not_open");

  // The handle: the window named, 0 for the first live one, an unknown id refused.
  const double hwnd_number = static_cast<double>(reinterpret_cast<uintptr_t>(hwnd));
  for (const char* named : {"", "0"}) {
    const std::string payload = std::string(R"({"windowId":)") + (*named ? named : Id()) + "}";
    const VerbReply handle = Call("agentSpace.window.handle", payload);
    EXPECT_TRUE(handle.ok) << handle.text;
    // The handle travels as a JSON number and is compared as a double. Window handles fit in 32
    // bits, well inside the whole numbers a double holds exactly.
    EXPECT_EQ(handle.data.FindDouble("hwnd"), hwnd_number) << payload;
  }
  EXPECT_EQ(Call("agentSpace.window.handle", R"({"windowId":4242})").error, "window_not_open");
  EXPECT_EQ(Call("agentSpace.window.handle", R"({"windowId":[1]})").message,
            "field `windowId` must be an integer");

  const VerbReply profile = Call("agentSpace.window.profile", R"({"windowId":)" + Id() + "}");
  ASSERT_TRUE(profile.ok) << profile.text;
  EXPECT_EQ(*profile.data.FindString("id"), "Default");
  EXPECT_EQ(*profile.data.FindString("name"), co().services().profiles().ProfileNameById("Default"));
  EXPECT_EQ(profile.data.FindBool("incognito"), false);
  EXPECT_EQ(Call("agentSpace.window.profile", R"({"spaceId":"space.none"})").error,
            "space_not_open");
  Screenshot(L"verbs-window-set-bounds.png");
}

// The window starts on the first page and is sent to the second, which gives a history of two
// entries. The later steps walk back and forth over exactly these two, so the refused calls in
// between must not add or move anything.
TEST_F(VerbsWindowsTest, NavigateAndTheNavigationVerbsWalkTheWindowsPages) {
  ixo_test::TestServer& server = ixo_test::TestServer::Get();
  ASSERT_TRUE(server.ok());
  const std::string first = server.HttpUrl("/first.html");
  const std::string second = server.HttpUrl("/second.html");
  OpenShell(first);
  const std::string id = Id();

  EXPECT_TRUE(Call("agentSpace.navigate", R"({"windowId":)" + id + R"(,"url":")" + second + "\"}").ok);
  // The verb's ok comes before the page has changed; the engine's active tab is the proof that it
  // did.
  EXPECT_TRUE(PumpUntil([&] { return ActiveUrl() == second; })) << ActiveUrl();
  Sync();

  // Covers each way a target or argument can fail. Unlike window.bounds, navigate and nav.back do
  // not fall back to the front window: without a target they are refused as invalid_payload. A
  // message is expected just for a field of the wrong type; an empty address has the right type
  // and gets the error alone.
  const struct {
    const char* verb;
    std::string payload;
    const char* error;
    const char* message;
  } refused[] = {
      {"agentSpace.navigate", R"({"windowId":)" + id + R"(,"url":""})", "invalid_payload", ""},
      {"agentSpace.navigate", R"({"url":"https://x.test/"})", "invalid_payload", ""},
      {"agentSpace.navigate", R"({"taskId":"no-task","url":"https://x.test/"})", "unknown_task",
       ""},
      {"agentSpace.navigate", R"({"windowId":4242,"url":"https://x.test/"})", "window_not_open",
       ""},
      {"agentSpace.navigate", R"({"windowId":)" + id + R"(,"url":7})", "invalid_payload",
       "field `url` must be a string"},
      {"agentSpace.nav.back", "{}", "invalid_payload", ""},
      {"agentSpace.nav.forward", R"({"windowId":4242})", "window_not_open", ""},
      {"agentSpace.nav.reload", R"({"windowId":)" + id + R"(,"bypassCache":1})", "invalid_payload",
       "field `bypassCache` must be a boolean"},
      {"agentSpace.nav.state", R"({"windowId":4242})", "window_not_open", ""},
      {"agentSpace.nav.state", R"({"spaceId":"space.none"})", "space_not_open", ""},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(std::string(c.verb) + " " + c.payload);
    const VerbReply reply = Call(c.verb, c.payload);
    EXPECT_FALSE(reply.ok) << reply.text;
    EXPECT_EQ(reply.error, c.error);
    EXPECT_EQ(reply.message, c.message);
    // A move the call asked for would have been posted.
    ASSERT_TRUE(ixo_test::WaitForPostedMessages());
    EXPECT_EQ(ActiveUrl(), second) << "a refused call moved the page";
  }

  // Sync comes first because the page may have moved since the coordinator's window cache and the
  // shell's model were last refreshed, and the answer should describe the present page.
  const auto state = [&] {
    Sync();
    VerbReply reply = Call("agentSpace.nav.state", R"({"windowId":)" + id + "}");
    EXPECT_TRUE(reply.ok) << reply.text;
    // The move must be written out: a member of a local variable is not moved by a plain return,
    // and a base::DictValue cannot be copied.
    return std::move(reply.data);
  };
  base::DictValue now = state();
  EXPECT_EQ(Member(now, "url"), "\"" + second + "\"");
  // On the second of two pages there is something behind and nothing ahead. After the step back
  // below, both flags are reversed.
  EXPECT_EQ(Member(now, "canGoBack"), "true");
  EXPECT_EQ(Member(now, "canGoForward"), "false");
  EXPECT_EQ(Member(now, "loading"), "false");

  EXPECT_TRUE(Call("agentSpace.nav.back", R"({"windowId":)" + id + "}").ok);
  EXPECT_TRUE(PumpUntil([&] { return ActiveUrl() == first; })) << ActiveUrl();
  now = state();
  EXPECT_EQ(Member(now, "url"), "\"" + first + "\"");
  EXPECT_EQ(Member(now, "canGoForward"), "true");
  // The shell's back and forward buttons follow.
  const VerbReply layout = Call("agentSpace.window.layout", R"({"windowId":)" + id + "}");
  // The layout is asked after state(), whose Sync has already made the shell drop its old model,
  // so the buttons are read for the first page.
  EXPECT_EQ(Member(layout.data, "backEnabled"), "false");
  EXPECT_EQ(Member(layout.data, "forwardEnabled"), "true");

  EXPECT_TRUE(Call("agentSpace.nav.forward", R"({"windowId":)" + id + "}").ok);
  EXPECT_TRUE(PumpUntil([&] { return ActiveUrl() == second; })) << ActiveUrl();
  EXPECT_EQ(Member(state(), "canGoForward"), "false");

  // Reload and stop are the engine's to answer: without a live page it
  // refuses both, and so does the verb.
  const size_t events_before = engine().events().size();
  const VerbReply reload =
      Call("agentSpace.nav.reload", R"({"windowId":)" + id + R"(,"bypassCache":true})");
  const VerbReply stop = Call("agentSpace.nav.stop", R"({"windowId":)" + id + "}");
  std::string told;
  // The engine's event list keeps growing, so just the entries added since events_before count.
  // Finding both operations there shows that the calls reached the engine and were not turned away
  // earlier by the dispatcher.
  for (size_t i = events_before; i < engine().events().size(); ++i) {
    told += engine().events()[i] + "\n";
  }
  EXPECT_EQ(reload.error, "invalid_payload") << reload.text;
  EXPECT_EQ(stop.error, "invalid_payload") << stop.text;
  EXPECT_NE(told.find(R"("op":"Reload")"), std::string::npos) << told;
  EXPECT_NE(told.find(R"("op":"StopLoading")"), std::string::npos) << told;
  EXPECT_EQ(ActiveUrl(), second);
}

// Takes the expected rectangles from the shell window itself, through its state values and its
// computed layout, and compares them with the verb's reply. The window is then widened and the
// comparison repeated, so a stale or fixed answer cannot pass.
TEST_F(VerbsWindowsTest, LayoutAnswersWhatTheShellWindowDraws) {
  OpenShell();
  const std::string id = Id();
  const auto layout = [&] {
    Sync();
    VerbReply reply = Call("agentSpace.window.layout", R"({"windowId":)" + id + "}");
    EXPECT_TRUE(reply.ok) << reply.text;
    return std::move(reply.data);
  };
  base::DictValue drawn = layout();
  // Read straight after the Sync inside the helper, so the reply and these values describe the
  // same state of the window.
  ShellWindowStateValues values;
  shell_->WindowStateValues(&values);
  IxoShellLayout computed;
  shell_->ComputeLayout(&computed, true);
  EXPECT_EQ(Member(drawn, "content"), RectText(values.content));
  EXPECT_EQ(Member(drawn, "urlField"), RectText(values.urlField));
  EXPECT_EQ(Member(drawn, "back"), RectText(values.back));
  EXPECT_EQ(Member(drawn, "appMenu"), RectText(computed.appMenu));
  EXPECT_EQ(Member(drawn, "profile"), RectText(ChromeRectOf(computed, ShellChromeRect::kProfile)));
  // 96 is the Windows value for 100 percent scaling. This line and the fixed pixel sizes after it
  // expect the test to run at that scale.
  EXPECT_EQ(Member(drawn, "dpi"), "96");
  EXPECT_EQ(Member(drawn, "rowHeight"), "36");
  EXPECT_EQ(Member(drawn, "rowGap"), "2");
  // The window's own layout mode, not comfortable: the taller title bar.
  ASSERT_EQ(shell_->layout_mode(), kIxoShellLayoutPerformance);
  EXPECT_EQ(Member(drawn, "mode"), "\"performance\"");
  EXPECT_EQ(Member(drawn, "titleBar"), "44");
  EXPECT_EQ(Member(drawn, "sidebarCollapsed"), "false");
  EXPECT_EQ(Member(drawn, "spaceSwitching"), "false");
  EXPECT_EQ(Member(drawn, "clearTabsHistory"), R"({"redo":0,"undo":0})");
  // For these sections it is enough that they are there with the right type: the typed lookups
  // give null for a missing member as well as for one of another kind.
  EXPECT_NE(drawn.FindDict("spacesStrip"), nullptr);
  EXPECT_NE(drawn.FindDict("spaceHoverCard"), nullptr);
  EXPECT_NE(drawn.FindDict("miniPlayer"), nullptr);
  EXPECT_NE(drawn.FindDict("securityCue"), nullptr);
  EXPECT_NE(drawn.FindDict("drag"), nullptr);
  EXPECT_NE(drawn.FindList("livingDownloads"), nullptr);
  EXPECT_NE(drawn.FindDict("newTabRow"), nullptr);
  EXPECT_EQ(Member(drawn, "sidebarScroll"), "0");
  // A missing number reads as 0, so if both were absent the comparison would be 0 > 0 and still
  // fail.
  EXPECT_GT(drawn.FindInt("tabsViewportBottom").value_or(0), drawn.FindInt("tabsTop").value_or(0));
  EXPECT_EQ(*drawn.FindStringByDottedPath("showActiveTab.edge"), "");
  EXPECT_EQ(Member(drawn, "clearTabsPlaying"), "false");
  EXPECT_EQ(Member(drawn, "surfaces"), "{}");
  EXPECT_EQ(Member(drawn, "readerProbe"), "false");
  EXPECT_EQ(Member(drawn, "readerActive"), "false");
  EXPECT_EQ(Member(drawn, "readerDistillable"), "false");
  EXPECT_NE(Member(drawn, "downloadsIndicator").find(R"("active":false)"), std::string::npos)
      << Member(drawn, "downloadsIndicator");
  // The sidebar's rows name the window's tab.
  ASSERT_NE(drawn.FindList("rows"), nullptr);
  // The comma after the id is part of the search, otherwise tab 1 would also be found in the text
  // of tab 12.
  EXPECT_NE(Member(drawn, "rows").find(R"("tabId":)" + std::to_string(Model()->tabs[0].id) + ","),
            std::string::npos)
      << Member(drawn, "rows");
  // The answer follows the window: wider, the content and address field grow.
  ASSERT_TRUE(Call("agentSpace.window.setBounds",
                   R"({"windowId":)" + id + R"(,"x":40,"y":30,"width":1220,"height":700})")
                  .ok);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const base::DictValue wider = layout();
  ShellWindowStateValues resized;
  shell_->WindowStateValues(&resized);
  EXPECT_EQ(Member(wider, "content"), RectText(resized.content));
  EXPECT_EQ(Member(wider, "urlField"), RectText(resized.urlField));
  ASSERT_NE(wider.FindDict("content"), nullptr);
  // OpenShell made the window 1100 wide and it is now 1220, so the content should gain about 120.
  // Asking for more than 100 leaves 20 pixels of play.
  EXPECT_GT(wider.FindDict("content")->FindInt("width").value_or(0),
            drawn.FindDict("content")->FindInt("width").value_or(0) + 100)
      << "the content did not follow the wider window";
  EXPECT_EQ(Member(wider, "frameLeft"), Member(drawn, "frameLeft"));
  EXPECT_EQ(Call("agentSpace.window.layout", R"({"windowId":4242})").error, "window_not_open");
  EXPECT_EQ(Call("agentSpace.window.layout", R"({"taskId":"no-task"})").error, "unknown_task");

  // The address control: where it sits, what it shows and its selection.
  const base::DictValue* shown = wider.FindDict("addressField");
  ASSERT_NE(shown, nullptr) << JsonText(wider);
  EXPECT_EQ(*shown->FindString("text"), "first.test");
  shell_->FocusOmnibox();
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  HWND edit = shell_->AddressEditHwnd();
  ASSERT_NE(edit, nullptr);
  SetWindowTextW(edit, L"typed.test/path");
  // Selects from position 2 up to but not including 7, which is "ped.t" in the typed text. Two
  // different ends show that the reply does not mix up start and end.
  SendMessageW(edit, EM_SETSEL, 2, 7);
  // Called directly and not through the layout helper, so no Sync comes between the text and
  // selection just set and the reply that must show them.
  const VerbReply editing = Call("agentSpace.window.layout", R"({"windowId":)" + id + "}");
  const base::DictValue* field = editing.data.FindDict("addressField");
  ASSERT_NE(field, nullptr) << editing.text;
  EXPECT_EQ(*field->FindString("text"), "typed.test/path");
  EXPECT_EQ(field->FindInt("selStart"), 2);
  EXPECT_EQ(field->FindInt("selEnd"), 7);
  RECT box{};
  GetWindowRect(edit, &box);
  // The reply counts from the shell window's client area, while GetWindowRect gives screen
  // coordinates. A RECT is laid out as two points, hence the count of 2.
  MapWindowPoints(nullptr, shell_->window_handle(), reinterpret_cast<POINT*>(&box), 2);
  EXPECT_EQ(field->FindInt("x"), static_cast<int>(box.left));
  EXPECT_EQ(field->FindInt("width"), static_cast<int>(box.right - box.left));
  Screenshot(L"verbs-window-layout.png");
}

// The Spaces strip of the layout says where its row sits by the preference,
// also while a single Space leaves the row out of the window.
TEST_F(VerbsWindowsTest, LayoutsSpacesStripPositionFollowsThePreferenceWithOrWithoutARow) {
  OpenShell();
  IxoSpaceManager* spaces = co().services().space_manager().manager();
  ASSERT_NE(spaces, nullptr);
  ASSERT_EQ(spaces->SpaceListEntries().size(), 1u) << "the window starts with one Space";
  const auto strip = [&] {
    Sync();
    const VerbReply reply = Call("agentSpace.window.layout", R"({"windowId":)" + Id() + "}");
    EXPECT_TRUE(reply.ok) << reply.text;
    const base::DictValue* state = reply.data.FindDict("spacesStrip");
    std::pair<std::string, std::string> out{"<none>", "<none>"};
    if (!state) return out;
    if (const std::string* position = state->FindString("position")) out.first = *position;
    if (const std::string* mode = state->FindString("mode")) out.second = *mode;
    return out;
  };
  // The order matters: the second Space is added at the third row and stays, so the rows with a
  // single Space must come first. With two Spaces the mode differs by position, icons at the
  // bottom and pips at the top.
  const struct {
    bool atBottom;
    bool secondSpace;
    const char* position;
    const char* mode;
  } cases[] = {
      {false, false, "top", "none"},
      {true, false, "bottom", "none"},
      {true, true, "bottom", "icons"},
      {false, true, "top", "pips"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.atBottom ? "bottom" : "top") + (c.secondSpace ? ", two" : ", one"));
    // The third row adds the Space and the fourth finds it already there; without the size check
    // the fourth would run with three.
    if (c.secondSpace && spaces->SpaceListEntries().size() < 2) {
      IxoSpace second;
      second.name = "Second";
      second.profileId = "Default";
      ASSERT_FALSE(spaces->AddRestoredSpace(second).empty());
    }
    co().settings_controller().SetSpaceStripAtBottom(c.atBottom);
    const std::pair<std::string, std::string> expected{c.position, c.mode};
    std::pair<std::string, std::string> seen;
    // Each try asks for the layout again, with a Sync before it, until the preference has taken
    // effect. The last answer is kept in seen so that a failure can print it.
    EXPECT_TRUE(ixo_test::WaitForState([&] { return (seen = strip()) == expected; },
                                       "the strip's position and mode"))
        << seen.first << ", " << seen.second;
  }
}

// The article state is the active sidebar row's: a pinned tab shown in the
// window has no tab row, so its report does not count.
TEST_F(VerbsWindowsTest, ReaderDistillableIsTheActiveTabRowsReport) {
  OpenShell();
  const std::string id = Id();
  const ixo_framework::TabId row_tab = Model()->tabs[0].id;
  const VerbReply pinned = Call("agentSpace.pinned.add", R"({"windowId":)" + id +
                                                            R"(,"url":"https://docs.example/"})");
  ASSERT_TRUE(pinned.ok) << pinned.text;
  const std::string guid = *pinned.data.FindString("guid");
  ASSERT_TRUE(
      Call("agentSpace.pinned.open", R"({"windowId":)" + id + R"(,"guid":")" + guid + R"("})").ok);
  ixo_framework::TabId pin_tab = 0;
  // The engine's tab for an opened pin carries the pin's guid as its tag, which is the link
  // between the verb's reply and a tab id. The id stays 0 until that tab appears.
  ASSERT_TRUE(PumpUntil([&] {
    for (const auto& tab : Model()->tabs) {
      if (tab.tag == guid) pin_tab = tab.id;
    }
    return pin_tab > 0;
  }));
  IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
  ASSERT_NE(view, nullptr);
  // Pairs the tab in front with the tab whose page was reported as an article. The last row has
  // the tab row reported while the pinned tab is in front, so a report left over from a tab in the
  // background must not count.
  struct Case {
    const char* what;
    ixo_framework::TabId active;
    ixo_framework::TabId reported;
    const char* expected;
  };
  const Case cases[] = {
      {"the tab row's own report", row_tab, row_tab, "true"},
      {"a pinned tab's report", pin_tab, pin_tab, "false"},
      {"another tab's report", pin_tab, row_tab, "false"},
  };
  for (const Case& c : cases) {
    // Both tabs are reported in every round, one true and the other false. That wipes the true of
    // the round before; otherwise the second case would still carry the row tab's report from the
    // first.
    co().engine_events().OnDistillable(window_, row_tab, c.reported == row_tab);
    co().engine_events().OnDistillable(window_, pin_tab, c.reported == pin_tab);
    ASSERT_TRUE(engine().ActivateTab(window_, c.active)) << c.what;
    // The engine switches tabs before the sidebar knows of it. The layout is asked only once the
    // sidebar names the same active tab, with a Sync on each try to bring it up to date.
    ASSERT_TRUE(PumpUntil([&] {
      Sync();
      return view->ActiveTabId() == c.active;
    })) << c.what;
    const VerbReply layout = Call("agentSpace.window.layout", R"({"windowId":)" + id + "}");
    ASSERT_TRUE(layout.ok) << layout.text;
    EXPECT_EQ(Member(layout.data, "readerDistillable"), c.expected) << c.what;
  }
}

// Finds items by command number but clicks them by their path of titles, as the verb requires. The
// effects are checked outside the menu, in the engine's tabs and the shell's layout mode, before
// the menu is listed again.
TEST_F(VerbsWindowsTest, MenuListAndClickDriveTheWindowsApplicationMenu) {
  OpenShell();
  const std::string id = Id();
  const auto menus = [&] {
    VerbReply reply = Call("agentSpace.menu.list", R"({"windowId":)" + id + "}");
    EXPECT_TRUE(reply.ok) << reply.text;
    const base::ListValue* list = reply.data.FindList("menus");
    // The list is part of the reply, which ends with the lambda, so a clone is handed out.
    return list ? list->Clone() : base::ListValue();
  };
  base::ListValue listed = menus();
  std::vector<std::string> new_tab;
  ASSERT_NE(ixo_test::FindMenuItem(listed, 1007, &new_tab), nullptr) << "no new-tab item";
  std::vector<std::string> comfortable;
  const base::DictValue* item = ixo_test::FindMenuItem(listed, 1046, &comfortable);
  ASSERT_NE(item, nullptr) << "no comfortable layout item";
  // Two titles mean the submenu and the item in it. The refused calls below rely on this when they
  // click the first title alone.
  ASSERT_EQ(comfortable.size(), 2u) << "the layout item is not in a submenu";
  EXPECT_EQ(item->FindBool("checked"), false);

  // A click on the new-tab item opens a tab in the engine's window.
  const size_t tabs_before = Model()->tabs.size();
  const auto path_json = [](const std::vector<std::string>& path) {
    std::string json = "[";
    // The opening bracket makes the length 1, so a comma is put before each title but the first:
    // two titles A and B give ["A","B"].
    for (const std::string& title : path) json += (json.size() > 1 ? ",\"" : "\"") + title + "\"";
    return json + "]";
  };
  const VerbReply clicked =
      Call("agentSpace.menu.click", R"({"windowId":)" + id + R"(,"path":)" + path_json(new_tab) + "}");
  EXPECT_TRUE(clicked.ok) << clicked.text;
  EXPECT_TRUE(PumpUntil([&] { return Model()->tabs.size() > tabs_before; }))
      << "the menu click opened no tab";

  // A submenu's item: the window takes the comfortable layout.
  EXPECT_TRUE(Call("agentSpace.menu.click",
                   R"({"windowId":)" + id + R"(,"path":)" + path_json(comfortable) + "}")
                  .ok);
  EXPECT_TRUE(PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutComfortable; }));
  Sync();
  const VerbReply layout = Call("agentSpace.window.layout", R"({"windowId":)" + id + "}");
  EXPECT_EQ(Member(layout.data, "mode"), "\"comfortable\"");
  EXPECT_EQ(Member(layout.data, "titleBar"), "40");
  // The earlier item points into the old list, which this assignment replaces, so the item has to
  // be looked up again before its check mark is read.
  listed = menus();
  comfortable.clear();
  item = ixo_test::FindMenuItem(listed, 1046, &comfortable);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->FindBool("checked"), true) << "the menu does not show the new layout";
  Screenshot(L"verbs-menu-click-layout.png");

  // Counted anew because the accepted click above added a tab; the refused clicks are measured
  // against this number.
  const size_t tabs_now = Model()->tabs.size();
  // The sentence under "message" is expected just when the path is not a list at all. A list that
  // is empty, holds other things than titles or leads to no command is refused with the error
  // alone.
  const struct {
    std::string payload;
    const char* error;
    const char* message;
  } refused[] = {
      {R"({"windowId":)" + id + R"(,"path":[]})", "invalid_payload", ""},
      {R"({"windowId":)" + id + R"(,"path":[1,true]})", "invalid_payload", ""},
      {R"({"windowId":)" + id + R"(,"path":["No such item"]})", "invalid_payload", ""},
      // A submenu itself runs nothing.
      {R"({"windowId":)" + id + R"(,"path":[")" + comfortable[0] + "\"]}", "invalid_payload", ""},
      {R"({"windowId":)" + id + R"(,"path":"x"})", "invalid_payload", "field `path` must be a list"},
      {R"({"windowId":4242,"path":["x"]})", "window_not_open", ""},
  };
  for (const auto& c : refused) {
    SCOPED_TRACE(c.payload);
    const VerbReply reply = Call("agentSpace.menu.click", c.payload);
    EXPECT_FALSE(reply.ok) << reply.text;
    EXPECT_EQ(reply.error, c.error);
    EXPECT_EQ(reply.message, c.message);
  }
  // What it would have done was posted before this.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  EXPECT_EQ(Model()->tabs.size(), tabs_now) << "a refused click ran a command";
  EXPECT_EQ(Call("agentSpace.menu.list", R"({"windowId":4242})").error, "window_not_open");
}

}  // namespace
}  // namespace ixo_client
