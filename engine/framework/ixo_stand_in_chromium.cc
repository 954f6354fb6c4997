/*
 * Drives the pages of a running Chromium over one DevTools connection and keeps for each tab a
 * Page with its state, history, zoom and screencast. Commands go out through Send without waiting,
 * or through Call where the answer is needed at once. Answers and events hand their work to Post,
 * and RunPosted applies it on the UI thread, which owns pages_; the maps and frames that callbacks
 * also touch are kept under mutex_. Connect must succeed before OpenPage, RestorePage or AdoptPage
 * makes a page, and the listener hears of changes afterwards. Agents get separate sockets, each
 * with a reader thread.
 */
#include "ixo_stand_in_chromium.h"

#include <wincodec.h>
#include <wincrypt.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <iterator>
#include <set>
#include <thread>
#include <utility>

#include "ixo_encoding.h"
#include "ixo_json_reader.h"
#include "ixo_stand_in_json.h"

namespace ixo_engine {
namespace {

using ixo_framework::TabId;

// How long a Call may hold up its caller. Send does not wait, so neither limit applies to it.
constexpr DWORD kCallTimeoutMs = 10000;
constexpr DWORD kSlowCallTimeoutMs = 30000;
// A restore whose pages have not all loaded by then is left where it stands.
constexpr DWORD kRestoreLimitMs = 45000;

// A missing member and one that is not a string both give an empty text, so callers test for empty
// where an answer must name something.
std::string Str(const base::DictValue& dict, const char* key) {
  const std::string* value = dict.FindString(key);
  return value ? *value : std::string();
}

std::string Num(int value) { return std::to_string(value); }

bool Base64Decode(const std::string& text, std::string* out) {
  // The first call has no buffer and just asks for the decoded size; the second fills the buffer
  // made from it.
  DWORD size = 0;
  if (!CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                            nullptr, &size, nullptr, nullptr))
    return false;
  out->resize(size);
  return CryptStringToBinaryA(text.data(), static_cast<DWORD>(text.size()), CRYPT_STRING_BASE64,
                              reinterpret_cast<BYTE*>(out->data()), &size, nullptr, nullptr) != 0;
}

// Decodes a PNG or JPEG into top-down BGRA. COM must be initialised on the
// calling thread.
bool DecodeImage(const std::string& bytes, ChromiumFrame* frame) {
  IWICImagingFactory* factory = nullptr;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&factory))))
    return false;
  bool ok = false;
  IWICStream* stream = nullptr;
  IWICBitmapDecoder* decoder = nullptr;
  IWICBitmapFrameDecode* source = nullptr;
  IWICBitmapSource* converted = nullptr;
  UINT width = 0;
  UINT height = 0;
  // Each step runs only if the one before it succeeded, so after a failure the later pointers are
  // still null and the releases below pass over them. The stream reads the caller's bytes in
  // place, so they must outlive the decoder. The limit of 16384 a side keeps the byte count at
  // 16384 * 16384 * 4, which is 1 GiB, within the UINT that CopyPixels takes.
  if (SUCCEEDED(factory->CreateStream(&stream)) &&
      SUCCEEDED(stream->InitializeFromMemory(
          reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data())),
          static_cast<DWORD>(bytes.size()))) &&
      SUCCEEDED(factory->CreateDecoderFromStream(stream, nullptr, WICDecodeMetadataCacheOnDemand,
                                                 &decoder)) &&
      SUCCEEDED(decoder->GetFrame(0, &source)) &&
      SUCCEEDED(WICConvertBitmapSource(GUID_WICPixelFormat32bppBGRA, source, &converted)) &&
      SUCCEEDED(converted->GetSize(&width, &height)) && width > 0 && height > 0 &&
      width <= 16384 && height <= 16384) {
    frame->width = static_cast<int>(width);
    frame->height = static_cast<int>(height);
    // One element holds one pixel of four bytes, so a row is width * 4 bytes with no padding,
    // which is the layout PaintFrame hands to GDI.
    frame->pixels.resize(static_cast<size_t>(width) * height);
    ok = SUCCEEDED(converted->CopyPixels(nullptr, width * 4,
                                         static_cast<UINT>(frame->pixels.size() * 4),
                                         reinterpret_cast<BYTE*>(frame->pixels.data())));
  }
  if (converted) converted->Release();
  if (source) source->Release();
  if (decoder) decoder->Release();
  if (stream) stream->Release();
  factory->Release();
  return ok;
}

// Target ids are hex and dashes; anything else never reaches a URL path.
bool PlainTargetId(const std::string& id) {
  return !id.empty() && id.size() < 128 && std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '-';
  });
}

// Null for a key that is not listed; Key then sends no "key" member, and a character key is
// carried by its text instead.
const char* KeyName(int virtual_key) {
  switch (virtual_key) {
    case VK_RETURN: return "Enter";
    case VK_BACK: return "Backspace";
    case VK_TAB: return "Tab";
    case VK_ESCAPE: return "Escape";
    case VK_DELETE: return "Delete";
    case VK_LEFT: return "ArrowLeft";
    case VK_RIGHT: return "ArrowRight";
    case VK_UP: return "ArrowUp";
    case VK_DOWN: return "ArrowDown";
    case VK_HOME: return "Home";
    case VK_END: return "End";
    case VK_PRIOR: return "PageUp";
    case VK_NEXT: return "PageDown";
    case VK_SHIFT: return "Shift";
    case VK_CONTROL: return "Control";
    case VK_MENU: return "Alt";
    default: return nullptr;
  }
}

// The page's icon (the first <link rel=icon>, else the site's /favicon.ico)
// and its title, read once it has loaded: the title watcher can miss a page
// whose first document came before the watcher's binding.
constexpr char kFaviconScript[] =
    "(() => { const l = document.querySelector('link[rel~=\\\"icon\\\"]');"
    " const icon = l && l.href ? l.href :"
    " /^https?:$/.test(location.protocol) ? location.origin + '/favicon.ico' : '';"
    " return {icon, title: document.title}; })()";

// Reports the page's title whenever it changes (the browser tells only the
// title a navigation starts with). Runs in a world of its own, beside the page's.
constexpr char kTitleBinding[] = "ixoTitleChanged";
// The whole document is observed because a title element can be added or replaced at any time, and
// last keeps the many unrelated changes from being sent. last starts undefined, so the first send
// reports even an empty title.
constexpr char kTitleWatcher[] =
    "(() => { let last;"
    " const send = () => { if (document.title !== last) { last = document.title;"
    " ixoTitleChanged(last); } };"
    " const watch = () => { new MutationObserver(send).observe(document,"
    " {subtree: true, childList: true, characterData: true}); send(); };"
    " if (document.readyState === 'loading') document.addEventListener('DOMContentLoaded', watch);"
    " else watch(); })()";
// Bindings and watcher scripts are both registered under this name. They must agree, or a script
// would run in a world where its binding does not exist.
constexpr char kWatcherWorld[] = "ixo";

// Reports where the document is scrolled to whenever it scrolls ("x,y"), so
// a tab closed at any moment knows it.
constexpr char kScrollBinding[] = "ixoScrolled";
// Nothing is sent until the first scroll, which is why ApplyEvent sets the stored position to zero
// at a commit.
constexpr char kScrollWatcher[] =
    "addEventListener('scroll', () => ixoScrolled(scrollX + ',' + scrollY), {passive: true})";

// Reports the page's first media element whenever its playback changes.
constexpr char kMediaBinding[] = "ixoMediaChanged";
// Listens in the capture phase because media events do not bubble up to the document. Progress of
// playback alone sends nothing, so the reported currentTime is that of the last listed event. An
// endless stream has no finite duration and is reported as 0.
constexpr char kMediaWatcher[] = R"JS((() => {
  let last;
  const send = () => {
    const m = document.querySelector('video, audio');
    let text = '';
    if (m) {
      const meta = navigator.mediaSession && navigator.mediaSession.metadata;
      text = JSON.stringify({src: m.currentSrc || m.src || '', playing: !m.paused && !m.ended,
        muted: m.muted, volume: m.volume, currentTime: m.currentTime,
        duration: isFinite(m.duration) ? m.duration : 0, rate: m.playbackRate,
        video: m.tagName === 'VIDEO', pip: document.pictureInPictureElement === m,
        title: (meta && meta.title) || document.title, artist: (meta && meta.artist) || ''});
    }
    if (text !== last) { last = text; ixoMediaChanged(text); }
  };
  for (const e of ['play', 'pause', 'playing', 'ended', 'seeked', 'volumechange', 'loadedmetadata',
                   'emptied', 'ratechange', 'durationchange'])
    document.addEventListener(e, send, true);
})())JS";

// A screencast start the browser refused is asked again on a timer, sooner
// at first: the refusal lasts while the page changes renderers.
constexpr int kScreencastRetries = 40;
// The upper bound of the growing delay between two tries in StartScreencast.
constexpr DWORD kScreencastRetryMaxMs = 1000;

// The screencast retries waiting on a timer, by timer id. UI thread.
std::map<UINT_PTR, std::function<void()>>& ScreencastRetries() {
  // A timer callback is given just the timer's id, so this map leads from the id to the work. It
  // must be changed together with the timer: an entry without its timer would never run.
  static std::map<UINT_PTR, std::function<void()>> retries;
  return retries;
}

// A Windows timer repeats until it is killed, so that comes first. The entry is taken out before
// it runs because the retry can start the screencast, which may put a new entry into the same map.
void CALLBACK ScreencastRetryDue(HWND, UINT, UINT_PTR timer, DWORD) {
  KillTimer(nullptr, timer);
  auto it = ScreencastRetries().find(timer);
  if (it == ScreencastRetries().end()) return;
  std::function<void()> retry = std::move(it->second);
  ScreencastRetries().erase(it);
  retry();
}

}  // namespace

// What is known of one tab's page. It is owned by pages_ and used on the UI thread; work that runs
// later looks the page up again by tab instead of keeping a pointer, since the page may be closed
// in between. Destroying it also drops a waiting screencast retry.
struct ChromiumPages::Page {
  ~Page() { CancelScreencastRetry(); }
  void CancelScreencastRetry() {
    if (!screencast_retry) return;
    KillTimer(nullptr, screencast_retry);
    ScreencastRetries().erase(screencast_retry);
    screencast_retry = 0;
  }

