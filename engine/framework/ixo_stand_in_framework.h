// Stand-in engine behind the engine boundary: a UI-thread model of Chrome_WidgetWin_1
// browser windows with tabs, profiles and window snapshots, driven by the client
// through IxoFramework and by tests through a JSON-lines control channel. With a
// headless Chromium (IXO_ENGINE_CHROMIUM) every tab is a real page of it, shown
// and driven through the page window; without one it paints a plain page with
// the tab's title and URL and loads nothing. Every object lives
// on the thread that called Start(); operations the model does not cover answer as
// the engine refuses (false, 0, null or "").
#pragma once

#include <windows.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ixo_framework.h"
#include "ixo_stand_in_chromium.h"
#include "ixo_stand_in_devtools_bridge.h"
#include "ixo_stand_in_visits.h"
#include "ixo_theme.h"

namespace ixo_engine {

// The bookmark bar and other bookmarks of a Chromium-family profile on this
// disk ("chrome", "edge", "brave"; "" is "Default") as one folder of the
// collected tree, "" when it has none. False when the profile is not there or
// its file is not Chromium's.
bool ReadProfileBookmarks(const std::string& browser, const std::string& profile,
                          std::string* folder_json);

using ixo_framework::BackdropRecord;
using ixo_framework::DevToolsHttpSink;
using ixo_framework::DevToolsSessionSink;
using ixo_framework::EngineWindowRecord;
using ixo_framework::ExtensionMenuClosed;
using ixo_framework::IxoFrameworkDelegate;
using ixo_framework::ParkEntry;
using ixo_framework::TabId;
using ixo_framework::WindowColors;
using ixo_framework::WindowId;
using ixo_framework::WindowRequestRecord;

// The browser's own new tab page, what a tab opened without an address shows.
inline constexpr char kDefaultNewTabUrl[] = "chrome://newtab/";
// The address a tab opened with `url` shows: the new tab page for none, and
// for the address older session files kept it under.
inline std::string TabUrlOrNewTab(const std::string& url) {
  return url.empty() || url == "about:newtab" ? std::string(kDefaultNewTabUrl) : url;
}

// Paints the stand-in's plain page into `dc` over `rect`: the title (or
// "Untitled") on one line, the URL under it, in the system window colours.
void PaintStandInPage(HDC dc, const RECT& rect, const std::string& title, const std::string& url);

// How a window answers a close request.
enum class CloseBehaviour { kAllow, kRefuse, kDelay };

// Control commands, one JSON object a line ("cmd" names the command):
//   openWindow {title, url, profile, kind, incognito, restoredFrom}: the engine
//     opens a window by itself (token 0); it arrives through the delegate.
//   closeWindow {window}: as a user's close; obeys the close behaviour.
//   setCloseBehaviour {window, mode: "allow" | "refuse" | "delay", ms}.
//   openTab {window, title, url}; closeTab {window, tab}; setTabTitle {window, tab, title}.
//   coldStartPlan: lends a plan to the client; the eager windows and the armed
//     flag it gave are written as a "coldStartPlan" event.
//   coldStartReceipt {json}; coldStartParked {json, profile}: passed to the client.
//   addProfile {id, name, loaded}: a name of null lists the profile without
//     one; quit.
//   parkWindow {id, profile, kind, title, url, refuse}: keeps a parked window;
//     MaterializeParkedWindow answers 1 ("refused for now") `refuse` times first.
//   sessionWindow {id, profile, kind, title, url, lost}: a window of the last
//     session; `lost` ones are neither reopened nor parked at the cold start.
//   coldStart {receipt}: the cold start over the last session (RunColdStart);
//     receipt false leaves the receipt out.
//   linkDecision {json}: ResolveExternalLinkTarget answers the text (empty: refused).
//   refuseExternalUrls {refuse}: OpenExternalUrl answers false while set.
//   externalLink {url, coldStart}: hands the link to the client as another
//     application would; when the client does not take it, it opens in a new window.
//   signInCallback {url}: the identity service's redirect, offered to the client
//     (a page's own navigation to the address the client awaits is offered
//     by itself).
// Events, one JSON object a line ("event" names it): windowCreated, windowClosing,
// pref {name, value}, closeRefused, endSession {window, ending}, materialize {id, outcome}, profileCreated, modal, modalUnbalanced, coldStartPlan, refused
// {op}, controlError {error}, quit, armLazyRestore {profile, armed, eager},
// dropParked {id, profile, dropped}, coldStartReceipt {json}, linkDecision {url},
// kioskOpened {window, over}, externalLinks {count, handled, coldStart}, laterStart
// {links}, noteWindowClose {closeId,
// windows, front, parked}, forgetWindow {window}, signInCallback {consumed, tab},
// openBrowserWindow {kind, profile, incognito, anchor}, historyUnavailable {profile, why},
// readerFailed {id, why}, download {guid, state}, dropTabs {window}, clearSiteData
// {origin, cookies}, discardSessionWindows, handoff {handoff}, extensionMenu {target}.

// The engine's browser command that opens an incognito window.
inline constexpr int32_t kNewIncognitoWindowCommand = 34001;

// The Unix path of a path of ours, as the headless browser reaches it; "" off Wine.
std::string HostPath(const std::wstring& path);

class IxoStandInFramework final : public ixo_framework::IxoFramework {
 public:
  struct Options {
    // JSON-lines command file, read from where it was last read every poll.
    std::wstring control_path;
    // JSON-lines file the engine appends its events to; empty = none.
    std::wstring events_path;
    // Posts WM_QUIT when the last window has closed.
    bool quit_when_last_window_closes = false;
    // Time the message loop keeps running after the last window closed, as the
    // engine's own shutdown does: the client's posted work and short timers run.
    UINT quit_grace_ms = 300;
    // Top-level windows are created visible.
    bool show_windows = true;
    UINT poll_interval_ms = 50;
    // "host:port" of a headless Chromium's DevTools endpoint; empty = none.
    std::string chromium_address;
    // A tab without a Chromium page keeps the addresses it was navigated
    // through, and back and forward walk them.
    bool pageless_history = false;
    // The file the engine keeps its session in between runs, as the engine
    // keeps its own session files in the user-data directory: the user
    // windows with their tabs, and each profile's restore setting. Empty: none.
    std::wstring session_path;
    // The engine's profile folder: each profile's visits are kept in a file
    // of its own there. Empty keeps them in memory.
    std::wstring profile_dir;
    // The built-in sidebar extension is installed: listed, and its page
    // served from the Chromium page (without Chromium it is not listed).
    bool sidebar_extension = false;
  };

  // A tab's back and forward entries, oldest first, and the one it shows.
  struct TabEntriesModel {
    std::vector<ChromiumHistoryEntry> entries;
    int index = 0;
  };

  struct TabModel {
    TabId id = 0;
    std::string title;
    std::string url;
    std::string tag;
    std::string group_token;
    // The favicon the engine answers; none while empty.
    int32_t favicon_width = 0;
    int32_t favicon_height = 0;
    std::vector<uint32_t> favicon;
    // Reported by the tab's page in Chromium.
    std::string favicon_url;
    bool loading = false;
    bool can_go_back = false;
    bool can_go_forward = false;
    bool crashed = false;
    bool muted = false;
    // Plays sound without a Chromium page to say so (tests).
    bool audible = false;
    bool keep_loaded = false;
    bool second_flag = false;
    // The page's media as last offered to the client, without its clock.
    std::string media_key;
    // A page of the companion's reader, showing the article of owner_tab.
    bool reader_surface = false;
    TabId owner_tab = 0;
    // The page's commit the reader view was last looked for in.
    uint64_t reader_offer_commit = 0;
    // The history of a tab without a Chromium page, nearest last.
    std::vector<std::string> back_urls;
    std::vector<std::string> forward_urls;
    // Activated when this tab closes while active, when it is still open.
    TabId successor = 0;
    // The tab whose page opened this one; 0 for none.
    TabId opened_from = 0;
  };

  // An engine split: its pane tabs in pane order (two to four).
  struct SplitModel {
    std::string id;
    std::vector<TabId> panes;
    uint8_t layout = 0;  // 1 horizontal, else vertical
    double ratio = 0.5;
    std::vector<double> fractions;
  };

  struct GroupModel {
    std::string token;
    std::string title;
    uint8_t color = 0;
    bool collapsed = false;
  };

  // What a window re-created by undo-close reports with its arrival.
  struct UndoInfo {
    std::string space_id;
    std::string close_id;
    WindowId previous = 0;
    bool front = false;
  };

