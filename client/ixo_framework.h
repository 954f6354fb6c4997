// The engine boundary: the only way Ixo reaches the engine (IxoFramework) and the
// engine reaches Ixo (IxoFrameworkDelegate). Both are tables of pure virtual
// operations in a fixed order, with plain C arguments: UTF-8 C strings valid only
// during the call (null reads as ""), integers, rectangles as x, y, width, height,
// lists as array + count. No virtual destructor and no overloads, so slot N is
// vtable entry N on every compiler that lays out single-inheritance vtables in
// declaration order. Records are little-endian with 64-bit pointers; their
// layouts are asserted below. IxoFramework is called on the engine's UI thread
// only (the DevTools operations excepted); the engine calls the delegate on that
// thread. Engine answers (strings, JSON, pixels) belong to the engine and are
// copied at once; an operation that creates something answers 0 or "" when it
// refuses.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ixo_framework {

// Valid above 0.
using WindowId = int64_t;
using TabId = int32_t;

inline constexpr int32_t kInterfaceVersion = 19;

// Operation counts, pinned so that a slot added or dropped is noticed.
inline constexpr int kFrameworkOperationCount = 194;
inline constexpr int kDelegateOperationCount = 54;

// --- Records ------------------------------------------------------------------

struct EngineTabRecord {
  TabId tab_id;
  int32_t index;  // position in the window, from 0
  const char* title;
  const char* url;
  // The binding set by SetTabBinding: saved row id, optionally + "#b"/"#c"/"#d".
  const char* tag;
  const char* split_id;  // "" when in no split
  // The tab's group token, "" when ungrouped.
  const char* group_token;
  uint8_t active;
  uint8_t flag2;  // set: an opened tab's URL is not recorded for undo
  uint8_t flag3;
  uint8_t reader_surface;
  TabId owner_tab;  // the tab a reader surface belongs to, 0 = none
  uint8_t has_theme_color;
  uint8_t pad0[3];
  uint32_t theme_color;  // COLORREF 0x00BBGGRR
  uint8_t flag4;
  uint8_t flag5;
  uint8_t pad1[6];
  // A second URL of the tab, "" when none.
  const char* text6;
};

struct EngineSplitRecord {
  const char* split_id;
  TabId primary_tab;
  TabId secondary_tab;
  uint8_t layout;  // 1 horizontal, else vertical
  uint8_t pad0[7];
  double ratio;
  const int32_t* pane_tabs;
  uint64_t pane_tab_count;
  const double* fractions;
  uint64_t fraction_count;
};

struct EngineTabGroupRecord {
  const char* group_token;
  const char* title;
  // 0 grey, 1 blue, 2 red, 3 yellow, 4 green, 5 pink, 6 purple, 7 cyan, 8 orange.
  uint8_t color;
  uint8_t collapsed;
  uint8_t pad0[6];
};

struct EngineWindowRecord {
  WindowId window_id;
  uint64_t page_stamp;  // changes with the current page
  const char* profile;
  uint8_t incognito;
  uint8_t pad0[7];
  const char* url;    // active page
  const char* title;  // active page
  uint8_t can_go_back;
  uint8_t can_go_forward;
  uint8_t loading;
  uint8_t pad1[5];
  const EngineTabRecord* tabs;
  uint64_t tab_count;
  const EngineSplitRecord* splits;
  uint64_t split_count;
  const EngineTabGroupRecord* groups;
  uint64_t group_count;
};

// Window kinds of BrowserWindowCreatedInfo and WindowRequestRecord; values above
// kNotHosted read as kUser.
enum WindowKind : uint8_t {
  kUser = 0,
  kSpaceBrowser = 1,
  kAgentTask = 2,
  kAgentShadow = 3,
  kKiosk = 4,
  kPeek = 5,
  kReaderPanel = 6,
  kNotHosted = 7,
};

struct BrowserWindowCreatedInfo {
  WindowId window_id;
  void* hwnd;  // the engine's top-level window
  uint8_t kind;
  uint8_t pad0[7];
  const char* profile;
  uint8_t incognito;
  uint8_t pad1[7];
  WindowId opener;
  TabId opener_tab;
  uint8_t explicit_request;  // the user asked for the surface
  uint8_t pad2[3];
  int32_t restored_from;  // parked window id, 0 = none
  uint8_t pad3[4];
  uint64_t token;  // the request this window answers, 0 = none
  const char* undo_space;
  // The undone close group entry; its low 32 bits, sign-extended, are the id of
  // the window it replaces. Both readings are of this one field.
  int64_t undo_entry;
  const char* close_id;
  uint8_t front;
  uint8_t pad4[7];
};

// The window asked for by OpenBrowserWindow.
struct WindowRequestRecord {
  uint8_t kind;  // WindowKind
  uint8_t incognito;
  uint8_t pad0[6];
  const char* profile_id;
  WindowId anchor;  // 0 = none
};

// One parked window of a close record.
struct ParkEntry {
  int32_t parked_window_id;
  uint8_t pad0[4];
  const char* space_id;
  const char* profile_id;
};

// Five ARGB colours of a window's frame.
struct WindowColors {
  uint32_t argb[5];
};

// A window backdrop; every field after the colour is zero.
struct BackdropRecord {
  uint32_t argb;
  uint32_t reserved[3];
};

// Completion of an extension context menu, with its request id.
using ExtensionMenuClosed = void (*)(int64_t request_id);

static_assert(sizeof(EngineTabRecord) == 80);
static_assert(offsetof(EngineTabRecord, index) == 0x04);
static_assert(offsetof(EngineTabRecord, title) == 0x08);
static_assert(offsetof(EngineTabRecord, url) == 0x10);
static_assert(offsetof(EngineTabRecord, tag) == 0x18);
static_assert(offsetof(EngineTabRecord, split_id) == 0x20);
static_assert(offsetof(EngineTabRecord, group_token) == 0x28);
static_assert(offsetof(EngineTabRecord, active) == 0x30);
static_assert(offsetof(EngineTabRecord, flag2) == 0x31);
static_assert(offsetof(EngineTabRecord, flag3) == 0x32);
static_assert(offsetof(EngineTabRecord, reader_surface) == 0x33);
static_assert(offsetof(EngineTabRecord, owner_tab) == 0x34);
static_assert(offsetof(EngineTabRecord, has_theme_color) == 0x38);
static_assert(offsetof(EngineTabRecord, theme_color) == 0x3C);
static_assert(offsetof(EngineTabRecord, flag4) == 0x40);
static_assert(offsetof(EngineTabRecord, flag5) == 0x41);
static_assert(offsetof(EngineTabRecord, text6) == 0x48);

