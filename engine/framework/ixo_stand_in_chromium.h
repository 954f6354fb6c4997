// The stand-in engine's pages in a headless Chromium: each tab is a page target
// reached over the DevTools protocol. Navigation, history, reload, stop and
// close go to the page; its events come back as page state; its screencast
// frames are decoded (WIC) for painting; input is forwarded. Pages, state and
// input belong to the UI thread that owns this object; frames, captures and
// the agents' DevTools operations may be used from any thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ixo_framework.h"
#include "ixo_stand_in_devtools.h"
#include "ixo_stand_in_sign_in_watch.h"

namespace ixo_engine {

// The engine's companion extension: its id, and the origin of its pages.
inline constexpr char kCompanionExtensionId[] = "mkahbbkbljodhaankknehccjipakcdlc";
inline constexpr char kOwnExtensionOrigin[] = "chrome-extension://mkahbbkbljodhaankknehccjipakcdlc/";
// The built-in sidebar extension, whose page the client docks beside a tab.
inline constexpr char kSidebarExtensionId[] = "mhjfbmdgcfjbbpaeojofohoefgiehjai";
inline constexpr char kSidebarExtensionOrigin[] =
    "chrome-extension://mhjfbmdgcfjbbpaeojofohoefgiehjai/";

// What the page last reported.
struct ChromiumPageState {
  std::string url;
  std::string title;
  std::string favicon_url;
  bool loading = false;
  bool can_go_back = false;
  bool can_go_forward = false;
  bool crashed = false;
  // The page's first audio or video element as its watcher last reported it
  // (JSON: src, playing, muted, volume, currentTime, duration, rate, video,
  // pip, title, artist); empty without one. media_at: the tick it came.
  std::string media;
  DWORD media_at = 0;
  // Requests of the page the browser blocked.
  uint64_t blocked = 0;
  // Counts the main frame's commits, so a listener tells a new page from a
  // changed title.
  uint64_t commits = 0;
  // The commit a restored page ended its walk through its entries with: it
  // brings back a page the user saw before, not a new visit. 0 for none.
  uint64_t restored_commits = 0;
};

// One entry of a page's session history.
struct ChromiumHistoryEntry {
  int id = 0;
  std::string url;
  std::string title;
};

// A download of the browser, as its last event reported it.
struct ChromiumDownload {
  std::string guid;
  std::string url;
  std::string name;   // the suggested file name
  ixo_framework::TabId tab = 0;  // the page it came from, 0 when unknown
  double received = 0;
  double total = 0;
  std::string state;  // "inProgress", "completed" or "canceled"
};

// One decoded frame, top-down BGRA.
struct ChromiumFrame {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  uint64_t sequence = 0;
};

class ChromiumPages {
 public:
  // Called on the UI thread.
  class Listener {
   public:
    // The page of `tab` reported something; read it with State.
    virtual void OnPageState(ixo_framework::TabId tab) = 0;
    // A new frame of `tab` is ready to paint.
    virtual void OnPageFrame(ixo_framework::TabId tab) = 0;
    // The browser is gone; every page is dropped.
    virtual void OnChromiumLost(const std::string& why) = 0;
    // A download began or moved on.
    virtual void OnDownload(const ChromiumDownload& download) {}
    // The page of `opener` opened another one (a link to a new window,
    // window.open); AdoptPage makes it a tab's page, else it is left alone.
    virtual void OnPageOpened(ixo_framework::TabId opener, const std::string& target_id,
                              const std::string& url) = 0;
    // The page of `tab` is going to the sign-in redirect the client awaits;
    // true when the client took it (the page then stays where it was), false
    // lets the navigation go on.
    virtual bool OnSignInRedirect(ixo_framework::TabId tab, const std::string& url) {
      return false;
    }
    // A right click (or the menu key) in the page of `tab` that the page left
    // alone asks for the context menu; `hit` is JSON of what lies under it:
    // x, y (page coordinates), link, linkText, image, editable, password,
    // selection, canCopy.
    virtual void OnContextMenuRequest(ixo_framework::TabId tab, const std::string& hit) {}
    // The page of `tab` copied (or cut) `text`: by a key, a menu command or
    // its own script.
    virtual void OnPageCopied(ixo_framework::TabId tab, const std::string& text) {}
    // The page of `tab` is going to `url`, a page of the engine's own
    // companion or sidebar extension, which no extension host serves here; true when
    // the listener shows it (ShowDocument), false lets the browser refuse it.
    virtual bool OnExtensionPage(ixo_framework::TabId tab, const std::string& url) {
      return false;
    }
    // A click on a link of the page of `tab` asks for it in a peek:
    // `explicit_request` for a Shift-click, else an automatic peek.
    virtual void OnPeekLink(ixo_framework::TabId tab, const std::string& url,
                            bool explicit_request) {}
    // The link the pointer rests on in the page of `tab` changed: its
    // address, or empty once the pointer left it or a new document came.
    virtual void OnLinkStatus(ixo_framework::TabId tab, const std::string& url) {}
    // While navigations are checked: the main frame of `tab` is about to ask
    // for `url` (a typed address, a clicked link, a script's or a server's
    // redirect). true holds it: the page stays where it was.
    virtual bool OnTopLevelNavigation(ixo_framework::TabId tab, const std::string& url) {
      return false;
    }
    // A Ctrl-click or a middle click on a link of the page of `tab` asks for
    // it in a new tab: in front with Shift held, else behind the page.
    virtual void OnLinkInNewTab(ixo_framework::TabId tab, const std::string& url,
                                bool foreground) {}