  TabId tab = 0;
  // Also the id of the page's main frame: ApplyEvent and HeldByCheck compare an event's frameId
  // with it to tell the main frame from subframes.
  std::string target_id;
  // Names the page on the shared connection; each command for the page carries it.
  std::string session_id;
  int width = 0;
  int height = 0;
  ChromiumPageState state;
  std::vector<ChromiumHistoryEntry> history;
  // -1 until the browser's history has been read, and stepping is refused until then. Step and
  // GoToEntry move it before the browser answers, and RefreshHistory sets it to what the browser
  // reports.
  int history_index = -1;
  // Opened at a URL: the browser's blank first entry is not the tab's.
  bool opened_at_url = false;
  // The next main-frame request goes where the engine was told, unchecked,
  // and so do its redirects (the browser's network id of the first).
  bool skip_check = false;
  std::string skipped_request;
  // The first entry that counts as the tab's own: 1 when the blank start page is hidden, otherwise
  // 0. Positions given out by History are counted from here.
  int history_floor = 0;
  bool network = false;  // Network.enable sent
  double zoom = 1.0;
  // A restore under way: the entries it goes through, the next one to load,
  // the one it ends on and when it began.
  std::vector<ChromiumHistoryEntry> restore;
  size_t restore_next = 0;
  int restore_index = 0;
  bool restore_settling = false;
  DWORD restore_began = 0;
  // Where the document is scrolled to, as it last reported; and where it
  // scrolls once `scroll_url` has loaded (none when empty).
  double scroll_x = 0, scroll_y = 0;
  std::string scroll_url;
  double scroll_to_x = 0, scroll_to_y = 0;
  // kStarting lasts from the request to its answer. SendMetrics treats it like kOn, while a retry
  // starts the screencast from kOff alone.
  enum class Screencast { kOff, kStarting, kOn } screencast = Screencast::kOff;
  // Counts the starts sent: only the answer to the latest one says whether
  // the screencast runs. The refusals since it last ran, and the timer of
  // the next try.
  int screencast_request = 0;
  int screencast_refusals = 0;
  UINT_PTR screencast_retry = 0;
  // The watchers' world in the current document, 0 until the browser names it.
  int links_context = 0;
  // A document given by ShowDocument: the address it stands for, and whether
  // its commit is still to come.
  std::string shown_url;
  bool document_pending = false;
  // The title the browser gave a document before the page committed it (a
  // kept page stepped back to): it is that document's once it commits.
  std::string title_ahead_url;
  std::string title_ahead;
};

ChromiumPages::ChromiumPages(Listener* listener, HWND window, UINT posted_message)
    : listener_(listener), window_(window), posted_message_(posted_message) {}

namespace {
// The evaluation timers of every ChromiumPages, by timer id. UI thread.
std::map<UINT_PTR, std::pair<ChromiumPages*, int>>& EvaluationTimers() {
  static std::map<UINT_PTR, std::pair<ChromiumPages*, int>> timers;
  return timers;
}
}  // namespace

ChromiumPages::~ChromiumPages() {
  // The timers go first, because EvaluationTimers is shared by all objects of this class and a
  // timer left there would call into a destroyed one. The callbacks of pending evaluations are
  // dropped without being called.
  for (auto& [id, pending] : evaluations_) {
    KillTimer(nullptr, pending.timer);
    EvaluationTimers().erase(pending.timer);
  }
  evaluations_.clear();
  std::vector<void*> open;
  {
    std::lock_guard<std::mutex> lock(sessions_mutex_);
    // Copied out because CloseSession takes the same mutex and erases from the same set.
    open.assign(sessions_.begin(), sessions_.end());
  }
  for (void* session : open) CloseSession(session);
  connection_.Close();
}

bool ChromiumPages::Connect(const std::string& address, std::string* error) {
  // "secret@host:port" when the browser sits behind the harness's relay.
  const size_t at = address.find('@');
  // "abc@host:9222" gives the secret "abc" and the address "host:9222"; without an "@" the whole
  // text is the address.
  if (at != std::string::npos) SetRelaySecret(address.substr(0, at));
  const std::string hostport = at == std::string::npos ? address : address.substr(at + 1);
  if (!SplitHostPort(hostport, &host_, &port_)) {
    *error = "\"" + hostport + "\" is not host:port";
    return false;
  }
  // A browser busy on a loaded machine may answer the handshake later than a
  // try waits: it is asked again, waiting longer each time, before the pages
  // fall back to plain ones.
  constexpr DWORD kHandshakeMs[] = {5000, 10000, 20000};
  // The loop has no end condition of its own: on the third try the test below returns. If none of
  // the three waits brings an answer, they come to 5 + 10 + 20 = 35 seconds.
  for (size_t attempt = 0;; ++attempt) {
    std::string why;
    if (OpenBrowserSession(kHandshakeMs[attempt], &why)) break;
    // Recognised by the wording of the error, so these phrases must stay the same as the ones the
    // connection code writes. Other failures, such as a refused connection, are returned at once
    // without another try.
    const bool unanswered = why.find("no WebSocket handshake answer") != std::string::npos ||
                            why.find("no HTTP answer") != std::string::npos;
    if (!unanswered || attempt + 1 == std::size(kHandshakeMs)) {
      *error = why;
      return false;
    }
    std::fprintf(stderr, "[engine] Chromium at %s: %s; asking again\n", hostport.c_str(),
                 why.c_str());
    std::fflush(stderr);
  }
  // Makes the browser report targets being created, changed or crashed. ApplyTargetEvent needs
  // these to notice windows opened by a page and titles the page itself did not report.
  return connection_.Call("Target.setDiscoverTargets", "{\"discover\":true}", "", nullptr,
                          kCallTimeoutMs, error);
}

bool ChromiumPages::OpenBrowserSession(DWORD wait_ms, std::string* error) {
  std::string body;
  if (!ixo_engine::HttpGet(host_, port_, "/json/version", &body, error, wait_ms)) return false;
  std::optional<base::DictValue> version = ixo_client::ParseJsonDict(body, 0, ixo_client::kJsonDepthLimit);
  const std::string url = version ? Str(*version, "webSocketDebuggerUrl") : std::string();
  // Just the path is taken from the address the browser names; host and port stay the ones we were
  // given, which matters when a relay stands in between. OpenSession uses the kept path for an
  // agent that asks for the browser itself.
  const size_t path_at = url.find("/devtools/");
  if (path_at == std::string::npos) {
    *error = "the DevTools endpoint names no browser session";
    return false;
  }
  browser_path_ = url.substr(path_at);
  // Events go to OnEvent as they arrive, so that frames can be decoded there. The loss of the
  // connection goes through Post, since Lost clears pages_ and must run with the rest of the
  // posted work.
  return connection_.Open(
      host_, port_, browser_path_,
      [this](const std::string& method, const std::string& session, base::DictValue& params) {
        OnEvent(method, session, params);
      },
      [this](const std::string& why) { Post([this, why] { Lost(why); }); }, error, wait_ms);
}

bool ChromiumPages::alive() { return !lost_ && connection_.alive(); }

void ChromiumPages::Post(std::function<void()> work) {
  std::lock_guard<std::mutex> lock(mutex_);
  posted_.push_back(std::move(work));
  // One window message stands for the whole queue: while it is on its way, further work is just
  // added, so a burst of events does not flood the message queue.
  if (!post_pending_) {
    post_pending_ = true;
    PostMessageW(window_, posted_message_, 0, 0);
  }
}

void ChromiumPages::RunPosted() {
  std::deque<std::function<void()>> work;
  {
    // The queue is taken and the flag lowered under one lock, then the work runs without it. Work
    // may call Post again: that would block on a held lock, and with the flag already down it gets
    // a new message instead of being left in the queue.
    std::lock_guard<std::mutex> lock(mutex_);
    work.swap(posted_);
    post_pending_ = false;
  }
  for (auto& item : work) item();
}

// The pointer belongs to pages_ and is good until ClosePage or Lost removes the page.
ChromiumPages::Page* ChromiumPages::FindPage(TabId tab) {
  auto it = pages_.find(tab);
  return it == pages_.end() ? nullptr : it->second.get();
}

bool ChromiumPages::HasPage(TabId tab) const { return pages_.count(tab) > 0; }

const ChromiumPageState* ChromiumPages::State(TabId tab) const {
  auto it = pages_.find(tab);
  return it == pages_.end() ? nullptr : &it->second->state;
}

void ChromiumPages::NavigationHeld(TabId tab) {
  // A held navigation brings no load of its own to finish, so the loading mark is taken down here.
  if (Page* page = FindPage(tab)) page->state.loading = false;
}

// Empty when the tab has no page. On the connection an empty session addresses the browser itself,
// so Reload, Stop, Mouse and others test for it before they send a page command.
std::string ChromiumPages::SessionOf(TabId tab) const {
  auto it = pages_.find(tab);
  return it == pages_.end() ? std::string() : it->second->session_id;
}

bool ChromiumPages::OpenPage(TabId tab, const std::string& url, int width, int height,
                             std::string* error) {
  if (!alive()) {
    *error = "the browser is gone";
    return false;
  }
  // A test switch that fails one open and resets itself; the next one goes through.
  if (refuse_next_page_) {
    refuse_next_page_ = false;
    *error = "Target.createTarget timed out";
    return false;
  }
  {
    // Counts the opens under way. The guard below lowers the count on each return path and wakes
    // those waiting on mapped_, so a failed open does not leave them waiting for a page that will
    // not come.
    std::lock_guard<std::mutex> lock(mutex_);
    ++opening_;
  }
  struct Opened {
    ChromiumPages* self;
    ~Opened() {
      std::lock_guard<std::mutex> lock(self->mutex_);
      --self->opening_;
      self->mapped_.notify_all();
    }
  } opened{this};
  auto page = std::make_unique<Page>();
  page->tab = tab;
  // A size of zero or less becomes 1, so that the browser is not asked for an empty window.
  page->width = std::max(width, 1);
  page->height = std::max(height, 1);
  base::DictValue created;
  // With the hurry switch set the wait is 0, so the open gives up at once and the late answer
  // takes the path that closes the target. It holds for one open.
  const DWORD timeout = hurry_next_page_ ? 0 : kCallTimeoutMs;
  hurry_next_page_ = false;
  // A window of its own per page, so that every page is visible and paints.
  // A page the browser makes after the open gave up is nobody's: closed.
  if (!connection_.Call("Target.createTarget",
                        "{\"url\":\"about:blank\",\"newWindow\":true,\"width\":" +
                            Num(page->width) + ",\"height\":" + Num(page->height) + "}",
                        "", &created, timeout, error,
                        [this](bool ok, base::DictValue& late) {
                          if (ok) CloseAbandonedTarget(Str(late, "targetId"));
                        }))
    return false;
  page->target_id = Str(created, "targetId");
  if (page->target_id.empty()) {
    *error = "no page target";
    return false;
  }
  // The target exists by now although no Page will stand for it, so it has to be closed here or it
  // would stay open in the browser.
  if (!Attach(*page, error)) {
    CloseAbandonedTarget(page->target_id);
    return false;
  }
  // The answer is posted and looks the page up by tab, so the page may be put into pages_ just
  // after this.
  StartScreencast(*page);
  page->opened_at_url = !url.empty() && url != "about:blank";
  pages_[tab] = std::move(page);
  // The target is made blank and sent to its address only now, so that the bindings and watcher
  // scripts from Attach are in place for the first real document. The address came from the
  // engine's caller, hence no check.
  if (pages_[tab]->opened_at_url) Navigate(tab, url, /*checked=*/false);
  return true;
}

