#include "ixo_window.h"

#include "ixo_theme_watcher.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ixo_client {
namespace {

// Records what reaches the virtual handlers, and paints a fixed colour.
class RecordingWindow : public IxoWindow {
 public:
  ~RecordingWindow() override {
    if (destroyedFlag) *destroyedFlag += 1;
    Destroy();
  }

  void Paint(HDC dc, const RECT& dirty) override {
    ++paints;
    lastDirty = dirty;
    HBRUSH brush = CreateSolidBrush(paintColour);
    RECT client{};
    GetClientRect(Hwnd(), &client);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
  }
  LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override {
    log.push_back(message);
    if (message == swallow) {
      *handled = true;
      return 77;
    }
    return IxoWindow::OnMessage(message, wParam, lParam, handled);
  }
  void OnCreated() override { createdDpi = dpi(); }
  void OnSize(int width, int height) override {
    sizes.push_back({width, height});
    sizeScales.push_back(Scale(10));
  }
  void OnDpiChanged(int oldDpi) override { dpiChanges.push_back(oldDpi); }
  void OnHoverChanged(int newIndex, int oldIndex) override {
    hovers.push_back({newIndex, oldIndex});
  }
  void OnLButtonDown(int hit, POINT) override { downs.push_back(hit); }
  void OnLButtonUp(int hit, POINT) override { ups.push_back(hit); }
  void OnEscape() override { ++escapes; }
  void OnTimerFired(UINT_PTR id) override { timers.push_back(id); }
  void OnCaptureLost() override { ++captureLost; }
  void OnDestroy() override { onDestroyHadHandle = Hwnd() != nullptr; }

  std::vector<UINT> log;
  UINT swallow = 0;
  int paints = 0;
  RECT lastDirty{};
  COLORREF paintColour = RGB(10, 20, 30);
  int createdDpi = 0;
  std::vector<std::pair<int, int>> sizes;
  std::vector<int> sizeScales;
  std::vector<int> dpiChanges;
  std::vector<std::pair<int, int>> hovers;
  std::vector<int> downs;
  std::vector<int> ups;
  int escapes = 0;
  std::vector<UINT_PTR> timers;
  int captureLost = 0;
  bool onDestroyHadHandle = false;
  int* destroyedFlag = nullptr;
};

WindowClassSpec Spec() {
  WindowClassSpec spec;
  spec.className = L"IxoTestWindow";
  spec.cursor = IDC_ARROW;
  return spec;
}

HWND CreatePopup(IxoWindow* window, int w = 200, int h = 120, HWND owner = nullptr) {
  const RECT rect{40, 40, 40 + w, 40 + h};
  return window->Create(Spec(), 0, WS_POPUP, rect, owner, L"test");
}

void PumpMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

TEST(IxoWindowTest, CreateWithoutClassNameFailsAndStaysUnlisted) {
  RecordingWindow window;
  WindowClassSpec spec;
  const RECT rect{0, 0, 10, 10};
  EXPECT_EQ(window.Create(spec, 0, WS_POPUP, rect, nullptr, nullptr), nullptr);
  EXPECT_EQ(window.Hwnd(), nullptr);
  EXPECT_FALSE(window.watched());
  EXPECT_FALSE(ThemeWatcher::Get().HasWindow(&window));
}

TEST(IxoWindowTest, CreatedWindowIsBoundListedAndTornDownInOrder) {
  RecordingWindow window;
  HWND hwnd = CreatePopup(&window);
  ASSERT_NE(hwnd, nullptr);
  EXPECT_EQ(window.Hwnd(), hwnd);
  EXPECT_EQ(GetWindowLongPtrW(hwnd, GWLP_USERDATA), reinterpret_cast<LONG_PTR>(&window));
  EXPECT_TRUE(ThemeWatcher::Get().HasWindow(&window));
  EXPECT_EQ(window.createdDpi, 96);
  // Messages that arrived during CreateWindowExW already reached the object.
  EXPECT_FALSE(window.log.empty());
  window.Destroy();
  EXPECT_TRUE(window.onDestroyHadHandle);
  EXPECT_EQ(window.Hwnd(), nullptr);
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(ThemeWatcher::Get().HasWindow(&window));
  // A torn-down object can be created again.
  ASSERT_NE(CreatePopup(&window), nullptr);
  window.Destroy();
}

TEST(IxoWindowTest, OnMessageSeesMessagesFirstAndHandledStopsTheBase) {
  RecordingWindow window;
  ASSERT_NE(CreatePopup(&window), nullptr);
  window.swallow = WM_KEYDOWN;
  EXPECT_EQ(SendMessageW(window.Hwnd(), WM_KEYDOWN, VK_ESCAPE, 0), 77);
  EXPECT_EQ(window.escapes, 0);
  window.swallow = 0;
  EXPECT_EQ(SendMessageW(window.Hwnd(), WM_KEYDOWN, VK_ESCAPE, 0), 0);
  EXPECT_EQ(window.escapes, 1);
  EXPECT_EQ(window.log.back(), static_cast<UINT>(WM_KEYDOWN));
  EXPECT_EQ(SendMessageW(window.Hwnd(), WM_ERASEBKGND, 0, 0), 1);
  EXPECT_EQ(SendMessageW(window.Hwnd(), WM_GETDLGCODE, 0, 0), 0x85);
  window.Destroy();
}

TEST(IxoWindowTest, MouseButtonsReportTheHitIndexOfSignedPoints) {
  RecordingWindow window;
  ASSERT_NE(CreatePopup(&window), nullptr);
  window.AddHitRect(RECT{0, 0, 50, 50}, 1, L"a", 1, false, true, false);
  SendMessageW(window.Hwnd(), WM_LBUTTONDOWN, 0, MAKELPARAM(10, 10));
  // (-5, 10) must not be read as x = 65531.
  SendMessageW(window.Hwnd(), WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(-5), 10));
  ASSERT_EQ(window.downs.size(), 1u);
  EXPECT_EQ(window.downs[0], 0);
  ASSERT_EQ(window.ups.size(), 1u);
  EXPECT_EQ(window.ups[0], -1);
  window.Destroy();
}

