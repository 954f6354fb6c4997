// A real download in a shell window the coordinator made over the stand-in
// engine and its headless Chromium: a click on a page's link downloads a file
// the local web server sends slowly; the downloads button plays its cue and
// shows its progress bar; a real click on the button opens the downloads
// popover, which shows the transfer and then the finished file, whose
// show-in-folder button hands the file to the desktop shell. A running
// download is cancelled from its row, and the footer asks the shell for the
// full list. Real clicks through xdotool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "ixo_built_in_coordinator.h"
#include "ixo_downloads_popover.h"
#include "ixo_i18n.h"
#include "ixo_living_downloads.h"
#include "ixo_popover.h"
#include "ixo_json_writer.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_shell_popovers_access.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_window_popovers.h"
#include "ixo_shell_window_press.h"
#include "server/ixo_test_server_client.h"

namespace ixo_client {
namespace {

using ixo_framework::WindowId;

constexpr int kPageTimeoutMs = 40000;

std::string ChromiumAddress() { return BuiltInCoordinator::ChromiumAddress(); }

bool PumpUntil(const std::function<bool()>& done, int ms) {
  const uint64_t end = GetTickCount64() + ms;
  while (!done() && GetTickCount64() < end) ixo_test::PumpMessagesFor(20);
  return done();
}

std::wstring At(POINT p) { return std::to_wstring(p.x) + L" " + std::to_wstring(p.y); }
POINT Middle(const RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

struct ShellCall {
  std::string verb;
  std::wstring path;
};

class CoordinatorDownloadsTest : public ::testing::Test {
 protected:
  static ixo_engine::IxoStandInFramework::Options Engine(const std::wstring& profile) {
    ixo_engine::IxoStandInFramework::Options options = BuiltInCoordinator::HiddenEngineWindows();
    options.chromium_address = ChromiumAddress();
    options.profile_dir = profile;
    return options;
  }

  void SetUp() override {
    ASSERT_FALSE(ChromiumAddress().empty()) << "the area's Chromium is not running";
    ASSERT_TRUE(built_.started());
    ASSERT_TRUE(PassSignInGate(*coordinator_));
    ASSERT_NE(engine_->chromium(), nullptr) << engine_->plain_pages_reason();
    ASSERT_FALSE(engine_->download_folder().empty());
    server_ = &ixo_test::TestServer::Get();
    ASSERT_TRUE(server_->ok());
    server_->Reset();
    engine_->SetShellOpenForTesting([this](const std::string& verb, const std::wstring& path) {
      shell_calls_.push_back({verb, path});
      return true;
    });
  }
  void TearDown() override {
    if (IxoDownloadsPopover* open = IxoDownloadsPopover::Current()) open->Dismiss();
  }

  // A file sent as an attachment, `bytes` long, a piece every `drip_ms`.
  std::string Attachment(const std::string& name, int bytes, int piece, int drip_ms) {
    return server_->HttpUrl(
        "/fixed?len=" + std::to_string(bytes) + "&piece=" + std::to_string(piece) +
        "&drip_ms=" + std::to_string(drip_ms) + "&header=" +
        ixo_test::QueryEscape("Content-Disposition:attachment; filename=" + name));
  }
  // A page that is one big link to `href`.
  std::string LinkPage(const std::string& path, const std::string& title, const std::string& href) {
    server_->SetRoute(path,
                      "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"),
                      "<!doctype html><title>" + title +
                          "</title><style>html,body{margin:0;height:100%;background:#e8f0e8}"
                          "#hit{position:fixed;inset:0;display:block;font-size:40px}</style>"
                          "<a id=hit href=\"" + href + "\">download</a>");
    return server_->HttpUrl(path);
  }

  void OpenShell(const std::string& url, const std::string& title) {
    window_ = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "", url);
    ASSERT_GT(window_, 0);
    ASSERT_TRUE(PumpUntil([&] { return coordinator_->shell_table().FindByKey(window_); }, 5000));
    shell_ = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window_));
    ASSERT_NE(shell_, nullptr);
    hwnd_ = shell_->window_handle();
    SetWindowPos(hwnd_, HWND_TOP, 30, 30, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(hwnd_);
    const auto& tabs = [&]() -> const auto& { return engine_->FindWindow(window_)->tabs; };
    ASSERT_TRUE(PumpUntil([&] { return tabs().size() == 1 && tabs()[0].title == title; },
                          kPageTimeoutMs));
    // Downloads there before the watch's first look start no cue and no living
    // window, so a click must wait for it on a slow machine.
    ASSERT_TRUE(PumpUntil([&] {
      return shell_->download_cue().seen && shell_->living_downloads() != nullptr;
    }, kPageTimeoutMs));
  }

