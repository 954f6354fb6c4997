// The editor's in-place text editing: a system edit control over the text
// annotation being typed, from its opening to its commit or cancel.
#include "ixo_screenshot_editor.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "ixo_logging.h"
#include "ixo_screenshot_annotation_renderer.h"
#include "ixo_window_subclass.h"

namespace ixo_client {
namespace {

// Nearest integer, halves away from zero; 0 for what no int32 holds.
int NearestInt(double v) {
  // NaN compares false with both limits below, so without this test it would reach the cast, whose
  // result is then undefined.
  if (!std::isfinite(v)) return 0;
  const double r = std::round(v);
  if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max()) return 0;
  return static_cast<int>(r);
}

// The edit control breaks lines only at "\r\n"; annotations keep "\n" alone.
std::wstring ForEditControl(const std::wstring& text) {
  // Turns "a\nb" into "a\r\nb". The input must hold no "\r" of its own, or it would be doubled;
  // SyncTextFromBox strips them all on the way back.
  std::wstring out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    if (c == L'\n') out.push_back(L'\r');
    out.push_back(c);
  }
  return out;
}

}  // namespace

// Opens the edit box over annotation id. The state in pending waits in editSnapshot until
// CommitTextEdit hands it to Commit or Escape restores it; both failures here restore it at once.
void IxoScreenshotEditor::BeginTextEdit(uint64_t id, DocumentState pending) {
  // There is one box, one editingId and one snapshot, so a running edit must end before they are
  // overwritten. It can also remove an annotation, hence the lookup comes after it.
  CommitTextEdit();
  const ScreenshotAnnotation* a = document->Find(id);
  if (!a) {
    document->Restore(std::move(pending));
    return;
  }
  editSnapshot = std::move(pending);
  editingId = id;
  selection = {id};
  const HINSTANCE instance = reinterpret_cast<HINSTANCE>(GetWindowLongPtrW(Hwnd(), GWLP_HINSTANCE));
  textBox = CreateWindowExW(0, L"EDIT", ForEditControl(a->text).c_str(),
                            WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN, 0,
                            0, 10, 10, Hwnd(), reinterpret_cast<HMENU>(kEditorTextBoxId), instance,
                            nullptr);
  // The selection already names id, which the restored document may lack, so it is pruned after
  // the restore.
  if (!textBox) {
    editingId = 0;
    document->Restore(std::move(editSnapshot));
    PruneSelection();
    return;
  }
  // The editor's address travels as the subclass data, so the editor must outlive the subclass.
  // Commit and Escape both remove it before destroying the box.
  IxoSetWindowSubclass(textBox, TextBoxProc, kEditorTextBoxSubclassId, reinterpret_cast<DWORD_PTR>(this));
  // Looked up again because creating a child window sends messages to the parent, which may run
  // other code in between.
  if ((a = document->Find(id))) {
    // The control doesn't own its font. The previous one can go now, since the box that used it is
    // already destroyed.
    if (textFont) DeleteObject(textFont);
    // A negative height asks for the character height without internal leading: size 24 at zoom
    // 0.5 gives -12.
    textFont = CreateFontW(-NearestInt(a->fontSize * zoom), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                           DEFAULT_CHARSET, 0, 0, CLEARTYPE_QUALITY, 0, L"Segoe UI");
    SendMessageW(textBox, WM_SETFONT, reinterpret_cast<WPARAM>(textFont), TRUE);
    SendMessageW(textBox, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, 0);
  }
  PlaceTextBox();
  SetFocus(textBox);
  // Typing replaces the whole text.
  SendMessageW(textBox, EM_SETSEL, 0, -1);
  Invalidate();
}

void IxoScreenshotEditor::CommitTextEdit() {
  if (!textBox) return;
  // Must run first, as it reads through textBox and editingId, which are cleared below.
  SyncTextFromBox();
  HWND box = textBox;
  const uint64_t id = editingId;
  // Destroying a focused box sends it WM_KILLFOCUS, which TextBoxProc would answer with a blur
  // message. With textBox null, a nested commit returns at once.
  IxoRemoveWindowSubclass(box, TextBoxProc, kEditorTextBoxSubclassId);
  textBox = nullptr;
  editingId = 0;
  // Asked before the window goes, because afterwards the focus has already moved.
  const bool hadFocus = GetFocus() == box;
  DestroyWindow(box);
  if (hadFocus) SetFocus(Hwnd());
  // An annotation left without text is dropped, from the selection too, before the document
  // commits.
  if (const ScreenshotAnnotation* a = document->Find(id); a && a->text.empty()) {
    document->Remove({id});
    selection.erase(std::remove(selection.begin(), selection.end(), id), selection.end());
  }
  document->Commit(std::move(editSnapshot));
  // Holding Shift keeps the text tool for another annotation; the high bit means the key is down.
  if (tool == kEditorToolText && !(GetKeyState(VK_SHIFT) & 0x8000)) tool = kEditorToolSelect;
  if (!GetFocus()) SetFocus(Hwnd());
  Invalidate();
}

