// The engine's page tools over the tab's Chromium page: the find bar (its
// matches highlighted in the page), zoom with its indicator, full screen
// (F11, Esc leaves), printing to a PDF file and saving the page where the
// user chooses, opening a file the user chooses in a new tab, the page's
// source in a new tab, and the DevTools front-end of the page in a new tab.
// Each runs as the engine's browser command of the same number.
#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "ixo_json_reader.h"
#include "ixo_stand_in_framework.h"
#include "ixo_stand_in_json.h"
#include "ixo_stand_in_websocket.h"

namespace ixo_engine {
namespace {

// Menu commands reach RunPageTool, which asks PageToolEnabled whether the command is one of these
// and can run now, then acts at once or defers the work that opens a file dialog. Messages of the
// page's window come through PageToolMessage, and its painting through PaintPageTools. State is
// kept per window id: the find bars, the windows in full screen and the time until which the zoom
// indicator shows. Work in the page is asynchronous, so find answers carry a generation number and
// outdated ones are dropped. Outcomes are reported as JSON through Event.
constexpr int32_t kCommandFullscreen = 34030;
constexpr int32_t kCommandViewSource = 35002;
constexpr int32_t kCommandPrint = 35003;
constexpr int32_t kCommandSavePage = 35004;
constexpr int32_t kCommandFind = 37000;
constexpr int32_t kCommandZoomIn = 38001;
constexpr int32_t kCommandZoomNormal = 38002;
constexpr int32_t kCommandZoomOut = 38003;
constexpr int32_t kCommandOpenFile = 40000;
constexpr int32_t kCommandDevTools = 40004;
constexpr int32_t kCommandDevToolsConsole = 40005;
// Takes the same path as kCommandDevTools; OpenDevTools changes the address for the console
// command alone.
constexpr int32_t kCommandDevToolsInspect = 40023;

// The browser's zoom steps.
constexpr double kZoomLevels[] = {0.25, 1.0 / 3, 0.5, 2.0 / 3, 0.75, 0.8, 0.9, 1.0, 1.1,
                                  1.25, 1.5,     1.75, 2.0,     2.5,  3.0, 4.0, 5.0};
// StepZoom derives both the indicator's deadline and the timer that clears it from this value.
constexpr ULONGLONG kZoomShownMs = 2000;
// PageToolMessage compares WM_TIMER's wParam with this id, so other timers of the page's window
// pass through untouched.
constexpr UINT_PTR kZoomTimer = 0x5A01;

constexpr wchar_t kFindBarClass[] = L"IxoStandInFindBar";
// The close button ends at 338 + 26 = 364, so moving or widening a control in ShowFindBar means
// changing this too.
constexpr int kFindBarWidth = 372;
// The controls sit at y 7 and are 24 high. PaintPageTools also uses this height to keep the zoom
// indicator below the bar.
constexpr int kFindBarHeight = 40;
// These are the child window ids that come back in the low word of WM_COMMAND in FindBarProc.
enum FindBarControl : int { kFindField = 1, kFindCount, kFindPrevious, kFindNext, kFindClose };

// Searches the page's visible text for the query (ignoring case), marks every
// match and the active one with the page's highlights and scrolls the active
// one into view. step 0 starts anew; 1 or -1 moves on. Answers
// {matches, active} (active from 1, 0 with none). close: clears the marks and
// leaves the active match selected, as closing the find bar does.
constexpr char kFindScript[] = R"JS(((query, step, close) => {
  const s = window.__ixoFind || (window.__ixoFind = {query: '', ranges: [], active: -1});
  if (!window.__ixoFindSheet) {
    const sheet = new CSSStyleSheet();
    sheet.replaceSync('::highlight(ixo-find){background-color:#fde293;color:inherit}' +
                      '::highlight(ixo-find-active){background-color:#ff9632;color:inherit}');
    document.adoptedStyleSheets = [...document.adoptedStyleSheets, sheet];
    window.__ixoFindSheet = sheet;
  }
  CSS.highlights.delete('ixo-find');
  CSS.highlights.delete('ixo-find-active');
  if (close) {
    const a = s.ranges[s.active];
    if (a) { const sel = getSelection(); sel.removeAllRanges(); sel.addRange(a.cloneRange()); }
    window.__ixoFind = null;
    return {matches: 0, active: 0};
  }
  if (step === 0 || query !== s.query) {
    s.query = query; s.ranges = []; s.active = -1;
    const needle = query.toLowerCase();
    if (needle) {
      const skip = new Set(['SCRIPT', 'STYLE', 'NOSCRIPT', 'TEMPLATE']);
      const walker = document.createTreeWalker(document.body || document.documentElement,
          NodeFilter.SHOW_TEXT, {acceptNode: n => {
            const p = n.parentElement;
            return p && !skip.has(p.tagName) && p.getClientRects().length ?
                NodeFilter.FILTER_ACCEPT : NodeFilter.FILTER_REJECT;
          }});
      // The text of each block runs on across its inline elements, so a
      // match may start in one text node and end in another.
      const inline = el => el && el !== document.body && getComputedStyle(el).display === 'inline';
      const blockOf = el => { while (inline(el)) el = el.parentElement; return el; };
      const nodes = [], starts = [];
      let text = '', block = null;
      for (let n; (n = walker.nextNode());) {
        const b = blockOf(n.parentElement);
        if (nodes.length && b !== block) text += '\n';
        block = b;
        nodes.push(n);
        starts.push(text.length);
        text += n.data.toLowerCase();
      }
      let k = 0;
      for (let i = text.indexOf(needle); i >= 0; i = text.indexOf(needle, i + needle.length)) {
        while (k + 1 < nodes.length && starts[k + 1] <= i) ++k;
        let e = k;
        while (e + 1 < nodes.length && starts[e + 1] < i + needle.length) ++e;
        const r = document.createRange();
        r.setStart(nodes[k], i - starts[k]);
        r.setEnd(nodes[e], i + needle.length - starts[e]);
        s.ranges.push(r);
      }
    }
    s.active = s.ranges.length ? 0 : -1;
  } else if (s.ranges.length) {
    s.active = (s.active + step + s.ranges.length) % s.ranges.length;
  }
  if (s.ranges.length) {
    const a = s.ranges[s.active];
    CSS.highlights.set('ixo-find', new Highlight(...s.ranges));
    CSS.highlights.set('ixo-find-active', new Highlight(a));
    const box = a.getBoundingClientRect();
    if (box.top < 0 || box.bottom > innerHeight || box.left < 0 || box.right > innerWidth)
      a.startContainer.parentElement.scrollIntoView({block: 'center', inline: 'nearest'});
  }
  return {matches: s.ranges.length, active: s.active + 1};
}))JS";