void ChromiumPages::CloseAbandonedTarget(const std::string& target_id) {
  if (target_id.empty()) return;
  std::fprintf(stderr, "[engine] closing page target %s: its open gave up\n",
               target_id.c_str());
  connection_.Send("Target.closeTarget", "{\"targetId\":" + JsonQuote(target_id) + "}", "");
}

bool ChromiumPages::Attach(Page& page, std::string* error) {
  base::DictValue attached;
  // "flatten" lets the session share the one browser connection, with messages told apart by their
  // session id.
  if (!connection_.Call("Target.attachToTarget",
                        "{\"targetId\":" + JsonQuote(page.target_id) + ",\"flatten\":true}", "",
                        &attached, kCallTimeoutMs, error))
    return false;
  page.session_id = Str(attached, "sessionId");
  if (page.session_id.empty()) {
    *error = "no session for the page target";
    return false;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Filled before events are enabled: an event whose session is not in the map is dropped, so
    // the first ones would be lost otherwise.
    tab_of_session_[page.session_id] = page.tab;
    tab_of_target_[page.target_id] = page.tab;
    mapped_.notify_all();
  }
  const std::string& s = page.session_id;
  // The enabled domains supply what ApplyEvent lives on: Page the navigation, loading and
  // screencast events, Inspector the crash notice and Runtime the binding calls and new script
  // contexts.
  connection_.Send("Page.enable", "{}", s);
  connection_.Send("Inspector.enable", "{}", s);
  connection_.Send("Runtime.enable", "{}", s);
  // Each binding is added before the script that calls it, and both name the same world, so the
  // page's own scripts do not see the function.
  connection_.Send("Runtime.addBinding",
                   std::string("{\"name\":\"") + kTitleBinding +
                       "\",\"executionContextName\":\"" + kWatcherWorld + "\"}",
                   s);
  connection_.Send("Page.addScriptToEvaluateOnNewDocument",
                   "{\"source\":" + JsonQuote(kTitleWatcher) + ",\"worldName\":\"" +
                       kWatcherWorld + "\"}",
                   s);
  connection_.Send("Runtime.addBinding",
                   std::string("{\"name\":\"") + kScrollBinding +
                       "\",\"executionContextName\":\"" + kWatcherWorld + "\"}",
                   s);
  connection_.Send("Page.addScriptToEvaluateOnNewDocument",
                   "{\"source\":" + JsonQuote(kScrollWatcher) + ",\"worldName\":\"" +
                       kWatcherWorld + "\"}",
                   s);
  connection_.Send("Runtime.addBinding",
                   std::string("{\"name\":\"") + kMediaBinding +
                       "\",\"executionContextName\":\"" + kWatcherWorld + "\"}",
                   s);
  connection_.Send("Page.addScriptToEvaluateOnNewDocument",
                   "{\"source\":" + JsonQuote(kMediaWatcher) + ",\"worldName\":\"" +
                       kWatcherWorld + "\"}",
                   s);
  WatchEditing(s);
  WatchLinks(s);
  // A page that joins while interception is on needs it too, since the switch itself reaches just
  // the pages already in pages_.
  if (intercepting()) InterceptSignInRedirects(s);
  // Makes the page act as focused even while another window has the focus, as each page sits in a
  // browser window of its own.
  connection_.Send("Emulation.setFocusEmulationEnabled", "{\"enabled\":true}", s);
  // The screencast is still off here, so this sets the size without starting one; OpenPage and
  // AdoptPage start it afterwards.
  SendMetrics(page);
  return true;
}

bool ChromiumPages::AdoptPage(TabId tab, const std::string& target_id, const std::string& url,
                              int width, int height, std::string* error) {
  // A tab that already has a page is refused, since adopting would replace that page in the map
  // without closing its target.
  if (!alive() || HasPage(tab) || !PlainTargetId(target_id)) {
    *error = "the page cannot be adopted";
    return false;
  }
  auto page = std::make_unique<Page>();
  page->tab = tab;
  page->target_id = target_id;
  page->width = std::max(width, 1);
  page->height = std::max(height, 1);
  // Whatever the opener loaded into it is already there; what follows is the
  // page's own.
  page->state.url = url;
  // Comes before Attach, which looks at intercepting() to decide whether this page needs the
  // interception.
  NoteNavigation(url);
  if (!Attach(*page, error)) return false;
  // Its document is already there: the title watcher the new documents get
  // is started in it by hand.
  const std::string session = page->session_id;
  // The target id serves as the id of the main frame. The world must carry the watchers' name,
  // because the title binding exists in worlds of that name.
  connection_.Send("Page.createIsolatedWorld",
                   "{\"frameId\":" + JsonQuote(target_id) + ",\"worldName\":\"" + kWatcherWorld +
                       "\"}",
                   session, [this, session](bool ok, base::DictValue& result) {
                     const std::optional<int> context = result.FindInt("executionContextId");
                     if (!ok || !context) return;
                     connection_.Send("Runtime.evaluate",
                                      "{\"expression\":" + JsonQuote(kTitleWatcher) +
                                          ",\"contextId\":" + Num(*context) + "}",
                                      session);
                   });
  StartScreencast(*page);
  pages_[tab] = std::move(page);
  // The commit happened before the page was attached, so no event will ask for its history and
  // icon.
  RefreshHistory(tab);
  ReadFavicon(tab);
  return true;
}

// Sends a start and settles its outcome when the answer comes: running, tried again later or given
// up. Calling it again is allowed at any time; the waiting retry is dropped and the higher request
// number makes the earlier answer count for nothing.
void ChromiumPages::StartScreencast(Page& page) {
  page.CancelScreencastRetry();
  page.screencast = Page::Screencast::kStarting;
  const TabId tab = page.tab;
  const int request = ++page.screencast_request;
  // The browser refuses a start that would skip every frame.
  const char* every = refuse_next_screencast_ ? "0" : "1";
  refuse_next_screencast_ = false;
  // No size limit: frames follow the viewport as it is resized.
  connection_.Send(
      "Page.startScreencast",
      std::string("{\"format\":\"jpeg\",\"quality\":85,\"everyNthFrame\":") + every +
          ",\"maxWidth\":8192,\"maxHeight\":8192}",
      page.session_id, [this, tab, request](bool ok, base::DictValue& answer) {
        const std::string why = Str(answer, "message");
        // A refusal saying that a screencast is already running is as good as a success.
        const bool on = ok || why.find("already") != std::string::npos;
        Post([this, tab, request, on, why] {
          Page* page = FindPage(tab);
          // A later start's answer decides.
          if (!page || page->screencast_request != request) return;
          if (on) {
            page->screencast = Page::Screencast::kOn;
            page->screencast_refusals = 0;
            return;
          }
          page->screencast = Page::Screencast::kOff;
          // Refused while the page changes renderers. On a busy machine the
          // browser ends the change after the page's last load event has
          // come, so nothing else would start it again and the page would
          // never paint.
          if (++page->screencast_refusals > kScreencastRetries) {
            std::fprintf(stderr, "[engine] the page of tab %llu gets no frames: %s\n",
                         static_cast<unsigned long long>(tab), why.c_str());
            std::fflush(stderr);
            return;
          }
          // The delay doubles with each refusal: 50 ms after the first, then 100, 200, 400 and
          // 800; the sixth would be 1600 and is cut to 1000. Forty tries together wait about 36.5
          // seconds.
          const DWORD delay = std::min<DWORD>(
              kScreencastRetryMaxMs, 25u << std::min(page->screencast_refusals, 6));
          // A timer without a window gets its id from the system and is served by this thread's
          // message loop. A result of 0 means none was made; there is then no retry, and the next
          // finished load or commit starts the screencast again.
          page->screencast_retry = SetTimer(nullptr, 0, delay, &ScreencastRetryDue);
          if (!page->screencast_retry) return;
          ScreencastRetries()[page->screencast_retry] = [this, tab] {
            Page* page = FindPage(tab);
            if (!page) return;
            page->screencast_retry = 0;
            // Something else may have started the screencast while the timer ran.
            if (page->screencast == Page::Screencast::kOff) StartScreencast(*page);
          };
        });
      });
}

void ChromiumPages::ClosePage(TabId tab) {
  Page* page = FindPage(tab);
  if (!page) return;
  connection_.Send("Target.closeTarget", "{\"targetId\":" + JsonQuote(page->target_id) + "}", "");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Events still on their way for this session now find no tab and are dropped.
    // OnScreencastFrame looks for the session again under this lock before it stores a frame, so a
    // frame being decoded cannot bring the entry in frames_ back.
    tab_of_session_.erase(page->session_id);
    tab_of_target_.erase(page->target_id);
    window_of_tab_.erase(tab);
    frames_.erase(tab);
  }
  pages_.erase(tab);
}

bool ChromiumPages::Navigate(TabId tab, const std::string& url, bool checked) {
  const std::string session = SessionOf(tab);
  if (session.empty() || url.empty()) return false;
  const bool own =
      url.rfind(kOwnExtensionOrigin, 0) == 0 || url.rfind(kSidebarExtensionOrigin, 0) == 0;
  // The listener may take a page of one of the two own extensions itself; the browser is then not
  // navigated and the call still counts as done.
  if (own && listener_ && listener_->OnExtensionPage(tab, url)) return true;
  // HeldByCheck uses this up with the next main-frame document request.
  FindPage(tab)->skip_check = !checked;
  // The user's own navigation ends a restore where it stands.
  FindPage(tab)->restore.clear();
  FindPage(tab)->scroll_url.clear();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The start from which FirstFrameMs is measured; the figure of the previous navigation is
    // dropped at the same time.
    navigated_at_[tab] = GetTickCount();
    first_frame_ms_.erase(tab);
  }
  // Before the navigation, so that the interception is in place when the
  // identity service answers.
  NoteNavigation(url);
  return connection_.Send("Page.navigate", "{\"url\":" + JsonQuote(url) + "}", session);
}

void ChromiumPages::ShowDocument(TabId tab, const std::string& shown_url, const std::string& html) {
  Page* page = FindPage(tab);
  if (!page) return;
  page->restore.clear();
  // The browser will report a data: address for this document; ApplyEvent puts shown_url in its
  // place. Both fields are set before the command goes out so that the commit finds them.
  page->shown_url = shown_url;
  page->document_pending = true;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    navigated_at_[tab] = GetTickCount();
    first_frame_ms_.erase(tab);
  }
  // Base64 lets the HTML hold any bytes without escaping them for a URL.
  connection_.Send("Page.navigate",
                   "{\"url\":" +
                       JsonQuote("data:text/html;charset=utf-8;base64," +
                                 ixo_client::Base64Encode(html)) +
                       "}",
                   page->session_id);
}