  RECT Content() {
    RECT r{};
    GetWindowRect(engine_->FindWindow(window_)->page, &r);
    return r;
  }
  RECT DownloadsButton() {
    RECT button = shell_->menus()->Layout().downloads;
    MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&button), 2);
    return button;
  }
  // Each click's caller waits for what the click drives.
  void Click(POINT p) {
    ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(p) + L" click 1"));
    ASSERT_TRUE(PointerAt(p)) << "the pointer never reached " << At(p);
  }
  static bool PointerAt(POINT p) {
    return PumpUntil(
        [&] {
          POINT now{};
          GetCursorPos(&now);
          return now.x == p.x && now.y == p.y;
        },
        10000);
  }
  void Save(RECT area, const std::wstring& name) {
    // Nothing of this thread's windows is left to paint.
    ASSERT_TRUE(PumpUntil([] { return !(HIWORD(GetQueueStatus(QS_PAINT)) & QS_PAINT); }, 10000))
        << "the windows never painted before " << name;
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }
  // Above the button on the screen, left edges aligned, both held on the
  // work area of the window's monitor.
  void ExpectAboveItsButton(const RECT& placed, const RECT& anchor) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(hwnd_, MONITOR_DEFAULTTONEAREST), &monitor));
    const RECT work = monitor.rcWork;
    EXPECT_EQ(placed.left, std::min(anchor.left, work.right - (placed.right - placed.left)))
        << "its left edge on the button's";
    if (anchor.top - 8 - (placed.bottom - placed.top) >= work.top) {
      EXPECT_EQ(placed.bottom, anchor.top - 8) << "8 px above the button";
    } else {
      EXPECT_EQ(placed.top, work.top) << "held at the screen's top";
    }
  }
  // The popover's row button on the screen.
  static POINT ButtonOnScreen(IxoDownloadsPopover* popover, int row, int button) {
    RECT r = popover->ButtonRect(row, button);
    MapWindowPoints(popover->Hwnd(), nullptr, reinterpret_cast<POINT*>(&r), 2);
    return Middle(r);
  }
  static const DownloadItem* Named(IxoDownloadsPopover* popover, const std::wstring& name,
                                   int* row = nullptr) {
    if (!popover) return nullptr;
    for (size_t i = 0; i < popover->items().size(); ++i) {
      if (popover->items()[i].name != name) continue;
      if (row) *row = static_cast<int>(i);
      return &popover->items()[i];
    }
    return nullptr;
  }

  // A page of two links side by side, to `left` and to `right`.
  std::string TwoLinkPage(const std::string& path, const std::string& title,
                          const std::string& left, const std::string& right) {
    server_->SetRoute(path,
                      "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"),
                      "<!doctype html><title>" + title +
                          "</title><style>html,body{margin:0;height:100%;background:#e8f0e8}"
                          "a{position:fixed;top:0;bottom:0;width:50%;font-size:40px}"
                          "#l{left:0}#r{right:0;background:#e0e8f0}</style>"
                          "<a id=l href=\"" + left + "\">left</a><a id=r href=\"" + right +
                          "\">right</a>");
    return server_->HttpUrl(path);
  }
  // The living download of the file `name`, or null.
  const LivingDownloadEntry* LivingOf(const std::wstring& name) {
    IxoLivingDownloads* living = shell_->living_downloads();
    if (!living) return nullptr;
    for (const LivingDownloadEntry& entry : living->entries()) {
      if (entry.record.name == name) return &entry;
    }
    return nullptr;
  }
  // The entry's window, shown and on the screen.
  HWND ShownLiving(const std::wstring& name) {
    const LivingDownloadEntry* entry = LivingOf(name);
    if (!entry || !entry->window || !entry->window->Hwnd()) return nullptr;
    return IsWindowVisible(entry->window->Hwnd()) ? entry->window->Hwnd() : nullptr;
  }
  // Button k of the named living download, on the screen.
  POINT LivingButton(const std::wstring& name, int k) {
    const LivingDownloadEntry* entry = LivingOf(name);
    if (!entry || !entry->window) return POINT{-1, -1};
    RECT r = entry->window->ButtonRect(k);
    MapWindowPoints(entry->window->Hwnd(), nullptr, reinterpret_cast<POINT*>(&r), 2);
    return Middle(r);
  }
  std::string EngineTail() {
    std::string text;
    const auto& events = engine_->events();
    for (size_t i = events.size() > 12 ? events.size() - 12 : 0; i < events.size(); ++i)
      text += events[i] + "\n";
    return text;
  }
  // The living downloads as the window's automation state embeds them.
  std::string LivingState() {
    const base::DictValue states = shell_->ComponentStatesJson();
    const base::Value* living = states.Find("livingDownloads");
    std::string text;
    if (!living || !living->GetIfList() || !WriteJson(*living, &text)) return "(missing)";
    return text;
  }

  ixo_test::TempDir profile_;
  BuiltInCoordinator built_{Engine(profile_.path())};
  IxoCoordinator* coordinator_ = &built_.coordinator();
  ixo_engine::IxoStandInFramework* engine_ = &built_.engine();
  ixo_test::TestServer* server_ = nullptr;
  WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;
  HWND hwnd_ = nullptr;
  std::vector<ShellCall> shell_calls_;
};