static_assert(sizeof(EngineSplitRecord) == 64);
static_assert(offsetof(EngineSplitRecord, primary_tab) == 0x08);
static_assert(offsetof(EngineSplitRecord, secondary_tab) == 0x0C);
static_assert(offsetof(EngineSplitRecord, layout) == 0x10);
static_assert(offsetof(EngineSplitRecord, ratio) == 0x18);
static_assert(offsetof(EngineSplitRecord, pane_tabs) == 0x20);
static_assert(offsetof(EngineSplitRecord, pane_tab_count) == 0x28);
static_assert(offsetof(EngineSplitRecord, fractions) == 0x30);
static_assert(offsetof(EngineSplitRecord, fraction_count) == 0x38);

static_assert(sizeof(EngineTabGroupRecord) == 24);
static_assert(offsetof(EngineTabGroupRecord, title) == 0x08);
static_assert(offsetof(EngineTabGroupRecord, color) == 0x10);
static_assert(offsetof(EngineTabGroupRecord, collapsed) == 0x11);

static_assert(sizeof(EngineWindowRecord) == 0x68);
static_assert(offsetof(EngineWindowRecord, page_stamp) == 0x08);
static_assert(offsetof(EngineWindowRecord, profile) == 0x10);
static_assert(offsetof(EngineWindowRecord, incognito) == 0x18);
static_assert(offsetof(EngineWindowRecord, url) == 0x20);
static_assert(offsetof(EngineWindowRecord, title) == 0x28);
static_assert(offsetof(EngineWindowRecord, can_go_back) == 0x30);
static_assert(offsetof(EngineWindowRecord, can_go_forward) == 0x31);
static_assert(offsetof(EngineWindowRecord, loading) == 0x32);
static_assert(offsetof(EngineWindowRecord, tabs) == 0x38);
static_assert(offsetof(EngineWindowRecord, tab_count) == 0x40);
static_assert(offsetof(EngineWindowRecord, splits) == 0x48);
static_assert(offsetof(EngineWindowRecord, split_count) == 0x50);
static_assert(offsetof(EngineWindowRecord, groups) == 0x58);
static_assert(offsetof(EngineWindowRecord, group_count) == 0x60);

static_assert(sizeof(BrowserWindowCreatedInfo) == 104);
static_assert(offsetof(BrowserWindowCreatedInfo, hwnd) == 0x08);
static_assert(offsetof(BrowserWindowCreatedInfo, kind) == 0x10);
static_assert(offsetof(BrowserWindowCreatedInfo, profile) == 0x18);
static_assert(offsetof(BrowserWindowCreatedInfo, incognito) == 0x20);
static_assert(offsetof(BrowserWindowCreatedInfo, opener) == 0x28);
static_assert(offsetof(BrowserWindowCreatedInfo, opener_tab) == 0x30);
static_assert(offsetof(BrowserWindowCreatedInfo, explicit_request) == 0x34);
static_assert(offsetof(BrowserWindowCreatedInfo, restored_from) == 0x38);
static_assert(offsetof(BrowserWindowCreatedInfo, token) == 0x40);
static_assert(offsetof(BrowserWindowCreatedInfo, undo_space) == 0x48);
static_assert(offsetof(BrowserWindowCreatedInfo, undo_entry) == 0x50);
static_assert(offsetof(BrowserWindowCreatedInfo, close_id) == 0x58);
static_assert(offsetof(BrowserWindowCreatedInfo, front) == 0x60);

static_assert(sizeof(WindowRequestRecord) == 24);
static_assert(offsetof(WindowRequestRecord, profile_id) == 0x08);
static_assert(offsetof(WindowRequestRecord, anchor) == 0x10);
static_assert(sizeof(ParkEntry) == 24);
static_assert(offsetof(ParkEntry, space_id) == 0x08);
static_assert(offsetof(ParkEntry, profile_id) == 0x10);
static_assert(sizeof(WindowColors) == 20);
static_assert(sizeof(BackdropRecord) == 16);

// --- Sinks and engine objects lent to the client ---------------------------------
// Each has a protected non-virtual destructor: the receiver never deletes them.

// An answer: called at most once, only with a non-empty string; an empty answer
// is given by not calling it.
class AnswerSink {
 public:
  virtual void Answer(const char* data, size_t length) = 0;

 protected:
  ~AnswerSink() = default;
};

// The engine's plan of windows to restore at a cold start, lent during
// OnColdStartRestorePlan.
class ColdStartPlan {
 public:
  virtual void AddEagerWindow(int32_t window_id) = 0;

 protected:
  ~ColdStartPlan() = default;
};

// The body of a DevToolsHttpGet, in one or more chunks, before the call returns.
class DevToolsHttpSink {
 public:
  virtual void Append(const char* data, size_t length) = 0;

 protected:
  ~DevToolsHttpSink() = default;
};

// A DevTools session's receiver. The engine may call it on any of its threads,
// so one receiver serves callers on the UI thread and on connection threads;
// none of its operations is called after DevToolsCloseSession returns, and
// Destroy is the last call the engine makes on it.
class DevToolsSessionSink {
 public:
  virtual void Destroy() = 0;
  virtual void OnMessage(void* session, const char* message, size_t length) = 0;
  virtual void OnClosed(void* session) = 0;

 protected:
  ~DevToolsSessionSink() = default;
};

// --- The engine -------------------------------------------------------------------

