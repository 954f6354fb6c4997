#include "ixo_page_screenshot.h"

#include "ixo_windows.h"

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

#include "ixo_engine_window_cache.h"
#include "ixo_framework.h"
#include "ixo_i18n.h"
#include "ixo_internal_pages.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"
#include "ixo_new_tab_url.h"
#include "ixo_screenshot_area_overlay.h"
#include "ixo_screenshot_capture_image.h"
#include "ixo_screenshot_editor.h"
#include "ixo_shell_window.h"
#include "ixo_text_conversion.h"
#include "ixo_theme.h"
#include "ixo_toast.h"

namespace ixo_client {
namespace {

using ixo_framework::IxoFramework;

constexpr wchar_t kMessageClass[] = L"IxoPageScreenshotMessages";
constexpr UINT kMsgDiscovery = WM_APP + 0x29;
constexpr UINT kMsgRelease = WM_APP + 0x2A;
constexpr UINT kMsgOpenEditor = WM_APP + 0x2B;
// The engine answers a session on threads of its own; its messages come to
// the UI thread through these.
constexpr UINT kMsgSessionText = WM_APP + 0x2C;
constexpr UINT kMsgSessionClosed = WM_APP + 0x2D;
constexpr UINT_PTR kTimerDeadlines = 1;
constexpr UINT kDeadlinePeriodMs = 200;

constexpr uint64_t kCaptureLimitMs = 60000;
constexpr uint64_t kFirstCommandMs = 10000;
constexpr uint64_t kCommandMs = 15000;
constexpr size_t kDiscoveryLimit = 8388608;
constexpr size_t kImageDataLimit = 31457280;
constexpr size_t kJsonDepth = 200;

constexpr char kViewportExpression[] =
    "JSON.stringify({w:innerWidth,h:innerHeight,x:scrollX,y:scrollY,"
    "dw:document.documentElement.scrollWidth,dh:document.documentElement.scrollHeight,"
    "dpr:devicePixelRatio,url:location.href})";

uint64_t Now() { return GetTickCount64(); }

const char* ModeName(int mode) { return mode == kCaptureModeArea ? "area" : "full"; }

struct LastCaptureRecord {
  bool ran = false;
  bool ok = false;
  std::string mode;
  std::string error;
  int32_t width = 0, height = 0;
  uint64_t bytes = 0;
  bool copied = false, clipboardChanged = false;
  double scale = 1.0, cssWidth = 0, cssHeight = 0, dpr = 1.0;
  uint64_t at = 0;
};

PageCaptureTelemetry& Telemetry() {
  static PageCaptureTelemetry track;
  return track;
}

LastCaptureRecord& LastRecord() {
  static LastCaptureRecord record;
  return record;
}

struct DiscoveryRequest {
  IxoFramework* framework = nullptr;
  uint64_t sequence = 0;
  HWND messages = nullptr;
};

class DiscoveryBodySink final : public ixo_framework::DevToolsHttpSink {
 public:
  explicit DiscoveryBodySink(std::string* body) : body_(body) {}
  void Append(const char* data, size_t length) override {
    if (!data || failed_ || body_->size() + length > kDiscoveryLimit) {
      failed_ = true;
      return;
    }
    body_->append(data, length);
  }
  bool failed() const { return failed_; }

 private:
  std::string* body_;  // Not owned.
  bool failed_ = false;
};

struct SessionText {
  uint64_t sequence = 0;
  void* session = nullptr;
  std::string text;
};

// Handed to the engine, which may call it on any thread until Destroy.
class SessionSink final : public ixo_framework::DevToolsSessionSink {
 public:
  SessionSink(HWND messages, uint64_t sequence) : messages_(messages), sequence_(sequence) {}
  void Destroy() override { delete this; }
  void OnMessage(void* session, const char* message, size_t length) override {
    try {
      auto record = std::make_unique<SessionText>();
      record->sequence = sequence_;
      record->session = session;
      if (message) record->text.assign(message, length);
      if (PostMessageW(messages_, kMsgSessionText, 0, reinterpret_cast<LPARAM>(record.get())))
        record.release();
    } catch (...) {
      // A message lost to memory pressure ends the capture by its deadline.
    }
  }
  void OnClosed(void* session) override {
    PostMessageW(messages_, kMsgSessionClosed, static_cast<WPARAM>(sequence_),
                 reinterpret_cast<LPARAM>(session));
  }

