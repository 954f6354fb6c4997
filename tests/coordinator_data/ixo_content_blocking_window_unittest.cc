// The filter-list chooser as the coordinator opens it over the stand-in
// engine with Chromium behind it, driven with real clicks and keys: a list of
// pasted rules added through the custom filter dialog blocks a real page's ad
// once the window closes with its category switched on, and the page's ad
// loads again when the list's check box is cleared; the dialog refuses what
// is not a list; a check the engine refuses comes back; the keyboard reaches
// every item. Screenshots of both modes are saved beside the test.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "common/ixo_edit_hint.h"
#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_content_blocking.h"
#include "ixo_content_blocking_list.h"
#include "ixo_content_blocking_window.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_i18n.h"
#include "ixo_prompt.h"
#include "ixo_prompt_variants.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using Category = IxoContentBlockingCategory;
using Item = IxoContentBlockingListItem;

// For waits that depend on a page loading in Chromium; other waits take PumpUntil's default of
// five seconds.
constexpr int kPageTimeoutMs = 40000;

// Pumps in slices of 20 ms because the window, the service and the engine's answers all need the
// message loop of this thread. The condition may run many times and is asked a last time after the
// deadline.
bool PumpUntil(const std::function<bool()>& done, int ms = 5000) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return done();
}

ixo_engine::IxoStandInFramework::Options ChromiumEngine() {
  ixo_engine::IxoStandInFramework::Options options = BuiltInCoordinator::HiddenEngineWindows();
  options.chromium_address = AreaChromiumAddress();
  return options;
}

// Gives a client point as the "x y" text xdotool expects, in screen coordinates. With the client
// area's corner at 60,40 the point 10,20 becomes "70 60".
std::wstring Screen(HWND window, POINT p) {
  ClientToScreen(window, &p);
  return std::to_wstring(p.x) + L" " + std::to_wstring(p.y);
}

POINT Centre(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The tests steer the chooser with real pointer and key input, so it has to be visible, uncovered
// and focused. They then compare three places: what the window shows, what the service holds and
// what the engine has.
class ContentBlockingWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(built_.started());
    // The fresh profile's first-run window would stand over the chooser and
    // keep the focus; a person has finished it before reaching the settings.
    ASSERT_TRUE(PassSignInGate(built_.coordinator()));
    service_ = built_.coordinator().services().content_blocking().Service();
    ASSERT_NE(service_, nullptr) << "the neighbour set has no content-blocking service";
    // Parks the pointer in the screen's corner, outside the place where Open puts the window, so
    // that it does not start out hovering over an item.
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove 0 0"));
  }
  void TearDown() override {
    // The window is closed while the coordinator still exists, and the messages posted by closing
    // are drained before the members are destroyed.
    CloseContentBlockingWindow();
    EXPECT_TRUE(ixo_test::WaitForPostedMessages());
  }

  // Goes through the settings controller like the real settings page, then waits until the window
  // can be clicked. It returns null when no window appeared, so callers assert on the result.
  IxoContentBlockingWindow* Open(Category category, bool enable_on_close) {
    built_.coordinator().settings_controller().OpenContentBlockingChooser("Default", category,
                                                                    enable_on_close, nullptr);
    IxoContentBlockingWindow* w = LiveContentBlockingWindow();
    EXPECT_NE(w, nullptr);
    // EXPECT does not leave the function, so the null case needs its own return before the handle
    // is used.
    if (!w) return nullptr;
    EXPECT_NE(ContentBlockingWindowHandle(), nullptr);
    // A fixed position keeps clicks and screenshots away from the screen's edges. SWP_NOACTIVATE
    // leaves the focus as the window itself set it, which the keyboard test depends on.
    SetWindowPos(w->Hwnd(), HWND_TOP, 60, 40, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    // The lists come with the service's answer, after the window is already open.
    EXPECT_TRUE(PumpUntil([&] { return !List().items().empty(); })) << "the lists never came";
    EXPECT_TRUE(ixo_test::WaitForPainted(w->Hwnd()));
    return w;
  }
  // Looked up on every call instead of kept, because it turns null once the window has closed; the
  // tests wait for exactly that.
  IxoContentBlockingWindow* Window() { return LiveContentBlockingWindow(); }
  // Dereferences the live window, so it may be called only while the chooser is open.
  IxoContentBlockingList& List() { return *Window()->list(); }
  // An empty id matches the first item of the kind. The index is good only for the present items;
  // after a change that rebuilds the list it has to be looked up again.
  int FindItem(int kind, const std::string& id = "") {
    const auto& items = List().items();
    for (size_t i = 0; i < items.size(); ++i) {
      if (items[i].kind == kind && (id.empty() || items[i].listId == id)) return static_cast<int>(i);
    }
    return -1;
  }
  void ClickItem(int index) {
    // Catches the -1 of a failed FindItem before it is turned into an index. The assertion leaves
    // only this helper, and the test goes on to its next line.
    ASSERT_GE(index, 0);
    // Item bounds are in the list's client coordinates, so the point is converted with the list's
    // handle and not the outer window's.
    const POINT p = Centre(List().items()[static_cast<size_t>(index)].bounds);
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " + Screen(List().Hwnd(), p) + L" click 1"));
  }
  void ClickControl(int id) {
    RECT r{};
    GetClientRect(Window()->control(id), &r);
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"mousemove " +
                                           Screen(Window()->control(id), Centre(r)) + L" click 1"));
  }
  // Takes xdotool key names, pressed one after another when separated by spaces. They go to
  // whichever control has the focus.
  void Keys(const std::wstring& keys) { ASSERT_TRUE(ixo_test::SendInputAndWait(L"key " + keys)); }
  // The text is put between single quotes on the command line, so it must not contain one itself.
  void Type(const std::wstring& text) {
    ASSERT_TRUE(ixo_test::SendInputAndWait(L"type --delay 20 '" + text + L"'"));
  }
  void Screenshot(const wchar_t* name) {
    // Waits for painting first, as the picture is taken from the screen and would otherwise show
    // an unfinished window.
    ASSERT_TRUE(ixo_test::WaitForPainted(Window()->Hwnd()));
    RECT area{};
    GetWindowRect(Window()->Hwnd(), &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }
  // Valid only after the profile has been read, which Open sees to. Fetch it anew after pumping
  // rather than holding on to the reference.
  const IxoContentBlockingState& State() { return *service_->FindProfile("Default"); }

  BuiltInCoordinator built_{ChromiumEngine()};
  IxoContentBlocking* service_ = nullptr;
};