// Each operation's slot number is in the comment before it. The order is fixed:
// an operation is never moved or removed, new ones go at the end.
class IxoFramework {
 public:
  // The interface version this engine speaks (19).
  /*   0 */ virtual int32_t InterfaceVersion() = 0;
  // A hosted window gained or lost keyboard focus.
  /*   1 */ virtual void NotifyWindowFocus(WindowId window, bool focused) = 0;
  // Gives the page keyboard focus.
  /*   2 */ virtual void FocusWindowContents(WindowId window) = 0;
  // Token, 0 = refused; the window arrives later through OnBrowserWindowCreated with it.
  /*   3 */ virtual uint64_t OpenBrowserWindow(uint64_t* out_token, const WindowRequestRecord* request) = 0;
  // A browser stops being presented (first of three calls).
  /*   4 */ virtual void Op4(WindowId window) = 0;
  // 0 materialised (arrives with restored-from set), 1 refused for now, 2 no such parked
  // window; nothing else.
  /*   5 */ virtual int32_t MaterializeParkedWindow(const char* profile_id, int32_t parked_window_id) = 0;
  // Closes an engine window; OnBrowserWindowClosing follows later, posted.
  /*   6 */ virtual void CloseWindow(WindowId window) = 0;
  // Loads the URL in the active tab.
  /*   7 */ virtual void NavigateWindow(WindowId window, const char* url) = 0;
  // Opens the URL in a new tab.
  /*   8 */ virtual void OpenUrlInNewTab(WindowId window, const char* url) = 0;
  // JSON array of the window's tabs.
  /*   9 */ virtual const char* ListTabsJson(WindowId window) = 0;
  /*  10 */ virtual bool MoveTab(WindowId source, TabId tab, WindowId target) = 0;
  // Split id, "" = refused. layout "horizontal"/"vertical"; empty picks the engine's default.
  /*  11 */ virtual const char* CreateSplit(WindowId window, TabId primary, TabId secondary, const char* layout) = 0;
  // Empty layout keeps the axis, ratio -1.0 keeps the ratio. Also called SetSplitRatio by its
  // callers: one operation.
  /*  12 */ virtual bool UpdateSplit(WindowId window, const char* split_id, const char* layout, double ratio) = 0;
  // Exchanges the first two panes.
  /*  13 */ virtual bool SwapSplit(WindowId window, const char* split_id) = 0;
  /*  14 */ virtual bool RemoveSplit(WindowId window, const char* split_id) = 0;
  /*  15 */ virtual bool SetSplitFractions(WindowId window, const char* split_id, const double* fractions, int32_t count) = 0;
  // pane_position 1..3 (2 = third pane). Callers that give a layout text instead use
  // AddTabToSplitWithLayout.
  /*  16 */ virtual bool AddTabToSplit(WindowId window, const char* split_id, TabId tab, int32_t pane_position) = 0;
  /*  17 */ virtual bool RemoveTabFromSplit(WindowId window, TabId tab) = 0;
  // to_pane 0..3.
  /*  18 */ virtual bool MoveSplitPane(WindowId window, TabId tab, int32_t to_pane) = 0;
  // Called before an account sign-out; its meaning is the engine's.
  /*  19 */ virtual void ForwardOp19() = 0;
  /*  20 */ virtual void SetProfileRestoreSession(const char* profile_id, bool restore_last_session) = 0;
  /*  21 */ virtual const char* ListTabGroupsJson(WindowId window) = 0;
  /*  22 */ virtual bool SetTabGroupTitle(WindowId window, const char* group_token, const char* title) = 0;
  // grey, blue, red, yellow, green, pink, purple, cyan, orange.
  /*  23 */ virtual bool SetTabGroupColor(WindowId window, const char* group_token, const char* color_name) = 0;
  /*  24 */ virtual bool SetTabGroupCollapsed(WindowId window, const char* group_token, bool collapsed) = 0;
  // Keeps the tabs.
  /*  25 */ virtual bool UngroupTabGroup(WindowId window, const char* group_token) = 0;
  // Closes its tabs.
  /*  26 */ virtual bool CloseTabGroup(WindowId window, const char* group_token) = 0;
  // tab_ids_json like "[12,13]"; answers the new group token, null or "" = refused.
  /*  27 */ virtual const char* CreateTabGroup(WindowId window, const char* tab_ids_json) = 0;
  /*  28 */ virtual bool AddTabsToGroup(WindowId window, const char* group_token, const char* tab_ids_json) = 0;
  /*  29 */ virtual bool RemoveTabsFromGroup(WindowId window, const char* tab_ids_json) = 0;
  // The locale used; null or "" = unresolved.
  /*  30 */ virtual const char* SetDisplayLanguage(const char* locale) = 0;
  // 32-bit pixels, width*height, engine-owned; null = none.
  /*  31 */ virtual const uint32_t* GetFaviconPixels(WindowId window, const char* url, int32_t* width, int32_t* height) = 0;
  /*  32 */ virtual void DiscardSessionWindows() = 0;
  // [{"id","name","loaded":bool}].
  /*  33 */ virtual const char* ListProfilesJson() = 0;
  // Answered later through OnProfileCreated.
  /*  34 */ virtual void CreateProfile(const char* name) = 0;
  /*  35 */ virtual void DeleteProfile(const char* profile_id) = 0;
  /*  36 */ virtual void RenameProfile(const char* profile_id, const char* name) = 0;
  // Object whose "id" is the window's profile id; null = no such window. Also called Op37.
  /*  37 */ virtual const char* WindowInfoJson(WindowId window) = 0;
  // [{"keyword","name","default":bool}].
  /*  38 */ virtual const char* ListSearchEnginesJson(const char* profile_id) = 0;
  // Passed through unchanged for the settings window. The keyword setter with a result is
  // SetDefaultSearchEngine.
  /*  39 */ virtual void ProfileOp39(const char* profile_id, const char* text, int32_t value) = 0;
  /*  40 */ virtual const char* ProfileDownloadDirectory(const char* profile_id) = 0;
  // Passed through unchanged, as ProfileOp39. The folder setter with a result is
  // SetDownloadDirectory.
  /*  41 */ virtual void ProfileOp41(const char* profile_id, const char* text, int32_t value) = 0;
  // eager_window_ids may be null.
  /*  42 */ virtual void ArmLazyRestore(const char* profile_id, bool armed, const int32_t* eager_window_ids, int32_t count) = 0;
  // Preference push.
  /*  43 */ virtual void SetPeekViewEnabled(bool peek, bool auto_peek) = 0;
  // Preference push.
  /*  44 */ virtual void SetAutoPeekSameSiteLinks(bool enabled) = 0;
  // Preference push.
  /*  45 */ virtual void SetOpenKioskOnCommandClick(bool enabled) = 0;
  /*  46 */ virtual void SetWindowColors(WindowId window, const WindowColors* colors) = 0;
  /*  47 */ virtual void SetUsageStatsConsent(bool consent) = 0;
  // A hosted browser is revealed or presented.
  /*  48 */ virtual void Op48(WindowId window, bool value) = 0;
  // [{"id","name","windowId"}].
  /*  49 */ virtual void SetSpacesJson(const char* spaces_json) = 0;
  // {"rules":[...],"spaceWindows":...}.
  /*  50 */ virtual void SetUrlRoutingRules(const char* rules_json) = 0;
  /*  51 */ virtual bool DropParkedWindow(const char* profile_id, int32_t parked_window_id) = 0;
  // A modal loop starts; always paired with EndModal, may nest.
  /*  52 */ virtual void BeginModal() = 0;
  // JSON array of the profile's downloads, may be null.
  /*  53 */ virtual const char* Op53(int64_t browser_window_id) = 0;
  // open, show, pause, resume, cancel, remove, keep.
  /*  54 */ virtual void RunDownloadCommand(int64_t window, int32_t download_id, const char* command) = 0;
  // JSON array of objects with "guid"; null reads as "[]".
  /*  55 */ virtual const char* ListDownloadsJson(WindowId window) = 0;
  // pause, resume, cancel, remove.
  /*  56 */ virtual bool ControlDownload(WindowId window, const char* guid, const char* action) = 0;
  /*  57 */ virtual void SetWindowSpace(WindowId window, const char* space_id) = 0;
  /*  58 */ virtual void EndModal() = 0;
  /*  59 */ virtual void OpenUrlFromAddressField(WindowId window, const char* url) = 0;
  // Opens the URL as a new tab of that window.
  /*  60 */ virtual void OpenUrlInWindow(WindowId window, const char* url) = 0;
  /*  61 */ virtual bool ExecuteCommand(WindowId window, int32_t command) = 0;
  /*  62 */ virtual bool GoBack(WindowId window) = 0;
  /*  63 */ virtual bool GoForward(WindowId window) = 0;
  /*  64 */ virtual bool Reload(WindowId window, bool bypass_cache) = 0;
  /*  65 */ virtual bool StopLoading(WindowId window) = 0;
  /*  66 */ virtual bool IsCommandEnabled(WindowId window, int32_t command) = 0;
  /*  67 */ virtual bool CanShowReloadMenu(WindowId window) = 0;
  /*  68 */ virtual void ClearSiteData(WindowId window, bool cookies) = 0;
  /*  69 */ virtual void ShowSiteSecurity(WindowId window) = 0;
  // true = the page reloads.
  /*  70 */ virtual bool SetSiteBlocking(WindowId window, bool blocking) = 0;
  // Preference push: 0 system, 1, 2.
  /*  71 */ virtual void SetAppearanceChoice(int32_t choice) = 0;
  // disposition 0/1/2.
  /*  72 */ virtual void GoToNavigationEntry(WindowId window, int32_t entry_id, int32_t disposition) = 0;
  // [{id,url,title}].
  /*  73 */ virtual const char* NavigationEntriesJson(WindowId window, bool forward) = 0;
  // Kept apart from StopLoading, which answers a result.
  /*  74 */ virtual void Stop(WindowId window) = 0;
  // Moves the tabs into a new window.
  /*  75 */ virtual bool DropTabs(WindowId window, const int32_t* tab_ids, int32_t count) = 0;
  /*  76 */ virtual bool DuplicateTabs(WindowId window, const int32_t* tab_ids, int32_t count) = 0;
  /*  77 */ virtual void ReplaceSplitPane(WindowId window, const char* split_id, int32_t pane_index, TabId new_tab, bool keep_replaced) = 0;
  // Completion through OnImportCompleted, possibly before this returns.
  /*  78 */ virtual bool StartBrowserImport(WindowId window, const char* browser_id, const char* source_profile_dir, const char* items) = 0;
  /*  79 */ virtual bool ImportBrowserFile(WindowId window, const char* path) = 0;
  // Keeps imported bookmarks for the client.
  /*  80 */ virtual void PrepareBookmarkImport(WindowId window) = 0;
  // List whose first element is the root folder with "children"; never null.
  /*  81 */ virtual const char* ImportBookmarksJson(WindowId window) = 0;
  // Answers a result; callers that want none ignore it.
  /*  82 */ virtual bool SetTabMuted(WindowId window, TabId tab, bool muted) = 0;
  // true = bring the media card's browser to front.
  /*  83 */ virtual bool Op83(int64_t tab_id) = 0;
  /*  84 */ virtual bool SetTabKeepLoaded(WindowId window, TabId tab, bool keep) = 0;
  // null reads as "[]".
  /*  85 */ virtual const char* ListExtensionsJson(int64_t tab_or_window_id) = 0;
  /*  86 */ virtual bool RevealTab(WindowId window, TabId tab) = 0;
  // Engine menu action anchored at a rectangle.
  /*  87 */ virtual void Op87(WindowId window, const char* action, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  // BGRA, engine-owned; null = none.
  /*  88 */ virtual const uint32_t* GetTabImagePixels(WindowId window, TabId tab, int32_t* width, int32_t* height) = 0;
  // New panel window id, <= 0 = refused; the panel window is reported during the call.
  /*  89 */ virtual int64_t OpenTabAsPanel(WindowId window, TabId tab, TabId origin) = 0;
  // The address field takes focus.
  /*  90 */ virtual void Op90(WindowId window) = 0;
  /*  91 */ virtual void SetWindowBackdrop(WindowId window, const BackdropRecord* backdrop) = 0;
  // The result arrives through OnReaderArticle. The agents' form, which completes a pending
  // reply, is ExtractReaderContentForTarget: a different operation.
  /*  92 */ virtual bool ExtractReaderContent(TabId tab, int64_t* out_request_id, bool include_html) = 0;
  // true = the engine took the request and completes the pending reply itself.
  /*  93 */ virtual bool ExtractReaderContentForTarget(WindowId window, const char* target_id, int64_t pending_reply_id) = 0;
  // Premultiplied BGRA, engine-owned; null = none.
  /*  94 */ virtual const uint32_t* GetExtensionIcon(const char* extension_id, int32_t* width, int32_t* height) = 0;
  /*  95 */ virtual void RunExtensionAction(int64_t target, const char* extension_id, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  // Passed through unchanged.
  /*  96 */ virtual void ForwardOp96(const void* pointer, int64_t a, int64_t b) = 0;
  /*  97 */ virtual void ReplyToExtension(int64_t reply_handle, const char* json) = 0;
  /*  98 */ virtual void ReplyToExtensionError(int64_t reply_handle, const char* message) = 0;
  // true = delivered to the companion extension.
  /*  99 */ virtual bool SendToExtension(const char* type, const char* json) = 0;
  // Answered with OnExtensionsChanged.
  /* 100 */ virtual void SetExtensionPinned(int64_t target, const char* extension_id, bool pinned) = 0;
  // true = the engine answers through OnFeedbackSystemLogs.
  /* 101 */ virtual bool ForwardOp101(WindowId window, int32_t request_id) = 0;
  // true while a page capture is outstanding.
  /* 102 */ virtual bool Op102(WindowId window, int32_t tab, int32_t request_id) = 0;
  /* 103 */ virtual bool ActivateTab(WindowId window, TabId tab) = 0;
  /* 104 */ virtual bool CloseTab(WindowId window, TabId tab) = 0;
  // {"<key>": newTabId}; null = nothing restored.
  /* 105 */ virtual const char* RestoreTabsJson(WindowId window, const char* tabs_json, const char* groups_json, const char* splits_json) = 0;
  // "" clears; shows as the tab's tag in later snapshots.
  /* 106 */ virtual void SetTabBinding(WindowId window, TabId tab, const char* item_id) = 0;
  // Premultiplied BGRA, engine-owned; null = none. Also called GetTabFavicon.
  /* 107 */ virtual const uint32_t* GetTabFaviconPixels(WindowId window, TabId tab, int32_t* width, int32_t* height) = 0;
  // Screen rectangle of the tab's pane.
  /* 108 */ virtual bool GetTabPaneRect(WindowId window, TabId tab, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) = 0;
  // Before the anchor. group_token null, "" or a token: one text covers every caller. Also
  // called Op109, PlaceTabBefore, PlaceTabAt.
  /* 109 */ virtual bool MoveTabIntoGroupAt(WindowId window, TabId tab, TabId anchor, const char* group_token) = 0;
  // After the anchor; group_token as MoveTabIntoGroupAt. Also called Op110, PlaceTabAfter.
  /* 110 */ virtual bool MoveTabIntoGroupAfter(WindowId window, TabId tab, TabId anchor, const char* group_token) = 0;
  // null = no such window. Every caller gets the flag: callers that name none pass true. Valid
  // until the next engine call.
  /* 111 */ virtual const EngineWindowRecord* GetWindowSnapshot(WindowId window, bool fresh) = 0;
  // Opens and activates; *out_tab <= 0 = refused; "" = the new-tab page.
  /* 112 */ virtual void OpenTab(TabId* out_tab, WindowId window, const char* url) = 0;
  /* 113 */ virtual void ShowExtensionContextMenu(int64_t target, const char* extension_id, int32_t x, int32_t y, void* owner_hwnd, int64_t request_id, ExtensionMenuClosed on_closed) = 0;
  /* 114 */ virtual void CloseExtensionContextMenu(int64_t target, int64_t request_id) = 0;
  /* 115 */ virtual bool UnsplitTab(WindowId window, TabId tab) = 0;
  /* 116 */ virtual bool GroupTab(WindowId window, TabId tab) = 0;
  /* 117 */ virtual bool UngroupTab(WindowId window, TabId tab) = 0;
  // Kept apart from Op53 (same shape, different caller).
  /* 118 */ virtual const char* DownloadsJson(WindowId window) = 0;
  // null reads as "[]". Kept apart from ListDownloadsJson.
  /* 119 */ virtual const char* ListWindowDownloadsJson(WindowId window) = 0;
  // Kept apart from RunDownloadCommand.
  /* 120 */ virtual void RunDownloadAction(WindowId window, int32_t download_id, const char* action) = 0;
  /* 121 */ virtual const char* GetMediaSessionsJson() = 0;
  // code 0 play ... 6 next.
  /* 122 */ virtual bool MediaSessionAction(TabId tab, int32_t code, const char* session_token, double value) = 0;
  /* 123 */ virtual bool RequestMediaVolume(TabId tab, const char* session_token) = 0;
  /* 124 */ virtual bool SetMediaVolume(TabId tab, double volume, const char* session_token) = 0;
  // true = a kiosk opens and arrives later as kind 4.
  /* 125 */ virtual bool OpenExternalUrl(WindowId window, const char* url) = 0;
  /* 126 */ virtual void SetMediaMuted(TabId tab, bool muted, const char* session_token) = 0;
  // The engine re-reads account state and token. Also called SyncAccountChanged.
  /* 127 */ virtual void SyncBridgeStart() = 0;
  // The engine re-reads the keys. Also called SyncBridgeStop.
  /* 128 */ virtual void SyncKeysChanged() = 0;
  // Both callers pass five values of these types; the two texts are passed on unread. Also
  // called SyncInvalidationHint.
  /* 129 */ virtual void ForwardSyncInvalidation(const char* account_id, const char* topic_or_hint, const int32_t* data_types, int32_t count, const char* source_or_payload) = 0;
  // null = no record.
  /* 130 */ virtual const char* GetSyncStatusJson(const char* profile_id) = 0;
  // tab 0 = the active tab, for callers that name only the window.
  /* 131 */ virtual const char* GetSiteInfoJson(WindowId window, TabId tab) = 0;
  // Suggestions arrive through OnWindowText12.
  /* 132 */ virtual void QueryAutocomplete(WindowId window, const char* text, bool prevent_inline) = 0;
  /* 133 */ virtual void StopAutocomplete(WindowId window) = 0;
  /* 134 */ virtual void DeleteSuggestion(WindowId window, int32_t line) = 0;
  // The focused engine window wants the key.
  /* 135 */ virtual bool WindowTakesKeys(WindowId window) = 0;
  // Loads the URL in that tab.
  /* 136 */ virtual bool ApplyTabState(WindowId window, TabId tab, const char* url, bool flag) = 0;
  /* 137 */ virtual bool OpenSuggestion(WindowId window, int32_t line, int32_t disposition) = 0;
  /* 138 */ virtual bool KeywordSearchAllowed(WindowId window) = 0;
  /* 139 */ virtual const char* KeywordSearchUrl(WindowId window, const char* keyword, const char* query) = 0;
  // Index of the new tab, < 0 = refused.
  /* 140 */ virtual int32_t NewTab(WindowId window, const char* url) = 0;
  /* 141 */ virtual bool ActivateTabById(TabId tab) = 0;
  /* 142 */ virtual const char* GetSearchTabsJson(WindowId window) = 0;
  /* 143 */ virtual void RestoreClosedSession(WindowId window, const char* session_id) = 0;
  // [{"id","lastActiveElapsedMs",...}].
  /* 144 */ virtual const char* GetTabActivityJson(WindowId window) = 0;
  /* 145 */ virtual int32_t HistoryDaySpan() = 0;
  // Streams the body into the sink before returning. Any thread.
  /* 146 */ virtual bool DevToolsHttpGet(const char* path, DevToolsHttpSink* sink) = 0;
  // Moves the tab before the anchor.
  /* 147 */ virtual void Op147(WindowId window, TabId tab, TabId anchor) = 0;
  // Request id, 0 = refused; answered through OnContentBlockingReply.
  /* 148 */ virtual int64_t ContentBlockingGet(const char* profile_id) = 0;
  // category 0 ads, 1 cookie banners, 2 trackers.
  /* 149 */ virtual int64_t ContentBlockingSetMode(const char* profile_id, int32_t category, bool enabled) = 0;
  /* 150 */ virtual int64_t ContentBlockingSetRule(const char* profile_id, const char* list_id, bool checked) = 0;
  // Adds a custom list.
  /* 151 */ virtual int64_t ContentBlockingOp151(const char* profile_id, const char* name, const char* url, const char* rules) = 0;
  // Removes a list.
  /* 152 */ virtual int64_t ContentBlockingOp152(const char* profile_id, const char* list_id) = 0;
  // Downloads them.
  /* 153 */ virtual int64_t ContentBlockingOp153(const char* profile_id, const char* list_ids_json) = 0;
  // Downloads again.
  /* 154 */ virtual int64_t ContentBlockingOp154(const char* profile_id) = 0;
  // Preference push.
  /* 155 */ virtual void SetCtrlTMode(bool enabled) = 0;
  // Preference push.
  /* 156 */ virtual void SetPreferenceFlag(bool sidebar_media_player_enabled) = 0;
  // close_id "" takes the earlier record back.
  /* 157 */ virtual void NoteWindowClose(const char* close_id, const int64_t* window_ids, int32_t window_count, int64_t front_window, const ParkEntry* parked, int32_t parked_count) = 0;
  // Do not record the window's close or session.
  /* 158 */ virtual void ForgetWindow(WindowId window) = 0;
  // Answered through OnHistoryQueryResult, never before this returns.
  /* 159 */ virtual int64_t HistoryQuery(const char* profile_id, const char* query_json) = 0;
  /* 160 */ virtual void HistoryCancel(const char* profile_id, int64_t request_id) = 0;
  /* 161 */ virtual int64_t HistoryDelete(const char* profile_id, const char* visit_ids_json) = 0;
  // "" = the browser session; null = refused. Any thread.
  /* 162 */ virtual void* DevToolsOpenSession(const char* target_id, DevToolsSessionSink* sink) = 0;
  // period 0..4.
  /* 163 */ virtual int64_t HistoryClear(const char* profile_id, int32_t period, bool include_site_data) = 0;
  // Canonical host or null.
  /* 164 */ virtual const char* HistoryNormalizeHost(const char* text) = 0;
  // Any thread.
  /* 165 */ virtual void DevToolsSend(void* session, const char* message, size_t length) = 0;
  // No sink call arrives after this returns. Any thread.
  /* 166 */ virtual void DevToolsCloseSession(void* session) = 0;
  // false = nothing done; the caller closes one by one. Also called CloseTabs.
  /* 167 */ virtual bool CloseTabList(WindowId window, const int32_t* tab_ids, int32_t count) = 0;
  // count -1 removes the limit.
  /* 168 */ virtual void SetTargetFilter(void* session, const int64_t* window_ids, int32_t count) = 0;
  // Passed through unchanged.
  /* 169 */ virtual int64_t ForwardOp169(const char* a, const char* b, int64_t c) = 0;
  // Passed through unchanged.
  /* 170 */ virtual void ForwardOp170(const char* a, const char* b, int64_t c) = 0;
  // Passed through unchanged.
  /* 171 */ virtual int64_t ForwardOp171(const char* a, const char* b, int64_t c) = 0;
  // <= 0 = unknown.
  /* 172 */ virtual TabId TabIdForTarget(const char* target_id) = 0;
  // Never null.
  /* 173 */ virtual const char* DescribeLoginForm(const char* target_id) = 0;
  // field_kind "password" or "username".
  /* 174 */ virtual bool FillLoginForm(const char* target_id, const char* field_token, const char* field_kind, const char* value) = 0;
  // Passed through for the settings window. Reading the history retention is
  // HistoryRetentionDays: a different operation.
  /* 175 */ virtual int64_t ForwardOp175(const char* a, const char* b, int64_t c) = 0;
  // Passed through for the settings window. Setting the history retention is
  // SetHistoryRetentionDays.
  /* 176 */ virtual void ForwardOp176(const char* a, const char* b, int64_t c) = 0;
  // Close state; 2 = the window refused to close.
  /* 177 */ virtual int32_t Op177(WindowId window) = 0;
  // {"kind","spaceId","windowId"}.
  /* 178 */ virtual const char* ResolveExternalLinkTarget(const char* url) = 0;
  // {"found","open","type","message"}.
  /* 179 */ virtual const char* GetJavaScriptDialogState(const char* target_id) = 0;
  // false = unknown target.
  /* 180 */ virtual bool HandleJavaScriptDialog(const char* target_id, bool accept, const char* prompt_text, bool* handled) = 0;
  // "" ends it.
  /* 181 */ virtual void AgentCommand(const char* capability) = 0;
  /* 182 */ virtual const char* ListParkedWindowsJson() = 0;
  /* 183 */ virtual void SetAgentActive(WindowId window, bool active) = 0;
  /* 184 */ virtual void SetAgentClaimedTabs(const int32_t* tab_ids, int32_t count) = 0;
  /* 185 */ virtual void SetWindowAgentOwned(WindowId window, bool owned) = 0;
  // The automation verbs give a layout text where the sidebar gives a pane position; two
  // operations.
  /* 186 */ virtual bool AddTabToSplitWithLayout(WindowId window, const char* split_id, TabId tab, const char* layout) = 0;
  // Kept apart from the pass-through ProfileOp39.
  /* 187 */ virtual bool SetDefaultSearchEngine(const char* profile_id, const char* keyword) = 0;
  // Kept apart from the pass-through ProfileOp41.
  /* 188 */ virtual bool SetDownloadDirectory(const char* profile_id, const char* folder) = 0;
  // 0 = forever. Kept apart from the pass-through ForwardOp175.
  /* 189 */ virtual int32_t HistoryRetentionDays() = 0;
  // 0, 30, 90 or 360. Kept apart from ForwardOp176.
  /* 190 */ virtual void SetHistoryRetentionDays(int32_t days) = 0;
  // Same answer as GetTabPaneRect, kept apart for its own callers.
  /* 191 */ virtual bool PaneScreenRect(WindowId window, TabId tab, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) = 0;
  // Kept apart from MoveTabIntoGroupAfter for its own callers.
  /* 192 */ virtual bool PlaceTabBeside(WindowId window, TabId tab, TabId anchor, const char* group_token) = 0;
  // The tab the engine activates when `tab` closes while active; 0 forgets it.
  // false = unknown window or tab.
  /* 193 */ virtual bool SetTabSuccessor(WindowId window, TabId tab, TabId successor) = 0;

 protected:
  ~IxoFramework() = default;
};

// --- The client -------------------------------------------------------------------

// What the engine calls. Window-hosting slots answer false / 0 when no shell
// window hosts the window; out-pointers are written on every call unless a slot
// says otherwise.
class IxoFrameworkDelegate {
 public:
  // Never frees the delegate: it lives inside its coordinator.
  /*  0 */ virtual void Destroy() = 0;
  /*  1 */ virtual void OnFrameworkReady(IxoFramework* framework, const char* user_data_dir) = 0;
  // The record and its strings are valid during the call only.
  /*  2 */ virtual void OnBrowserWindowCreated(const BrowserWindowCreatedInfo* info) = 0;
  /*  3 */ virtual void OnWindowTabEvent(WindowId window, int32_t value, bool* out) = 0;
  /*  4 */ virtual void OnWindowFullscreenChanged(WindowId window, int32_t state, int32_t x,
                                                 int32_t y, int32_t width, int32_t height,
                                                 bool* out) = 0;
  /*  5 */ virtual void OnBrowserWindowClosing(WindowId window) = 0;
  // Only the low byte of change_code is meaningful.
  /*  6 */ virtual void OnWindowChanged(const EngineWindowRecord* record, int32_t change_code) = 0;
  /*  7 */ virtual void RouteNavigation(int64_t window, const char* space_id, const char* url) = 0;
  /*  8 */ virtual void QueueRouteRequest(const char* url, const char* suggested_target,
                                         int64_t window, int32_t from_address_field) = 0;
  /*  9 */ virtual void RouteNavigation2(const char* space_id, const char* url,
                                        int64_t window) = 0;
  /* 10 */ virtual int32_t FocusAddressField(WindowId window) = 0;
  // Status text of the window.
  /* 11 */ virtual void OnWindowText11(WindowId window, const char* text) = 0;
  // Address-field suggestions (JSON) of the window; also called OnOmniboxSuggestions.
  /* 12 */ virtual void OnWindowText12(WindowId window, const char* text) = 0;
  // browser_id "chrome", "edge", "brave", "arc" or "file"; may be null.
  /* 13 */ virtual void OnImportCompleted(const char* browser_id, bool success) = 0;
  /* 14 */ virtual void OnWindowBusyChanged(WindowId window, int32_t value) = 0;
  /* 15 */ virtual int64_t OnWindowValue15(WindowId window, int32_t value) = 0;
  /* 16 */ virtual void OnWindowContentsChanged(WindowId window) = 0;
  /* 17 */ virtual void OnExtensionsChanged() = 0;
  // The hosting shell window's frame (or its extensions-button rectangle, for
  // callers that call it QueryExtensionsAnchor: one slot). The four integers are
  // written only when *ok is set true.
  /* 18 */ virtual void QueryWindowFrame(WindowId window, int32_t* left, int32_t* top,
                                        int32_t* right, int32_t* bottom, bool* ok) = 0;
  // profile_id ""/null = creation failed. agent_only marks a profile created for
  // agents; callers that know nothing of it read false.
  /* 19 */ virtual void OnProfileCreated(const char* profile_id, bool agent_only) = 0;
  /* 20 */ virtual void OnProfileLoaded(const char* profile_id) = 0;
  // id is the agent's id; for agent tabs it is the tab id. One value, read by
  // whichever receiver knows it.
  /* 21 */ virtual void OnAgentActivity(int32_t id, const void* value, int64_t handle) = 0;
  // Also called OnAgentActivityTouched.
  /* 22 */ virtual void OnAgentActivityRefresh(int32_t id, const void* value, int64_t handle) = 0;
  // Also called OnAgentActivityEnded.
  /* 23 */ virtual void OnAgentActivityEnd(int32_t ignored, int64_t handle) = 0;
  /* 24 */ virtual void OnDistillable(WindowId window, TabId tab, bool distillable) = 0;
  // Also called OnColdStartReceipt.
  /* 25 */ virtual void OnColdStartRestoreReceipt(const char* json) = 0;
  // plan and armed may each be null.
  /* 26 */ virtual void OnColdStartRestorePlan(ColdStartPlan* plan, bool* armed) = 0;
  // json null reads as "[]".
  /* 27 */ virtual void OnColdStartParked(const char* json, const char* profile_id) = 0;
  /* 28 */ virtual void TrackEvent(const char* module, const char* event,
                                  const char* properties_json) = 0;
  /* 29 */ virtual void OnReaderArticle(int64_t id, const char* json) = 0;
  // Answered through ReplyToExtension / ReplyToExtensionError; payload null = "{}".
  /* 30 */ virtual void OnExtensionMessage(int64_t reply_handle, const char* sender,
                                          const char* type, const char* payload) = 0;
  /* 31 */ virtual void OnReaderContextMenu(WindowId window, TabId tab) = 0;
  /* 32 */ virtual void OnSplitFromSurface(int64_t id, int64_t ignored, const char* text) = 0;
  /* 33 */ virtual void OnFeedbackRequested() = 0;
  /* 34 */ virtual void OnFeedbackSystemLogs(int32_t request_id, const char* logs) = 0;
  // Offered to the shell windows in turn. For pixel data, a is the width and b
  // the height (BGRA); otherwise a is the byte length. Answers whether one took it;
  // engines that expect no answer ignore it.
  /* 35 */ virtual bool OnWindowData35(int32_t id, const void* data, int32_t a, int32_t b) = 0;
  /* 36 */ virtual void OnSignInCallback(const char* url, bool* consumed) = 0;
  /* 37 */ virtual void SyncBearerToken(AnswerSink* token) = 0;
  // state 0 unresolved, 1 signed in, 2 signed out; the sinks only when 1.
  /* 38 */ virtual void SyncAccountState(int32_t* state, AnswerSink* server,
                                        AnswerSink* account) = 0;
  /* 39 */ virtual void SyncKeyForProfile(const char* profile_id, AnswerSink* first,
                                         AnswerSink* second) = 0;
  /* 40 */ virtual void QueryAutoPictureInPicture(bool* enabled, bool* parked) = 0;
  /* 41 */ virtual void OnKeyEvent(int32_t ignored, int32_t virtual_key, bool ctrl, bool shift,
                                  bool alt, bool* taken) = 0;
  /* 42 */ virtual void OnMediaSessionsChanged() = 0;
  // A tab opened from an opener tab, with its name text.
  /* 43 */ virtual void OnWindowTabRequest43(WindowId window, TabId tab, TabId opener_tab,
                                            const char* text) = 0;
  // Only the low byte of status is meaningful (non-zero = ok). Also called
  // ContentBlockingStateChanged.
  /* 44 */ virtual void OnContentBlockingReply(int64_t request_id, int32_t status,
                                              const char* data) = 0;
  /* 45 */ virtual void ContentBlockingListsChanged(const char* profile_id) = 0;
  /* 46 */ virtual void Reserved46() = 0;
  /* 47 */ virtual void OnWindowCloseSettled(const char* close_id) = 0;
  /* 48 */ virtual void OnHistoryQueryResult(int64_t request_id, int32_t status,
                                            const char* data) = 0;
  /* 49 */ virtual void OnHistoryChanged(const char* profile_id, int32_t change_kind) = 0;
  /* 50 */ virtual void OnColdStartReplayed(const char* profile_id, const int32_t* window_ids,
                                           int32_t count) = 0;
  // reason 1 profile not loaded, 2 refused for now, 3 no such parked window.
  /* 51 */ virtual void OnParkedRebuildFailed(const char* profile_id, int32_t parked_window_id,
                                             int32_t reason) = 0;
  // handled is written only when the client takes the links.
  /* 52 */ virtual void OnExternalLinks(const char* const* urls, int32_t count,
                                       int32_t cold_start, bool* handled) = 0;
  /* 53 */ virtual void OnPageMenuCommand(WindowId window, int64_t tab_value,
                                         const char* command) = 0;

 protected:
  ~IxoFrameworkDelegate() = default;
};

// --- The client's copy of a window --------------------------------------------------

struct WindowSnapshotTab {
  TabId tab_id = 0;
  int32_t index = 0;
  std::string title;
  std::string url;
  std::string tag;
  std::string split_id;
  std::string group_token;
  bool active = false;
  bool flag2 = false;
  bool flag3 = false;
  bool reader_surface = false;
  TabId owner_tab = 0;
  bool has_theme_color = false;
  uint32_t theme_color = 0;
  bool flag4 = false;
  bool flag5 = false;
  std::string text6;
};

struct WindowSnapshotSplit {
  std::string split_id;
  TabId primary_tab = 0;
  TabId secondary_tab = 0;
  uint8_t layout = 0;
  double ratio = 0.0;
  std::vector<int32_t> pane_tabs;
  std::vector<double> fractions;
};

struct WindowSnapshotGroup {
  std::string group_token;
  std::string title;
  uint8_t color = 0;
  bool collapsed = false;
};

// Owned deep copy of an EngineWindowRecord.
struct WindowSnapshot {
  WindowId window_id = 0;
  uint64_t page_stamp = 0;
  std::string profile;
  bool incognito = false;
  std::string url;
  std::string title;
  bool can_go_back = false;
  bool can_go_forward = false;
  bool loading = false;
  std::vector<WindowSnapshotTab> tabs;
  std::vector<WindowSnapshotSplit> splits;
  std::vector<WindowSnapshotGroup> groups;
};

// Copies the record; null strings become "", a null array with a non-zero count
// is read as empty.
WindowSnapshot WindowSnapshotFromEngine(const EngineWindowRecord& record);

}  // namespace ixo_framework