// The id is a property of the page window's parent, not of the page window itself. A null page, a
// missing parent or a missing property gives 0.
WindowId WindowOfPageWindow(HWND page) {
  HWND top = page ? GetParent(page) : nullptr;
  return top ? static_cast<WindowId>(reinterpret_cast<INT_PTR>(GetPropW(top, L"IxoWindowId")))
             : 0;
}

// The extra character holds the terminator that GetWindowTextW writes. The string is then cut to
// the count really copied, because the length reported beforehand may be larger than the text.
std::wstring WindowText(HWND hwnd) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

// A file name of the page's title, without the characters Windows refuses.
std::wstring FileNameOf(const std::string& title, const wchar_t* extension) {
  // An empty title becomes "page". For example, "A/B: C?" with L".pdf" gives "A_B_ C_.pdf".
  std::wstring name = WideOf(title.empty() ? std::string("page") : title);
  for (wchar_t& c : name)
    if (c < 0x20 || std::wcschr(L"\\/:*?\"<>|", c)) c = L'_';
  // The cut comes before the extension is added, so a long title cannot lose it: at most 120 + 6
  // characters for ".mhtml", well within SavePage's MAX_PATH buffer.
  if (name.size() > 120) name.resize(120);
  return name + extension;
}

// CREATE_ALWAYS empties a file that already exists, so the caller must have asked about
// overwriting first, as SavePage's dialog does.
bool WriteWholeFile(const std::wstring& path, const std::string& bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  // A short write counts as a failure, even when WriteFile itself reports success.
  const bool ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written,
                            nullptr) && written == bytes.size();
  // The handle was opened without sharing, so it must be closed before DeleteFileW can remove the
  // incomplete file.
  CloseHandle(file);
  if (!ok) DeleteFileW(path.c_str());
  return ok;
}

// A file dialog opens where its system puts it (Wine: the screen's top left
// corner), so once it is made it moves to the middle of its owner, kept on
// the owner's screen.
UINT_PTR CALLBACK CenterOnOwner(HWND hook, UINT msg, WPARAM, LPARAM lp) {
  // lParam points to an NMHDR for WM_NOTIFY alone, so the message must be tested before the
  // pointer is read. Returning 0 leaves the message to the dialog's default handling.
  if (msg != WM_NOTIFY || reinterpret_cast<const NMHDR*>(lp)->code != CDN_INITDONE) return 0;
  // With OFN_EXPLORER the hook receives a child of the dialog, so the window to move is its
  // parent.
  const HWND dialog = GetParent(hook);
  const HWND owner = GetWindow(dialog, GW_OWNER);
  RECT o{}, d{};
  if (!owner || !GetWindowRect(owner, &o) || !GetWindowRect(dialog, &d)) return 0;
  MONITORINFO screen{};
  screen.cbSize = sizeof(screen);
  if (!GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &screen)) return 0;
  // The work area leaves out the taskbar, so the dialog does not end up beneath it.
  const RECT& work = screen.rcWork;
  const int width = d.right - d.left, height = d.bottom - d.top;
  // An owner from 100 to 1100 and a dialog 400 wide give (1200 - 400) / 2 = 400. The inner max
  // keeps the upper bound from falling below the lower one, which std::clamp requires; a dialog
  // wider than the work area starts at its left edge.
  const int x = std::clamp<int>((o.left + o.right - width) / 2, work.left,
                                std::max<int>(work.left, work.right - width));
  const int y = std::clamp<int>((o.top + o.bottom - height) / 2, work.top,
                                std::max<int>(work.top, work.bottom - height));
  SetWindowPos(dialog, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return 0;
}

}  // namespace

// --- Commands ------------------------------------------------------------------------

bool IxoStandInFramework::PageToolEnabled(WindowId window, int32_t command, bool* enabled) {
  // The return value tells whether the command belongs to these tools, and *enabled whether it can
  // run now. For a foreign command the result is false and *enabled stays untouched.
  switch (command) {
    case kCommandFullscreen:
    case kCommandViewSource:
    case kCommandPrint:
    case kCommandSavePage:
    case kCommandFind:
    case kCommandZoomIn:
    case kCommandZoomNormal:
    case kCommandZoomOut:
    case kCommandDevTools:
    case kCommandDevToolsConsole:
    case kCommandDevToolsInspect:
      break;
    // Any window opens a file, even one showing no page yet.
    case kCommandOpenFile:
      *enabled = chromium_ && Find(window);
      return true;
    default:
      return false;
  }
  // The remaining commands act on a page, so without an active page tab they are known but
  // disabled.
  const TabId tab = ActivePageTab(window);
  *enabled = tab != 0;
  if (!*enabled) return true;
  // Printing and saving write what the browser holds of the page; a plain page has nothing.
  if (command == kCommandPrint || command == kCommandSavePage) {
    *enabled = chromium_ && chromium_->HasPage(tab);
    return true;
  }
  // Zooming in is disabled from the table's last level (500%) and zooming out from its first
  // (25%). The other commands keep the value set above.
  const double zoom = chromium_->Zoom(tab);
  if (command == kCommandZoomIn) *enabled = zoom < kZoomLevels[std::size(kZoomLevels) - 1];
  if (command == kCommandZoomOut) *enabled = zoom > kZoomLevels[0];
  return true;
}