TEST_F(ContentBlockingWindowTest, AListAddedInTheDialogBlocksARealPagesAdOnceTheWindowCloses) {
  ASSERT_FALSE(AreaChromiumAddress().empty()) << "the area's Chromium is not running";
  ASSERT_NE(built_.engine().chromium(), nullptr) << built_.engine().plain_pages_reason();
  ixo_test::TestServer& server = ixo_test::TestServer::Get();
  ASSERT_TRUE(server.ok());
  server.Reset();
  // Sets the route and returns the page's address, so the same lambda serves the first load and
  // restores the page after each server reset.
  auto serve = [&] {
    server.SetRoute("/cbw/page",
                    "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"),
                    "<!doctype html><title>Chooser page</title>"
                    "<img src='/cbw/ads/banner.png'><img src='/cbw/ok/photo.png'>"
                    "<script>onload = () => fetch('/cbw/loaded');</script>");
    return server.HttpUrl("/cbw/page");
  };
  auto requested = [&](const std::string& prefix) {
    int n = 0;
    for (const auto& r : server.Requests()) n += r.target.rfind(prefix, 0) == 0;
    return n;
  };
  const ixo_framework::WindowId page =
      built_.engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "", serve());
  // Repeats one measured load: clear the recordings, serve, reload, wait for the photo and for the
  // end of the load, then look for the ad. The ad is judged last because an early look could
  // mistake a slow request for a blocked one.
  auto ad_loads = [&] {
    server.Reset();
    serve();
    EXPECT_TRUE(built_.engine().Reload(page, true));
    EXPECT_TRUE(PumpUntil([&] { return requested("/cbw/ok/") >= 1; }, kPageTimeoutMs));
    // A blocked request never comes: the page's load ends after both images
    // have come or failed, and it tells the server so.
    EXPECT_TRUE(PumpUntil([&] { return requested("/cbw/loaded") >= 1; }, kPageTimeoutMs))
        << "the page's load never ended";
    return requested("/cbw/ads/") > 0;
  };
  // The first load has to be under way before ad_loads resets the server, or its late requests
  // could be counted as part of the next one.
  ASSERT_TRUE(PumpUntil([&] { return requested("/cbw/ok/") >= 1; }, kPageTimeoutMs));

  // Opened from the ads switch: the category comes on at close once a
  // selected list is ready.
  ASSERT_NE(Open(Category::kAds, /*enable_on_close=*/true), nullptr);
  EXPECT_EQ(GetWindowTextString(Window()->Hwnd()),
            I18nString("settings.privacy.contentBlocking.ruleSets.title.ads"));
  // The chooser is narrowed to one category, so the ads list must be found and the trackers list
  // must not.
  ASSERT_GE(FindItem(Item::Checkbox, "stand-in-ads"), 0) << "the built-in list of the category";
  EXPECT_LT(FindItem(Item::Checkbox, "stand-in-trackers"), 0) << "another category's list";
  EXPECT_EQ(List().rows().front().subtitle,
            I18nString("settings.privacy.contentBlocking.listInfo.notDownloaded"));
  EXPECT_GE(FindItem(Item::Action, "stand-in-ads"), 0) << "a list not downloaded has Download";
  Screenshot(L"content_blocking_lists.png");

  ClickItem(FindItem(Item::AddFilter));
  ASSERT_EQ(Window()->dialog_mode(), 1) << "the add-filter button opens the dialog";
  // The dialog puts the focus in the name field by itself, which is why the name is typed without
  // a click.
  EXPECT_EQ(GetFocus(), Window()->control(kBlockingNameField));
  Type(L"Page ads");
  ClickControl(kBlockingKindRulesButton);
  // Kind 1 means pasted rules. Choosing it also moves the focus to the rules field, so typing can
  // go on at once.
  EXPECT_EQ(Window()->filter_kind(), 1);
  EXPECT_EQ(GetFocus(), Window()->control(kBlockingRulesField));
  Type(L"! page ads");
  Keys(L"Return");
  Type(L"/cbw/ads/");
  EXPECT_EQ(Window()->dialog_mode(), 1) << "Enter in the rules makes a new line";
  Screenshot(L"content_blocking_custom_filter.png");
  ClickControl(kBlockingAddButton);
  // The dialog leaves mode 1 only when the addition has been accepted; on a refusal it stays open,
  // and its error text explains the failed wait.
  ASSERT_TRUE(PumpUntil([&] { return Window()->dialog_mode() == 0; })) << Window()->error_text();
  // A separate wait, because the list reaches the service's state with a read that may end after
  // the dialog has closed.
  ASSERT_TRUE(PumpUntil([&] { return !IxoContentBlocking::CustomLists(State()).empty(); }));
  // Copied by value, since its id is needed after the window has closed and the state has been
  // read again several times.
  const IxoContentBlockingListInfo custom = *IxoContentBlocking::CustomLists(State()).front();
  EXPECT_EQ(custom.name, "Page ads");
  // Two lines were typed and one pattern arrived. It is the engine's own list that is examined,
  // past the service.
  EXPECT_EQ(built_.engine().Blocking("Default")->lists.back().patterns.size(), 1u)
      << "the comment line was not a rule; the rules reached the engine with line feeds";
  // The row follows the state with a delay of its own, so the item is awaited before its buttons
  // are looked for.
  ASSERT_TRUE(PumpUntil([&] { return FindItem(Item::Checkbox, custom.id) >= 0; }));
  EXPECT_GE(FindItem(Item::Action, custom.id), 0) << "a custom list has Remove";
  Screenshot(L"content_blocking_lists_custom.png");
  // The list is present and checked, but enable_on_close acts only when the window closes, so
  // nothing is blocked while it is open.
  EXPECT_TRUE(ad_loads()) << "the category is still off";

  // Escape in the list closes the window; the category comes on.
  SetFocus(List().Hwnd());
  Keys(L"Escape");
  ASSERT_TRUE(PumpUntil([&] { return Window() == nullptr; })) << "Escape closes the window";
  // Asked of the service, which outlives the window.
  ASSERT_TRUE(PumpUntil([&] { return State().blockAds; }));
  // The service shows the switch on before the engine has answered. Reloading the page before the
  // engine has it as well could still let the ad through.
  EXPECT_TRUE(PumpUntil([&] { return built_.engine().Blocking("Default")->modes[0]; }));
  EXPECT_FALSE(ad_loads()) << "the list blocks the ad";

  // The check box cleared by a click: the ad loads again.
  ASSERT_NE(Open(Category::kAds, false), nullptr);
  ClickItem(FindItem(Item::Checkbox, custom.id));
  // With nothing pending, both the change and any read after it are done, and the checks below see
  // the settled state rather than the local effect alone.
  ASSERT_TRUE(PumpUntil([&] { return service_->pending_requests_for_testing() == 0; }));
  EXPECT_FALSE(IxoContentBlocking::CustomLists(State()).front()->checked);
  // The item is looked up again, since the items may have been rebuilt after the click.
  EXPECT_FALSE(List().items()[static_cast<size_t>(FindItem(Item::Checkbox, custom.id))].checked);
  EXPECT_TRUE(ad_loads()) << "the list is off";
}