TEST_F(CoordinatorDownloadsTest, ALinkedFileShowsTheCueAndThePopoverWithProgressThenShowsItsFolder) {
  // 6 MB in pieces of 192 KB every 120 ms: about four seconds.
  constexpr int kBytes = 6 << 20;
  const std::string file = Attachment("report.bin", kBytes, 192 << 10, 120);
  OpenShell(LinkPage("/start", "Downloads start", file), "Downloads start");
  EXPECT_EQ(shell_->download_cue().cues, 0);

  Click(Middle(Content()));
  // The watch sees the new download: the cue runs and the bar fades in.
  ASSERT_TRUE(PumpUntil([&] { return shell_->download_cue().cues == 1; }, kPageTimeoutMs))
      << DownloadCueStateJson(shell_->download_cue()) << EngineTail();
  EXPECT_TRUE(PumpUntil([&] {
    const DownloadCueState& cue = shell_->download_cue();
    return cue.cueTime >= 0.25 && cue.cueTime < 1;
  }, 2000)) << DownloadCueStateJson(shell_->download_cue());
  {
    RECT around = DownloadsButton();
    InflateRect(&around, 40, 24);
    Save(around, L"coordinator_download_cue_running.png");
  }
  EXPECT_TRUE(PumpUntil([&] {
    const DownloadCueState& cue = shell_->download_cue();
    return cue.active && cue.barOpacity >= 1.0 && cue.cueTime < 0;
  }, 4000)) << DownloadCueStateJson(shell_->download_cue());
  EXPECT_TRUE(PumpUntil([&] { return shell_->download_cue().progress > 0.05; }, kPageTimeoutMs));
  RECT button = DownloadsButton();
  RECT around = button;
  InflateRect(&around, 40, 24);
  Save(around, L"coordinator_download_cue.png");

  // A real click on the button opens the popover above it.
  Click(Middle(button));
  ASSERT_TRUE(PumpUntil([&] { return IxoDownloadsPopover::Current() != nullptr; }, 5000));
  IxoDownloadsPopover* popover = IxoDownloadsPopover::Current();
  EXPECT_EQ(popover->window_id(), window_);
  RECT placed{};
  GetWindowRect(popover->Hwnd(), &placed);
  EXPECT_LE(placed.bottom, button.top) << "above the button";
  const DownloadItem* item = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    item = Named(IxoDownloadsPopover::Current(), L"report.bin");
    return item && item->state == "in_progress" && item->received > 0;
  }, kPageTimeoutMs));
  EXPECT_EQ(item->total, kBytes);
  EXPECT_EQ(item->host, L"127.0.0.1");
  Save(placed, L"coordinator_downloads_popover_progress.png");

  // It follows the engine while open: the finished file, still on disk.
  ASSERT_TRUE(PumpUntil([&] {
    item = Named(IxoDownloadsPopover::Current(), L"report.bin");
    return item && item->state == "complete";
  }, kPageTimeoutMs)) << (item ? item->state : "gone");
  EXPECT_TRUE(item->exists);
  EXPECT_EQ(item->received, kBytes);
  EXPECT_TRUE(CanOpenDownload(*item));
  EXPECT_TRUE(PumpUntil([&] { return !shell_->download_cue().active; }, 3000));
  Save(placed, L"coordinator_downloads_popover_complete.png");

  // Its show-in-folder button (the middle one) hands the file to the shell.
  ASSERT_TRUE(ixo_test::WaitUntilShownWhole(popover->Hwnd()));
  int row = -1;
  ASSERT_NE(Named(popover, L"report.bin", &row), nullptr);
  ASSERT_EQ(std::string(DownloadItemButtons(*item)[1].action), "show");
  Click(ButtonOnScreen(popover, row, 1));
  ASSERT_TRUE(PumpUntil([&] { return !shell_calls_.empty(); }, 5000));
  EXPECT_EQ(shell_calls_[0].verb, "show");
  EXPECT_EQ(shell_calls_[0].path, engine_->download_folder() + L"\\report.bin");
  WIN32_FILE_ATTRIBUTE_DATA data{};
  ASSERT_TRUE(GetFileAttributesExW(shell_calls_[0].path.c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ(data.nFileSizeLow, static_cast<DWORD>(kBytes));
  EXPECT_EQ(IxoDownloadsPopover::Current(), popover) << "the popover stays open";
  // A double-click on the row opens the file itself.
  RECT title = popover->RowRect(row);
  MapWindowPoints(popover->Hwnd(), nullptr, reinterpret_cast<POINT*>(&title), 2);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(POINT{title.left + 60, title.top + 14}) +
                                   L" click --repeat 2 --delay 80 1"));
  ASSERT_TRUE(PumpUntil([&] { return shell_calls_.size() == 2; }, 5000));
  EXPECT_EQ(shell_calls_[1].verb, "open");
  EXPECT_EQ(shell_calls_[1].path, shell_calls_[0].path);

  // A second click on the downloads button closes it.
  Click(Middle(button));
  EXPECT_TRUE(PumpUntil([&] { return IxoDownloadsPopover::Current() == nullptr; }, 3000));
}

