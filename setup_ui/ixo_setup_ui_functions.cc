/*
 * Lets an NSIS installer script restyle its own dialogs: the script calls the functions defined
 * with IXO_NSIS_BODY, which pop their arguments from the NSIS string stack and push any result
 * back. They share one PluginState, reached through State(), and BeginCall has to store the
 * current stack there before anything is popped. Init must come first, since it records the
 * installer window, DPI, palette and fonts that the others rely on; Frame then lays out the main
 * window. Positions and sizes are in 96-DPI units and go through Scale just before they reach a
 * window.
 */
#include "ixo_setup_ui_functions.h"

#include "ixo_setup_ui_state.h"

#include <dwmapi.h>
#include <uxtheme.h>

#include <string>

using namespace ixo_setup_ui;

namespace {

// NSIS dialog control ids.
constexpr int kNextButton = 1;
constexpr int kCancelButton = 2;
constexpr int kBackButton = 3;
constexpr int kPageArea = 1018;
constexpr int kBranding = 1028;
constexpr int kProgressBar = 1004;
constexpr int kStatusText = 1006;

// Layout units at 96 DPI. The page takes the top 344 of 420, and the buttons and footer share the
// strip below it.
constexpr int kClientWidth = 600;
constexpr int kClientHeight = 420;
constexpr int kPageHeight = 344;
constexpr int kButtonTop = 366;
constexpr int kButtonHeight = 32;

// Ignores every message; it exists so that BeginCall has a callback to register.
UINT_PTR PluginUnloadCallback(NsisPluginMessage) { return 0; }

// Runs at the start of each exported function, because the stack pointer and string size belong to
// the current call. The registration itself happens once.
void BeginCall(int string_size, NsisStackEntry** stack, NsisExtraParameters* extra) {
  PluginState& s = State();
  s.call.string_size = string_size;
  s.call.stack = stack;
  // Registering keeps the library loaded for the installer's whole life: the
  // window procedures installed here must outlive the call.
  if (extra && extra->RegisterPluginCallback && !s.unload_registered) {
    extra->RegisterPluginCallback(s.module, &PluginUnloadCallback);
    s.unload_registered = true;
  }
  EnsureGdiplus();
}

int CALLBACK FamilyFound(const LOGFONTW*, const TEXTMETRICW*, DWORD, LPARAM found) {
  *reinterpret_cast<bool*>(found) = true;
  // The callback runs only when the family exists, and zero stops the enumeration after that first
  // hit.
  return 0;
}

// `out` must hold LF_FACESIZE characters. The preferred family is used only if it is installed,
// because CreateFontW would otherwise substitute another font without reporting it.
void ChooseFamily(const wchar_t* preferred, const wchar_t* fallback, wchar_t* out) {
  LOGFONTW query{};
  query.lfCharSet = DEFAULT_CHARSET;
  wcsncpy(query.lfFaceName, preferred, LF_FACESIZE - 1);
  bool found = false;
  HDC dc = GetDC(nullptr);
  EnumFontFamiliesExW(dc, &query, &FamilyFound, reinterpret_cast<LPARAM>(&found), 0);
  ReleaseDC(nullptr, dc);
  wcsncpy(out, found ? preferred : fallback, LF_FACESIZE - 1);
  // wcsncpy writes no terminator when the source fills the whole count.
  out[LF_FACESIZE - 1] = L'\0';
}

HFONT MakeFont(const wchar_t* family, int size, int weight) {
  // A negative height asks for the character height, without the internal leading that a positive
  // cell height would include.
  return CreateFontW(-Scale(size), 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_TT_PRECIS,
                     CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH | FF_DONTCARE, family);
}

// Init calls this after it has set the DPI and palette, which the scaled sizes and the role
// colours need. Each font goes into the slot of its FontRole.
void CreateFontsAndBrushes() {
  PluginState& s = State();
  ChooseFamily(L"Segoe UI Variable Text", L"Segoe UI", s.text_family);
  ChooseFamily(L"Segoe UI Variable Display", L"Segoe UI", s.display_family);
  ChooseFamily(L"Segoe Fluent Icons", L"Segoe MDL2 Assets", s.icon_family);
  s.fonts[static_cast<int>(FontRole::kBody)] = MakeFont(s.text_family, 14, 400);
  s.fonts[static_cast<int>(FontRole::kBodyStrong)] = MakeFont(s.text_family, 14, 600);
  s.fonts[static_cast<int>(FontRole::kSmall)] = MakeFont(s.text_family, 12, 400);
  s.fonts[static_cast<int>(FontRole::kDisplay)] = MakeFont(s.display_family, 28, 600);
  s.fonts[static_cast<int>(FontRole::kDisplaySmall)] = MakeFont(s.display_family, 20, 600);
  s.window_brush = CreateSolidBrush(Colour(ColourRole::kWindowBackground));
  s.card_brush = CreateSolidBrush(Colour(ColourRole::kCardBackground));
  s.warning_brush = CreateSolidBrush(Colour(ColourRole::kWarningBackground));
  s.edit_brush = CreateSolidBrush(Colour(ColourRole::kEditBackground));
}

// Null before Init has stored a window and for controls the dialog lacks, so callers test the
// result.
HWND Item(int id) { return State().installer ? GetDlgItem(State().installer, id) : nullptr; }

void MoveScaled(HWND window, int x, int y, int width, int height) {
  MoveWindow(window, Scale(x), Scale(y), Scale(width), Scale(height), TRUE);
}

void SetTextAndRepaint(HWND window, const std::wstring& text) {
  SetWindowTextW(window, text.c_str());
  InvalidateRect(window, nullptr, TRUE);
}

// `x` is the right edge, and the return value is the right edge for the next button to the left,
// after a gap of 8. With x = 568 and a width of 96 the button starts at 472 and 464 is returned.
int PlaceButton(HWND button, const std::wstring& text, int x) {
  SetWindowTextW(button, text.c_str());
  const int width = MeasureButtonWidth(text);
  MoveScaled(button, x - width, kButtonTop, width, kButtonHeight);
  ShowWindow(button, SW_SHOW);
  return x - width - 8;
}

}  // namespace