// The dialog's empty name and address fields show their grey hints, the
// focused one too, until something is typed into them.
TEST_F(ContentBlockingWindowTest, TheDialogsEmptyFieldsShowTheirHintsUntilTyped) {
  ASSERT_NE(Open(Category::kAds, false), nullptr);
  ClickItem(FindItem(Item::AddFilter));
  ASSERT_EQ(Window()->dialog_mode(), 1);
  HWND name = Window()->control(kBlockingNameField);
  HWND address = Window()->control(kBlockingUrlField);
  ASSERT_TRUE(PumpUntil([&] { return GetFocus() == name; }));
  // The name field has the focus and the address field has not, so the two together cover both
  // states of an empty field.
  for (HWND field : {name, address}) {
    EXPECT_TRUE(PumpUntil([&] { return ixo_test::EditHintShows(field); }))
        << "no hint in field " << GetDlgCtrlID(field);
  }
  Screenshot(L"content_blocking_custom_filter_hints.png");
  // One letter is enough to tell the cases apart: the name field must lose its hint while the
  // address field, still empty, keeps its own.
  Type(L"L");
  ASSERT_TRUE(PumpUntil([&] { return GetWindowTextLengthW(name) == 1; }));
  // Ink is what is still drawn of the hint, so zero means that the typed letter does not stand on
  // top of grey text.
  EXPECT_TRUE(PumpUntil([&] { return ixo_test::EditHintInk(name) == 0; }))
      << "the hint stays over the typed name";
  EXPECT_TRUE(ixo_test::EditHintShows(address)) << "the empty address lost its hint";
}