   protected:
    ~Listener() = default;
  };

  // posted_message: posted to `window` when work for the UI thread is queued;
  // the window's procedure then calls RunPosted.
  ChromiumPages(Listener* listener, HWND window, UINT posted_message);
  ChromiumPages(const ChromiumPages&) = delete;
  ChromiumPages& operator=(const ChromiumPages&) = delete;
  ~ChromiumPages();

  // Connects to the browser at "host:port"; false with *error.
  bool Connect(const std::string& address, std::string* error);
  bool alive();
  // Runs the work the reader queued for the UI thread.
  void RunPosted();

  // A page target for `tab` at `url` ("about:blank" when empty) with a
  // viewport of width × height; false with *error.
  bool OpenPage(ixo_framework::TabId tab, const std::string& url, int width, int height,
                std::string* error);
  // The page target a page opened becomes the page of `tab`; false with *error.
  bool AdoptPage(ixo_framework::TabId tab, const std::string& target_id, const std::string& url,
                 int width, int height, std::string* error);
  void ClosePage(ixo_framework::TabId tab);
  bool HasPage(ixo_framework::TabId tab) const;
  const ChromiumPageState* State(ixo_framework::TabId tab) const;
  // A navigation held before its request went out: the page stays as it was,
  // not loading.
  void NavigationHeld(ixo_framework::TabId tab);