TEST(IxoWindowTest, DeleteOnDestroyDeletesExactlyOnceAfterTeardown) {
  int deletions = 0;
  auto* window = new RecordingWindow();
  window->destroyedFlag = &deletions;
  HWND hwnd = CreatePopup(window);
  ASSERT_NE(hwnd, nullptr);
  window->deleteOnDestroy = true;
  DestroyWindow(hwnd);
  EXPECT_EQ(deletions, 1);
  EXPECT_FALSE(IsWindow(hwnd));
}

// A window class whose destructor does not destroy the window first, so the
// base destructor meets a live window.
class CarelessWindow : public IxoWindow {
 public:
  void Paint(HDC, const RECT&) override {}
};

TEST(IxoWindowTest, BaseDestructorWithLiveWindowUnbindsAndDestroysIt) {
  auto* window = new CarelessWindow();
  HWND hwnd = CreatePopup(window);
  ASSERT_NE(hwnd, nullptr);
  delete window;
  EXPECT_FALSE(IsWindow(hwnd));
  EXPECT_FALSE(ThemeWatcher::Get().HasWindow(window));
}

TEST(IxoWindowTest, OwnerDpiIsTakenBeforeTheFirstMessage) {
  RecordingWindow owner;
  ASSERT_NE(CreatePopup(&owner), nullptr);
  // Wine has system DPI only, so the owner reports 96: the owned window
  // follows it from its first WM_SIZE on.
  RecordingWindow owned;
  ASSERT_NE(CreatePopup(&owned, 100, 80, owner.Hwnd()), nullptr);
  ASSERT_FALSE(owned.sizeScales.empty());
  EXPECT_EQ(owned.sizeScales.front(), MulDiv(10, GetDpiForWindow(owner.Hwnd()), 96));
  owned.Destroy();
  owner.Destroy();
}