TEST_F(ContentBlockingWindowTest, AListDownloadedFromItsAddressSwitchesTheCategoryOnAndBlocks) {
  ASSERT_FALSE(AreaChromiumAddress().empty()) << "the area's Chromium is not running";
  ASSERT_NE(built_.engine().chromium(), nullptr) << built_.engine().plain_pages_reason();
  ixo_test::TestServer& server = ixo_test::TestServer::Get();
  ASSERT_TRUE(server.ok());
  server.Reset();
  // The list's route is set along with the page's. Both are needed again after every reset, as the
  // server may be asked for either.
  auto serve = [&] {
    server.SetRoute("/cbd/page",
                    "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"),
                    "<!doctype html><title>Tracked page</title>"
                    "<img src='/cbd/track/pixel.png'><img src='/cbd/ok/photo.png'>"
                    "<script>onload = () => fetch('/cbd/loaded');</script>");
    // The title line is a comment and the second line is the only rule. It matches the pixel's
    // path but not the photo's.
    server.SetRoute("/cbd/list.txt",
                    "header=" + ixo_test::QueryEscape("Content-Type:text/plain"),
                    "! Title: served list\n/cbd/track/\n");
    return server.HttpUrl("/cbd/page");
  };
  auto requested = [&](const std::string& prefix) {
    int n = 0;
    for (const auto& r : server.Requests()) n += r.target.rfind(prefix, 0) == 0;
    return n;
  };
  const ixo_framework::WindowId page =
      built_.engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "", serve());
  ASSERT_TRUE(PumpUntil([&] { return requested("/cbd/ok/") >= 1; }, kPageTimeoutMs));
  auto tracked = [&] {
    server.Reset();
    serve();
    EXPECT_TRUE(built_.engine().Reload(page, true));
    EXPECT_TRUE(PumpUntil([&] { return requested("/cbd/ok/") >= 1; }, kPageTimeoutMs));
    // A blocked request never comes: the page's load ends after both images
    // have come or failed, and it tells the server so.
    EXPECT_TRUE(PumpUntil([&] { return requested("/cbd/loaded") >= 1; }, kPageTimeoutMs))
        << "the page's load never ended";
    return requested("/cbd/track/") > 0;
  };
  // The starting point: with no list added the tracker's request arrives, so its absence at the
  // end can be put down to blocking.
  EXPECT_TRUE(tracked());

  ASSERT_NE(Open(Category::kTrackers, /*enable_on_close=*/true), nullptr);
  ClickItem(FindItem(Item::AddFilter));
  ASSERT_EQ(Window()->dialog_mode(), 1);
  Type(L"Served list");
  ClickControl(kBlockingUrlField);
  const std::string address = server.HttpUrl("/cbd/list.txt");
  // The address needs no choice of kind first, because a new dialog starts with the address field
  // showing.
  Type(Utf8ToWide(address));
  // Enter in the address field submits the dialog, unlike in the rules field, where it makes a new
  // line.
  Keys(L"Return");
  ASSERT_TRUE(PumpUntil([&] { return Window()->dialog_mode() == 0; })) << Window()->error_text();
  // The recordings were cleared by the load above, which does not ask for the list, so this
  // request can only come from adding it.
  EXPECT_GE(requested("/cbd/list.txt"), 1) << "the engine fetched the list from its address";
  // A list with an address is present before its contents are, so the wait asks for available and
  // not just for an entry.
  ASSERT_TRUE(PumpUntil([&] {
    const auto custom = IxoContentBlocking::CustomLists(State());
    return !custom.empty() && custom.front()->available;
  })) << "the list arrives downloaded";
  const IxoContentBlockingListInfo list = *IxoContentBlocking::CustomLists(State()).front();
  // The address is stored exactly as typed, which is what a later update has to fetch from.
  EXPECT_EQ(list.sourceUrl, address);
  EXPECT_GT(list.fetchedAt, 0);
  EXPECT_TRUE(IsWindowVisible(Window()->control(kBlockingUpdateButton)))
      << "a downloaded list with an address can be updated";
  Screenshot(L"content_blocking_downloaded_list.png");
  // Downloaded and checked, the list still blocks nothing until its category is switched on.
  EXPECT_TRUE(tracked()) << "trackers are still off";
  // The built-in list cannot be fetched here; unselected, nothing is left
  // for Done to fetch.
  ClickItem(FindItem(Item::Checkbox, "stand-in-trackers"));
  ASSERT_TRUE(PumpUntil([&] { return service_->pending_requests_for_testing() == 0; }));
  ClickControl(kBlockingDoneButton);
  ASSERT_TRUE(PumpUntil([&] { return Window() == nullptr; })) << "Done closes with nothing to fetch";
  // Index 2 is the trackers switch in the engine. It has to be on there before the page is loaded
  // again.
  ASSERT_TRUE(PumpUntil([&] { return built_.engine().Blocking("Default")->modes[2]; }))
      << "closing switched the trackers on";
  EXPECT_FALSE(tracked()) << "the downloaded list blocks the tracker";
}