bool ChromiumPages::Reload(TabId tab, bool bypass_cache) {
  const std::string session = SessionOf(tab);
  // Reloading the page that is already shown is not put to the listener again.
  if (!session.empty()) FindPage(tab)->skip_check = true;
  return !session.empty() &&
         connection_.Send("Page.reload",
                          std::string("{\"ignoreCache\":") + (bypass_cache ? "true" : "false") + "}",
                          session);
}

bool ChromiumPages::Stop(TabId tab) {
  const std::string session = SessionOf(tab);
  return !session.empty() && connection_.Send("Page.stopLoading", "{}", session);
}

bool ChromiumPages::GoBack(TabId tab) { return Step(tab, -1); }

bool ChromiumPages::GoForward(TabId tab) { return Step(tab, 1); }

bool ChromiumPages::Step(TabId tab, int delta) {
  Page* page = FindPage(tab);
  const int to = page ? page->history_index + delta : -1;
  // Refuses a step before the history is known, past its end or onto the hidden blank entry. With
  // a floor of 1 and the tab at index 1, going back would lead to 0, so the answer is false.
  if (!page || page->history_index < 0 || to < page->history_floor ||
      to >= static_cast<int>(page->history.size()))
    return false;
  page->restore.clear();
  // Moved ahead of the page's answer, so that a second step goes one further.
  page->history_index = to;
  return connection_.Send("Page.navigateToHistoryEntry",
                          "{\"entryId\":" + Num(page->history[to].id) + "}", page->session_id);
}

// Lists the entries nearest to the current one first. With A, B, C, D and the tab at C, forward
// gives D and back gives B, then A. False means there is no page; a page whose history is not
// known yet answers true with an empty list.
bool ChromiumPages::Entries(TabId tab, bool forward, std::vector<ChromiumHistoryEntry>* out) {
  out->clear();
  Page* page = FindPage(tab);
  if (!page) return false;
  const int size = static_cast<int>(page->history.size());
  if (page->history_index < 0) return true;
  if (forward) {
    for (int i = page->history_index + 1; i < size; ++i) out->push_back(page->history[i]);
  } else {
    for (int i = std::min(page->history_index, size) - 1; i >= page->history_floor; --i)
      out->push_back(page->history[i]);
  }
  return true;
}

// Runs an expression in the page and calls done once, later, on the UI thread. The browser's
// answer, the timer and a lost connection all end in FinishEvaluation, where the first to come
// removes the entry and the others find nothing.
void ChromiumPages::Evaluate(TabId tab, const std::string& expression, EvaluateDone done,
                             DWORD timeout_ms) {
  const int id = next_evaluation_++;
  PendingEvaluation& pending = evaluations_[id];
  pending.done = std::move(done);
  // Our own timer is needed besides the limit sent to the browser, because a hung or vanished page
  // may not answer at all.
  pending.timer = SetTimer(nullptr, 0, std::max<DWORD>(timeout_ms, 1), &EvaluationTimedOut);
  if (pending.timer) EvaluationTimers()[pending.timer] = {this, id};
  const std::string session = SessionOf(tab);
  // The value travels as JSON text; the browser also stops a script of ours
  // that runs past the limit.
  const std::string wrapped =
      "(async () => { const v = await (" + expression + "); return v === undefined ? 'null' :"
      " JSON.stringify(v); })()";
  const bool sent =
      !session.empty() &&
      connection_.Send("Runtime.evaluate",
                       "{\"expression\":" + JsonQuote(wrapped) +
                           ",\"returnByValue\":true,\"awaitPromise\":true,\"timeout\":" +
                           Num(static_cast<int>(timeout_ms)) + "}",
                       session, [this, id](bool ok, base::DictValue& result) {
                         std::string value = "null";
                         const base::DictValue* r = result.FindDict("result");
                         const std::string* text = r ? r->FindString("value") : nullptr;
                         // A script that throws still gets a successful protocol answer, with
                         // exceptionDetails in it, so ok alone does not tell that it worked.
                         if (result.FindDict("exceptionDetails") || !text) {
                           ok = false;
                           value = "the script failed";
                         } else if (!ok) {
                           value = Str(result, "message");
                         } else {
                           value = *text;
                         }
                         Post([this, id, ok, value] { FinishEvaluation(id, ok, value); });
                       });
  // Posted and not called directly, so that done does not run before Evaluate has returned.
  if (!sent) Post([this, id] { FinishEvaluation(id, false, "no page"); });
}

void CALLBACK ChromiumPages::EvaluationTimedOut(HWND, UINT, UINT_PTR timer, DWORD) {
  auto it = EvaluationTimers().find(timer);
  if (it == EvaluationTimers().end()) {
    KillTimer(nullptr, timer);
    return;
  }
  const auto [pages, id] = it->second;
  // FinishEvaluation kills the timer and drops its entry, so a timeout needs no cleaning up here.
  pages->FinishEvaluation(id, false, "the page did not answer in time");
}

void ChromiumPages::FinishEvaluation(int id, bool ok, const std::string& value) {
  auto it = evaluations_.find(id);
  if (it == evaluations_.end()) return;  // answered already
  KillTimer(nullptr, it->second.timer);
  EvaluationTimers().erase(it->second.timer);
  // The entry is removed before done is called, because done may start another evaluation and so
  // change the map.
  EvaluateDone done = std::move(it->second.done);
  evaluations_.erase(it);
  if (done) done(ok, value);
}

void ChromiumPages::SetBlockedUrls(TabId tab, const std::vector<std::string>& patterns) {
  Page* page = FindPage(tab);
  if (!page) return;
  // A page that never had a pattern needs no Network domain. Once it is enabled an empty list must
  // still be sent, as that is what lifts the earlier blocking.
  if (!page->network && patterns.empty()) return;
  if (!page->network) {
    page->network = true;
    connection_.Send("Network.enable", "{}", page->session_id);
  }
  std::string list;
  // The list is sent whole each time; the page is not told of single additions or removals.
  for (const std::string& p : patterns)
    list += std::string(list.empty() ? "" : ",") + "{\"urlPattern\":" + JsonQuote(p) +
            ",\"block\":true}";
  connection_.Send("Network.setBlockedURLs", "{\"urlPatterns\":[" + list + "]}",
                   page->session_id);
}

void ChromiumPages::FetchImage(TabId tab, const std::string& url,
                               std::function<void(bool ok, const ChromiumFrame& image)> done) {
  // The fetch runs in the page, under the page's own origin rules. A failed status or more than 1
  // MiB gives an empty text. The bytes are turned into characters 8192 at a time, since spreading
  // a large array into one call would exceed the limit on arguments.
  const std::string script =
      "fetch(" + JsonQuote(url) + ").then(r => r.ok ? r.arrayBuffer() : null).then(b => {"
      " if (!b || b.byteLength > 1048576) return ''; const u = new Uint8Array(b); let s = '';"
      " for (let i = 0; i < u.length; i += 8192) s += String.fromCharCode(...u.subarray(i, i + 8192));"
      " return btoa(s); })";
  Evaluate(tab, script, [done = std::move(done)](bool ok, const std::string& value) {
    ChromiumFrame image;
    std::string text;
    auto parsed = ok ? ixo_client::ParseJson(value, 0, 4) : std::nullopt;
    const std::string* base64 = parsed ? parsed->GetIfString() : nullptr;
    std::string bytes;
    bool decoded = false;
    if (base64 && !base64->empty() && Base64Decode(*base64, &bytes)) {
      // Apartment-threaded, as the caller's UI thread would be; balanced.
      const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
      // An image larger than 256 pixels a side is reported as a failure, although it was decoded.
      decoded = DecodeImage(bytes, &image) && image.width <= 256 && image.height <= 256;
      // A success code has to be balanced even if COM was already up on this thread. A failure,
      // such as a thread already in another apartment mode, must not be.
      if (SUCCEEDED(com)) CoUninitialize();
    }
    done(decoded, image);
  });
}

bool ChromiumPages::AllowDownloads(const std::string& folder) {
  // The events asked for here come without a page session, so they end up in ApplyTargetEvent.
  return alive() && connection_.Call("Browser.setDownloadBehavior",
                                     "{\"behavior\":\"allow\",\"downloadPath\":" +
                                         JsonQuote(folder) + ",\"eventsEnabled\":true}",
                                     "", nullptr, kCallTimeoutMs);
}

void ChromiumPages::CancelDownload(const std::string& guid) {
  if (alive()) connection_.Send("Browser.cancelDownload", "{\"guid\":" + JsonQuote(guid) + "}", "");
}

bool ChromiumPages::SetDownloadPaused(const std::string& url, const std::string& name,
                                      bool paused) {
  if (!alive()) return false;
  // The downloads page is made at the first pause and its session is kept, so later calls go
  // straight to the script.
  if (downloads_session_.empty()) {
    base::DictValue created;
    base::DictValue attached;
    // Made once and on demand: a busy browser can take longer than a call's
    // usual wait to make a page, and the pause asked for would be lost.
    if (!connection_.Call("Target.createTarget", "{\"url\":\"chrome://downloads\"}", "", &created,
                          kSlowCallTimeoutMs) ||
        Str(created, "targetId").empty() ||
        !connection_.Call("Target.attachToTarget",
                          "{\"targetId\":" + JsonQuote(Str(created, "targetId")) +
                              ",\"flatten\":true}",
                          "", &attached, kSlowCallTimeoutMs)) {
      return false;
    }
    downloads_session_ = Str(attached, "sessionId");
    if (downloads_session_.empty()) return false;
  }
  // The page lists the newest first; a download only just begun may take a
  // moment to show there.
  const std::string script =
      "(async () => { const until = Date.now() + 3000; const mod = await "
      "import('chrome://downloads/downloads.js'); for (;;) { const m = "
      "document.querySelector('downloads-manager'); const item = m && m.items_ && "
      "m.items_.find(i => i.url === " + JsonQuote(url) + " && i.fileName === " + JsonQuote(name) +
      " && (i.state === mod.State.kInProgress || i.state === mod.State.kPaused)); if (item) { "
      "const handler = mod.browserProxyFactory.getInstance().handler; " +
      (paused ? std::string("handler.pause(item.id);") : std::string("handler.resume(item.id);")) +
      " return 'done'; } if (Date.now() > until) return 'none'; await new Promise(r => "
      "setTimeout(r, 50)); } })()";
  base::DictValue result;
  if (!connection_.Call("Runtime.evaluate",
                        "{\"expression\":" + JsonQuote(script) +
                            ",\"returnByValue\":true,\"awaitPromise\":true}",
                        downloads_session_, &result, kCallTimeoutMs)) {
    return false;
  }
  const base::DictValue* value = result.FindDict("result");
  const std::string* text = value ? value->FindString("value") : nullptr;
  return text && *text == "done";
}

