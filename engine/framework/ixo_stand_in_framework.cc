/*
 * Plays a browser engine to an embedding client: it keeps a model of windows, tabs, splits and
 * profiles, backs it with plain Win32 windows, and calls the client through its delegate. Start
 * makes a message-only window, and arrivals, closings, profile answers and deferred calls are
 * posted to it, so the client hears of them from the message loop and not inside its own call. A
 * change to a window normally ends in Changed, which repaints and hands the delegate a freshly
 * built record. Delegate calls can come back into the engine, so windows are looked up again by id
 * after them. Many text answers share one buffer and hold only until the next such answer.
 */
#include "ixo_stand_in_framework.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <utility>

#include "ixo_stand_in_json.h"

namespace ixo_engine {
namespace {

constexpr wchar_t kMessageClass[] = L"IxoStandInEngineMessages";
// Chrome's own classes: the client's end-of-session forwarding and focus rules
// look for these names.
constexpr wchar_t kTopClass[] = L"Chrome_WidgetWin_1";
constexpr wchar_t kPageClass[] = L"Chrome_WidgetWin_0";

// These go to the message-only window. The two window messages carry an id; the profile, Chromium
// and deferred ones carry nothing and make the handler take the next item of a queue, so one
// message is posted for each item.
enum : UINT {
  kMsgArrival = WM_APP + 1,       // lParam = window id
  kMsgClosing = WM_APP + 2,       // lParam = window id
  kMsgProfileCreated = WM_APP + 3,
  kMsgProfileDeleted = WM_APP + 4,
  kMsgChromium = WM_APP + 5,       // work the Chromium reader queued
  kMsgDeferred = WM_APP + 6,       // answers given after their call returned
};
// The fixed timer ids must stay below kCloseTimerBase: the handler tests them first and takes an
// id from the base up as a delayed close. Window 5 uses timer 0x1005.
constexpr UINT_PTR kPollTimer = 1;
constexpr UINT_PTR kQuitTimer = 2;
constexpr UINT_PTR kSessionTimer = 3;
// Delayed closes use timer ids from here, plus the window id.
constexpr UINT_PTR kCloseTimerBase = 0x1000;

// The length is passed explicitly in both calls, so the result holds no terminator of its own, and
// a view that is not null-terminated works as well.
std::wstring Wide(std::string_view s) {
  if (s.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring w(n > 0 ? n : 0, L'\0');
  if (n > 0) MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), w.data(), n);
  return w;
}

// Client strings may be null; after this, null and the empty string mean the same throughout the
// engine.
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

// The product's name leads, so the run script and people find the window.
std::wstring Caption(const std::string& title) { return L"Ixo - " + Wide(title); }

// On success the call answers the length without the terminator; when the buffer is too small it
// answers the size it needs. The second case shows as n at or above the buffer size, and such a
// value is treated as unset instead of being cut.
std::wstring EnvPath(const wchar_t* name) {
  wchar_t buf[MAX_PATH * 2];
  DWORD n = GetEnvironmentVariableW(name, buf, static_cast<DWORD>(std::size(buf)));
  if (n == 0 || n >= std::size(buf)) return {};
  return std::wstring(buf, n);
}

// Finds the module that holds this function, which need not be the executable, so the window
// classes are registered under the right instance. The reference count is left alone, so nothing
// has to be released.
HINSTANCE ThisModule() {
  HMODULE module = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                         GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &module);
  return module;
}

// The cold-start plan lent to the client; records what it is told.
class RecordingPlan final : public ixo_framework::ColdStartPlan {
 public:
  void AddEagerWindow(int32_t window_id) override { eager.push_back(window_id); }
  std::vector<int32_t> eager;
};

// Ids 3 and 8 become "[3,8]", and an empty list becomes "[]".
std::string IdList(const std::vector<int32_t>& ids) {
  std::string text;
  for (int32_t id : ids) text += (text.empty() ? "" : ",") + std::to_string(id);
  return "[" + text + "]";
}

}  // namespace

// Backing storage of one window's EngineWindowRecord; rebuilt on every change.
struct IxoStandInFramework::RecordStore {
  // The record's pointers lead into the vectors below, so it is good only as long as its store
  // lives and none of those vectors grows. BuildRecord fills each one completely before it takes
  // its data pointer.
  EngineWindowRecord record = {};
  std::vector<ixo_framework::EngineTabRecord> tabs;
  std::vector<ixo_framework::EngineTabGroupRecord> groups;
  std::vector<ixo_framework::EngineSplitRecord> splits;
  // One pane list and fraction list per split, filled before `splits` points in.
  std::vector<std::vector<int32_t>> panes;
  std::vector<std::vector<double>> fractions;
  std::vector<std::string> strings;  // reserved before use: pointers stay valid
};

// Only paths, the Chromium address and the sidebar switch are read here. The session path is not
// among them, so whoever wants a session sets it afterwards.
IxoStandInFramework::Options IxoStandInFramework::OptionsFromEnvironment() {
  Options o;
  o.control_path = EnvPath(L"IXO_ENGINE_CONTROL");
  o.events_path = EnvPath(L"IXO_ENGINE_EVENTS");
  const std::wstring chromium = EnvPath(L"IXO_ENGINE_CHROMIUM");
  // The address is narrowed character by character; anything outside ASCII becomes a question
  // mark.
  for (wchar_t c : chromium) o.chromium_address.push_back(static_cast<char>(c < 128 ? c : '?'));
  o.sidebar_extension = EnvPath(L"IXO_ENGINE_SIDEBAR_EXTENSION") == L"1";
  return o;
}

// The profile list starts with "Default", which DeleteProfile refuses to remove and
// CreateWindowModel falls back on. No window is made before Start.
IxoStandInFramework::IxoStandInFramework(Options options, IxoFrameworkDelegate* delegate)
    : options_(std::move(options)), delegate_(delegate) {
  profiles_.push_back({"Default", "Person 1", true});
}

IxoStandInFramework::~IxoStandInFramework() {
  // The pages go first: the browser outlives this engine.
  for (auto& [id, w] : windows_) DetachPages(w);
  chromium_.reset();
  for (auto& [id, w] : windows_) {
    if (w.top) {
      // Clearing the pointer first makes TopProc treat the messages sent during destruction as
      // nobody's. Otherwise WM_NCDESTROY would change the model and post a closing while this loop
      // is still walking it.
      SetWindowLongPtrW(w.top, GWLP_USERDATA, 0);
      DestroyWindow(w.top);
    }
  }
  if (message_window_) {
    SetWindowLongPtrW(message_window_, GWLP_USERDATA, 0);
    DestroyWindow(message_window_);
  }
}