// Goes through addresses that must be turned down, then rules without content, then an unusual but
// valid address. The same dialog stays open for all of the refusals, so each step starts from the
// fields the step before left behind.
TEST_F(ContentBlockingWindowTest, TheDialogRefusesWhatIsNotAFilterList) {
  ASSERT_NE(Open(Category::kTrackers, false), nullptr);
  ClickItem(FindItem(Item::AddFilter));
  {
    // Names the window under the button in the failure message, so that a click swallowed by
    // something lying on top can be recognised.
    POINT p = Centre(List().items()[static_cast<size_t>(FindItem(Item::AddFilter))].bounds);
    ClientToScreen(List().Hwnd(), &p);
    wchar_t cls[64] = {};
    GetClassNameW(WindowFromPoint(p), cls, 64);
    ASSERT_EQ(Window()->dialog_mode(), 1) << WideToUtf8(cls) << " " << p.x << "," << p.y;
  }
  // The first case is wrong in both fields and expects the name's message, which fixes the order
  // of the checks. The others have a valid name and fail on the scheme, on a missing host or on a
  // space inside the address.
  const struct {
    const wchar_t* name;
    const wchar_t* url;
    const char* error;
  } cases[] = {
      {L"   ", L"ftp://x", "settings.privacy.contentBlocking.customFilter.error.name"},
      {L"Mine", L"ftp://lists.test/a.txt", "settings.privacy.contentBlocking.customFilter.error.url"},
      {L"Mine", L"javascript:alert(1)", "settings.privacy.contentBlocking.customFilter.error.url"},
      {L"Mine", L"https:///list.txt", "settings.privacy.contentBlocking.customFilter.error.url"},
      {L"Mine", L"https://lists.test/a b.txt",
       "settings.privacy.contentBlocking.customFilter.error.url"},
      {L"Mine", L"file://C:/list.txt", "settings.privacy.contentBlocking.customFilter.error.url"},
  };
  // Taken before the loop and compared after it, so the check does not depend on there being no
  // request in flight already.
  const size_t pending = service_->pending_requests_for_testing();
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.url));
    ClickControl(kBlockingNameField);
    // Selects from the end back to the start and deletes, which empties a one-line field whatever
    // the previous case typed.
    Keys(L"End shift+Home BackSpace");
    Type(c.name);
    ClickControl(kBlockingUrlField);
    Keys(L"End shift+Home BackSpace");
    Type(c.url);
    // Makes sure the keys arrived exactly as meant; otherwise a mistyped address could be refused
    // for the wrong reason.
    ASSERT_EQ(GetWindowTextString(Window()->control(kBlockingUrlField)), c.url);
    Keys(L"Return");
    EXPECT_EQ(Window()->error_text(), I18nString(c.error));
    // Refused in the dialog itself: no request was sent that the dialog would have to wait for.
    EXPECT_FALSE(Window()->submitting());
  }
  EXPECT_EQ(service_->pending_requests_for_testing(), pending) << "nothing reached the engine";
  Screenshot(L"content_blocking_custom_filter_error.png");
  // Rules made of blank lines only.
  ClickControl(kBlockingKindRulesButton);
  EXPECT_TRUE(Window()->error_text().empty()) << "a kind switch clears the message";
  // Two line breaks and a space leave the field non-empty, so a check for length alone would let
  // it pass.
  Keys(L"Return Return space");
  ClickControl(kBlockingAddButton);
  EXPECT_EQ(Window()->error_text(),
            I18nString("settings.privacy.contentBlocking.customFilter.error.rules"));
  // An address in capitals with spaces around it is taken, trimmed and
  // otherwise as typed.
  ClickControl(kBlockingKindUrlButton);
  ClickControl(kBlockingUrlField);
  Keys(L"End shift+Home BackSpace");
  // The scheme and host are in mixed case and a port is given. Only the outer spaces may go: the
  // engine must receive the address with its capitals intact.
  Type(L"  HTTPS://Lists.Test:8443/a.txt ");
  ClickControl(kBlockingAddButton);
  ASSERT_TRUE(PumpUntil([&] { return Window()->dialog_mode() == 0; })) << Window()->error_text();
  const auto& engine_lists = built_.engine().Blocking("Default")->lists;
  ASSERT_TRUE(engine_lists.back().custom);
  EXPECT_EQ(engine_lists.back().source_url, "HTTPS://Lists.Test:8443/a.txt");
  // The name is the one left from the last refused case. Switching between the two kinds and back
  // has not cleared it.
  EXPECT_EQ(engine_lists.back().name, "Mine");
  ClickItem(FindItem(Item::AddFilter));
  ASSERT_EQ(Window()->dialog_mode(), 1);
  EXPECT_TRUE(GetWindowTextString(Window()->control(kBlockingNameField)).empty())
      << "the dialog opens empty";
  // Escape goes back to the list, a second one closes the window.
  Keys(L"Escape");
  // Escape works on one level at a time: in the dialog it only returns to the list, and in the
  // list it closes the window.
  EXPECT_EQ(Window()->dialog_mode(), 0);
  Keys(L"Escape");
  EXPECT_TRUE(PumpUntil([&] { return ContentBlockingWindowHandle() == nullptr; }));
}