  struct WindowModel {
    WindowId id = 0;
    HWND top = nullptr;
    HWND page = nullptr;
    uint8_t kind = 0;
    std::string profile;
    bool incognito = false;
    uint64_t token = 0;
    int32_t restored_from = 0;
    uint64_t page_stamp = 1;
    std::vector<TabModel> tabs;
    std::vector<GroupModel> groups;
    std::vector<SplitModel> splits;
    size_t active = 0;
    // The link a shown page's pointer rests on (status_tab's), and the status
    // text last given to the client.
    TabId status_tab = 0;
    std::string status_text;
    std::string status_sent;
    CloseBehaviour close_behaviour = CloseBehaviour::kAllow;
    UINT close_delay_ms = 0;
    bool close_pending = false;
    bool close_refused = false;
    std::string space_id;
    // A kiosk opened for a link: the window it opened over.
    WindowId opened_over = 0;
    // A surface window (peek, reader panel): the window and tab it opened from.
    WindowId opener = 0;
    TabId opener_tab = 0;
    bool explicit_request = false;  // a peek the user asked for, not an automatic one
    UndoInfo undo;
    // Reported to the client once; `arriving` while its host takes it in.
    bool arrived = false;
    bool arriving = false;
    // Where the window stood while its host was not maximised.
    RECT normal_bounds{};
    // The tabs closed in the window, the last closed last.
    struct ClosedTabModel {
      std::string title;
      std::string url;
      TabEntriesModel entries;
      // Where it stood in the window's tab strip.
      size_t index = 0;
      // Where its page was scrolled to.
      double scroll_x = 0, scroll_y = 0;
    };
    std::vector<ClosedTabModel> closed_tabs;
  };

  // A window of a close record; filled in when it closes.
  struct ClosedWindowModel {
    WindowId id = 0;
    bool closed = false;
    std::string profile;
    std::string space_id;
    std::string title;
    std::string url;
  };
  struct CloseRecordModel {
    WindowId front = 0;
    std::vector<ClosedWindowModel> windows;
  };

  // A window of the last session, as the engine read it back at start.
  struct SessionTabModel {
    std::string title;
    std::string url;
    TabEntriesModel entries;
  };
  struct SessionWindowModel {
    int32_t id = 0;
    std::string profile = "Default";
    uint8_t kind = 0;
    std::string title;
    std::string url;
    TabEntriesModel entries;  // of the first tab
    bool lost = false;  // its state could not be read back
    // Tabs after the first (title, url); the active tab's index among all.
    std::vector<SessionTabModel> more_tabs;
    size_t active = 0;
    RECT bounds{};  // where the window was on the screen; empty: unknown
    // The item each tab was bound to, from the first tab; "" for none.
    std::vector<std::string> tags;
    // Splits by the index of their pane tabs among all, in pane order.
    struct Split {
      std::vector<size_t> panes;
      uint8_t layout = 0;
      double ratio = 0.5;
      std::vector<double> fractions;
    };
    std::vector<Split> splits;
    // The window stood maximised; `bounds` are where it un-maximises to.
    bool maximized = false;
  };

  // A window the engine keeps closed for rebuilding at a cold start.
  struct ParkedModel {
    std::string profile;
    uint8_t kind = 0;
    std::string title;
    std::string url;
    int refusals_left = 0;  // answers "refused for now" this many times first
    // The whole window when it was parked from the last session: it comes
    // back with all its tabs.
    std::optional<SessionWindowModel> session;
  };

  // What the client last asked of ArmLazyRestore.
  struct LazyRestoreModel {
    bool asked = false;
    std::string profile;
    bool armed = false;
    std::vector<int32_t> eager;
  };

  struct ProfileModel {
    std::string id;
    std::string name;
    bool loaded = true;
    // Listed without a "name" member, as an engine profile with no name is.
    bool unnamed = false;
  };

  // Options from the environment: IXO_ENGINE_CONTROL (command file),
  // IXO_ENGINE_EVENTS (event file), IXO_ENGINE_CHROMIUM (DevTools address)
  // and IXO_ENGINE_SIDEBAR_EXTENSION ("1": the sidebar extension installed).
  static Options OptionsFromEnvironment();

  // delegate: not owned; must outlive this (may be null until SetDelegate).
  IxoStandInFramework(Options options, IxoFrameworkDelegate* delegate);
  IxoStandInFramework(const IxoStandInFramework&) = delete;
  IxoStandInFramework& operator=(const IxoStandInFramework&) = delete;
  ~IxoStandInFramework();

  // Registers the window classes and creates the message window; false on failure.
  bool Start();
  void SetDelegate(IxoFrameworkDelegate* delegate) { delegate_ = delegate; }

  // Runs one control command (a JSON object). false with *error set on a bad
  // command; nothing changes then.
  bool RunControlCommand(std::string_view json_line, std::string* error);
  // Reads and runs the complete new lines of the control file.
  void PollControlFile();

  // Opens a window as the engine does by itself (token 0); answers its id.
  WindowId OpenWindowForTesting(uint8_t kind, const std::string& profile,
                                const std::string& title, const std::string& url);
  // The first window the client asks for (OpenBrowserWindow) opens this page
  // instead of an empty tab, as the engine's start-up pages open in its first
  // browser window. Used once.
  void SetStartPage(const std::string& title, const std::string& url) {
    start_page_title_ = title;
    start_page_url_ = url;
    start_page_pending_ = true;
  }
  // Adds a window to the last session; new windows take ids above it.
  void AddSessionWindow(const SessionWindowModel& window);
  // The cold start over the last session: lends the plan to the client; when
  // armed, reopens the eager windows (arriving with restored-from set) and parks
  // the others, else reopens them all. Then, per profile in order of first
  // appearance, a parked report (the parked windows of the profiles loaded so
  // far) and a replay report (the ids reopened), and last, when asked, the
  // receipt. The last session is used up.
  void RunColdStart(bool send_receipt);
  // Opens a window of the last session again with its tabs, bindings,
  // splits, place and state; its pages load as restored ones, no visits.
  WindowId ReopenSessionWindow(const SessionWindowModel& window);
  // Reads the session file of the last run into the last session, unless a
  // test has given one; windows of a profile whose restore setting was off are
  // left out. False when there was no readable file.
  bool LoadSessionFile();
  // The session file's text for the windows now open: one flat JSON object a
  // line, {"profile","restore"} per known setting, then {"window","profile",
  // "bounds","active","titles","urls"} per browser window.
  std::string SessionFileText() const;
  // [{"profile","windowIds":[...]}] of the parked windows, profiles in order.
  std::string ParkedListJson() const;