namespace ixo_setup_ui {

int DetermineDpi(HWND window) {
  using GetDpiForWindowFn = UINT(WINAPI*)(HWND);
  // Looked up at run time because older Windows versions lack this function, and a direct import
  // would keep the library from loading there. The fallback is the screen's DPI, then 96.
  auto get_dpi = reinterpret_cast<GetDpiForWindowFn>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow"));
  int dpi = get_dpi && window ? static_cast<int>(get_dpi(window)) : 0;
  if (dpi == 0) {
    HDC screen = GetDC(nullptr);
    dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen) ReleaseDC(nullptr, screen);
  }
  return dpi > 0 ? dpi : 96;
}

// A missing key, a missing value or one of the wrong size means light; only a stored 0 means dark.
bool ReadDarkAppearance() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize", 0,
                    KEY_READ, &key) != ERROR_SUCCESS) {
    return false;
  }
  DWORD value = 1, size = sizeof(value), type = 0;
  const LONG read = RegQueryValueExW(key, L"AppsUseLightTheme", nullptr, &type,
                                     reinterpret_cast<BYTE*>(&value), &size);
  RegCloseKey(key);
  return read == ERROR_SUCCESS && size == sizeof(value) && value == 0;
}

// Returns layout units, not pixels, so the result can go through Scale again. At 144 DPI a text
// 120 pixels wide gives 120 * 96 / 144 + 40 = 120; a short one is raised to 96. Needs the body
// font and DPI that Init sets.
int MeasureButtonWidth(const std::wstring& text) {
  const std::wstring shown = text.substr(0, 127);
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, Font(FontRole::kBody));
  SIZE extent{};
  GetTextExtentPoint32W(dc, shown.c_str(), static_cast<int>(shown.size()), &extent);
  // The font must be out of the device context before the context is released.
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  const int width = MulDiv(extent.cx, 96, State().dpi) + 40;
  return width < 96 ? 96 : width;
}

}  // namespace ixo_setup_ui

// An exception must not unwind into the installer: the function then does
// nothing more, as with an empty stack.
#define IXO_NSIS_BODY(name)                                                                  \
  static void name##Body(HWND parent, int string_size, NsisStackEntry** stack,               \
                         NsisExtraParameters* extra);                                         \
  IXO_NSIS_FUNCTION(name) {                                                                  \
    try {                                                                                    \
      name##Body(parent, string_size, stack, extra);                                         \
    } catch (...) {                                                                          \
    }                                                                                        \
  }                                                                                          \
  static void name##Body(HWND parent, int string_size, NsisStackEntry** stack, NsisExtraParameters* extra)

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  // Stored at load, before any exported function can run, since BeginCall passes the module on
  // when it registers.
  if (reason == DLL_PROCESS_ATTACH) State().module = instance;
  return TRUE;
}