 private:
  ~SessionSink() = default;
  HWND messages_;
  uint64_t sequence_;
};

struct EditorRequest {
  HWND shell = nullptr;
  std::shared_ptr<const BgraImage> image;
  std::wstring title;
  double devicePixelRatio = 0;
};

HWND MessageWindow();

ixo_framework::WindowId PresentedWindowId(IxoShellWindow* window) {
  return window->ActiveBrowserId();
}

ixo_framework::TabId ActiveTabId(IxoShellWindow* window) {
  EngineWindowCache* cache = window->params().cache;
  const ixo_framework::WindowId id = PresentedWindowId(window);
  if (!cache || id <= 0) return 0;
  const ixo_framework::WindowSnapshot* snapshot = cache->Find(id);
  if (!snapshot) return 0;
  for (const auto& tab : snapshot->tabs)
    if (tab.active) return tab.tab_id;
  return 0;
}

IxoPalette SurfacePalette(IxoShellWindow* window) {
  return window ? window->ContentPalette() : IxoPalette{};
}

class Capture final : public AreaSelectionHost {
 public:
  using Callback = std::function<void(const base::DictValue& result)>;

  Capture(IxoShellWindow* window, int mode, const RectD* area, uint64_t sequence)
      : window_(window),
        framework_(window->Framework()),
        hwnd_(window->window_handle()),
        mode_(mode),
        sequence_(sequence),
        startedAt_(Now()),
        clipboardSequence_(GetClipboardSequenceNumber()) {
    if (area) {
      area_ = *area;
      hasArea_ = true;
    }
    windowId_ = PresentedWindowId(window);
    tabId_ = ActiveTabId(window);
    if (EngineWindowCache* cache = window->params().cache) {
      if (const auto* tab = cache->FindTab(windowId_, tabId_)) title_ = Utf8ToWide(tab->title);
    }
  }
  ~Capture() override {
    if (session_ && framework_) framework_->DevToolsCloseSession(session_);
  }

  IxoShellWindow* window() const { return window_; }
  uint64_t sequence() const { return sequence_; }
  bool finished() const { return finished_; }

  bool StartDiscovery() {
    auto request = std::make_unique<DiscoveryRequest>();
    request->framework = framework_;
    request->sequence = sequence_;
    request->messages = MessageWindow();
    HANDLE thread = CreateThread(nullptr, 0, &Capture::DiscoveryThread, request.get(), 0, nullptr);
    if (!thread) return false;
    request.release();
    CloseHandle(thread);
    return true;
  }

  void OnDiscovery(const std::string& body) {
    if (finished_) return;
    std::string target;
    if (std::optional<base::Value> list = ParseJson(body, 0, kJsonDepth)) {
      if (const base::ListValue* targets = list->GetIfList()) {
        for (const base::Value& element : *targets) {
          const base::DictValue* entry = element.GetIfDict();
          if (!entry) continue;
          const std::string* type = entry->FindString("type");
          const std::string* id = entry->FindString("id");
          if (!type || *type != "page" || !id) continue;
          if (framework_->TabIdForTarget(id->c_str()) == tabId_) {
            target = *id;
            break;
          }
        }
      }
    }
    if (target.empty()) return Fail("no_target");
    sink_ = new SessionSink(MessageWindow(), sequence_);
    session_ = framework_->DevToolsOpenSession(target.c_str(), sink_);
    if (!session_) {
      // Refused: the engine never took the sink.
      sink_->Destroy();
      sink_ = nullptr;
      return Fail("no_session");
    }
    firstCommand_ = true;
    Send("Page.getFrameTree", base::DictValue(),
         [this](const base::DictValue& result) { OnFrameTree(result); });
  }