  // The answer of ResolveExternalLinkTarget from now on (JSON text); empty
  // restores the refusal (a null answer).
  void SetExternalLinkDecisionForTesting(const std::string& json) { link_decision_ = json; }
  // A page dialog scripted for the target: GetJavaScriptDialogState answers
  // `state_json` for it; HandleJavaScriptDialog answers handled, records the
  // answer and leaves the dialog closed. Empty text removes the script.
  void SetJavaScriptDialogForTesting(const std::string& target_id, const std::string& state_json) {
    if (state_json.empty()) {
      dialogs_.erase(target_id);
    } else {
      dialogs_[target_id] = state_json;
    }
  }
  struct DialogAnswer {
    std::string target_id;
    bool accept = false;
    std::optional<std::string> prompt_text;
  };
  const std::vector<DialogAnswer>& dialog_answers() const { return dialog_answers_; }
  // OpenExternalUrl answers false while set.
  void SetRefuseExternalUrlsForTesting(bool refuse) { refuse_external_urls_ = refuse; }
  // While held, window changes go unreported, as an engine whose reports lag
  // its calls; the release reports each changed window once, as it is then.
  void HoldWindowReportsForTesting(bool hold);
  // What a host without a delegate hears of its windows, for tests that keep
  // a window cache as the coordinator does: kWindowCreated, kWindowChanged
  // (held with the delegate's reports) and kWindowClosing.
  enum WindowReport { kWindowCreated, kWindowChanged, kWindowClosing };
  void SetWindowReportsForTesting(std::function<void(WindowId, WindowReport)> reports) {
    window_reports_ = std::move(reports);
  }
  // The companion reads this article (its JSON) from the tab in place of the
  // page's own when it opens the tab's reader view, as it would with Chromium.
  void SetReaderArticleForTesting(TabId tab, const std::string& article) {
    reader_articles_[tab] = article;
  }
  // While set, SendToExtension delivers: it records an "extension-message"
  // event and answers true (ixo_stand_in_scripted.cc).
  void SetExtensionMessagesDeliveredForTesting(bool delivered) {
    extension_messages_delivered_ = delivered;
  }
  // What DownloadsJson (and Op53, for the window's profile) answers for the
  // window; without a script, null.
  // `answers_null` scripts a null answer.
  void SetDownloadsJsonForTesting(WindowId window, const std::string& json,
                                  bool answers_null = false) {
    downloads_json_[window] = {json, answers_null};
  }
  int downloads_json_calls() const { return downloads_json_calls_; }
  // The list reads as downloading with these byte counts in every later
  // state answer, as the engine reports a download under way; false when the
  // profile or the list is unknown.
  bool SetBlockListDownloadForTesting(const std::string& profile, const std::string& list_id,
                                      int64_t downloaded, int64_t total);
  // What ListExtensionsJson answers for every target; empty restores the refusal.
  void SetExtensionsJsonForTesting(const std::string& json) { extensions_json_ = json; }
  // Later system-log requests of a feedback report are answered, after the
  // call, with `logs`, or with no text when it is nullopt, as the engine
  // answers when it has none; until this is called they are refused.
  void AnswerSystemLogsForTesting(std::optional<std::string> logs) {
    answers_system_logs_ = true;
    system_logs_ = std::move(logs);
  }
  // A surface window of the kind (peek, reader panel) opened from the tab, as
  // the engine makes for a peek or a tab turned into a panel.
  WindowId OpenSurfaceWindowForTesting(uint8_t kind, WindowId opener, TabId opener_tab,
                                       const std::string& title, const std::string& url);
  // The per-profile answers of ListSearchEnginesJson, ProfileDownloadDirectory
  // and GetSyncStatusJson; a profile without one is refused (null), except
  // that GetSyncStatusJson then answers the engine's own sync of the profile.
  void SetSearchEnginesJsonForTesting(const std::string& profile, const std::string& json) {
    search_engines_[profile] = json;
  }
  void SetDownloadDirectoryForTesting(const std::string& profile, const std::string& dir) {
    download_dirs_[profile] = dir;
  }
  void SetSyncStatusJsonForTesting(const std::string& profile, const std::string& json) {
    sync_status_[profile] = json;
  }
  // While set, DeleteProfile keeps listing the profile until the loop runs
  // again, as the engine does while it closes the profile's windows.
  void SetDeferProfileDeletionForTesting(bool defer) { defer_profile_deletion_ = defer; }
  // While set, a created profile is listed only once its creation is
  // reported, as the engine lists a profile when it has made it.
  void SetListCreatedProfilesLateForTesting(bool late) { list_created_late_ = late; }
  // While set, a new split puts the secondary tab first, as an engine that
  // decides the pane order itself may.
  void SetSplitsReversedForTesting(bool reversed) { splits_reversed_ = reversed; }
  // While set, a split of two panes is reported by its first and second pane
  // alone, as the engine lists the panes of larger splits only.
  void SetTwoPaneListsOmittedForTesting(bool omitted) { two_pane_lists_omitted_ = omitted; }
  // One more entry of the media sessions JSON (an object's text, listed after
  // the pages' own), as an engine reports media that plays outside a tab;
  // empty for none. The client hears of the change.
  void SetExtraMediaSessionForTesting(const std::string& entry);
  // The engine windows that want the keys (WindowTakesKeys).
  void SetWindowTakesKeysForTesting(WindowId window, bool takes) {
    if (takes) {
      windows_taking_keys_.insert(window);
    } else {
      windows_taking_keys_.erase(window);
    }
  }
  // Hands links to the client as another application would; the links the
  // client does not take open in a new user window. Answers the client's flag.
  bool DeliverExternalLinks(const std::vector<std::string>& urls, bool cold_start);
  // A later start of the browser on this folder: its links go to the client as
  // links from another application; without links a new window opens.
  void OnLaterStart(const std::vector<std::string>& links);
  // A navigation that reached the client's sign-in redirect (after the login
  // at the identity service): offered to the client through the sign-in
  // callback slot first, as the real engine does. `tab`: the page that went
  // there (0: the control command). Answers the client's flag.
  bool DeliverSignInCallback(const std::string& url, TabId tab = 0);
  // A navigation in the window, matched against the last rules document in
  // its order: the first rule whose host form ("*.host", "*text*" or the host
  // itself, any letter case) and path prefix match routes it to the client
  // (asking first when the rule says so) unless the window already shows the
  // rule's Space; without a match the page loads in the window. Answers the
  // rule's target, "" when the page stayed.
  std::string NavigateForTesting(WindowId window, const std::string& url);

  // A close asked for by the user or a test; obeys the window's close behaviour.
  void RequestClose(WindowId window);
  // The favicon GetTabFaviconPixels answers for the tab (width x height
  // pixels); false when there is no such tab.
  bool SetTabFaviconForTesting(WindowId window, TabId tab, int32_t width, int32_t height,
                               std::vector<uint32_t> pixels);
  // The tab plays sound as a page's media would; snapshots report it audible.
  bool SetTabAudibleForTesting(WindowId window, TabId tab, bool audible);
  // The tab's page is loading (or done) as a page's load would report it.
  bool SetTabLoadingForTesting(WindowId window, TabId tab, bool loading);
  // The tab record's second flag as the engine reports it.
  bool SetTabSecondFlagForTesting(WindowId window, TabId tab, bool set);
  // Re-creates the closed windows of the close record (its front window
  // flagged); answers how many. The record is used up.
  int UndoClose(const std::string& close_id);
  // Close id -> record, as the client reported them (NoteWindowClose).
  const std::map<std::string, CloseRecordModel>& close_records() const { return close_records_; }
  // Windows the client asked the engine not to record (ForgetWindow).
  const std::set<WindowId>& forgotten_windows() const { return forgotten_; }

  // The next `count` calls of the operation (by its name, "CreateSplit",
  // "OpenTab", "SetTabBinding", ...) answer as the engine does when it refuses,
  // after `skip` calls that succeed; count 0 lifts the refusal.
  void RefuseOperationForTesting(const std::string& operation, int count, int skip = 0) {
    refusals_[operation] = {skip, count};
  }

  // How many suggestion queries the client started, in every window.
  uint64_t autocomplete_query_count() const { return autocomplete_queries_; }

  const WindowModel* FindWindow(WindowId window) const;
  std::vector<WindowId> window_ids() const;
  int modal_depth() const { return modal_depth_; }
  int modal_begin_count() const { return modal_begins_; }
  int modal_unbalanced_ends() const { return modal_unbalanced_ends_; }
  const std::vector<std::string>& events() const { return events_; }
  const std::vector<ProfileModel>& profiles() const { return profiles_; }
  const std::map<int32_t, ParkedModel>& parked() const { return parked_; }
  const std::vector<SessionWindowModel>& session_windows() const { return session_; }
  const LazyRestoreModel& lazy_restore() const { return lazy_restore_; }
  // Pushed preference values by name ("peekView", "restoreLastSession:<profile>", ...).
  const std::map<std::string, std::string>& preferences() const { return preferences_; }
  // Replies to extension messages, in order, also those the companion
  // extension did not ask for.
  struct ExtensionReply {
    int64_t handle = 0;
    bool error = false;  // ReplyToExtensionError: `text` is the message
    std::string text;
  };
  const std::vector<ExtensionReply>& extension_replies() const { return extension_replies_; }
  // The last colours SetWindowColors handed over for each window.
  const std::map<WindowId, WindowColors>& window_colors() const { return window_colors_; }
  // Handles of the companion extension's messages still waiting for a reply.
  const std::map<int64_t, std::string>& companion_pending() const { return companion_pending_; }
  const std::string& spaces_json() const { return spaces_json_; }
  const std::string& url_rules_json() const { return url_rules_json_; }
  HWND message_window() const { return message_window_; }
  // The Chromium behind the pages; null without one. It stays after a loss,
  // with alive() false.
  ChromiumPages* chromium() const { return chromium_.get(); }
  // Why the pages are plain ("" while Chromium shows them).
  const std::string& plain_pages_reason() const { return plain_reason_; }

  // The profile's visit store, opened on first use; null for a profile the
  // engine does not have or whose store cannot be opened.
  VisitStore* Visits(const std::string& profile);
  // The sync and import hand-offs the client made, one JSON object each
  // ({"op": ...}), oldest first.
  const std::vector<std::string>& handoffs() const { return handoffs_; }
  // Lays out another browser's data: an import from it succeeds and brings
  // these bookmarks (the children of a folder as JSON, "" for none).
  void SetImportSourceForTesting(const std::string& browser, const std::string& bookmarks_json) {
    import_sources_[browser] = bookmarks_json;
  }
  // The search engines the address bar searches with; the first marked
  // default is the default. The template's "{searchTerms}" takes the query.
  struct SearchEngineModel {
    std::string keyword;
    std::string name;
    std::string url_template;
    bool is_default = false;
  };
  void SetSearchEnginesForTesting(std::vector<SearchEngineModel> engines) {
    search_engine_list_ = std::move(engines);
  }
  const std::vector<SearchEngineModel>& search_engine_list() const { return search_engine_list_; }
  // The bookmarks the address bar may suggest (title, URL).
  void SetKnownBookmarks(std::vector<std::pair<std::string, std::string>> bookmarks) {
    known_bookmarks_ = std::move(bookmarks);
  }
  // What typed text loads: an address as it is (a bare host gets "https://",
  // a local one "http://", "ixo://" becomes "chrome://", a drive path its
  // file address), anything else a search with the default engine; so is a
  // "javascript:" address, which would run in the page shown.
  std::string FixupTypedText(const std::string& text) const;
  // The suggestion answer (JSON) for text typed in the window's address field.
  std::string SuggestionsJson(WindowId window, const std::string& text, bool prevent_inline);
  // History requests asked for and not answered yet.
  size_t pending_history_requests() const { return pending_history_; }