IXO_NSIS_BODY(Init) {
  BeginCall(string_size, stack, extra);
  PluginState& s = State();
  s.installer = parent;
  // The DPI and palette have to be set before the fonts and brushes below are made from them.
  s.dpi = DetermineDpi(parent);
  s.dark = ReadDarkAppearance();
  s.palette = PaletteFor(s.dark);
  // The first font slot stands for the whole set: once it is filled, a repeated Init keeps the
  // existing handles.
  if (!s.fonts[0]) CreateFontsAndBrushes();
  // The attribute call takes the address and size of a BOOL, hence the local copy.
  const BOOL dark = s.dark;
  if (parent) DwmSetWindowAttribute(parent, 20, &dark, sizeof(dark));
  SubclassParent(parent);
  // Leaves "1" for dark or "0" for light on the stack, which the script has to pop.
  PushString(s.call, s.dark ? L"1" : L"0");
}

IXO_NSIS_BODY(Frame) {
  BeginCall(string_size, stack, extra);
  HWND installer = State().installer;
  if (!installer) return;
  // Hides the direct children other than the two buttons, the page area and the branding text. The
  // Back button is not on that list, so it disappears here as well.
  for (HWND child = GetWindow(installer, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const int id = GetDlgCtrlID(child);
    if (id != kNextButton && id != kCancelButton && id != kPageArea && id != kBranding) {
      ShowWindow(child, SW_HIDE);
    }
  }
  // Starts as the wanted client area and is grown by the border and caption sizes, because
  // SetWindowPos takes the outer size.
  RECT frame{0, 0, Scale(kClientWidth), Scale(kClientHeight)};
  const DWORD style = static_cast<DWORD>(GetWindowLongPtrW(installer, GWL_STYLE));
  const DWORD ex_style = static_cast<DWORD>(GetWindowLongPtrW(installer, GWL_EXSTYLE));
  using AdjustForDpiFn = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);
  auto adjust = reinterpret_cast<AdjustForDpiFn>(
      GetProcAddress(GetModuleHandleW(L"user32.dll"), "AdjustWindowRectExForDpi"));
  // The per-DPI version gives border sizes for the window's own DPI; the fallback uses the
  // system's.
  if (adjust) {
    adjust(&frame, style, FALSE, ex_style, static_cast<UINT>(State().dpi));
  } else {
    AdjustWindowRectEx(&frame, style, FALSE, ex_style);
  }
  const int width = frame.right - frame.left, height = frame.bottom - frame.top;
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // Centres within the work area, which may not start at 0: with left 60, right 1920 and a width
  // of 620 the window goes to (60 + 1920 - 620) / 2 = 680.
  SetWindowPos(installer, nullptr, (work.left + work.right - width) / 2, (work.top + work.bottom - height) / 2,
               width, height, SWP_NOZORDER | SWP_NOACTIVATE);
  if (HWND page = Item(kPageArea)) MoveScaled(page, 0, 0, kClientWidth, kPageHeight);
  if (HWND footer = Item(kBranding)) {
    LONG_PTR st = GetWindowLongPtrW(footer, GWL_STYLE);
    // The static type is a number in the low bits, not a set of flags, so the old one has to be
    // cleared before another is put in.
    st &= ~static_cast<LONG_PTR>(SS_TYPEMASK | SS_NOPREFIX | SS_ENDELLIPSIS);
    SetWindowLongPtrW(footer, GWL_STYLE, st | SS_LEFT | SS_NOPREFIX | SS_ENDELLIPSIS);
    ApplyControlStyle(footer, L"text.footer", 0);
    SetWindowTextW(footer, L"");
  }
  if (HWND next = Item(kNextButton)) ApplyControlStyle(next, L"btn.pri", 0);
  if (HWND cancel = Item(kCancelButton)) ApplyControlStyle(cancel, L"btn.sec", 0);
  InvalidateRect(installer, nullptr, TRUE);
}

IXO_NSIS_BODY(Dpi) {
  BeginCall(string_size, stack, extra);
  PushInt(State().call, State().dpi);
}