  void OnSessionText(void* session, const std::string& text) {
    if (session != session_ || finished_) return;
    std::optional<base::DictValue> message = ParseJsonDict(text, 0, kJsonDepth);
    if (!message) return;
    const base::Value* idValue = message->Find("id");
    if (!idValue || idValue->kind() != base::Value::Kind::kInt) return;
    auto it = pending_.find(idValue->GetInt());
    if (it == pending_.end()) return;
    Callback callback = std::move(it->second.callback);
    pending_.erase(it);
    if (message->FindDict("error")) return Fail("cdp_error");
    const base::DictValue* result = message->FindDict("result");
    const base::DictValue empty;
    callback(result ? *result : empty);
  }

  void OnSessionClosed(void* session) {
    if (session == session_ && !finished_) Fail("session_closed");
  }

  void CheckDeadlines() {
    if (finished_) return;
    const uint64_t now = Now();
    bool late = now - startedAt_ > kCaptureLimitMs;
    for (const auto& [id, command] : pending_) late = late || command.deadline < now;
    if (late) Fail("timed_out");
  }

  // Ends the capture at once for a closing window.
  void Cancel() {
    if (!finished_) RecordLast(false, "cancelled");
    Close();
  }

  // AreaSelectionHost
  void AreaScroll(double dx, double dy) override {
    if (finished_) return;
    const std::string expression = "window.scrollTo({left:scrollX+(" + FormatScrollDelta(dx) +
                                   "),top:scrollY+(" + FormatScrollDelta(dy) +
                                   "),behavior:'instant'});" + kViewportExpression;
    Evaluate(expression, [this](const base::DictValue& result) {
      IxoScreenshotViewport fresh;
      if (!ParseViewport(result, &fresh)) return Fail("no_viewport");
      if (std::fabs(fresh.viewWidth - viewport_.viewWidth) <= 0.5 &&
          std::fabs(fresh.viewHeight - viewport_.viewHeight) <= 0.5) {
        viewport_.scrollX = fresh.scrollX;
        viewport_.scrollY = fresh.scrollY;
        viewport_.pageWidth = fresh.pageWidth;
        viewport_.pageHeight = fresh.pageHeight;
        AreaOverlayOnScrolled(viewport_);
      } else if (!finished_) {
        RecordLast(false, "cancelled");
        Close();
      }
    });
  }
  void AreaChosen(const RectD& area) override {
    if (finished_) return;
    area_ = area;
    hasArea_ = true;
    Measure();
  }
  void AreaCancelled() override {
    if (finished_) return;
    RecordLast(false, "cancelled");
    Close();
  }

 private:
  struct Pending {
    Callback callback;
    uint64_t deadline = 0;
  };

  static DWORD WINAPI DiscoveryThread(void* parameter) noexcept {
    std::unique_ptr<DiscoveryRequest> request(static_cast<DiscoveryRequest*>(parameter));
    try {
      auto body = std::make_unique<std::string>();
      DiscoveryBodySink sink(body.get());
      if (!request->framework->DevToolsHttpGet("/json/list", &sink) || sink.failed()) body->clear();
      if (PostMessageW(request->messages, kMsgDiscovery, static_cast<WPARAM>(request->sequence),
                       reinterpret_cast<LPARAM>(body.get()))) {
        body.release();
      }
    } catch (...) {
      // The capture then ends by its deadline.
    }
    return 0;
  }

  void Send(const char* method, base::DictValue params, Callback callback) {
    if (finished_ || !session_) return;
    const int id = nextId_++;
    base::DictValue command;
    command.Set("id", id);
    command.Set("method", method);
    command.Set("params", std::move(params));
    std::string text;
    if (!WriteJson(command, &text)) return Fail("cdp_error");
    const uint64_t now = Now();
    uint64_t deadline = now + (firstCommand_ ? kFirstCommandMs : kCommandMs);
    deadline = std::min(deadline, startedAt_ + kCaptureLimitMs);
    firstCommand_ = false;
    pending_[id] = Pending{std::move(callback), deadline};
    framework_->DevToolsSend(session_, text.data(), text.size());
  }