// May be called again: an existing message window means the engine has started. That window is
// also the precondition for posting arrivals and closings, and OpenBrowserWindow refuses without
// it.
bool IxoStandInFramework::Start() {
  if (message_window_) return true;
  HINSTANCE inst = ThisModule();
  WNDCLASSW wc = {};
  wc.hInstance = inst;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.lpfnWndProc = MessageProc;
  wc.lpszClassName = kMessageClass;
  RegisterClassW(&wc);  // already registered by an earlier instance is fine
  wc.lpfnWndProc = TopProc;
  wc.lpszClassName = kTopClass;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  RegisterClassW(&wc);
  wc.lpfnWndProc = PageProc;
  wc.lpszClassName = kPageClass;
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  RegisterClassW(&wc);
  // A message-only window is never shown and gets no broadcasts, but it takes the posted messages
  // and timers that drive the engine.
  message_window_ = CreateWindowExW(0, kMessageClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                    nullptr, inst, nullptr);
  if (!message_window_) return false;
  // Set after creation, so messages sent while the window was being made found no engine and got
  // the default handling.
  SetWindowLongPtrW(message_window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // Polling runs only where there is a control file to read; the session timer below likewise
  // needs a session path.
  if (!options_.control_path.empty())
    SetTimer(message_window_, kPollTimer, options_.poll_interval_ms, nullptr);
  if (!options_.session_path.empty()) SetTimer(message_window_, kSessionTimer, 250, nullptr);
  // The reader is given a message id with which to announce queued work; MessageProc then runs
  // that work on the loop's thread through RunPosted.
  StartChromium(kMsgChromium);
  return true;
}

// --- Window procedures ------------------------------------------------------------

LRESULT CALLBACK IxoStandInFramework::MessageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<IxoStandInFramework*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  switch (msg) {
    case kMsgArrival:
      self->DeliverArrival(static_cast<WindowId>(lp));
      return 0;
    case kMsgClosing:
      self->DeliverClosing(static_cast<WindowId>(lp));
      return 0;
    case kMsgChromium:
      if (self->chromium_) self->chromium_->RunPosted();
      return 0;
    case kMsgDeferred:
      self->RunDeferred();
      return 0;
    // One message stands for the front of the queue, so answers come in the order the profiles
    // were asked for. An empty id is passed on as it is and tells the client that creation failed.
    case kMsgProfileCreated: {
      if (self->pending_profiles_.empty()) return 0;
      std::string id = self->pending_profiles_.front();
      self->pending_profiles_.erase(self->pending_profiles_.begin());
      auto& unlisted = self->unlisted_profiles_;
      auto made = std::find_if(unlisted.begin(), unlisted.end(),
                               [&](const ProfileModel& p) { return p.id == id; });
      // With late listing, the profile joins the list only now, just before the client hears of
      // it, so an earlier ListProfilesJson does not show it.
      if (made != unlisted.end()) {
        self->profiles_.push_back(*made);
        unlisted.erase(made);
      }
      self->Event("{\"event\":\"profileCreated\",\"id\":" + JsonQuote(id) + "}");
      if (self->delegate_) self->delegate_->OnProfileCreated(id.c_str(), false);
      return 0;
    }
    // The deferred half of DeleteProfile: until this message runs, the profile is still listed.
    case kMsgProfileDeleted: {
      if (self->deleted_profiles_.empty()) return 0;
      std::string id = self->deleted_profiles_.front();
      self->deleted_profiles_.erase(self->deleted_profiles_.begin());
      self->RemoveProfile(id);
      return 0;
    }
    case WM_TIMER:
      if (wp == kPollTimer) {
        self->PollControlFile();
      } else if (wp == kPageRetryTimer) {
        // Win32 timers repeat, so the ones meant to fire once are killed as soon as they arrive.
        KillTimer(hwnd, kPageRetryTimer);
        self->RetryPages();
      } else if (wp == kSessionTimer) {
        self->SessionTick();
      } else if (wp == kQuitTimer) {
        KillTimer(hwnd, kQuitTimer);
        // The grace period ends here. A window opened in the meantime keeps the engine running,
        // and the timer is set again when the last window has next closed.
        if (self->windows_.empty()) {
          self->Event("{\"event\":\"quit\"}");
          PostQuitMessage(0);
        }
      } else if (wp >= kCloseTimerBase) {
        // The window id is the timer id less the base, so 0x1005 gives window 5. The window may be
        // gone by now, hence the check, and the closing is posted so that it takes the same path
        // as one without delay.
        KillTimer(hwnd, wp);
        WindowId id = static_cast<WindowId>(wp - kCloseTimerBase);
        if (WindowModel* w = self->Find(id); w && w->close_pending)
          PostMessageW(hwnd, kMsgClosing, 0, static_cast<LPARAM>(id));
      }
      return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK IxoStandInFramework::TopProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<IxoStandInFramework*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self) {
    // The id sits in a window property that CreateWindowModel sets before it sets the engine
    // pointer, so a window that knows its engine also knows its id. A missing property reads as 0.
    WindowId id = static_cast<WindowId>(GetPropW(hwnd, L"IxoWindowId") ?
        reinterpret_cast<INT_PTR>(GetPropW(hwnd, L"IxoWindowId")) : 0);
    switch (msg) {
      // Handled here and not passed on, because the default handling would destroy the window at
      // once. RequestClose lets the window refuse or delay, and tells the client before anything
      // is destroyed.
      case WM_CLOSE:
        self->RequestClose(id);
        return 0;
      case WM_ENDSESSION:
        self->Event("{\"event\":\"endSession\",\"window\":" + std::to_string(id) +
                    ",\"ending\":" + (wp ? "true" : "false") + "}");
        return 0;
      case WM_SIZE:
        if (WindowModel* w = self->Find(id); w && w->page)
          MoveWindow(w->page, 0, 0, LOWORD(lp), HIWORD(lp), TRUE);
        // The handle is compared so that bounds are noted only for the model that owns this very
        // window. While a window is being created its model is not in the map yet, and nothing is
        // noted.
        if (WindowModel* w = self->Find(id); w && w->top == hwnd) self->NoteNormalBounds(*w);
        return 0;
      case WM_MOVE:
        if (WindowModel* w = self->Find(id); w && w->top == hwnd) self->NoteNormalBounds(*w);
        break;
      case WM_NCDESTROY:
        RemovePropW(hwnd, L"IxoWindowId");
        // Destroyed from outside (say, with a host window it was put into): the
        // browser window is gone, and closes as any other.
        if (WindowModel* w = self->Find(id); w && w->top == hwnd) {
          // The handles are dead from here on. With top null, DeliverClosing skips the destruction
          // but still tells the client and removes the model.
          w->top = nullptr;
          w->page = nullptr;
          // A close already under way has its message or timer coming, so a second one is not
          // posted.
          if (!w->close_pending) {
            w->close_pending = true;
            PostMessageW(self->message_window_, kMsgClosing, 0, static_cast<LPARAM>(id));
          }
        }
        break;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

LRESULT CALLBACK IxoStandInFramework::PageProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // Logged with "page":true, so the event file tells a message that reached the page window from
  // one that reached the top window.
  if (msg == WM_ENDSESSION) {
    auto* self = reinterpret_cast<IxoStandInFramework*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
    HWND top = GetParent(hwnd);
    WindowId id = top ? static_cast<WindowId>(reinterpret_cast<INT_PTR>(GetPropW(top, L"IxoWindowId"))) : 0;
    if (self)
      self->Event("{\"event\":\"endSession\",\"window\":" + std::to_string(id) +
                  ",\"page\":true,\"ending\":" + (wp ? "true" : "false") + "}");
    return 0;
  }
  auto* self = reinterpret_cast<IxoStandInFramework*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (self && msg == WM_SIZE) self->PageResized(hwnd);
  // The handlers are asked in turn and the first that takes the message ends it: menu items, then
  // page tools, then page input. Changing the order changes which of them gets a message that more
  // than one would take.
  if (LRESULT drawn = 0; self && self->PageMenuItemMessage(hwnd, msg, wp, lp, &drawn)) return drawn;
  if (self && self->PageToolMessage(hwnd, msg, wp, lp)) return 0;
  if (self && self->PageInput(hwnd, msg, wp, lp)) return 0;
  // Answering 1 claims that the background is erased. While Chromium is alive the page's frame
  // covers the area, and blanking it before each paint would flicker.
  if (msg == WM_ERASEBKGND && self && self->chromium_ && self->chromium_->alive()) return 1;
  if (msg != WM_PAINT) return DefWindowProcW(hwnd, msg, wp, lp);
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  HWND top = GetParent(hwnd);
  WindowId id = top ? static_cast<WindowId>(reinterpret_cast<INT_PTR>(GetPropW(top, L"IxoWindowId"))) : 0;
  const WindowModel* w = self ? self->FindWindow(id) : nullptr;
  RECT rc;
  GetClientRect(hwnd, &rc);
  // A frame of the Chromium page comes first; without one, the active tab's title and URL are
  // drawn, and a window with no model or no tabs gets the same drawing with both empty.
  if (self && self->PaintChromiumPage(hwnd, dc, rc)) {
    // painted from the page's frame
  } else if (w && !w->tabs.empty()) {
    const TabModel& tab = w->tabs[std::min(w->active, w->tabs.size() - 1)];
    PaintStandInPage(dc, rc, tab.title, tab.url);
  } else {
    PaintStandInPage(dc, rc, "", "");
  }
  // Drawn after the page so that the tools lie on top of it, whichever way the page was painted.
  if (self) self->PaintPageTools(hwnd, dc, rc);
  EndPaint(hwnd, &ps);
  return 0;
}

// Draws the title 24 pixels in from the top left and the URL 28 pixels below it, each on one line
// that ends in an ellipsis when too long. DT_NOPREFIX keeps an ampersand in a title from turning
// into an underline. The previous font is put back because the device context belongs to the
// caller.
void PaintStandInPage(HDC dc, const RECT& rect, const std::string& title,
                      const std::string& url) {
  FillRect(dc, &rect, GetSysColorBrush(COLOR_WINDOW));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  RECT line = rect;
  line.left += 24;
  line.top += 24;
  std::wstring t = Wide(title.empty() ? std::string("Untitled") : title);
  DrawTextW(dc, t.c_str(), static_cast<int>(t.size()), &line,
            DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  line.top += 28;
  std::wstring u = Wide(url);
  DrawTextW(dc, u.c_str(), static_cast<int>(u.size()), &line,
            DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
  SelectObject(dc, old_font);
}

// --- Model ------------------------------------------------------------------------

IxoStandInFramework::WindowModel* IxoStandInFramework::Find(WindowId window) {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

const IxoStandInFramework::WindowModel* IxoStandInFramework::FindWindow(WindowId window) const {
  auto it = windows_.find(window);
  return it == windows_.end() ? nullptr : &it->second;
}

std::vector<WindowId> IxoStandInFramework::window_ids() const {
  std::vector<WindowId> ids;
  for (const auto& [id, w] : windows_) ids.push_back(id);
  return ids;
}

// The pointer leads into the window's tab list; adding or removing a tab can make it invalid.
IxoStandInFramework::TabModel* IxoStandInFramework::FindTab(WindowModel& w, TabId tab) {
  for (TabModel& t : w.tabs)
    if (t.id == tab) return &t;
  return nullptr;
}

// The new tab goes last and becomes the active one. Nothing is reported here, since
// CreateWindowModel calls this before its window exists; callers working on a live window call
// Changed themselves.
TabId IxoStandInFramework::AddTab(WindowModel& w, const std::string& title,
                                  const std::string& url) {
  TabModel t;
  t.id = next_tab_++;
  t.url = TabUrlOrNewTab(url);
  // A given title wins; without one, the new tab page is called "New Tab" and another page shows
  // its URL until a real title is known.
  t.title = title.empty() ? (t.url == kDefaultNewTabUrl ? "New Tab" : url) : title;
  w.tabs.push_back(t);
  w.active = w.tabs.size() - 1;
  AttachPage(w, t);
  return t.id;
}

// Builds the model, its top window and its page window, and answers the new id, or 0 when the top
// window cannot be made. Token 0 marks a window that no OpenBrowserWindow call asked for;
// restored_from carries the id from the last session, or 0.
WindowId IxoStandInFramework::CreateWindowModel(uint8_t kind, const std::string& profile,
                                                bool incognito, uint64_t token,
                                                int32_t restored_from, const std::string& title,
                                                const std::string& url) {
  // The model stays a local until it is complete and enters the map near the end. Messages sent
  // while the windows are being made therefore find no half-built window.
  WindowModel w;
  w.id = next_window_++;
  w.kind = kind;
  w.profile = profile.empty() ? "Default" : profile;
  w.incognito = incognito;
  w.token = token;
  w.restored_from = restored_from;
  AddTab(w, title, url);
  HINSTANCE inst = ThisModule();
  DWORD style = WS_OVERLAPPEDWINDOW | (options_.show_windows ? WS_VISIBLE : 0);
  w.top = CreateWindowExW(0, kTopClass, L"Ixo", style, CW_USEDEFAULT, CW_USEDEFAULT, 960, 640,
                          nullptr, nullptr, inst, nullptr);
  // Nothing was added to the map, so the failed window leaves only a skipped id behind.
  if (!w.top) return 0;
  SetPropW(w.top, L"IxoWindowId", reinterpret_cast<HANDLE>(static_cast<INT_PTR>(w.id)));
  SetWindowLongPtrW(w.top, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  RECT rc;
  GetClientRect(w.top, &rc);
  w.page = CreateWindowExW(0, kPageClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, rc.right, rc.bottom,
                           w.top, nullptr, inst, nullptr);
  if (w.page) SetWindowLongPtrW(w.page, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // AddTab made this call already, but at that time there was no page window; now w.page is set.
  AttachPage(w, w.tabs.front());
  WindowId id = w.id;
  std::wstring caption = Caption(w.tabs.front().title);
  SetWindowTextW(w.top, caption.c_str());
  windows_[id] = std::move(w);
  // Arrivals are posted: the client learns of the window after the call returns.
  PostMessageW(message_window_, kMsgArrival, 0, static_cast<LPARAM>(id));
  return id;
}

// Reached both from the posted message and directly from RunColdStart, which announces a window
// without waiting for the loop. The arrived flag makes the later of the two do nothing.
void IxoStandInFramework::DeliverArrival(WindowId window) {
  WindowModel* w = Find(window);
  if (!w || w->arrived) return;
  w->arrived = true;
  // The strings in the record are borrowed from the model and hold only for the length of the
  // delegate call.
  ixo_framework::BrowserWindowCreatedInfo info = {};
  info.window_id = w->id;
  info.hwnd = w->top;
  info.kind = w->kind;
  info.profile = w->profile.c_str();
  info.incognito = w->incognito;
  info.restored_from = w->restored_from;
  info.token = w->token;
  info.undo_space = w->undo.space_id.c_str();
  info.undo_entry = w->undo.previous;
  info.close_id = w->undo.close_id.c_str();
  info.front = w->undo.front ? 1 : 0;
  info.opener = w->opener;
  info.opener_tab = w->opener_tab;
  info.explicit_request = w->explicit_request ? 1 : 0;
  Event("{\"event\":\"windowCreated\",\"window\":" + std::to_string(w->id) +
        ",\"token\":" + std::to_string(w->token) + ",\"kind\":" + std::to_string(w->kind) +
        ",\"profile\":" + JsonQuote(w->profile) + "}");
  // Marks the time in which the client takes the window in. OpenUrlInWindow replaces the empty new
  // tab only while this is set; afterwards the same call adds a tab.
  w->arriving = true;
  if (delegate_) delegate_->OnBrowserWindowCreated(&info);
  if (WindowModel* still = Find(window)) still->arriving = false;
  if (window_reports_ && Find(window)) window_reports_(window, kWindowCreated);
  // Then it shows the new browser, activated, as the engine does with every
  // window it makes; its host decides how.
  if (delegate_ && Find(window)) {
    // The delegate must be given somewhere to write its answer, but the engine does nothing with
    // it.
    bool shown = false;
    delegate_->OnWindowTabEvent(window, 1, &shown);
  }
  // The first full record of the window goes out after the creation and show calls, so the client
  // already knows the id it names.
  if (WindowModel* again = Find(window)) Changed(*again, 0);
}

void IxoStandInFramework::RequestClose(WindowId window) {
  WindowModel* w = Find(window);
  if (!w) return;
  BeginClose(*w);
}

// Starts a close; the work itself is done later by DeliverClosing. A window already closing
// ignores further requests, so the client is told once.
void IxoStandInFramework::BeginClose(WindowModel& w) {
  if (w.close_pending) return;
  // A refusal leaves the window open and not pending. Op177 reports it until setCloseBehaviour
  // clears the flag.
  if (w.close_behaviour == CloseBehaviour::kRefuse) {
    w.close_refused = true;
    Event("{\"event\":\"closeRefused\",\"window\":" + std::to_string(w.id) + "}");
    return;
  }
  w.close_pending = true;
  // The pending flag is already set at this point, so the window counts as closing for the whole
  // delay and the timer handler finds it ready.
  if (w.close_behaviour == CloseBehaviour::kDelay && w.close_delay_ms > 0) {
    SetTimer(message_window_, kCloseTimerBase + static_cast<UINT_PTR>(w.id), w.close_delay_ms,
             nullptr);
    return;
  }
  PostMessageW(message_window_, kMsgClosing, 0, static_cast<LPARAM>(w.id));
}

// The one place where a window leaves the model. The pending check makes a message harmless when
// it comes for a window that is not closing.
void IxoStandInFramework::DeliverClosing(WindowId window) {
  WindowModel* w = Find(window);
  if (!w || !w->close_pending) return;
  Event("{\"event\":\"windowClosing\",\"window\":" + std::to_string(window) + "}");
  if (delegate_) delegate_->OnBrowserWindowClosing(window);
  if (window_reports_ && Find(window)) window_reports_(window, kWindowClosing);
  w = Find(window);  // the delegate may have called back into the engine
  if (!w) return;
  // The handle is copied out because the model is erased before the window is destroyed.
  HWND top = w->top;
  // Must come before the erase: it copies title, URL, profile and Space into the close records
  // that UndoClose reads.
  KeepClosedWindow(*w);
  DetachPages(*w);
  windows_.erase(window);
  records_.erase(window);
  if (top) {
    // With the engine pointer cleared, the WM_NCDESTROY that follows is not mistaken for a window
    // destroyed from outside.
    SetWindowLongPtrW(top, GWLP_USERDATA, 0);
    DestroyWindow(top);
  }
  // The loop does not end at once; the quit timer looks again after the grace period. A grace of 0
  // is raised to 1 ms, so the decision still comes through the timer.
  if (windows_.empty() && options_.quit_when_last_window_closes)
    SetTimer(message_window_, kQuitTimer, std::max<UINT>(options_.quit_grace_ms, 1), nullptr);
}

// Copies one window's model into a store that owns everything its record points at, so later
// changes to the model do not touch a record already handed out.
std::unique_ptr<IxoStandInFramework::RecordStore> IxoStandInFramework::BuildRecord(
    const WindowModel& w) {
  auto store = std::make_unique<RecordStore>();
  // The count must cover every keep call: 3 for the window (profile, URL, title), 6 for a tab
  // (title, URL, tag, split, group, the empty text), 2 for a group and 1 for a split. Two tabs in
  // one split need 3 + 12 + 1 = 16. A string beyond the reserve would make the vector move its
  // strings and leave earlier pointers dangling, so raise the count with each new keep. It also
  // rests on a tab being in at most one split.
  store->strings.reserve(3 + w.tabs.size() * 6 + w.groups.size() * 2 + w.splits.size());
  auto keep = [&](const std::string& s) {
    store->strings.push_back(s);
    return store->strings.back().c_str();
  };
  // The active index is clamped to the last tab, and a window without tabs has no active one; its
  // URL and title are then empty and its flags false.
  const TabModel* active = w.tabs.empty() ? nullptr : &w.tabs[std::min(w.active, w.tabs.size() - 1)];
  EngineWindowRecord& r = store->record;
  r.window_id = w.id;
  r.page_stamp = w.page_stamp;
  r.profile = keep(w.profile);
  r.incognito = w.incognito;
  r.url = keep(active ? active->url : "");
  r.title = keep(active ? active->title : "");
  r.can_go_back = active && active->can_go_back;
  r.can_go_forward = active && active->can_go_forward;
  r.loading = active && active->loading;
  for (size_t i = 0; i < w.tabs.size(); ++i) {
    const TabModel& t = w.tabs[i];
    ixo_framework::EngineTabRecord tr = {};
    tr.tab_id = t.id;
    tr.index = static_cast<int32_t>(i);
    tr.title = keep(t.title);
    tr.url = keep(t.url);
    tr.tag = keep(t.tag);
    tr.split_id = "";
    for (const SplitModel& split : w.splits) {
      if (std::find(split.panes.begin(), split.panes.end(), t.id) != split.panes.end())
        tr.split_id = keep(split.id);
    }
    tr.group_token = keep(t.group_token);
    tr.reader_surface = t.reader_surface ? 1 : 0;
    tr.owner_tab = t.owner_tab;
    tr.text6 = keep("");
    tr.active = (active == &t);
    tr.flag2 = t.second_flag ? 1 : 0;
    tr.flag4 = TabAudible(t) ? 1 : 0;
    tr.flag5 = t.muted ? 1 : 0;
    store->tabs.push_back(tr);
  }
  // Taken only after the loop has added the last tab, since growth would move the array. An empty
  // list is given as null with a count of 0.
  r.tabs = store->tabs.empty() ? nullptr : store->tabs.data();
  r.tab_count = store->tabs.size();
  for (const GroupModel& g : w.groups) {
    ixo_framework::EngineTabGroupRecord gr = {};
    gr.group_token = keep(g.token);
    gr.title = keep(g.title);
    gr.color = g.color;
    gr.collapsed = g.collapsed ? 1 : 0;
    store->groups.push_back(gr);
  }
  r.groups = store->groups.empty() ? nullptr : store->groups.data();
  r.group_count = store->groups.size();
  for (const SplitModel& split : w.splits) {
    store->panes.emplace_back(split.panes.begin(), split.panes.end());
    store->fractions.push_back(split.fractions);
  }
  for (size_t i = 0; i < w.splits.size(); ++i) {
    const SplitModel& split = w.splits[i];
    ixo_framework::EngineSplitRecord sr = {};
    sr.split_id = keep(split.id);
    // The first two panes are also given singly, with 0 for a pane that is not there.
    sr.primary_tab = split.panes.size() > 0 ? split.panes[0] : 0;
    sr.secondary_tab = split.panes.size() > 1 ? split.panes[1] : 0;
    sr.layout = split.layout;
    sr.ratio = split.ratio;
    // When lists are omitted, a split of two is described by its primary and secondary tab alone.
    // A split of three or four keeps its list, as the two fields cannot express it.
    const bool listed = !(two_pane_lists_omitted_ && split.panes.size() == 2);
    sr.pane_tabs = listed ? store->panes[i].data() : nullptr;
    sr.pane_tab_count = listed ? store->panes[i].size() : 0;
    sr.fractions = store->fractions[i].empty() ? nullptr : store->fractions[i].data();
    sr.fraction_count = store->fractions[i].size();
    store->splits.push_back(sr);
  }
  r.splits = store->splits.empty() ? nullptr : store->splits.data();
  r.split_count = store->splits.size();
  return store;
}

// The common end of a model change. Codes passed by callers here are 0 after arrival, 1 when the
// set of tabs changed, 2 for a title or address, 3 for activation and 4 for a tab's binding.
void IxoStandInFramework::Changed(WindowModel& w, int32_t code) {
  // Raised on each change, held or not, so two records of one window can be told apart by their
  // stamps.
  ++w.page_stamp;
  Repaint(w);
  SendLinkStatus(w);
  if (!delegate_ && !window_reports_) return;
  if (hold_reports_) {
    // Only the last code of a window is kept while reports are held. Codes 1 and then 2 give a
    // single report with 2, and its record shows both changes because it is built on release.
    held_reports_[w.id] = code;
    return;
  }
  if (window_reports_) window_reports_(w.id, kWindowChanged);
  if (!delegate_) return;
  // Kept apart from GetWindowSnapshot's record, so that the client may ask for
  // a snapshot while it reads this one.
  std::unique_ptr<RecordStore> store = BuildRecord(w);
  delegate_->OnWindowChanged(&store->record, code);
}

void IxoStandInFramework::HoldWindowReportsForTesting(bool hold) {
  hold_reports_ = hold;
  if (hold) return;
  std::map<WindowId, int32_t> held;
  // The held reports are swapped out before they are sent, so a delegate that starts holding again
  // fills a new map and not the one being walked. Windows closed in the meantime are passed over.
  held.swap(held_reports_);
  for (const auto& [id, code] : held) {
    if (WindowModel* w = Find(id)) Changed(*w, code);
  }
}

// Sets the caption from the active tab and only marks the page as dirty; the drawing happens when
// PageProc gets its WM_PAINT.
void IxoStandInFramework::Repaint(const WindowModel& w) {
  if (w.top && !w.tabs.empty()) {
    std::wstring caption = Caption(w.tabs[std::min(w.active, w.tabs.size() - 1)].title);
    SetWindowTextW(w.top, caption.c_str());
  }
  if (w.page) InvalidateRect(w.page, nullptr, TRUE);
}

// Each event is kept in memory even when there is no file or it cannot be opened.
void IxoStandInFramework::Event(const std::string& json) {
  events_.push_back(json);
  if (options_.events_path.empty()) return;
  // Opened and closed for each line, with all sharing allowed, so another process can read, move
  // or delete the file at any time. Append access alone places each write at the end, and a
  // deleted file is simply made again.
  HANDLE f = CreateFileW(options_.events_path.c_str(), FILE_APPEND_DATA,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  std::string line = json + "\n";
  DWORD written = 0;
  WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  CloseHandle(f);
}

// Queues work to run from the message loop, after the current call has returned to the client. One
// message is posted per item, which is why RunDeferred takes just one.
void IxoStandInFramework::Defer(std::function<void()> work) {
  deferred_.push_back(std::move(work));
  PostMessageW(message_window_, kMsgDeferred, 0, 0);
}

void IxoStandInFramework::RunDeferred() {
  // One item a message: an answer may run a nested loop of the client's.
  if (deferred_.empty()) return;
  // Moved out and popped before it runs: if the work enters a nested message loop, the next
  // deferred message must find the next item and not this one again.
  std::function<void()> work = std::move(deferred_.front());
  deferred_.pop_front();
  work();
}

// The system-log request of a feedback report.
bool IxoStandInFramework::ForwardOp101(WindowId window, int32_t request_id) {
  // Without a scripted answer the request is refused, which shows as false and as an event, and no
  // answer follows later.
  if (!answers_system_logs_) {
    Refused("ForwardOp101");
    return {};
  }
  // The logs are copied at the time of the request, so changing them afterwards does not alter an
  // answer already on its way. Logs that were never set reach the client as null.
  Defer([this, request_id, logs = system_logs_] {
    if (delegate_) delegate_->OnFeedbackSystemLogs(request_id, logs ? logs->c_str() : nullptr);
  });
  return true;
}

// Leaves a trace of an operation turned down, so a test can tell a refusal from a call that never
// came.
void IxoStandInFramework::Refused(const char* operation) {
  Event(std::string("{\"event\":\"refused\",\"op\":\"") + operation + "\"}");
}

WindowId IxoStandInFramework::OpenWindowForTesting(uint8_t kind, const std::string& profile,
                                                   const std::string& title,
                                                   const std::string& url) {
  return CreateWindowModel(kind, profile, false, 0, 0, title, url);
}

// --- Control channel --------------------------------------------------------------

void IxoStandInFramework::PollControlFile() {
  if (options_.control_path.empty()) return;
  HANDLE f = CreateFileW(options_.control_path.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return;
  LARGE_INTEGER size;
  // Only what was added since the last poll is read. A file that has been cut shorter than the
  // offset gives nothing until it grows past it again.
  if (!GetFileSizeEx(f, &size) || static_cast<uint64_t>(size.QuadPart) <= control_offset_) {
    CloseHandle(f);
    return;
  }
  LARGE_INTEGER at;
  at.QuadPart = static_cast<LONGLONG>(control_offset_);
  SetFilePointerEx(f, at, nullptr, FILE_BEGIN);
  // At most 1 MiB a poll; the rest is read on the next one.
  uint64_t want = std::min<uint64_t>(static_cast<uint64_t>(size.QuadPart) - control_offset_, 1u << 20);
  std::string chunk(static_cast<size_t>(want), '\0');
  DWORD got = 0;
  BOOL ok = ReadFile(f, chunk.data(), static_cast<DWORD>(want), &got, nullptr);
  CloseHandle(f);
  if (!ok) return;
  chunk.resize(got);
  // Advanced by what was really read, so a short read loses nothing and the next poll goes on from
  // there.
  control_offset_ += got;
  // A line may arrive in two polls, or be split by the size limit. The part without its newline
  // waits here and the next chunk is joined to it before lines are taken out.
  control_partial_ += chunk;
  size_t start = 0;
  while (true) {
    size_t nl = control_partial_.find('\n', start);
    if (nl == std::string::npos) break;
    std::string line = control_partial_.substr(start, nl - start);
    start = nl + 1;
    // Accepts files written with Windows line ends.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find_first_not_of(" \t") == std::string::npos) continue;
    std::string error;
    if (!RunControlCommand(line, &error))
      Event("{\"event\":\"controlError\",\"error\":" + JsonQuote(error) + "}");
  }
  // Removes the finished lines only; the tail without a newline stays for the next poll.
  control_partial_.erase(0, start);
}

// Runs one command, given as a flat JSON object with "cmd" naming it. False means that it was not
// carried out, with the reason in *error; a null error is allowed, as the local string takes its
// place.
bool IxoStandInFramework::RunControlCommand(std::string_view json_line, std::string* error) {
  std::string local_error;
  std::string* err = error ? error : &local_error;
  auto parsed = ParseFlatJsonObject(json_line, err);
  if (!parsed) return false;
  const FlatJsonObject& o = *parsed;
  // The readers below treat a value of the wrong type as absent: a number given as text falls back
  // just as a missing key does.
  auto str = [&](const char* key, std::string fallback = {}) {
    auto it = o.find(key);
    return it != o.end() && it->second.type == FlatJsonValue::Type::kString ? it->second.text
                                                                          : fallback;
  };
  auto has_num = [&](const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->second.type == FlatJsonValue::Type::kNumber;
  };
  auto num = [&](const char* key, double fallback = 0) {
    auto it = o.find(key);
    return it != o.end() && it->second.type == FlatJsonValue::Type::kNumber ? it->second.number
                                                                          : fallback;
  };
  auto flag = [&](const char* key) {
    auto it = o.find(key);
    return it != o.end() && it->second.type == FlatJsonValue::Type::kBool && it->second.boolean;
  };
  // Finds the window a command names and sets the error itself, so a command only has to return
  // false on null.
  auto window = [&]() -> WindowModel* {
    if (!has_num("window")) {
      *err = "missing \"window\"";
      return nullptr;
    }
    WindowModel* w = Find(static_cast<WindowId>(num("window")));
    if (!w) *err = "no such window";
    return w;
  };

  const std::string cmd = str("cmd");
  if (cmd == "openWindow") {
    // The range is tested while the value is still a double, because a number that does not fit
    // cannot be converted safely. The profile is not looked up here, unlike in OpenBrowserWindow.
    double kind = num("kind", 0);
    if (kind < 0 || kind > 255) {
      *err = "bad \"kind\"";
      return false;
    }
    WindowId id = CreateWindowModel(static_cast<uint8_t>(kind), str("profile", "Default"),
                                    flag("incognito"), 0,
                                    static_cast<int32_t>(num("restoredFrom", 0)), str("title"),
                                    str("url"));
    if (id == 0) {
      *err = "window creation failed";
      return false;
    }
    return true;
  }
  if (cmd == "closeWindow") {
    WindowModel* w = window();
    if (!w) return false;
    BeginClose(*w);
    return true;
  }
  if (cmd == "setCloseBehaviour") {
    WindowModel* w = window();
    if (!w) return false;
    std::string mode = str("mode");
    if (mode == "allow") {
      w->close_behaviour = CloseBehaviour::kAllow;
    } else if (mode == "refuse") {
      w->close_behaviour = CloseBehaviour::kRefuse;
    } else if (mode == "delay") {
      // The default of -1 makes a missing "ms" fail the same test as one out of range. The longest
      // delay taken is 600000 ms, which is ten minutes.
      double ms = num("ms", -1);
      if (ms < 1 || ms > 600000) {
        *err = "bad \"ms\"";
        return false;
      }
      w->close_behaviour = CloseBehaviour::kDelay;
      w->close_delay_ms = static_cast<UINT>(ms);
    } else {
      *err = "bad \"mode\"";
      return false;
    }
    // A new mode wipes out an earlier refusal, so Op177 stops answering 2.
    w->close_refused = false;
    return true;
  }
  if (cmd == "openTab") {
    WindowModel* w = window();
    if (!w) return false;
    AddTab(*w, str("title"), str("url"));
    Changed(*w, 1);
    return true;
  }
  if (cmd == "closeTab" || cmd == "setTabTitle") {
    WindowModel* w = window();
    if (!w) return false;
    // A missing or non-numeric "tab" and an unknown id end in the same error.
    TabModel* t = has_num("tab") ? FindTab(*w, static_cast<TabId>(num("tab"))) : nullptr;
    if (!t) {
      *err = "no such tab";
      return false;
    }
    if (cmd == "setTabTitle") {
      t->title = str("title");
      Changed(*w, 2);
    } else {
      CloseTab(w->id, t->id);
    }
    return true;
  }
  // Asks for the plan and logs the answer but replays nothing; the windows listed for the session
  // stay for a later "coldStart".
  if (cmd == "coldStartPlan") {
    RecordingPlan plan;
    bool armed = false;
    if (delegate_) delegate_->OnColdStartRestorePlan(&plan, &armed);
    std::string ids;
    for (int32_t id : plan.eager) ids += (ids.empty() ? "" : ",") + std::to_string(id);
    Event("{\"event\":\"coldStartPlan\",\"eager\":[" + ids + "],\"armed\":" +
          (armed ? "true" : "false") + "}");
    return true;
  }
  if (cmd == "sessionWindow") {
    double id = num("id", 0);
    double kind = num("kind", 0);
    // The upper limit is the largest int32_t. Ids start from 1, since 0 stands for a window that
    // was not restored.
    if (id < 1 || id > 2147483647.0) {
      *err = "bad \"id\"";
      return false;
    }
    if (kind < 0 || kind > 255) {
      *err = "bad \"kind\"";
      return false;
    }
    SessionWindowModel w;
    w.id = static_cast<int32_t>(id);
    w.profile = str("profile", "Default");
    w.kind = static_cast<uint8_t>(kind);
    w.title = str("title");
    w.url = str("url");
    w.lost = flag("lost");
    AddSessionWindow(w);
    return true;
  }
  if (cmd == "coldStart") {
    // The receipt is sent when the key is absent; when present, it has to be a true boolean.
    RunColdStart(!o.count("receipt") || flag("receipt"));
    return true;
  }
  if (cmd == "coldStartReceipt") {
    std::string json = str("json", "{}");
    // Hands the given text to the client unchecked and leaves the model as it is, so a test can
    // send receipts a real run would not produce.
    if (delegate_) delegate_->OnColdStartRestoreReceipt(json.c_str());
    return true;
  }
  if (cmd == "coldStartParked") {
    std::string json = str("json", "[]");
    std::string profile = str("profile", "Default");
    if (delegate_) delegate_->OnColdStartParked(json.c_str(), profile.c_str());
    return true;
  }
  if (cmd == "addProfile") {
    std::string id = str("id");
    if (id.empty()) {
      *err = "missing \"id\"";
      return false;
    }
    const auto name = o.find("name");
    // A name of null makes a profile whose name is unknown, and ListProfilesJson then leaves the
    // key out. A missing name is different: the id serves as the name.
    const bool unnamed = name != o.end() && name->second.type == FlatJsonValue::Type::kNull;
    profiles_.push_back({id, unnamed ? std::string() : str("name", id),
                         !o.count("loaded") || flag("loaded"), unnamed});
    return true;
  }
  if (cmd == "parkWindow") {
    double id = num("id", 0);
    double refuse = num("refuse", 0);
    double kind = num("kind", 0);
    if (id < 1 || id > 2147483647.0) {
      *err = "bad \"id\"";
      return false;
    }
    if (refuse < 0 || refuse > 1000 || kind < 0 || kind > 255) {
      *err = "bad \"refuse\" or \"kind\"";
      return false;
    }
    ParkedModel p;
    p.profile = str("profile", "Default");
    p.kind = static_cast<uint8_t>(kind);
    p.title = str("title");
    p.url = str("url");
    // The number of times MaterializeParkedWindow answers 1 for this window before it rebuilds it.
    // With "refuse":2, two calls answer 1 and the third opens the window.
    p.refusals_left = static_cast<int>(refuse);
    parked_[static_cast<int32_t>(id)] = p;
    return true;
  }
  if (cmd == "linkDecision") {
    // An empty or missing "json" switches the scripted decision off again, and
    // ResolveExternalLinkTarget goes back to refusing.
    link_decision_ = str("json");
    return true;
  }
  if (cmd == "refuseExternalUrls") {
    refuse_external_urls_ = flag("refuse");
    return true;
  }
  if (cmd == "externalLink") {
    std::string url = str("url");
    if (url.empty()) {
      *err = "missing \"url\"";
      return false;
    }
    DeliverExternalLinks({url}, flag("coldStart"));
    return true;
  }
  if (cmd == "signInCallback") {
    DeliverSignInCallback(str("url"));
    return true;
  }
  if (cmd == "quit") {
    // Ends the loop at once, without the grace period and without closing the windows that are
    // open.
    Event("{\"event\":\"quit\"}");
    PostQuitMessage(0);
    return true;
  }
  *err = cmd.empty() ? "missing \"cmd\"" : "unknown command " + cmd;
  return false;
}

// --- Cold start ------------------------------------------------------------------------

void IxoStandInFramework::AddSessionWindow(const SessionWindowModel& window) {
  // A window with an id already listed replaces the earlier one in its place, so the order of the
  // replay does not change.
  auto same = std::find_if(session_.begin(), session_.end(),
                           [&](const SessionWindowModel& w) { return w.id == window.id; });
  if (same != session_.end()) {
    *same = window;
  } else {
    session_.push_back(window);
  }
  // Windows of this run never take an id of the last session.
  if (window.id >= next_window_) next_window_ = window.id + 1;
}

std::string IxoStandInFramework::ParkedListJsonOf(
    const std::vector<std::string>& profiles) const {
  // Builds entries such as {"profile":"Default","windowIds":[3,8]} in the order of the profiles
  // given. A profile with nothing parked is left out.
  std::string text;
  for (const std::string& profile : profiles) {
    std::vector<int32_t> ids;
    for (const auto& [id, p] : parked_)
      if (p.profile == profile) ids.push_back(id);
    if (ids.empty()) continue;
    text += (text.empty() ? "" : ",") + std::string("{\"profile\":") + JsonQuote(profile) +
            ",\"windowIds\":" + IdList(ids) + "}";
  }
  return "[" + text + "]";
}

std::string IxoStandInFramework::ParkedListJson() const {
  std::vector<std::string> profiles;
  for (const auto& [id, p] : parked_)
    if (std::find(profiles.begin(), profiles.end(), p.profile) == profiles.end())
      profiles.push_back(p.profile);
  // Sorted so that the text does not depend on which window was parked first.
  std::sort(profiles.begin(), profiles.end());
  return ParkedListJsonOf(profiles);
}

void IxoStandInFramework::RunColdStart(bool send_receipt) {
  // The session is taken out before the client is asked anything, so it is replayed once, and
  // windows added during the run wait for the next one.
  std::vector<SessionWindowModel> session = std::move(session_);
  session_.clear();
  RecordingPlan plan;
  bool armed = false;
  if (delegate_) delegate_->OnColdStartRestorePlan(&plan, &armed);
  Event("{\"event\":\"coldStartPlan\",\"eager\":" + IdList(plan.eager) +
        ",\"armed\":" + (armed ? "true" : "false") + "}");
  std::set<int32_t> eager(plan.eager.begin(), plan.eager.end());
  std::vector<std::string> profiles;
  std::map<std::string, std::vector<int32_t>> reopened;
  bool eager_matched = false;
  for (const SessionWindowModel& w : session) {
    // Noted before the lost windows are skipped, so a profile whose windows are all lost still
    // gets its parked and replayed calls.
    if (std::find(profiles.begin(), profiles.end(), w.profile) == profiles.end())
      profiles.push_back(w.profile);
    if (w.lost) continue;
    bool is_eager = eager.count(w.id) > 0;
    eager_matched = eager_matched || is_eager;
    // An unarmed plan brings all windows back, whatever it lists. An armed one parks those not
    // listed: with windows 3 and 8 and a list of 8, window 3 is parked and 8 reopens. With a list
    // of 5 both are parked, and the receipt says that the filter matched nothing.
    if (armed && !is_eager) {
      ParkedModel p;
      p.profile = w.profile;
      p.kind = w.kind;
      p.title = w.title;
      p.url = w.url;
      // The whole session window is kept, so that rebuilding it later brings back its tabs, splits
      // and bounds and not just a title and a URL.
      p.session = w;
      parked_[w.id] = p;
      continue;
    }
    const WindowId made = ReopenSessionWindow(w);
    if (made == 0) continue;
    // These are the ids of the last session, not the new window ids; the client links the two
    // through restored_from in the arrival.
    reopened[w.profile].push_back(w.id);
    // The engine announces the windows it restores before it reports on them.
    DeliverArrival(made);
  }
  std::vector<std::string> loaded;
  for (const std::string& profile : profiles) {
    // The list grows by one profile per round, so each parked call covers the profiles reported so
    // far. The last one covers them all.
    loaded.push_back(profile);
    std::string parked = ParkedListJsonOf(loaded);
    if (delegate_) delegate_->OnColdStartParked(parked.c_str(), profile.c_str());
    // The lookup makes an empty list for a profile that reopened nothing; the client then gets
    // null and 0.
    const std::vector<int32_t>& ids = reopened[profile];
    if (delegate_)
      delegate_->OnColdStartReplayed(profile.c_str(), ids.empty() ? nullptr : ids.data(),
                                     static_cast<int32_t>(ids.size()));
  }
  if (!send_receipt) return;
  bool restored_any = std::any_of(reopened.begin(), reopened.end(),
                                  [](const auto& entry) { return !entry.second.empty(); });
  std::string receipt = std::string("{\"eagerFilterMatchedNothing\":") +
                        (armed && !eager.empty() && !eager_matched ? "true" : "false") +
                        ",\"restoredAny\":" + (restored_any ? "true" : "false") +
                        ",\"parked\":" + ParkedListJson() + "}";
  Event("{\"event\":\"coldStartReceipt\",\"json\":" + JsonQuote(receipt) + "}");
  if (delegate_) delegate_->OnColdStartRestoreReceipt(receipt.c_str());
}

WindowId IxoStandInFramework::ReopenSessionWindow(const SessionWindowModel& w) {
  // Start-up pages open only where no session comes back: else the next
  // window asked for (an incognito Space's) would show them.
  start_page_pending_ = false;
  // The window's first tab comes back with its entries, as the others do.
  ExpectEntries(w.entries);
  // The entries set just before are meant for this window's first tab alone, which is why they are
  // cleared right after. The old id goes in as restored_from.
  const WindowId made = CreateWindowModel(w.kind, w.profile, false, 0, w.id, w.title, w.url);
  expected_entries_.clear();
  WindowModel* m = made ? Find(made) : nullptr;
  if (!m) return made;
  if (!m->tabs.empty()) GivePagelessEntries(m->tabs.front(), w.entries);
  // No change is reported for these tabs: the arrival is still to come, and the record it sends
  // has them all.
  for (const SessionTabModel& t : w.more_tabs) AddTabWithEntries(*m, t.title, t.url, t.entries);
  // Tags are matched to tabs by position; the shorter of the two lists sets the limit.
  for (size_t i = 0; i < w.tags.size() && i < m->tabs.size(); ++i) m->tabs[i].tag = w.tags[i];
  // The session names panes by tab position, and here they become the new tab ids. One unusable
  // pane empties the whole split, and the size test below then drops it.
  for (const SessionWindowModel::Split& kept : w.splits) {
    SplitModel split;
    for (size_t pane : kept.panes) {
      // A pane the session lost, or one already in a split, leaves no split.
      if (pane >= m->tabs.size() || SplitOfTab(*m, m->tabs[pane].id) ||
          std::count(split.panes.begin(), split.panes.end(), m->tabs[pane].id) > 0) {
        split.panes.clear();
        break;
      }
      split.panes.push_back(m->tabs[pane].id);
    }
    // A split holds two to four panes.
    if (split.panes.size() < 2 || split.panes.size() > 4) continue;
    split.id = "split-" + std::to_string(next_split_++);
    split.layout = kept.layout;
    // A ratio outside the open range from 0 to 1 is ignored and the model's default stays.
    // Fractions are likewise taken only when there is one for each pane.
    if (kept.ratio > 0.0 && kept.ratio < 1.0) split.ratio = kept.ratio;
    if (kept.fractions.size() == split.panes.size()) split.fractions = kept.fractions;
    m->splits.push_back(split);
  }
  // Set after the tabs were added, because adding one makes it active. The index is clamped in
  // case the session had more tabs than came back.
  m->active = std::min(w.active, m->tabs.size() - 1);
  for (const TabModel& t : m->tabs) restored_pages_[t.id] = t.url;
  if (!IsRectEmpty(&w.bounds)) {
    // The stored rectangle has edges, while the call wants a size: left 100 and right 900 give a
    // width of 800. The window keeps its place in the z-order and is not activated.
    SetWindowPos(m->top, nullptr, w.bounds.left, w.bounds.top, w.bounds.right - w.bounds.left,
                 w.bounds.bottom - w.bounds.top, SWP_NOZORDER | SWP_NOACTIVATE);
    m->normal_bounds = w.bounds;
  }
  // Back maximised; the bounds stay where it un-maximises to. A hidden window
  // is maximised as one that is about to be shown so.
  if (w.maximized) {
    WINDOWPLACEMENT placement{sizeof(placement)};
    GetWindowPlacement(m->top, &placement);
    if (!IsRectEmpty(&w.bounds)) placement.rcNormalPosition = w.bounds;
    const bool shown = IsWindowVisible(m->top) != FALSE;
    placement.showCmd = shown ? SW_SHOWMAXIMIZED : SW_HIDE;
    SetWindowPlacement(m->top, &placement);
    if (!shown)
      SetWindowLongPtrW(m->top, GWL_STYLE, GetWindowLongPtrW(m->top, GWL_STYLE) | WS_MAXIMIZE);
  }
  return made;
}

void IxoStandInFramework::ArmLazyRestore(const char* profile_id, bool armed,
                                         const int32_t* eager_window_ids, int32_t count) {
  // The request is recorded even when it is not armed, and then nothing is reopened. A null list
  // counts as empty whatever the count says.
  lazy_restore_.asked = true;
  lazy_restore_.profile = Text(profile_id);
  lazy_restore_.armed = armed;
  lazy_restore_.eager.clear();
  if (eager_window_ids && count > 0)
    lazy_restore_.eager.assign(eager_window_ids, eager_window_ids + count);
  Event("{\"event\":\"armLazyRestore\",\"profile\":" + JsonQuote(lazy_restore_.profile) +
        ",\"armed\":" + (armed ? "true" : "false") + ",\"eager\":" +
        IdList(lazy_restore_.eager) + "}");
  if (!armed) return;
  // The listed windows come back at once; the other parked ones wait to be rebuilt.
  for (int32_t id : lazy_restore_.eager) {
    auto it = parked_.find(id);
    if (it == parked_.end()) continue;
    // An empty profile matches any parked window; a named one leaves the windows of other profiles
    // parked.
    if (!lazy_restore_.profile.empty() && it->second.profile != lazy_restore_.profile) continue;
    // Copied and taken off the parked list before the window is made, so it cannot be found there
    // and rebuilt a second time.
    ParkedModel p = it->second;
    parked_.erase(it);
    if (p.session)
      ReopenSessionWindow(*p.session);
    else
      CreateWindowModel(p.kind, p.profile, false, 0, id, p.title, p.url);
  }
}

bool IxoStandInFramework::DropParkedWindow(const char* profile_id, int32_t parked_window_id) {
  auto it = parked_.find(parked_window_id);
  // Both the id and the profile have to match; the right id under another profile drops nothing
  // and answers false.
  bool dropped = it != parked_.end() && it->second.profile == Text(profile_id);
  if (dropped) parked_.erase(it);
  Event("{\"event\":\"dropParked\",\"id\":" + std::to_string(parked_window_id) +
        ",\"profile\":" + JsonQuote(Text(profile_id)) +
        ",\"dropped\":" + (dropped ? "true" : "false") + "}");
  return dropped;
}

const char* IxoStandInFramework::ListParkedWindowsJson() {
  // The text lives in answer_, which other calls that return text use too. The client must copy it
  // before it asks for anything else.
  answer_ = ParkedListJson();
  return answer_.c_str();
}

// --- IxoFramework: what the model covers ---------------------------------------------

int32_t IxoStandInFramework::InterfaceVersion() { return ixo_framework::kInterfaceVersion; }

// Answers a token at once and delivers the window later: its arrival carries the same token, by
// which the client knows the window it asked for. A token of 0 means refused, and *out_token is
// zeroed first so that no early return leaves it unset.
uint64_t IxoStandInFramework::OpenBrowserWindow(uint64_t* out_token,
                                                const WindowRequestRecord* request) {
  if (out_token) *out_token = 0;
  if (!request || !message_window_) return 0;
  if (RefusedForTesting("OpenBrowserWindow")) return 0;
  std::string profile = Text(request->profile_id);
  Event("{\"event\":\"openBrowserWindow\",\"kind\":" + std::to_string(request->kind) +
        ",\"profile\":" + JsonQuote(profile) +
        ",\"incognito\":" + (request->incognito ? "true" : "false") +
        ",\"anchor\":" + std::to_string(request->anchor) + "}");
  // An empty profile passes and becomes "Default" in CreateWindowModel.
  if (!profile.empty() && std::none_of(profiles_.begin(), profiles_.end(),
                                       [&](const ProfileModel& p) { return p.id == profile; }))
    return 0;  // unknown profile: refused
  uint64_t token = next_token_++;
  std::string title;
  std::string url;
  // Reads and clears the flag in one step, so the start-up page goes to the first window asked for
  // and later ones open at the new tab page. It comes after the refusals, so a refused request
  // does not use the page up.
  if (std::exchange(start_page_pending_, false)) {
    title = start_page_title_;
    url = start_page_url_;
  }
  const WindowId created =
      CreateWindowModel(request->kind, profile, request->incognito != 0, token, 0, title, url);
  if (created == 0) return 0;
  PlaceBesideAnchor(created, request->anchor);
  if (out_token) *out_token = token;
  return token;
}

// Outcome 0 means the window is back, 1 that it was refused this time or could not be made, and 2
// that no such window is parked under this profile.
int32_t IxoStandInFramework::MaterializeParkedWindow(const char* profile_id,
                                                     int32_t parked_window_id) {
  auto it = parked_.find(parked_window_id);
  int32_t outcome = 0;
  if (it == parked_.end() || it->second.profile != Text(profile_id)) {
    outcome = 2;
  } else if (it->second.refusals_left > 0) {
    --it->second.refusals_left;
    outcome = 1;
  } else {
    ParkedModel p = it->second;
    parked_.erase(it);
    // A window from the last session is rebuilt in full; one parked by a control command has only
    // its title and URL. Either way the parked id becomes restored_from.
    const WindowId made =
        p.session ? ReopenSessionWindow(*p.session)
                  : CreateWindowModel(p.kind, p.profile, false, 0, parked_window_id, p.title, p.url);
    if (made == 0) outcome = 1;
  }
  Event("{\"event\":\"materialize\",\"id\":" + std::to_string(parked_window_id) +
        ",\"outcome\":" + std::to_string(outcome) + "}");
  return outcome;
}

void IxoStandInFramework::CloseWindow(WindowId window) { RequestClose(window); }

// Answers 2 after a refused close, 1 while a close is pending, and 0 for an open or unknown
// window. The refusal is tested first and stands until the close behaviour is set anew.
int32_t IxoStandInFramework::Op177(WindowId window) {
  const WindowModel* w = FindWindow(window);
  if (!w) return 0;
  if (w->close_refused) return 2;
  return w->close_pending ? 1 : 0;
}

void IxoStandInFramework::NavigateWindow(WindowId window, const char* typed) {
  NavigateActiveTab(window, typed, /*checked=*/true);
}

// Shared by typed navigation and by pages the client has already placed. The checked flag goes on
// to Chromium and tells the two apart.
void IxoStandInFramework::NavigateActiveTab(WindowId window, const char* typed, bool checked) {
  WindowModel* w = Find(window);
  if (!w || w->tabs.empty() || !typed || !*typed) return;
  // Text typed into an address field: an address, else a search.
  const std::string fixed = FixupTypedText(typed);
  if (fixed.empty()) return;
  const char* url = fixed.c_str();
  TabModel& t = w->tabs[std::min(w->active, w->tabs.size() - 1)];
  // The model keeps a history of its own only for a tab without a Chromium page. As in a browser,
  // going to a new address adds the old one to the back list and empties the forward list.
  if (options_.pageless_history && (!chromium_ || !chromium_->HasPage(t.id))) {
    t.back_urls.push_back(t.url);
    t.forward_urls.clear();
    t.can_go_back = true;
    t.can_go_forward = false;
  }
  t.url = url;
  t.title = url;
  // The page reports the title and the URL it reached.
  pending_transition_[t.id] = "typed";
  if (chromium_) chromium_->Navigate(t.id, url, checked);
  Changed(*w, 2);
}

void IxoStandInFramework::OpenUrlInNewTab(WindowId window, const char* url) {
  // A null or empty URL opens the new tab page, since AddTab replaces it.
  WindowModel* w = Find(window);
  if (!w) return;
  AddTab(*w, "", Text(url));
  Changed(*w, 1);
}

// A page kept where it was typed loads in the active tab: the client has
// decided where it goes, so the rules are not asked again.
void IxoStandInFramework::OpenUrlFromAddressField(WindowId window, const char* url) {
  NavigateActiveTab(window, url, /*checked=*/false);
}

void IxoStandInFramework::OpenUrlInWindow(WindowId window, const char* url) {
  // The first page asked for while its host takes a new window in shows in
  // place of the new tab the window was made with: the window opens at the
  // pages it was asked for, not beside an empty tab.
  WindowModel* w = Find(window);
  if (w && w->arriving && w->tabs.size() == 1 && w->tabs.front().url == kDefaultNewTabUrl &&
      url && *url) {
    TabModel& t = w->tabs.front();
    t.url = TabUrlOrNewTab(url);
    // The address stands in for the title until one is known.
    t.title = t.url;
    // A page of its own, so that the empty one is not left behind it.
    if (chromium_) chromium_->ClosePage(t.id);
    AttachPage(*w, t);
    Changed(*w, 2);
    return;
  }
  OpenUrlInNewTab(window, url);
}

// --- Links from other applications ----------------------------------------------------

const char* IxoStandInFramework::ResolveExternalLinkTarget(const char* url) {
  // Answers from the decision a test has scripted. Null tells the client that there is none, and
  // the refusal is logged.
  if (link_decision_.empty()) {
    Refused("ResolveExternalLinkTarget");
    return nullptr;
  }
  Event("{\"event\":\"linkDecision\",\"url\":" + JsonQuote(Text(url)) + "}");
  answer_ = link_decision_;
  return answer_.c_str();
}

bool IxoStandInFramework::OpenExternalUrl(WindowId window, const char* url) {
  const WindowModel* over = Find(window);
  if (refuse_external_urls_ || !over || !url || !*url || !message_window_) {
    Refused("OpenExternalUrl");
    return false;
  }
  // Copied before the new window is made, because adding it to the model may move the one that
  // over points at.
  const std::string profile = over->profile;
  const bool incognito = over->incognito;
  const HWND over_top = over->top;
  const WindowId kiosk =
      CreateWindowModel(ixo_framework::kKiosk, profile, incognito, 0, 0, "", Text(url));
  if (kiosk == 0) {
    Refused("OpenExternalUrl");
    return false;
  }
  WindowModel* w = Find(kiosk);
  w->opened_over = window;
  // A small single-page window in front of the one it opened over.
  RECT rc;
  if (over_top && w->top && GetWindowRect(over_top, &rc)) {
    // Three quarters of the size, centred: over a window of 1200 by 800 at the origin, the new one
    // is 900 by 600 at 150, 100. SWP_NOACTIVATE leaves the focus where it was.
    const int width = (rc.right - rc.left) * 3 / 4;
    const int height = (rc.bottom - rc.top) * 3 / 4;
    SetWindowPos(w->top, HWND_TOP, rc.left + (rc.right - rc.left - width) / 2,
                 rc.top + (rc.bottom - rc.top - height) / 2, width, height, SWP_NOACTIVATE);
  }
  Event("{\"event\":\"kioskOpened\",\"window\":" + std::to_string(kiosk) +
        ",\"over\":" + std::to_string(window) + "}");
  return true;
}

bool IxoStandInFramework::DeliverExternalLinks(const std::vector<std::string>& urls,
                                               bool cold_start) {
  // The pointers borrow from urls and hold only during the call.
  std::vector<const char*> list;
  for (const std::string& url : urls) list.push_back(url.c_str());
  bool handled = false;
  // All links go to the client in one call, with one answer for the lot. Without a delegate,
  // handled stays false.
  if (delegate_ && !list.empty()) {
    delegate_->OnExternalLinks(list.data(), static_cast<int32_t>(list.size()), cold_start ? 1 : 0,
                               &handled);
  }
  Event(std::string("{\"event\":\"externalLinks\",\"count\":") +
        std::to_string(urls.size()) + ",\"handled\":" + (handled ? "true" : "false") +
        ",\"coldStart\":" + (cold_start ? "true" : "false") + "}");
  // Links the client did not take each open in a window of their own under the default profile;
  // empty ones are skipped.
  if (!handled) {
    for (const std::string& url : urls) {
      if (!url.empty()) CreateWindowModel(ixo_framework::kUser, "Default", false, 0, 0, "", url);
    }
  }
  return handled;
}

void IxoStandInFramework::OnLaterStart(const std::vector<std::string>& links) {
  // Called when another start was handed to this running engine. Links go the normal way for
  // external links, with the cold start flag off.
  Event("{\"event\":\"laterStart\",\"links\":" + std::to_string(links.size()) + "}");
  if (!links.empty()) {
    DeliverExternalLinks(links, /*cold_start=*/false);
    return;
  }
  // As the engine does for a plain second start: a new window of its own.
  CreateWindowModel(ixo_framework::kUser, "Default", false, 0, 0, "", "");
}

void IxoStandInFramework::OpenTab(TabId* out_tab, WindowId window, const char* url) {
  // Zeroed before anything can fail, so the caller reads 0 for a tab that was not opened.
  if (out_tab) *out_tab = 0;
  if (RefusedForTesting("OpenTab")) return;
  WindowModel* w = Find(window);
  // Operations addressed to a tab's target (the extensions' manage page) open
  // in the tab's window.
  if (!w) w = WindowOfTab(window);
  if (!w) return;
  TabId id = AddTab(*w, "", Text(url));
  if (out_tab) *out_tab = id;
  // Tests follow the client's tabs (the first-run window's login page among
  // them) through the event file, as they would see a real page load.
  Event("{\"event\":\"tabOpened\",\"window\":" + std::to_string(w->id) +
        ",\"tab\":" + std::to_string(id) + ",\"url\":" + JsonQuote(Text(url)) + "}");
  Changed(*w, 1);
}

bool IxoStandInFramework::ActivateTab(WindowId window, TabId tab) {
  if (RefusedForTesting("ActivateTab")) return false;
  WindowModel* w = Find(window);
  if (!w) return false;
  // Activating the tab that is already active also succeeds, and is reported like a real switch.
  for (size_t i = 0; i < w->tabs.size(); ++i) {
    if (w->tabs[i].id == tab) {
      // The tab it leaves was in use until now.
      if (w->active < w->tabs.size()) active_stamps_[w->tabs[w->active].id] = GetTickCount64();
      w->active = i;
      Changed(*w, 3);
      return true;
    }
  }
  return false;
}

bool IxoStandInFramework::CloseTab(WindowId window, TabId tab) {
  if (RefusedForTesting("CloseTab")) return false;
  WindowModel* w = Find(window);
  if (!w) return false;
  // Done while the tab is still in the list, so that no split goes on naming a tab that is gone.
  LeaveSplit(*w, tab);
  auto it = std::find_if(w->tabs.begin(), w->tabs.end(),
                         [&](const TabModel& t) { return t.id == tab; });
  if (it == w->tabs.end()) return false;
  // Index, activity and successor are read now, since the iterator is no longer valid after the
  // erase.
  size_t index = static_cast<size_t>(it - w->tabs.begin());
  const bool was_active = index == w->active;
  const TabId successor = it->successor;
  // A new tab page is not worth bringing back and leaves no closed tab record.
  if (it->url != kDefaultNewTabUrl) {
    WindowModel::ClosedTabModel closed{it->title, it->url, EntriesOf(*it), index};
    // The scroll position comes from the live page, so it has to be read before ClosePage below.
    if (chromium_) chromium_->ScrollOffset(tab, &closed.scroll_x, &closed.scroll_y);
    w->closed_tabs.push_back(std::move(closed));
  }
  if (chromium_) chromium_->ClosePage(tab);
  w->tabs.erase(it);
  DropEmptyGroups(*w);
  if (w->tabs.empty()) {
    // A browser window without tabs closes, as the engine's do.
    BeginClose(*w);
    return true;
  }
  // Keeps the index on the same tab when one before it goes: with three tabs and the last active,
  // closing the first moves 2 to 1. When the active tab itself closes, the tab after it takes its
  // index, or the one before it if it was last.
  if (w->active > index || w->active >= w->tabs.size()) w->active = w->active ? w->active - 1 : 0;
  // A successor set by the client overrides that choice, but only when the active tab closed. A
  // successor that is no longer in the window changes nothing.
  if (was_active && successor > 0) {
    for (size_t i = 0; i < w->tabs.size(); ++i) {
      if (w->tabs[i].id == successor) w->active = i;
    }
  }
  Changed(*w, 1);
  return true;
}

bool IxoStandInFramework::SetTabSuccessor(WindowId window, TabId tab, TabId successor) {
  if (RefusedForTesting("SetTabSuccessor")) return false;
  WindowModel* w = Find(window);
  if (!w) return false;
  // The successor is stored without checking that it exists; CloseTab ignores it if it is not
  // found then.
  for (TabModel& t : w->tabs) {
    if (t.id != tab) continue;
    t.successor = successor;
    Event("{\"event\":\"successor\",\"tab\":" + std::to_string(tab) +
          ",\"successor\":" + std::to_string(successor) + "}");
    return true;
  }
  return false;
}

const char* IxoStandInFramework::ListTabsJson(WindowId window) {
  const WindowModel* w = FindWindow(window);
  if (!w) return nullptr;
  // Built directly in the shared answer buffer, so the text holds until the next call that answers
  // through it.
  answer_ = "[";
  for (size_t i = 0; i < w->tabs.size(); ++i) {
    const TabModel& t = w->tabs[i];
    if (i) answer_ += ",";
    answer_ += "{\"id\":" + std::to_string(t.id) + ",\"title\":" + JsonQuote(t.title) +
               ",\"url\":" + JsonQuote(t.url) + ",\"active\":" +
               (i == w->active ? "true" : "false") + "}";
  }
  answer_ += "]";
  return answer_.c_str();
}

void IxoStandInFramework::SetTabBinding(WindowId window, TabId tab, const char* item_id) {
  if (RefusedForTesting("SetTabBinding")) return;
  WindowModel* w = Find(window);
  TabModel* t = w ? FindTab(*w, tab) : nullptr;
  if (!t) return;
  // The item id is kept as the tab's tag. It goes out in the records and is set again from the
  // session when a window is reopened.
  t->tag = Text(item_id);
  Changed(*w, 4);
}

const EngineWindowRecord* IxoStandInFramework::GetWindowSnapshot(WindowId window, bool fresh) {
  const WindowModel* w = FindWindow(window);
  if (!w) return nullptr;
  // There is one slot per window. The record a client holds stays good until it asks for this
  // window again or the window closes; snapshots of other windows do not disturb it.
  std::unique_ptr<RecordStore>& slot = records_[window];
  slot = BuildRecord(*w);
  return &slot->record;
}

const char* IxoStandInFramework::WindowInfoJson(WindowId window) {
  const WindowModel* w = FindWindow(window);
  if (!w) return nullptr;
  // Here "id" is the profile's id; the window's own is under "windowId".
  answer_ = "{\"id\":" + JsonQuote(w->profile) + ",\"windowId\":" + std::to_string(w->id) +
            ",\"incognito\":" + (w->incognito ? "true" : "false") + "}";
  return answer_.c_str();
}

const char* IxoStandInFramework::ListProfilesJson() {
  answer_ = "[";
  for (size_t i = 0; i < profiles_.size(); ++i) {
    if (i) answer_ += ",";
    answer_ += "{\"id\":" + JsonQuote(profiles_[i].id);
    // A profile without a known name has no "name" key at all, which the client can tell from an
    // empty name.
    if (!profiles_[i].unnamed) answer_ += ",\"name\":" + JsonQuote(profiles_[i].name);
    answer_ += std::string(",\"loaded\":") + (profiles_[i].loaded ? "true" : "false") + "}";
  }
  answer_ += "]";
  return answer_.c_str();
}

void IxoStandInFramework::CreateProfile(const char* name) {
  std::string n = Text(name);
  // Stays empty when no name was given, and that empty id is the failure the client hears of
  // later.
  std::string id;
  if (!n.empty()) {
    // "Default" is taken; numbered ids follow the engine's folder names.
    const auto taken = [&](const ProfileModel& p) { return p.id == id; };
    // The test captures id by reference and so sees each new candidate. Both lists are searched,
    // because a profile not listed yet has its id taken already.
    do {
      id = "Profile " + std::to_string(next_profile_++);
    } while (std::any_of(profiles_.begin(), profiles_.end(), taken) ||
             std::any_of(unlisted_profiles_.begin(), unlisted_profiles_.end(), taken));
    (list_created_late_ && message_window_ ? unlisted_profiles_ : profiles_)
        .push_back({id, n, true});
  }
  // Answered later, as the engine does; "" reports the failure.
  pending_profiles_.push_back(id);
  // One message for each queued id, which keeps the answers paired with the requests.
  if (message_window_) PostMessageW(message_window_, kMsgProfileCreated, 0, 0);
}

void IxoStandInFramework::DeleteProfile(const char* profile_id) {
  std::string id = Text(profile_id);
  if (id == "Default") return;  // the engine keeps its default profile
  // With deferral on, the profile stays listed until the message is handled, so the client can see
  // the time in between.
  if (defer_profile_deletion_ && message_window_) {
    deleted_profiles_.push_back(id);
    PostMessageW(message_window_, kMsgProfileDeleted, 0, 0);
    return;
  }
  RemoveProfile(id);
}

void IxoStandInFramework::RemoveProfile(const std::string& id) {
  profiles_.erase(std::remove_if(profiles_.begin(), profiles_.end(),
                                 [&](const ProfileModel& p) { return p.id == id; }),
                  profiles_.end());
}

// Common lookup for answers that tests set per profile. A profile without one is logged as refused
// under the operation's name and gives null, so an answer set to the empty string remains
// distinct.
const char* IxoStandInFramework::ScriptedAnswer(const std::map<std::string, std::string>& answers,
                                                const char* profile_id, const char* operation) {
  auto it = answers.find(Text(profile_id));
  if (it == answers.end()) {
    Refused(operation);
    return nullptr;
  }
  answer_ = it->second;
  return answer_.c_str();
}

const char* IxoStandInFramework::ListSearchEnginesJson(const char* profile_id) {
  return ScriptedAnswer(search_engines_, profile_id, "ListSearchEnginesJson");
}

const char* IxoStandInFramework::ProfileDownloadDirectory(const char* profile_id) {
  return ScriptedAnswer(download_dirs_, profile_id, "ProfileDownloadDirectory");
}

const char* IxoStandInFramework::GetSyncStatusJson(const char* profile_id) {
  const std::string id = Text(profile_id);
  auto record = engine_sync_.find(id);
  // A status scripted for the profile wins over the engine's own sync record. With neither,
  // ScriptedAnswer logs the refusal and gives null.
  if (sync_status_.count(id) || record == engine_sync_.end()) {
    return ScriptedAnswer(sync_status_, profile_id, "GetSyncStatusJson");
  }
  // No data type of the engine's own is synced here, so none is enabled.
  answer_ = record->second.has_key
                ? "{\"version\":1,\"phase\":\"upToDate\",\"last_success_ms\":" +
                      std::to_string(record->second.last_success_ms) +
                      ",\"enabled_categories\":[]}"
                // Waiting for the profile's key.
                : std::string("{\"version\":1,\"phase\":\"checking\",\"enabled_categories\":[]}");
  return answer_.c_str();
}

bool IxoStandInFramework::WindowTakesKeys(WindowId window) {
  return windows_taking_keys_.count(window) != 0;
}

void IxoStandInFramework::RenameProfile(const char* profile_id, const char* name) {
  std::string id = Text(profile_id);
  std::string n = Text(name);
  // An empty name is ignored, and an unknown profile changes nothing. Renaming also makes an
  // unnamed profile a named one, so its name is listed from then on.
  if (n.empty()) return;
  for (ProfileModel& p : profiles_) {
    if (p.id != id) continue;
    p.name = n;
    p.unnamed = false;
  }
}

void IxoStandInFramework::BeginModal() {
  ++modal_depth_;
  // Counts all begins and never goes down, unlike the depth, so a test can see that a modal ran
  // even after it has ended.
  ++modal_begins_;
  Event("{\"event\":\"modal\",\"depth\":" + std::to_string(modal_depth_) + "}");
}

void IxoStandInFramework::EndModal() {
  if (modal_depth_ == 0) {
    // An end without its begin is the caller's fault; the count stays at zero.
    ++modal_unbalanced_ends_;
    Event("{\"event\":\"modalUnbalanced\"}");
    return;
  }
  --modal_depth_;
  Event("{\"event\":\"modal\",\"depth\":" + std::to_string(modal_depth_) + "}");
}

void IxoStandInFramework::SetSpacesJson(const char* spaces_json) {
  spaces_json_ = Text(spaces_json);
}

void IxoStandInFramework::SetUrlRoutingRules(const char* rules_json) {
  url_rules_json_ = Text(rules_json);
  // Sent on at once, so that pages already open follow the new rules too.
  PushNavigationChecks();
}

bool IxoStandInFramework::SetTabFaviconForTesting(WindowId window, TabId tab, int32_t width,
                                                  int32_t height, std::vector<uint32_t> pixels) {
  WindowModel* w = Find(window);
  TabModel* t = w ? FindTab(*w, tab) : nullptr;
  if (!t) return false;
  t->favicon_width = width;
  t->favicon_height = height;
  t->favicon = std::move(pixels);
  return true;
}

// Like the other setters for testing here, this changes the model and reports nothing; the client
// sees the value in the next record that is built.
bool IxoStandInFramework::SetTabAudibleForTesting(WindowId window, TabId tab, bool audible) {
  WindowModel* w = Find(window);
  TabModel* t = w ? FindTab(*w, tab) : nullptr;
  if (!t) return false;
  t->audible = audible;
  return true;
}

bool IxoStandInFramework::SetTabLoadingForTesting(WindowId window, TabId tab, bool loading) {
  WindowModel* w = Find(window);
  TabModel* t = w ? FindTab(*w, tab) : nullptr;
  if (!t) return false;
  t->loading = loading;
  return true;
}

bool IxoStandInFramework::SetTabSecondFlagForTesting(WindowId window, TabId tab, bool set) {
  WindowModel* w = Find(window);
  TabModel* t = w ? FindTab(*w, tab) : nullptr;
  if (!t) return false;
  t->second_flag = set;
  return true;
}

// The sizes are zeroed first, so a missing window, tab or icon gives null with 0 by 0. The pixels
// belong to the model and hold until the icon is replaced or the tab goes.
const uint32_t* IxoStandInFramework::GetTabFaviconPixels(WindowId window, TabId tab,
                                                         int32_t* width, int32_t* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  WindowModel* w = Find(window);
  TabModel* t = w ? FindTab(*w, tab) : nullptr;
  if (!t || t->favicon.empty()) return nullptr;
  if (width) *width = t->favicon_width;
  if (height) *height = t->favicon_height;
  return t->favicon.data();
}

// --- Close records and undo-close ------------------------------------------------------

void IxoStandInFramework::NoteWindowClose(const char* close_id, const int64_t* window_ids,
                                          int32_t window_count, int64_t front_window,
                                          const ParkEntry* parked, int32_t parked_count) {
  // The close id decides what the call means. With an id, it announces that the listed windows are
  // about to close as one group; with an empty id, it takes such an announcement back.
  const std::string id = Text(close_id);
  std::vector<WindowId> ids;
  // A null list is taken as empty, whatever the count says; the parked list below is treated the
  // same way.
  for (int32_t i = 0; window_ids && i < window_count; ++i) ids.push_back(window_ids[i]);
  std::string parked_text;
  for (int32_t i = 0; parked && i < parked_count; ++i) {
    if (!parked_text.empty()) parked_text += ",";
    parked_text += JsonQuote(Text(parked[i].space_id) + "@" +
                             std::to_string(parked[i].parked_window_id));
  }
  std::string listed;
  for (WindowId w : ids) listed += (listed.empty() ? "" : ",") + std::to_string(w);
  Event(R"({"event":"noteWindowClose","closeId":)" + JsonQuote(id) + R"(,"windows":[)" +
        listed + R"(],"front":)" + std::to_string(front_window) + R"(,"parked":[)" +
        parked_text + "]}");
  if (id.empty()) {
    // Taken back: the windows stay, so no record names them any more.
    for (auto& [key, record] : close_records_) {
      std::erase_if(record.windows, [&](const ClosedWindowModel& c) {
        return std::find(ids.begin(), ids.end(), c.id) != ids.end();
      });
    }
    return;
  }
  // Only ids are known at this point. KeepClosedWindow fills in the rest as each window closes,
  // and a second call with the same id replaces the record.
  CloseRecordModel record;
  record.front = front_window;
  for (WindowId w : ids) {
    ClosedWindowModel closed;
    closed.id = w;
    record.windows.push_back(closed);
  }
  close_records_[id] = std::move(record);
}

void IxoStandInFramework::ForgetWindow(WindowId window) {
  // Only noted and logged; neither the window nor its close records change.
  forgotten_.insert(window);
  Event(R"({"event":"forgetWindow","window":)" + std::to_string(window) + "}");
}

// Called by DeliverClosing just before a window leaves the model. Each record that names the
// window gets its profile, Space, and the title and URL of its first tab; a window in no record
// leaves nothing.
void IxoStandInFramework::KeepClosedWindow(const WindowModel& w) {
  for (auto& [id, record] : close_records_) {
    for (ClosedWindowModel& closed : record.windows) {
      if (closed.id != w.id) continue;
      closed.profile = w.profile;
      closed.space_id = w.space_id;
      closed.title = w.tabs.empty() ? "" : w.tabs.front().title;
      closed.url = w.tabs.empty() ? "" : w.tabs.front().url;
      // Marks the entry as usable: UndoClose skips windows that were announced but have not
      // closed.
      closed.closed = true;
    }
  }
}

int IxoStandInFramework::UndoClose(const std::string& close_id) {
  auto it = close_records_.find(close_id);
  if (it == close_records_.end()) return 0;
  // Copied out and erased before any window opens, so a close can be undone only once. A second
  // call with the same id answers 0.
  const CloseRecordModel record = it->second;
  close_records_.erase(it);
  int reopened = 0;
  for (const ClosedWindowModel& closed : record.windows) {
    if (!closed.closed) continue;
    UndoInfo undo;
    undo.space_id = closed.space_id;
    undo.close_id = close_id;
    // The id the window had before it closed; the arrival hands it over as undo_entry, so the
    // client can match the new window to the old.
    undo.previous = closed.id;
    undo.front = closed.id == record.front;
    const WindowId id = CreateWindowModel(ixo_framework::kUser, closed.profile, false, 0, 0,
                                          closed.title, closed.url);
    if (WindowModel* w = Find(id)) {
      // Set after the window is made and still in time, because the arrival that reads it was only
      // posted.
      w->undo = undo;
      w->space_id = closed.space_id;
      ++reopened;
    }
  }
  return reopened;
}

void IxoStandInFramework::SetWindowSpace(WindowId window, const char* space_id) {
  // Kept with the window so that a later undo brings it back into the same Space. An unknown
  // window is ignored.
  if (WindowModel* w = Find(window)) w->space_id = Text(space_id);
}

// Preference pushes: kept by name, last value wins.
void IxoStandInFramework::Preference(const std::string& name, const std::string& value) {
  // The setters below all come through here, so a test can read a preference back by name or
  // follow it in the events.
  preferences_[name] = value;
  Event("{\"event\":\"pref\",\"name\":" + JsonQuote(name) + ",\"value\":" + JsonQuote(value) +
        "}");
}

static std::string Bool(bool b) { return b ? "true" : "false"; }

void IxoStandInFramework::SetProfileRestoreSession(const char* profile_id,
                                                   bool restore_last_session) {
  // The profile is part of the name, as in "restoreLastSession:Default", so one profile's setting
  // does not overwrite another's.
  Preference("restoreLastSession:" + Text(profile_id), Bool(restore_last_session));
  session_restore_[Text(profile_id)] = restore_last_session;
}
void IxoStandInFramework::SetPeekViewEnabled(bool peek, bool auto_peek) {
  // Both switches are stored under one name, in this order: peek on and auto peek off gives
  // "true,false".
  Preference("peekView", Bool(peek) + "," + Bool(auto_peek));
  peek_view_ = peek;
  auto_peek_view_ = auto_peek;
  // Pushed after both fields are set, so that the new values go out together.
  PushLinkPeek();
}
void IxoStandInFramework::SetAutoPeekSameSiteLinks(bool enabled) {
  Preference("autoPeekSameSiteLinks", Bool(enabled));
  auto_peek_same_site_ = enabled;
  PushLinkPeek();
}
void IxoStandInFramework::SetOpenKioskOnCommandClick(bool enabled) {
  Preference("openKioskOnCommandClick", Bool(enabled));
}
void IxoStandInFramework::SetAppearanceChoice(int32_t choice) {
  Preference("appearance", std::to_string(choice));
}
void IxoStandInFramework::SetCtrlTMode(bool enabled) { Preference("ctrlTMode", Bool(enabled)); }
void IxoStandInFramework::SetPreferenceFlag(bool sidebar_media_player_enabled) {
  Preference("sidebarMediaPlayer", Bool(sidebar_media_player_enabled));
}
void IxoStandInFramework::SetUsageStatsConsent(bool consent) {
  Preference("usageStatsConsent", Bool(consent));
}
const char* IxoStandInFramework::SetDisplayLanguage(const char* locale) {
  Preference("displayLanguage", Text(locale));
  // The stand-in ships one locale; every request falls back to it.
  return "en-US";
}

}  // namespace ixo_engine