TEST_F(CoordinatorDownloadsTest, ARunningDownloadIsCancelledFromItsRowAndShownCancelled) {
  // 30 MB at 128 KB every 100 ms: far from done when it is cancelled.
  const std::string file = Attachment("large.bin", 30 << 20, 128 << 10, 100);
  OpenShell(LinkPage("/start-large", "Large start", file), "Large start");
  Click(Middle(Content()));
  ASSERT_TRUE(PumpUntil([&] { return shell_->download_cue().active; }, kPageTimeoutMs));
  Click(Middle(DownloadsButton()));
  ASSERT_TRUE(PumpUntil([&] {
    const DownloadItem* item = Named(IxoDownloadsPopover::Current(), L"large.bin");
    return item && item->received > 0;
  }, kPageTimeoutMs));
  IxoDownloadsPopover* popover = IxoDownloadsPopover::Current();
  int row = -1;
  const DownloadItem* item = Named(popover, L"large.bin", &row);
  ASSERT_NE(item, nullptr);
  const std::vector<DownloadItemButton> buttons = DownloadItemButtons(*item);
  ASSERT_EQ(buttons.size(), 3u);
  ASSERT_EQ(std::string(buttons[2].action), "cancel");
  // Hovering the row shows the transfer text instead of the bar.
  ASSERT_TRUE(ixo_test::WaitUntilShownWhole(popover->Hwnd()));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(ButtonOnScreen(popover, row, 2))));
  EXPECT_TRUE(PumpUntil([&] { return popover->hover_row() == row && popover->hover_button() == 2; },
                        3000));
  RECT placed{};
  GetWindowRect(popover->Hwnd(), &placed);
  Save(placed, L"coordinator_downloads_popover_hovered.png");
  ASSERT_TRUE(ixo_test::RunXdotool(L"click 1"));
  ASSERT_TRUE(PumpUntil([&] {
    const DownloadItem* now = Named(IxoDownloadsPopover::Current(), L"large.bin");
    return now && now->state == "cancelled";
  }, kPageTimeoutMs));
  item = Named(popover, L"large.bin");
  const int32_t large_id = item->id;
  EXPECT_LT(item->received, 30 << 20);
  EXPECT_TRUE(IsDownloadUnavailable(*item));
  ASSERT_TRUE(DownloadStatusKey(*item).has_value());
  EXPECT_STREQ(*DownloadStatusKey(*item), "downloads.item.status.cancelled");
  EXPECT_TRUE(PumpUntil([&] { return !shell_->download_cue().active; }, 3000));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(POINT{placed.left + 4, placed.bottom - 4})));
  ASSERT_TRUE(PointerAt(POINT{placed.left + 4, placed.bottom - 4})) << "the pointer never moved";
  Save(placed, L"coordinator_downloads_popover_cancelled.png");
  // A cancelled file is not there to be shown or opened.
  auto refusals = [&] {
    return std::count_if(engine_->events().begin(), engine_->events().end(),
                         [](const std::string& e) {
                           return e.find("\"refused\"") != std::string::npos &&
                                  e.find("RunDownloadAction") != std::string::npos;
                         });
  };
  const auto refused = refusals();
  engine_->RunDownloadAction(window_, large_id, "show");
  engine_->RunDownloadAction(window_, large_id, "open");
  const auto refused_after = refusals();
  EXPECT_EQ(refused_after, refused + 2);
  EXPECT_TRUE(shell_calls_.empty());

  // The footer closes the popover and asks the shell for the full list.
  Click(Middle([&] {
    RECT footer = popover->FooterButtonRect();
    MapWindowPoints(popover->Hwnd(), nullptr, reinterpret_cast<POINT*>(&footer), 2);
    return footer;
  }()));
  EXPECT_TRUE(PumpUntil([&] { return IxoDownloadsPopover::Current() == nullptr; }, 3000));
  auto* popovers = dynamic_cast<IxoShellPopovers*>(&shell_->menus()->popovers().access());
  ASSERT_NE(popovers, nullptr);
  EXPECT_EQ(popovers->last(), "library downloads");
}

TEST_F(CoordinatorDownloadsTest, LivingDownloadsStackBesideThePageAndGoAFewSecondsAfterTheyEnd) {
  // Both about three seconds long; the second starts while the first runs.
  const std::string first = Attachment("first.bin", 4 << 20, 160 << 10, 110);
  const std::string second = Attachment("second.bin", 4 << 20, 160 << 10, 110);
  OpenShell(TwoLinkPage("/two", "Two downloads", first, second), "Two downloads");
  const RECT content = Content();
  EXPECT_EQ(shell_->living_downloads() ? shell_->living_downloads()->entries().size() : 0u, 0u);

  Click(POINT{content.left + 80, (content.top + content.bottom) / 2});
  ASSERT_TRUE(PumpUntil([&] { return ShownLiving(L"first.bin") != nullptr; }, kPageTimeoutMs))
      << LivingState() << EngineTail();
  const HWND firstWindow = ShownLiving(L"first.bin");
  IxoLivingDownload* view = LivingOf(L"first.bin")->window.get();
  const int dpi = view->dpi();
  auto px = [dpi](int dip) { return MulDiv(dip, dpi, 96); };
  RECT a{};
  GetWindowRect(firstWindow, &a);
  // 320 x 64 at the bottom right of the page, 16 in from both edges.
  EXPECT_EQ(a.right - a.left, px(320));
  EXPECT_EQ(a.bottom - a.top, px(64));
  EXPECT_EQ(a.right, content.right - px(16));
  EXPECT_EQ(a.bottom, content.bottom - px(16));
  // It runs: one cancel button carrying the ring, and no deadline.
  ASSERT_EQ(view->buttons().size(), 1u);
  EXPECT_STREQ(view->buttons()[0].verb, "cancel");
  EXPECT_EQ(LivingOf(L"first.bin")->deadline, 0u);
  EXPECT_FALSE(view->acrylic()) << "Wine has no acrylic backdrop";

  Click(POINT{content.right - 80, content.top + 60});
  ASSERT_TRUE(PumpUntil([&] { return ShownLiving(L"second.bin") != nullptr; }, kPageTimeoutMs))
      << LivingState();
  // The newer one is lowest; the older one moves up above it, 8 apart.
  RECT b{};
  GetWindowRect(ShownLiving(L"second.bin"), &b);
  GetWindowRect(firstWindow, &a);
  EXPECT_EQ(b.bottom, content.bottom - px(16));
  EXPECT_EQ(b.right, content.right - px(16));
  EXPECT_EQ(a.bottom, b.top - px(8)) << LivingState();
  EXPECT_EQ(a.left, b.left);
  // The window's automation state names both, in the order they came.
  const std::string state = LivingState();
  ASSERT_NE(state.find("first.bin"), std::string::npos) << state;
  EXPECT_LT(state.find("first.bin"), state.find("second.bin")) << state;
  ASSERT_TRUE(PumpUntil([&] {
    const LivingDownloadEntry* e = LivingOf(L"first.bin");
    return e && e->record.received > 0;
  }, kPageTimeoutMs));
  Save(RECT{a.left - 8, a.top - 8, b.right + 8, b.bottom + 8}, L"coordinator_living_downloads.png");

  // Finished, each keeps its window for about three seconds, then it goes.
  ASSERT_TRUE(PumpUntil([&] {
    const LivingDownloadEntry* e = LivingOf(L"first.bin");
    return e && e->record.state == "complete";
  }, kPageTimeoutMs)) << LivingState();
  const LivingDownloadEntry* done = LivingOf(L"first.bin");
  ASSERT_NE(done->deadline, 0u);
  const uint64_t left = done->deadline - IxoLivingDownloads::Now();
  EXPECT_GT(left, 2000u);
  EXPECT_LE(left, IxoLivingDownloads::kLingerMs);
  ASSERT_NE(done->window, nullptr);
  EXPECT_STREQ(done->window->buttons()[1].verb, "show");
  GetWindowRect(firstWindow, &a);
  // On the screen over the page: the window's own surface beside its icon.
  const COLORREF fill = done->window->palette().popupBackground;
  const uint32_t surface = (GetRValue(fill) << 16) | (GetGValue(fill) << 8) | GetBValue(fill);
  const RECT beside{a.left + px(6), (a.top + a.bottom) / 2, a.left + px(6) + 1,
                    (a.top + a.bottom) / 2 + 1};
  EXPECT_TRUE(PumpUntil([&] {
    const std::vector<uint32_t> p = ixo_test::ScreenAreaPixels(beside);
    return !p.empty() && p[0] == surface;
  }, kPageTimeoutMs)) << "the window's surface never reached the screen";
  Save(a, L"coordinator_living_download_complete.png");
  const uint64_t finished = GetTickCount64();
  ASSERT_TRUE(PumpUntil([&] { return LivingOf(L"first.bin") == nullptr; }, 6000))
      << LivingState();
  EXPECT_GE(GetTickCount64() - finished, 2000u);
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(firstWindow); }, 2000)) << "destroyed too";
  // The second, now alone, drops to the bottom before it goes too.
  ASSERT_TRUE(PumpUntil([&] { return LivingOf(L"second.bin") == nullptr; }, kPageTimeoutMs))
      << LivingState();
  EXPECT_TRUE(PumpUntil([&] { return !shell_->living_downloads()->timer_running(); }, 2000))
      << "the timer stops with the last window";
  EXPECT_EQ(LivingState(), "[]");
}

