/*
 * Shows a modal dialog built from an IxoPromptSpec: a title, an optional message, one kind of body
 * and a row of buttons. Create makes the window, measures the text, lays everything out with
 * ComputePromptLayout and creates the controls. RunModal then disables the owner, covers it with a
 * dark scrim and runs a message loop until Finish records the answer. The scrim is a window of its
 * own: a subclass on the owner keeps it aligned, and KeepScrimUnder keeps it below the prompt.
 * When the spec requires genuine input, the loop notes which control real input is aimed at, and
 * HandleCommand accepts the first button only on that evidence.
 */
#include "ixo_prompt.h"

#include "ixo_frame_style.h"
#include "ixo_i18n.h"
#include "ixo_layered.h"
#include "ixo_logging.h"
#include "ixo_modal_loop.h"
#include "ixo_shapes.h"
#include "ixo_text_draw.h"
#include "ixo_themed_menu.h"
#include "ixo_window_boundary.h"
#include "ixo_window_subclass.h"

#include <algorithm>

namespace ixo_client {

namespace {

constexpr wchar_t kPromptClass[] = L"IxoPrompt";
constexpr wchar_t kScrimClass[] = L"IxoDialogScrim";
// Out of 255, so about 30 percent black. The see-through scrim and the dimmed picture share it in
// order to look alike.
constexpr BYTE kScrimAlpha = 77;

// Heights in 96-dpi units, which ComputePromptLayout scales. A list gets 32 per row plus 8 for the
// inset of 4 above and below: 3 items give 104, an empty list still gets one row and 40, and
// beyond 8 items it stays at 264 and scrolls. Field rows give 0 here because the layout sizes them
// itself.
int BodyHeight(const IxoPromptSpec& spec) {
  switch (spec.body) {
    case IxoPromptBody::kTextField:
    case IxoPromptBody::kLabel:
      return 32;
    case IxoPromptBody::kCheckbox:
      return 20;
    case IxoPromptBody::kList: {
      const int n = static_cast<int>(spec.listItems.size());
      return n <= 8 ? 32 * std::max(1, n) + 8 : 264;
    }
    default:
      return 0;
  }
}

// Whether `upper` comes before `lower` among the top-level windows.
bool IsAbove(HWND upper, HWND lower) {
  // GW_HWNDPREV steps toward the front, so the walk starts just above `lower` and a window never
  // counts as above itself.
  for (HWND h = GetWindow(lower, GW_HWNDPREV); h; h = GetWindow(h, GW_HWNDPREV)) {
    if (h == upper) return true;
  }
  return false;
}

// Set only on a scrim that shows a picture, and the property owns that bitmap: FollowOwner frees
// the old one when it swaps in another, and ScrimProc frees the last one.
constexpr wchar_t kScrimPictureProperty[] = L"IxoScrimPicture";

// A scrim that cannot be see-through shows a dimmed picture of what it covers.
LRESULT CALLBACK ScrimProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  return CatchAtWindowBoundary(
      "IxoPrompt", message,
      [&]() -> LRESULT {
        // Looked up for each message, since FollowOwner may have replaced the picture since the
        // last one.
        auto picture = static_cast<HBITMAP>(GetPropW(hwnd, kScrimPictureProperty));
        switch (message) {
          case WM_MOUSEACTIVATE:
            // Wine activates a no-activate window on a click, which puts the scrim
            // in front of the prompt where X stacks them, and every later click
            // on the prompt then lands on the scrim.
            return MA_NOACTIVATEANDEAT;
          case WM_ERASEBKGND:
            // Claims the erase, so the black class brush does not flash before the picture is
            // painted. The see-through scrim has no picture and wants that brush.
            if (picture) return 1;
            break;
          case WM_PAINT:
            if (picture) {
              PAINTSTRUCT ps{};
              HDC dc = BeginPaint(hwnd, &ps);
              HDC memory = CreateCompatibleDC(dc);
              HGDIOBJ old = SelectObject(memory, picture);
              // Source and target use the same coordinates, which works because the picture has
              // exactly the size of the scrim's client area.
              BitBlt(dc, ps.rcPaint.left, ps.rcPaint.top, ps.rcPaint.right - ps.rcPaint.left,
                     ps.rcPaint.bottom - ps.rcPaint.top, memory, ps.rcPaint.left, ps.rcPaint.top,
                     SRCCOPY);
              // The bitmap must leave the memory DC, because DeleteObject fails on a bitmap that
              // is still selected into one.
              SelectObject(memory, old);
              DeleteDC(memory);
              EndPaint(hwnd, &ps);
              return 0;
            }
            break;
          // The last message a window receives, so the picture is freed however the scrim came to
          // be destroyed.
          case WM_NCDESTROY:
            if (picture) {
              RemovePropW(hwnd, kScrimPictureProperty);
              DeleteObject(picture);
            }
            break;
          default:
            break;
        }
        return DefWindowProcW(hwnd, message, wparam, lparam);
      },
      [&] { return DefWindowProcW(hwnd, message, wparam, lparam); });
}

// What `owner` itself shows in its client area, darkened as the see-through
// scrim would darken it; null when it cannot be read.
HBITMAP DimmedPictureOf(HWND owner, int width, int height) {
  return TintedPictureOf(owner, RECT{0, 0, width, height}, RGB(0, 0, 0), kScrimAlpha);
}

bool RegisterScrimClass() {
  // Registered once per process, and the outcome is remembered, failure included. A class that
  // already exists counts as success.
  static const bool registered = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = ScrimProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    // The black that the layered alpha then makes see-through.
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    wc.lpszClassName = kScrimClass;
    return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
  }();
  return registered;
}

