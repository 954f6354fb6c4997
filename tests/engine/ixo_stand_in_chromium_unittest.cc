// The stand-in engine's tabs as real pages of a headless Chromium: what the page
// reports reaches the delegate's snapshots, the page window shows its frames,
// real input reaches the page, history and tabs map onto Chromium's, and a lost
// Chromium leaves plain pages behind without hanging. The local web server
// serves the pages; the area's shared Chromium shows them.
#include <winsock2.h>
#include <ws2tcpip.h>

#include "ixo_chromium_test_fixture.h"

#include <atomic>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "ixo_stand_in_websocket.h"

namespace ixo_engine {
namespace {

// The four 160x120 blocks fill the top left 320x240 pixels, and the rest of the page stays white.
// Fixed positions keep each block under the same coordinates when the window is resized, so tests
// can probe a block's middle: (240, 60) lies in the green one, which spans 160 to 320 across and 0
// to 120 down.
constexpr char kBlocksPage[] =
    "<!doctype html><title>Colour blocks</title>"
    "<style>body{margin:0;background:#fff} div{position:absolute;width:160px;height:120px}</style>"
    "<div style='left:0;top:0;background:#e01010'></div>"
    "<div style='left:160px;top:0;background:#10c020'></div>"
    "<div style='left:0;top:120px;background:#1030e0'></div>"
    "<div style='left:160px;top:120px;background:#f0d000'></div>";

TEST_F(ChromiumPagesTest, ConnectsAndEveryTabIsAPage) {
  // Has to hold before the rest can run, since each later line calls through this pointer.
  ASSERT_NE(fw_->chromium(), nullptr);
  EXPECT_TRUE(fw_->chromium()->alive());
  EXPECT_EQ(fw_->plain_pages_reason(), "");
  WindowId w = OpenWindow("");
  EXPECT_TRUE(fw_->chromium()->HasPage(Tab(w, 0).id));
  EXPECT_FALSE(fw_->chromium()->TargetOf(Tab(w, 0).id).empty());
  // A new tab stays the new tab page, "New Tab", over the browser's blank page.
  PumpMessagesUntil([] { return false; }, 300);
  // The predicate above never holds, so the pump ran its full 300 ms. Whatever the browser reports
  // about its blank page has had that time to arrive, and the tab's own address and title must
  // have outlasted it.
  EXPECT_EQ(Tab(w, 0).url, "chrome://newtab/");
  EXPECT_EQ(Tab(w, 0).title, "New Tab");
}

TEST_F(ChromiumPagesTest, NavigationBringsBackTheRealTitleUrlAndIcon) {
  // One page declares no icon, so the default path on the server is expected. The other names its
  // own with a link element, and the relative path must come back as a full server URL.
  struct Case {
    const char* path;
    const char* html;
    const char* title;
    const char* icon;  // path on the server
  } cases[] = {
      {"/plain", "<!doctype html><title>Plain page</title><p>hi", "Plain page", "/favicon.ico"},
      {"/iconed", "<!doctype html><title>With an icon</title><link rel='icon' href='/i.png'>",
       "With an icon", "/i.png"},
  };
  WindowId w = OpenWindow("");
  // Both cases run in the same tab, so the second also shows that the first page's title and icon
  // are replaced. The check after the loop relies on the order too: it expects the title of the
  // last case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string url = Page(c.path, c.html);
    fw_->NavigateWindow(w, url.c_str());
    ASSERT_TRUE(WaitForTitle(w, c.title)) << LastSnapshot(w).title;
    // The title can arrive before the load ends and before the icon is known, so these two are
    // awaited together. Reading them right after the title would make the test depend on timing.
    ASSERT_TRUE(PumpMessagesUntil([&] {
      WindowSnapshot s = LastSnapshot(w);
      return !s.loading && Tab(w, 0).favicon_url == server_->HttpUrl(c.icon);
    }, kPageTimeoutMs)) << Tab(w, 0).favicon_url;
    WindowSnapshot s = LastSnapshot(w);
    EXPECT_EQ(s.url, url);
    ASSERT_EQ(s.tabs.size(), 1u);
    EXPECT_EQ(s.tabs[0].title, c.title);
    EXPECT_EQ(s.tabs[0].url, url);
  }
  // The page's own answer to a script agrees.
  EXPECT_EQ(Evaluate(Tab(w, 0).id, "document.title"), "With an icon");
}

TEST_F(ChromiumPagesTest, AFailedLoadKeepsTheAddressTheUserAskedFor) {
  WindowId w = OpenWindow("");
  // Nothing listens on port 9 of the loopback address: the load fails and
  // Chromium commits its own error document, titled with the host.
  const std::string url = "http://127.0.0.1:9/missing?q=1";
  fw_->NavigateWindow(w, url.c_str());
  ASSERT_TRUE(WaitForTitle(w, "127.0.0.1")) << LastSnapshot(w).title;
  // Proves that the page being shown is the browser's error document. Inside it the location is a
  // chrome-error address, so the address checks below would fail if the tab simply copied what the
  // page says of itself.
  ASSERT_EQ(Evaluate(Tab(w, 0).id, "location.protocol"), "chrome-error:");
  // The error document's commit has been applied once its title is read.
  ASSERT_TRUE(PumpMessagesUntil([&] { return !LastSnapshot(w).loading; }, kPageTimeoutMs));
  EXPECT_EQ(LastSnapshot(w).url, url);
  EXPECT_EQ(Tab(w, 0).url, url);
}

TEST_F(ChromiumPagesTest, ThePageWindowShowsThePageAndFollowsItsSize) {
  WindowId w = OpenWindow(Page("/blocks", kBlocksPage));
  ASSERT_TRUE(WaitForTitle(w, "Colour blocks"));
  struct Probe {
    int x, y;
    COLORREF colour;
  } probes[] = {
      {80, 60, RGB(0xe0, 0x10, 0x10)},   {240, 60, RGB(0x10, 0xc0, 0x20)},
      {80, 180, RGB(0x10, 0x30, 0xe0)},  {240, 180, RGB(0xf0, 0xd0, 0x00)},
      {500, 300, RGB(0xff, 0xff, 0xff)},
  };
  COLORREF last = 0;
  // The probes hit the middle of each block, then white ground at (500, 300), beyond the blocks.
  // Each one is polled, because a frame reaches the window some time after the page's title does.
  for (const Probe& p : probes) {
    SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
    // The assignment inside the call keeps the colour of the latest poll, so a timeout prints what
    // the window really showed together with the number of frames received.
    EXPECT_TRUE(PumpMessagesUntil([&] { return Near(last = PagePixel(w, p.x, p.y), p.colour); },
                                  kPageTimeoutMs))
        << std::hex << last << " frames " << fw_->chromium()->FrameCount(Tab(w, 0).id);
  }
  SaveScreenshot("chromium-page.png");
  // The page's viewport is the page window's size, before and after a resize.
  RECT rc;
  // A client rectangle starts at 0,0, so right and bottom are the width and height that the page
  // should report as its viewport.
  GetClientRect(fw_->FindWindow(w)->page, &rc);
  EXPECT_TRUE(WaitForValue(Tab(w, 0).id, "innerWidth + 'x' + innerHeight",
                           std::to_string(rc.right) + "x" + std::to_string(rc.bottom)));
  // The size given here is that of the top window with its frame, so the page area is smaller than
  // 600x400. That is why the page's rectangle is read again afterwards instead of being worked out
  // from these numbers.
  SetWindowPos(fw_->FindWindow(w)->top, nullptr, 0, 0, 600, 400, SWP_NOMOVE | SWP_NOZORDER);
  GetClientRect(fw_->FindWindow(w)->page, &rc);
  EXPECT_TRUE(WaitForValue(Tab(w, 0).id, "innerWidth + 'x' + innerHeight",
                           std::to_string(rc.right) + "x" + std::to_string(rc.bottom)));
  // What the window paints follows too, though nothing on the page moved:
  // a page of still blocks sends no frame of its own after a resize. Sizes
  // asked in quick succession end on a frame of the last one.
  const std::vector<std::vector<SIZE>> resizes = {
      {{600, 400}},
      {{900, 520}},
      {{700, 450}, {820, 500}},
      {{640, 420}, {760, 480}, {880, 540}},
      {{720, 470}, {860, 530}},
  };
  for (const std::vector<SIZE>& sizes : resizes) {
    // The sizes of one row are set without pumping between them. For {640,420}, {760,480},
    // {880,540} the expected size is read after the third call, so a frame made for either of the
    // first two does not satisfy the wait.
    for (const SIZE size : sizes) {
      SetWindowPos(fw_->FindWindow(w)->top, nullptr, 0, 0, size.cx, size.cy,
                   SWP_NOMOVE | SWP_NOZORDER);
    }
    GetClientRect(fw_->FindWindow(w)->page, &rc);
    // Declared outside the predicate so that the failure message can name the size of the last
    // frame seen.
    ixo_engine::ChromiumFrame frame;
    EXPECT_TRUE(PumpMessagesUntil(
        [&] {
          // The order matters: LatestFrame fills the frame, and only when it succeeds are the
          // width and height compared.
          return fw_->chromium()->LatestFrame(Tab(w, 0).id, &frame) && frame.width == rc.right &&
                 frame.height == rc.bottom;
        },
        kPageTimeoutMs))
        << "the last frame is " << frame.width << "x" << frame.height << " in a page of "
        << rc.right << "x" << rc.bottom;
  }
  // A capture for later subsystems is the same page.
  int32_t width = 0, height = 0;
  // Width and height are filled by the call. They must match the page area left by the last
  // resize, which rc still holds.
  const uint32_t* pixels = fw_->GetTabImagePixels(w, Tab(w, 0).id, &width, &height);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(width, rc.right);
  EXPECT_EQ(height, rc.bottom);
  // Rows follow each other without padding, so the pixel at (x, y) is at y * width + x. Here that
  // is row 60, column 240, inside the green block.
  const uint32_t green = pixels[60 * width + 240];  // BGRA
  // Read as a little-endian number, a BGRA pixel has blue in its lowest byte, while RGB() packs
  // red lowest, so the channels are taken apart and packed again. An opaque 0xff10c020 gives 0x10,
  // 0xc0 and 0x20.
  EXPECT_TRUE(Near(RGB((green >> 16) & 0xFF, (green >> 8) & 0xFF, green & 0xFF),
                   RGB(0x10, 0xc0, 0x20)))
      << std::hex << green;
}

// The browser refuses a screencast start while the page changes renderers;
// on a busy machine that can be the last start a loaded page gets. A refused
// start is asked again, so the window still follows the page.
TEST_F(ChromiumPagesTest, ARefusedScreencastStartIsAskedAgain) {
  WindowId w = OpenWindow(Page("/refused", kBlocksPage));
  ASSERT_TRUE(WaitForTitle(w, "Colour blocks"));
  ASSERT_TRUE(PumpMessagesUntil([&] { return !LastSnapshot(w).loading; }, kPageTimeoutMs));
  const TabId tab = Tab(w, 0).id;
  ixo_engine::ChromiumFrame frame;
  RECT rc;
  // Reads the page's rectangle anew on every poll, so the same predicate serves before and after
  // the resize. Both rc and frame are captured by reference and keep their last values for the
  // failure message.
  auto frame_fills_page = [&] {
    GetClientRect(fw_->FindWindow(w)->page, &rc);
    return fw_->chromium()->LatestFrame(tab, &frame) && frame.width == rc.right &&
           frame.height == rc.bottom;
  };
  // A full-size frame has to be in before the refusal is set up. Otherwise a start still under way
  // from the page load could use the refusal up, and the resize would be tested without one.
  ASSERT_TRUE(PumpMessagesUntil(frame_fills_page, kPageTimeoutMs));
  // A resize starts the screencast again, and that start is refused.
  fw_->chromium()->RefuseNextScreencastForTesting();
  SetWindowPos(fw_->FindWindow(w)->top, nullptr, 0, 0, 600, 400, SWP_NOMOVE | SWP_NOZORDER);
  EXPECT_TRUE(PumpMessagesUntil(frame_fills_page, kPageTimeoutMs))
      << "the last frame is " << frame.width << "x" << frame.height << " in a page of "
      << rc.right << "x" << rc.bottom;
  // A frame of the right size shows only that Chromium sent one. The pixel shows that the window
  // painted the page from it.
  EXPECT_TRUE(PumpMessagesUntil([&] { return Near(PagePixel(w, 240, 60), RGB(0x10, 0xc0, 0x20)); },
                                kPageTimeoutMs));
}

// Drives the page through the host's pointer and keyboard rather than through script, then asks
// the page itself what it received. The positions in the style sheet are fixed so that the click
// points can be worked out from them.
TEST_F(ChromiumPagesTest, RealClicksAndTypingReachThePage) {
  const std::string url = Page(
      "/form",
      "<!doctype html><title>Form</title><style>body{margin:0}"
      "button{position:absolute;left:20px;top:20px;width:200px;height:80px}"
      "input{position:absolute;left:20px;top:140px;width:300px;height:40px;font-size:20px}</style>"
      "<button onclick='window.clicks=(window.clicks||0)+1'>Press</button><input id='f'>");
  WindowId w = OpenWindow(url);
  ASSERT_TRUE(WaitForTitle(w, "Form"));
  const TabId tab = Tab(w, 0).id;
  // The point (10, 10) lies outside the button, which starts at 20,20. The test waits for white
  // there so that the page is on screen before the first click is sent.
  ASSERT_TRUE(PumpMessagesUntil([&] { return Near(PagePixel(w, 10, 10), RGB(255, 255, 255)); },
                                kPageTimeoutMs));
  // The button spans 20 to 220 across and 20 to 100 down, so (120, 60) is its middle. The handler
  // counts, so the expected value is exactly one click.
  Click(w, 120, 60);
  EXPECT_TRUE(WaitForValue(tab, "window.clicks", "1"));
  // This point is inside the input, which spans 20 to 320 across and 140 to 180 down. Focus is
  // confirmed before typing, because keys go to whichever element has it.
  Click(w, 100, 160);
  EXPECT_TRUE(WaitForValue(tab, "document.activeElement.id", "f"));
  ASSERT_TRUE(RunHost("xdotool type --delay 20 'Hi Ixoo'"));
  // Takes off the last letter, so "Hi Ixoo" becomes "Hi Ixo". This covers an editing key as well
  // as printable characters.
  ASSERT_TRUE(RunHost("xdotool key BackSpace"));
  EXPECT_TRUE(WaitForValue(tab, "document.getElementById('f').value", "Hi Ixo"));
}

TEST_F(ChromiumPagesTest, ALinkAskedForInANewTabOpensBesideItsOpenerBehindItOrInFront) {
  const std::string linked = Page("/linked", "<!doctype html><title>Linked</title>");
  // The link covers the whole viewport, so the click at (100, 100) is certain to hit it. The red
  // background shows through and tells the test when the page has been painted.
  const std::string opener_url = Page(
      "/opener",
      "<!doctype html><title>Opener</title><style>html,body{margin:0;height:100%;"
      "background:#c00000}a{position:fixed;inset:0;display:block}</style><a href='/linked'>go</a>");
  struct Case {
    const char* name;
    const char* gesture;  // xdotool's words, with the pointer over the link
    bool background;
  };
  const Case cases[] = {
      {"Ctrl-click", "keydown ctrl click 1 keyup ctrl", true},
      {"middle click", "click 2", true},
      {"Ctrl+Shift-click", "keydown ctrl keydown shift click 1 keyup shift keyup ctrl", false},
  };
  // Each case opens a window of its own, so the tab counts below start from one. The delegate's
  // list of opened tabs grows across the cases, which is why its size is noted before each
  // gesture.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WindowId w = OpenWindow(opener_url);
    ASSERT_TRUE(WaitForTitle(w, "Opener"));
    const TabId opener = Tab(w, 0).id;
    ASSERT_TRUE(PumpMessagesUntil([&] { return Near(PagePixel(w, 100, 100), RGB(0xc0, 0, 0)); },
                                  kPageTimeoutMs));
    const size_t before = delegate_.opened_tabs.size();
    // xdotool works in screen coordinates, so the page point is converted first.
    const POINT at = ScreenPoint(w, 100, 100);
    // Move, modifiers, click and releases go out as one xdotool command. The modifier is therefore
    // down during the click, and released again before the next case uses the keyboard.
    ASSERT_TRUE(RunHost("xdotool mousemove " + std::to_string(at.x) + " " +
                        std::to_string(at.y) + " " + c.gesture));
    ASSERT_TRUE(PumpMessagesUntil([&] { return delegate_.opened_tabs.size() > before; }, 15000))
        << "the client hears of the new tab";
    const auto& opened = delegate_.opened_tabs[before];
    EXPECT_EQ(opened.window, w);
    EXPECT_EQ(opened.opener, opener);
    ASSERT_EQ(fw_->FindWindow(w)->tabs.size(), 2u) << "a tab of the opener's window";
    EXPECT_EQ(Tab(w, 0).id, opener);
    EXPECT_EQ(Tab(w, 1).id, opened.tab) << "right after its opener";
    const WindowSnapshot snapshot = LastSnapshot(w);
    ASSERT_EQ(snapshot.tabs.size(), 2u);
    // Exactly one of the two tabs is active. After a Ctrl-click or middle click it is the opener
    // at index 0, and after Ctrl+Shift-click it is the new tab at index 1.
    EXPECT_EQ(snapshot.tabs[0].active, c.background) << "the opener stays in front";
    EXPECT_EQ(snapshot.tabs[1].active, !c.background);
    // The new tab is announced before its page has loaded, so its title and address are awaited
    // rather than checked at once.
    EXPECT_TRUE(PumpMessagesUntil([&] {
      return Tab(w, 1).title == "Linked" && Tab(w, 1).url == linked;
    }, kPageTimeoutMs)) << "\"" << Tab(w, 1).title << "\" " << Tab(w, 1).url;
    EXPECT_EQ(Tab(w, 0).url, opener_url) << "the opener's page stays where it was";
    EXPECT_NE(fw_->chromium()->TargetOf(opened.tab), fw_->chromium()->TargetOf(opener))
        << "a page of its own";
  }
}