void ChromiumPages::ClearOriginData(const std::string& origin, const std::string& storage_types) {
  if (alive())
    connection_.Send("Storage.clearDataForOrigin",
                     "{\"origin\":" + JsonQuote(origin) +
                         ",\"storageTypes\":" + JsonQuote(storage_types) + "}",
                     "");
}

bool ChromiumPages::GoToEntry(TabId tab, int entry_id) {
  Page* page = FindPage(tab);
  if (!page) return false;
  // Begins at the floor, so the hidden blank entry cannot be reached by its id. The entry already
  // shown counts as reached without a navigation.
  for (int i = page->history_floor; i < static_cast<int>(page->history.size()); ++i) {
    if (page->history[i].id != entry_id) continue;
    if (i == page->history_index) return true;
    page->restore.clear();
    page->history_index = i;
    return connection_.Send("Page.navigateToHistoryEntry", "{\"entryId\":" + Num(entry_id) + "}",
                            page->session_id);
  }
  return false;
}

void ChromiumPages::Resize(TabId tab, int width, int height) {
  Page* page = FindPage(tab);
  width = std::max(width, 1);
  height = std::max(height, 1);
  // The same size again is ignored, because SendMetrics restarts a running screencast. The values
  // are raised to 1 before the comparison, so repeated calls with 0 are recognised as equal.
  if (!page || (page->width == width && page->height == height)) return;
  page->width = width;
  page->height = height;
  SendMetrics(*page);
}

// A zoomed page lays out in fewer CSS pixels, each drawn as `zoom` device
// pixels, so its frames keep the window's size.
void ChromiumPages::SendMetrics(Page& page) {
  // A page 1000 pixels wide at zoom 1.25 is laid out 800 CSS pixels wide with a scale of "1.2500".
  // Adding 0.5 rounds to the nearest pixel, and a tiny page keeps at least one.
  const int width = std::max(1, static_cast<int>(page.width / page.zoom + 0.5));
  const int height = std::max(1, static_cast<int>(page.height / page.zoom + 0.5));
  char scale[32];
  std::snprintf(scale, sizeof(scale), "%.4f", page.zoom);
  connection_.Send("Emulation.setDeviceMetricsOverride",
                   "{\"width\":" + Num(width) + ",\"height\":" + Num(height) +
                       ",\"deviceScaleFactor\":" + scale + ",\"mobile\":false}",
                   page.session_id);
  // A page whose content stands still sends no frame of the new size on its
  // own; a screencast started again begins with one. A start still waiting
  // for its answer may begin with the size before this one, so it is asked
  // again too.
  if (page.screencast != Page::Screencast::kOff) {
    connection_.Send("Page.stopScreencast", "{}", page.session_id);
    StartScreencast(page);
  }
}

void ChromiumPages::SetZoom(TabId tab, double factor) {
  Page* page = FindPage(tab);
  // A factor of zero or less is refused because SendMetrics and Mouse divide by it.
  if (!page || factor <= 0 || page->zoom == factor) return;
  page->zoom = factor;
  SendMetrics(*page);
}

double ChromiumPages::Zoom(TabId tab) const {
  auto it = pages_.find(tab);
  return it == pages_.end() ? 1.0 : it->second->zoom;
}

// Sends any page command whose answer holds one text of interest, names that member in field, and
// can decode it from base64. Failures also go through finish, which posts, so done runs later on
// the UI thread and not inside this call.
void ChromiumPages::PageText(TabId tab, const std::string& method, const std::string& params_json,
                             const std::string& field, bool base64, TextDone done) {
  const std::string session = SessionOf(tab);
  auto finish = [this, done](bool ok, const std::string& text) {
    Post([done, ok, text] {
      if (done) done(ok, text);
    });
  };
  const bool sent =
      !session.empty() &&
      connection_.Send(method, params_json, session,
                       [finish, field, base64](bool ok, base::DictValue& result) {
                         const std::string* value = result.FindString(field);
                         if (!ok) return finish(false, Str(result, "message"));
                         if (!value) return finish(false, "no " + field + " in the answer");
                         std::string bytes;
                         if (!base64) return finish(true, *value);
                         if (!Base64Decode(*value, &bytes)) return finish(false, "not base64");
                         finish(true, bytes);
                       });
  if (!sent) finish(false, "no page");
}

void ChromiumPages::Mouse(TabId tab, const char* type, int x, int y, const char* button,
                          int buttons, int click_count, int modifiers, double delta_x,
                          double delta_y) {
  const std::string session = SessionOf(tab);
  if (session.empty()) return;
  // The page takes CSS pixels; a zoomed page has fewer of them.
  const double zoom = Zoom(tab);
  // At zoom 1.5 the window position 300 is the page's 200. The wheel distances further down go out
  // as they were given.
  x = static_cast<int>(x / zoom);
  y = static_cast<int>(y / zoom);
  std::string params = std::string("{\"type\":\"") + type + "\",\"x\":" + Num(x) +
                       ",\"y\":" + Num(y) + ",\"button\":\"" + button +
                       "\",\"buttons\":" + Num(buttons) + ",\"clickCount\":" + Num(click_count) +
                       ",\"modifiers\":" + Num(modifiers);
  if (std::string(type) == "mouseWheel")
    params += ",\"deltaX\":" + std::to_string(delta_x) + ",\"deltaY\":" + std::to_string(delta_y);
  params += "}";
  connection_.Send("Input.dispatchMouseEvent", params, session);
}

void ChromiumPages::Key(TabId tab, const char* type, int virtual_key, const std::string& text,
                        int modifiers) {
  const std::string session = SessionOf(tab);
  if (session.empty()) return;
  std::string params = std::string("{\"type\":\"") + type +
                       "\",\"windowsVirtualKeyCode\":" + Num(virtual_key) +
                       ",\"nativeVirtualKeyCode\":" + Num(virtual_key) +
                       ",\"modifiers\":" + Num(modifiers);
  // Keys such as Enter or the arrows are told to the page by name; for others the member is left
  // out.
  if (const char* name = KeyName(virtual_key)) params += std::string(",\"key\":\"") + name + "\"";
  // A key event that types something carries the characters; without text it is a key press that
  // inserts nothing.
  if (!text.empty())
    params += ",\"text\":" + JsonQuote(text) + ",\"unmodifiedText\":" + JsonQuote(text);
  params += "}";
  connection_.Send("Input.dispatchKeyEvent", params, session);
}

// --- Events -----------------------------------------------------------------------

void ChromiumPages::OnEvent(const std::string& method, const std::string& session,
                            base::DictValue& params) {
  // Handled right where it arrives and not posted, so that decoding does not hold up the UI
  // thread.
  if (method == "Page.screencastFrame") {
    OnScreencastFrame(session, params);
    return;
  }
  // Also applied later in ApplyEvent, but the frame count has to be read now: frames are stored as
  // they arrive, and by the time the posted work runs, frames of the new page may already have
  // been counted.
  if (method == "Page.frameNavigated") {
    const base::DictValue* frame = params.FindDict("frame");
    if (frame && !frame->Find("parentId")) {
      // The first frame after the commit is the new page's.
      std::lock_guard<std::mutex> lock(mutex_);
      auto tab = tab_of_session_.find(session);
      if (tab != tab_of_session_.end() && navigated_at_.count(tab->second)) {
        // -2 stands for "committed, not painted yet"; FirstFrameMs reports it as -1. PaintFrame
        // replaces it with the time once it draws a frame whose number is above commit_sequence_.
        first_frame_ms_[tab->second] = -2;
        auto frame_now = frames_.find(tab->second);
        commit_sequence_[tab->second] = frame_now == frames_.end() ? 0 : frame_now->second.sequence;
      }
    }
  }
  // The posted work is a std::function, which must be copyable, while a DictValue can just be
  // moved; the shared pointer bridges the two.
  auto shared = std::make_shared<base::DictValue>(std::move(params));
  Post([this, method, session, shared] { ApplyEvent(method, session, std::move(*shared)); });
}

void ChromiumPages::OnScreencastFrame(const std::string& session, base::DictValue& params) {
  // This "sessionId" is a number that belongs to the screencast frame, not the text that names the
  // page's session.
  std::optional<int> ack = params.FindInt("sessionId");
  // Acknowledged first, so the next frame is prepared while this one decodes.
  if (ack) connection_.Send("Page.screencastFrameAck", "{\"sessionId\":" + Num(*ack) + "}", session);
  const TabId tab = Lookup(tab_of_session_, session);
  if (!tab) return;
  // COM is set up once per thread and stays up, so that not each frame pays for it.
  thread_local bool com_ready = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  std::string bytes;
  ChromiumFrame frame;
  if (!com_ready || !Base64Decode(Str(params, "data"), &bytes) || !DecodeImage(bytes, &frame))
    return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The page may have been closed while the frame was decoded; storing it then would leave a
    // frame for a tab that is gone.
    if (!tab_of_session_.count(session)) return;
    ChromiumFrame& slot = frames_[tab];
    // Numbers run from 1 for a tab's first frame and go up by one; FrameCount returns the latest,
    // and PaintFrame compares it with the number at the commit.
    frame.sequence = slot.sequence + 1;
    slot = std::move(frame);
  }
  Post([this, tab] {
    if (listener_ && HasPage(tab)) listener_->OnPageFrame(tab);
  });
}