// Returns false for a command that is not handled here, leaving *ran untouched. A known command
// returns true even if it was disabled; *ran then tells that nothing was started.
bool IxoStandInFramework::RunPageTool(WindowId window, int32_t command, bool* ran) {
  bool enabled = false;
  if (!PageToolEnabled(window, command, &enabled)) return false;
  *ran = enabled;
  WindowModel* w = Find(window);
  if (!enabled || !w) {
    *ran = false;
    return true;
  }
  switch (command) {
    case kCommandFullscreen: SetPageFullscreen(window, !page_fullscreen(window)); break;
    case kCommandViewSource: OpenPageSource(window, ActivePageTab(window)); break;
    // The file dialogs run after the command returns, as the engine's own
    // dialogs do, not inside the caller's menu handling.
    case kCommandPrint: {
      // The tab is fixed now, so switching tabs before the deferred call runs does not change
      // which page is saved.
      const TabId tab = ActivePageTab(window);
      Defer([this, window, tab] { SavePage(window, tab, /*pdf=*/true); });
      break;
    }
    case kCommandSavePage: {
      const TabId tab = ActivePageTab(window);
      Defer([this, window, tab] { SavePage(window, tab, /*pdf=*/false); });
      break;
    }
    case kCommandOpenFile:
      // The window's id is captured rather than the model pointer, since the window may be gone
      // when the call runs; OpenFileFromDialog looks it up again.
      Defer([this, window] { OpenFileFromDialog(window); });
      break;
    case kCommandFind: ShowFindBar(*w); break;
    case kCommandZoomIn: StepZoom(window, 1); break;
    case kCommandZoomNormal: StepZoom(window, 0); break;
    case kCommandZoomOut: StepZoom(window, -1); break;
    // PageToolEnabled has already turned away foreign numbers, so just the three DevTools commands
    // get here.
    default: OpenDevTools(window, ActivePageTab(window), command); break;
  }
  return true;
}

// --- Find bar ------------------------------------------------------------------------

const IxoStandInFramework::FindBarModel* IxoStandInFramework::find_bar(WindowId window) const {
  // Null means no entry was made for this window. A closed bar is merely hidden and still has its
  // entry.
  auto it = find_bars_.find(window);
  return it == find_bars_.end() ? nullptr : &it->second;
}

