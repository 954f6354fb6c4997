// A real page of a headless Chromium in a shell window the coordinator made
// over the stand-in engine, used with real clicks and keys through xdotool:
// what the page copies (a word double-clicked, a paragraph triple-clicked)
// reaches the system clipboard and pastes into the address field; the system
// clipboard's text pastes into the page's field; a right click shows the
// page's context menu, drawn as the application's menus in the window's
// colours, whose commands act on the link (a new tab, a split view beside
// the page), the field, the selection or the page under the pointer, and
// whose reader command reaches the client.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_coordinator_test_util.h"
#include "ixo_floating_omnibox.h"
#include "ixo_menu.h"
#include "ixo_omnibox_session.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_text_conversion.h"
#include "ixo_theme.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

// Generous: a loaded machine starves the headless browser's renderers.
constexpr int kPageTimeoutMs = 40000;

ixo_engine::IxoStandInFramework::Options ChromiumEngine() {
  ixo_engine::IxoStandInFramework::Options options = BuiltInCoordinator::HiddenEngineWindows();
  options.chromium_address = AreaChromiumAddress();
  return options;
}

bool PumpUntil(const std::function<bool()>& done, int ms) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return done();
}

std::wstring At(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }

std::wstring Clipboard() { return ixo_test::ClipboardText(); }

std::wstring TextOf(HWND edit) {
  wchar_t buffer[2048] = {};
  GetWindowTextW(edit, buffer, 2048);
  return buffer;
}

// The page's text field (or link, or text) fills its top half; its script
// reports the field's value, and each load, in the title.
std::string EditingPage(const std::string& title, const std::string& body) {
  return "<!doctype html><title>" + title +
         "</title><style>html,body{margin:0;height:100%;background:#fff;font:28px sans-serif}"
         "#hit{position:fixed;left:0;top:0;width:100%;height:50%;box-sizing:border-box;"
         "font-size:28px}</style>" +
         body +
         "<script>const f = document.querySelector('input,textarea');"
         "if (f) f.addEventListener('input', () => document.title = 'value:' + f.value);"
         "addEventListener('mouseup', () => window.ups = (window.ups || 0) + 1, true);"
         "</script>";
}

class CoordinatorPageMenuTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(AreaChromiumAddress().empty()) << "the area's Chromium is not running";
    ASSERT_TRUE(built_.started());
    ASSERT_TRUE(PassSignInGate(*coordinator_));
    ASSERT_NE(engine_->chromium(), nullptr) << engine_->plain_pages_reason();
    server_ = &ixo_test::TestServer::Get();
    ASSERT_TRUE(server_->ok());
    server_->Reset();
  }

  std::string Serve(const std::string& path, const std::string& html) {
    server_->SetRoute(
        path, "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"), html);
    return server_->HttpUrl(path);
  }

  void OpenShell(const std::string& url, const std::string& title) {
    window_ = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "", url);
    ASSERT_GT(window_, 0);
    ASSERT_TRUE(PumpUntil([&] { return coordinator_->shell_table().FindByKey(window_); }, 5000));
    shell_ = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window_));
    ASSERT_NE(shell_, nullptr);
    session_ = dynamic_cast<IxoOmniboxSession*>(shell_->omnibox_session());
    ASSERT_NE(session_, nullptr);
    hwnd_ = shell_->window_handle();
    SetWindowPos(hwnd_, HWND_TOP, 30, 30, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(WaitForTitle(title));
  }

  const ixo_engine::IxoStandInFramework::WindowModel& Engine() {
    return *engine_->FindWindow(window_);
  }
  const std::vector<ixo_engine::IxoStandInFramework::TabModel>& Tabs() { return Engine().tabs; }
  const ixo_engine::IxoStandInFramework::TabModel& Active() { return Tabs().at(Engine().active); }

  bool WaitForTitle(const std::string& title) {
    const bool reached =
        PumpUntil([&] { return Active().title == title && !Active().loading; }, kPageTimeoutMs);
    if (!reached)
      ADD_FAILURE() << "active tab at \"" << Active().url << "\" titled \"" << Active().title
                    << "\", not \"" << title << "\"";
    return reached;
  }

  // A point in the page's top half (its field or link), screen coordinates.
  POINT InPage(int dy = 0) {
    RECT r{};
    GetWindowRect(Engine().page, &r);
    return {r.left + 120, r.top + (r.bottom - r.top) / 4 + dy};
  }
  // A point in the page's empty lower half.
  POINT BelowPage() {
    RECT r{};
    GetWindowRect(Engine().page, &r);
    return {r.left + 120, r.bottom - 60};
  }

  void Xdotool(const std::wstring& args) { ASSERT_TRUE(ixo_test::SendInputAndWait(args)); }

  // The value of `expression` in the active tab's page, as JSON text.
  std::string PageValue(const std::string& expression) {
    // Shared with the callback: an answer after the wait gave up must not
    // write into this returned frame.
    auto value = std::make_shared<std::optional<std::string>>();
    engine_->chromium()->Evaluate(Active().id, expression, [value](bool ok, const std::string& v) {
      *value = ok ? v : "(failed: " + v + ")";
    });
    PumpUntil([&] { return value->has_value(); }, 10000);
    return value->value_or("(no answer)");
  }
  int PageMouseUps() { return std::atoi(PageValue("window.ups || 0").c_str()); }
  // What the page has selected, in its focused field or its text.
  std::string PageSelection() {
    return PageValue(
        "(() => { const e = document.activeElement;"
        " return e && 'selectionStart' in e && e.selectionStart !== null"
        " ? e.value.slice(e.selectionStart, e.selectionEnd) : getSelection().toString(); })()");
  }

  // A real click into the page, which then has the keys.
  void ClickInPage(POINT at) {
    const int ups = PageMouseUps();
    Xdotool(L"mousemove " + At(at) + L" click 1");
    ASSERT_TRUE(PumpUntil(
        [&] {
          HWND focus = GetFocus();
          return focus && (focus == Engine().page || IsChild(Engine().page, focus));
        },
        5000))
        << "the click gave the page the keys";
    // The click reaches the page before the keys that follow it.
    ASSERT_TRUE(PumpUntil([&] { return PageMouseUps() > ups; }, 10000))
        << "the page never saw the click";
  }

  // A real right click at `at`, a screenshot of the menu it opened, and a
  // real click on its entry `label`; "" when it was clicked, else what went
  // wrong. The menu's entries (without its separators) are left in
  // *entries, and the colour of its last entry's free right end in *colour.
  std::string PickFromPageMenu(POINT at, const std::wstring& label, const std::wstring& shot,
                               std::vector<std::wstring>* entries = nullptr,
                               COLORREF* colour = nullptr) {
    static std::atomic<bool> give_up{false};
    give_up = false;
    const UINT_PTR guard = SetTimer(nullptr, 0, 100, [](HWND, UINT, UINT_PTR, DWORD) {
      if (give_up) EndMenu();
    });
    std::atomic<bool> done{false};
    std::string failure;
    std::vector<std::wstring> seen;
    COLORREF shown_colour = CLR_INVALID;
    RECT window{};
    GetWindowRect(hwnd_, &window);
    std::thread user([&] {
      ixo_test::RunXdotool(L"mousemove " + At(at) + L" click 3");
      HMENU menu = nullptr;
      HWND popup_window = nullptr;
      int index = -1;
      const uint64_t end = GetTickCount64() + kPageTimeoutMs / 2;
      while (!menu && GetTickCount64() < end) {
        for (HWND popup = FindWindowExW(nullptr, nullptr, L"#32768", nullptr); popup;
             popup = FindWindowExW(nullptr, popup, L"#32768", nullptr)) {
          HMENU m = reinterpret_cast<HMENU>(SendMessageW(popup, MN_GETHMENU, 0, 0));
          if (IsWindowVisible(popup) && m && GetMenuItemCount(m) > 0) {
            menu = m;
            popup_window = popup;
          }
        }
        if (!menu) Sleep(30);
      }
      if (!menu) {
        failure = "no menu opened";
      } else {
        const int count = GetMenuItemCount(menu);
        for (int i = 0; i < count; ++i) {
          const MenuItemData* item = MenuItemDataAt(menu, i);
          if (!item) {
            seen.push_back(L"(not drawn as the application's menus)");
            continue;
          }
          if (item->isSeparator) continue;
          seen.push_back(item->label);
          const UINT state = GetMenuState(menu, i, MF_BYPOSITION);
          if (label == item->label && !(state & (MF_GRAYED | MF_DISABLED))) index = i;
        }
        // Painted once the window has no painting left to do (the menu's
        // loop on the test's thread answers the paint it is sent), and seen
        // whole once its fade-in is over.
        RECT shown{};
        RECT last{};
        UpdateWindow(popup_window);
        if (!ixo_test::WaitUntilShownWhole(popup_window)) failure = "the menu never showed whole";
        GetWindowRect(popup_window, &shown);
        if (count > 0) GetMenuItemRect(nullptr, menu, count - 1, &last);
        RECT area{};
        UnionRect(&area, &window, &shown);
        const POINT free_end{last.right - 6, (last.top + last.bottom) / 2};
        // As the X server shows it.
        const std::wstring shot_path = ixo_test::ExeDir() + L"\\" + shot;
        if (ixo_test::SaveXScreenAreaPng(area, shot_path))
          shown_colour =
              ixo_test::PngPixel(shot_path, free_end.x - area.left, free_end.y - area.top);
        RECT entry{};
        if (failure.empty() && (index < 0 || !GetMenuItemRect(nullptr, menu, index, &entry))) {
          failure = "no enabled entry \"" + WideToUtf8(label) + "\" in the menu";
        } else if (failure.empty()) {
          // Clicked once the menu's loop has lit the entry under the pointer.
          if (ixo_test::PointAtMenuEntryUntilLit(menu, index, entry)) {
            ixo_test::RunXdotool(L"click 1");
          } else {
            failure = "the entry never lit under the pointer";
          }
        }
      }
      give_up = true;
      done = true;
    });
    const uint64_t end = GetTickCount64() + kPageTimeoutMs;
    while (!done && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
    give_up = true;
    user.join();
    KillTimer(nullptr, guard);
    EXPECT_TRUE(ixo_test::WaitForMenusClosed());
    if (entries) *entries = seen;
    if (colour) *colour = shown_colour;
    return failure;
  }

  void Screenshot(const std::wstring& name) {
    ASSERT_TRUE(ixo_test::WaitForPainted(hwnd_));
    RECT area{};
    GetWindowRect(hwnd_, &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }

  BuiltInCoordinator built_{ChromiumEngine()};
  IxoCoordinator* coordinator_ = &built_.coordinator();
  ixo_engine::IxoStandInFramework* engine_ = &built_.engine();
  ixo_test::TestServer* server_ = nullptr;
  WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;
  IxoOmniboxSession* session_ = nullptr;
  HWND hwnd_ = nullptr;
};

TEST_F(CoordinatorPageMenuTest, TextCopiedInAPagePastesIntoTheAddressField) {
  struct Case {
    const char* name;
    std::string body;
    const wchar_t* copy;  // the keys that copy, after Ctrl+A selected
  };
  const std::vector<Case> cases = {
      {"page text", "<p id=hit>copied words 4711</p>", L"ctrl+c"},
      {"field text", "<input id=hit value='copied words 4711'>", L"ctrl+c"},
      {"field text cut", "<input id=hit value='copied words 4711'>", L"ctrl+x"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string url = Serve("/copy-" + std::to_string(++n), EditingPage("Copy page", c.body));
    OpenShell(url, "Copy page");
    ASSERT_TRUE(ixo_test::SetClipboardText(L"stale clipboard text"));
    ClickInPage(InPage());
    Xdotool(L"key ctrl+a");
    EXPECT_TRUE(PumpUntil([&] { return PageSelection() == "\"copied words 4711\""; }, 10000))
        << "Ctrl+A selected " << PageSelection();
    Xdotool(std::wstring(L"key ") + c.copy);
    EXPECT_TRUE(PumpUntil([&] { return Clipboard() == L"copied words 4711"; }, 10000))
        << "the system clipboard holds \"" << WideToUtf8(Clipboard()) << "\"";
    if (std::wstring(c.copy) == L"ctrl+x") {
      EXPECT_TRUE(WaitForTitle("value:")) << "the cut took the text out of the field";
    }

    Xdotool(L"key ctrl+l");
    HWND field = nullptr;
    ASSERT_TRUE(PumpUntil(
        [&] {
          field = GetFocus();
          return field == session_->MainField() ||
                 (session_->floating() && field == session_->floating()->edit());
        },
        5000))
        << "Ctrl+L gives the address field the keys";
    Xdotool(L"key ctrl+v");
    EXPECT_TRUE(PumpUntil([&] { return TextOf(field) == L"copied words 4711"; }, 5000))
        << "the address field holds \"" << WideToUtf8(TextOf(field)) << "\"";
    if (n == 1) Screenshot(L"page_copy_pasted_into_address_field.png");
    Xdotool(L"key Escape");
    Xdotool(L"key Escape");
  }
}

TEST_F(CoordinatorPageMenuTest, ADoubleClickSelectsAWordAndATripleClickItsParagraphToCopy) {
  const std::string url = Serve(
      "/words-to-click",
      EditingPage("Click page", "<p id=hit style='margin:0;font-size:100px'>alpha bravo</p>"));
  OpenShell(url, "Click page");
  RECT page{};
  GetWindowRect(Engine().page, &page);
  const POINT alpha{page.left + 100, page.top + 60};
  struct Case {
    int clicks;
    const wchar_t* copied;
  };
  for (const Case& c : {Case{2, L"alpha"}, Case{3, L"alpha bravo"}}) {
    SCOPED_TRACE(c.clicks);
    ASSERT_TRUE(ixo_test::SetClipboardText(L"stale"));
    // Away first, so that the presses below count from one.
    ClickInPage(BelowPage());
    // Nothing shows when the system's double-click time is over.
    ixo_test::PumpMessagesFor(GetDoubleClickTime() + 300);
    Xdotool(L"mousemove " + At(alpha) + L" click --repeat " + std::to_wstring(c.clicks) +
            L" --delay 80 1");
    const std::string selected = "\"" + WideToUtf8(c.copied) + "\"";
    // Chromium may add the space or line end after it.
    const std::string open_quoted = selected.substr(0, selected.size() - 1);
    EXPECT_TRUE(PumpUntil([&] { return PageSelection().rfind(open_quoted, 0) == 0; }, 10000))
        << c.clicks << " clicks selected " << PageSelection();
    Xdotool(L"key ctrl+c");
    EXPECT_TRUE(PumpUntil([&] {
      const std::wstring got = Clipboard();
      return got == c.copied || got == std::wstring(c.copied) + L"\n";
    }, 5000)) << "the system clipboard holds \"" << WideToUtf8(Clipboard()) << "\"";
    if (c.clicks == 2) Screenshot(L"page_double_click_word.png");
  }
}

TEST_F(CoordinatorPageMenuTest, APasteKeyInAPageFieldTypesTheSystemClipboardsText) {
  const std::string url =
      Serve("/paste", EditingPage("Paste page", "<textarea id=hit></textarea>"));
  OpenShell(url, "Paste page");
  int n = 0;
  for (const wchar_t* keys : {L"ctrl+v", L"shift+Insert"}) {
    SCOPED_TRACE(WideToUtf8(keys));
    const std::wstring text = L"from another program " + std::to_wstring(++n);
    ASSERT_TRUE(ixo_test::SetClipboardText(text));
    ClickInPage(InPage());
    Xdotool(L"key ctrl+a BackSpace");
    Xdotool(std::wstring(L"key ") + keys);
    EXPECT_TRUE(WaitForTitle("value:" + WideToUtf8(text)));
  }
  Screenshot(L"page_field_pasted_from_clipboard.png");
}

TEST_F(CoordinatorPageMenuTest, ARightClickShowsThePagesMenuAndItsCommandsAct) {
  const std::string target = Serve("/target", EditingPage("Target page", "<p>target</p>"));
  server_->SetRoute("/image.svg", "header=" + ixo_test::QueryEscape("Content-Type:image/svg+xml"),
                    "<svg xmlns='http://www.w3.org/2000/svg' width='400' height='200'>"
                    "<rect width='400' height='200' fill='#c00'/></svg>");

  // Copy link address puts the link's address on the system clipboard.
  {
    SCOPED_TRACE("copy link address");
    const std::string url = Serve(
        "/link", EditingPage("Link page", "<a id=hit href='" + target + "'>a link</a>"));
    OpenShell(url, "Link page");
    ASSERT_TRUE(ixo_test::SetClipboardText(L"stale"));
    std::vector<std::wstring> entries;
    ASSERT_EQ(PickFromPageMenu(InPage(), L"Copy link address", L"page_menu_link.png", &entries),
              "");
    EXPECT_TRUE(PumpUntil([&] { return Clipboard() == Utf8ToWide(target); }, 5000))
        << "clipboard \"" << WideToUtf8(Clipboard()) << "\"";
    EXPECT_NE(std::find(entries.begin(), entries.end(), L"Open link in new tab"), entries.end());
  }
  // Open link in new tab adds a tab after the page, at the link, and the
  // page stays in front.
  {
    SCOPED_TRACE("open link in new tab");
    const TabId opener = Active().id;
    const size_t before = Tabs().size();
    ASSERT_EQ(PickFromPageMenu(InPage(), L"Open link in new tab", L"page_menu_link_open.png"), "");
    ASSERT_TRUE(PumpUntil([&] { return Tabs().size() == before + 1; }, 5000));
    size_t at = 0;
    while (at < Tabs().size() && Tabs()[at].id != opener) ++at;
    ASSERT_LT(at + 1, Tabs().size());
    EXPECT_TRUE(PumpUntil([&] { return Tabs()[at + 1].title == "Target page"; }, kPageTimeoutMs))
        << "the new tab loads the link: \"" << Tabs()[at + 1].url << "\"";
    EXPECT_EQ(Active().id, opener) << "the page stays in front";
  }
  // Paste in a field's menu types the system clipboard's text.
  {
    SCOPED_TRACE("paste");
    const std::string url = Serve("/field", EditingPage("Field page", "<input id=hit>"));
    OpenShell(url, "Field page");
    ASSERT_TRUE(ixo_test::SetClipboardText(L"pasted by the menu"));
    ASSERT_EQ(PickFromPageMenu(InPage(), L"Paste", L"page_menu_field.png"), "");
    EXPECT_TRUE(WaitForTitle("value:pasted by the menu"));
  }
  // Cut in a field takes the selected text out onto the clipboard.
  {
    SCOPED_TRACE("cut");
    const std::string url =
        Serve("/filled", EditingPage("Filled page", "<input id=hit value='cut words 42'>"));
    OpenShell(url, "Filled page");
    ASSERT_TRUE(ixo_test::SetClipboardText(L"stale"));
    ClickInPage(InPage());
    Xdotool(L"key ctrl+a");
    ASSERT_EQ(PickFromPageMenu(InPage(), L"Cut", L"page_menu_cut.png"), "");
    EXPECT_TRUE(PumpUntil([&] { return Clipboard() == L"cut words 42"; }, 5000))
        << "clipboard \"" << WideToUtf8(Clipboard()) << "\"";
    EXPECT_TRUE(WaitForTitle("value:")) << "the field is empty";
  }
  // Copy on a selection puts the selected text on the clipboard.
  {
    SCOPED_TRACE("copy selection");
    const std::string url =
        Serve("/words", EditingPage("Words page", "<p id=hit>selected words 815</p>"));
    OpenShell(url, "Words page");
    ASSERT_TRUE(ixo_test::SetClipboardText(L"stale"));
    ClickInPage(InPage());
    Xdotool(L"key ctrl+a");
    ASSERT_EQ(PickFromPageMenu(InPage(), L"Copy", L"page_menu_selection.png"), "");
    EXPECT_TRUE(PumpUntil([&] { return Clipboard() == L"selected words 815"; }, 5000))
        << "clipboard \"" << WideToUtf8(Clipboard()) << "\"";
  }
  // Copy image address on an image.
  {
    SCOPED_TRACE("copy image address");
    const std::string url = Serve(
        "/picture", EditingPage("Picture page", "<img id=hit src='" + server_->HttpUrl("/image.svg") + "'>"));
    OpenShell(url, "Picture page");
    ASSERT_TRUE(ixo_test::SetClipboardText(L"stale"));
    ASSERT_EQ(PickFromPageMenu(InPage(), L"Copy image address", L"page_menu_image.png"), "");
    EXPECT_TRUE(PumpUntil([&] { return Clipboard() == Utf8ToWide(server_->HttpUrl("/image.svg")); },
                          5000))
        << "clipboard \"" << WideToUtf8(Clipboard()) << "\"";
  }
  // Back on the page's own area goes to the page before.
  {
    SCOPED_TRACE("back");
    const std::string first = Serve("/first", EditingPage("First page", "<p>first</p>"));
    OpenShell(first, "First page");
    engine_->NavigateWindow(window_, target.c_str());
    ASSERT_TRUE(WaitForTitle("Target page"));
    ASSERT_TRUE(PumpUntil([&] { return Active().can_go_back; }, 5000));
    ASSERT_EQ(PickFromPageMenu(BelowPage(), L"Back", L"page_menu_page.png"), "");
    EXPECT_TRUE(WaitForTitle("First page"));
    EXPECT_EQ(Active().url, first);
  }
  // The reader command goes to the client for the page's tab.
  {
    SCOPED_TRACE("open in reader mode");
    ScopedLogCapture log;
    ASSERT_EQ(PickFromPageMenu(BelowPage(), L"Open in reader mode", L"page_menu_reader.png"), "");
    const std::string asked = "[IxoClient] context menu reader win=" + std::to_string(window_) +
                              " tab=" + std::to_string(Active().id);
    EXPECT_TRUE(PumpUntil([&] { return log.Text().find(asked) != std::string::npos; }, 5000))
        << log.Text();
  }
}

// The menu offers what an engine's does for what lies under the pointer and
// is drawn as the application's own menus, in the window's light or dark
// colours.
TEST_F(CoordinatorPageMenuTest, ThePagesMenuOffersWhatIsUnderThePointerInTheWindowsColours) {
  const std::string target = Serve("/target", EditingPage("Target page", "<p>target</p>"));
  const std::vector<std::wstring> page_entries = {
      L"Back", L"Forward", L"Reload", L"Save as\x2026", L"Print\x2026",
      L"Open in reader mode", L"View page source", L"Inspect"};
  constexpr COLORREF kLight = RGB(0xF9, 0xF9, 0xF9);
  constexpr COLORREF kDark = RGB(0x2C, 0x2C, 0x2C);
  struct Case {
    const char* name;
    int appearance;  // 1 light, 2 dark
    std::string body;
    bool on_element;  // else on the page below it
    std::vector<std::wstring> entries;
    const wchar_t* pick;
    COLORREF background;
  };
  const std::vector<Case> cases = {
      {"page, light", 1, "<p id=hit>text</p>", false, page_entries, L"Reload", kLight},
      {"link, light", 1, "<a id=hit href='" + target + "'>a link</a>", true,
       {L"Open link in new tab", L"Open link in split view", L"Copy link address", L"Inspect"},
       L"Copy link address", kLight},
      {"field, dark", 2, "<input id=hit value='all of the field'>", true,
       {L"Cut", L"Copy", L"Paste", L"Select all", L"Inspect"}, L"Select all", kDark},
      {"page, dark", 2, "<p id=hit>text</p>", false, page_entries, L"Reload", kDark},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    coordinator_->settings_controller().SetAppearanceChoice(c.appearance);
    const std::string title = "Menu page " + std::to_string(++n);
    OpenShell(Serve("/menu-" + std::to_string(n), EditingPage(title, c.body)), title);
    // The window's colours have reached the engine.
    ASSERT_TRUE(PumpUntil(
        [&] {
          auto it = engine_->window_colors().find(window_);
          if (it == engine_->window_colors().end()) return false;
          const uint32_t argb = it->second.argb[4];
          const COLORREF backdrop = RGB((argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF);
          return (RelativeLuminance(backdrop) < 0.4) == (c.appearance == 2);
        },
        10000));
    ASSERT_TRUE(ixo_test::SetClipboardText(L"stale"));
    // A field has the keys (for the copy after its select all).
    if (c.body.starts_with("<input")) ClickInPage(InPage());
    std::vector<std::wstring> entries;
    COLORREF background = CLR_INVALID;
    const std::wstring shot = L"page_menu_" + std::to_wstring(n) + L".png";
    ASSERT_EQ(PickFromPageMenu(c.on_element ? InPage() : BelowPage(), c.pick, shot, &entries,
                               &background),
              "");
    EXPECT_EQ(entries, c.entries);
    EXPECT_EQ(background, c.background) << std::hex << "menu background 0x" << background;
    if (std::wstring(c.pick) == L"Select all") {
      Xdotool(L"key ctrl+c");
      EXPECT_TRUE(PumpUntil([&] { return Clipboard() == L"all of the field"; }, 5000))
          << "the field's text was selected: \"" << WideToUtf8(Clipboard()) << "\"";
    } else if (std::wstring(c.pick) == L"Copy link address") {
      EXPECT_TRUE(PumpUntil([&] { return Clipboard() == Utf8ToWide(target); }, 5000));
    }
  }
  coordinator_->settings_controller().SetAppearanceChoice(1);
}

// A link opened in split view shows beside its page in one split, the new
// pane in front, and the sidebar shows the two as one row.
TEST_F(CoordinatorPageMenuTest, ALinkOpenedInSplitViewShowsBesideItsPage) {
  const std::string target = Serve("/beside", EditingPage("Beside page", "<p>beside</p>"));
  const std::string url = Serve(
      "/splitting", EditingPage("Splitting page", "<a id=hit href='" + target + "'>a link</a>"));
  OpenShell(url, "Splitting page");
  const TabId opener = Active().id;
  ASSERT_EQ(PickFromPageMenu(InPage(), L"Open link in split view", L"page_menu_link_split.png"),
            "");
  ASSERT_TRUE(PumpUntil([&] { return Engine().splits.size() == 1; }, 10000)) << "one split";
  const std::vector<TabId> panes = Engine().splits[0].panes;
  ASSERT_EQ(panes.size(), 2u);
  EXPECT_EQ(panes[0], opener);
  const TabId added = panes[1];
  EXPECT_TRUE(PumpUntil([&] { return Active().id == added && Active().title == "Beside page"; },
                        kPageTimeoutMs))
      << "in front: \"" << Active().url << "\"";
  EXPECT_TRUE(PumpUntil(
      [&] {
        for (const SidebarTabRow& row : shell_->hosts()->sidebar_view()->TabRows()) {
          if (row.split >= 0 && row.panes.size() == 2 && row.panes[0].tabId == opener &&
              row.panes[1].tabId == added)
            return true;
        }
        return false;
      },
      10000))
      << "the sidebar shows the split";
  Screenshot(L"page_menu_link_split_open.png");
}

}  // namespace
}  // namespace ixo_client
