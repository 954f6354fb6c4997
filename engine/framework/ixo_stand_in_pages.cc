// The stand-in's tabs as pages of a headless Chromium: set-up and loss, page
// state into the tab model, painting, input, navigation and the DevTools and
// capture operations. Without Chromium each operation answers as before.
#include <windows.h>
#include <windowsx.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "ixo_stand_in_framework.h"
#include "ixo_stand_in_json.h"

namespace ixo_engine {

void IxoStandInFramework::PageEvents::OnPageState(TabId tab) { framework_->ApplyPageState(tab); }
void IxoStandInFramework::PageEvents::OnPageFrame(TabId tab) { framework_->ShowPageFrame(tab); }
void IxoStandInFramework::PageEvents::OnChromiumLost(const std::string& why) {
  framework_->ChromiumLost(why);
}

namespace {

constexpr int kPageTries = 5;
constexpr UINT kPageRetryMs = 500;

WindowId WindowIdOfPage(HWND page) {
  HWND top = page ? GetParent(page) : nullptr;
  return top ? static_cast<WindowId>(reinterpret_cast<INT_PTR>(GetPropW(top, L"IxoWindowId")))
             : 0;
}

int Modifiers() {
  return (GetKeyState(VK_MENU) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
         (GetKeyState(VK_SHIFT) < 0 ? 8 : 0);
}

std::string Utf8(const wchar_t* text, int length) {
  int n = WideCharToMultiByte(CP_UTF8, 0, text, length, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? n : 0, '\0');
  if (n > 0) WideCharToMultiByte(CP_UTF8, 0, text, length, out.data(), n, nullptr, nullptr);
  return out;
}

}  // namespace

void IxoStandInFramework::StartChromium(UINT posted_message) {
  page_events_ = std::make_unique<PageEvents>(this);
  // The relay's secret stays out of messages and the event file.
  const std::string& configured = options_.chromium_address;
  const size_t secret_end = configured.find('@');
  const std::string address =
      secret_end == std::string::npos ? configured : configured.substr(secret_end + 1);
  if (address.empty()) {
    PlainPages("IXO_ENGINE_CHROMIUM is not set");
    return;
  }
  chromium_ = std::make_unique<ChromiumPages>(page_events_.get(), message_window_, posted_message);
  std::string error;
  if (!chromium_->Connect(configured, &error)) {
    chromium_.reset();
    PlainPages("Chromium at " + address + " cannot be used: " + error);
    return;
  }
  plain_reason_.clear();
  AllowDownloads();
  PushLinkPeek();
  PushNavigationChecks();
  Event("{\"event\":\"chromium\",\"state\":\"connected\",\"address\":" + JsonQuote(address) + "}");
}

void IxoStandInFramework::PlainPages(const std::string& why) {
  plain_reason_ = why;
  std::fprintf(stderr, "[engine] pages are painted as plain text: %s\n", why.c_str());
  std::fflush(stderr);
  Event("{\"event\":\"chromium\",\"state\":\"plain\",\"why\":" + JsonQuote(why) + "}");
}

void IxoStandInFramework::AttachPage(WindowModel& w, const TabModel& tab) {
  if (!chromium_ || !chromium_->alive() || !w.page) return;
  RECT rc;
  GetClientRect(w.page, &rc);
  // The stand-in's new-tab page is a blank one in the browser.
  const std::string url = tab.url == kDefaultNewTabUrl ? std::string() : tab.url;
  std::string error;
  chromium_->PlaceTab(tab.id, w.id);
  applied_blocking_.erase(tab.id);
  // A tab opened with entries of its own goes through them.
  auto entries = expected_entries_.find(tab.id);
  const bool opened =
      entries != expected_entries_.end()
          ? chromium_->RestorePage(tab.id, entries->second.entries, entries->second.index,
                                   rc.right - rc.left, rc.bottom - rc.top, &error)
          : chromium_->OpenPage(tab.id, url, rc.right - rc.left, rc.bottom - rc.top, &error);
  if (entries != expected_entries_.end()) expected_entries_.erase(entries);
  if (opened) {
    page_tries_.erase(tab.id);
    ApplyBlocking(w, tab);
    return;
  }
  Event("{\"event\":\"pageRefused\",\"tab\":" + std::to_string(tab.id) +
        ",\"why\":" + JsonQuote(error) + "}");
  // A busy browser may answer late rather than never: the tab asks again a
  // few times, later each time, instead of staying without a page.
  const int tries = ++page_tries_[tab.id];
  const bool again = chromium_->alive() && tries <= kPageTries;
  std::fprintf(stderr, "[engine] tab %d has no page (%s)%s\n", tab.id, error.c_str(),
               again ? "; asking again" : "");
  if (again)
    SetTimer(message_window_, kPageRetryTimer, kPageRetryMs * tries, nullptr);
  else
    page_tries_.erase(tab.id);
}

void IxoStandInFramework::RetryPages() {
  std::vector<TabId> waiting;
  for (const auto& [tab, tries] : page_tries_) waiting.push_back(tab);
  for (TabId id : waiting) {
    WindowModel* w = WindowOfTab(id);
    TabModel* t = w ? FindTab(*w, id) : nullptr;
    if (!t || !chromium_ || chromium_->HasPage(id)) {
      page_tries_.erase(id);
      continue;
    }
    AttachPage(*w, *t);
  }
}

void IxoStandInFramework::DetachPages(const WindowModel& w) {
  if (!chromium_) return;
  for (const TabModel& t : w.tabs) chromium_->ClosePage(t.id);
}

IxoStandInFramework::TabModel* IxoStandInFramework::ActiveTab(WindowModel& w) {
  return w.tabs.empty() ? nullptr : &w.tabs[std::min(w.active, w.tabs.size() - 1)];
}

IxoStandInFramework::WindowModel* IxoStandInFramework::WindowOfTab(TabId tab) {
  for (auto& [id, w] : windows_)
    if (FindTab(w, tab)) return &w;
  return nullptr;
}

void IxoStandInFramework::ApplyPageState(TabId tab) {
  WindowModel* w = WindowOfTab(tab);
  TabModel* t = w ? FindTab(*w, tab) : nullptr;
  const ChromiumPageState* state = chromium_ ? chromium_->State(tab) : nullptr;
  if (!t || !state) return;
  // The pages a restore goes through on its way are not the tab's.
  if (chromium_->Restoring(tab)) return;
  bool changed = false;
  auto take = [&](auto& field, const auto& value) {
    if (field == value) return;
    field = value;
    changed = true;
  };
  // A new tab stays "New Tab" while its page is the browser's blank one.
  const bool blank = state->url.empty() || state->url == "about:blank";
  // A source view keeps its own address; its page reports the one it shows.
  const bool source_view = t->url.starts_with("view-source:") &&
                           (blank || state->url == t->url.substr(std::strlen("view-source:")));
  if (source_view) {
    // The browser titles a source view with its own address, whatever the
    // page it shows is called (the blank page it starts from included).
    take(t->title, t->url);
  } else if (!(blank && t->url == kDefaultNewTabUrl)) {
    if (!state->url.empty()) take(t->url, state->url);
    if (!state->title.empty() && !(blank && state->title == "about:blank"))
      take(t->title, state->title);
  }
  take(t->loading, state->loading);
  take(t->can_go_back, state->can_go_back);
  take(t->can_go_forward, state->can_go_forward);
  if (t->favicon_url != state->favicon_url && !state->favicon_url.empty()) ReadFavicon(tab, state->favicon_url);
  take(t->favicon_url, state->favicon_url);
  RecordVisit(*w, *t, *state);
  NoteMedia(*t, *state);
  ApplyBlocking(*w, *t);
  CountBlocked(*w, tab, state->blocked);
  if (state->crashed && !t->crashed)
    Event("{\"event\":\"pageCrashed\",\"tab\":" + std::to_string(tab) + "}");
  take(t->crashed, state->crashed);
  if (changed) Changed(*w, 2);
  if (!state->loading && !t->reader_surface && state->commits != t->reader_offer_commit) {
    t->reader_offer_commit = state->commits;
    OfferReaderView(tab, t->url);
  }
}

// The page's real icon becomes the tab's favicon pixels.
void IxoStandInFramework::ReadFavicon(TabId tab, const std::string& url) {
  chromium_->FetchImage(tab, url, [this, tab, url](bool ok, const ChromiumFrame& image) {
    WindowModel* w = WindowOfTab(tab);
    TabModel* t = w ? FindTab(*w, tab) : nullptr;
    if (!ok || !t || t->favicon_url != url) return;
    t->favicon = image.pixels;
    t->favicon_width = image.width;
    t->favicon_height = image.height;
    Changed(*w, 2);
  });
}

void IxoStandInFramework::ShowPageFrame(TabId tab) {
  WindowModel* w = WindowOfTab(tab);
  if (w && w->page && TabShown(*w, tab)) InvalidateRect(w->page, nullptr, FALSE);
}

void IxoStandInFramework::ChromiumLost(const std::string& why) {
  PlainPages("Chromium is gone (" + why + ")");
  InterruptDownloads("Chromium is gone");
  for (auto& [id, w] : windows_) {
    for (TabModel& t : w.tabs) t.loading = false;
    Changed(w, 2);
  }
}

void IxoStandInFramework::PageResized(HWND page) {
  WindowModel* w = Find(WindowIdOfPage(page));
  if (!chromium_ || !w || w->page != page) return;
  FitPages(*w);
}

bool IxoStandInFramework::PaintChromiumPage(HWND page, HDC dc, const RECT& rc) {
  WindowModel* w = Find(WindowIdOfPage(page));
  if (w && PaintSplitPanes(*w, dc)) return true;
  TabModel* t = w ? ActiveTab(*w) : nullptr;
  if (!chromium_ || !t || !chromium_->HasPage(t->id)) return false;
  // A tab that left a split gets the whole window again.
  chromium_->Resize(t->id, rc.right - rc.left, rc.bottom - rc.top);
  return chromium_->PaintFrame(t->id, dc, rc);
}

void IxoStandInFramework::NotifyWindowFocus(WindowId window, bool focused) {
  Event("{\"event\":\"windowFocus\",\"op\":\"NotifyWindowFocus\",\"window\":" +
        std::to_string(window) + ",\"focused\":" + (focused ? "true" : "false") + "}");
  // The host gave the keys to the window: its page view takes them, as the
  // engine's own window hands them on to the page it shows.
  WindowModel* w = focused ? Find(window) : nullptr;
  if (w && w->top && w->page && GetFocus() == w->top) SetFocus(w->page);
}

bool IxoStandInFramework::PageInput(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  const bool key = msg >= WM_KEYFIRST && msg <= WM_KEYLAST;
  const bool mouse = msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST;
  if (!chromium_ || (!key && !mouse && msg != WM_MOUSELEAVE)) return false;
  WindowModel* w = Find(WindowIdOfPage(page));
  TabModel* t = w ? ActiveTab(*w) : nullptr;
  if (!t || !chromium_->HasPage(t->id)) return false;
  if (msg == WM_MOUSELEAVE) {
    tracking_leave_ = nullptr;
    pointer_tab_ = 0;
    if (w->status_tab) chromium_->PointerLeft(w->status_tab);
    return true;
  }
  if (msg == WM_MOUSEMOVE && tracking_leave_ != page) {
    // The pointer leaving the view leaves the link it rested on.
    TRACKMOUSEEVENT track = {sizeof(track), TME_LEAVE, page, 0};
    if (TrackMouseEvent(&track)) tracking_leave_ = page;
  }
  const bool wheel = msg == WM_MOUSEWHEEL || msg == WM_MOUSEHWHEEL;
  POINT at = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
  if (wheel) ScreenToClient(page, &at);  // screen coordinates for wheels
  TabId tab = t->id;
  if (mouse) {
    tab = PaneInput(*w, msg, tab, &at);
    // Each pane is a view of its own: the pointer passing on to another
    // pane, or onto the bar between them, leaves the page it was over.
    if (msg == WM_MOUSEMOVE) {
      if (pointer_tab_ && pointer_tab_ != tab && chromium_->HasPage(pointer_tab_))
        chromium_->PointerLeft(pointer_tab_);
      pointer_tab_ = tab;
    }
    if (!tab || !chromium_->HasPage(tab)) return true;
  }
  const int x = at.x;
  const int y = at.y;
  const int modifiers = Modifiers();
  auto button = [&](const char* type, const char* name, int bit, bool down) {
    if (down) {
      SetFocus(page);
      SetCapture(page);
      mouse_buttons_ |= bit;
      // The page window takes no double-click messages: presses of one
      // button close in time and place count up, so that a double click
      // selects a word and a triple click a paragraph.
      const DWORD now = GetTickCount();
      const bool again = bit == click_bit_ && now - click_at_ <= GetDoubleClickTime() &&
                         std::abs(x - click_point_.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                         std::abs(y - click_point_.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
      click_count_ = again ? click_count_ + 1 : 1;
      click_bit_ = bit;
      click_at_ = now;
      click_point_ = {x, y};
    } else {
      mouse_buttons_ &= ~bit;
      if (!mouse_buttons_) ReleaseCapture();
    }
    const int clicks = bit == click_bit_ ? click_count_ : 1;
    chromium_->Mouse(tab, type, x, y, name, mouse_buttons_, clicks, modifiers, 0, 0);
    return true;
  };
  switch (msg) {
    case WM_LBUTTONDOWN: return button("mousePressed", "left", 1, true);
    case WM_LBUTTONUP: return button("mouseReleased", "left", 1, false);
    case WM_RBUTTONDOWN:
      page_press_ = {GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
      ClientToScreen(page, &page_press_);
      page_press_at_ = GetTickCount();
      return button("mousePressed", "right", 2, true);
    case WM_RBUTTONUP: return button("mouseReleased", "right", 2, false);
    case WM_MBUTTONDOWN: return button("mousePressed", "middle", 4, true);
    case WM_MBUTTONUP: return button("mouseReleased", "middle", 4, false);
    case WM_MOUSEMOVE: {
      const char* held = mouse_buttons_ & 1 ? "left" : mouse_buttons_ & 2 ? "right"
                         : mouse_buttons_ & 4 ? "middle" : "none";
      chromium_->Mouse(tab, "mouseMoved", x, y, held, mouse_buttons_, 0, modifiers, 0, 0);
      return true;
    }
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
      const double notches = GET_WHEEL_DELTA_WPARAM(wp) / static_cast<double>(WHEEL_DELTA);
      const double dx = msg == WM_MOUSEHWHEEL ? notches * 100 : 0;
      const double dy = msg == WM_MOUSEWHEEL ? -notches * 100 : 0;
      chromium_->Mouse(tab, "mouseWheel", x, y, "none", mouse_buttons_, 0, modifiers, dx, dy);
      return true;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      if (msg == WM_KEYDOWN && PastePageKey(tab, wp, modifiers)) return true;
      chromium_->Key(tab, "rawKeyDown", static_cast<int>(wp), "", modifiers);
      return msg == WM_KEYDOWN;  // system keys still reach the window's menu handling
    case WM_KEYUP:
    case WM_SYSKEYUP:
      chromium_->Key(tab, "keyUp", static_cast<int>(wp), "", modifiers);
      return msg == WM_KEYUP;
    case WM_CHAR: {
      static wchar_t high = 0;  // the first half of a surrogate pair
      const wchar_t c = static_cast<wchar_t>(wp);
      if (c >= 0xD800 && c < 0xDC00) {
        high = c;
        return true;
      }
      // Other control characters act through their key-down alone.
      if (c < 0x20 && c != L'\r') return true;
      wchar_t pair[2] = {high, c};
      const bool surrogate = high && c >= 0xDC00 && c < 0xE000;
      high = 0;
      const std::string text = surrogate ? Utf8(pair, 2) : Utf8(&c, 1);
      chromium_->Key(tab, "char", c == L'\r' ? VK_RETURN : 0, text, modifiers);
      return true;
    }
  }
  return false;
}

// --- Navigation ----------------------------------------------------------------------

TabId IxoStandInFramework::ActivePageTab(WindowId window) {
  WindowModel* w = Find(window);
  TabModel* t = w ? ActiveTab(*w) : nullptr;
  return chromium_ && t && chromium_->HasPage(t->id) ? t->id : 0;
}

bool IxoStandInFramework::GoBack(WindowId window) {
  const TabId t = ActivePageTab(window);
  if (t) pending_transition_[t] = "forward_back";
  if (t && chromium_->GoBack(t)) return true;
  if (StepPagelessHistory(window, false)) return true;
  Refused("GoBack");
  return false;
}

bool IxoStandInFramework::GoForward(WindowId window) {
  const TabId t = ActivePageTab(window);
  if (t) pending_transition_[t] = "forward_back";
  if (t && chromium_->GoForward(t)) return true;
  if (StepPagelessHistory(window, true)) return true;
  Refused("GoForward");
  return false;
}

// A tab without a Chromium page walks the URLs it was navigated through.
bool IxoStandInFramework::StepPagelessHistory(WindowId window, bool forward) {
  WindowModel* w = Find(window);
  TabModel* t = w ? ActiveTab(*w) : nullptr;
  if (!options_.pageless_history || !t || (chromium_ && chromium_->HasPage(t->id))) return false;
  std::vector<std::string>& from = forward ? t->forward_urls : t->back_urls;
  std::vector<std::string>& to = forward ? t->back_urls : t->forward_urls;
  if (from.empty()) return false;
  to.push_back(t->url);
  t->url = from.back();
  t->title = t->url;
  from.pop_back();
  t->can_go_back = !t->back_urls.empty();
  t->can_go_forward = !t->forward_urls.empty();
  Changed(*w, 2);
  return true;
}

// The addresses a tab without a Chromium page was navigated through, nearest
// first; an entry's id counts the steps to it, negative going back.
bool IxoStandInFramework::PagelessEntries(WindowId window, bool forward,
                                          std::vector<ChromiumHistoryEntry>* out) {
  out->clear();
  WindowModel* w = Find(window);
  TabModel* t = w ? ActiveTab(*w) : nullptr;
  if (!options_.pageless_history || !t || (chromium_ && chromium_->HasPage(t->id))) return false;
  const std::vector<std::string>& urls = forward ? t->forward_urls : t->back_urls;
  for (size_t k = 1; k <= urls.size(); ++k) {
    const std::string& url = urls[urls.size() - k];
    out->push_back({forward ? static_cast<int>(k) : -static_cast<int>(k), url, url});
  }
  return true;
}

const char* IxoStandInFramework::NavigationEntriesJson(WindowId window, bool forward) {
  const TabId t = ActivePageTab(window);
  std::vector<ChromiumHistoryEntry> entries;
  if (t ? !chromium_->Entries(t, forward, &entries) : !PagelessEntries(window, forward, &entries)) {
    Refused("NavigationEntriesJson");
    return nullptr;
  }
  answer_ = "[";
  for (const ChromiumHistoryEntry& e : entries) {
    if (answer_.size() > 1) answer_ += ",";
    answer_ += "{\"id\":" + std::to_string(e.id) + ",\"url\":" + JsonQuote(e.url) +
               ",\"title\":" + JsonQuote(e.title) + "}";
  }
  answer_ += "]";
  return answer_.c_str();
}

// 0 goes to the entry in the tab itself; 1 opens its page in a background tab
// and 2 in a tab in front, as a Ctrl (Ctrl+Shift) pick does.
void IxoStandInFramework::GoToNavigationEntry(WindowId window, int32_t entry_id,
                                              int32_t disposition) {
  const TabId t = ActivePageTab(window);
  WindowModel* w = Find(window);
  if (!t && w && disposition == 0 && entry_id != 0) {
    std::vector<ChromiumHistoryEntry> entries;
    if (PagelessEntries(window, entry_id > 0, &entries) &&
        static_cast<size_t>(std::abs(entry_id)) <= entries.size()) {
      for (int step = 0; step < std::abs(entry_id); ++step) StepPagelessHistory(window, entry_id > 0);
      return;
    }
  }
  if (!t || !w || disposition < 0 || disposition > 2) {
    Refused("GoToNavigationEntry");
    return;
  }
  if (disposition == 0) {
    pending_transition_[t] = "forward_back";
    if (!chromium_->GoToEntry(t, entry_id)) Refused("GoToNavigationEntry");
    return;
  }
  std::string url;
  for (bool forward : {false, true}) {
    std::vector<ChromiumHistoryEntry> entries;
    chromium_->Entries(t, forward, &entries);
    for (const ChromiumHistoryEntry& e : entries)
      if (e.id == entry_id) url = e.url;
  }
  if (url.empty()) {
    Refused("GoToNavigationEntry");
    return;
  }
  const size_t was_active = w->active;
  AddTab(*w, "", url);
  if (disposition == 1) w->active = was_active;
  Changed(*w, 1);
}

bool IxoStandInFramework::Reload(WindowId window, bool bypass_cache) {
  const TabId t = ActivePageTab(window);
  if (t) pending_transition_[t] = "reload";
  if (t && chromium_->Reload(t, bypass_cache)) return true;
  Refused("Reload");
  return false;
}

bool IxoStandInFramework::StopLoading(WindowId window) {
  const TabId t = ActivePageTab(window);
  if (t && chromium_->Stop(t)) return true;
  Refused("StopLoading");
  return false;
}

void IxoStandInFramework::Stop(WindowId window) {
  const TabId t = ActivePageTab(window);
  if (!(t && chromium_->Stop(t))) Refused("Stop");
}

// --- Captures and DevTools -------------------------------------------------------------

const uint32_t* IxoStandInFramework::GetTabImagePixels(WindowId window, TabId tab,
                                                       int32_t* width, int32_t* height) {
  if (width) *width = 0;
  if (height) *height = 0;
  WindowModel* w = Find(window);
  ChromiumFrame frame;
  if (!chromium_ || !w || !FindTab(*w, tab) || !chromium_->Capture(tab, &frame)) {
    Refused("GetTabImagePixels");
    return nullptr;
  }
  capture_pixels_ = std::move(frame.pixels);
  if (width) *width = frame.width;
  if (height) *height = frame.height;
  return capture_pixels_.data();
}

// The DevTools operations come from other threads; chromium_ is set once at
// Start and kept until this engine ends.
bool IxoStandInFramework::DevToolsHttpGet(const char* path, DevToolsHttpSink* sink) {
  std::string body;
  if (!chromium_ || !path || !sink || !chromium_->HttpGet(path, &body)) return false;
  if (!body.empty()) sink->Append(body.data(), body.size());
  return true;
}

void* IxoStandInFramework::DevToolsOpenSession(const char* target_id, DevToolsSessionSink* sink) {
  return chromium_ ? chromium_->OpenSession(target_id ? target_id : "", sink) : nullptr;
}

void IxoStandInFramework::DevToolsSend(void* session, const char* message, size_t length) {
  if (chromium_) chromium_->SendToSession(session, message, length);
}

void IxoStandInFramework::DevToolsCloseSession(void* session) {
  if (chromium_) chromium_->CloseSession(session);
}

TabId IxoStandInFramework::TabIdForTarget(const char* target_id) {
  return chromium_ && target_id ? chromium_->TabForTarget(target_id) : 0;
}

}  // namespace ixo_engine