void IxoStandInFramework::ShowFindBar(WindowModel& w) {
  if (!w.page) return;
  // This creates the entry on first use. Later calls find the old one, whose window is reused
  // unless it has been destroyed.
  FindBarModel& bar = find_bars_[w.id];
  if (!bar.bar || !IsWindow(bar.bar)) {
    // The class is registered once per process and the result is remembered. A class that already
    // exists is accepted as success.
    static const bool registered = [] {
      WNDCLASSW wc = {};
      wc.hInstance = GetModuleHandleW(nullptr);
      wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
      wc.hbrBackground = GetSysColorBrush(COLOR_BTNFACE);
      wc.lpfnWndProc = FindBarProc;
      wc.lpszClassName = kFindBarClass;
      return RegisterClassW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    if (!registered) return;
    // The page's frames must not paint over the bar.
    SetWindowLongPtrW(w.page, GWL_STYLE, GetWindowLongPtrW(w.page, GWL_STYLE) | WS_CLIPCHILDREN);
    // The bar is created at 0,0 without WS_VISIBLE; PlaceFindBar moves it before it is shown, so
    // it does not flash in the wrong corner.
    bar.bar = CreateWindowExW(0, kFindBarClass, L"Find", WS_CHILD | WS_BORDER | WS_CLIPCHILDREN, 0,
                              0, kFindBarWidth, kFindBarHeight, w.page, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
    if (!bar.bar) return;
    // Messages sent while the bar was being created arrived before this pointer was set, which is
    // why FindBarProc tests self. It must be set before the EDIT exists, because that child's
    // notifications go to the bar.
    SetWindowLongPtrW(bar.bar, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    // The bar carries its own copy of the window id, so its procedures need not climb to the top
    // window. FindBarProc removes the property at WM_NCDESTROY.
    SetPropW(bar.bar, L"IxoWindowId", reinterpret_cast<HANDLE>(static_cast<INT_PTR>(w.id)));
    const HINSTANCE inst = GetModuleHandleW(nullptr);
    // The system's UI face, which has the arrows the buttons show.
    static const HFONT font =
        CreateFontW(-13, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY,
                    DEFAULT_PITCH | FF_SWISS, L"Segoe UI");
    // For a child window the menu argument of CreateWindowExW carries the control id, hence the
    // cast to HMENU.
    auto child = [&](const wchar_t* cls, const wchar_t* text, DWORD style, int x, int width,
                     int id) {
      HWND c = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, x, 7, width, 24,
                               bar.bar, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), inst,
                               nullptr);
      // WM_SETFONT does not pass ownership to the control; the one static font serves the controls
      // of every bar and must not be deleted with one of them.
      SendMessageW(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
      return c;
    };
    bar.field = child(L"EDIT", L"", WS_BORDER | ES_AUTOHSCROLL, 8, 200, kFindField);
    // The inner call installs FindFieldProc and returns the EDIT's former procedure, which the
    // outer call stores in the field's user data. FindFieldProc reads it there to pass messages
    // on, so that slot must not be used for anything else.
    SetWindowLongPtrW(bar.field, GWLP_USERDATA,
                      SetWindowLongPtrW(bar.field, GWLP_WNDPROC,
                                        reinterpret_cast<LONG_PTR>(FindFieldProc)));
    bar.count = child(L"STATIC", L"", SS_RIGHT | SS_CENTERIMAGE, 212, 60, kFindCount);
    child(L"BUTTON", L"\x25B2", BS_PUSHBUTTON, 278, 26, kFindPrevious);
    child(L"BUTTON", L"\x25BC", BS_PUSHBUTTON, 306, 26, kFindNext);
    child(L"BUTTON", L"\x00D7", BS_PUSHBUTTON, 338, 26, kFindClose);
  }
  PlaceFindBar(w);
  // SW_SHOWNA shows the bar without activating it; the keyboard focus is given to the field
  // explicitly.
  ShowWindow(bar.bar, SW_SHOWNA);
  SetFocus(bar.field);
  // The old query is selected whole, so typing replaces it while Enter can still reuse it.
  SendMessageW(bar.field, EM_SETSEL, 0, -1);
  Event("{\"event\":\"findBar\",\"window\":" + std::to_string(w.id) + ",\"shown\":true}");
  // A query left in the field is searched again in the page shown now.
  if (GetWindowTextLengthW(bar.field) > 0) FindInPage(w.id, 0);
}

void IxoStandInFramework::PlaceFindBar(const WindowModel& w) {
  auto it = find_bars_.find(w.id);
  if (it == find_bars_.end() || !it->second.bar || !w.page) return;
  RECT rc{};
  GetClientRect(w.page, &rc);
  // The bar keeps 16 pixels from the right edge: a page 1000 wide gives x = 1000 - 372 - 16 = 612.
  // A page narrower than 388 puts it at 0 rather than at a negative position.
  const int x = std::max(0, static_cast<int>(rc.right) - kFindBarWidth - 16);
  // HWND_TOP keeps the bar above the page's other child windows. Visibility is not changed, so a
  // resize also moves a hidden bar without revealing it.
  SetWindowPos(it->second.bar, HWND_TOP, x, 0, kFindBarWidth, kFindBarHeight, SWP_NOACTIVATE);
}

void IxoStandInFramework::CloseFindBar(WindowId window) {
  auto it = find_bars_.find(window);
  // Closing a bar that is already hidden does nothing, so the shown:false event is not repeated.
  if (it == find_bars_.end() || !it->second.bar || !IsWindowVisible(it->second.bar)) return;
  FindBarModel& bar = it->second;
  ShowWindow(bar.bar, SW_HIDE);
  // An answer still on its way now carries an old number and is dropped, so it cannot put counts
  // back after the reset below.
  ++bar.generation;
  // The page searched last is cleaned up, which need not be the active tab now. The script's third
  // argument, true, selects its closing branch, and the empty callback ignores the answer.
  if (bar.tab && chromium_ && chromium_->HasPage(bar.tab))
    chromium_->Evaluate(bar.tab, std::string(kFindScript) + "('', 0, true)", {});
  bar.matches = 0;
  bar.active = 0;
  Event("{\"event\":\"findBar\",\"window\":" + std::to_string(window) + ",\"shown\":false}");
  // The focus was in the bar that has just been hidden; giving it to the page lets keys such as
  // F11 and Esc reach PageToolMessage.
  if (WindowModel* w = Find(window); w && w->page) SetFocus(w->page);
}

void IxoStandInFramework::FindInPage(WindowId window, int step) {
  auto it = find_bars_.find(window);
  const TabId tab = ActivePageTab(window);
  // Both a field to read and an active page tab are needed; otherwise the earlier result stays as
  // it is.
  if (it == find_bars_.end() || !it->second.field || !tab) return;
  FindBarModel& bar = it->second;
  const std::string query = Utf8Of(WindowText(bar.field));
  // Another page than the one searched last starts from its first match.
  if (bar.tab != tab || query != bar.query) step = 0;
  // Tab and query are remembered as the basis for the next step, and CloseFindBar uses the tab to
  // find the page whose marks it must clear.
  bar.tab = tab;
  bar.query = query;
  // Typing "ca" and then "cat" sends two searches. If the answer for "ca" comes after the second
  // was sent, its number no longer matches and it is ignored.
  const uint64_t generation = ++bar.generation;
  // The script is a function expression, so appending its arguments calls it, as in ("cat", 1,
  // false). JsonQuote turns the query into a string literal, so quotes or backslashes in it stay
  // text. Stepping wraps round: with three matches, -1 from the first gives (0 - 1 + 3) % 3 = 2,
  // the last. Matches do not overlap, so "aa" is found twice in "aaaa".
  const std::string call = std::string(kFindScript) + "(" + JsonQuote(query) + ", " +
                           std::to_string(step) + ", false)";
  // The callback captures ids and looks the bar up again, because the entry may have gone by the
  // time the page answers.
  chromium_->Evaluate(tab, call, [this, window, generation](bool ok, const std::string& value) {
    auto found = find_bars_.find(window);
    if (found == find_bars_.end() || found->second.generation != generation) return;
    FindBarModel& b = found->second;
    // When answered equals generation, the counts belong to the latest search; until then they are
    // those of an earlier one.
    b.answered = generation;
    b.matches = 0;
    b.active = 0;
    // A failed call or an answer that is not a JSON object leaves both counts at 0, so the bar
    // shows no stale numbers.
    auto parsed = ok ? ixo_client::ParseJson(value, 0, 4) : std::nullopt;
    if (const base::DictValue* answer = parsed ? parsed->GetIfDict() : nullptr) {
      b.matches = answer->FindInt("matches").value_or(0);
      b.active = answer->FindInt("active").value_or(0);
    }
    // The second of seven matches reads "2/7", a query without matches "0/0", and an empty query
    // shows nothing.
    const std::wstring text =
        b.query.empty() ? std::wstring()
                        : std::to_wstring(b.active) + L"/" + std::to_wstring(b.matches);
    SetWindowTextW(b.count, text.c_str());
    Event("{\"event\":\"find\",\"window\":" + std::to_string(window) +
          ",\"query\":" + JsonQuote(b.query) + ",\"matches\":" + std::to_string(b.matches) +
          ",\"active\":" + std::to_string(b.active) + "}");
  });
}

LRESULT CALLBACK IxoStandInFramework::FindBarProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  auto* self = reinterpret_cast<IxoStandInFramework*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  const WindowId window =
      static_cast<WindowId>(reinterpret_cast<INT_PTR>(GetPropW(hwnd, L"IxoWindowId")));
  // Notifications from the child controls arrive here with the control id in the low word and the
  // notification code in the high word.
  if (self && msg == WM_COMMAND) {
    const int id = LOWORD(wp);
    const int code = HIWORD(wp);
    // EN_CHANGE arrives for each edit of the text, so the search runs while the user types and
    // starts again from the first match.
    if (id == kFindField && code == EN_CHANGE) self->FindInPage(window, 0);
    if (code == BN_CLICKED && id == kFindPrevious) self->FindInPage(window, -1);
    if (code == BN_CLICKED && id == kFindNext) self->FindInPage(window, 1);
    if (code == BN_CLICKED && id == kFindClose) self->CloseFindBar(window);
    // The field keeps the keys after a button press.
    if (code == BN_CLICKED && id != kFindClose) {
      if (auto it = self->find_bars_.find(window); it != self->find_bars_.end())
        SetFocus(it->second.field);
    }
    return 0;
  }
  // The count is a STATIC control, which asks its parent for its colours. A transparent text
  // background and the bar's own brush make it blend in; the brush belongs to the system and must
  // not be deleted.
  if (msg == WM_CTLCOLORSTATIC) {
    SetBkMode(reinterpret_cast<HDC>(wp), TRANSPARENT);
    return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
  }
  // WM_NCDESTROY is the last message the bar gets, and a window property has to be removed before
  // its window is gone. The message still goes on to DefWindowProcW.
  if (msg == WM_NCDESTROY) RemovePropW(hwnd, L"IxoWindowId");
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// Enter goes to the next match, Shift+Enter to the previous one, Esc closes.
LRESULT CALLBACK IxoStandInFramework::FindFieldProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  // This is the EDIT's own procedure, saved by ShowFindBar; whatever is not handled here must go
  // to it through CallWindowProcW.
  const auto base = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  HWND bar = GetParent(hwnd);
  auto* self = reinterpret_cast<IxoStandInFramework*>(GetWindowLongPtrW(bar, GWLP_USERDATA));
  const WindowId window =
      static_cast<WindowId>(reinterpret_cast<INT_PTR>(GetPropW(bar, L"IxoWindowId")));
  if (self && msg == WM_KEYDOWN && wp == VK_RETURN) {
    // A negative GetKeyState means the key is down. If the query or the tab has changed since the
    // last search, FindInPage ignores this step and starts anew.
    self->FindInPage(window, GetKeyState(VK_SHIFT) < 0 ? -1 : 1);
    return 0;
  }
  if (self && msg == WM_KEYDOWN && wp == VK_ESCAPE) {
    self->CloseFindBar(window);
    return 0;
  }
  // A single-line EDIT has no select-all key of its own.
  if (msg == WM_KEYDOWN && wp == 'A' && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0) {
    // The condition requires Alt to be up because AltGr is reported as Ctrl+Alt, and such a
    // combination must still be able to type its character.
    SendMessageW(hwnd, EM_SETSEL, 0, -1);
    return 0;
  }
  // The key press is translated to a character message even though its WM_KEYDOWN was handled: 27
  // comes from Esc and 1 from Ctrl+A.
  if (msg == WM_CHAR && (wp == L'\r' || wp == 27 || wp == 1)) return 0;  // no beep
  // Asking for all keys keeps a dialog-style message loop from taking Enter and Esc before this
  // procedure sees them.
  if (msg == WM_GETDLGCODE) return DLGC_WANTALLKEYS | CallWindowProcW(base, hwnd, msg, wp, lp);
  return CallWindowProcW(base, hwnd, msg, wp, lp);
}

// --- Zoom ----------------------------------------------------------------------------

double IxoStandInFramework::page_zoom(WindowId window) {
  // A window without an active page tab counts as being at 100%.
  const TabId tab = ActivePageTab(window);
  return tab ? chromium_->Zoom(tab) : 1.0;
}

// The sign of step gives the direction, one level at a time, and 0 returns to 100%.
void IxoStandInFramework::StepZoom(WindowId window, int step) {
  WindowModel* w = Find(window);
  const TabId tab = ActivePageTab(window);
  if (!w || !tab) return;
  const double now = chromium_->Zoom(tab);
  double next = 1.0;
  if (step > 0) {
    // At the highest level the loop finds nothing larger and the zoom stays put, but the event and
    // the indicator still follow.
    next = now;
    // The table must stay in ascending order, since the first larger level is taken: 1.1 goes to
    // 1.25, and so does a value between levels such as 1.2. The small tolerance keeps a rounded
    // 1/3 from counting as below its own level.
    for (double level : kZoomLevels)
      if (level > now + 1e-6) {
        next = level;
        break;
      }
  } else if (step < 0) {
    next = now;
    // This loop runs through the whole table and keeps the last level below the present zoom,
    // which is the nearest one: 1.25 goes to 1.1.
    for (double level : kZoomLevels)
      if (level < now - 1e-6) next = level;
  }
  chromium_->SetZoom(tab, next);
  // The percentage is rounded, so 1/3 is reported as 33 and 2/3 as 67.
  Event("{\"event\":\"zoom\",\"window\":" + std::to_string(window) + ",\"tab\":" +
        std::to_string(tab) + ",\"percent\":" + std::to_string(std::lround(next * 100)) + "}");
  // The indicator shows the new level for a moment.
  zoom_shown_until_[window] = GetTickCount64() + kZoomShownMs;
  if (w->page) {
    // Setting a timer with the same id restarts it, so quick steps extend the display. It fires 50
    // ms after the deadline, when the repaint no longer draws the box.
    SetTimer(w->page, kZoomTimer, static_cast<UINT>(kZoomShownMs + 50), nullptr);
    InvalidateRect(w->page, nullptr, FALSE);
  }
}

void IxoStandInFramework::PaintPageTools(HWND page, HDC dc, const RECT& rc) {
  const WindowId window = WindowOfPageWindow(page);
  auto shown = zoom_shown_until_.find(window);
  // The deadline is checked here as well, so a repaint that comes before the timer message does
  // not show an expired indicator.
  if (shown == zoom_shown_until_.end() || GetTickCount64() >= shown->second) return;
  // The zoom is read when painting, so the text follows the tab that is active now.
  const std::wstring text = L"Zoom: " + std::to_wstring(std::lround(page_zoom(window) * 100)) + L"%";
  // The font must be selected before the text is measured, or the box would be sized for another
  // face.
  HGDIOBJ old_font = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
  SIZE size{};
  // The box adds 16 pixels on the left and right and 10 above and below: text of 80 by 16 gives a
  // box of 112 by 36.
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  // Below the find bar's place, at the page's top right.
  RECT box{rc.right - 16 - size.cx - 32, rc.top + kFindBarHeight + 8, rc.right - 16,
           rc.top + kFindBarHeight + 8 + size.cy + 20};
  HBRUSH fill = CreateSolidBrush(RGB(255, 255, 255));
  HPEN pen = CreatePen(PS_SOLID, 1, RGB(160, 160, 160));
  HGDIOBJ old_brush = SelectObject(dc, fill);
  HGDIOBJ old_pen = SelectObject(dc, pen);
  RoundRect(dc, box.left, box.top, box.right, box.bottom, 8, 8);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(32, 32, 32));
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &box,
            DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  // The former objects go back into the DC first, because a pen or brush must not be deleted while
  // it is selected. The font is a stock object and needs no deletion.
  SelectObject(dc, old_pen);
  SelectObject(dc, old_brush);
  SelectObject(dc, old_font);
  DeleteObject(pen);
  DeleteObject(fill);
}