  // --- IxoFramework ---
  int32_t InterfaceVersion() override;
  void NotifyWindowFocus(WindowId window, bool focused) override;
  void FocusWindowContents(WindowId window) override;
  uint64_t OpenBrowserWindow(uint64_t* out_token, const WindowRequestRecord* request) override;
  void Op4(WindowId window) override;
  int32_t MaterializeParkedWindow(const char* profile_id, int32_t parked_window_id) override;
  void CloseWindow(WindowId window) override;
  void NavigateWindow(WindowId window, const char* url) override;
  // `checked`: matched against the URL rules before it loads.
  void NavigateActiveTab(WindowId window, const char* typed, bool checked);
  void OpenUrlInNewTab(WindowId window, const char* url) override;
  const char* ListTabsJson(WindowId window) override;
  bool MoveTab(WindowId source, TabId tab, WindowId target) override;
  const char* CreateSplit(WindowId window, TabId primary, TabId secondary, const char* layout) override;
  bool UpdateSplit(WindowId window, const char* split_id, const char* layout, double ratio) override;
  bool SwapSplit(WindowId window, const char* split_id) override;
  bool RemoveSplit(WindowId window, const char* split_id) override;
  bool SetSplitFractions(WindowId window, const char* split_id, const double* fractions, int32_t count) override;
  bool AddTabToSplit(WindowId window, const char* split_id, TabId tab, int32_t pane_position) override;
  bool RemoveTabFromSplit(WindowId window, TabId tab) override;
  bool MoveSplitPane(WindowId window, TabId tab, int32_t to_pane) override;
  void ForwardOp19() override;
  void SetProfileRestoreSession(const char* profile_id, bool restore_last_session) override;
  const char* ListTabGroupsJson(WindowId window) override;
  bool SetTabGroupTitle(WindowId window, const char* group_token, const char* title) override;
  bool SetTabGroupColor(WindowId window, const char* group_token, const char* color_name) override;
  bool SetTabGroupCollapsed(WindowId window, const char* group_token, bool collapsed) override;
  bool UngroupTabGroup(WindowId window, const char* group_token) override;
  bool CloseTabGroup(WindowId window, const char* group_token) override;
  const char* CreateTabGroup(WindowId window, const char* tab_ids_json) override;
  bool AddTabsToGroup(WindowId window, const char* group_token, const char* tab_ids_json) override;
  bool RemoveTabsFromGroup(WindowId window, const char* tab_ids_json) override;
  const char* SetDisplayLanguage(const char* locale) override;
  const uint32_t* GetFaviconPixels(WindowId window, const char* url, int32_t* width, int32_t* height) override;
  void DiscardSessionWindows() override;
  const char* ListProfilesJson() override;
  void CreateProfile(const char* name) override;
  void DeleteProfile(const char* profile_id) override;
  void RenameProfile(const char* profile_id, const char* name) override;
  const char* WindowInfoJson(WindowId window) override;
  const char* ListSearchEnginesJson(const char* profile_id) override;
  void ProfileOp39(const char* profile_id, const char* text, int32_t value) override;
  const char* ProfileDownloadDirectory(const char* profile_id) override;
  void ProfileOp41(const char* profile_id, const char* text, int32_t value) override;
  void ArmLazyRestore(const char* profile_id, bool armed, const int32_t* eager_window_ids, int32_t count) override;
  void SetPeekViewEnabled(bool peek, bool auto_peek) override;
  void SetAutoPeekSameSiteLinks(bool enabled) override;
  void SetOpenKioskOnCommandClick(bool enabled) override;
  void SetWindowColors(WindowId window, const WindowColors* colors) override;
  void SetUsageStatsConsent(bool consent) override;
  void Op48(WindowId window, bool value) override;
  void SetSpacesJson(const char* spaces_json) override;
  void SetUrlRoutingRules(const char* rules_json) override;
  bool DropParkedWindow(const char* profile_id, int32_t parked_window_id) override;
  void BeginModal() override;
  const char* Op53(int64_t browser_window_id) override;
  void RunDownloadCommand(int64_t window, int32_t download_id, const char* command) override;
  const char* ListDownloadsJson(WindowId window) override;
  bool ControlDownload(WindowId window, const char* guid, const char* action) override;
  void SetWindowSpace(WindowId window, const char* space_id) override;
  void EndModal() override;
  void OpenUrlFromAddressField(WindowId window, const char* url) override;
  void OpenUrlInWindow(WindowId window, const char* url) override;
  bool ExecuteCommand(WindowId window, int32_t command) override;
  bool GoBack(WindowId window) override;
  bool GoForward(WindowId window) override;
  bool Reload(WindowId window, bool bypass_cache) override;
  bool StopLoading(WindowId window) override;
  bool IsCommandEnabled(WindowId window, int32_t command) override;
  bool CanShowReloadMenu(WindowId window) override;
  void ClearSiteData(WindowId window, bool cookies) override;
  void ShowSiteSecurity(WindowId window) override;
  bool SetSiteBlocking(WindowId window, bool blocking) override;
  void SetAppearanceChoice(int32_t choice) override;
  void GoToNavigationEntry(WindowId window, int32_t entry_id, int32_t disposition) override;
  const char* NavigationEntriesJson(WindowId window, bool forward) override;
  void Stop(WindowId window) override;
  bool DropTabs(WindowId window, const int32_t* tab_ids, int32_t count) override;
  bool DuplicateTabs(WindowId window, const int32_t* tab_ids, int32_t count) override;
  void ReplaceSplitPane(WindowId window, const char* split_id, int32_t pane_index, TabId new_tab, bool keep_replaced) override;
  bool StartBrowserImport(WindowId window, const char* browser_id, const char* source_profile_dir, const char* items) override;
  bool ImportBrowserFile(WindowId window, const char* path) override;
  void PrepareBookmarkImport(WindowId window) override;
  const char* ImportBookmarksJson(WindowId window) override;
  bool SetTabMuted(WindowId window, TabId tab, bool muted) override;
  bool Op83(int64_t tab_id) override;
  bool SetTabKeepLoaded(WindowId window, TabId tab, bool keep) override;
  const char* ListExtensionsJson(int64_t tab_or_window_id) override;
  bool RevealTab(WindowId window, TabId tab) override;
  void Op87(WindowId window, const char* action, int32_t x, int32_t y, int32_t width, int32_t height) override;
  const uint32_t* GetTabImagePixels(WindowId window, TabId tab, int32_t* width, int32_t* height) override;
  int64_t OpenTabAsPanel(WindowId window, TabId tab, TabId origin) override;
  void Op90(WindowId window) override;
  void SetWindowBackdrop(WindowId window, const BackdropRecord* backdrop) override;
  bool ExtractReaderContent(TabId tab, int64_t* out_request_id, bool include_html) override;
  bool ExtractReaderContentForTarget(WindowId window, const char* target_id, int64_t pending_reply_id) override;
  const uint32_t* GetExtensionIcon(const char* extension_id, int32_t* width, int32_t* height) override;
  void RunExtensionAction(int64_t target, const char* extension_id, int32_t x, int32_t y, int32_t width, int32_t height) override;
  void ForwardOp96(const void* pointer, int64_t a, int64_t b) override;
  void ReplyToExtension(int64_t reply_handle, const char* json) override;
  void ReplyToExtensionError(int64_t reply_handle, const char* message) override;
  bool SendToExtension(const char* type, const char* json) override;
  void SetExtensionPinned(int64_t target, const char* extension_id, bool pinned) override;
  bool ForwardOp101(WindowId window, int32_t request_id) override;
  bool Op102(WindowId window, int32_t tab, int32_t request_id) override;
  bool ActivateTab(WindowId window, TabId tab) override;
  bool CloseTab(WindowId window, TabId tab) override;
  const char* RestoreTabsJson(WindowId window, const char* tabs_json, const char* groups_json, const char* splits_json) override;
  void SetTabBinding(WindowId window, TabId tab, const char* item_id) override;
  const uint32_t* GetTabFaviconPixels(WindowId window, TabId tab, int32_t* width, int32_t* height) override;
  bool GetTabPaneRect(WindowId window, TabId tab, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) override;
  bool MoveTabIntoGroupAt(WindowId window, TabId tab, TabId anchor, const char* group_token) override;
  bool MoveTabIntoGroupAfter(WindowId window, TabId tab, TabId anchor, const char* group_token) override;
  const EngineWindowRecord* GetWindowSnapshot(WindowId window, bool fresh) override;
  void OpenTab(TabId* out_tab, WindowId window, const char* url) override;
  void ShowExtensionContextMenu(int64_t target, const char* extension_id, int32_t x, int32_t y, void* owner_hwnd, int64_t request_id, ExtensionMenuClosed on_closed) override;
  void CloseExtensionContextMenu(int64_t target, int64_t request_id) override;
  bool UnsplitTab(WindowId window, TabId tab) override;
  bool GroupTab(WindowId window, TabId tab) override;
  bool UngroupTab(WindowId window, TabId tab) override;
  const char* DownloadsJson(WindowId window) override;
  const char* ListWindowDownloadsJson(WindowId window) override;
  void RunDownloadAction(WindowId window, int32_t download_id, const char* action) override;
  const char* GetMediaSessionsJson() override;
  bool MediaSessionAction(TabId tab, int32_t code, const char* session_token, double value) override;
  bool RequestMediaVolume(TabId tab, const char* session_token) override;
  bool SetMediaVolume(TabId tab, double volume, const char* session_token) override;
  bool OpenExternalUrl(WindowId window, const char* url) override;
  void SetMediaMuted(TabId tab, bool muted, const char* session_token) override;
  void SyncBridgeStart() override;
  void SyncKeysChanged() override;
  void ForwardSyncInvalidation(const char* account_id, const char* topic_or_hint, const int32_t* data_types, int32_t count, const char* source_or_payload) override;
  const char* GetSyncStatusJson(const char* profile_id) override;
  const char* GetSiteInfoJson(WindowId window, TabId tab) override;
  void QueryAutocomplete(WindowId window, const char* text, bool prevent_inline) override;
  void StopAutocomplete(WindowId window) override;
  void DeleteSuggestion(WindowId window, int32_t line) override;
  bool WindowTakesKeys(WindowId window) override;
  bool ApplyTabState(WindowId window, TabId tab, const char* url, bool flag) override;
  bool OpenSuggestion(WindowId window, int32_t line, int32_t disposition) override;
  bool KeywordSearchAllowed(WindowId window) override;
  const char* KeywordSearchUrl(WindowId window, const char* keyword, const char* query) override;
  int32_t NewTab(WindowId window, const char* url) override;
  bool ActivateTabById(TabId tab) override;
  const char* GetSearchTabsJson(WindowId window) override;
  void RestoreClosedSession(WindowId window, const char* session_id) override;
  const char* GetTabActivityJson(WindowId window) override;
  int32_t HistoryDaySpan() override;
  bool DevToolsHttpGet(const char* path, DevToolsHttpSink* sink) override;
  void Op147(WindowId window, TabId tab, TabId anchor) override;
  int64_t ContentBlockingGet(const char* profile_id) override;
  int64_t ContentBlockingSetMode(const char* profile_id, int32_t category, bool enabled) override;
  int64_t ContentBlockingSetRule(const char* profile_id, const char* list_id, bool checked) override;
  int64_t ContentBlockingOp151(const char* profile_id, const char* name, const char* url, const char* rules) override;
  int64_t ContentBlockingOp152(const char* profile_id, const char* list_id) override;
  int64_t ContentBlockingOp153(const char* profile_id, const char* list_ids_json) override;
  int64_t ContentBlockingOp154(const char* profile_id) override;
  void SetCtrlTMode(bool enabled) override;
  void SetPreferenceFlag(bool sidebar_media_player_enabled) override;
  void NoteWindowClose(const char* close_id, const int64_t* window_ids, int32_t window_count, int64_t front_window, const ParkEntry* parked, int32_t parked_count) override;
  void ForgetWindow(WindowId window) override;
  int64_t HistoryQuery(const char* profile_id, const char* query_json) override;
  void HistoryCancel(const char* profile_id, int64_t request_id) override;
  int64_t HistoryDelete(const char* profile_id, const char* visit_ids_json) override;
  void* DevToolsOpenSession(const char* target_id, DevToolsSessionSink* sink) override;
  int64_t HistoryClear(const char* profile_id, int32_t period, bool include_site_data) override;
  const char* HistoryNormalizeHost(const char* text) override;
  void DevToolsSend(void* session, const char* message, size_t length) override;
  void DevToolsCloseSession(void* session) override;
  bool CloseTabList(WindowId window, const int32_t* tab_ids, int32_t count) override;
  void SetTargetFilter(void* session, const int64_t* window_ids, int32_t count) override;
  int64_t ForwardOp169(const char* a, const char* b, int64_t c) override;
  void ForwardOp170(const char* a, const char* b, int64_t c) override;
  int64_t ForwardOp171(const char* a, const char* b, int64_t c) override;
  TabId TabIdForTarget(const char* target_id) override;
  const char* DescribeLoginForm(const char* target_id) override;
  bool FillLoginForm(const char* target_id, const char* field_token, const char* field_kind, const char* value) override;
  int64_t ForwardOp175(const char* a, const char* b, int64_t c) override;
  void ForwardOp176(const char* a, const char* b, int64_t c) override;
  int32_t Op177(WindowId window) override;
  const char* ResolveExternalLinkTarget(const char* url) override;
  const char* GetJavaScriptDialogState(const char* target_id) override;
  bool HandleJavaScriptDialog(const char* target_id, bool accept, const char* prompt_text, bool* handled) override;
  void AgentCommand(const char* capability) override;
  const char* ListParkedWindowsJson() override;
  void SetAgentActive(WindowId window, bool active) override;
  void SetAgentClaimedTabs(const int32_t* tab_ids, int32_t count) override;
  void SetWindowAgentOwned(WindowId window, bool owned) override;
  bool AddTabToSplitWithLayout(WindowId window, const char* split_id, TabId tab, const char* layout) override;
  bool SetDefaultSearchEngine(const char* profile_id, const char* keyword) override;
  bool SetDownloadDirectory(const char* profile_id, const char* folder) override;
  int32_t HistoryRetentionDays() override;
  void SetHistoryRetentionDays(int32_t days) override;
  bool PaneScreenRect(WindowId window, TabId tab, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) override;
  bool PlaceTabBeside(WindowId window, TabId tab, TabId anchor, const char* group_token) override;
  bool SetTabSuccessor(WindowId window, TabId tab, TabId successor) override;