// Each window watches its own browser: a file fetched in a second window gets
// its living window at that window's page, and the first window shows none.
TEST_F(CoordinatorDownloadsTest, ADownloadInASecondWindowLivesAtThatWindowsPageAlone) {
  const std::string file = Attachment("second-window.bin", 4 << 20, 160 << 10, 110);
  OpenShell(LinkPage("/first", "First window", server_->HttpUrl("/first")), "First window");
  IxoShellWindow* const first = shell_;
  const HWND firstHwnd = hwnd_;
  ASSERT_NE(first->living_downloads(), nullptr);

  window_ = engine_->OpenWindowForTesting(ixo_framework::kUser, "Default", "",
                                          LinkPage("/second", "Second window", file));
  ASSERT_GT(window_, 0);
  ASSERT_TRUE(PumpUntil([&] { return coordinator_->shell_table().FindByKey(window_); }, 5000));
  shell_ = dynamic_cast<IxoShellWindow*>(coordinator_->shell_table().FindByKey(window_));
  ASSERT_NE(shell_, nullptr);
  ASSERT_NE(shell_, first);
  hwnd_ = shell_->window_handle();
  SetWindowPos(hwnd_, HWND_TOP, 180, 110, 980, 640, SWP_SHOWWINDOW);
  SetForegroundWindow(hwnd_);
  const auto& tabs = [&]() -> const auto& { return engine_->FindWindow(window_)->tabs; };
  ASSERT_TRUE(PumpUntil([&] { return tabs().size() == 1 && tabs()[0].title == "Second window"; },
                        kPageTimeoutMs));
  ASSERT_TRUE(PumpUntil([&] {
    return shell_->download_cue().seen && shell_->living_downloads() != nullptr;
  }, kPageTimeoutMs));
  ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == hwnd_; }, 10000));

  const RECT content = Content();
  Click(Middle(content));
  ASSERT_TRUE(PumpUntil([&] { return ShownLiving(L"second-window.bin") != nullptr; },
                        kPageTimeoutMs))
      << LivingState() << EngineTail();
  const HWND card = ShownLiving(L"second-window.bin");
  const int dpi = LivingOf(L"second-window.bin")->window->dpi();
  auto px = [dpi](int dip) { return MulDiv(dip, dpi, 96); };
  RECT r{};
  GetWindowRect(card, &r);
  EXPECT_EQ(r.right, content.right - px(16)) << "at the second window's page";
  EXPECT_EQ(r.bottom, content.bottom - px(16));
  EXPECT_EQ(GetWindow(card, GW_OWNER), hwnd_) << "owned by the window it was fetched in";

  // The first window keeps watching its own browser all the while.
  ASSERT_TRUE(PumpUntil([&] {
    const LivingDownloadEntry* e = LivingOf(L"second-window.bin");
    return e && e->record.state == "complete";
  }, kPageTimeoutMs)) << LivingState();
  ASSERT_TRUE(IsWindowVisible(firstHwnd));
  EXPECT_TRUE(first->living_downloads()->entries().empty())
      << "the first window shows the second one's download";
  Save(RECT{r.left - 8, r.top - 8, r.right + 8, r.bottom + 8},
       L"coordinator_living_download_second_window.png");
}