// Walks from A to B, back and forward again, checking the calls and the snapshot's button states
// together. GoBack and GoForward must return false when there is no entry that way.
TEST_F(ChromiumPagesTest, BackAndForwardWalkThePageHistory) {
  const std::string a = Page("/a", "<!doctype html><title>Page A</title>");
  const std::string b = Page("/b", "<!doctype html><title>Page B</title>");
  WindowId w = OpenWindow(a);
  ASSERT_TRUE(WaitForPage(w, "Page A", a));
  EXPECT_FALSE(fw_->GoBack(w)) << "nothing before the first page";
  fw_->NavigateWindow(w, b.c_str());
  ASSERT_TRUE(WaitForPage(w, "Page B", b));
  // The button states can arrive after the title, so can_go_back is awaited. Once it is true the
  // snapshot reflects the new entry, and can_go_forward can be checked without waiting.
  ASSERT_TRUE(PumpMessagesUntil([&] { return LastSnapshot(w).can_go_back; }, kPageTimeoutMs));
  EXPECT_FALSE(LastSnapshot(w).can_go_forward);
  EXPECT_FALSE(fw_->GoForward(w));

  ASSERT_TRUE(fw_->GoBack(w));
  ASSERT_TRUE(WaitForPage(w, "Page A", a));
  ASSERT_TRUE(PumpMessagesUntil([&] { return LastSnapshot(w).can_go_forward; }, kPageTimeoutMs));
  EXPECT_FALSE(LastSnapshot(w).can_go_back);

  ASSERT_TRUE(fw_->GoForward(w));
  ASSERT_TRUE(WaitForPage(w, "Page B", b));
  EXPECT_TRUE(fw_->Reload(w, false));
  EXPECT_TRUE(fw_->StopLoading(w));
}