TEST_F(ContentBlockingWindowTest, ACheckTheEngineRefusesComesBackInTheList) {
  ASSERT_NE(Open(Category::kCookieBanners, false), nullptr);
  const int box = FindItem(Item::Checkbox, "stand-in-cookies");
  ASSERT_GE(box, 0);
  ASSERT_TRUE(List().items()[static_cast<size_t>(box)].checked);
  // Refuses one call only, so the same click can be accepted further down without any reset.
  built_.engine().RefuseOperationForTesting("ContentBlockingSetRule", 1);
  ClickItem(box);
  EXPECT_TRUE(PumpUntil([&] { return service_->pending_requests_for_testing() == 0; }));
  // Index 1 is the cookie-banner list, both in the service's state and in the engine.
  EXPECT_TRUE(State().lists[1].checked);
  EXPECT_TRUE(List().items()[static_cast<size_t>(FindItem(Item::Checkbox, "stand-in-cookies"))]
                  .checked)
      << "the refused change was put back in the list";
  EXPECT_TRUE(built_.engine().Blocking("Default")->lists[1].checked);
  // Accepted the second time.
  ClickItem(FindItem(Item::Checkbox, "stand-in-cookies"));
  // Waits on the engine's own list, since the service and the window show the cleared box before
  // the engine has accepted it.
  EXPECT_TRUE(PumpUntil([&] { return !built_.engine().Blocking("Default")->lists[1].checked; }));
}

TEST_F(ContentBlockingWindowTest, TheKeyboardReachesEveryItemAndOpensTheDialog) {
  ASSERT_NE(Open(Category::kAds, false), nullptr);
  // Only for the failure message, which then names the class of the window that took the focus
  // instead.
  wchar_t cls[64] = {};
  GetClassNameW(GetFocus(), cls, 64);
  ASSERT_EQ(GetFocus(), List().Hwnd()) << "the list has the focus when the window opens; "
                                       << WideToUtf8(cls);
  Keys(L"End");
  EXPECT_EQ(List().focused_index(), static_cast<int>(List().items().size()) - 1);
  EXPECT_TRUE(List().focus_visible());
  // Pressed on the last item, where a step that wrapped round would jump to index 0.
  Keys(L"Down");
  EXPECT_EQ(List().focused_index(), static_cast<int>(List().items().size()) - 1) << "no wrapping";
  Keys(L"Home");
  EXPECT_EQ(List().focused_index(), 0);
  EXPECT_EQ(List().items()[0].kind, Item::Checkbox);
  // Remembered and compared afterwards, so the test does not depend on whether the first list
  // starts out checked.
  const bool before = List().items()[0].checked;
  Keys(L"space");
  EXPECT_TRUE(PumpUntil([&] { return service_->pending_requests_for_testing() == 0; }));
  EXPECT_NE(List().items()[0].checked, before) << "Space toggles the focused check box";
  // Toggling changes the state and with it the list's contents; the focus must survive that, or
  // the next key would act on another item.
  EXPECT_EQ(List().focused_index(), 0) << "the focus stays on it";
  Keys(L"End Return");
  EXPECT_EQ(Window()->dialog_mode(), 1) << "Enter on the add-filter button";
  Keys(L"Escape");
  EXPECT_EQ(Window()->dialog_mode(), 0);
  EXPECT_EQ(GetFocus(), List().Hwnd());
}

TEST_F(ContentBlockingWindowTest, DoneDownloadsTheSelectedListsAndAFailedOneKeepsTheWindowOpen) {
  ASSERT_NE(Open(Category::kTrackers, false), nullptr);
  // A precondition of the test: exactly one selected list still has to be fetched, so Done has a
  // reason to wait.
  ASSERT_TRUE(IxoContentBlocking::ListsToDownload(Category::kTrackers, State()).size() == 1);
  EXPECT_FALSE(IsWindowVisible(Window()->control(kBlockingUpdateButton)))
      << "nothing downloaded to update";
  ClickControl(kBlockingDoneButton);
  // The download starts here at once; Done waits for it.
  EXPECT_TRUE(State().lists[2].downloading || !State().lists[2].lastError.empty());
  // The stand-in engine downloads nothing: the list comes back failed.
  ASSERT_TRUE(PumpUntil([&] {
    // Both conditions are needed: the error shows how the download ended, and the empty queue that
    // no read is left that could still change the row.
    return service_->pending_requests_for_testing() == 0 && !State().lists[2].lastError.empty();
  }));
  // A closing would have been posted before this.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_NE(ContentBlockingWindowHandle(), nullptr) << "a failed download keeps the window open";
  // After the failure the button is usable again and has its normal label back, so the person can
  // retry or choose other lists.
  EXPECT_TRUE(IsWindowEnabled(Window()->control(kBlockingDoneButton)));
  EXPECT_EQ(GetWindowTextString(Window()->control(kBlockingDoneButton)),
            I18nString("settings.privacy.contentBlocking.ruleSets.done"));
  EXPECT_EQ(List().rows().front().subtitle,
            ContentBlockingListStatusText(State().lists[2]))
      << "the row says why";
  // The engine's own words must appear in the row, not just a general notice that the download
  // failed.
  EXPECT_NE(List().rows().front().subtitle.find(L"not downloaded here"), std::wstring::npos);
  Screenshot(L"content_blocking_download_failed.png");
  // Unselected, nothing is left to download: Done closes.
  ClickItem(FindItem(Item::Checkbox, "stand-in-trackers"));
  ASSERT_TRUE(PumpUntil([&] { return service_->pending_requests_for_testing() == 0; }));
  ClickControl(kBlockingDoneButton);
  EXPECT_TRUE(PumpUntil([&] { return Window() == nullptr; }));
}