// Pops the kind, the main button's text and the cancel text, in that order. The row is filled from
// right to left: cancel first, then the main button, then the footer in whatever width is left.
IXO_NSIS_BODY(Buttons) {
  BeginCall(string_size, stack, extra);
  const NsisCall& call = State().call;
  const std::wstring kind = PopString(call, 16);
  const std::wstring text1 = PopString(call, 128);
  const std::wstring text2 = PopString(call, 128);
  // The right edge of the row: 600 less a margin of 32, the same as the footer's left margin.
  int x = 568;
  if (HWND back = Item(kBackButton)) ShowWindow(back, SW_HIDE);
  if (HWND cancel = Item(kCancelButton)) {
    if (!text2.empty()) {
      x = PlaceButton(cancel, text2, x);
      // The installer may have disabled cancelling on an earlier page, so the button and the
      // window's close command are both turned back on.
      EnableWindow(cancel, TRUE);
      EnableMenuItem(GetSystemMenu(State().installer, FALSE), SC_CLOSE, MF_BYCOMMAND | MF_ENABLED);
    } else {
      // `x` stays as it is, so the main button moves to the right edge.
      ShowWindow(cancel, SW_HIDE);
    }
  }
  if (HWND next = Item(kNextButton)) {
    if (kind != L"none" && !text1.empty()) {
      // Changes the kind of the existing entry only. A kind other than "dng" or "sec" gives the
      // primary look.
      if (StyledControl* entry = FindStyledControl(next)) {
        entry->kind = kind == L"dng"   ? ControlKind::kButtonDanger
                      : kind == L"sec" ? ControlKind::kButtonSecondary
                                       : ControlKind::kButtonPrimary;
      }
      x = PlaceButton(next, text1, x);
    } else {
      ShowWindow(next, SW_HIDE);
    }
  }
  // The footer ends 8 units before the leftmost button. With two buttons 96 wide, x goes from 568
  // to 464 to 360, which leaves a width of 320.
  if (HWND footer = Item(kBranding)) MoveScaled(footer, 32, kPageHeight + 30, x - 32 - 8, 16);
}

IXO_NSIS_BODY(Footer) {
  BeginCall(string_size, stack, extra);
  const std::wstring text = PopString(State().call, 512);
  if (HWND footer = Item(kBranding)) SetTextAndRepaint(footer, text);
}