// A step through the history comes back to a kept page whose title the
// browser tells before the page commits: no state on the way shows the page
// done with the title of the one it left.
TEST_F(ChromiumPagesTest, AStepThroughTheHistoryNeverShowsTheLeftPagesTitle) {
  const std::string a = Page("/sa", "<!doctype html><title>Step A</title>");
  const std::string b = Page("/sb", "<!doctype html><title>Step B</title>");
  WindowId w = OpenWindow(a);
  ASSERT_TRUE(WaitForPage(w, "Step A", a));
  fw_->NavigateWindow(w, b.c_str());
  ASSERT_TRUE(WaitForPage(w, "Step B", b));
  ASSERT_TRUE(PumpMessagesUntil([&] { return LastSnapshot(w).can_go_back; }, kPageTimeoutMs));

  // One step, holding the framework call to make and the settled state it must lead to. The last
  // two fields are the expected can_go_back and can_go_forward.
  struct Step {
    const char* name;
    bool (IxoStandInFramework::*go)(WindowId);
    std::string url, title;
    bool back, forward;
  };
  const Step steps[] = {
      {"back", &IxoStandInFramework::GoBack, a, "Step A", false, true},
      {"forward", &IxoStandInFramework::GoForward, b, "Step B", true, false},
      {"back again", &IxoStandInFramework::GoBack, a, "Step A", false, true},
  };
  // Each step starts where the one before it ended: B to A, A to B, then B to A again. Changing
  // the order of the table changes which entry each call reaches.
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // Remembers how many changes the delegate had recorded, so that the scan below covers just the
    // snapshots sent since this step began.
    const size_t from = delegate_.changes.size();
    // The member pointer is applied to the raw pointer, because a smart pointer offers no ->*
    // operator. The outer parentheses are needed because a call binds tighter than ->*.
    ASSERT_TRUE((fw_.get()->*step.go)(w));
    // Settled: at the entry, with the history's buttons for it.
    ASSERT_TRUE(PumpMessagesUntil([&] {
      const WindowSnapshot s = LastSnapshot(w);
      return s.url == step.url && !s.loading && s.title == step.title &&
             s.can_go_back == step.back && s.can_go_forward == step.forward;
    }, kPageTimeoutMs)) << LastSnapshot(w).title << " " << LastSnapshot(w).url;
    for (size_t i = from; i < delegate_.changes.size(); ++i) {
      const WindowSnapshot& s = delegate_.changes[i].snapshot;
      // Only snapshots that claim to be finished at the step's address are judged. On the way back
      // to A, a loading snapshot may still read "Step B", but one with A's address, not loading
      // and titled "Step B" fails.
      if (s.window_id == w && s.url == step.url && !s.loading) {
        EXPECT_EQ(s.title, step.title) << "change " << i - from << " after the step";
      }
    }
  }
}

// A page the browser did not open in time (on a busy machine) is asked for
// again: the tab gets its page and the page's title, not a blank for good.
TEST_F(ChromiumPagesTest, ATabWhosePageTheBrowserDidNotOpenInTimeGetsItLater) {
  const std::string url = Page("/late", "<!doctype html><title>Late Page</title>");
  // Set before the window opens, so that the window's first tab is the one refused.
  fw_->chromium()->RefuseNextPageForTesting();
  WindowId w = OpenWindow(url);
  // Shows that the refusal was really used up by this open. Without this check the test would also
  // pass if the page had opened at the first attempt.
  ASSERT_FALSE(fw_->chromium()->RefusingNextPageForTesting()) << "the first open was refused";
  ASSERT_TRUE(WaitForPage(w, "Late Page", url));
  EXPECT_TRUE(fw_->chromium()->HasPage(Tab(w, 0).id));
}

// The ids of the browser's page targets, as its DevTools endpoint lists them.
std::set<std::string> PageTargets(ChromiumPages& chromium) {
  std::set<std::string> ids;
  std::string body;
  // A failure is returned as a marker that no real id equals. An empty set would read as a browser
  // without pages, while the marker makes a comparison fail and stays visible.
  if (!chromium.HttpGet("/json/list", &body)) return {"<no list>"};
  auto parsed = ixo_client::ParseJson(body, 0, 64);
  if (!parsed || !parsed->GetIfList()) return {"<not a list>"};
  for (const base::Value& v : *parsed->GetIfList()) {
    const base::DictValue* target = v.GetIfDict();
    const std::string* type = target ? target->FindString("type") : nullptr;
    const std::string* id = target ? target->FindString("id") : nullptr;
    // The endpoint can list other kinds of target too, such as workers, so only entries of type
    // "page" count. Entries lacking an id or a type are passed over.
    if (type && id && *type == "page") ids.insert(*id);
  }
  return ids;
}