TEST(IxoWindowTest, DpiChangeScalesDropsFontsAndBufferAndMoves) {
  RecordingWindow window;
  ASSERT_NE(CreatePopup(&window), nullptr);
  UpdateWindow(window.Hwnd());
  ShowWindow(window.Hwnd(), SW_SHOWNA);
  UpdateWindow(window.Hwnd());
  RECT suggested{100, 100, 400, 280};
  SendMessageW(window.Hwnd(), WM_DPICHANGED, MAKEWPARAM(144, 144),
               reinterpret_cast<LPARAM>(&suggested));
  EXPECT_EQ(window.dpi(), 144);
  EXPECT_EQ(window.Scale(10), 15);
  ASSERT_EQ(window.dpiChanges.size(), 1u);
  EXPECT_EQ(window.dpiChanges[0], 96);
  EXPECT_EQ(window.back_buffer_pixels(), nullptr);
  EXPECT_EQ(window.fonts().dpi(), 144);
  RECT placed{};
  GetWindowRect(window.Hwnd(), &placed);
  EXPECT_EQ(placed.left, 100);
  EXPECT_EQ(placed.right - placed.left, 300);

  // A zero DPI keeps the old one but still runs the rest.
  SendMessageW(window.Hwnd(), WM_DPICHANGED, 0, 0);
  EXPECT_EQ(window.dpi(), 144);
  ASSERT_EQ(window.dpiChanges.size(), 2u);
  EXPECT_EQ(window.dpiChanges[1], 144);
  window.Destroy();
}

TEST(IxoWindowTest, PaintGoesThroughTheBufferWithOpaqueAlpha) {
  RecordingWindow window;
  ASSERT_NE(CreatePopup(&window, 60, 40), nullptr);
  ShowWindow(window.Hwnd(), SW_SHOWNA);
  window.Invalidate();
  UpdateWindow(window.Hwnd());
  ASSERT_GT(window.paints, 0);
  ASSERT_NE(window.back_buffer_pixels(), nullptr);
  ASSERT_EQ(window.back_buffer_width(), 60);
  ASSERT_EQ(window.back_buffer_height(), 40);
  // GDI leaves alpha 0; the paint path forces it to 255. BGRA: 0xAARRGGBB.
  const uint32_t pixel = window.back_buffer_pixels()[20 * 60 + 30];
  EXPECT_EQ(pixel, 0xFF0A141Eu);
  window.Destroy();
}