void IxoScreenshotEditor::SyncTextFromBox() {
  if (!textBox) return;
  const int length = GetWindowTextLengthW(textBox);
  // One more character than the text, for the terminator GetWindowTextW writes: "abc" needs 4, and
  // the resize to the returned 3 drops it again.
  std::wstring text(static_cast<size_t>(std::max(length, 0)) + 1, L'\0');
  text.resize(static_cast<size_t>(GetWindowTextW(textBox, text.data(), length + 1)));
  text.erase(std::remove(text.begin(), text.end(), L'\r'), text.end());
  ScreenshotAnnotation* a = document->Find(editingId);
  if (!a) return;
  a->text = std::move(text);
  // The top edge stays and the bottom follows. The new text is stored first because TextBoxHeight
  // is given the whole annotation.
  a->corner2.y = a->corner1.y + TextBoxHeight(renderer.get(), *a);
  PlaceTextBox();
  Invalidate();
}

void IxoScreenshotEditor::PlaceTextBox() {
  if (!textBox) return;
  const ScreenshotAnnotation* a = document->Find(editingId);
  if (!a) return;
  // Maps image to client coordinates: x 100 at zoom 0.5 with origin 20 lands at 70.
  const RectD r = NormalizeRect({a->corner1.x * zoom + origin.x, a->corner1.y * zoom + origin.y},
                                {a->corner2.x * zoom + origin.x, a->corner2.y * zoom + origin.y});
  const int width = std::max(8, static_cast<int>(std::ceil(r.right - r.left)));
  const int height = std::max(8, static_cast<int>(std::ceil(r.bottom - r.top)));
  SetWindowPos(textBox, nullptr, static_cast<int>(std::floor(r.left)),
               static_cast<int>(std::floor(r.top)), width, height, SWP_NOACTIVATE | SWP_NOZORDER);
}

// Runs as a window callback, so exceptions are caught inside; one that left this noexcept function
// would end the process.
LRESULT CALLBACK IxoScreenshotEditor::TextBoxProc(HWND hwnd, UINT message, WPARAM wParam,
                                                  LPARAM lParam, UINT_PTR,
                                                  DWORD_PTR data) noexcept {
  auto* editor = reinterpret_cast<IxoScreenshotEditor*>(data);
  try {
    switch (message) {
      case WM_KILLFOCUS:
        // Committed once the focus has settled: the press that took it may
        // begin another edit first.
        PostMessageW(editor->Hwnd(), kMsgEditorTextBoxBlur, 0, 0);
        break;
      // Claims all keys, so a dialog-style message loop doesn't take Enter, Tab or Escape for
      // itself.
      case WM_GETDLGCODE:
        return DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTALLKEYS;
      case WM_KEYDOWN: {
        const bool ctrl = GetKeyState(VK_CONTROL) & 0x8000;
        // Cancels the edit. The subclass and textBox go before the window, so its loss of focus
        // starts no commit.
        if (wParam == VK_ESCAPE) {
          const bool hadFocus = GetFocus() == hwnd;
          IxoRemoveWindowSubclass(hwnd, TextBoxProc, kEditorTextBoxSubclassId);
          editor->textBox = nullptr;
          DestroyWindow(hwnd);
          if (hadFocus) SetFocus(editor->Hwnd());
          editor->editingId = 0;
          editor->document->Restore(std::move(editor->editSnapshot));
          editor->PruneSelection();
          SetFocus(editor->Hwnd());
          editor->Invalidate();
          return 0;
        }
        // Returns without the default handler, as the commit has destroyed hwnd. Enter alone goes
        // on to the control, where ES_WANTRETURN makes it a new line.
        if (wParam == VK_RETURN && ctrl) {
          editor->CommitTextEdit();
          return 0;
        }
        if (wParam == 'A' && ctrl) {
          SendMessageW(hwnd, EM_SETSEL, 0, -1);
          return 0;
        }
        break;
      }
      case WM_CHAR:
        // Ctrl+A, Ctrl+Enter and Escape insert nothing and do not beep.
        if (wParam == 0x01 || wParam == 0x0A || wParam == 0x1B) return 0;
        break;
      default:
        break;
    }
  } catch (const std::exception& e) {
    LOG(ERROR) << "[Screenshot] text box: " << e.what();
    return 0;
  }
  return IxoDefSubclassProc(hwnd, message, wParam, lParam);
}

LRESULT IxoScreenshotEditor::TextBoxColors(HDC dc) {
  const ScreenshotAnnotation* a = document->Find(editingId);
  const uint32_t c = a ? a->color : 0xFF000000;
  // The sum below weighs green most and runs from 0 for black to 2550 for white. Pure red gives
  // 765 and gets a white box, white text the dark one.
  const int red = (c >> 16) & 255, green = (c >> 8) & 255, blue = c & 255;
  // Light text gets a dark box to stay readable while it is typed.
  const COLORREF background = blue + 6 * green + 3 * red < 2001 ? RGB(255, 255, 255) : RGB(0x3A, 0x3A, 0x3C);
  SetTextColor(dc, RGB(red, green, blue));
  SetBkColor(dc, background);
  // The brush stays the editor's property and is reused until the background changes, so the
  // receiver must not delete it.
  if (!textBoxBrush || textBoxBrushColor != background) {
    if (textBoxBrush) DeleteObject(textBoxBrush);
    textBoxBrush = CreateSolidBrush(background);
    textBoxBrushColor = background;
  }
  return reinterpret_cast<LRESULT>(textBoxBrush);
}

}  // namespace ixo_client