// Passes connections through to the browser, but leaves the first `hold`
// WebSocket handshakes unanswered, as a browser too busy to answer in time
// does; the engine gives those up and closes them.
class HandshakeHoldingRelay {
 public:
  // Listens on the loopback address at a port the system picks: the zeroed sin_port asks for any
  // free one, and getsockname reads back which it was. If a step fails, port() stays 0 and no
  // thread is started, so callers check the port before use. The accepting thread starts last,
  // when everything it reads is set.
  HandshakeHoldingRelay(const std::string& host, uint16_t port, int hold)
      : host_(host), port_(port), hold_(hold) {
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    listener_ = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof(at);
    if (listener_ == INVALID_SOCKET || bind(listener_, reinterpret_cast<sockaddr*>(&at), size) != 0 ||
        listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &size) != 0)
      return;
    listen_port_ = ntohs(at.sin_port);
    acceptor_ = std::thread([this] { Accept(); });
  }
  // The order of the steps matters. The acceptor is joined first, so no further link can appear.
  // Shutting the sockets down then wakes links blocked in recv or select. The links are joined
  // outside the lock, because a link takes the same mutex to register its browser socket. The
  // remaining sockets are closed last, when no link thread can still be using them.
  ~HandshakeHoldingRelay() {
    stopping_ = true;
    if (acceptor_.joinable()) acceptor_.join();
    closesocket(listener_);
    std::vector<std::thread> links;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (SOCKET s : open_) shutdown(s, SD_BOTH);
      links.swap(links_);
    }
    for (std::thread& t : links) t.join();
    for (SOCKET s : open_) closesocket(s);
  }
  uint16_t port() const { return listen_port_; }
  int held() const { return held_; }

 private:
  // send may take fewer bytes than it was given, so the rest is offered again until nothing is
  // left. If 10000 of 16384 bytes go out, the next turn sends the remaining 6384. Returns false
  // once the connection fails.
  static bool SendAll(SOCKET s, const char* data, int size) {
    while (size > 0) {
      const int n = send(s, data, size, 0);
      if (n <= 0) return false;
      data += n;
      size -= n;
    }
    return true;
  }
  // Runs on the acceptor thread and gives every accepted connection a link thread of its own, so a
  // held handshake does not delay the connections after it.
  void Accept() {
    while (!stopping_) {
      // Looks up now and then, so that the relay can stop.
      fd_set ready;
      // select overwrites the set with what is ready, so it is built afresh on each turn.
      FD_ZERO(&ready);
      FD_SET(listener_, &ready);
      // 100000 microseconds, so a stop is noticed within about a tenth of a second even when
      // nobody connects.
      timeval tick{0, 100000};
      if (select(0, &ready, nullptr, nullptr, &tick) <= 0) continue;
      SOCKET client = accept(listener_, nullptr, nullptr);
      if (client == INVALID_SOCKET) return;
      // Link threads that are already running add their browser sockets to the same vector, so
      // both additions are made under the lock.
      std::lock_guard<std::mutex> lock(mutex_);
      open_.push_back(client);
      links_.emplace_back([this, client] { Link(client); });
    }
  }
  // Serves one connection: reads the request head, then either holds the handshake or connects to
  // the browser and copies bytes both ways until one side ends. Runs on its own thread.
  void Link(SOCKET client) {
    std::string head;
    char chunk[16384];
    // Reads up to the blank line that ends the request's headers, since one recv may bring only
    // part of them. Bytes read beyond that line stay in head and are passed on with it.
    while (head.find("\r\n\r\n") == std::string::npos) {
      const int n = recv(client, chunk, sizeof(chunk), 0);
      if (n <= 0) return;
      head.append(chunk, static_cast<size_t>(n));
    }
    // Plain HTTP requests carry no such header and go through uncounted. With a hold of 1, the
    // first handshake finds 0 < 1 and is held; the next finds 1 < 1 false and is relayed.
    if (head.find("Upgrade: websocket") != std::string::npos && held_ < hold_) {
      ++held_;
      // Unanswered until the engine gives up and closes it.
      while (recv(client, chunk, sizeof(chunk), 0) > 0) {
      }
      return;
    }
    SOCKET browser = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port_);
    // The host has to be a dotted IPv4 address, as inet_pton does not look up names.
    inet_pton(AF_INET, host_.c_str(), &to.sin_addr);
    if (browser == INVALID_SOCKET ||
        connect(browser, reinterpret_cast<sockaddr*>(&to), sizeof(to)) != 0) {
      closesocket(client);
      return;
    }
    {
      // Registers the browser's socket so that the destructor can shut it down and wake this
      // thread from its select below.
      std::lock_guard<std::mutex> lock(mutex_);
      open_.push_back(browser);
    }
    // The head was already taken off the client's socket to inspect it, so it has to be sent on
    // before the copying starts, or the browser would never see the request.
    bool ok = SendAll(browser, head.data(), static_cast<int>(head.size()));
    while (ok && !stopping_) {
      fd_set readable;
      FD_ZERO(&readable);
      FD_SET(client, &readable);
      FD_SET(browser, &readable);
      // Waits without a time limit. It ends when either side sends or closes, or when the
      // destructor shuts the sockets down, which also makes them readable.
      if (select(0, &readable, nullptr, nullptr, nullptr) <= 0) break;
      for (SOCKET from : {client, browser}) {
        if (!ok || !FD_ISSET(from, &readable)) continue;
        const int n = recv(from, chunk, sizeof(chunk), 0);
        // Data goes to the side it did not come from. A recv of 0 means that side closed and a
        // negative one that it failed, and either way the relay ends for both directions.
        ok = n > 0 && SendAll(from == client ? browser : client, chunk, n);
      }
    }
    // Tells both peers that the connection is over without giving up the handles. Those stay in
    // open_ and are closed by the destructor after this thread is joined.
    shutdown(client, SD_BOTH);
    shutdown(browser, SD_BOTH);
  }

  const std::string host_;
  const uint16_t port_;
  const int hold_;
  SOCKET listener_ = INVALID_SOCKET;
  uint16_t listen_port_ = 0;
  std::atomic<bool> stopping_{false};
  // Raised on link threads and read by the test through held(), hence atomic.
  std::atomic<int> held_{0};
  std::thread acceptor_;
  // Guards open_ and links_, which the acceptor, the links and the destructor all touch.
  std::mutex mutex_;
  std::vector<SOCKET> open_;
  std::vector<std::thread> links_;
};

// The browser leaves the engine's first handshake unanswered (busy, on a
// loaded machine): the engine asks again and its tabs are real pages, not
// plain ones.
TEST_F(ChromiumPagesTest, AHandshakeTheBrowserDidNotAnswerInTimeIsAskedAgain) {
  // The address may carry a secret before an '@', which is kept together with that sign:
  // "abc@host:1234" splits into "abc@" and "host:1234". Without an '@' the prefix is empty and the
  // whole text is the host and port.
  const size_t at = address_.find('@');
  const std::string secret = at == std::string::npos ? std::string() : address_.substr(0, at + 1);
  std::string host;
  uint16_t port = 0;
  ASSERT_TRUE(SplitHostPort(address_.substr(secret.size()), &host, &port)) << address_;
  HandshakeHoldingRelay relay(host, port, 1);
  ASSERT_NE(relay.port(), 0);
  // The engine the fixture started is taken down first, so that the one begun next makes its first
  // handshake through the relay.
  fw_.reset();
  Begin(secret + "127.0.0.1:" + std::to_string(relay.port()));
  // Shows that a handshake was really held back. Without this, an engine that connected without
  // meeting the delay would pass as well.
  EXPECT_EQ(relay.held(), 1) << "the first handshake went unanswered";
  EXPECT_EQ(fw_->plain_pages_reason(), "");
  ASSERT_NE(fw_->chromium(), nullptr);
  const std::string url = Page("/asked-again", "<!doctype html><title>Asked Again</title>");
  WindowId w = OpenWindow(url);
  EXPECT_TRUE(WaitForPage(w, "Asked Again", url));
  // The engine goes before the relay it talks through.
  fw_.reset();
}