  // `checked`: offered to OnTopLevelNavigation first while navigations are
  // checked; false for an address the engine was told where to open.
  bool Navigate(ixo_framework::TabId tab, const std::string& url, bool checked = true);
  // Every page's main-frame navigations are offered to the listener before
  // they are asked for, while `on`; the pages' own opening, reloads and
  // restores are not.
  void CheckNavigations(bool on);
  // The tab's page shows `html` as the document at `shown_url`: that is the
  // address its state reports while the document stays.
  void ShowDocument(ixo_framework::TabId tab, const std::string& shown_url,
                    const std::string& html);
  bool Reload(ixo_framework::TabId tab, bool bypass_cache);
  bool Stop(ixo_framework::TabId tab);
  // false when there is no entry that way.
  bool GoBack(ixo_framework::TabId tab);
  bool GoForward(ixo_framework::TabId tab);
  void Resize(ixo_framework::TabId tab, int width, int height);
  // Where the tab's document is scrolled to, as the page last reported it;
  // false without a page.
  bool ScrollOffset(ixo_framework::TabId tab, double* x, double* y) const;
  // Once the tab's page shows `url` loaded (its restore done), it scrolls to
  // (x, y), as a reopened page comes back where it was; a navigation of the
  // user's before then drops it.
  void ScrollOnceLoaded(ixo_framework::TabId tab, const std::string& url, double x, double y);
  // The tab's entries behind (nearest first) or ahead of the current one, as
  // the browser last reported them; false without a page.
  bool Entries(ixo_framework::TabId tab, bool forward, std::vector<ChromiumHistoryEntry>* out);
  // Runs `expression` (its value may be a promise) in the tab's page. `done`
  // (may be empty) runs once on the UI thread, never inside this call: ok and
  // the value as JSON text ("null" for none); false with the reason when the
  // script threw, the page is gone or it did not answer within `timeout_ms`.
  // UI thread.
  using EvaluateDone = std::function<void(bool ok, const std::string& value)>;
  void Evaluate(ixo_framework::TabId tab, const std::string& expression, EvaluateDone done,
                DWORD timeout_ms = 5000);
  // Sends `method` with `params_json` to the tab's page; `done` runs once on
  // the UI thread, never inside this call, with the answer's string member
  // `field` (base64 members decoded when `base64`), or false with the reason.
  using TextDone = std::function<void(bool ok, const std::string& text)>;
  void PageText(ixo_framework::TabId tab, const std::string& method, const std::string& params_json,
                const std::string& field, bool base64, TextDone done);
  // The page's zoom: its CSS pixels are `factor` device pixels, as the
  // browser's own zoom does; kept across the tab's navigations.
  void SetZoom(ixo_framework::TabId tab, double factor);
  double Zoom(ixo_framework::TabId tab) const;
  // The page's requests matching a URL pattern ("*://*:*/*ads*") fail as blocked.
  void SetBlockedUrls(ixo_framework::TabId tab, const std::vector<std::string>& patterns);
  // Lets the pages' downloads into `folder` (a path of the browser's own
  // system), reported through OnDownload; false when the browser refuses.
  bool AllowDownloads(const std::string& folder);
  void CancelDownload(const std::string& guid);
  // Pauses or resumes the newest running or paused download of `url` saved
  // as `name`, through the browser's own downloads page (the protocol has no
  // pause); false when the browser has none such. UI thread; waits.
  bool SetDownloadPaused(const std::string& url, const std::string& name, bool paused);
  // Fetches an image (an icon) as the tab's page would and decodes it; `done`
  // runs on the UI thread, false when it cannot be had. UI thread.
  void FetchImage(ixo_framework::TabId tab, const std::string& url,
                  std::function<void(bool ok, const ChromiumFrame& image)> done);
  // Clears what the browser keeps for the origin ("https://host:port").
  // storage_types: the browser's list ("all", "cookies", ...).
  void ClearOriginData(const std::string& origin, const std::string& storage_types = "all");
  // Goes to the entry of that id; false when the tab has no such entry.
  bool GoToEntry(ixo_framework::TabId tab, int entry_id);
  // The tab's whole history, oldest first, and the index of the entry it
  // shows; while the page is being restored, the entries it is restored to.
  // false without a page or before the browser reported one.
  bool History(ixo_framework::TabId tab, std::vector<ChromiumHistoryEntry>* entries, int* index);
  // OpenPage for a page that had `entries` before (oldest first) and showed
  // entries[index]: the page goes through each in turn and then back to that
  // one, so that back and forward reach them as before.
  bool RestorePage(ixo_framework::TabId tab, const std::vector<ChromiumHistoryEntry>& entries,
                   int index, int width, int height, std::string* error);
  // The page is still going through the entries it is restored to.
  bool Restoring(ixo_framework::TabId tab);

  // type: "mousePressed", "mouseReleased", "mouseMoved" or "mouseWheel";
  // button: "none", "left", "middle", "right"; buttons: the held ones (1 left,
  // 2 right, 4 middle); modifiers: 1 Alt, 2 Ctrl, 4 Meta, 8 Shift.
  void Mouse(ixo_framework::TabId tab, const char* type, int x, int y, const char* button,
             int buttons, int click_count, int modifiers, double delta_x, double delta_y);
  // type: "rawKeyDown", "keyUp" or "char" (with text).
  void Key(ixo_framework::TabId tab, const char* type, int virtual_key, const std::string& text,
           int modifiers);
  // Which link clicks the pages hand to OnPeekLink: Shift-clicks while
  // `peek`, plain clicks to other sites while `automatic` too, and to the
  // same site with `same_site`.
  void SetLinkPeek(bool peek, bool automatic, bool same_site);
  // The pointer left the page of `tab`: what it rested on is left, as when
  // it leaves the browser's own view.
  void PointerLeft(ixo_framework::TabId tab);
  // Puts `text` into the page's focused field at its caret, as a paste does.
  void InsertText(ixo_framework::TabId tab, const std::string& text);