void ChromiumPages::ApplyEvent(const std::string& method, const std::string& session,
                               base::DictValue params) {
  if (session.empty()) {
    ApplyTargetEvent(method, params);
    return;
  }
  // 0 for a session that was closed in the meantime; no page is found for it and the event is
  // dropped.
  const TabId tab = Lookup(tab_of_session_, session);
  Page* page = FindPage(tab);
  if (!page) return;
  ChromiumPageState& state = page->state;
  const bool main_frame = Str(params, "frameId") == page->target_id;
  if (method == "Fetch.requestPaused") {
    OnRequestPaused(*page, params);
    return;
  }
  if (method == "Runtime.executionContextCreated") {
    if (const std::optional<int> world = LinksWorld(page->target_id, params)) {
      // Kept so that SetLinkPeek can send changed flags to the same context later. The flags are
      // also sent now, as a new document knows nothing of earlier settings.
      page->links_context = *world;
      SendLinkFlags(page->session_id, *world);
    }
    return;
  }
  if (method == "Page.frameStartedNavigating") {
    if (main_frame) OnNavigationStarted(*page, Str(params, "url"));
    return;
  }
  if (method == "Page.frameNavigated") {
    const base::DictValue* frame = params.FindDict("frame");
    if (!frame || frame->Find("parentId")) return;
    // An error page commits as Chromium's internal error document; the
    // address the user asked for is the one a browser shows.
    const std::string unreachable = Str(*frame, "unreachableUrl");
    state.url = unreachable.empty() ? Str(*frame, "url") + Str(*frame, "urlFragment") : unreachable;
    // A document of ShowDocument is known by the address it stands for; the
    // target's blank first page may report its commit after it.
    const bool document = state.url.rfind("data:", 0) == 0;
    if (!page->shown_url.empty() && (document || state.url == "about:blank")) {
      state.url = page->shown_url;
      if (document) page->document_pending = false;
    } else {
      page->shown_url.clear();
    }
    state.crashed = false;
    state.media.clear();
    // The new document has no link under the pointer until it moves.
    if (listener_) listener_->OnLinkStatus(tab, std::string());
    // A new document starts at its top until it reports a scroll.
    page->scroll_x = page->scroll_y = 0;
    if (!page->title_ahead_url.empty() && page->title_ahead_url == state.url)
      state.title = page->title_ahead;
    // Dropped whether it matched or not; a title meant for another document must not turn up at a
    // later commit.
    page->title_ahead_url.clear();
    ++state.commits;
    RefreshHistory(tab);
    // A new document may live in another renderer; the screencast is started
    // again so that it follows that one.
    connection_.Send("Page.stopScreencast", "{}", page->session_id);
    // A new document gets the full number of retries again, even if the previous one had used them
    // up.
    page->screencast_refusals = 0;
    StartScreencast(*page);
  } else if (method == "Page.navigatedWithinDocument") {
    if (!main_frame) return;
    // Such a navigation asks for nothing: it used up an unchecked one.
    page->skip_check = false;
    state.url = Str(params, "url");
    ++state.commits;
    RefreshHistory(tab);
  } else if (method == "Page.frameStartedLoading") {
    if (!main_frame) return;
    state.loading = true;
  } else if (method == "Page.frameStoppedLoading") {
    if (!main_frame) return;
    // Lowered before the calls below, because ContinueRestore and ScrollIfLoaded do nothing while
    // the page is loading.
    state.loading = false;
    ReadFavicon(tab);
    ReadTitle(tab);
    // Gives a screencast that was refused another chance now that the page has loaded; the start
    // cancels a retry still on its timer.
    if (page->screencast == Page::Screencast::kOff) StartScreencast(*page);
    // The page reports its commit before the browser's history has it; by
    // now the history holds the entry.
    RefreshHistory(tab);
    ScrollIfLoaded(*page);
  } else if (method == "Runtime.bindingCalled") {
    const std::string name = Str(params, "name");
    if (name == kMediaBinding) {
      state.media = Str(params, "payload");
      // The script is silent while a video simply plays on, so the time of the report is kept
      // beside its currentTime.
      state.media_at = GetTickCount();
    } else if (name == kTitleBinding) {
      state.title = Str(params, "payload");
    } else if (name == kScrollBinding) {
      double x = 0, y = 0;
      if (std::sscanf(Str(params, "payload").c_str(), "%lf,%lf", &x, &y) == 2) {
        page->scroll_x = x;
        page->scroll_y = y;
      }
      // Leaves without telling the listener: the position is kept for ScrollOffset and is no part
      // of the page state.
      return;
    } else {
      if (!OnEditingBinding(tab, name, Str(params, "payload"))) {
        OnLinkBinding(tab, name, Str(params, "payload"));
      }
      return;
    }
  } else if (method == "Network.loadingFailed") {
    // A request the browser stopped carries a reason; other network failures do not and are not
    // counted. The count runs on across the documents of a tab.
    if (!params.FindString("blockedReason")) return;
    ++state.blocked;
  } else if (method == "Inspector.targetCrashed") {
    state.crashed = true;
    state.loading = false;
  } else {
    return;
  }
  // Reached by the events that changed the state; those that concern nothing in it have returned
  // earlier.
  if (listener_) listener_->OnPageState(tab);
}

void ChromiumPages::ApplyTargetEvent(const std::string& method, base::DictValue& params) {
  if (method == "Browser.downloadWillBegin" || method == "Browser.downloadProgress") {
    // The first event of a download brings address, name and tab, the later ones bring bytes and
    // state; the guid ties them together. The tab is found because a main frame has the id of its
    // target, and a frame that is not a known target gives tab 0.
    ChromiumDownload d;
    d.guid = Str(params, "guid");
    if (method == "Browser.downloadWillBegin") {
      d.url = Str(params, "url");
      d.name = Str(params, "suggestedFilename");
      d.tab = Lookup(tab_of_target_, Str(params, "frameId"));
      d.state = "inProgress";
    } else {
      d.received = params.FindDouble("receivedBytes").value_or(0);
      d.total = params.FindDouble("totalBytes").value_or(0);
      d.state = Str(params, "state");
    }
    if (listener_ && !d.guid.empty()) listener_->OnDownload(d);
    return;
  }
  const base::DictValue* info = params.FindDict("targetInfo");
  // Created and changed targets come with a targetInfo, while a crash names the target directly.
  const std::string target = info ? Str(*info, "targetId") : Str(params, "targetId");
  const TabId tab = Lookup(tab_of_target_, target);
  if (method == "Target.targetCreated" && info && !tab && Str(*info, "type") == "page") {
    // Only pages of ours open others; the pages this object creates itself
    // have no opener.
    const TabId opener = Lookup(tab_of_target_, Str(*info, "openerId"));
    // The listener gets the target id so that the new page can be taken over with AdoptPage; until
    // then it has no tab here.
    if (opener && listener_) listener_->OnPageOpened(opener, target, Str(*info, "url"));
    return;
  }
  Page* page = FindPage(tab);
  if (!page) return;
  if (method == "Target.targetInfoChanged" && info) {
    const std::string title = Str(*info, "title");
    const std::string url = Str(*info, "url");
    // An adopted page may have committed before it was attached; the target
    // still tells where it is.
    const bool url_news = (page->state.url.empty() || page->state.url == "about:blank") &&
                          !url.empty() && url != page->state.url;
    // The browser side can report a document the page session has not
    // committed yet (a page back from the cache): its title waits for that
    // commit, or the visit being left would take it.
    const bool same_document = url_news || url == page->state.url;
    if (!same_document) {
      page->title_ahead_url = title.empty() ? std::string() : url;
      page->title_ahead = title;
      return;
    }
    // The browser repeats this event for changes that do not matter here, so an unchanged title
    // with no new address ends quietly.
    if (title == page->state.title && !url_news) return;
    page->state.title = title;
    if (url_news) page->state.url = url;
  } else if (method == "Target.targetCrashed") {
    page->state.crashed = true;
    page->state.loading = false;
  } else {
    return;
  }
  if (listener_) listener_->OnPageState(tab);
}

// --- The sign-in redirect ---------------------------------------------------------

void ChromiumPages::NoteNavigation(const std::string& url) {
  // On a true answer the patterns are read afresh and sent to each page, so the interception
  // follows what the watch now awaits.
  if (sign_in_watch_.NoteNavigation(url)) InterceptSignInRedirectsEverywhere();
}

void ChromiumPages::SetLinkPeek(bool peek, bool automatic, bool same_site) {
  // Stored as well as sent: pages whose context appears later get the flags from ApplyEvent.
  link_flags_ = LinkFlags(peek, automatic, same_site);
  for (const auto& [tab, page] : pages_) SendLinkFlags(page->session_id, page->links_context);
}

void ChromiumPages::InterceptSignInRedirects(const std::string& session) {
  if (session.empty()) return;
  // With nothing left to intercept the domain is switched off, so that requests are no longer
  // paused and sent through here.
  if (!intercepting()) {
    connection_.Send("Fetch.disable", "{}", session);
    return;
  }
  std::string patterns = sign_in_watch_.FetchPatterns();
  if (check_navigations_) {
    // The patterns are the text of a JSON array; the closing bracket is taken off and one more
    // entry is written behind. "[]" becomes "[", whose size of 1 tells that no comma is needed.
    patterns.pop_back();
    patterns += std::string(patterns.size() > 1 ? "," : "") +
                "{\"urlPattern\":\"*\",\"resourceType\":\"Document\",\"requestStage\":\"Request\"}]";
  }
  connection_.Send("Fetch.enable", "{\"patterns\":" + patterns + "}", session);
}

void ChromiumPages::CheckNavigations(bool on) {
  if (on == check_navigations_) return;
  check_navigations_ = on;
  InterceptSignInRedirectsEverywhere();
}

void ChromiumPages::InterceptSignInRedirectsEverywhere() {
  for (const auto& [tab, page] : pages_) InterceptSignInRedirects(page->session_id);
}

bool ChromiumPages::OfferSignInRedirect(TabId tab, const std::string& url) {
  if (!listener_ || !listener_->OnSignInRedirect(tab, url)) return false;
  // When the watch answers true to a redirect that was taken, the patterns are sent again to all
  // pages.
  if (sign_in_watch_.Taken(url)) InterceptSignInRedirectsEverywhere();
  return true;
}

// A paused request waits until it is answered, so each path through this method sends one
// continueRequest or failRequest. First the sign-in watch is asked about the address, then the
// check of top-level navigations; what neither wants goes on.
void ChromiumPages::OnRequestPaused(Page& page, const base::DictValue& params) {
  const std::string id = Str(params, "requestId");
  const base::DictValue* request = params.FindDict("request");
  const std::string request_url = request ? Str(*request, "url") : std::string();
  std::string target = request_url;
  // A status code means that the request is paused at its response. What counts then is where the
  // redirect leads and not the address that was asked for.
  if (const std::optional<int> status = params.FindInt("responseStatusCode")) {
    std::string location;
    if (const base::ListValue* headers = params.FindList("responseHeaders")) {
      for (const base::Value& header : *headers) {
        const base::DictValue* h = header.GetIfDict();
        std::string name = h ? Str(*h, "name") : std::string();
        // Header names may come in any case, "Location" as well as "location".
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (name == "location") location = Str(*h, "value");
      }
    }
    target = SignInRedirectWatch::RedirectTarget(request_url, *status, location);
  }
  // The page may be gone once the client has the redirect.
  const std::string session = page.session_id;
  const TabId tab = page.tab;
  const bool request_stage = !params.FindInt("responseStatusCode");
  // After a redirect was declined at the response, the browser asks for its target, which pauses
  // here again. The remembered address keeps the client from being offered the same redirect
  // twice. It has to be compared before it is cleared below.
  const bool offered_already = request_stage && !declined_redirect_.empty() &&
                               target == declined_redirect_;
  // Other documents are paused too while navigations are checked.
  if (request_stage && (!check_navigations_ || sign_in_watch_.Awaits(target)))
    declined_redirect_.clear();
  if (!target.empty() && !offered_already && sign_in_watch_.Awaits(target)) {
    // The answer goes before the interception changes: lifting it would let
    // the paused request go on.
    const bool taken = listener_ && listener_->OnSignInRedirect(tab, target);
    if (!taken && !request_stage) declined_redirect_ = target;
    connection_.Send(taken ? "Fetch.failRequest" : "Fetch.continueRequest",
                     "{\"requestId\":" + JsonQuote(id) +
                         (taken ? ",\"errorReason\":\"Aborted\"}" : "}"),
                     session);
    if (taken && sign_in_watch_.Taken(target)) InterceptSignInRedirectsEverywhere();
    return;
  }
  if (request_stage && HeldByCheck(page, params, request_url)) {
    // Aborted leaves the page as it was, with no error page.
    connection_.Send("Fetch.failRequest",
                     "{\"requestId\":" + JsonQuote(id) + ",\"errorReason\":\"Aborted\"}", session);
    return;
  }
  connection_.Send("Fetch.continueRequest", "{\"requestId\":" + JsonQuote(id) + "}", session);
}