// A page target the browser makes after the engine stopped waiting for it
// (a busy machine) is closed, not left open beside the one the tab gets.
TEST_F(ChromiumPagesTest, APageTheBrowserMadeAfterItsOpenGaveUpIsClosed) {
  // Taken before the window opens, since the browser may already have pages of its own. Only ids
  // that are not in this set are counted as new.
  const std::set<std::string> before = PageTargets(*fw_->chromium());
  const std::string url = Page("/hurried", "<!doctype html><title>Hurried Page</title>");
  fw_->chromium()->HurryNextPageForTesting();
  WindowId w = OpenWindow(url);
  ASSERT_FALSE(fw_->chromium()->HurryingNextPageForTesting()) << "the first open was hurried";
  ASSERT_TRUE(WaitForPage(w, "Hurried Page", url));
  const std::set<std::string> own = {fw_->chromium()->TargetOf(Tab(w, 0).id)};
  std::set<std::string> added;
  // The sets must become equal, so a page too many fails as surely as a missing one. If the late
  // page x is listed beside the tab's own t, added is {t, x} until x is closed and only {t}
  // remains.
  EXPECT_TRUE(PumpMessagesUntil([&] {
    added.clear();
    for (const std::string& id : PageTargets(*fw_->chromium()))
      if (!before.count(id)) added.insert(id);
    return added == own;
  }, kPageTimeoutMs)) << added.size() << " new page targets, the tab's own is " << *own.begin();
}

// The entries of a navigation list, as "title@url" in list order.
std::vector<std::string> EntryList(const char* json, std::vector<int>* ids = nullptr) {
  std::vector<std::string> out;
  if (!json) return {"<null>"};
  auto parsed = ixo_client::ParseJson(json, 0, 64);
  if (!parsed || !parsed->GetIfList()) return {"<not a list>"};
  for (const base::Value& v : *parsed->GetIfList()) {
    const base::DictValue& e = v.GetDict();
    out.push_back(*e.FindString("title") + "@" + *e.FindString("url"));
    // The ids are appended in step with the returned texts, so ids[i] belongs to entry i when the
    // caller passes an empty vector. An entry without an id is recorded as -1.
    if (ids) ids->push_back(e.FindInt("id").value_or(-1));
  }
  return out;
}

TEST_F(ChromiumPagesTest, NavigationEntriesListBothWaysAndGoToOne) {
  const std::string a = Page("/na", "<!doctype html><title>Page A</title>");
  const std::string b = Page("/nb", "<!doctype html><title>Page B</title>");
  const std::string c = Page("/nc", "<!doctype html><title>Page C</title>");
  WindowId w = OpenWindow(a);
  ASSERT_TRUE(WaitForPage(w, "Page A", a));
  fw_->NavigateWindow(w, b.c_str());
  ASSERT_TRUE(WaitForPage(w, "Page B", b));
  fw_->NavigateWindow(w, c.c_str());
  ASSERT_TRUE(WaitForPage(w, "Page C", c));
  using List = std::vector<std::string>;
  // Entries are listed nearest first: standing on C, the way back reads B, then A. The forward
  // list read from A follows the same rule, B and then C.
  const List back = {"Page B@" + b, "Page A@" + a};
  ASSERT_TRUE(PumpMessagesUntil([&] { return EntryList(fw_->NavigationEntriesJson(w, false)) == back; },
                                kPageTimeoutMs))
      << fw_->NavigationEntriesJson(w, false);
  EXPECT_EQ(EntryList(fw_->NavigationEntriesJson(w, true)), List{});
  std::vector<int> ids;
  EntryList(fw_->NavigationEntriesJson(w, false), &ids);
  ASSERT_EQ(ids.size(), 2u);

  // In the tab itself: two steps back at once.
  fw_->GoToNavigationEntry(w, ids[1], 0);
  ASSERT_TRUE(WaitForPage(w, "Page A", a));
  const List ahead = {"Page B@" + b, "Page C@" + c};
  ASSERT_TRUE(PumpMessagesUntil([&] { return EntryList(fw_->NavigationEntriesJson(w, true)) == ahead; },
                                kPageTimeoutMs));
  EXPECT_EQ(EntryList(fw_->NavigationEntriesJson(w, false)), List{});
  std::vector<int> forward_ids;
  EntryList(fw_->NavigationEntriesJson(w, true), &forward_ids);

  // A background tab, then one in front, each at the entry's page.
  struct Case {
    int disposition;
    size_t tabs;
    bool new_tab_active;
  } cases[] = {{1, 2, false}, {2, 3, true}};
  // The tab counts add up across the cases: one tab at the start, two after the first, three after
  // the second. The background case comes first so that the original tab, whose forward entries
  // were read above, is still in front when the second case runs.
  for (const Case& k : cases) {
    SCOPED_TRACE(k.disposition);
    fw_->GoToNavigationEntry(w, forward_ids[1], k.disposition);
    const auto* model = fw_->FindWindow(w);
    ASSERT_EQ(model->tabs.size(), k.tabs);
    // A new tab goes to the end of the list here, at index k.tabs - 1. Comparing the active index
    // with it tells whether the tab came to the front.
    EXPECT_EQ(model->active == k.tabs - 1, k.new_tab_active);
    EXPECT_TRUE(PumpMessagesUntil([&] { return Tab(w, k.tabs - 1).title == "Page C"; },
                                  kPageTimeoutMs));
  }
  EXPECT_EQ(Tab(w, 0).url, a) << "the tab itself stayed";

  // No such entry, a bad disposition, no such window: refused, nothing moves.
  const size_t events = fw_->events().size();
  fw_->GoToNavigationEntry(w, 987654, 0);
  fw_->GoToNavigationEntry(w, forward_ids[0], 7);
  EXPECT_EQ(fw_->NavigationEntriesJson(999, false), nullptr);
  int refusals = 0;
  for (size_t i = events; i < fw_->events().size(); ++i)
    refusals += fw_->events()[i].find("\"refused\"") != std::string::npos;
  EXPECT_EQ(refusals, 3);
  EXPECT_EQ(fw_->FindWindow(w)->tabs.size(), 3u);
}

// The visits of a history request's answer, as "title@url transition".
std::vector<std::string> VisitList(const RecordingEngineDelegate::HistoryAnswer* answer) {
  std::vector<std::string> out;
  // A null answer means none has arrived for that request. It becomes a marker text, so a
  // comparison with an expected list fails and shows the reason.
  if (!answer) return {"<no answer>"};
  auto parsed = ixo_client::ParseJsonDict(answer->data, 0, 64);
  if (!parsed || !parsed->FindList("visits")) return {"<bad answer>"};
  for (const base::Value& v : *parsed->FindList("visits")) {
    const base::DictValue& e = v.GetDict();
    out.push_back(*e.FindString("title") + "@" + *e.FindString("url") + " " +
                  *e.FindString("transition"));
  }
  return out;
}

TEST_F(ChromiumPagesTest, RealNavigationsAreTheHistory) {
  const std::string a = Page("/ha", "<!doctype html><title>History A</title>"
                                    "<a id='l' href='/hb'>to B</a>");
  const std::string b = Page("/hb", "<!doctype html><title>History B</title>");
  WindowId w = OpenWindow("");
  fw_->NavigateWindow(w, a.c_str());
  ASSERT_TRUE(WaitForPage(w, "History A", a));
  // The click runs inside the page, so the browser follows the link itself and the visit counts as
  // "link" rather than "typed". click() returns nothing, which Evaluate reports as "undefined".
  EXPECT_EQ(Evaluate(Tab(w, 0).id, "document.getElementById('l').click()"), "undefined");
  ASSERT_TRUE(WaitForPage(w, "History B", b));
  // An incognito window's pages are not kept.
  std::string error;
  ASSERT_TRUE(fw_->RunControlCommand(
      "{\"cmd\":\"openWindow\",\"incognito\":true,\"url\":" + JsonQuote(Page("/secret",
      "<!doctype html><title>Secret</title>")) + "}", &error)) << error;

  using List = std::vector<std::string>;
  // Newest first, and the comparison is exact: a kept visit from the incognito window would add a
  // line and break it.
  const List want = {"History B@" + b + " link", "History A@" + a + " typed"};
  List got;
  // A visit can be recorded after the title shows, so the query is repeated until the list is
  // right. Each turn asks with a new id and waits for that id's answer, which keeps a late answer
  // to an earlier query from being taken for this one.
  ASSERT_TRUE(PumpMessagesUntil([&] {
    const int64_t id = fw_->HistoryQuery("Default", R"({"kind":"visits"})");
    PumpMessagesUntil([&] { return delegate_.HistoryAnswerTo(id) != nullptr; }, 5000);
    return (got = VisitList(delegate_.HistoryAnswerTo(id))) == want;
  }, kPageTimeoutMs)) << ::testing::PrintToString(got);
  bool added = false;
  for (const auto& [profile, kind] : delegate_.history_changes)
    added = added || (profile == "Default" && kind == 2);
  EXPECT_TRUE(added);

  // Searched, then one deleted.
  int64_t id = fw_->HistoryQuery("Default", R"({"kind":"visits","keyword":"History B"})");
  ASSERT_TRUE(PumpMessagesUntil([&] { return delegate_.HistoryAnswerTo(id) != nullptr; }, 5000));
  EXPECT_EQ(VisitList(delegate_.HistoryAnswerTo(id)), List{want[0]});
  auto found = ixo_client::ParseJsonDict(delegate_.HistoryAnswerTo(id)->data, 0, 64);
  const std::string visit = *found->FindList("visits")->front().GetDict().FindString("id");
  id = fw_->HistoryDelete("Default", ("[" + JsonQuote(visit) + "]").c_str());
  ASSERT_TRUE(PumpMessagesUntil([&] { return delegate_.HistoryAnswerTo(id) != nullptr; }, 5000));
  EXPECT_NE(delegate_.HistoryAnswerTo(id)->data.find("\"deleted\":[" + JsonQuote(visit) + "]"),
            std::string::npos);
  id = fw_->HistoryQuery("Default", R"({"kind":"visits"})");
  ASSERT_TRUE(PumpMessagesUntil([&] { return delegate_.HistoryAnswerTo(id) != nullptr; }, 5000));
  // With B's visit deleted, A's is the only one left, which shows that the deletion took nothing
  // else with it.
  EXPECT_EQ(VisitList(delegate_.HistoryAnswerTo(id)), List{want[1]});
}