  // Paints the latest frame at the top left of `rect`; false with no frame.
  bool PaintFrame(ixo_framework::TabId tab, HDC dc, const RECT& rect);
  // A copy of the latest frame; false with none.
  bool LatestFrame(ixo_framework::TabId tab, ChromiumFrame* frame);
  // A fresh screenshot of the page, decoded; false on failure.
  bool Capture(ixo_framework::TabId tab, ChromiumFrame* frame);

  // The page's own DevTools answers for agents. Any thread.
  bool HttpGet(const std::string& path, std::string* body);
  void* OpenSession(const std::string& target_id, ixo_framework::DevToolsSessionSink* sink);
  void SendToSession(void* session, const char* message, size_t length);
  void CloseSession(void* session);
  ixo_framework::TabId TabForTarget(const std::string& target_id);
  std::string TargetOf(ixo_framework::TabId tab);
  // The window a tab's page belongs to now, for the sessions' filters.
  void PlaceTab(ixo_framework::TabId tab, int64_t window);
  // Limits what `session` sees and reaches to the targets of tabs in
  // `windows` (every kind of message, either way); nullopt lifts the limit.
  void FilterSession(void* session, std::optional<std::set<int64_t>> windows);

  // Milliseconds from the last Navigate of `tab` to the first frame painted
  // after it; -1 until there is one.
  int FirstFrameMs(ixo_framework::TabId tab);
  // Frames decoded for `tab` so far.
  uint64_t FrameCount(ixo_framework::TabId tab);
  // The next screencast start of any page is one the browser refuses, as it
  // does while a page changes renderers. UI thread.
  void RefuseNextScreencastForTesting() { refuse_next_screencast_ = true; }
  // The next page opened fails as one the browser did not answer in time.
  void RefuseNextPageForTesting() { refuse_next_page_ = true; }
  bool RefusingNextPageForTesting() const { return refuse_next_page_; }
  // The next page's target is asked for with no time to answer: the browser
  // makes it and answers after the open gave up.
  void HurryNextPageForTesting() { hurry_next_page_ = true; }
  bool HurryingNextPageForTesting() const { return hurry_next_page_; }

 private:
  struct Page;
  struct AgentSession {
    WebSocketClient socket;
    std::thread reader;
    ixo_framework::DevToolsSessionSink* sink = nullptr;
    std::atomic<bool> closing{false};
    // The filter and what it has decided so far.
    std::mutex filter_mutex;
    bool filtered = false;
    std::set<int64_t> windows;
    std::set<int64_t> list_calls;  // ids of the agent's Target.getTargets
    std::set<int64_t> own_calls;   // ids of the detaches sent on its behalf
    int next_own_call = 1 << 30;  // far above the ids agents count from
    std::set<std::string> hidden_sessions;
    std::set<std::string> announced;
  };
  struct PendingEvaluation {
    EvaluateDone done;
    UINT_PTR timer = 0;
  };
  static void CALLBACK EvaluationTimedOut(HWND, UINT, UINT_PTR timer, DWORD);
  void FinishEvaluation(int id, bool ok, const std::string& value);