 private:
  struct RecordStore;

  static LRESULT CALLBACK MessageProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT CALLBACK TopProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT CALLBACK PageProc(HWND, UINT, WPARAM, LPARAM);

  WindowModel* Find(WindowId window);
  TabModel* FindTab(WindowModel& w, TabId tab);
  WindowId CreateWindowModel(uint8_t kind, const std::string& profile, bool incognito,
                             uint64_t token, int32_t restored_from, const std::string& title,
                             const std::string& url);
  // A window opened beside another starts one cascade step from it.
  void PlaceBesideAnchor(WindowId window, WindowId anchor);
  // The engine's "new incognito window" command: an incognito user window of
  // the window's profile, beside it. False for an unknown window.
  bool OpenIncognitoWindowBeside(WindowId window);
  void DeliverArrival(WindowId window);
  void DeliverClosing(WindowId window);
  void KeepClosedWindow(const WindowModel& w);
  void BeginClose(WindowModel& w);
  void Changed(WindowModel& w, int32_t code);
  std::unique_ptr<RecordStore> BuildRecord(const WindowModel& w);
  void Event(const std::string& json);
  void Refused(const char* operation);
  // True, with one "refused" event, when a test scripted a refusal of the
  // operation or `fails` holds.
  bool Refusing(const char* operation, bool fails) {
    if (RefusedForTesting(operation)) return true;
    if (fails) Refused(operation);
    return fails;
  }
  // Records the refusal and answers false.
  bool Refuse(const char* operation) {
    Refused(operation);
    return false;
  }
  void RemoveProfile(const std::string& id);
  // The scripted answer for the profile, else a refusal (null).
  const char* ScriptedAnswer(const std::map<std::string, std::string>& answers,
                             const char* profile_id, const char* operation);
  void Preference(const std::string& name, const std::string& value);
  TabId AddTab(WindowModel& w, const std::string& title, const std::string& url);
  // Takes the tab out of its list and puts it before (after) the anchor, in the
  // group (null or "": none); false when either tab is missing.
  bool PlaceTab(WindowId window, TabId tab, TabId anchor, const char* group_token, bool after);
  // Splits of a restore: {"keys": [...], "layout": ..., "fractions": [...]}.
  void RestoreSplits(WindowModel& w, const std::map<std::string, TabId>& keys,
                     const std::string& splits_json);
  void RestoreGroups(WindowModel& w, const std::map<std::string, TabId>& keys,
                     const std::string& groups_json);
  // Groups whose last tab left are gone, as the engine's are.
  static void DropEmptyGroups(WindowModel& w);
  // The positions of the listed tabs, ascending, each once.
  static std::vector<size_t> PositionsOf(const WindowModel& w, const std::vector<TabId>& ids);
  static void MoveTabsIntoGroup(WindowModel& w, const std::vector<size_t>& at, size_t destination,
                                const std::string& token);
  void Repaint(const WindowModel& w);
  std::string ParkedListJsonOf(const std::vector<std::string>& profiles) const;
  // Chromium pages (ixo_stand_in_pages.cc).
  class PageEvents final : public ChromiumPages::Listener {
   public:
    explicit PageEvents(IxoStandInFramework* framework) : framework_(framework) {}
    void OnPageState(TabId tab) override;
    void OnPageFrame(TabId tab) override;
    void OnChromiumLost(const std::string& why) override;
    void OnDownload(const ChromiumDownload& download) override;
    void OnPageOpened(TabId opener, const std::string& target_id, const std::string& url) override;
    bool OnSignInRedirect(TabId tab, const std::string& url) override;
    void OnContextMenuRequest(TabId tab, const std::string& hit) override;
    void OnPageCopied(TabId tab, const std::string& text) override;
    void OnPeekLink(TabId tab, const std::string& url, bool explicit_request) override;
    void OnLinkInNewTab(TabId tab, const std::string& url, bool foreground) override;
    bool OnExtensionPage(TabId tab, const std::string& url) override;
    void OnLinkStatus(TabId tab, const std::string& url) override;
    bool OnTopLevelNavigation(TabId tab, const std::string& url) override;