bool ChromiumPages::HeldByCheck(Page& page, const base::DictValue& params,
                                const std::string& url) {
  // Subframes and resources such as images or scripts pass unchecked; just the document of the tab
  // itself is put to the listener.
  if (!check_navigations_ || Str(params, "resourceType") != "Document" ||
      Str(params, "frameId") != page.target_id || url.empty())
    return false;
  // The entries a restore walks through are the tab's own already.
  if (!page.restore.empty()) return false;
  const std::string network = Str(params, "networkId");
  // The hops of a redirect chain keep the network id of its first request, so an unchecked
  // navigation stays unchecked to its end.
  if (!network.empty() && network == page.skipped_request) return false;
  if (page.skip_check) {
    // Holds for one request; the next navigation, such as a click on a link, is checked again.
    page.skip_check = false;
    page.skipped_request = network;
    return false;
  }
  // A checked navigation begins here, so the id of an earlier unchecked one no longer counts.
  page.skipped_request.clear();
  // True from the listener holds the request back, and OnRequestPaused then aborts it; without a
  // listener nothing is held.
  return listener_ && listener_->OnTopLevelNavigation(page.tab, url);
}

void ChromiumPages::OnNavigationStarted(const Page& page, const std::string& url) {
  NoteNavigation(url);
  SignInRedirectWatch::Address address;
  // Web addresses are paused by the interception before they are asked for;
  // the browser leaves other schemes undone by itself.
  if (!SignInRedirectWatch::Split(url, &address) || address.web() ||
      !sign_in_watch_.Awaits(url))
    return;
  // Its answer is not needed: the browser does not load such an address in either case.
  OfferSignInRedirect(page.tab, url);
}

void ChromiumPages::RefreshHistory(TabId tab) {
  const std::string session = SessionOf(tab);
  connection_.Send("Page.getNavigationHistory", "{}", session,
                   [this, tab](bool ok, base::DictValue& result) {
                     if (!ok) return;
                     std::vector<ChromiumHistoryEntry> ids;
                     bool blank_start = false;
                     if (const base::ListValue* entries = result.FindList("entries")) {
                       for (const base::Value& entry : *entries) {
                         const base::DictValue* e = entry.GetIfDict();
                         ChromiumHistoryEntry item;
                         if (e) {
                           item.id = e->FindInt("id").value_or(0);
                           item.url = Str(*e, "url");
                           item.title = Str(*e, "title");
                         }
                         // Looks at the first entry alone, since ids is empty just then; a blank
                         // page further on is an ordinary entry.
                         if (ids.empty()) blank_start = item.url == "about:blank";
                         ids.push_back(std::move(item));
                       }
                     }
                     const int index = result.FindInt("currentIndex").value_or(-1);
                     Post([this, tab, ids = std::move(ids), index, blank_start] {
                       Page* page = FindPage(tab);
                       if (!page) return;
                       page->history = ids;
                       page->history_index = index;
                       // With the entries about:blank, A, B and the index 1, a tab opened at A
                       // gets a floor of 1: it cannot go back, as 1 > 1 is false, but it can go
                       // forward, as 2 < 3. The same history in a tab opened blank has a floor of
                       // 0 and can go back.
                       page->history_floor = page->opened_at_url && blank_start ? 1 : 0;
                       page->state.can_go_back = index > page->history_floor;
                       page->state.can_go_forward =
                           index >= 0 && index + 1 < static_cast<int>(ids.size());
                       // A restore moves one step each time the history arrives, so RefreshHistory
                       // is what keeps it going.
                       ContinueRestore(*page);
                       if (listener_) listener_->OnPageState(tab);
                     });
                   });
}

bool ChromiumPages::History(TabId tab, std::vector<ChromiumHistoryEntry>* entries, int* index) {
  entries->clear();
  Page* page = FindPage(tab);
  if (!page) return false;
  // During a restore the browser's history is still incomplete, so the entries being restored are
  // given out instead; a session saved at that moment loses nothing.
  if (Restoring(tab)) {
    *entries = page->restore;
    *index = page->restore_index;
    return true;
  }
  const int size = static_cast<int>(page->history.size());
  // An index outside the tab's own entries means the history is not known yet. Otherwise both
  // results are counted from the floor: three entries with a floor of 1 and an index of 2 give two
  // entries and the index 1.
  if (page->history_index < page->history_floor || page->history_index >= size) return false;
  entries->assign(page->history.begin() + page->history_floor, page->history.end());
  *index = page->history_index - page->history_floor;
  return true;
}

bool ChromiumPages::RestorePage(TabId tab, const std::vector<ChromiumHistoryEntry>& entries,
                                int index, int width, int height, std::string* error) {
  // The same address twice in a row would load as a reload, which adds no
  // entry: it is gone through once.
  std::vector<ChromiumHistoryEntry> walk;
  // The wanted index must follow the entries that are dropped: A, A, B with index 2 becomes A, B
  // with index 1, and index 1 of the same list becomes 0.
  int at = 0;
  for (size_t i = 0; i < entries.size(); ++i) {
    ChromiumHistoryEntry e = entries[i];
    if (e.url.empty()) e.url = "about:blank";
    if (walk.empty() || walk.back().url != e.url) walk.push_back(e);
    if (static_cast<int>(i) == index) at = static_cast<int>(walk.size()) - 1;
  }
  // A blank first entry is opened with no address. The page then does not count as opened at a
  // URL, its floor stays 0 and the blank entry remains part of the tab's history.
  const std::string first = walk.empty() || walk.front().url == "about:blank"
                                ? std::string()
                                : walk.front().url;
  if (walk.size() < 2) return OpenPage(tab, first, width, height, error);
  if (!OpenPage(tab, first, width, height, error)) return false;
  Page* page = FindPage(tab);
  page->restore = std::move(walk);
  // OpenPage loads the first entry itself, so the walk continues with the second.
  page->restore_next = 1;
  page->restore_index = at;
  page->restore_settling = false;
  page->restore_began = GetTickCount();
  // A blank first page reports nothing of its own; the walk starts from its history.
  RefreshHistory(tab);
  return true;
}

bool ChromiumPages::Restoring(TabId tab) {
  Page* page = FindPage(tab);
  if (!page || page->restore.empty()) return false;
  // Also ends a restore that has run out of time, as a side effect of asking. The unsigned
  // difference stays right when the tick count wraps around.
  if (GetTickCount() - page->restore_began < kRestoreLimitMs) return true;
  page->restore.clear();
  return false;
}

// For A, B, C with index 0 and a floor of 1: once A is in the history B is loaded, then C; with
// all three committed the walk settles and the browser is sent back to entry 1, which is A. When
// the history reports that index, the restore is over. A page still loading is waited for.
void ChromiumPages::ContinueRestore(Page& page) {
  if (page.restore.empty() || page.state.loading) return;
  if (!Restoring(page.tab)) return;
  // Each page is loaded once the one before it is in the history and done.
  const int committed = static_cast<int>(page.history.size()) - page.history_floor;
  const int target = page.history_floor + page.restore_index;
  if (!page.restore_settling) {
    // The last page asked for is not in the history yet; a later refresh comes back here.
    if (committed < static_cast<int>(page.restore_next)) return;
    if (page.restore_next < page.restore.size()) {
      const std::string& url = page.restore[page.restore_next++].url;
      connection_.Send("Page.navigate", "{\"url\":" + JsonQuote(url) + "}", page.session_id);
      return;
    }
    page.restore_settling = true;
    if (target != page.history_index && target < static_cast<int>(page.history.size())) {
      connection_.Send("Page.navigateToHistoryEntry",
                       "{\"entryId\":" + Num(page.history[target].id) + "}", page.session_id);
      return;
    }
  } else if (page.history_index != target) {
    return;
  }
  page.restore.clear();
  // Notes how many commits had happened when the restore ended, so that its own can be told from
  // those that follow.
  page.state.restored_commits = page.state.commits;
  ScrollIfLoaded(page);
}

bool ChromiumPages::ScrollOffset(TabId tab, double* x, double* y) const {
  auto it = pages_.find(tab);
  if (it == pages_.end()) return false;
  *x = it->second->scroll_x;
  *y = it->second->scroll_y;
  return true;
}

void ChromiumPages::ScrollOnceLoaded(TabId tab, const std::string& url, double x, double y) {
  Page* page = FindPage(tab);
  // A document begins at its top, so a target of 0, 0 needs no scroll.
  if (!page || (x <= 0 && y <= 0)) return;
  page->scroll_url = url;
  page->scroll_to_x = x;
  page->scroll_to_y = y;
  // The page may already have finished loading, and then no further event would trigger the
  // scroll.
  ScrollIfLoaded(*page);
}

void ChromiumPages::ScrollIfLoaded(Page& page) {
  // The address must match, so a page that went elsewhere in the meantime is not scrolled; the
  // target is cleared first, which makes this happen once. During a restore the pages passed
  // through are left alone.
  if (page.scroll_url.empty() || page.state.loading || !page.restore.empty() ||
      page.state.url != page.scroll_url)
    return;
  page.scroll_url.clear();
  char expression[96];
  std::snprintf(expression, sizeof(expression), "scrollTo(%.1f, %.1f)", page.scroll_to_x,
                page.scroll_to_y);
  connection_.Send("Runtime.evaluate", "{\"expression\":" + JsonQuote(expression) + "}",
                   page.session_id);
}