// The engine reports byte counts near the 64-bit limit: the row's bar still
// fills the share of its track that was downloaded.
TEST_F(ContentBlockingWindowTest, AHugeDownloadShowsItsShareInTheProgressBar) {
  // Just under the signed 64-bit limit of about 9.22e18. The value itself fits, but multiplying it
  // by a bar width or by 100 does not, so a share computed that way would overflow.
  constexpr int64_t kTotal = 9'000'000'000'000'000'000;
  const struct {
    int64_t got;
    int percent;
  } cases[] = {{kTotal / 2, 50}, {kTotal / 4 * 3, 75}, {kTotal, 100}};
  // The division comes first in the three-quarter case: 9e18 / 4 * 3 is 6.75e18 and fits, while
  // 9e18 * 3 would not.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.percent);
    // Set in the engine before the window opens, so the very first read already carries the
    // download.
    ASSERT_TRUE(
        built_.engine().SetBlockListDownloadForTesting("Default", "stand-in-trackers", c.got, kTotal));
    ASSERT_NE(Open(Category::kTrackers, false), nullptr);
    std::optional<IxoContentBlockingListRow> row;
    ASSERT_TRUE(PumpUntil([&] {
      for (const IxoContentBlockingListRow& r : List().rows()) {
        // Matches the byte count as well as the flag, so that a row still showing the previous
        // case is not accepted.
        if (r.downloading && r.downloadedBytes == c.got) row = r;
      }
      return row.has_value();
    })) << "the list never showed the download";
    Screenshot((L"content_blocking_download_" + std::to_wstring(c.percent) + L".png").c_str());
    for (const IxoContentBlockingListRow& r : List().rows()) {
      // Taken again after the screenshot, which pumps messages; the row's bounds have to be those
      // of the list as it is painted below.
      if (r.downloading) row = r;
    }
    // The list paints into a bitmap of its own size, as into its window.
    RECT client{};
    GetClientRect(List().Hwnd(), &client);
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Made from the screen's device context. A fresh memory context holds a one-bit bitmap, and
    // one made from it would have no colours to compare.
    HBITMAP canvas = CreateCompatibleBitmap(screen, client.right, client.bottom);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(memory, canvas);
    List().Paint(memory, client);
    const int dpi = static_cast<int>(GetDpiForWindow(List().Hwnd()));
    auto scale = [&](int v) { return MulDiv(v, dpi, 96); };
    const RECT& b = row->bounds;
    const int mid = (b.top + b.bottom) / 2;
    // The distances 124 and 72 repeat the row's own layout at 96 dpi and are scaled like it. If
    // the bar is moved or resized in the list, they have to follow.
    const int left = b.right - scale(124);
    const int width = scale(72);
    // The bar starts at the track's left end; its colour runs as far as it fills.
    const COLORREF bar = GetPixel(memory, left + scale(2), mid);
    int filled = 0;
    while (filled < width && GetPixel(memory, left + filled, mid) == bar) ++filled;
    // GDI does not delete a bitmap that is still selected into a device context, so the old one
    // goes back in first.
    SelectObject(memory, old);
    DeleteObject(canvas);
    DeleteDC(memory);
    // At 96 dpi the 50 percent case expects 36 of 72 pixels and accepts 33 to 39, which leaves
    // room for rounding and for the shape of the ends.
    EXPECT_NEAR(filled, width * c.percent / 100, scale(3));
    // Each case opens its own window, so this one must be gone before the loop goes round.
    CloseContentBlockingWindow();
    ASSERT_TRUE(PumpUntil([&] { return Window() == nullptr; }));
  }
}

TEST_F(ContentBlockingWindowTest, TheInformationButtonShowsTheListsTitleAndState) {
  ASSERT_NE(Open(Category::kAds, false), nullptr);
  struct Seen {
    int prompts = 0;
    IxoPromptSpec spec;
  } seen;
  // The observer answers the prompt as soon as it appears, since nobody is there to press its
  // button. The local record travels through the context pointer.
  SetPromptObserverForTesting(
      [](IxoPrompt* prompt, void* context) {
        auto* s = static_cast<Seen*>(context);
        ++s->prompts;
        // The specification is copied before Finish, so the checks below do not depend on the
        // prompt still existing.
        s->spec = prompt->spec();
        prompt->Finish(0);
      },
      &seen);
  ClickItem(FindItem(Item::Info, "stand-in-ads"));
  // The context points to a local variable, so the observer is taken away before the test can
  // return.
  SetPromptObserverForTesting(nullptr, nullptr);
  ASSERT_EQ(seen.prompts, 1) << "a click on the information button";
  EXPECT_EQ(seen.spec.title, L"stand-in-ads") << "a list outside the catalogue shows its id";
  EXPECT_EQ(seen.spec.message,
            I18nString("settings.privacy.contentBlocking.listInfo.notDownloaded"));
  // The list has no homepage, so there is no button to open one. The single button is also the one
  // that Escape stands for, hence cancelIndex 0.
  ASSERT_EQ(seen.spec.buttons.size(), 1u) << "no homepage: Close alone";
  EXPECT_EQ(seen.spec.buttons[0].label, I18nString("settings.privacy.contentBlocking.listInfo.close"));
  EXPECT_EQ(seen.spec.cancelIndex, 0);
  EXPECT_NE(ContentBlockingWindowHandle(), nullptr) << "closing the prompt keeps the window";
}