// A regular window showing an incognito Space watches that Space's browser,
// and its living window takes the colours of the Space shown.
TEST_F(CoordinatorDownloadsTest, ADownloadInAnIncognitoSpaceLivesInThatSpacesColours) {
  const std::string file = Attachment("private.bin", 4 << 20, 160 << 10, 110);
  OpenShell(LinkPage("/regular", "Regular page", server_->HttpUrl("/regular")), "Regular page");
  const WindowId regular = window_;
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+alt+n"));
  ASSERT_TRUE(PumpUntil([&] {
    const WindowId shown = shell_->ActiveBrowserId();
    return shell_->IsIncognito() && shown > 0 && shown != regular;
  }, 10000)) << "the window showing a new incognito Space";
  window_ = shell_->ActiveBrowserId();
  engine_->NavigateWindow(window_, LinkPage("/private", "Private page", file).c_str());
  const auto& tabs = [&]() -> const auto& { return engine_->FindWindow(window_)->tabs; };
  ASSERT_TRUE(PumpUntil([&] { return !tabs().empty() && tabs()[0].title == "Private page"; },
                        kPageTimeoutMs));
  // The switch slides the Space's page in; it is clicked once it stands in the window.
  ASSERT_TRUE(PumpUntil([&] {
    RECT page = Content(), frame{}, both{};
    GetWindowRect(hwnd_, &frame);
    return IntersectRect(&both, &page, &frame) && EqualRect(&both, &page);
  }, kPageTimeoutMs)) << "the incognito Space's page never stood in the window";

  const RECT content = Content();
  Click(Middle(content));
  ASSERT_TRUE(PumpUntil([&] { return ShownLiving(L"private.bin") != nullptr; }, kPageTimeoutMs))
      << LivingState() << EngineTail();
  IxoLivingDownload* view = LivingOf(L"private.bin")->window.get();
  const int dpi = view->dpi();
  RECT r{};
  GetWindowRect(view->Hwnd(), &r);
  EXPECT_EQ(r.right, content.right - MulDiv(16, dpi, 96));
  EXPECT_EQ(r.bottom, content.bottom - MulDiv(16, dpi, 96));
  // The incognito Space's palette, not the one of the regular Space.
  IxoPalette shown{};
  shell_->CurrentPalette(&shown);
  EXPECT_TRUE(shown.dark) << "the incognito Space paints dark";
  EXPECT_EQ(view->palette().dark, shown.dark);
  EXPECT_EQ(view->palette().popupBackground, shown.popupBackground);
  const COLORREF fill = shown.popupBackground;
  const uint32_t surface = (GetRValue(fill) << 16) | (GetGValue(fill) << 8) | GetBValue(fill);
  const RECT beside{r.left + MulDiv(6, dpi, 96), (r.top + r.bottom) / 2,
                    r.left + MulDiv(6, dpi, 96) + 1, (r.top + r.bottom) / 2 + 1};
  EXPECT_TRUE(PumpUntil([&] {
    const std::vector<uint32_t> p = ixo_test::ScreenAreaPixels(beside);
    return !p.empty() && p[0] == surface;
  }, kPageTimeoutMs)) << "the incognito surface never reached the screen";
  Save(RECT{r.left - 8, r.top - 8, r.right + 8, r.bottom + 8},
       L"coordinator_living_download_incognito_space.png");
}