// --- Page window messages --------------------------------------------------------------

bool IxoStandInFramework::PageToolMessage(HWND page, UINT msg, WPARAM wp, LPARAM lp) {
  // True tells the caller that the message has been dealt with; false leaves it to the page
  // window's normal handling.
  const WindowId window = WindowOfPageWindow(page);
  if (msg == WM_TIMER && wp == kZoomTimer) {
    // A window timer repeats until it is killed. Once the entry is erased, the repaint removes the
    // indicator from the page.
    KillTimer(page, kZoomTimer);
    zoom_shown_until_.erase(window);
    InvalidateRect(page, nullptr, FALSE);
    return true;
  }
  if (msg == WM_SIZE) {
    // The bar is placed from the right edge, so it must follow a change of width. The result stays
    // false, since the page has its own work to do on a resize.
    if (const WindowModel* w = FindWindow(window)) PlaceFindBar(*w);
    return false;
  }
  if (msg != WM_KEYDOWN) return false;
  if (wp == VK_F11 && ActivePageTab(window)) {
    SetPageFullscreen(window, !page_fullscreen(window));
    return true;
  }
  // Esc is taken only in full screen; otherwise it goes on to the page, which may have a use for
  // it.
  if (wp == VK_ESCAPE && page_fullscreen(window)) {
    SetPageFullscreen(window, false);
    return true;
  }
  return false;
}

