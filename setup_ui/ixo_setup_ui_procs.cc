// Window procedures the plug-in installs by subclassing: parents answer
// owner-draw and colour requests, buttons track hover and keyboard cues,
// progress bars paint themselves and their percentage label.
#include "ixo_setup_ui_paint.h"
#include "ixo_setup_ui_state.h"

#include <commctrl.h>

#include <cwchar>

namespace ixo_setup_ui {
namespace {

LRESULT PassOn(WNDPROC previous, HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (!previous) return DefWindowProcW(window, message, wparam, lparam);
  return CallWindowProcW(previous, window, message, wparam, lparam);
}

// The procedures' edge: what a body throws ends here and the message goes on
// to the window's own procedure, so nothing unwinds into the installer.
template <typename Body>
LRESULT AtBoundary(WNDPROC previous, HWND window, UINT message, WPARAM wparam, LPARAM lparam,
                   Body&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return PassOn(previous, window, message, wparam, lparam);
  }
}

// Removes the entries of `parent`'s children and of windows already gone;
// the last entry moves into a freed slot, which is then looked at again.
void ForgetChildrenOf(HWND parent) {
  PluginState& s = State();
  for (int i = 0; i < s.control_count;) {
    HWND control = s.controls[i].window;
    if (!IsWindow(control) || GetParent(control) == parent) {
      s.controls[i] = s.controls[--s.control_count];
    } else {
      ++i;
    }
  }
  for (int i = 0; i < s.subclassed_count; ++i) {
    if (s.subclassed[i].window == parent) {
      s.subclassed[i] = s.subclassed[--s.subclassed_count];
      break;
    }
  }
}

LRESULT ColourStatic(HDC dc, HWND control) {
  const StyledControl* entry = FindStyledControl(control);
  if (entry && entry->kind == ControlKind::kEdit) {
    SetBkColor(dc, Colour(ColourRole::kEditBackground));
    SetTextColor(dc, Colour(ColourRole::kPrimaryText));
    return reinterpret_cast<LRESULT>(State().edit_brush);
  }
  SetBkMode(dc, TRANSPARENT);
  if (entry && entry->kind == ControlKind::kText) {
    SetBkColor(dc, Colour(BackgroundColour(entry->background)));
    SetTextColor(dc, entry->colour);
    return reinterpret_cast<LRESULT>(BackgroundBrush(entry->background));
  }
  SetBkColor(dc, Colour(ColourRole::kWindowBackground));
  SetTextColor(dc, Colour(ColourRole::kPrimaryText));
  return reinterpret_cast<LRESULT>(State().window_brush);
}

LRESULT OnDrawItem(WNDPROC previous, HWND window, WPARAM wparam, LPARAM lparam) {
  const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
  const StyledControl* entry = item ? FindStyledControl(item->hwndItem) : nullptr;
  if (!entry) return PassOn(previous, window, WM_DRAWITEM, wparam, lparam);
  try {
    if (item->CtlType != ODT_BUTTON) {
      PaintStaticKind(*entry, *item);
    } else if (entry->kind == ControlKind::kChevron || entry->kind == ControlKind::kToggle ||
               entry->kind == ControlKind::kCheck) {
      PaintToggleCheckChevron(*entry, *item);
    } else {
      PaintButton(*entry, *item);
    }
  } catch (...) {
    // A control left unpainted beats an exception unwinding into the installer.
  }
  return 1;
}

}  // namespace