  void Evaluate(const std::string& expression, Callback callback) {
    base::DictValue params;
    params.Set("expression", expression);
    params.Set("returnByValue", true);
    Send("Runtime.evaluate", std::move(params), std::move(callback));
  }

  static bool ReadFrame(const base::DictValue& result, std::string* id, std::string* loader,
                        std::string* url) {
    const base::DictValue* tree = result.FindDict("frameTree");
    const base::DictValue* frame = tree ? tree->FindDict("frame") : nullptr;
    const std::string* i = frame ? frame->FindString("id") : nullptr;
    const std::string* l = frame ? frame->FindString("loaderId") : nullptr;
    const std::string* u = frame ? frame->FindString("url") : nullptr;
    if (!i || !l || !u) return false;
    *id = *i;
    *loader = *l;
    *url = *u;
    return true;
  }

  static bool ParseViewport(const base::DictValue& result, IxoScreenshotViewport* out) {
    const base::DictValue* remote = result.FindDict("result");
    const std::string* value = remote ? remote->FindString("value") : nullptr;
    if (!value) return false;
    std::optional<base::DictValue> v = ParseJsonDict(*value, 0, kJsonDepth);
    if (!v) return false;
    out->viewWidth = v->FindDouble("w").value_or(0);
    out->viewHeight = v->FindDouble("h").value_or(0);
    out->scrollX = v->FindDouble("x").value_or(0);
    out->scrollY = v->FindDouble("y").value_or(0);
    out->pageWidth = v->FindDouble("dw").value_or(0);
    out->pageHeight = v->FindDouble("dh").value_or(0);
    return out->viewWidth > 0 && out->viewHeight > 0;
  }

  void OnFrameTree(const base::DictValue& result) {
    if (!ReadFrame(result, &frameId_, &loaderId_, &frameUrl_)) return Fail("no_frame");
    if (mode_ == kCaptureModeArea && !hasArea_) return MeasureViewport();
    Measure();
  }

  void MeasureViewport() {
    Evaluate(kViewportExpression, [this](const base::DictValue& result) {
      IxoScreenshotViewport measured;
      if (!ParseViewport(result, &measured)) return Fail("no_viewport");
      viewport_ = measured;
      OpenOverlay();
    });
  }

  void OpenOverlay() {
    // In a split the overlay covers the captured tab's pane alone.
    RECT pane{};
    if (!window_->PaneRectOfTab(tabId_, &pane) || IsRectEmpty(&pane)) {
      window_->ContentBounds(&pane);
    }
    viewport_.left = 0;
    viewport_.top = 0;
    viewport_.width = pane.right - pane.left;
    viewport_.height = pane.bottom - pane.top;
    if (viewport_.width <= 0 || viewport_.height <= 0 ||
        !OpenAreaOverlay(window_, pane, viewport_, this)) {
      Fail("no_viewport");
    }
  }

  void Measure() {
    Send("Page.getLayoutMetrics", base::DictValue(), [this](const base::DictValue& result) {
      const base::DictValue* size = result.FindDict("cssContentSize");
      if (!size) return Fail("no_metrics");
      const double x = size->FindDouble("x").value_or(0);
      const double y = size->FindDouble("y").value_or(0);
      content_ = {x, y, x + size->FindDouble("width").value_or(0),
                  y + size->FindDouble("height").value_or(0)};
      Evaluate("devicePixelRatio", [this](const base::DictValue& answer) {
        const base::DictValue* remote = answer.FindDict("result");
        devicePixelRatio_ = remote ? remote->FindDouble("value").value_or(0) : 0;
        Shoot();
      });
    });
  }