// Ctrl+A pressed in one of the prompt's text fields.
bool IsSelectAllChord(const MSG& msg) {
  // A negative GetKeyState means the key is down. Alt is ruled out because AltGr arrives as
  // Ctrl+Alt on many keyboard layouts, where AltGr+A may type a character.
  if (msg.message != WM_KEYDOWN || msg.wParam != 'A' || GetKeyState(VK_CONTROL) >= 0 ||
      GetKeyState(VK_MENU) < 0) {
    return false;
  }
  // A class name too long for the buffer is cut to 15 characters, which still cannot equal "Edit".
  // The comparison ignores case.
  wchar_t name[16] = {};
  return GetClassNameW(msg.hwnd, name, 16) > 0 && lstrcmpiW(name, L"Edit") == 0;
}

// The owner's client area in screen coordinates; false when it cannot be read.
bool ClientAreaOnScreen(HWND owner, RECT* area) {
  RECT client{};
  if (!GetClientRect(owner, &client)) return false;
  POINT origin{0, 0};
  if (!ClientToScreen(owner, &origin)) return false;
  *area = RECT{origin.x, origin.y, origin.x + client.right - client.left,
               origin.y + client.bottom - client.top};
  return true;
}

// Puts the scrim back over the owner's client area after the owner moved or
// changed size under the prompt; a scrim left where the owner was would dim
// whatever lies there now, and a picture scrim would show the window twice.
void FollowOwner(HWND owner, HWND scrim) {
  RECT area{};
  RECT now{};
  // Nothing to do for a minimised owner or when the place already matches. The scrim is a
  // borderless popup, so its window rectangle can be compared directly with the owner's client
  // area.
  if (!IsWindow(scrim) || IsIconic(owner) || !ClientAreaOnScreen(owner, &area) ||
      !GetWindowRect(scrim, &now) || EqualRect(&now, &area)) {
    return;
  }
  // A pure move keeps the picture; only a new size makes it wrong.
  const bool resized = now.right - now.left != area.right - area.left ||
                       now.bottom - now.top != area.bottom - area.top;
  if (resized && GetPropW(scrim, kScrimPictureProperty)) {
    // The owner laid itself out anew: the picture is taken again at its size.
    HBITMAP picture =
        DimmedPictureOf(owner, area.right - area.left, area.bottom - area.top);
    // The old picture no longer fits, so the scrim is hidden rather than shown with it. The
    // property keeps the old bitmap, which is freed with the window.
    if (!picture) {
      ShowWindow(scrim, SW_HIDE);
      return;
    }
    // Freed before SetPropW overwrites the property, which holds the only handle to it.
    DeleteObject(static_cast<HBITMAP>(GetPropW(scrim, kScrimPictureProperty)));
    SetPropW(scrim, kScrimPictureProperty, picture);
  }
  // The stacking order is left alone here; KeepScrimUnder looks after it.
  SetWindowPos(scrim, nullptr, area.left, area.top, area.right - area.left,
               area.bottom - area.top, SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(scrim, nullptr, TRUE);
}

// On the owner while its prompt runs; the data is the scrim.
LRESULT CALLBACK ScrimOwnerProc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                DWORD_PTR data) noexcept {
  // The owner handles the message first: its new place is known afterwards.
  const LRESULT result = IxoDefSubclassProc(hwnd, message, wparam, lparam);
  // This message also arrives for pure changes of stacking order, which FollowOwner ignores
  // because the rectangle is unchanged.
  if (message != WM_WINDOWPOSCHANGED) return result;
  return CatchAtWindowBoundary(
      "IxoPrompt", message,
      [&]() -> LRESULT {
        FollowOwner(hwnd, reinterpret_cast<HWND>(data));
        return result;
      },
      [&] { return result; });
}

// The scrim's handle serves as the id, so two prompts over the same owner have separate entries
// and RunModal removes just its own.
UINT_PTR ScrimOwnerSubclassId(HWND scrim) { return reinterpret_cast<UINT_PTR>(scrim); }

// Returns null when there is no owner, when it is minimised, or when a step fails; the prompt then
// runs without a scrim. The scrim is owned by `owner`, so Windows keeps it in front of that
// window.
HWND CreateScrim(HWND owner) {
  RECT area{};
  if (!owner || IsIconic(owner) || !ClientAreaOnScreen(owner, &area) || !RegisterScrimClass()) {
    return nullptr;
  }
  const RECT client{0, 0, area.right - area.left, area.bottom - area.top};
  const POINT origin{area.left, area.top};
  // Without a compositor a see-through top-level window shows opaque black
  // over everything it covers; the scrim is then a dimmed picture instead.
  const bool seeThrough = DesktopComposes();
  HBITMAP picture = nullptr;
  if (!seeThrough) {
    // Taken before the window is created, so a failure leaves nothing to undo.
    picture = DimmedPictureOf(owner, client.right - client.left, client.bottom - client.top);
    if (!picture) return nullptr;
  }
  // WS_EX_NOACTIVATE keeps the scrim from taking the focus from the prompt, and WS_EX_TOOLWINDOW
  // keeps it off the taskbar.
  HWND scrim = CreateWindowExW(WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT |
                                   (seeThrough ? WS_EX_LAYERED : 0),
                               kScrimClass, L"", WS_POPUP, origin.x, origin.y,
                               client.right - client.left, client.bottom - client.top, owner,
                               nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!scrim) {
    // Until the property is set, no window owns the bitmap, so it has to be freed here.
    if (picture) DeleteObject(picture);
    return nullptr;
  }
  if (picture) {
    SetPropW(scrim, kScrimPictureProperty, picture);
  } else {
    // A layered window stays invisible until its attributes are set, so this comes before it is
    // shown.
    SetLayeredWindowAttributes(scrim, 0, kScrimAlpha, LWA_ALPHA);
  }
  ShowWindow(scrim, SW_SHOWNOACTIVATE);
  if (!IxoSetWindowSubclass(owner, &ScrimOwnerProc, ScrimOwnerSubclassId(scrim),
                            reinterpret_cast<DWORD_PTR>(scrim))) {
    LOG(WARNING) << "[IxoPrompt] the scrim cannot follow its owner";
  }
  return scrim;
}

}  // namespace