   private:
    IxoStandInFramework* framework_;
  };
  // The page's context menu and its clipboard (ixo_stand_in_page_menu.cc):
  // the menu a page asked for, shown where it was asked and carried out; a
  // page's copy goes onto the system clipboard, and a paste key in the page
  // types the clipboard's text (true when the key was taken).
  void ShowPageMenu(TabId tab, const std::string& hit);
  bool PastePageKey(TabId tab, WPARAM key, int modifiers);
  // A tab the page of `opener` asked for, at `url`, selected when
  // `foreground`; the new tab's id.
  TabId OpenTabFromPage(WindowModel& w, TabId opener, const std::string& url, bool foreground);
  // Puts a tab the page of `opener` opened where the engine's browser puts it
  // and tells the client.
  void InsertOpenedTab(WindowModel& w, TabId opener, TabModel tab, bool foreground);
  void NoteOpenedTab(WindowModel& w, TabId tab, TabId opener, bool foreground);
  // The link in a pane beside the page: a new split of the two, or one more
  // pane of the page's split. False when the split has no room.
  bool OpenLinkInSplit(WindowId window, TabId tab, const std::string& url);
  // The menu's items owner-drawn as the window's frame colours say (its
  // palette for as long as it is open).
  bool PageMenuItemMessage(HWND page, UINT msg, WPARAM wp, LPARAM lp, LRESULT* result);
  ixo_client::IxoPalette PageMenuPaletteOf(WindowId window) const;
  std::optional<ixo_client::IxoPalette> page_menu_palette_;
  // Where the last right button went down in a page, screen coordinates.
  POINT page_press_{};
  // The page window whose leaving the pointer is tracked, null for none.
  HWND tracking_leave_ = nullptr;
  // The page the pointer last moved over, 0 for none.
  TabId pointer_tab_ = 0;
  DWORD page_press_at_ = 0;
  // A page the opener's page opened becomes a tab after the opener
  // (ixo_stand_in_opened_tabs.cc).
  void AdoptOpenedPage(TabId opener, const std::string& target_id, const std::string& url);
  // A link of the tab's page opened in a peek window over it, while peeking
  // is on (ixo_stand_in_page_links.cc); the pages learn the settings.
  void OpenPeek(TabId opener_tab, const std::string& url, bool explicit_request);
  // The status text of a hovered link: a page's report, whether a tab is one
  // the window shows (active, or a pane of the active tab's split), and the
  // window's status given to the client when it changed.
  void NoteLinkStatus(TabId tab, const std::string& url);
  bool ShowsTab(WindowModel& w, TabId tab);
  void SendLinkStatus(WindowModel& w);
  void PushLinkPeek();
  // URL routing of real navigations (ixo_stand_in_routing.cc): the target
  // of the first rule `url` matches unless the window already shows it ("":
  // the page stays); the pages check their navigations while a rule is
  // held; a page's navigation that matches is held and handed to the client
  // (true when held).
  std::string RouteTargetFor(const WindowModel& w, const std::string& url) const;
  void PushNavigationChecks();
  bool RouteTopLevelNavigation(TabId tab, const std::string& url);
  bool peek_view_ = false;
  bool auto_peek_view_ = false;
  bool auto_peek_same_site_ = false;
  void StartChromium(UINT posted_message);
  void PlainPages(const std::string& why);
  void AttachPage(WindowModel& w, const TabModel& tab);
  // Tabs whose page the browser did not open, with the tries so far; the
  // message window's timer asks again.
  static constexpr UINT_PTR kPageRetryTimer = 4;
  std::map<TabId, int> page_tries_;
  void RetryPages();
  // Tab entries (ixo_stand_in_tab_entries.cc): what the tab's back and
  // forward reach, kept with a closed tab and in the session file; a tab
  // opened with them gets them back.
  TabEntriesModel EntriesOf(const TabModel& t) const;
  // The next tab opened (its id is next_tab_) gets `entries` back.
  void ExpectEntries(const TabEntriesModel& entries);
  TabId AddTabWithEntries(WindowModel& w, const std::string& title, const std::string& url,
                          const TabEntriesModel& entries);
  // The closed tab opens again at its old place in the strip, in front.
  void ReopenClosedTab(WindowModel& w, const WindowModel::ClosedTabModel& closed);
  void GivePagelessEntries(TabModel& t, const TabEntriesModel& entries);
  static std::string EntriesJson(const TabEntriesModel& entries);
  static TabEntriesModel EntriesFromJson(const std::string& text);
  std::map<TabId, TabEntriesModel> expected_entries_;
  void DetachPages(const WindowModel& w);
  TabModel* ActiveTab(WindowModel& w);
  // The active tab of `window` when it is a Chromium page, else 0.
  TabId ActivePageTab(WindowId window);
  bool StepPagelessHistory(WindowId window, bool forward);
  bool PagelessEntries(WindowId window, bool forward, std::vector<ChromiumHistoryEntry>* out);
  WindowModel* WindowOfTab(TabId tab);
  void ApplyPageState(TabId tab);
  void ShowPageFrame(TabId tab);
  void ReadFavicon(TabId tab, const std::string& url);
  void ChromiumLost(const std::string& why);
  void PageResized(HWND page);
  bool PageInput(HWND page, UINT msg, WPARAM wp, LPARAM lp);
  bool PaintChromiumPage(HWND page, HDC dc, const RECT& rc);
  // The panes of the split the active tab is in (ixo_stand_in_split_pages.cc).
  struct PaneArea {
    TabId tab = 0;
    RECT rect{};  // page window client coordinates
  };
  // Empty when the active tab is in no split.
  std::vector<PaneArea> ShownPanes(WindowModel& w);
  // The tab is the active one or a pane shown beside it.
  bool TabShown(WindowModel& w, TabId tab);
  // Every page at the size it is shown at: its pane's, else the page window's.
  void FitPages(WindowModel& w);
  // Paints each pane of the shown split; false when there is none.
  bool PaintSplitPanes(WindowModel& w, HDC dc);
  // The tab a mouse message at `at` (page client coordinates) goes to, with
  // `at` made relative to its pane; `active` when no split is shown, 0 for a
  // point between panes. A press selects the pane's tab.
  TabId PaneInput(WindowModel& w, UINT msg, TabId active, POINT* at);