  void Shoot() {
    const RectD clip = hasArea_ ? ClampRect(area_, content_) : content_;
    plan_ = PlanCaptureClip(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top,
                            devicePixelRatio_);
    if (!plan_.ok) return Fail(hasArea_ ? "empty_area" : "no_metrics");
    base::DictValue box;
    box.Set("x", plan_.x);
    box.Set("y", plan_.y);
    box.Set("width", plan_.width);
    box.Set("height", plan_.height);
    box.Set("scale", plan_.scale);
    base::DictValue params;
    params.Set("format", "png");
    params.Set("fromSurface", true);
    params.Set("captureBeyondViewport", true);
    params.Set("clip", std::move(box));
    Send("Page.captureScreenshot", std::move(params), [this](const base::DictValue& result) {
      const std::string* data = result.FindString("data");
      if (!data || data->empty()) return Fail("capture_failed");
      if (data->size() > kImageDataLimit) return Fail("too_large");
      if (!DecodeBase64(*data, &png_)) return Fail("capture_failed");
      Send("Page.getFrameTree", base::DictValue(), [this](const base::DictValue& tree) {
        std::string id, loader, url;
        if (!ReadFrame(tree, &id, &loader, &url) || id != frameId_ || loader != loaderId_ ||
            url != frameUrl_) {
          return Fail("navigated");
        }
        Deliver();
      });
    });
  }

  void Deliver() {
    const PngInfo info = InspectPng(png_);
    if (!info.ok) return Fail(info.error.c_str());
    std::shared_ptr<BgraImage> image = DecodeImageBytes(png_);
    if (!image) return Fail("decode_failed");
    if (Now() - startedAt_ > kCaptureLimitMs) return Fail("timed_out");
    if (finished_) return;
    const IxoPalette palette = SurfacePalette(window_);
    const bool clipboardChanged = GetClipboardSequenceNumber() != clipboardSequence_;
    bool copied = false;
    const char* titleKey = "browser.screenshot.clipboardChanged";
    // Behind the sign-in gate the clipboard would hand the signed-out
    // session's page to whoever comes next.
    const IxoShellWindow* held = IxoShellWindow::FromHwnd(hwnd_);
    if (!clipboardChanged && !(held && held->hold_hidden())) {
      copied = PublishCaptureToClipboard(hwnd_, png_, *image);
      titleKey = !copied                        ? "browser.screenshot.copyFailed"
                 : mode_ == kCaptureModeArea ? "browser.screenshot.areaCopied"
                                               : "browser.screenshot.copied";
    }
    RecordLast(true, "");
    if (const PageCaptureTelemetry& track = Telemetry()) {
      track("screenshot",
            mode_ == kCaptureModeArea ? "page_area_screenshot_captured"
                                      : "full_page_screenshot_captured",
            base::DictValue());
    }
    LastCaptureRecord& last = LastRecord();
    last.width = info.width;
    last.height = info.height;
    last.bytes = png_.size();
    last.copied = copied;
    last.clipboardChanged = clipboardChanged;
    const HWND owner = hwnd_;
    // Behind the sign-in gate the topmost toast would stand alone over it,
    // its Save button writing the signed-out session's page to disk.
    if (ToastCanStandOver(owner)) {
      ShowToastWithAction(owner, &palette, I18nString(titleKey), std::wstring(), 6000,
                          I18nString("browser.screenshot.saveAction"),
                          [owner, png = png_, title = title_] { SaveCaptureAs(owner, png, title); });
    }
    auto request = std::make_unique<EditorRequest>();
    request->shell = hwnd_;
    request->image = image;
    request->title = title_;
    request->devicePixelRatio = devicePixelRatio_;
    if (PostMessageW(MessageWindow(), kMsgOpenEditor, 0, reinterpret_cast<LPARAM>(request.get())))
      request.release();
    Close();
  }

  void Fail(const char* code) {
    if (finished_) return;
    LOG(WARNING) << "page screenshot failed: " << code;
    RecordLast(false, code);
    CloseAreaOverlay();
    if (IsWindow(hwnd_) && ToastCanStandOver(hwnd_)) {
      const IxoPalette palette = SurfacePalette(window_);
      ShowToast(hwnd_, &palette,
                I18nString(std::string(code) == "timed_out" ? "browser.screenshot.timedOut"
                                                            : "browser.screenshot.captureFailed"),
                std::wstring(), 3000);
    }
    Close();
  }