// Pops the owner, style text, x, y, width, height and caption, and pushes one window handle. The
// push also happens when creation failed, so the script can pop one result in either case.
IXO_NSIS_BODY(Create) {
  BeginCall(string_size, stack, extra);
  const NsisCall& call = State().call;
  HWND owner = PopWindow(call);
  const std::wstring spec_text = PopString(call, 64);
  // Declarators are evaluated from left to right, so x is popped before y. As arguments of a
  // single call the pops would have no fixed order.
  const int x = PopInt(call, 64), y = PopInt(call, 64);
  const int width = PopInt(call, 64), height = PopInt(call, 64);
  const std::wstring text = PopString(call, 1024);
  const StyleSpec spec = ParseStyleSpec(spec_text);
  const wchar_t* window_class = L"STATIC";
  DWORD style = WS_CHILD | WS_VISIBLE;
  if (IsButtonKind(spec.kind)) {
    // Owner-drawn controls send WM_DRAWITEM to their owner window, which does the painting; the
    // tab stop keeps the button reachable by keyboard.
    window_class = L"BUTTON";
    style |= WS_TABSTOP | BS_OWNERDRAW;
  } else if (spec.kind == ControlKind::kText) {
    // SS_EDITCONTROL wraps text the way a multi-line edit control does, and SS_NOPREFIX shows an
    // ampersand as it is instead of underlining the next letter.
    style |= SS_NOPREFIX | SS_EDITCONTROL | (spec.right_aligned ? SS_RIGHT : SS_LEFT);
  } else if (spec.kind == ControlKind::kEdit) {
    window_class = L"EDIT";
    style |= WS_TABSTOP | ES_AUTOHSCROLL;
  } else {
    style |= SS_OWNERDRAW;
  }
  HWND control = CreateWindowExW(0, window_class, text.c_str(), style, Scale(x), Scale(y), Scale(width),
                                 Scale(height), owner, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (control) {
    // A glyph carries its character code as the control's value; other kinds start at 0.
    ApplyControlStyle(control, spec_text, spec.kind == ControlKind::kGlyph ? static_cast<int>(spec.code_point) : 0);
    if (spec.kind == ControlKind::kEdit) {
      // The low word is the left margin and the high word the right, both in pixels.
      SendMessageW(control, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(2, 2));
    }
  }
  PushWindow(call, control);
}

IXO_NSIS_BODY(Style) {
  BeginCall(string_size, stack, extra);
  const NsisCall& call = State().call;
  HWND control = PopWindow(call);
  const std::wstring spec = PopString(call, 64);
  const int value = PopInt(call, 32);
  ApplyControlStyle(control, spec, value);
}

IXO_NSIS_BODY(Set) {
  BeginCall(string_size, stack, extra);
  const NsisCall& call = State().call;
  HWND control = PopWindow(call);
  // Popped before the lookup, so an unknown control does not leave its value behind for the next
  // call to read.
  const int value = PopInt(call, 64);
  if (StyledControl* entry = FindStyledControl(control)) {
    // Only the stored number changes here; the repaint request makes it visible.
    entry->value = value;
    InvalidateRect(control, nullptr, TRUE);
  }
}

IXO_NSIS_BODY(Text) {
  BeginCall(string_size, stack, extra);
  const NsisCall& call = State().call;
  HWND control = PopWindow(call);
  const std::wstring text = PopString(call, 1024);
  if (control) SetTextAndRepaint(control, text);
}

IXO_NSIS_BODY(Place) {
  BeginCall(string_size, stack, extra);
  const NsisCall& call = State().call;
  HWND control = PopWindow(call);
  const int x = PopInt(call, 64), y = PopInt(call, 64);
  const int width = PopInt(call, 64), height = PopInt(call, 64);
  // Tested after all five pops, so the stack stays balanced for a null handle.
  if (!control) return;
  MoveScaled(control, x, y, width, height);
  // The owner is repainted as well, to clear the area the control has left.
  if (HWND owner = GetParent(control)) InvalidateRect(owner, nullptr, TRUE);
}

IXO_NSIS_BODY(Show) {
  BeginCall(string_size, stack, extra);
  const NsisCall& call = State().call;
  HWND control = PopWindow(call);
  const int flag = PopInt(call, 64);
  if (control) ShowWindow(control, flag != 0 ? SW_SHOW : SW_HIDE);
}

// Fits an inner page to the same area that Frame gives the page holder, then hides its stock
// controls except the progress bar and status text. Controls made with Create after this call stay
// visible.
IXO_NSIS_BODY(Page) {
  BeginCall(string_size, stack, extra);
  HWND page = PopWindow(State().call);
  if (!page) return;
  MoveScaled(page, 0, 0, kClientWidth, kPageHeight);
  for (HWND child = GetWindow(page, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    const int id = GetDlgCtrlID(child);
    if (id != kProgressBar && id != kStatusText) ShowWindow(child, SW_HIDE);
  }
  SubclassParent(page);
  InvalidateRect(page, nullptr, TRUE);
}

IXO_NSIS_BODY(Caption) {
  BeginCall(string_size, stack, extra);
  PluginState& s = State();
  const std::wstring caption = PopString(s.call, 256);
  // Cuts the caption at 255 characters. The copy lives in the shared state, so it outlasts this
  // call.
  wcsncpy(s.caption, caption.c_str(), 255);
  s.caption[255] = L'\0';
  if (s.installer) SetWindowTextW(s.installer, s.caption);
}

IXO_NSIS_BODY(Progress) {
  BeginCall(string_size, stack, extra);
  PluginState& s = State();
  HWND bar = PopWindow(s.call);
  HWND label = PopWindow(s.call);
  // Stored before the bar is tested, so a call with a null bar still replaces the label.
  s.progress_label = label;
  if (!bar) return;
  StyledControl* entry = FindStyledControl(bar);
  // An existing entry is reused, so calling this again for the same bar resets it instead of
  // adding a second one.
  if (!entry) entry = AddStyledControl(bar);
  // Without an entry there is nowhere to keep the old window procedure, so the bar is left as it
  // is.
  if (!entry) return;
  entry->kind = ControlKind::kProgress;
  entry->value = 0;
  entry->background = Background::kWindow;
  SubclassParent(GetParent(bar));
  // The window procedure is replaced once only. A second swap would store ProgressBarProc itself
  // in `previous` and lose the control's own procedure.
  if (!entry->previous) {
    SetWindowTheme(bar, L"", L"");
    entry->previous = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(bar, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ProgressBarProc)));
    InvalidateRect(bar, nullptr, TRUE);
  }
}