  Options options_;
  IxoFrameworkDelegate* delegate_;  // Not owned.
  HWND message_window_ = nullptr;
  std::map<WindowId, WindowModel> windows_;
  std::map<WindowId, std::unique_ptr<RecordStore>> records_;
  std::map<uint64_t, WindowId> pending_arrivals_;
  std::vector<ProfileModel> profiles_;
  std::map<int32_t, ParkedModel> parked_;
  std::map<std::string, CloseRecordModel> close_records_;
  std::set<WindowId> forgotten_;
  std::vector<SessionWindowModel> session_;
  LazyRestoreModel lazy_restore_;
  std::map<std::string, std::string> preferences_;
  std::vector<ExtensionReply> extension_replies_;
  // The scripted companion extension (ixo_stand_in_companion.cc).
  struct CompanionRule {
    std::string on;
    std::string send;
    std::string payload;
    std::string sender;
    std::string when;  // the rule fires only when what the client sent holds this text
  };
  // False without a script in the profile folder. Bad lines are reported
  // when `report` (once for each client message, not again along its chain).
  bool ReadCompanionScript(std::vector<CompanionRule>* rules, bool report = true);
  bool DeliverToCompanion(const std::string& type, const std::string& json);
  // The extension list as the engine lists its installed extensions: the
  // companion while its script is there, the sidebar extension while it is
  // installed and its page can be served; empty with neither.
  std::string CompanionExtensionListJson();
  void AnswerCompanion(const char* operation, int64_t handle, bool error, const std::string& text);
  // What a chain of the companion's messages knows: the members of the
  // client's message that began it and of each reply since, as JSON texts.
  using CompanionContext = std::map<std::string, std::string>;
  void RunCompanionRules(const std::vector<CompanionRule>& rules, const std::string& on,
                         const std::string& sent, const CompanionContext& context);
  void SendFromCompanion(const CompanionRule& rule, std::string payload,
                         const CompanionContext& context);
  std::map<int64_t, std::string> companion_pending_;  // handle -> type it sent
  std::map<int64_t, CompanionContext> companion_context_;
  // The companion's own services where no script stands in for it
  // (ixo_stand_in_folio.cc): true when `type` is one of them.
  bool DeliverToOwnCompanion(const std::string& type, const std::string& json);
  using CompanionAnswer = std::function<void(bool error, const std::string& text)>;
  // A message of the companion to the client; `answer` (may be empty) runs
  // with the client's reply.
  void AskClient(const std::string& type, const std::string& payload, CompanionAnswer answer);
  // false when the handle is not one of AskClient's.
  bool AnswerOwnCompanion(int64_t handle, bool error, const std::string& text);
  void SaveForLater(const std::string& json);
  void WriteWebpageCopy(TabId tab, const std::string& name, const std::string& bytes,
                        std::function<void(bool)> done);
  void WriteChunks(const std::string& token, std::shared_ptr<const std::string> bytes, size_t at,
                   std::function<void(bool)> done);
  std::map<int64_t, CompanionAnswer> own_companion_answers_;
  // The companion's pages and its reader (ixo_stand_in_extension_pages.cc):
  // the Folio library listed through the client's broker, and the reader
  // view of a tab as a reader surface tab beside it.
  bool ShowOwnExtensionPage(TabId tab, const std::string& url);
  bool SidebarExtensionServed() const;
  void OpenReaderView(const std::string& json);
  // What the companion does with the article it read from the tab.
  void ShowReaderArticle(TabId tab, bool ok, const std::string& value);
  // A page with an article is offered the reader view, once a document.
  void OfferReaderView(TabId tab, const std::string& url);
  void CloseReaderView(const std::string& json);
  void ReaderState(TabId tab, bool active, const std::string& error);
  std::map<TabId, std::string> reader_documents_;  // origin tab -> its article page
  std::map<TabId, std::string> reader_articles_;   // tab -> the article a test gave it
  int64_t next_extension_handle_ = 1;
  std::vector<std::string> pending_profiles_;
  std::vector<std::string> deleted_profiles_;
  bool defer_profile_deletion_ = false;
  bool list_created_late_ = false;
  // Created, not listed until reported (list_created_late_).
  std::vector<ProfileModel> unlisted_profiles_;
  std::map<std::string, std::string> search_engines_;
  std::map<std::string, std::string> download_dirs_;
  std::map<std::string, std::string> sync_status_;
  // True (and a "refused" event) when a refusal is set for this call.
  bool RefusedForTesting(const char* operation);
  SplitModel* FindSplit(WindowModel& w, const std::string& split_id);
  SplitModel* SplitOfTab(WindowModel& w, TabId tab);
  // Drops the tab from its split; a split left with one pane ends.
  void LeaveSplit(WindowModel& w, TabId tab);
  // Puts the split's tabs in pane order in the places they hold among the
  // window's tabs: the engine lists a split's tabs as its panes stand.
  void OrderTabsAsPanes(WindowModel& w, const SplitModel& split);
  std::map<std::string, std::pair<int, int>> refusals_;  // operation -> (skip, count)
  std::map<WindowId, WindowColors> window_colors_;
  int next_split_ = 1;
  bool splits_reversed_ = false;
  bool two_pane_lists_omitted_ = false;
  std::string extra_media_session_;
  std::set<WindowId> windows_taking_keys_;
  std::vector<std::string> events_;
  std::string answer_;  // backs the last string answer
  // Tab -> tick it was last seen active (or first seen); for tab activity.
  std::map<TabId, uint64_t> active_stamps_;
  std::string spaces_json_;
  std::string url_rules_json_;
  std::string link_decision_;
  std::map<std::string, std::string> dialogs_;
  std::vector<DialogAnswer> dialog_answers_;
  std::string dialog_state_;
  bool refuse_external_urls_ = false;
  bool hold_reports_ = false;
  std::function<void(WindowId, WindowReport)> window_reports_;
  std::map<WindowId, int32_t> held_reports_;
  bool extension_messages_delivered_ = false;
  std::map<WindowId, std::pair<std::string, bool>> downloads_json_;  // text, answers null
  std::string downloads_answer_;
  std::string op53_answer_;
  int downloads_json_calls_ = 0;
  std::string extensions_json_;
  bool answers_system_logs_ = false;
  std::optional<std::string> system_logs_;
  WindowId next_window_ = 1;
  TabId next_tab_ = 1;
  uint64_t next_token_ = 1;
  bool start_page_pending_ = false;
  std::string start_page_title_;
  std::string start_page_url_;
  int next_group_ = 1;
  int next_profile_ = 1;
  int modal_depth_ = 0;
  int modal_begins_ = 0;
  int modal_unbalanced_ends_ = 0;
  uint64_t control_offset_ = 0;
  std::string control_partial_;
  std::unique_ptr<PageEvents> page_events_;
  std::unique_ptr<ChromiumPages> chromium_;
  std::string plain_reason_;
  std::vector<uint32_t> capture_pixels_;  // backs GetTabImagePixels
  // The session file (ixo_stand_in_session.cc): what was last written, the
  // text seen at the last tick and since when it has stayed the same.
  void SessionTick();
  // Keeps where the window stands while its host is neither maximised nor
  // minimised.
  void NoteNormalBounds(WindowModel& w);
  // Where the session keeps the window: its bounds, or, while maximised or
  // minimised, where it is restored to.
  static RECT PlaceOf(const WindowModel& w, bool away);
  std::string session_written_;
  std::string session_seen_;
  uint64_t session_seen_since_ = 0;
  std::map<std::string, bool> session_restore_;  // profile -> restore setting
  // Tabs whose page comes back from the last session, with its address: its
  // load is the restore, not a visit.
  std::map<TabId, std::string> restored_pages_;
  // Work that answers after the call that asked for it has returned.
  void Defer(std::function<void()> work);
  void RunDeferred();
  std::deque<std::function<void()>> deferred_;
  // History (ixo_stand_in_history.cc).
  struct TabVisit {
    uint64_t commits = 0;
    int64_t id = 0;
    std::string profile;
    std::string title_at_commit;
    std::string title;
    std::string favicon_url;
  };
  // Downloads (ixo_stand_in_downloads.cc).
 public:
  struct DownloadModel {
    int32_t id = 0;
    std::string guid;
    std::string url;
    std::string name;
    WindowId window = 0;
    std::string profile;
    std::string state;  // in_progress, complete, cancelled, interrupted
    double received = 0;
    double total = 0;
    double speed = 0;  // bytes a second
    double end_time = 0;
    DWORD last_tick = 0;
    int progress_events = 0;
    DWORD longest_gap_ms = 0;  // between two progress reports
    bool cancel_asked = false;
    bool incognito = false;  // kept for this run only
    bool paused = false;     // while in_progress
  };
  const std::vector<DownloadModel>& downloads() const { return downloads_; }
  // Where the pages' downloads go; empty while they are not allowed.
  const std::wstring& download_folder() const { return download_dir_; }
  // Hands a finished download to the desktop shell: `verb` "open" opens the
  // file, "show" its folder with the file selected. The default asks the
  // Windows shell; tests put a recorder in its place. True when it was taken.
  using ShellOpen = std::function<bool(const std::string& verb, const std::wstring& path)>;
  void SetShellOpenForTesting(ShellOpen open) { shell_open_ = std::move(open); }