// --- Full screen -----------------------------------------------------------------------

// The window fills its monitor and the page fills the window, with no browser
// chrome, as the engine's full screen does; the host does the placing.
void IxoStandInFramework::SetPageFullscreen(WindowId window, bool fullscreen) {
  WindowModel* w = Find(window);
  // Asking for the state the window already has does nothing, so the delegate and the event see
  // real changes alone.
  if (!w || !delegate_ || fullscreen == page_fullscreen(window)) return;
  bool hosted = false;
  if (fullscreen) {
    // The monitor is chosen by the outermost window, since the engine's own top window may be a
    // child of the host's.
    HWND near_to = w->top ? GetAncestor(w->top, GA_ROOT) : nullptr;
    MONITORINFO info{sizeof(info)};
    GetMonitorInfoW(MonitorFromWindow(near_to, MONITOR_DEFAULTTONEAREST), &info);
    // rcMonitor covers the taskbar's area too, unlike the work area used for dialogs. A monitor
    // from 1920 to 3840 and 0 to 1080 is passed as position 1920,0 and size 1920 by 1080.
    const RECT& m = info.rcMonitor;
    // The state is recorded before the delegate is called, so code that it calls back into already
    // sees the new one.
    fullscreen_.insert(window);
    delegate_->OnWindowFullscreenChanged(window, 1, m.left, m.top, m.right - m.left,
                                         m.bottom - m.top, &hosted);
    delegate_->OnWindowValue15(window, 1);
  } else {
    // Leaving undoes the steps with the two notifications in reverse order; the rectangle is all
    // zeros because no placement is asked for.
    fullscreen_.erase(window);
    delegate_->OnWindowValue15(window, 0);
    delegate_->OnWindowFullscreenChanged(window, 0, 0, 0, 0, 0, &hosted);
  }
  Event("{\"event\":\"fullscreen\",\"window\":" + std::to_string(window) +
        ",\"fullscreen\":" + (fullscreen ? "true" : "false") +
        ",\"hosted\":" + (hosted ? "true" : "false") + "}");
  if (w->page) SetFocus(w->page);
}