  void OnEvent(const std::string& method, const std::string& session, base::DictValue& params);
  void OnScreencastFrame(const std::string& session, base::DictValue& params);
  void Post(std::function<void()> work);
  void ApplyEvent(const std::string& method, const std::string& session, base::DictValue params);
  void ApplyTargetEvent(const std::string& method, base::DictValue& params);
  bool Step(ixo_framework::TabId tab, int delta);
  void RefreshHistory(ixo_framework::TabId tab);
  // The restore's next step once the page has reached the last one.
  void ContinueRestore(Page& page);
  // Scrolls a page waiting for it once it shows its address loaded.
  void ScrollIfLoaded(Page& page);
  void ReadFavicon(ixo_framework::TabId tab);
  void ReadTitle(ixo_framework::TabId tab);
  void StartScreencast(Page& page);
  // The watchers of a page's context-menu requests and copies, and their
  // reports; false for a binding of another watcher.
  void WatchEditing(const std::string& session);
  bool OnEditingBinding(ixo_framework::TabId tab, const std::string& name,
                        const std::string& payload);
  // The watcher of link clicks that peek, its settings in each document and
  // its reports (ixo_stand_in_page_links.cc).
  void WatchLinks(const std::string& session);
  static std::string LinkFlags(bool peek, bool automatic, bool same_site);
  static std::optional<int> LinksWorld(const std::string& target_id,
                                       const base::DictValue& params);
  void SendLinkFlags(const std::string& session, int context);
  bool OnLinkBinding(ixo_framework::TabId tab, const std::string& name,
                     const std::string& payload);
  std::string link_flags_ = "null";
  bool refuse_next_screencast_ = false;
  bool refuse_next_page_ = false;
  bool hurry_next_page_ = false;
  // Closes a target made for an open that gave up; any thread.
  void CloseAbandonedTarget(const std::string& target_id);
  void SendMetrics(Page& page);
  // Attaches to the page target and sets up its events; false with *error.
  bool Attach(Page& page, std::string* error);
  // The browser session: its address read and its connection opened, each
  // answer awaited up to `wait_ms`; false with *error.
  bool OpenBrowserSession(DWORD wait_ms, std::string* error);
  void Lost(const std::string& why);
  // The sign-in redirect watch: what a page's navigation teaches it, the
  // browser's interception in a page (every page after a change), the
  // paused requests and the navigations to other schemes.
  void NoteNavigation(const std::string& url);
  void InterceptSignInRedirects(const std::string& session);
  void InterceptSignInRedirectsEverywhere();
  void OnRequestPaused(Page& page, const base::DictValue& params);
  // A paused main-frame request offered to the listener; true when it held it.
  bool HeldByCheck(Page& page, const base::DictValue& params, const std::string& url);
  bool intercepting() const { return sign_in_watch_.active() || check_navigations_; }
  bool check_navigations_ = false;
  void OnNavigationStarted(const Page& page, const std::string& url);
  // Offers `url` to the listener; a taken address is no longer awaited.
  bool OfferSignInRedirect(ixo_framework::TabId tab, const std::string& url);
  // A filtered session's traffic: false drops the message; PassToBrowser
  // then sets `answer` to the error the agent gets instead.
  bool PassToBrowser(AgentSession& session, std::string_view message, std::string* answer);
  bool PassToAgent(AgentSession& session, std::string* message);
  // `wait`: a page being opened may not be mapped yet; wait for it.
  bool TargetVisible(const std::set<int64_t>& windows, const std::string& target, bool wait);
  Page* FindPage(ixo_framework::TabId tab);
  std::string SessionOf(ixo_framework::TabId tab) const;
  // The tab under `key` in one of the maps below, 0 for none.
  ixo_framework::TabId Lookup(const std::map<std::string, ixo_framework::TabId>& map,
                              const std::string& key);

  Listener* listener_;
  HWND window_;
  UINT posted_message_;
  std::string host_;
  uint16_t port_ = 0;
  std::string browser_path_;
  DevToolsConnection connection_;
  std::atomic<bool> lost_{false};

  // UI thread only.
  std::map<ixo_framework::TabId, std::unique_ptr<Page>> pages_;
  std::map<int, PendingEvaluation> evaluations_;
  SignInRedirectWatch sign_in_watch_;
  // The redirect the client just left alone: its request is not offered again.
  std::string declined_redirect_;
  int next_evaluation_ = 1;
  // The hidden downloads page of SetDownloadPaused, made on first use.
  std::string downloads_session_;

  // Shared with the reader and other threads.
  mutable std::mutex mutex_;
  std::map<std::string, ixo_framework::TabId> tab_of_session_;
  std::map<std::string, ixo_framework::TabId> tab_of_target_;
  std::map<ixo_framework::TabId, int64_t> window_of_tab_;
  int opening_ = 0;  // OpenPage calls in flight
  std::condition_variable mapped_;
  std::map<ixo_framework::TabId, ChromiumFrame> frames_;
  std::map<ixo_framework::TabId, DWORD> navigated_at_;
  // -2 while the committed page's first frame is awaited.
  std::map<ixo_framework::TabId, int> first_frame_ms_;
  std::map<ixo_framework::TabId, uint64_t> commit_sequence_;
  std::deque<std::function<void()>> posted_;
  bool post_pending_ = false;
  // The agents' open sessions (AgentSession*), so stale handles are ignored.
  std::mutex sessions_mutex_;
  std::set<void*> sessions_;
};

}  // namespace ixo_engine