TEST_F(CoordinatorDownloadsTest, ALivingDownloadsButtonsCancelShowAndDismissByRealClicks) {
  const std::string slow = Attachment("slow.bin", 30 << 20, 128 << 10, 100);
  const std::string quick = Attachment("quick.bin", 3 << 20, 192 << 10, 60);
  OpenShell(TwoLinkPage("/buttons", "Living buttons", slow, quick), "Living buttons");
  const RECT content = Content();

  // The running download's ring button cancels it and takes its window away.
  Click(POINT{content.left + 80, (content.top + content.bottom) / 2});
  ASSERT_TRUE(PumpUntil([&] {
    const LivingDownloadEntry* e = LivingOf(L"slow.bin");
    return ShownLiving(L"slow.bin") && e->record.received > 0;
  }, kPageTimeoutMs)) << LivingState();
  const int32_t slowId = LivingOf(L"slow.bin")->record.id;
  const HWND slowWindow = ShownLiving(L"slow.bin");
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(LivingButton(L"slow.bin", 0))));
  EXPECT_TRUE(PumpUntil([&] { return LivingOf(L"slow.bin")->hovered; }, 3000));
  {
    RECT r{};
    GetWindowRect(slowWindow, &r);
    Save(r, L"coordinator_living_download_hovered.png");
  }
  ASSERT_TRUE(ixo_test::RunXdotool(L"click 1"));
  ASSERT_TRUE(PumpUntil([&] { return LivingOf(L"slow.bin") == nullptr; }, 3000)) << LivingState();
  EXPECT_FALSE(IsWindowVisible(slowWindow));
  ASSERT_TRUE(PumpUntil([&] {
    for (const DownloadItem& d : ParseDownloadItems(engine_->DownloadsJson(window_))) {
      if (d.id == slowId) return d.state == "cancelled";
    }
    return false;
  }, kPageTimeoutMs)) << "the engine cancelled it";

  // A finished download's show button hands the file to the desktop shell;
  // the pointer on it holds the window, and its dismiss button closes it.
  Click(POINT{content.right - 80, content.top + 60});
  ASSERT_TRUE(PumpUntil([&] { return ShownLiving(L"quick.bin") != nullptr; }, kPageTimeoutMs));
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + At(LivingButton(L"quick.bin", 0))));
  ASSERT_TRUE(PumpUntil([&] {
    const LivingDownloadEntry* e = LivingOf(L"quick.bin");
    return e && e->record.state == "complete" && e->window && e->window->buttons().size() == 3;
  }, kPageTimeoutMs)) << LivingState();
  EXPECT_TRUE(LivingOf(L"quick.bin")->hovered);
  EXPECT_EQ(LivingOf(L"quick.bin")->deadline, 0u) << "no deadline while the pointer is on it";
  const HWND quickWindow = ShownLiving(L"quick.bin");
  Click(LivingButton(L"quick.bin", 1));
  ASSERT_TRUE(PumpUntil([&] { return !shell_calls_.empty(); }, 5000));
  EXPECT_EQ(shell_calls_[0].verb, "show");
  EXPECT_EQ(shell_calls_[0].path, engine_->download_folder() + L"\\quick.bin");
  // Showing is handled; a close it caused would have been posted by now.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_NE(LivingOf(L"quick.bin"), nullptr) << "showing keeps the window";
  Click(LivingButton(L"quick.bin", 2));
  EXPECT_TRUE(PumpUntil([&] { return LivingOf(L"quick.bin") == nullptr; }, 3000)) << LivingState();
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(quickWindow); }, 2000));
  // Dismissing leaves the download in the engine's list.
  bool listed = false;
  for (const DownloadItem& d : ParseDownloadItems(engine_->DownloadsJson(window_))) {
    listed = listed || d.name == L"quick.bin";
  }
  EXPECT_TRUE(listed);

  // Another one, under the pointer so it stays: once the engine drops it
  // from its list, its living window closes.
  const int32_t lastId = shell_->living_downloads()->entries().empty()
                             ? -1
                             : shell_->living_downloads()->entries().back().record.id;
  Click(POINT{content.right - 80, content.top + 60});
  const LivingDownloadEntry* again = nullptr;
  ASSERT_TRUE(PumpUntil([&] {
    const auto& entries = shell_->living_downloads()->entries();
    again = entries.empty() || entries.back().record.id <= lastId ? nullptr : &entries.back();
    return again && again->record.state == "complete" && again->window &&
           IsWindowVisible(again->window->Hwnd());
  }, kPageTimeoutMs)) << LivingState();
  const int32_t againId = again->record.id;
  const HWND againWindow = again->window->Hwnd();
  engine_->RunDownloadAction(window_, againId, "remove");
  EXPECT_TRUE(PumpUntil([&] { return shell_->living_downloads()->WindowOf(againId) == nullptr &&
                                     shell_->living_downloads()->entries().empty(); }, 3000))
      << LivingState();
  EXPECT_FALSE(IsWindowVisible(againWindow));
  EXPECT_TRUE(PumpUntil([&] { return !IsWindow(againWindow); }, 2000));
}

TEST_F(CoordinatorDownloadsTest, WithoutADownloadsButtonThePopoverOpensAtTheAppMenu) {
  coordinator_->settings_controller().shell_preferences().SetBottomBarShows(kBottomBarDownloads, false);
  OpenShell(LinkPage("/plain", "No button", "#"), "No button");
  shell_->RefreshLayout();
  const IxoShellLayout layout = shell_->menus()->Layout();
  ASSERT_GE(layout.downloads.left, layout.downloads.right) << "this layout has no downloads button";
  RECT menu = layout.appMenu;
  ASSERT_LT(menu.left, menu.right);
  MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&menu), 2);

  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+j"));
  ASSERT_TRUE(PumpUntil([&] { return IxoDownloadsPopover::Current() != nullptr; }, 5000));
  RECT placed{};
  GetWindowRect(IxoDownloadsPopover::Current()->Hwnd(), &placed);
  // Above the menu button and held on the screen, aligned to its left edge;
  // not at the window's corner.
  EXPECT_NEAR(placed.left, menu.left, 2);
  EXPECT_LE(placed.top, menu.top);
  Save(placed, L"coordinator_downloads_popover_at_menu.png");
}