// Going back shows the earlier page's title at once; the visit that was left
// keeps its own title.
TEST_F(ChromiumPagesTest, GoingBackLeavesTheLeftVisitsTitleAlone) {
  const std::string a = Page("/ba", "<!doctype html><title>Back A</title>"
                                    "<a id='l' href='/bb'>to B</a>");
  const std::string b = Page("/bb", "<!doctype html><title>Back B</title>");
  WindowId w = OpenWindow("");
  fw_->NavigateWindow(w, a.c_str());
  ASSERT_TRUE(WaitForPage(w, "Back A", a));
  EXPECT_EQ(Evaluate(Tab(w, 0).id, "document.getElementById('l').click()"), "undefined");
  ASSERT_TRUE(WaitForPage(w, "Back B", b));
  // The step back goes to A once the tab's history holds B.
  ASSERT_TRUE(PumpMessagesUntil([&] {
    const std::vector<std::string> back = EntryList(fw_->NavigationEntriesJson(w, false));
    return !back.empty() && back.front() == "Back A@" + a;
  }, kPageTimeoutMs)) << fw_->NavigationEntriesJson(w, false);
  ASSERT_TRUE(fw_->GoBack(w));
  ASSERT_TRUE(WaitForPage(w, "Back A", a));

  using List = std::vector<std::string>;
  // Newest first: the step back is a visit of its own, above the two made on the way. If A's title
  // had been written to the visit just left, the second line would read "Back A" beside B's
  // address.
  const List want = {"Back A@" + a + " forward_back", "Back B@" + b + " link",
                     "Back A@" + a + " typed"};
  List got;
  EXPECT_TRUE(PumpMessagesUntil([&] {
    const int64_t id = fw_->HistoryQuery("Default", R"({"kind":"visits"})");
    PumpMessagesUntil([&] { return delegate_.HistoryAnswerTo(id) != nullptr; }, 5000);
    return (got = VisitList(delegate_.HistoryAnswerTo(id))) == want;
  }, 8000)) << ::testing::PrintToString(got);
}

TEST_F(ChromiumPagesTest, TwoTabsAreTwoIndependentTargets) {
  // Only this page sets window.mark, so reading it in both tabs shows whether their scripts run
  // apart.
  const std::string a = Page("/one", "<!doctype html><title>One</title><script>window.mark='one'</script>");
  const std::string b = Page("/two", "<!doctype html><title>Two</title>");
  WindowId w = OpenWindow(a);
  TabId second = 0;
  fw_->OpenTab(&second, w, b.c_str());
  ASSERT_NE(second, 0);
  const TabId first = Tab(w, 0).id;
  ASSERT_TRUE(PumpMessagesUntil([&] {
    WindowSnapshot s = LastSnapshot(w);
    return s.tabs.size() == 2 && s.tabs[0].title == "One" && s.tabs[1].title == "Two";
  }, kPageTimeoutMs)) << "tabs " << LastSnapshot(w).tabs.size() << ": \"" << Tab(w, 0).title
                      << "\" " << Tab(w, 0).url << ", \"" << Tab(w, 1).title << "\" "
                      << Tab(w, 1).url;
  // The mapping is checked both ways: from tab to target here, then from target to tab below,
  // where 0 stands for no such tab.
  const std::string t1 = fw_->chromium()->TargetOf(first);
  const std::string t2 = fw_->chromium()->TargetOf(second);
  ASSERT_FALSE(t1.empty());
  ASSERT_FALSE(t2.empty());
  EXPECT_NE(t1, t2);
  EXPECT_EQ(fw_->TabIdForTarget(t1.c_str()), first);
  EXPECT_EQ(fw_->TabIdForTarget(t2.c_str()), second);
  EXPECT_EQ(fw_->TabIdForTarget("no-such-target"), 0);
  // Each page has its own script state.
  EXPECT_EQ(Evaluate(first, "window.mark"), "one");
  EXPECT_EQ(Evaluate(second, "window.mark"), "undefined");
  // The discovery list names both pages.
  BodySink list;
  ASSERT_TRUE(fw_->DevToolsHttpGet("/json/list", &list));
  EXPECT_NE(list.body.find(t1), std::string::npos);
  EXPECT_NE(list.body.find(t2), std::string::npos);
  // Closing one tab closes its page and leaves the other.
  ASSERT_TRUE(fw_->CloseTab(w, second));
  // The engine forgets the target as soon as the tab is closed, while the browser's own list may
  // take a moment to drop it. This is checked at once and the list is polled.
  EXPECT_EQ(fw_->TabIdForTarget(t2.c_str()), 0);
  ASSERT_TRUE(PumpMessagesUntil([&] {
    // Each poll gets a fresh sink, so the text searched is from that request alone.
    BodySink now;
    return fw_->DevToolsHttpGet("/json/list", &now) &&
           now.body.find(t2) == std::string::npos && now.body.find(t1) != std::string::npos;
  }, kPageTimeoutMs));
}

// "[1,2]" of the ids.
std::string TabIdsJson(const std::vector<TabId>& ids) {
  std::string list;
  for (TabId id : ids) {
    // The opening bracket comes with the first id and a comma with each later one, so the list
    // must hold at least one id. For 1 and 2 the text grows from "[1" to "[1,2" before the closing
    // bracket.
    list.push_back(list.empty() ? '[' : ',');
    list.append(std::to_string(id));
  }
  list.push_back(']');
  return list;
}