// --- Print, save, source, DevTools -------------------------------------------------------

// Asks where to save, then writes the page there: printed to PDF, or as a web
// page archive (MHTML) or its HTML alone, as the chosen type says.
void IxoStandInFramework::SavePage(WindowId window, TabId tab, bool pdf) {
  // This runs deferred, so the window, the tab and its page are looked up again; if one has gone,
  // nothing happens.
  WindowModel* w = Find(window);
  const TabModel* t = w ? FindTab(*w, tab) : nullptr;
  if (!t || !chromium_ || !chromium_->HasPage(tab)) return;
  wchar_t path[MAX_PATH] = {};
  const std::wstring name = FileNameOf(t->title, pdf ? L".pdf" : L".mhtml");
  // lstrcpynW cuts the name to the buffer's size and terminates it. The same buffer receives the
  // path the user chooses.
  lstrcpynW(path, name.c_str(), MAX_PATH);
  // The dialog runs its own message loop and keeps a pointer to this text, so a local copy guards
  // it against changes to download_dir_ meanwhile.
  const std::wstring folder = download_dir_;
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = w->top ? GetAncestor(w->top, GA_ROOT) : nullptr;
  // Each filter is a label and a pattern, both ended by a null character; the literal's own
  // terminator supplies the extra one that closes the list.
  dialog.lpstrFilter = pdf ? L"PDF\0*.pdf\0"
                           : L"Webpage, Single File\0*.mhtml\0Webpage, HTML Only\0*.html;*.htm\0";
  dialog.lpstrFile = path;
  dialog.nMaxFile = MAX_PATH;
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = pdf ? L"Print to PDF" : L"Save Page As";
  dialog.lpstrDefExt = pdf ? L"pdf" : L"mhtml";
  // OFN_NOCHANGEDIR keeps the process's current directory as it was. The hook is called only with
  // OFN_ENABLEHOOK, and a hooked dialog stays resizable only with OFN_ENABLESIZING.
  dialog.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER |
                 OFN_ENABLEHOOK | OFN_ENABLESIZING;
  dialog.lpfnHook = CenterOnOwner;
  const std::string kind = pdf ? "pdf" : "page";
  if (!GetSaveFileNameW(&dialog)) {
    Event("{\"event\":\"pageSave\",\"kind\":\"" + kind + "\",\"state\":\"cancelled\"}");
    return;
  }
  const std::wstring target = path;
  std::wstring lower = target;
  for (wchar_t& c : lower) c = static_cast<wchar_t>(towlower(c));
  // The final name decides the format, not the filter picked: "Page.HTM" is saved as HTML, and
  // another extension gives MHTML. The lower-case copy serves this test, while the file keeps the
  // spelling the user gave.
  const bool html_only = !pdf && (lower.ends_with(L".html") || lower.ends_with(L".htm"));
  // The lambda holds copies of the path and the kind, because the page's answer may come after
  // SavePage has returned. When ok is false, bytes holds the reason, which is reported as "why"
  // instead of being written.
  auto write = [this, target, kind](bool ok, const std::string& bytes) {
    const bool written = ok && WriteWholeFile(target, bytes);
    Event("{\"event\":\"pageSave\",\"kind\":\"" + kind + "\",\"state\":\"" +
          (written ? "saved" : "failed") + "\",\"path\":" + JsonQuote(Utf8Of(target)) +
          ",\"bytes\":" + std::to_string(written ? bytes.size() : 0) +
          (ok ? std::string() : ",\"why\":" + JsonQuote(bytes)) + "}");
  };
  // The DevTools protocol returns a PDF as base64 and an MHTML snapshot as plain text, hence the
  // different flags in the two PageText calls.
  if (pdf) {
    chromium_->PageText(tab, "Page.printToPDF", "{\"printBackground\":true}", "data",
                        /*base64=*/true, write);
  } else if (html_only) {
    // The result arrives as a JSON string and must be parsed, or the file would contain quotes and
    // escapes.
    chromium_->Evaluate(tab, "document.documentElement.outerHTML",
                        [write](bool ok, const std::string& value) {
                          auto parsed = ok ? ixo_client::ParseJson(value, 0, 4) : std::nullopt;
                          const std::string* html = parsed ? parsed->GetIfString() : nullptr;
                          // outerHTML of the root element does not include the doctype, so one is
                          // put in front. If no string came back, value is passed on as the reason
                          // for the failure.
                          write(html != nullptr, html ? "<!DOCTYPE html>\n" + *html : value);
                        });
  } else {
    chromium_->PageText(tab, "Page.captureSnapshot", "{\"format\":\"mhtml\"}", "data",
                        /*base64=*/false, write);
  }
}