TEST(ContentBlockingTextsTest, ListTitlesStatusLinesAndSummaries) {
  // The third list carries the same id as the first but is custom, which sets the id's catalogue
  // title against the list's own name.
  IxoContentBlockingState state;
  ASSERT_TRUE(ParseContentBlockingState(
      R"({"lists":[{"id":"easylist","category":"ads","checked":true,"available":true},)"
      R"({"id":"unknown-list","category":"regional"},)"
      R"({"id":"easylist","custom":true,"name":"Mine","checked":true}]})",
      &state));
  EXPECT_EQ(ContentBlockingListTitle(state.lists[0]),
            I18nString("settings.privacy.contentBlocking.list.easylist.title"));
  EXPECT_EQ(ContentBlockingListTitle(state.lists[1]), L"unknown-list");
  // Being custom outweighs the id: the person's own name is shown and not the catalogue's title
  // for "easylist".
  EXPECT_EQ(ContentBlockingListTitle(state.lists[2]), L"Mine");
  EXPECT_TRUE(ContentBlockingListDescription(state.lists[2]).empty());
  EXPECT_TRUE(ContentBlockingListDescription(state.lists[1]).empty());
  // One checked list of the category is named outright, and the checked custom list is added as
  // "one custom". That custom list is not available, which gives the 1 in the last part. The
  // unchecked regional list counts nowhere.
  EXPECT_EQ(ContentBlockingSummaryText(Category::kAds, state),
            ContentBlockingListTitle(state.lists[0]) + L" + " +
                I18nString("settings.privacy.contentBlocking.summary.customOne") + L" \u00B7 " +
                I18nFormat("settings.privacy.contentBlocking.summary.notDownloaded", {L"1"}));
  EXPECT_EQ(ContentBlockingSummaryText(Category::kTrackers, state),
            std::wstring(I18nString("settings.privacy.contentBlocking.summary.customOne")) +
                L" \u00B7 " +
                I18nFormat("settings.privacy.contentBlocking.summary.notDownloaded", {L"1"}))
      << "custom lists count for every category";
  // Checking the regional list raises the ads count to 2, so names give way to a number. The
  // custom list now downloading replaces the notice that it is not downloaded.
  state.lists[1].checked = true;
  state.lists[2].downloading = true;
  EXPECT_EQ(ContentBlockingSummaryText(Category::kAds, state),
            I18nFormat("settings.privacy.contentBlocking.summary.count", {L"2"}) + L" + " +
                I18nString("settings.privacy.contentBlocking.summary.customOne") + L" \u00B7 " +
                I18nString("settings.privacy.contentBlocking.list.downloading"));
  IxoContentBlockingListInfo l;
  // In order: ready gives no text, then never fetched, failed, and downloading with no byte count,
  // with a count alone, and with a count and a total. A total of -1 stands for unknown.
  const struct {
    bool downloading;
    bool available;
    int64_t got;
    int64_t total;
    const char* error;
    const char* key;
  } statuses[] = {
      {false, true, 0, -1, "", nullptr},
      {false, false, 0, -1, "", "settings.privacy.contentBlocking.listInfo.notDownloaded"},
      {false, false, 0, -1, "timed out", "settings.privacy.contentBlocking.list.downloadFailed"},
      {true, false, 0, -1, "", "settings.privacy.contentBlocking.list.downloading"},
      {true, false, 2048, -1, "", "settings.privacy.contentBlocking.list.downloadingBytes"},
      {true, false, 2048, 4096, "", "settings.privacy.contentBlocking.list.downloadingOf"},
  };
  for (const auto& s : statuses) {
    // The same object is used for every case, so all five fields are set each time and nothing is
    // left over from the case before.
    l.downloading = s.downloading;
    l.available = s.available;
    l.downloadedBytes = s.got;
    l.totalBytes = s.total;
    l.lastError = s.error;
    const std::wstring text = ContentBlockingListStatusText(l);
    if (!s.key) {
      EXPECT_TRUE(text.empty());
      continue;
    }
    SCOPED_TRACE(s.key);
    const std::wstring pattern = I18nString(s.key);
    // The finished text has numbers where the pattern has placeholders, so only the part before
    // the first brace can be compared. Without a brace, find gives npos and the whole pattern is
    // compared.
    EXPECT_EQ(text.substr(0, pattern.find(L'{')), pattern.substr(0, pattern.find(L'{')));
    if (*s.error) {
      EXPECT_NE(text.find(L"timed out"), std::wstring::npos);
    }
  }
  EXPECT_TRUE(IsFilterListAddress(L"HTTPS://Lists.Test:8443/a.txt"));
  // A one-letter host followed directly by a query is enough; neither a dot nor a path is
  // required.
  EXPECT_TRUE(IsFilterListAddress(L"http://a?b"));
  // The scheme alone is refused for want of a host, and the next address for having a single slash
  // after the colon.
  EXPECT_FALSE(IsFilterListAddress(L"https://"));
  EXPECT_FALSE(IsFilterListAddress(L"https:/a.test/x"));
  // Tabs and line ends at the edges go as well as spaces, while the space between the two letters
  // stays.
  EXPECT_EQ(TrimWhitespace(L" \t a b \r\n"), L"a b");
}

}  // namespace
}  // namespace ixo_client