LRESULT CALLBACK ParentWindowProc(HWND window, UINT message, WPARAM wparam,
                                  LPARAM lparam) noexcept {
  const SubclassedWindow* found = FindSubclassed(window);
  WNDPROC previous = found ? found->previous : nullptr;
  PluginState& s = State();
  return AtBoundary(previous, window, message, wparam, lparam, [&]() -> LRESULT {
    switch (message) {
      case WM_SETTEXT: {
        const auto* text = reinterpret_cast<const wchar_t*>(lparam);
        if (window == s.installer && text && s.caption[0] && wcscmp(text, s.caption) != 0) {
          return PassOn(previous, window, message, wparam, reinterpret_cast<LPARAM>(s.caption));
        }
        break;
      }
      case WM_PAINT: {
        const LRESULT result = PassOn(previous, window, message, wparam, lparam);
        if (window == s.installer) {
          RECT client{};
          GetClientRect(window, &client);
          HDC dc = GetDC(window);
          HBRUSH brush = CreateSolidBrush(Colour(ColourRole::kSeparator));
          const RECT line{0, Scale(344), client.right, Scale(344) + 1};
          FillRect(dc, &line, brush);
          DeleteObject(brush);
          ReleaseDC(window, dc);
        }
        return result;
      }
      case WM_DRAWITEM:
        return OnDrawItem(previous, window, wparam, lparam);
      case WM_NCDESTROY: {
        const LRESULT result = PassOn(previous, window, message, wparam, lparam);
        ForgetChildrenOf(window);
        return result;
      }
      case WM_CTLCOLOREDIT: {
        HDC dc = reinterpret_cast<HDC>(wparam);
        SetBkColor(dc, Colour(ColourRole::kEditBackground));
        SetTextColor(dc, Colour(ColourRole::kPrimaryText));
        return reinterpret_cast<LRESULT>(s.edit_brush);
      }
      case WM_CTLCOLORSTATIC:
      case WM_CTLCOLORBTN:
        return ColourStatic(reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam));
      case WM_CTLCOLORDLG:
        return reinterpret_cast<LRESULT>(s.window_brush);
      default:
        break;
    }
    return PassOn(previous, window, message, wparam, lparam);
  });
}

LRESULT CALLBACK ButtonHoverProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  StyledControl* entry = FindStyledControl(window);
  WNDPROC previous = entry ? entry->previous : nullptr;
  return AtBoundary(previous, window, message, wparam, lparam, [&]() -> LRESULT {
    switch (message) {
      case WM_ENABLE:
        InvalidateRect(window, nullptr, TRUE);
        break;
      case WM_SETTEXT: {
        const LRESULT result = PassOn(previous, window, message, wparam, lparam);
        InvalidateRect(window, nullptr, TRUE);
        return result;
      }
      case WM_KEYDOWN:
      case WM_SYSKEYDOWN:
        if (!State().keyboard_cues) {
          State().keyboard_cues = true;
          InvalidateRect(window, nullptr, FALSE);
        }
        break;
      case WM_MOUSEMOVE:
        if (entry && !entry->hover) {
          TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, window, 0};
          TrackMouseEvent(&track);
          entry->hover = true;
          InvalidateRect(window, nullptr, FALSE);
        }
        break;
      case WM_LBUTTONDOWN:
        State().keyboard_cues = false;
        break;
      case WM_MOUSELEAVE:
        if (entry) entry->hover = false;
        InvalidateRect(window, nullptr, FALSE);
        break;
      default:
        break;
    }
    return PassOn(previous, window, message, wparam, lparam);
  });
}

LRESULT CALLBACK ProgressBarProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  StyledControl* entry = FindStyledControl(window);
  WNDPROC previous = entry ? entry->previous : nullptr;
  return AtBoundary(previous, window, message, wparam, lparam, [&]() -> LRESULT {
    switch (message) {
      case PBM_SETRANGE:
      case PBM_SETPOS:
      case PBM_DELTAPOS:
      case PBM_STEPIT:
      case PBM_SETRANGE32: {
        const LRESULT result = PassOn(previous, window, message, wparam, lparam);
        InvalidateRect(window, nullptr, FALSE);
        return result;
      }
      case WM_ERASEBKGND:
        return 1;
      case WM_PAINT: {
        if (!entry) break;
        PAINTSTRUCT paint{};
        HDC dc = BeginPaint(window, &paint);
        const int low = static_cast<int>(PassOn(previous, window, PBM_GETRANGE, 1, 0));
        const int high = static_cast<int>(PassOn(previous, window, PBM_GETRANGE, 0, 0));
        const int pos = static_cast<int>(PassOn(previous, window, PBM_GETPOS, 0, 0));
        int percent = 0;
        if (high > low) percent = MulDiv(pos - low, 100, high - low);
        percent = percent < 0 ? 0 : percent > 100 ? 100 : percent;
        entry->value = percent;
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_STATIC;
        item.hwndItem = window;
        item.hDC = dc;
        GetClientRect(window, &item.rcItem);
        PaintStaticKind(*entry, item);
        EndPaint(window, &paint);
        HWND label = State().progress_label;
        if (label && IsWindow(label)) {
          wchar_t text[16];
          swprintf(text, 16, L"%d%%", percent);
          SetWindowTextW(label, text);
        }
        return 0;
      }
      default:
        break;
    }
    return PassOn(previous, window, message, wparam, lparam);
  });
}

}  // namespace ixo_setup_ui