void ChromiumPages::ReadFavicon(TabId tab) {
  const std::string session = SessionOf(tab);
  // The script stands between plain quotes without JsonQuote because its inner quotes are already
  // escaped for JSON; quoting it again would break it.
  connection_.Send("Runtime.evaluate",
                   std::string("{\"expression\":\"") + kFaviconScript + "\",\"returnByValue\":true}",
                   session, [this, tab](bool ok, base::DictValue& result) {
                     const base::DictValue* value = result.FindDict("result");
                     const base::DictValue* read = value ? value->FindDict("value") : nullptr;
                     if (!ok || !read) return;
                     std::string icon = Str(*read, "icon");
                     std::string title = Str(*read, "title");
                     Post([this, tab, icon, title] {
                       Page* page = FindPage(tab);
                       if (!page) return;
                       // An empty title does not replace a known one. If the icon is the same too,
                       // the listener is not troubled.
                       const bool new_title = !title.empty() && page->state.title != title;
                       if (page->state.favicon_url == icon && !new_title) return;
                       page->state.favicon_url = icon;
                       if (new_title) page->state.title = title;
                       if (listener_) listener_->OnPageState(tab);
                     });
                   });
}

// The loaded document's title: the watcher's and the target's reports can
// cross on the way, so the last word is the document's own.
void ChromiumPages::ReadTitle(TabId tab) {
  connection_.Send("Runtime.evaluate", "{\"expression\":\"document.title\",\"returnByValue\":true}",
                   SessionOf(tab), [this, tab](bool ok, base::DictValue& result) {
                     const base::DictValue* value = result.FindDict("result");
                     const std::string title = ok && value ? Str(*value, "value") : std::string();
                     if (title.empty()) return;
                     Post([this, tab, title] {
                       Page* page = FindPage(tab);
                       // If the next page has begun to load, the answer belongs to the one being
                       // left and is dropped.
                       if (!page || page->state.title == title || page->state.loading) return;
                       page->state.title = title;
                       if (listener_) listener_->OnPageState(tab);
                     });
                   });
}

void ChromiumPages::Lost(const std::string& why) {
  // The exchange lets the first call through and turns later ones away, so the listener is told
  // once.
  if (lost_.exchange(true)) return;
  connection_.Close();
  pages_.clear();
  std::vector<int> waiting;
  // The ids are copied because FinishEvaluation erases from evaluations_, and a finished callback
  // may change it further.
  for (const auto& [id, pending] : evaluations_) waiting.push_back(id);
  for (int id : waiting) FinishEvaluation(id, false, "Chromium is gone");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    tab_of_session_.clear();
    tab_of_target_.clear();
    frames_.clear();
  }
  // Comes last, when pages, evaluations and frames are already cleared, so the listener finds a
  // consistent state if it asks for a page.
  if (listener_) listener_->OnChromiumLost(why);
}

// --- Frames -------------------------------------------------------------------------

bool ChromiumPages::PaintFrame(TabId tab, HDC dc, const RECT& rect) {
  // Held while drawing, because the frame is used in place and a newly arrived one would replace
  // its pixels.
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = frames_.find(tab);
  if (it == frames_.end() || it->second.pixels.empty()) return false;
  const ChromiumFrame& frame = it->second;
  BITMAPINFO bi = {};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = frame.width;
  // The negative height tells GDI that the rows run from top to bottom, as DecodeImage stored
  // them.
  bi.bmiHeader.biHeight = -frame.height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  bi.bmiHeader.biCompression = BI_RGB;
  // The browser sends a zoomed page's frames in its CSS pixels; each is
  // `zoom` pixels of the window.
  const double zoom = Zoom(tab);
  // A frame 800 pixels wide at zoom 1.25 is drawn 1000 wide; at zoom 1 the pixels are copied
  // without stretching.
  const int width = zoom == 1.0 ? frame.width : static_cast<int>(frame.width * zoom + 0.5);
  const int height = zoom == 1.0 ? frame.height : static_cast<int>(frame.height * zoom + 0.5);
  if (zoom == 1.0) {
    SetDIBitsToDevice(dc, rect.left, rect.top, frame.width, frame.height, 0, 0, 0, frame.height,
                      frame.pixels.data(), &bi, DIB_RGB_COLORS);
  } else {
    const int mode = SetStretchBltMode(dc, HALFTONE);
    // Windows asks for the brush origin to be set again after HALFTONE is chosen, or the pattern
    // may be misaligned.
    SetBrushOrgEx(dc, 0, 0, nullptr);
    StretchDIBits(dc, rect.left, rect.top, width, height, 0, 0, frame.width, frame.height,
                  frame.pixels.data(), &bi, DIB_RGB_COLORS, SRCCOPY);
    SetStretchBltMode(dc, mode);
  }
  // Whatever the frame does not cover yet (the page is being resized) is blank.
  HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  RECT right = {rect.left + width, rect.top, rect.right, rect.bottom};
  if (right.left < right.right) FillRect(dc, &right, white);
  // Ends where the strip on the right begins, so the corner is not filled twice.
  RECT below = {rect.left, rect.top + height, std::min(rect.right, rect.left + width),
                rect.bottom};
  if (below.top < below.bottom) FillRect(dc, &below, white);
  auto first = first_frame_ms_.find(tab);
  auto since = navigated_at_.find(tab);
  // The first paint of a frame that came after the commit ends the measurement; a repaint of the
  // old page's last frame has a number that is not above the mark. Erasing the start keeps later
  // paints from changing the result.
  if (first != first_frame_ms_.end() && first->second == -2 && since != navigated_at_.end() &&
      frame.sequence > commit_sequence_[tab]) {
    first->second = static_cast<int>(GetTickCount() - since->second);
    navigated_at_.erase(since);
  }
  return true;
}

bool ChromiumPages::LatestFrame(TabId tab, ChromiumFrame* frame) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = frames_.find(tab);
  // A full copy of the pixels is made under the lock, so the caller may use it while new frames
  // arrive.
  if (it == frames_.end() || it->second.pixels.empty()) return false;
  *frame = it->second;
  return true;
}

bool ChromiumPages::Capture(TabId tab, ChromiumFrame* frame) {
  std::string session;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The session is looked up in the locked map and not in pages_, which belongs to the UI
    // thread.
    for (const auto& [s, t] : tab_of_session_)
      if (t == tab) session = s;
  }
  base::DictValue shot;
  if (session.empty() ||
      !connection_.Call("Page.captureScreenshot", "{\"format\":\"png\"}", session, &shot,
                        kCallTimeoutMs))
    return false;
  std::string bytes;
  if (!Base64Decode(Str(shot, "data"), &bytes)) return false;
  // Apartment-threaded, as the caller's UI thread would be; balanced.
  const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const bool ok = DecodeImage(bytes, frame);
  if (SUCCEEDED(com)) CoUninitialize();
  return ok;
}

int ChromiumPages::FirstFrameMs(TabId tab) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = first_frame_ms_.find(tab);
  // -1 covers both no navigation measured and a commit whose first frame has not been drawn.
  return it == first_frame_ms_.end() || it->second < 0 ? -1 : it->second;
}

uint64_t ChromiumPages::FrameCount(TabId tab) {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = frames_.find(tab);
  return it == frames_.end() ? 0 : it->second.sequence;
}

// --- DevTools for agents --------------------------------------------------------------

bool ChromiumPages::HttpGet(const std::string& path, std::string* body) {
  // Passes on just the browser's paths that begin with "/json".
  if (path.rfind("/json", 0) != 0 || !alive()) return false;
  std::string error;
  return ixo_engine::HttpGet(host_, port_, path, body, &error);
}

void* ChromiumPages::OpenSession(const std::string& target_id,
                                 ixo_framework::DevToolsSessionSink* sink) {
  if (!sink || !alive() || (!target_id.empty() && !PlainTargetId(target_id))) return nullptr;
  auto session = std::make_unique<AgentSession>();
  session->sink = sink;
  std::string error;
  const std::string path = target_id.empty() ? browser_path_ : "/devtools/page/" + target_id;
  if (!session->socket.Connect(host_, port_, path, &error)) return nullptr;
  // From here the session belongs to sessions_, and the raw pointer is the handle the caller gets;
  // CloseSession takes it back. It is registered before the reader starts, so that a sink
  // answering the very first message finds it.
  AgentSession* raw = session.release();
  {
    std::lock_guard<std::mutex> lock(sessions_mutex_);
    sessions_.insert(raw);
  }
  raw->reader = std::thread([this, raw] {
    try {
      std::string message;
      while (raw->socket.Receive(&message)) {
        // PassToAgent decides whether the agent sees a message, and it may change the text first.
        if (PassToAgent(*raw, &message)) raw->sink->OnMessage(raw, message.data(), message.size());
      }
    } catch (...) {
      // Ends the session as a lost connection would.
    }
    // A close asked for by CloseSession is not reported as a lost connection.
    if (!raw->closing) raw->sink->OnClosed(raw);
  });
  return raw;
}

void ChromiumPages::SendToSession(void* session, const char* message, size_t length) {
  // The lock is kept for the whole send, so CloseSession cannot take the session out and delete it
  // meanwhile. A handle that is no longer in the set is ignored without being looked into.
  std::lock_guard<std::mutex> lock(sessions_mutex_);
  if (!sessions_.count(session) || !message) return;
  auto* s = static_cast<AgentSession*>(session);
  std::string answer;
  // A message that is held back may have an answer made here, which goes straight to the agent as
  // if the browser had sent it.
  if (PassToBrowser(*s, std::string_view(message, length), &answer)) {
    s->socket.SendText(std::string_view(message, length));
  } else if (!answer.empty()) {
    s->sink->OnMessage(s, answer.data(), answer.size());
  }
}

void ChromiumPages::CloseSession(void* session) {
  {
    std::lock_guard<std::mutex> lock(sessions_mutex_);
    // Whoever erases the handle does the closing; a second call for the same session finds nothing
    // and returns.
    if (!sessions_.erase(session)) return;
  }
  auto* s = static_cast<AgentSession*>(session);
  // Set before the socket is shut down, because the reader wakes up from that and looks at the
  // flag.
  s->closing = true;
  s->socket.Shutdown();
  // A thread cannot join itself, so a close that comes from within the sink's OnMessage needs a
  // way of its own.
  if (s->reader.get_id() == std::this_thread::get_id()) {
    // Closed from its own message: the reader ends after this call returns.
    s->reader.detach();
    s->sink->Destroy();
    return;  // left for the process: the thread still uses it
  }
  // The reader uses the session until its last line, so it must have ended before the sink is
  // destroyed and the session deleted.
  if (s->reader.joinable()) s->reader.join();
  s->sink->Destroy();
  delete s;
}

TabId ChromiumPages::TabForTarget(const std::string& target_id) {
  return Lookup(tab_of_target_, target_id);
}

TabId ChromiumPages::Lookup(const std::map<std::string, TabId>& map, const std::string& key) {
  // Takes the mutex itself, so it must not be called with the lock held. The result 0 stands for
  // no tab.
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = map.find(key);
  return it == map.end() ? 0 : it->second;
}

std::string ChromiumPages::TargetOf(TabId tab) {
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& [target, t] : tab_of_target_)
    if (t == tab) return target;
  return {};
}

}  // namespace ixo_engine