// Tabs put in a group gather next to each other, as the engine's tab strip
// keeps a group's tabs together: a new group at the first of its tabs (after
// the group that tab leaves), tabs joining a group at its near end. The
// snapshot lists the tabs in that order, each still showing its own page.
TEST_F(ChromiumPagesTest, TabsPutInAGroupGatherNextToEachOtherWithTheirPages) {
  const char* const names[] = {"A", "B", "C", "D", "E"};
  std::vector<std::string> urls;
  for (const char* name : names)
    urls.push_back(Page(std::string("/tab-") + name,
                        std::string("<!doctype html><title>") + name + "</title>"));
  struct Case {
    const char* what;
    // Each step: the tabs (by name) and the group they join, "" for a new one
    // and "=N" for the group the N-th step made.
    std::vector<std::pair<std::string, std::string>> steps;
    std::string order;   // titles, the grouped ones as "name:step"
  };
  // Every case starts from the strip A B C D E. In the third, C alone forms group 0; A comes from
  // before it and joins at the front, E from behind and joins at the back, giving B A C E D. In
  // the last, A and B form group 0, then A leaves for group 1, which is placed after what remains
  // of group 0: B A C D E.
  const Case cases[] = {
      {"a new group of scattered tabs", {{"ACE", ""}}, "A:0 C:0 E:0 B D"},
      {"listed out of order", {{"DB", ""}}, "A B:0 D:0 C E"},
      {"joining before and after a group", {{"C", ""}, {"AE", "=0"}}, "B A:0 C:0 E:0 D"},
      {"joining at both ends of a gathered group", {{"DB", ""}, {"EA", "=0"}},
       "A:0 B:0 D:0 E:0 C"},
      {"leaving one group for a new one", {{"AB", ""}, {"A", ""}}, "B:0 A:1 C D E"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WindowId w = OpenWindow(urls[0]);
    std::map<std::string, TabId> ids;
    ids["A"] = Tab(w, 0).id;
    for (size_t i = 1; i < urls.size(); ++i) {
      TabId id = 0;
      fw_->OpenTab(&id, w, urls[i].c_str());
      ASSERT_GT(id, 0);
      ids[names[i]] = id;
    }
    std::vector<std::string> tokens;
    for (const auto& [tabs, group] : c.steps) {
      std::vector<TabId> listed;
      // Tab names are single letters, so each character of the step's text names one tab, and "DB"
      // lists D before B. The listed order is passed on as it stands.
      for (char name : tabs) listed.push_back(ids[std::string(1, name)]);
      const std::string list = TabIdsJson(listed);
      if (group.empty()) {
        const char* token = fw_->CreateTabGroup(w, list.c_str());
        ASSERT_TRUE(token && *token);
        tokens.push_back(token);
      } else {
        // The number after '=' indexes the groups created so far in this case: "=0" is the first
        // token stored.
        ASSERT_TRUE(fw_->AddTabsToGroup(w, tokens.at(std::stoul(group.substr(1))).c_str(),
                                        list.c_str()));
      }
    }
    // What the client is told: every tab with its page's title, in order.
    auto order = [&] {
      std::string text;
      for (const auto& tab : LastSnapshot(w).tabs) {
        if (!text.empty()) text += " ";
        text += tab.title;
        for (size_t g = 0; g < tokens.size(); ++g) {
          if (tab.group_token != tokens[g]) continue;
          text.push_back(':');
          text.append(std::to_string(g));
        }
      }
      return text;
    };
    EXPECT_TRUE(PumpMessagesUntil([&] { return order() == c.order; }, kPageTimeoutMs))
        << "order \"" << order() << "\", want \"" << c.order << "\"";
  }
}

TEST_F(ChromiumPagesTest, ACrashedPageIsReportedAndANavigationBringsItBack) {
  WindowId w = OpenWindow(Page("/crash", "<!doctype html><title>Crashing</title>"));
  ASSERT_TRUE(WaitForTitle(w, "Crashing"));
  const TabId tab = Tab(w, 0).id;
  CollectingSink sink;
  // The crash is caused through a DevTools session on the tab's own target, so the engine has to
  // learn of it from the browser rather than from its own call.
  void* session = fw_->DevToolsOpenSession(fw_->chromium()->TargetOf(tab).c_str(), &sink);
  ASSERT_NE(session, nullptr);
  const std::string crash = "{\"id\":1,\"method\":\"Page.crash\"}";
  fw_->DevToolsSend(session, crash.data(), crash.size());
  // The test waits for the tab's crashed flag instead of an answer to the command, because the
  // page that would answer is the one going down.
  ASSERT_TRUE(PumpMessagesUntil([&] { return Tab(w, 0).crashed; }, kPageTimeoutMs));
  fw_->DevToolsCloseSession(session);
  bool reported = false;
  for (const std::string& e : fw_->events())
    reported = reported || e == "{\"event\":\"pageCrashed\",\"tab\":" + std::to_string(tab) + "}";
  EXPECT_TRUE(reported);
  EXPECT_FALSE(LastSnapshot(w).loading);
  // The tab is still a page: a new navigation loads again.
  const std::string again = Page("/again", "<!doctype html><title>Again</title>");
  fw_->NavigateWindow(w, again.c_str());
  ASSERT_TRUE(WaitForPage(w, "Again", again));
  EXPECT_FALSE(Tab(w, 0).crashed);
}

TEST_F(ChromiumPagesTest, ABrowserSessionForAgentsAnswers) {
  CollectingSink sink;
  // An empty target id opens a session with the browser as a whole instead of one page.
  void* session = fw_->DevToolsOpenSession("", &sink);
  ASSERT_NE(session, nullptr);
  const std::string message = "{\"id\":3,\"method\":\"Browser.getVersion\"}";
  fw_->DevToolsSend(session, message.data(), message.size());
  EXPECT_TRUE(PumpMessagesUntil([&] { return !sink.Find("HeadlessChrome").empty(); }, 5000));
  fw_->DevToolsCloseSession(session);
  EXPECT_TRUE(sink.destroyed);
  EXPECT_FALSE(sink.closed) << "a session the client closed is not reported closed";
  // Ids that could reach a URL path are refused.
  CollectingSink other;
  EXPECT_EQ(fw_->DevToolsOpenSession("../browser", &other), nullptr);
  BodySink outside;
  EXPECT_FALSE(fw_->DevToolsHttpGet("/devtools/inspector.html", &outside));
}

// The harness's browser answers only requests that carry the run's secret.
TEST_F(ChromiumPagesTest, TheBrowserIsReachedOnlyWithTheRelaySecret) {
  const size_t at = address_.find('@');
  ASSERT_NE(at, std::string::npos) << "the harness gave no secret";
  std::string host;
  uint16_t port = 0;
  ASSERT_TRUE(SplitHostPort(address_.substr(at + 1), &host, &port));
  const std::string secret = address_.substr(0, at);
  // Three secrets are tried against the same endpoint. The second differs from the real one in its
  // first character only and has the same length: a leading '0' becomes '1', anything else becomes
  // '0'.
  struct Case {
    std::string sent;
    bool answered;
  } cases[] = {{"", false},
               {(secret[0] == '0' ? "1" : "0") + secret.substr(1), false},
               {secret, true}};
  for (const Case& c : cases) {
    SetRelaySecret(c.sent);
    std::string body;
    std::string error;
    EXPECT_EQ(HttpGet(host, port, "/json/version", &body, &error), c.answered) << error;
  }
  // Leaves the run's secret in force whatever the last case sent, since the requests that follow
  // need it.
  SetRelaySecret(secret);
}

// The answer to call `id`, "" until it comes.
std::string AwaitAnswer(CollectingSink& sink, int id) {
  // The character after the number is part of the search, so id 1 does not match an answer to id
  // 12. Both endings are tried because the id may be followed by further members or close the
  // object.
  const std::string needle = "\"id\":" + std::to_string(id) + ",";
  const std::string last = "\"id\":" + std::to_string(id) + "}";
  std::string found;
  PumpMessagesUntil([&] {
    found = sink.Find(needle);
    if (found.empty()) found = sink.Find(last);
    return !found.empty();
  }, 5000);
  return found;
}

TEST_F(ChromiumPagesTest, AFilteredBrowserSessionSeesAndReachesOnlyItsWindows) {
  const WindowId task = OpenWindow(Page("/task", "<title>task</title>"));
  const WindowId user = OpenWindow(Page("/user", "<title>user</title>"));
  ASSERT_TRUE(WaitForTitle(task, "task"));
  ASSERT_TRUE(WaitForTitle(user, "user"));
  const std::string task_target = fw_->chromium()->TargetOf(Tab(task, 0).id);
  const std::string user_target = fw_->chromium()->TargetOf(Tab(user, 0).id);
  ASSERT_FALSE(task_target.empty());
  ASSERT_FALSE(user_target.empty());

  CollectingSink sink;
  void* session = fw_->DevToolsOpenSession("", &sink);
  ASSERT_NE(session, nullptr);
  // The filter is an array of windows and its length, here the task's window alone. It is set
  // before any command is sent, so nothing is asked on an unfiltered session.
  fw_->SetTargetFilter(session, &task, 1);
  int next_id = 1;
  // Sends one command under a fresh id and pumps messages until its answer comes, or returns ""
  // after the wait. A session id, when given, addresses the command to an attached page over the
  // same connection.
  const auto call = [&](const std::string& method, const std::string& params,
                        const std::string& session_id = std::string()) {
    const int id = next_id++;
    std::string message = "{\"id\":" + std::to_string(id) + ",\"method\":\"" + method +
                          "\",\"params\":" + params;
    if (!session_id.empty()) message += ",\"sessionId\":" + JsonQuote(session_id);
    message += "}";
    fw_->DevToolsSend(session, message.data(), message.size());
    return AwaitAnswer(sink, id);
  };

  // Events of the user's page, had they come through, arrive while these run.
  EXPECT_EQ(call("Target.setDiscoverTargets", "{\"discover\":true}").find("error"),
            std::string::npos);
  EXPECT_EQ(call("Target.setAutoAttach",
                 "{\"autoAttach\":true,\"waitForDebuggerOnStart\":false,\"flatten\":true}")
                .find("error"),
            std::string::npos);
  const std::string listed = call("Target.getTargets", "{}");
  EXPECT_NE(listed.find(task_target), std::string::npos) << listed;
  EXPECT_EQ(listed.find(user_target), std::string::npos) << listed;

  const std::string user_params = "{\"targetId\":" + JsonQuote(user_target) + "}";
  // Each row names the user's page directly, except the last, which asks for a session with the
  // whole browser and so would get around the window filter.
  struct Refused {
    const char* method;
    std::string params;
  } refused[] = {
      {"Target.attachToTarget",
       "{\"targetId\":" + JsonQuote(user_target) + ",\"flatten\":true}"},
      {"Target.activateTarget", user_params},
      {"Target.closeTarget", user_params},
      {"Target.getTargetInfo", user_params},
      {"Target.sendMessageToTarget",
       "{\"targetId\":" + JsonQuote(user_target) +
           ",\"message\":\"{\\\"id\\\":1,\\\"method\\\":\\\"Runtime.evaluate\\\"}\"}"},
      {"Target.attachToBrowserTarget", "{}"},
  };
  for (const Refused& r : refused) {
    const std::string answer = call(r.method, r.params);
    EXPECT_NE(answer.find("\"error\""), std::string::npos) << r.method << ": " << answer;
  }

  // Its own window's page is reached as usual.
  const std::string attached =
      call("Target.attachToTarget", "{\"targetId\":" + JsonQuote(task_target) + ",\"flatten\":true}");
  // With "flatten" the answer carries a session id, and later commands that include it go to that
  // page. The child pointer points into parsed, which has to live as long as it is used.
  auto parsed = ixo_client::ParseJsonDict(attached, 0, 64);
  const std::string* child = parsed ? parsed->FindStringByDottedPath("result.sessionId") : nullptr;
  ASSERT_TRUE(child) << attached;
  const std::string evaluated =
      call("Runtime.evaluate", "{\"expression\":\"document.title\"}", *child);
  EXPECT_NE(evaluated.find("\"value\":\"task\""), std::string::npos) << evaluated;

  {
    // Searches every message of the session so far, events as well as answers. This has to come
    // before the filter is lifted, because the user's target is meant to appear after that. The
    // lock keeps the list from changing during the scan.
    std::lock_guard<std::mutex> lock(sink.mutex);
    for (const std::string& m : sink.messages)
      EXPECT_EQ(m.find(user_target), std::string::npos) << "the user's page leaked: " << m;
  }
  // The refused close left the user's page open.
  EXPECT_EQ(Evaluate(Tab(user, 0).id, "document.title"), "user");

  // Lifting the filter shows everything again.
  fw_->SetTargetFilter(session, nullptr, -1);
  EXPECT_NE(call("Target.getTargets", "{}").find(user_target), std::string::npos);
  fw_->DevToolsCloseSession(session);
}

// The stand-in without a usable Chromium: plain pages, one line saying why.
TEST(ChromiumPagesFallbackTest, WithoutAUsableChromiumThePagesArePlain) {
  // Each address keeps the engine from using Chromium for a different reason, and the reason text
  // must say which. Start still succeeds in each case.
  struct Case {
    const char* address;
    const char* why;
  } cases[] = {
      {"", "IXO_ENGINE_CHROMIUM is not set"},
      {"127.0.0.1:1", "Chromium at 127.0.0.1:1 cannot be used"},
      {"no-port", "\"no-port\" is not host:port"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.address);
    RecordingEngineDelegate delegate;
    IxoStandInFramework::Options o;
    o.show_windows = false;
    o.chromium_address = c.address;
    IxoStandInFramework fw(o, &delegate);
    ASSERT_TRUE(fw.Start());
    EXPECT_EQ(fw.chromium(), nullptr);
    EXPECT_NE(fw.plain_pages_reason().find(c.why), std::string::npos) << fw.plain_pages_reason();
    WindowId w = fw.OpenWindowForTesting(ixo_framework::kUser, "Default", "T", "https://a.test/");
    fw.NavigateWindow(w, "https://b.test/");
    EXPECT_EQ(fw.FindWindow(w)->tabs[0].url, "https://b.test/");
    // Two addresses have been opened by now and there is still nothing to go back to, as a plain
    // page keeps no history to walk.
    EXPECT_FALSE(fw.GoBack(w));
    EXPECT_FALSE(fw.Reload(w, false));
    // Starts at 1 so that the zero checked below must have been written by the call.
    int32_t width = 1, height = 1;
    EXPECT_EQ(fw.GetTabImagePixels(w, fw.FindWindow(w)->tabs[0].id, &width, &height), nullptr);
    EXPECT_EQ(width, 0);
  }
}

TEST_F(ChromiumPagesTest, AKilledChromiumIsReportedAndThePagesFallBack) {
  // This test kills its browser, so it uses the spare one and leaves the shared Chromium to the
  // other tests.
  const std::string spare = HarnessFile("IXO_TEST_CHROMIUM_SPARE_DIR", L"address");
  const std::string pid = HarnessFile("IXO_TEST_CHROMIUM_SPARE_DIR", L"pid");
  ASSERT_FALSE(spare.empty());
  ASSERT_FALSE(pid.empty());
  fw_.reset();
  Begin(spare);
  ASSERT_NE(fw_->chromium(), nullptr);
  WindowId w = OpenWindow(Page("/magenta", "<!doctype html><title>Magenta</title>"
                                           "<body style='margin:0;background:#e000e0'>"));
  ASSERT_TRUE(WaitForTitle(w, "Magenta"));
  // The magenta has to be on screen before the kill. Otherwise the last check, that it is gone,
  // would pass without the window having changed.
  ASSERT_TRUE(PumpMessagesUntil([&] { return Near(PagePixel(w, 300, 200), RGB(0xe0, 0, 0xe0)); },
                                kPageTimeoutMs))
      << "frames " << fw_->chromium()->FrameCount(Tab(w, 0).id);

  // The minus before the process id makes kill signal the whole process group, so the browser's
  // child processes end with it. The "--" keeps that negative number from being read as an option.
  ASSERT_TRUE(RunHost("/bin/kill -KILL -- -" + pid));
  ASSERT_TRUE(PumpMessagesUntil([&] { return !fw_->plain_pages_reason().empty(); }, 10000));
  EXPECT_NE(fw_->plain_pages_reason().find("Chromium is gone"), std::string::npos);
  // The object outlives the lost browser and reports it as not alive, whereas an engine that never
  // connected has no such object. Callers must check alive() as well as null.
  EXPECT_FALSE(fw_->chromium()->alive());
  bool reported = false;
  for (const std::string& e : fw_->events())
    reported = reported || e.find("\"state\":\"plain\"") != std::string::npos;
  EXPECT_TRUE(reported);

  // Everything answers at once, as the plain stand-in does.
  const DWORD start = GetTickCount();
  EXPECT_FALSE(fw_->GoBack(w));
  fw_->NavigateWindow(w, "https://after.test/");
  TabId more = 0;
  fw_->OpenTab(&more, w, "https://more.test/");
  EXPECT_NE(more, 0);
  EXPECT_FALSE(fw_->chromium()->HasPage(more));
  // The limit covers all the calls since start together, so none of them may sit waiting for a
  // browser that no longer replies. The unsigned difference stays right even if the tick count
  // wraps.
  EXPECT_LT(GetTickCount() - start, 2000u);
  // The snapshot's address is that of the tab in front, so the first tab is activated before its
  // address is compared.
  ASSERT_TRUE(fw_->ActivateTab(w, Tab(w, 0).id));
  EXPECT_EQ(LastSnapshot(w).url, "https://after.test/");
  // The page window paints the plain page again.
  EXPECT_TRUE(PumpMessagesUntil([&] { return !Near(PagePixel(w, 300, 200), RGB(0xe0, 0, 0xe0)); },
                                5000));
}

}  // namespace
}  // namespace ixo_engine