 private:
  bool OpenDownloadInShell(const std::string& verb, const DownloadModel& d);
  std::wstring DownloadPath(const DownloadModel& d) const;
  ShellOpen shell_open_;
  void AllowDownloads();
  DownloadModel* FindDownload(const std::string& guid);
  void ApplyDownload(const ChromiumDownload& event);
  void InterruptDownloads(const std::string& why);
  std::string DownloadListJson(WindowId window, bool window_only);
  bool ControlDownloadModel(const char* operation, DownloadModel* d, const std::string& action);
  // The downloads list between runs, in the profile folder, as the engine
  // keeps it in its history.
  void LoadDownloads();
  void SaveDownloads();
  bool downloads_loaded_ = false;
  std::string downloads_written_;
  std::vector<DownloadModel> downloads_;
  std::wstring download_dir_;
  int32_t next_download_ = 1;
  // Media sessions (ixo_stand_in_media.cc).
  void NoteMedia(TabModel& t, const ChromiumPageState& state);
  // Whether the tab plays sound: its page's media plays, or a test said so.
  bool TabAudible(const TabModel& t);
  bool RunOnMedia(const char* operation, TabId tab, const char* session_token,
                  const std::string& script);
  // Sync and imports (ixo_stand_in_handoffs.cc).
  void Handoff(const std::string& json);
  // A sync round of the engine's own: it reads the account, token and each
  // profile's key from the delegate, as the engine does after the bridge's
  // calls; it keeps no data of its own to exchange, so a profile with its
  // key is up to date at once.
  void EngineSyncRound();
  void ScheduleEngineSyncRound();
  struct EngineSyncRecord {
    bool has_key = false;
    int64_t last_success_ms = 0;
  };
  std::map<std::string, EngineSyncRecord> engine_sync_;
  bool engine_sync_round_due_ = false;
  std::vector<std::string> handoffs_;
  std::map<std::string, std::string> import_sources_;
  // The bookmarks an import collects, between PrepareBookmarkImport and
  // ImportBookmarksJson.
  std::optional<std::string> bookmark_import_;
  // Content blocking (ixo_stand_in_blocking.cc).
 public:
  struct BlockListModel {
    std::string id;
    std::string category;
    std::string name;
    bool custom = false;
    std::string source_url;
    bool checked = false;
    bool default_checked = false;
    bool available = false;
    std::string last_error;
    double fetched_at = 0;  // ms since 1970 of the last download
    std::vector<std::string> patterns;  // the browser's URL patterns
    bool downloading = false;
    int64_t downloaded_bytes = 0;
    int64_t total_bytes = -1;
  };
  struct BlockingModel {
    bool modes[3] = {false, false, false};  // ads, cookie banners, trackers
    std::vector<BlockListModel> lists;
    std::vector<std::string> exceptions;  // hosts
    uint64_t blocked_count = 0;
  };
  // The profile's blocking state; null for a profile the engine does not have.
  BlockingModel* Blocking(const std::string& profile);

 private:
  std::string BlockingStateJson(const BlockingModel& b) const;
  int64_t AnswerBlocking(const char* operation, const std::string& profile,
                         std::function<std::string(BlockingModel&)> change);
  std::vector<std::string> BlockedPatternsFor(const WindowModel& w, const TabModel& t);
  void ApplyBlocking(const WindowModel& w, const TabModel& t);
  void ApplyBlockingToPages(const std::string& profile);
  void CountBlocked(const WindowModel& w, TabId tab, uint64_t blocked);
  std::map<std::string, BlockingModel> blocking_;
  std::map<TabId, std::string> applied_blocking_;
  std::map<TabId, uint64_t> blocked_seen_;
  int64_t next_blocking_request_ = 1;
  int next_custom_list_ = 1;
  // Reader extraction (ixo_stand_in_reader.cc): answered with OnReaderArticle.
  void ExtractReader(TabId tab, int64_t answer_id, bool include_html);
  // The article of the tab's page as JSON ({"ok":false,"error":...} when it
  // has none); false with the reason when the script failed.
  void ReadArticle(TabId tab, bool include_html,
                   std::function<void(bool ok, const std::string& json)> done);
  int64_t next_reader_request_ = 1;
  void RecordVisit(const WindowModel& w, const TabModel& t, const ChromiumPageState& state);
  int64_t AnswerHistory(const char* operation, const std::string& profile,
                        std::function<int32_t(VisitStore&, std::string*, int*)> run);
  std::map<std::string, std::unique_ptr<VisitStore>> visit_stores_;
  std::map<TabId, TabVisit> tab_visits_;
  // How the tab's next commit was asked for ("typed", "reload", ...).
  std::map<TabId, std::string> pending_transition_;
  std::set<int64_t> cancelled_history_;
  // The address bar's suggestions (ixo_stand_in_suggestions.cc).
  struct SuggestionModel {
    std::string url;
    TabId open_tab = 0;
    WindowId open_window = 0;
  };
  struct AutocompleteModel {
    uint64_t generation = 0;
    std::string text;
    bool prevent_inline = false;
    std::vector<SuggestionModel> rows;  // by line
  };
  std::string SearchUrl(const SearchEngineModel& engine, const std::string& query) const;
  const SearchEngineModel* EngineByKeyword(const std::string& keyword) const;
  const SearchEngineModel* DefaultEngine() const;
  void AnswerAutocomplete(WindowId window);
  std::vector<SearchEngineModel> search_engine_list_{
      {"google.com", "Google", "https://www.google.com/search?q={searchTerms}", true},
      {"wikipedia.org", "Wikipedia",
       "https://en.wikipedia.org/wiki/Special:Search?search={searchTerms}", false},
      {"youtube.com", "YouTube", "https://www.youtube.com/results?search_query={searchTerms}",
       false},
      {"github.com", "GitHub", "https://github.com/search?q={searchTerms}", false},
  };
  std::vector<std::pair<std::string, std::string>> known_bookmarks_;
  std::map<WindowId, AutocompleteModel> autocomplete_;
  uint64_t autocomplete_queries_ = 0;
  int64_t next_history_request_ = 1;
  size_t pending_history_ = 0;
  int mouse_buttons_ = 0;
  // The last press in a page, and how many came one after another there.
  int click_bit_ = 0;
  DWORD click_at_ = 0;
  POINT click_point_{};
  int click_count_ = 1;
  TabId pressed_pane_ = 0;  // the pane the held buttons were pressed in

  // The page tools (ixo_stand_in_page_tools.cc): the find bar, zoom, full
  // screen, printing, saving, the page's source and the DevTools front-end,
  // run as the engine's browser commands.
 public:
  struct FindBarModel {
    HWND bar = nullptr;
    HWND field = nullptr;
    HWND count = nullptr;
    TabId tab = 0;  // the page last searched
    std::string query;
    int matches = 0;
    int active = 0;  // from 1; 0 without a match
    uint64_t generation = 0;  // the latest search asked for
    uint64_t answered = 0;    // the latest search answered
  };
  // Null while the window's find bar was never opened.
  const FindBarModel* find_bar(WindowId window) const;
  bool page_fullscreen(WindowId window) const { return fullscreen_.count(window) != 0; }
  // The page's zoom factor, 1 without a page.
  double page_zoom(WindowId window);
  // The page targets a DevTools front-end opened from a tab is connected to.
  std::set<std::string> devtools_connected_targets() const {
    return devtools_bridge_ ? devtools_bridge_->ConnectedTargets() : std::set<std::string>();
  }

 private:
  bool PageToolEnabled(WindowId window, int32_t command, bool* enabled);
  // False when `command` is no page tool.
  bool RunPageTool(WindowId window, int32_t command, bool* ran);
  void ShowFindBar(WindowModel& w);
  void CloseFindBar(WindowId window);
  // step 0 searches the field's text anew, 1 and -1 move to the next or
  // previous match.
  void FindInPage(WindowId window, int step);
  void PlaceFindBar(const WindowModel& w);
  static LRESULT CALLBACK FindBarProc(HWND, UINT, WPARAM, LPARAM);
  static LRESULT CALLBACK FindFieldProc(HWND, UINT, WPARAM, LPARAM);
  // step 0 is the actual size.
  void StepZoom(WindowId window, int step);
  void SetPageFullscreen(WindowId window, bool fullscreen);
  // Each acts on the page of `tab` in `window`.
  void SavePage(WindowId window, TabId tab, bool pdf);
  // Asks for a file and opens it in a tab beside the active one.
  void OpenFileFromDialog(WindowId window);
  void OpenPageSource(WindowId window, TabId tab);
  void OpenDevTools(WindowId window, TabId tab, int32_t command);
  // A tab at `url` right after the active one, in front.
  void OpenTabBeside(WindowModel& w, const std::string& url);
  // Key and timer messages of the page window the tools take; true when taken.
  bool PageToolMessage(HWND page, UINT msg, WPARAM wp, LPARAM lp);
  void PaintPageTools(HWND page, HDC dc, const RECT& rc);
  std::map<WindowId, FindBarModel> find_bars_;
  std::set<WindowId> fullscreen_;
  std::map<WindowId, ULONGLONG> zoom_shown_until_;
  std::unique_ptr<DevToolsFrontEndBridge> devtools_bridge_;
};

}  // namespace ixo_engine