// Input injected by another application, or of unknown origin, does not qualify.
bool IsGenuineInputOrigin(int origin) { return origin == IMO_HARDWARE || origin == IMO_SYSTEM; }

namespace {

// The windows of this thread of class `name` owned by `owner` or by a window it owns.
std::vector<HWND> OwnedWindowsOfClass(HWND owner, const wchar_t* name) {
  struct Search {
    HWND owner;
    const wchar_t* name;
    std::vector<HWND> found;
  } search{owner, name, {}};
  // The windows are collected first and closed by the callers afterwards, so none is destroyed in
  // the middle of the enumeration. The lambda captures nothing, as a Win32 callback requires, and
  // reaches the search through `param`.
  EnumThreadWindows(
      GetCurrentThreadId(),
      [](HWND window, LPARAM param) -> BOOL {
        auto* s = reinterpret_cast<Search*>(param);
        const HWND by = GetWindow(window, GW_OWNER);
        wchar_t name[32] = {};
        // The root-owner test reaches nested prompts: for a prompt owned by another prompt of the
        // main window, `by` is the outer prompt and its root owner is the main window.
        if (by && (by == s->owner || GetAncestor(by, GA_ROOTOWNER) == s->owner) &&
            GetClassNameW(window, name, 32) > 0 && lstrcmpW(name, s->name) == 0) {
          s->found.push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

}  // namespace

void CancelPromptsOwnedBy(HWND owner) {
  if (!owner) return;
  for (HWND prompt : OwnedWindowsOfClass(owner, kPromptClass)) {
    // Checked again for each one, since closing a prompt can take the windows it owns with it.
    // WM_CLOSE leads to Finish with the cancel index, so RunModal returns as if the person had
    // cancelled.
    if (IsWindow(prompt)) SendMessageW(prompt, WM_CLOSE, 0, 0);
  }
}

void CancelFileDialogsOwnedBy(HWND owner) {
  if (!owner) return;
  // The common file dialogs are the only dialogs of the dialog class the
  // product opens; Cancel ends each one's loop as the person would.
  for (HWND dialog : OwnedWindowsOfClass(owner, L"#32770")) {
    if (IsWindow(dialog)) SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }
}

// Pure arithmetic: `s` scales 96-dpi units, while the measured heights arrive already in pixels.
// At 96 dpi, with no caption, a one-line title, no message and a text field, the title spans 24 to
// 52, the body 68 to 100, the divider lies at 124, the buttons start at 148 and the client area
// ends at 204.
IxoPromptLayout ComputePromptLayout(const IxoPromptSpec& spec, int captionHeight,
                                    int titleHeight, int messageHeight,
                                    const std::function<int(int)>& s) {
  IxoPromptLayout layout;
  const int left = s(24);
  const int right = s(424);
  int y = captionHeight + s(24);
  layout.title = RECT{left, y, right, y + std::max(titleHeight, s(28))};
  int bottom = layout.title.bottom;
  if (!spec.message.empty()) {
    layout.message = RECT{left, bottom + s(12), right, bottom + s(12) + messageHeight};
    bottom = layout.message.bottom;
  }
  if (spec.body == IxoPromptBody::kFieldRows) {
    int top = bottom + s(16);
    for (size_t i = 0; i < spec.fieldRows.size(); ++i) {
      // The first row keeps the 16 gap set above and later rows use 10. Each row is 52 high, a 16
      // label, a gap of 4 and a 32 field, so at 96 dpi rows start 62 apart.
      if (i > 0) top = bottom + s(10);
      IxoPromptLayout::FieldRow row;
      row.firstLabel = RECT{left, top, s(164), top + s(16)};
      row.secondLabel = RECT{s(172), top, right, top + s(16)};
      row.firstField = RECT{left, top + s(20), s(164), top + s(52)};
      row.secondField = RECT{s(172), top + s(20), right, top + s(52)};
      layout.rows.push_back(row);
      bottom = top + s(52);
    }
  } else if (spec.body != IxoPromptBody::kNone) {
    const int top = bottom + s(16);
    layout.body = RECT{left, top, right, top + s(BodyHeight(spec))};
    bottom = layout.body.bottom;
  }
  layout.dividerY = bottom + s(24);
  layout.buttonsTop = layout.dividerY + s(24);
  layout.clientBottom = layout.dividerY + s(80);
  const int n = static_cast<int>(spec.buttons.size());
  if (n > 0) {
    const int gap = s(8);
    const int width = (s(400) - gap * (n - 1)) / n;
    int x = left;
    for (int i = 0; i < n; ++i) {
      // The last button ends at the right margin and so absorbs the rounding. Five buttons at 96
      // dpi are (400 - 32) / 5 = 73 wide, and the last runs from 348 to 424, which is 76.
      const int end = i == n - 1 ? right : x + width;
      layout.buttons.push_back(RECT{x, layout.buttonsTop, end, layout.buttonsTop + s(32)});
      x += width + gap;
    }
  }
  return layout;
}

IxoPrompt::IxoPrompt(HWND owner, IxoPromptSpec&& spec) : owner_(owner), spec_(std::move(spec)) {}

// The window goes first, because its controls still use the fonts and brushes. WM_SETFONT does not
// hand over ownership, so the fonts are deleted here.
IxoPrompt::~IxoPrompt() {
  Destroy();
  if (scrim_ && IsWindow(scrim_)) DestroyWindow(scrim_);
  ReleaseGdi();
  if (titleFont_) DeleteObject(titleFont_);
  if (bodyFont_) DeleteObject(bodyFont_);
  if (listFont_) DeleteObject(listFont_);
}

// The handles are cleared because both OnFrameStyleChanged and the destructor call this, and a
// brush must not be deleted twice.
void IxoPrompt::ReleaseGdi() {
  if (cardBrush_) DeleteObject(cardBrush_);
  if (bandBrush_) DeleteObject(bandBrush_);
  cardBrush_ = nullptr;
  bandBrush_ = nullptr;
}

// Create calls this itself, so the brushes exist before the first paint. cardBrush_ is also what
// the child controls get for their background.
void IxoPrompt::OnFrameStyleChanged() {
  ReleaseGdi();
  cardBrush_ = CreateSolidBrush(frame_style().card);
  bandBrush_ = CreateSolidBrush(frame_style().background);
}

// Null for an index out of range and also for a button whose window could not be created.
HWND IxoPrompt::button(int index) const {
  return index >= 0 && index < static_cast<int>(buttons_.size()) ? buttons_[index] : nullptr;
}

HWND IxoPrompt::field_edit(size_t row, bool second) const {
  if (row >= fieldEdits_.size()) return nullptr;
  return second ? fieldEdits_[row].second : fieldEdits_[row].first;
}

// The edit has no border of its own; Paint draws the frame at `rect` around it. The control is 20
// high, centred and inset by 10 at each side: in a field from 68 to 100 at 96 dpi it starts at (68
// + 100 - 20) / 2 = 74.
HWND IxoPrompt::MakeEdit(const RECT& rect, int id, const std::wstring& text) {
  const int h = Scale(20);
  const int top = (rect.top + rect.bottom - h) / 2;
  HWND edit = CreateWindowExW(0, L"EDIT", text.c_str(),
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                              rect.left + Scale(10), top, rect.right - rect.left - Scale(20), h,
                              Hwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                              GetModuleHandleW(nullptr), nullptr);
  if (edit) {
    SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(bodyFont_), FALSE);
    ApplyControlTheme(edit, frame_style().dark);
  }
  return edit;
}

bool IxoPrompt::Create() {
  // Until genuine input changes it, the spec's own selection is the one that may be confirmed.
  genuineSelection_ = spec_.selectedIndex;
  WindowClassSpec cls;
  cls.className = kPromptClass;
  cls.classStyle = 0;
  cls.cursor = IDC_ARROW;
  IxoFrameOptions options;
  options.captionButtons = 0;
  options.captionHeight = 0;
  options.showIcon = false;
  options.dimWhenInactive = true;
  options.dialogKeys = 0;
  // The 100 by 100 size is provisional. The real height depends on text measured at the window's
  // dpi, which is read once the window exists.
  if (!IxoFramedWindow::Create(cls, WS_EX_DLGMODALFRAME,
                               WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
                               RECT{0, 0, 100, 100}, owner_, spec_.title.c_str(), options)) {
    return false;
  }
  HWND hwnd = Hwnd();
  titleFont_ = CreateDpiFont(dpi(), 20, 600);
  bodyFont_ = CreateDpiFont(dpi(), 14, 400);
  listFont_ = CreateDpiFont(dpi(), 14, 400);
  OnFrameStyleChanged();

  // DT_CALCRECT only measures. The width of 400 is the text column from 24 to 424 in
  // ComputePromptLayout; the two must agree, or the text would wrap differently from the space
  // reserved for it. Empty text takes no height.
  auto measure = [&](HFONT font, const std::wstring& text) {
    if (text.empty()) return 0;
    HDC dc = GetDC(hwnd);
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, Scale(400), 0};
    IxoDrawText(dc, text.c_str(), static_cast<int>(text.size()), &r,
                DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    return static_cast<int>(r.bottom - r.top);
  };
  layout_ = ComputePromptLayout(spec_, CaptionHeight(), measure(titleFont_, spec_.title),
                                measure(bodyFont_, spec_.message),
                                [this](int v) { return Scale(v); });
  // Back to 96-dpi units, to match the plain 448 passed as the width: at 144 dpi a content height
  // of 306 pixels becomes 204.
  const int below = MulDiv(layout_.clientBottom - CaptionHeight(), 96, dpi());
  SIZE size{};
  frame().WindowSizeForClient(&size, 448, below);
  SetWindowPos(hwnd, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);

  const bool dark = frame_style().dark;
  const RECT& body = layout_.body;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  HMENU bodyId = reinterpret_cast<HMENU>(static_cast<INT_PTR>(kPromptBodyId));
  switch (spec_.body) {
    case IxoPromptBody::kTextField:
      bodyControl_ = MakeEdit(body, kPromptBodyId, spec_.text);
      break;
    case IxoPromptBody::kList: {
      // LBS_NOTIFY is what makes the list report selection changes and double clicks to
      // HandleCommand. LBS_NOINTEGRALHEIGHT keeps the list at the size laid out for it.
      DWORD style = WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP | LBS_NOINTEGRALHEIGHT |
                    LBS_NOTIFY;
      // Even when the rows are drawn here, the list must keep its strings, because
      // IsGenuineInputTarget reads them back and compares them with the spec.
      if (!spec_.listRows.empty()) style |= LBS_OWNERDRAWFIXED | LBS_HASSTRINGS;
      // Leaves room for the frame that Paint draws, and accounts for the extra 8 in BodyHeight.
      const int inset = Scale(4);
      bodyControl_ = CreateWindowExW(0, L"LISTBOX", L"", style, body.left + inset,
                                     body.top + inset, body.right - body.left - 2 * inset,
                                     body.bottom - body.top - 2 * inset, hwnd, bodyId, instance,
                                     nullptr);
      if (bodyControl_) {
        SendMessageW(bodyControl_, WM_SETFONT, reinterpret_cast<WPARAM>(listFont_), FALSE);
        SendMessageW(bodyControl_, LB_SETITEMHEIGHT, 0, Scale(32));
        for (const std::wstring& item : spec_.listItems) {
          SendMessageW(bodyControl_, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
        }
        if (spec_.selectedIndex >= 0 &&
            spec_.selectedIndex < static_cast<int>(spec_.listItems.size())) {
          SendMessageW(bodyControl_, LB_SETCURSEL, spec_.selectedIndex, 0);
        }
        ApplyControlTheme(bodyControl_, dark);
      }
      break;
    }
    case IxoPromptBody::kLabel: {
      const int inset = Scale(2);
      bodyControl_ = CreateWindowExW(0, L"STATIC", spec_.label.c_str(),
                                     WS_CHILD | WS_VISIBLE | SS_CENTER | SS_NOPREFIX |
                                         SS_CENTERIMAGE,
                                     body.left + inset, body.top + inset,
                                     body.right - body.left - 2 * inset,
                                     body.bottom - body.top - 2 * inset, hwnd, bodyId, instance,
                                     nullptr);
      if (bodyControl_) {
        SendMessageW(bodyControl_, WM_SETFONT, reinterpret_cast<WPARAM>(bodyFont_), FALSE);
        ApplyControlTheme(bodyControl_, dark);
      }
      break;
    }
    case IxoPromptBody::kCheckbox:
      bodyControl_ = CreateWindowExW(0, L"BUTTON", spec_.checkboxLabel.c_str(),
                                     WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX,
                                     body.left, body.top, body.right - body.left,
                                     body.bottom - body.top, hwnd, bodyId, instance, nullptr);
      if (bodyControl_) {
        SendMessageW(bodyControl_, WM_SETFONT, reinterpret_cast<WPARAM>(bodyFont_), FALSE);
        if (spec_.checked) SendMessageW(bodyControl_, BM_SETCHECK, BST_CHECKED, 0);
        ApplyControlTheme(bodyControl_, dark);
      }
      break;
    case IxoPromptBody::kFieldRows:
      for (size_t i = 0; i < spec_.fieldRows.size(); ++i) {
        const IxoPromptLayout::FieldRow& row = layout_.rows[i];
        // Row i uses the ids kPromptBodyId + 2i and + 2i + 1, so row 0 takes offsets 0 and 1 and
        // row 1 takes 2 and 3.
        HWND first = MakeEdit(row.firstField, kPromptBodyId + 2 * static_cast<int>(i),
                              spec_.fieldRows[i].firstValue);
        HWND second = MakeEdit(row.secondField, kPromptBodyId + 1 + 2 * static_cast<int>(i),
                               spec_.fieldRows[i].secondValue);
        fieldEdits_.emplace_back(first, second);
      }
      // The first field stands for the whole body, so RunModal focuses it and selects its text.
      if (!fieldEdits_.empty()) bodyControl_ = fieldEdits_[0].first;
      break;
    case IxoPromptBody::kNone:
      break;
  }

  for (size_t i = 0; i < spec_.buttons.size(); ++i) {
    const RECT& r = layout_.buttons[i];
    HWND b = CreateWindowExW(0, L"BUTTON", spec_.buttons[i].label.c_str(),
                             WS_CHILD | WS_VISIBLE | WS_TABSTOP, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, hwnd,
                             reinterpret_cast<HMENU>(
                                 static_cast<INT_PTR>(kPromptFirstButtonId + static_cast<int>(i))),
                             instance, nullptr);
    if (b) {
      SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(listFont_), FALSE);
      MakeOwnerDrawButton(b, spec_.buttons[i].style);
    }
    // A failed button is stored as null rather than left out, so an index here still matches
    // spec_.buttons and the command ids.
    buttons_.push_back(b);
  }
  return true;
}

// Fills the card above the divider and the band below it, then draws the text and input frames.
// The controls paint themselves on top, and WS_CLIPCHILDREN keeps these fills out of them.
void IxoPrompt::Paint(HDC dc, const RECT&) {
  RECT client{};
  GetClientRect(Hwnd(), &client);
  const IxoFrameStyle& style = frame_style();
  RECT upper = client;
  upper.bottom = layout_.dividerY;
  RECT lower = client;
  lower.top = layout_.dividerY;
  FillRect(dc, &upper, cardBrush_);
  FillRect(dc, &lower, bandBrush_);
  RECT line{client.left, layout_.dividerY, client.right, layout_.dividerY + 1};
  FillSolidRect(dc, &line, style.divider);

  SetBkMode(dc, TRANSPARENT);
  HGDIOBJ old = SelectObject(dc, titleFont_);
  SetTextColor(dc, style.title);
  RECT title = layout_.title;
  // A title taller than the 28 minimum was measured as wrapped, so it is drawn wrapped. Otherwise
  // it is a single line centred in that minimum height.
  const UINT titleFormat = (title.bottom - title.top) > Scale(28)
                               ? DT_NOPREFIX | DT_WORDBREAK
                               : DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
  IxoDrawText(dc, spec_.title.c_str(), static_cast<int>(spec_.title.size()), &title, titleFormat);
  SelectObject(dc, bodyFont_);
  if (!spec_.message.empty()) {
    SetTextColor(dc, style.text);
    RECT message = layout_.message;
    IxoDrawText(dc, spec_.message.c_str(), static_cast<int>(spec_.message.size()), &message,
                DT_NOPREFIX | DT_WORDBREAK);
  }
  if (spec_.body == IxoPromptBody::kFieldRows) {
    SetTextColor(dc, style.textSecondary);
    for (size_t i = 0; i < layout_.rows.size(); ++i) {
      const IxoPromptLayout::FieldRow& row = layout_.rows[i];
      RECT a = row.firstLabel;
      RECT b = row.secondLabel;
      const UINT f = DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER;
      IxoDrawText(dc, spec_.fieldRows[i].firstLabel.c_str(), -1, &a, f);
      IxoDrawText(dc, spec_.fieldRows[i].secondLabel.c_str(), -1, &b, f);
      DrawInputFrame(dc, row.firstField, style, dpi());
      DrawInputFrame(dc, row.secondField, style, dpi());
    }
  } else if (spec_.body != IxoPromptBody::kNone && spec_.body != IxoPromptBody::kCheckbox) {
    DrawInputFrame(dc, layout_.body, style, dpi());
  }
  SelectObject(dc, old);
}

bool IxoPrompt::DrawListRow(const DRAWITEMSTRUCT* draw) {
  const IxoFrameStyle& style = frame_style();
  HDC dc = draw->hDC;
  RECT rc = draw->rcItem;
  FillRect(dc, &rc, cardBrush_);
  // An item id of -1 is what an empty list box sends when it has the focus; the background fill is
  // then all there is to draw.
  if (draw->itemID == static_cast<UINT>(-1) || draw->itemID >= spec_.listRows.size()) return true;
  const IxoPromptListRow& row = spec_.listRows[draw->itemID];
  if (draw->itemState & ODS_SELECTED) {
    RECT fill{rc.left + Scale(2), rc.top, rc.right - Scale(2), rc.bottom};
    FillRoundRect(dc, &fill, Scale(4), BlendColor(style.accent, style.card, 46));
  }
  if (row.separatorBefore && draw->itemID != 0) {
    RECT line{rc.left + Scale(6), rc.top, rc.right - Scale(6), rc.top + 1};
    FillSolidRect(dc, &line, style.divider);
  }
  HGDIOBJ old = SelectObject(dc, listFont_);
  SetBkMode(dc, TRANSPARENT);
  int statusWidth = 0;
  if (row.current) {
    const wchar_t* status = I18nString("sidebar.spaceChooser.currentStatus");
    RECT measure{0, 0, 0, 0};
    // The status is measured first because the label has to stop short of it. At 96 dpi, with the
    // row's right edge at 392 and a status 50 wide, the label ends at 392 - 8 - 50 - 12 = 322.
    DrawTextW(dc, status, -1, &measure, DT_NOPREFIX | DT_CALCRECT | DT_SINGLELINE);
    statusWidth = measure.right - measure.left;
    RECT area = rc;
    area.right -= Scale(8);
    SetTextColor(dc, style.textSecondary);
    IxoDrawText(dc, status, -1, &area, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | DT_RIGHT);
  }
  RECT label{rc.left + Scale(8), rc.top,
             rc.right - Scale(8) - statusWidth - (row.current ? Scale(12) : 0), rc.bottom};
  SetTextColor(dc, style.text);
  IxoDrawText(dc, row.label.c_str(), static_cast<int>(row.label.size()), &label,
              DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
  SelectObject(dc, old);
  if ((draw->itemState & ODS_FOCUS) && (draw->itemState & ODS_SELECTED)) DrawFocusRect(dc, &rc);
  return true;
}

// Only records the answer; RunModal hides the window and the destructor destroys it. The empty
// message is needed because GetMessageW handles sent messages, such as the WM_CLOSE from
// CancelPromptsOwnedBy, without returning, so the loop would not look at done_ until something
// else was posted.
void IxoPrompt::Finish(int result) {
  result_ = result;
  done_ = true;
  if (Hwnd()) PostMessageW(Hwnd(), WM_NULL, 0, 0);
}

// A default-button answer (IDOK, or the default id that Enter presses) that
// would choose the gated first button counts only while a genuine Enter on
// one of our controls is being dispatched, under the same test as a click;
// posted or sent commands from other programs carry no genuine input.
bool IxoPrompt::GenuineEnterAllowed() {
  // genuineWindow_ is set only while RunModal dispatches the message it came from, so a command
  // arriving at another time finds it null and is refused.
  HWND w = genuineWindow_;
  if (!w || !genuineEnter_ || (w != Hwnd() && !IsChild(Hwnd(), w))) return false;
  return IsGenuineInputTarget(w);
}

LRESULT IxoPrompt::HandleCommand(WPARAM wParam, LPARAM, bool* handled) {
  const int id = LOWORD(wParam);
  const int code = HIWORD(wParam);
  const int count = static_cast<int>(spec_.buttons.size());
  // Cancelling is never held to the genuine-input test, so the prompt can be dismissed from code
  // as well.
  if (id == IDCANCEL) {
    *handled = true;
    Finish(spec_.cancelIndex);
    return 0;
  }
  if (id == IDOK) {
    *handled = true;
    // Without a default button Enter is swallowed and the prompt stays open.
    if (spec_.defaultIndex < 0) return 0;
    if (spec_.requireGenuineInput && spec_.defaultIndex == 0 && !GenuineEnterAllowed()) return 0;
    Finish(spec_.defaultIndex);
    return 0;
  }
  if (id >= kPromptFirstButtonId && id < kPromptFirstButtonId + count && code == BN_CLICKED) {
    *handled = true;
    const int index = id - kPromptFirstButtonId;
    // A real click, or the space bar, is aimed at the button itself and makes it genuineWindow_.
    // Enter pressed in another control names that control instead, so it counts only when the
    // first button is the default.
    if (index == 0 && spec_.requireGenuineInput && !IsGenuineInputTarget(buttons_[0]) &&
        !(spec_.defaultIndex == 0 && GenuineEnterAllowed())) {
      return 0;
    }
    Finish(index);
    return 0;
  }
  if (id == kPromptBodyId && spec_.body == IxoPromptBody::kList) {
    if (code == LBN_SELCHANGE) {
      // Remembers the row only when real input to the list changed it. Any other change leaves
      // genuineSelection_ as it was, and IsGenuineInputTarget notices the difference.
      if (spec_.requireGenuineInput && genuineWindow_ && genuineWindow_ == bodyControl_) {
        genuineSelection_ = static_cast<int>(SendMessageW(bodyControl_, LB_GETCURSEL, 0, 0));
      }
      *handled = true;
      return 0;
    }
    if (code == LBN_DBLCLK) {
      *handled = true;
      // A double click prefers activateIndex and falls back to the default; if both are negative
      // it does nothing. The first button stays gated here too.
      const int c = spec_.activateIndex >= 0 ? spec_.activateIndex : spec_.defaultIndex;
      if (c < 0) return 0;
      if (c == 0 && spec_.requireGenuineInput && !IsGenuineInputTarget(bodyControl_)) return 0;
      Finish(c);
      return 0;
    }
  }
  return 0;
}

LRESULT IxoPrompt::OnClientMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  switch (message) {
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, frame_style().text);
      SetBkColor(dc, frame_style().card);
      *handled = true;
      // The control fills its background with this brush but does not own it, so the brush has to
      // live as long as the prompt does.
      return reinterpret_cast<LRESULT>(cardBrush_);
    }
    // IsDialogMessageW asks this when Enter is pressed. With a default it sends that button's id,
    // and without one it sends IDOK, which is why HandleCommand deals with both.
    case DM_GETDEFID:
      *handled = true;
      if (spec_.defaultIndex < 0) return 0;
      return MAKELRESULT(kPromptFirstButtonId + spec_.defaultIndex, DC_HASDEFID);
    case WM_CLOSE:
      *handled = true;
      Finish(spec_.cancelIndex);
      return 0;
    case WM_COMMAND:
      return HandleCommand(wParam, lParam, handled);
    case WM_DRAWITEM: {
      const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
      if (draw && draw->CtlType == ODT_LISTBOX && draw->CtlID == kPromptBodyId) {
        *handled = true;
        if (!spec_.listRows.empty()) DrawListRow(draw);
        return TRUE;
      }
      if (draw && DrawOwnerButton(draw, frame_style(), listFont_)) {
        *handled = true;
        return TRUE;
      }
      break;
    }
    default:
      break;
  }
  return IxoFramedWindow::OnClientMessage(message, wParam, lParam, handled);
}

void IxoPrompt::KeepScrimUnder() {
  // Runs after each dispatched message, so it moves windows only when the order is actually wrong.
  if (!scrim_ || !IsWindow(scrim_)) return;
  constexpr UINT kKeepPlace = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
  if (owner_ && IsAbove(owner_, scrim_)) {
    // Wine lets an owner brought to the front (a link from another
    // application opening in it) come over the scrim it owns, which Windows
    // never does; and it moves a window on the screen only when it goes to
    // the top. So the scrim goes to the top, then the prompt over it.
    SetWindowPos(scrim_, HWND_TOP, 0, 0, 0, 0, kKeepPlace);
    SetWindowPos(Hwnd(), HWND_TOP, 0, 0, 0, 0, kKeepPlace);
  } else if (IsAbove(scrim_, Hwnd())) {
    // The second argument names the window to sit behind, so this puts the scrim directly beneath
    // the prompt without activating anything.
    SetWindowPos(scrim_, Hwnd(), 0, 0, 0, 0, kKeepPlace);
  }
}

void IxoPrompt::OnDestroy() {
  // Destroyed from outside (for instance with its owner): the loop must end.
  if (running_ && !done_) done_ = true;
  IxoFramedWindow::OnDestroy();
}

// True when the input being dispatched is real and aimed at `control`. For a list prompt the rows
// must also still read exactly as in the spec, and the selected row must be the one last chosen by
// real input, so that the answer applies to what the person saw and picked.
bool IxoPrompt::IsGenuineInputTarget(HWND control) {
  if (!control || control != genuineWindow_) return false;
  if (spec_.body != IxoPromptBody::kList || !bodyControl_ || !IsWindow(bodyControl_)) return true;
  const LRESULT count = SendMessageW(bodyControl_, LB_GETCOUNT, 0, 0);
  if (count != static_cast<LRESULT>(spec_.listItems.size())) return false;
  for (size_t i = 0; i < spec_.listItems.size(); ++i) {
    const LRESULT length = SendMessageW(bodyControl_, LB_GETTEXTLEN, i, 0);
    if (length == LB_ERR || length != static_cast<LRESULT>(spec_.listItems[i].size())) return false;
    // One character more for the terminator that LB_GETTEXT writes; the resize below drops it
    // before the comparison.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(bodyControl_, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    if (text != spec_.listItems[i]) return false;
  }
  if (SendMessageW(bodyControl_, LB_GETCURSEL, 0, 0) == genuineSelection_) return true;
  // Puts the person's row back and refuses this attempt. If they chose row 1 and the list now
  // stands on row 3, it returns to row 1 and the next real click can succeed.
  SendMessageW(bodyControl_, LB_SETCURSEL, genuineSelection_, 0);
  return false;
}

// Blocks until the prompt is answered or its window is gone, then returns the chosen index; -1 if
// Create left no window to run.
int IxoPrompt::RunModal(const MessageFilter& filter) {
  HWND hwnd = Hwnd();
  if (!hwnd || !IsWindow(hwnd)) return -1;
  PlaceOnOwnerMonitor(owner_);
  if (owner_) {
    // Disabling the owner is what makes the prompt modal; it is enabled again after the loop.
    EnableWindow(owner_, FALSE);
    scrim_ = CreateScrim(owner_);
  }
  FadeInWindow(hwnd, nullptr);
  ShowWindow(hwnd, SW_SHOW);
  SetForegroundWindow(hwnd);
  KeepScrimUnder();

  // The focus goes to the body if there is one, then to the default button, then to the last
  // button, and finally to the window itself, so that the keyboard works from the start.
  HWND focus = bodyControl_;
  if (!focus && spec_.defaultIndex >= 0) focus = button(spec_.defaultIndex);
  if (!focus && !buttons_.empty()) focus = buttons_.back();
  if (!focus) focus = hwnd;
  initialFocus_ = focus;
  SetFocus(focus);
  if (bodyControl_ &&
      (spec_.body == IxoPromptBody::kTextField || spec_.body == IxoPromptBody::kFieldRows)) {
    // The whole text is selected, so typing replaces the suggested value.
    SendMessageW(bodyControl_, EM_SETSEL, 0, -1);
  }

  running_ = true;
  {
    ModalLoopScope scope = ModalLoopScope::ForActiveWindow();
    MSG msg{};
    while (!done_) {
      const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
      // 0 stands for WM_QUIT and -1 for an error; either ends the loop without an answer from
      // Finish.
      if (got == 0 || got == -1) break;
      // The filter sees a message first and may use it up. It may also have destroyed the window,
      // which is why that is checked before going on.
      if (filter && filter(&msg)) {
        if (!IsWindow(hwnd)) break;
        continue;
      }
      if (spec_.requireGenuineInput &&
          ((msg.message >= WM_KEYFIRST && msg.message <= WM_KEYLAST) ||
           (msg.message >= WM_MOUSEFIRST && msg.message <= 0x020E))) {
        INPUT_MESSAGE_SOURCE source{};
        // Describes the input message now being processed, so it has to be asked here, before the
        // message is dispatched.
        if (GetCurrentInputMessageSource(&source) &&
            IsGenuineInputOrigin(static_cast<int>(source.originId))) {
          genuineWindow_ = msg.hwnd;
          // Only the key press of Enter counts, not its release or the character message.
          genuineEnter_ = msg.message == WM_KEYDOWN && msg.wParam == VK_RETURN;
        }
      }
      if (IsSelectAllChord(msg) && IsChild(hwnd, msg.hwnd)) {
        // A plain EDIT selects nothing on Ctrl+A.
        SendMessageW(msg.hwnd, EM_SETSEL, 0, -1);
      } else if (!IsDialogMessageW(hwnd, &msg)) {
        // IsDialogMessageW translates and dispatches the messages it takes, so only the others are
        // passed on here.
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      // Cleared straight after the dispatch, so a command sent later cannot borrow this input's
      // standing.
      genuineWindow_ = nullptr;
      genuineEnter_ = false;
      if (!IsWindow(hwnd)) break;
      // Windows of the owner shown meanwhile (the reveal card) can leave the
      // scrim over the prompt, and the prompt must stay readable above it;
      // the owner itself may have come over the scrim.
      KeepScrimUnder();
    }
  }
  running_ = false;
  // Hidden rather than destroyed, so the caller can still read the controls after the prompt has
  // been answered.
  if (IsWindow(hwnd)) {
    FlyOutWindow(hwnd);
    ShowWindow(hwnd, SW_HIDE);
  }
  if (scrim_) {
    // The subclass goes before the scrim does, because its procedure holds the scrim's handle and
    // the same handle is the id needed to remove it.
    IxoRemoveWindowSubclass(owner_, &ScrimOwnerProc, ScrimOwnerSubclassId(scrim_));
    if (IsWindow(scrim_)) DestroyWindow(scrim_);
    scrim_ = nullptr;
  }
  if (owner_) {
    EnableWindow(owner_, TRUE);
    // An owner hidden meanwhile (behind the sign-in gate) does not take the
    // keys from the window in front.
    if (IsWindowVisible(owner_)) SetForegroundWindow(owner_);
  }
  return result_;
}

}  // namespace ixo_client