void IxoStandInFramework::OpenFileFromDialog(WindowId window) {
  WindowModel* w = Find(window);
  if (!w || !chromium_) return;
  wchar_t path[MAX_PATH] = {};
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = w->top ? GetAncestor(w->top, GA_ROOT) : nullptr;
  dialog.lpstrFilter =
      L"All Files\0*.*\0Web Pages\0*.htm;*.html;*.mhtml;*.xhtml\0Text Files\0*.txt\0"
      L"Images\0*.png;*.jpg;*.jpeg;*.gif;*.svg;*.webp\0PDF Files\0*.pdf\0";
  dialog.lpstrFile = path;
  dialog.nMaxFile = MAX_PATH;
  // As in SavePage, the copy must outlive the dialog, which keeps a pointer to its text.
  const std::wstring folder = download_dir_;
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrTitle = L"Open File";
  dialog.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR | OFN_EXPLORER |
                 OFN_ENABLEHOOK | OFN_ENABLESIZING;
  dialog.lpfnHook = CenterOnOwner;
  if (!GetOpenFileNameW(&dialog)) {
    Event("{\"event\":\"fileOpen\",\"state\":\"cancelled\"}");
    return;
  }
  // The dialog's loop may have outlived the window.
  w = Find(window);
  // The path chosen in the dialog is turned into the host's form, from which the URL is built. An
  // empty result is reported as a failure, as is a window that has closed.
  const std::string host = HostPath(path);
  if (!w || host.empty()) {
    Event("{\"event\":\"fileOpen\",\"state\":\"failed\",\"path\":" +
          JsonQuote(Utf8Of(path)) + "}");
    return;
  }
  std::string url = "file://";
  for (const unsigned char c : host) {
    if (std::isalnum(c) || std::strchr("/-._~!$&'()*+,;=:@", c)) {
      url += static_cast<char>(c);
    } else {
      // Four characters hold the percent sign, two hex digits and the terminator.
      char escaped[4];
      std::snprintf(escaped, sizeof(escaped), "%%%02X", c);
      url += escaped;
    }
  }
  OpenTabBeside(*w, url);
  Event("{\"event\":\"fileOpen\",\"state\":\"opened\",\"url\":" + JsonQuote(url) + "}");
}

void IxoStandInFramework::OpenTabBeside(WindowModel& w, const std::string& url) {
  // The position is taken before AddTab, which may change which tab is active.
  const size_t at = std::min(w.active, w.tabs.size() - 1);
  const TabId added = AddTab(w, url, url);
  auto it = std::find_if(w.tabs.begin(), w.tabs.end(),
                         [added](const TabModel& m) { return m.id == added; });
  if (it != w.tabs.end() && at + 1 < w.tabs.size() - 1) {
    // The model is copied first, because erasing it destroys the element and invalidates the
    // iterator. With four tabs and the second active, at is 1; the new tab makes five, 2 < 4
    // holds, and it moves to index 2. If the active tab was the last one, the new tab already
    // follows it and nothing moves.
    TabModel moved = *it;
    w.tabs.erase(it);
    w.tabs.insert(w.tabs.begin() + static_cast<std::ptrdiff_t>(at + 1), moved);
    w.active = at + 1;
  }
  // The change is announced after the move, so listeners see the final order.
  Changed(w, 1);
}

// The page's source opens in a tab after it, as the browser's view-source page.
void IxoStandInFramework::OpenPageSource(WindowId window, TabId tab) {
  WindowModel* w = Find(window);
  const TabModel* t = w ? FindTab(*w, tab) : nullptr;
  if (!t) return;
  // A source page opens its own address again rather than gaining a second prefix. The conditional
  // yields a temporary string, so the URL stays valid while OpenTabBeside changes the tab list
  // that t points into.
  OpenTabBeside(*w, t->url.starts_with("view-source:") ? t->url : "view-source:" + t->url);
}

// The browser's own DevTools front-end for the page opens in a tab after it
// (there is no docked DevTools window here), at the console for that command.
void IxoStandInFramework::OpenDevTools(WindowId window, TabId tab, int32_t command) {
  WindowModel* w = Find(window);
  // The target is the browser's own id for the page; without one there is nothing for the
  // front-end to attach to, and the command is refused.
  const std::string target = tab && chromium_ ? chromium_->TargetOf(tab) : std::string();
  if (!w || target.empty()) return Refused("OpenDevTools");
  // The bridge is started by the first DevTools command and kept, so later ones reuse it for other
  // pages.
  if (!devtools_bridge_) {
    const std::string& configured = options_.chromium_address;
    // Text before the first "@" is the secret and the rest is host and port; without an "@" the
    // whole setting is host and port.
    const size_t at = configured.find('@');
    const std::string secret = at == std::string::npos ? std::string() : configured.substr(0, at);
    std::string host;
    uint16_t port = 0;
    // This message is reported when the address cannot be split, since SplitHostPort is not given
    // the error string; Start is, and may replace it.
    std::string error = "no DevTools address";
    // The bridge stays local until it has started. After a failure devtools_bridge_ is still null,
    // so the next command tries again.
    auto bridge = std::make_unique<DevToolsFrontEndBridge>();
    if (!SplitHostPort(at == std::string::npos ? configured : configured.substr(at + 1), &host,
                       &port) ||
        !bridge->Start(host, port, secret, &error)) {
      Event("{\"event\":\"devtools\",\"window\":" + std::to_string(window) +
            ",\"why\":" + JsonQuote(error) + "}");
      return Refused("OpenDevTools");
    }
    devtools_bridge_ = std::move(bridge);
  }
  // The front-end gets the bridge's WebSocket address for this page in its ws parameter, so its
  // traffic goes through the bridge.
  std::string url = "devtools://devtools/bundled/inspector.html?ws=" +
                    devtools_bridge_->WebSocketAddressFor(target);
  if (command == kCommandDevToolsConsole) url += "&panel=console";
  OpenTabBeside(*w, url);
}

}  // namespace ixo_engine