  void RecordLast(bool ok, const std::string& error) {
    LastCaptureRecord& last = LastRecord();
    last = LastCaptureRecord();
    last.ran = true;
    last.ok = ok;
    last.error = error;
    last.mode = ModeName(mode_);
    last.scale = plan_.scale;
    last.cssWidth = plan_.width;
    last.cssHeight = plan_.height;
    last.dpr = devicePixelRatio_;
    last.at = Now();
  }

  void Close() {
    if (finished_) return;
    finished_ = true;
    pending_.clear();
    CloseAreaOverlay();
    KillTimer(MessageWindow(), kTimerDeadlines);
    PostMessageW(MessageWindow(), kMsgRelease, static_cast<WPARAM>(sequence_), 0);
  }

  IxoShellWindow* window_;  // Not owned.
  IxoFramework* framework_;  // Not owned.
  HWND hwnd_;
  int mode_;
  RectD area_{-1, -1, -1, -1};
  bool hasArea_ = false;
  uint64_t sequence_;
  uint64_t startedAt_;
  DWORD clipboardSequence_;
  ixo_framework::WindowId windowId_ = 0;
  ixo_framework::TabId tabId_ = 0;
  std::wstring title_;
  void* session_ = nullptr;
  SessionSink* sink_ = nullptr;  // Owned by the engine once the session opened.
  bool firstCommand_ = false;
  bool finished_ = false;
  int nextId_ = 1;
  std::map<int, Pending> pending_;
  std::string frameId_, loaderId_, frameUrl_;
  IxoScreenshotViewport viewport_;
  RectD content_;
  double devicePixelRatio_ = 0;
  CaptureClipPlan plan_;
  std::string png_;
};

std::unique_ptr<Capture>& CurrentCapture() {
  static std::unique_ptr<Capture> current;
  return current;
}

uint64_t& SequenceCounter() {
  static uint64_t counter = 0;
  return counter;
}

LRESULT CALLBACK MessageProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  try {
    std::unique_ptr<Capture>& current = CurrentCapture();
    switch (message) {
      case WM_TIMER:
        if (wparam == kTimerDeadlines && current) current->CheckDeadlines();
        return 0;
      case kMsgDiscovery: {
        std::unique_ptr<std::string> body(reinterpret_cast<std::string*>(lparam));
        if (current && current->sequence() == static_cast<uint64_t>(wparam))
          current->OnDiscovery(*body);
        return 0;
      }
      case kMsgSessionText: {
        std::unique_ptr<SessionText> record(reinterpret_cast<SessionText*>(lparam));
        if (current && current->sequence() == record->sequence)
          current->OnSessionText(record->session, record->text);
        return 0;
      }
      case kMsgSessionClosed:
        if (current && current->sequence() == static_cast<uint64_t>(wparam))
          current->OnSessionClosed(reinterpret_cast<void*>(lparam));
        return 0;
      case kMsgRelease:
        if (current && current->sequence() == static_cast<uint64_t>(wparam)) current.reset();
        return 0;
      case kMsgOpenEditor: {
        std::unique_ptr<EditorRequest> request(reinterpret_cast<EditorRequest*>(lparam));
        // Not for a window behind the sign-in gate: the editor would stand
        // over it, focused, showing the signed-out session's page.
        IxoShellWindow* shell = IxoShellWindow::FromHwnd(request->shell);
        if (shell && ToastCanStandOver(request->shell))
          OpenScreenshotEditor(shell, request->image, request->title, request->devicePixelRatio);
        return 0;
      }
      default: break;
    }
  } catch (...) {
    LOG(ERROR) << "page screenshot: message " << message << " failed";
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

HWND MessageWindow() {
  static HWND window = nullptr;
  static std::once_flag once;
  std::call_once(once, [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = MessageProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = kMessageClass;
    RegisterClassExW(&wc);
    window = CreateWindowExW(0, kMessageClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             wc.hInstance, nullptr);
  });
  return window;
}

}  // namespace

bool CheckCapturePreconditions(IxoShellWindow* window, std::string* error) {
  std::string scratch;
  std::string& out = error ? *error : scratch;
  if (!window || !window->Framework() || !window->window_handle()) {
    out = "no_window";
    return false;
  }
  const ixo_framework::WindowId windowId = PresentedWindowId(window);
  const ixo_framework::TabId tabId = ActiveTabId(window);
  EngineWindowCache* cache = window->params().cache;
  const ixo_framework::WindowSnapshotTab* tab =
      windowId > 0 && tabId > 0 && cache ? cache->FindTab(windowId, tabId) : nullptr;
  if (!tab) {
    out = "no_tab";
    return false;
  }
  if (tab->url.empty() || IsNewTabPageUrl(tab->url) || IsBookmarksUrl(tab->url) ||
      IsHistoryUrl(tab->url)) {
    out = "native_page";
    return false;
  }
  return true;
}

bool CanCapturePage(IxoShellWindow* window) {
  if (CurrentCapture()) return false;
  std::string scratch;
  return CheckCapturePreconditions(window, &scratch);
}

bool StartPageCapture(IxoShellWindow* window, int mode, const RectD* area, std::string* error) {
  std::string scratch;
  std::string& out = error ? *error : scratch;
  std::unique_ptr<Capture>& current = CurrentCapture();
  if (current) {
    out = "busy";
    return false;
  }
  if (!CheckCapturePreconditions(window, &out)) return false;
  const HWND messages = MessageWindow();
  current = std::make_unique<Capture>(window, mode, area, ++SequenceCounter());
  if (messages) SetTimer(messages, kTimerDeadlines, kDeadlinePeriodMs, nullptr);
  if (!messages || !current->StartDiscovery()) {
    // Reported like a target that was never found.
    current->OnDiscovery(std::string());
  }
  return true;
}

bool StartPageCapture(IxoShellWindow* window, int mode) {
  return StartPageCapture(window, mode, nullptr, nullptr);
}

void CancelPageCaptureForWindow(IxoShellWindow* window) {
  CloseAreaOverlayForWindow(window);
  std::unique_ptr<Capture>& current = CurrentCapture();
  if (!current || current->window() != window) return;
  current->Cancel();
  current.reset();
}

void SetPageCaptureTelemetry(PageCaptureTelemetry track) { Telemetry() = std::move(track); }

void TrackPageCaptureEvent(const char* module, const char* event, base::DictValue properties) {
  if (const PageCaptureTelemetry& track = Telemetry()) track(module, event, std::move(properties));
}

base::DictValue PageCaptureStatusJson() {
  const LastCaptureRecord& record = LastRecord();
  base::DictValue last;
  last.Set("ran", record.ran);
  last.Set("ok", record.ok);
  last.Set("mode", record.mode);
  last.Set("error", record.error);
  last.Set("width", static_cast<int>(record.width));
  last.Set("height", static_cast<int>(record.height));
  last.Set("bytes", static_cast<double>(record.bytes));
  last.Set("copied", record.copied);
  last.Set("clipboardChanged", record.clipboardChanged);
  last.Set("scale", record.scale);
  last.Set("cssWidth", record.cssWidth);
  last.Set("cssHeight", record.cssHeight);
  last.Set("dpr", record.dpr);
  last.Set("ageMs", record.ran ? static_cast<double>(Now() - record.at) : -1.0);
  base::DictValue clipboard;
  const UINT pngFormat = RegisterClipboardFormatW(L"PNG");
  clipboard.Set("png", pngFormat != 0 && IsClipboardFormatAvailable(pngFormat) != FALSE);
  clipboard.Set("dib", IsClipboardFormatAvailable(CF_DIB) != FALSE);
  clipboard.Set("sequence", static_cast<double>(GetClipboardSequenceNumber()));
  base::DictValue status;
  status.Set("busy", CurrentCapture() != nullptr);
  status.Set("last", std::move(last));
  status.Set("area", AreaOverlayStateJson());
  status.Set("editor", ScreenshotEditorState());
  status.Set("clipboard", std::move(clipboard));
  return status;
}

}  // namespace ixo_client