// Ctrl+J in each layout opens the popover above its button, left edges
// aligned and held on the screen, where the X server shows it: the sidebar's
// button at the bottom, or the menu button when the tabs run across the top.
TEST_F(CoordinatorDownloadsTest, CtrlJOpensThePopoverAboveItsButtonInEveryLayout) {
  const struct {
    const char* what;
    IxoShellLayoutMode mode;
    const wchar_t* shot;
  } cases[] = {
      {"performance", kIxoShellLayoutPerformance, L"downloads_popover_performance.png"},
      {"balanced", kIxoShellLayoutBalanced, L"downloads_popover_balanced.png"},
      {"comfortable", kIxoShellLayoutComfortable, L"downloads_popover_comfortable.png"},
  };
  OpenShell(LinkPage("/layouts", "Layouts", "#"), "Layouts");
  // Away from the screen's corner, as a user's window is.
  SetWindowPos(hwnd_, nullptr, 24, 40, 966, 640, SWP_NOZORDER);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    coordinator_->settings_controller().shell_preferences().SetLayoutMode(c.mode);
    ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == c.mode; }, 3000));
    shell_->RefreshLayout();
    SetForegroundWindow(hwnd_);
    ASSERT_TRUE(PumpUntil([&] { return GetForegroundWindow() == hwnd_; }, 3000));
    const IxoShellLayout layout = shell_->menus()->Layout();
    const bool hasButton = layout.downloads.left < layout.downloads.right;
    RECT anchor = hasButton ? layout.downloads : layout.appMenu;
    ASSERT_LT(anchor.left, anchor.right);
    MapWindowPoints(hwnd_, nullptr, reinterpret_cast<POINT*>(&anchor), 2);
    RECT frame{};
    GetWindowRect(hwnd_, &frame);

    ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+j"));
    ASSERT_TRUE(PumpUntil([&] { return IxoDownloadsPopover::Current() != nullptr; }, 5000));
    IxoDownloadsPopover* popover = IxoDownloadsPopover::Current();
    RECT placed{};
    GetWindowRect(popover->Hwnd(), &placed);
    ExpectAboveItsButton(placed, anchor);
    // The X server's picture: the popover's surface is where Windows says it is.
    RECT area{};
    UnionRect(&area, &frame, &placed);
    const std::wstring shot = ixo_test::ExeDir() + L"\\" + c.shot;
    const POINT inside{(placed.right - area.left) - 12, (placed.bottom - area.top) - 6};
    const COLORREF surface = popover->palette().surface;
    PumpUntil([&] {
      return ixo_test::SaveXScreenAreaPng(area, shot) &&
             ixo_test::PngPixel(shot, inside.x, inside.y) == surface;
    }, 3000);
    EXPECT_EQ(ixo_test::PngPixel(shot, inside.x, inside.y), surface);
    popover->Dismiss();
    ASSERT_TRUE(PumpUntil([&] { return IxoDownloadsPopover::Current() == nullptr; }, 3000));
    // A chord right after the close is the close's own and reopens nothing.
    ASSERT_TRUE(PumpUntil([&] { return !WasPopoverJustDismissed(hwnd_, 300); }, 3000));
  }
}


// With the sidebar hidden, a real click on the downloads button of the
// floating sidebar opens the popover above that button, left edges aligned,
// not where the button would sit in the window.
TEST_F(CoordinatorDownloadsTest, TheFloatingSidebarsButtonOpensThePopoverAboveItself) {
  coordinator_->settings_controller().shell_preferences().SetBottomBarShows(kBottomBarDownloads, true);
  OpenShell(LinkPage("/floating", "Floating", "#"), "Floating");
  SetWindowPos(hwnd_, nullptr, 24, 40, 966, 640, SWP_NOZORDER);
  coordinator_->settings_controller().shell_preferences().SetLayoutMode(kIxoShellLayoutPerformance);
  ASSERT_TRUE(PumpUntil([&] { return shell_->layout_mode() == kIxoShellLayoutPerformance; }, 3000));
  IxoShellWindowHosts* hosts = shell_->hosts();
  ASSERT_NE(hosts, nullptr);
  hosts->SetSidebarHidden(true);
  // An owned popup holds the panel out against its own timers.
  HWND holder = CreateWindowExW(WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, L"STATIC", L"", WS_POPUP, 0,
                                0, 8, 8, hwnd_, nullptr, nullptr, nullptr);
  ASSERT_NE(holder, nullptr);
  ShowWindow(holder, SW_SHOWNOACTIVATE);
  hosts->floating().SetRevealed(true, false);
  hosts->floating().HoldForPopup(holder);
  HWND panel = hosts->floating().window();
  ASSERT_NE(panel, nullptr);
  ASSERT_TRUE(PumpUntil([&] { return IsWindowVisible(panel) != FALSE; }, 3000));
  RECT button = hosts->FloatingLayout().downloads;
  ASSERT_LT(button.left, button.right) << "the floating sidebar shows no downloads button";
  MapWindowPoints(panel, nullptr, reinterpret_cast<POINT*>(&button), 2);
  POINT panelOrigin{0, 0}, windowOrigin{0, 0};
  ClientToScreen(panel, &panelOrigin);
  ClientToScreen(hwnd_, &windowOrigin);
  ASSERT_TRUE(panelOrigin.x != windowOrigin.x || panelOrigin.y != windowOrigin.y)
      << "the panel lies on the window's own origin";

  Click(Middle(button));
  ASSERT_TRUE(PumpUntil([&] { return IxoDownloadsPopover::Current() != nullptr; }, 5000))
      << "the click on the panel's button opened no popover";
  IxoDownloadsPopover* popover = IxoDownloadsPopover::Current();
  RECT placed{};
  GetWindowRect(popover->Hwnd(), &placed);
  ExpectAboveItsButton(placed, button);
  RECT area{};
  RECT frame{};
  GetWindowRect(hwnd_, &frame);
  UnionRect(&area, &frame, &placed);
  Save(area, L"coordinator_downloads_popover_floating.png");
  popover->Dismiss();
  ASSERT_TRUE(PumpUntil([&] { return IxoDownloadsPopover::Current() == nullptr; }, 3000));
  hosts->floating().HoldForPopup(nullptr);
  DestroyWindow(holder);
  hosts->SetSidebarHidden(false);
}

}  // namespace
}  // namespace ixo_client