TEST(IxoWindowTest, BackBufferOnlyGrows) {
  RecordingWindow window;
  ASSERT_NE(CreatePopup(&window, 80, 60), nullptr);
  ShowWindow(window.Hwnd(), SW_SHOWNA);
  UpdateWindow(window.Hwnd());
  ASSERT_EQ(window.back_buffer_width(), 80);
  const uint32_t* first = window.back_buffer_pixels();
  SetWindowPos(window.Hwnd(), nullptr, 0, 0, 50, 30, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  window.Invalidate();
  UpdateWindow(window.Hwnd());
  EXPECT_EQ(window.back_buffer_pixels(), first);
  EXPECT_EQ(window.back_buffer_width(), 80);
  EXPECT_EQ(window.back_buffer_height(), 60);
  SetWindowPos(window.Hwnd(), nullptr, 0, 0, 80, 61, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  window.Invalidate();
  UpdateWindow(window.Hwnd());
  EXPECT_EQ(window.back_buffer_width(), 80);
  EXPECT_EQ(window.back_buffer_height(), 61);
  window.Destroy();
}

TEST(IxoWindowTest, ScrollContentRefusesWhatTheBufferCannotCover) {
  RecordingWindow window;
  ASSERT_NE(CreatePopup(&window, 80, 60), nullptr);
  const RECT area{0, 0, 80, 60};
  EXPECT_FALSE(window.ScrollContent(area, 10));  // No buffer yet.
  ShowWindow(window.Hwnd(), SW_SHOWNA);
  UpdateWindow(window.Hwnd());
  EXPECT_FALSE(window.ScrollContent(area, 0));
  EXPECT_FALSE(window.ScrollContent(area, 60));
  EXPECT_FALSE(window.ScrollContent(area, -60));
  EXPECT_FALSE(window.ScrollContent(RECT{10, 0, 10, 60}, 5));
  EXPECT_TRUE(window.ScrollContent(area, 59));
  window.Destroy();
}

TEST(IxoWindowTest, TimerIdsStartAt1536AndAreReusedAfterRelease) {
  RecordingWindow window;
  ASSERT_NE(CreatePopup(&window), nullptr);
  auto first = std::make_unique<WindowTimer>(&window);
  WindowTimer second(&window);
  EXPECT_EQ(first->id(), 1536u);
  EXPECT_EQ(second.id(), 1537u);
  first.reset();
  WindowTimer third(&window);
  EXPECT_EQ(third.id(), 1536u);
  WindowTimer fourth(&window);
  EXPECT_EQ(fourth.id(), 1538u);
  // Move assignment frees the target's own id and takes the source's.
  fourth = std::move(third);
  EXPECT_EQ(fourth.id(), 1536u);
  EXPECT_EQ(third.id(), 0u);
  WindowTimer fifth(&window);
  EXPECT_EQ(fifth.id(), 1537u + 1u);
  window.Destroy();
}

TEST(IxoWindowTest, RunningWindowTimerFiresWithItsIdAndStopsOnDestruction) {
  RecordingWindow window;
  ASSERT_NE(CreatePopup(&window), nullptr);
  UINT_PTR id = 0;
  {
    WindowTimer timer(&window);
    id = timer.id();
    timer.Start(10, /*coalescable=*/false);
    EXPECT_TRUE(timer.running());
    const ULONGLONG deadline = GetTickCount64() + 3000;
    while (window.timers.empty() && GetTickCount64() < deadline) {
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
      PumpMessages();
    }
    ASSERT_FALSE(window.timers.empty());
    EXPECT_EQ(window.timers.front(), id);
  }
  window.timers.clear();
  const ULONGLONG until = GetTickCount64() + 150;
  while (GetTickCount64() < until) {
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    PumpMessages();
  }
  EXPECT_TRUE(window.timers.empty());
  window.Destroy();
}

TEST(IxoWindowTest, FontCacheReturnsTheSameFontUntilTheDpiChanges) {
  FontCache cache;
  cache.Init(0);
  EXPECT_EQ(cache.dpi(), 96);
  FontKey key;
  key.sizePx = 13;
  key.weight = 600;
  wchar_t face[] = L"Segoe UI";  // Equal text at another address still matches.
  HFONT a = cache.Get(key);
  FontKey same = key;
  same.faceName = face;
  EXPECT_EQ(cache.Get(same), a);
  FontKey italic = key;
  italic.italic = true;
  EXPECT_NE(cache.Get(italic), a);
  LOGFONTW lf{};
  ASSERT_NE(GetObjectW(a, sizeof(lf), &lf), 0);
  EXPECT_EQ(lf.lfHeight, -13);
  cache.SetDpi(144);
  HFONT b = cache.Get(key);
  ASSERT_NE(GetObjectW(b, sizeof(lf), &lf), 0);
  EXPECT_EQ(lf.lfHeight, -MulDiv(13, 144, 96));
}

TEST(IxoWindowTest, MouseCaptureReleasedAfterAnotherWindowTookItReportsNothing) {
  RecordingWindow a;
  RecordingWindow b;
  ASSERT_NE(CreatePopup(&a), nullptr);
  ASSERT_NE(CreatePopup(&b), nullptr);
  {
    MouseCapture capture(&a);
    EXPECT_TRUE(a.captured());
    SetCapture(b.Hwnd());  // a loses it involuntarily.
    EXPECT_EQ(a.captureLost, 1);
    EXPECT_FALSE(a.captured());
  }
  EXPECT_EQ(GetCapture(), b.Hwnd());  // Not released by a's holder.
  ReleaseCapture();
  {
    MouseCapture capture(&a);
    capture.Release();  // Voluntary: no OnCaptureLost.
  }
  EXPECT_EQ(a.captureLost, 1);
  a.Destroy();
  b.Destroy();
}

TEST(IxoWindowTest, CancelModeReportsALostCaptureOnce) {
  RecordingWindow window;
  ASSERT_NE(CreatePopup(&window), nullptr);
  MouseCapture capture(&window);
  SendMessageW(window.Hwnd(), WM_CANCELMODE, 0, 0);
  EXPECT_EQ(window.captureLost, 1);
  EXPECT_FALSE(window.captured());
  SendMessageW(window.Hwnd(), WM_CANCELMODE, 0, 0);
  EXPECT_EQ(window.captureLost, 1);
  capture.Release();
  window.Destroy();
}

struct AutomationLog {
  static inline std::vector<std::pair<char, IxoWindow*>> calls;
  static LRESULT GetObject(IxoWindow* w, WPARAM, LPARAM, bool* handled) {
    calls.push_back({'g', w});
    *handled = true;
    return 4321;
  }
  static void Refresh(IxoWindow* w) { calls.push_back({'r', w}); }
  static void Release(IxoWindow* w) { calls.push_back({'x', w}); }
};

TEST(IxoWindowTest, AutomationProviderSeesObjectRequestsRepaintsAndOneTeardown) {
  HitRectAutomationHooks hooks;
  hooks.getObject = &AutomationLog::GetObject;
  hooks.refresh = &AutomationLog::Refresh;
  hooks.release = &AutomationLog::Release;
  SetHitRectAutomationHooks(hooks);
  AutomationLog::calls.clear();
  auto window = std::make_unique<RecordingWindow>();
  IxoWindow* self = window.get();
  ASSERT_NE(CreatePopup(window.get()), nullptr);
  EXPECT_EQ(SendMessageW(window->Hwnd(), WM_GETOBJECT, 0, OBJID_CLIENT), 4321);
  ShowWindow(window->Hwnd(), SW_SHOWNA);
  window->Invalidate();
  UpdateWindow(window->Hwnd());
  window->Destroy();
  window.reset();  // The destructor releases again; the provider tolerates it.
  SetHitRectAutomationHooks(HitRectAutomationHooks{});
  int gets = 0, refreshes = 0, releasesAtTeardown = 0;
  bool releaseBeforeEnd = false;
  for (size_t i = 0; i < AutomationLog::calls.size(); ++i) {
    const auto& [kind, who] = AutomationLog::calls[i];
    EXPECT_EQ(who, self);
    if (kind == 'g') ++gets;
    if (kind == 'r') ++refreshes;
    if (kind == 'x') {
      ++releasesAtTeardown;
      if (i + 1 < AutomationLog::calls.size() && AutomationLog::calls[i + 1].first != 'x') {
        releaseBeforeEnd = true;
      }
    }
  }
  EXPECT_EQ(gets, 1);
  EXPECT_GE(refreshes, 1);
  EXPECT_FALSE(releaseBeforeEnd);  // Nothing reaches the provider after its release.
  EXPECT_GE(releasesAtTeardown, 1);
}

TEST(IxoWindowTest, MessagesBeforeNcCreateGoToTheDefaultProcedure) {
  // WM_GETMINMAXINFO comes before WM_NCCREATE; it must not reach the object.
  RecordingWindow window;
  ASSERT_NE(CreatePopup(&window), nullptr);
  ASSERT_FALSE(window.log.empty());
  EXPECT_NE(window.log.front(), static_cast<UINT>(WM_GETMINMAXINFO));
  bool sawMinMaxBeforeCreate = false;
  for (UINT m : window.log) {
    if (m == WM_NCCALCSIZE || m == WM_CREATE) break;
    if (m == WM_GETMINMAXINFO) sawMinMaxBeforeCreate = true;
  }
  EXPECT_FALSE(sawMinMaxBeforeCreate);
  window.Destroy();
}

}  // namespace
}  // namespace ixo_client
