// The one native control of the settings window: an EDIT laid over the row
// whose name is being changed (a Space, a profile, the account). It checks
// the text while it is typed and on Enter, and hands the new name to its
// owner. It always ends through a posted message, so the control is never
// destroyed inside its own message handling.
#include <algorithm>
#include <string>
#include <vector>

#include "ixo_account_access.h"
#include "ixo_engine_profiles_service.h"
#include "ixo_i18n.h"
#include "ixo_logging.h"
#include "ixo_preferences.h"
#include "ixo_prompt_variants.h"
#include "ixo_settings_window.h"
#include "ixo_space_manager.h"
#include "ixo_text_conversion.h"
#include "ixo_window_boundary.h"

namespace ixo_client {
namespace {

// EN_CHANGE notifications carry this id in the low word of wParam, where OnNameEditMessage
// compares it.
constexpr int kNameEditId = 1505;
// Counted in UTF-16 units, while the name limit below counts code points. A code point takes at
// most two units, so 100 of them always fit in 200. Plain text of 101 to 200 characters can also
// be typed, and gets the error message instead of being cut off silently.
constexpr int kTextLimit = 200;
constexpr size_t kNameLimit = 100;

}  // namespace

// Without preferences the window's own palette decides.
bool IxoSettingsWindow::PaletteIsDark() {
  IxoPreferences* prefs = host_ ? host_->Preferences() : nullptr;
  return prefs ? prefs->Palette().dark : palette().dark;
}

// Opens the editor on the row given by kind and target. An id that is not found leaves the initial
// text empty, and an unknown kind returns before any state has changed.
void IxoSettingsWindow::StartNameEdit(const std::string& kind, const std::string& target) {
  if (!Hwnd()) return;
  // One editor exists at a time: a running one is dropped without saving, and if one is still
  // there after that, no second is opened.
  if (nameEdit_) EndNameEdit(false);
  if (nameEdit_) return;
  std::wstring initial;
  if (kind == "space") {
    if (target.empty()) return;
    if (IxoSpaceManager* spaces = host_ ? host_->SpaceManager() : nullptr) {
      for (const SpaceEntry& entry : spaces->SpaceEntries()) {
        if (entry.id == target) initial = Utf8ToWide(entry.name);
      }
    }
  } else if (kind == "profile") {
    if (IxoEngineProfilesService* profiles = host_ ? host_->ProfileService() : nullptr) {
      for (const ProfileEntry& entry : profiles->ListProfiles()) {
        if (entry.id == target) initial = Utf8ToWide(entry.name);
      }
    }
  } else if (kind == "account") {
    std::string name;
    if (IxoAccountAccess* account = host_ ? host_->Account() : nullptr) {
      account->DisplayIdentity(&name, nullptr);
    }
    initial = Utf8ToWide(name);
  } else {
    return;
  }
  // A COLORREF is laid out as blue, green, red. Both values are greys with equal parts, so the
  // order makes no difference.
  nameEditBackground_ = PaletteIsDark() ? 0x2B2B2B : 0xFFFFFF;
  // The brush is made anew because the palette may have changed since the last rename. The old one
  // is deleted first, or each rename would leak a GDI object.
  if (nameEditBrush_) DeleteObject(nameEditBrush_);
  nameEditBrush_ = CreateSolidBrush(nameEditBackground_);
  // Keeps the window from painting over the control when it draws its rows.
  SetWindowLongPtrW(Hwnd(), GWL_STYLE, GetWindowLongPtrW(Hwnd(), GWL_STYLE) | WS_CLIPCHILDREN);
  // Created hidden and with a dummy size. PlaceNameEdit gives it its real place, and it is shown
  // after that.
  HWND edit = CreateWindowExW(0, L"EDIT", initial.c_str(), WS_CHILD | ES_AUTOHSCROLL, 0, 0, 10,
                              10, Hwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(kNameEditId)),
                              GetModuleHandleW(nullptr), nullptr);
  if (!edit) {
    LOG(ERROR) << "[IxoClient] name editor CreateWindowEx failed err=" << GetLastError();
    return;
  }
  nameEdit_ = edit;
  nameEditKind_ = kind;
  nameEditTarget_ = target;
  nameEditError_.clear();
  // End messages carry this number, so one posted by an earlier editor cannot close this one.
  ++nameEditGeneration_;
  HFONT font = kind == "account" ? Font(28, 600) : Font(13, 400);
  SendMessageW(edit, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // The limit applies to what the user enters; a longer name already in the control is not
  // shortened.
  SendMessageW(edit, EM_LIMITTEXT, kTextLimit, 0);
  // The pointer must be in place before the procedure is swapped. Without it NameEditProc hands
  // messages to DefWindowProcW, past the EDIT control's own handling.
  SetWindowLongPtrW(edit, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  nameEditOldProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&NameEditProc)));
  Rebuild();
  // PlaceNameEdit drops an editor whose row is out of view, so the handle is tested again after
  // the rebuild.
  if (!nameEdit_) return;
  ShowWindow(nameEdit_, SW_SHOW);
  SetFocus(nameEdit_);
  // Selects the whole name, so that typing replaces it.
  SendMessageW(nameEdit_, EM_SETSEL, 0, -1);
  Invalidate();
}

// Tears the control down without saving. The member is cleared first, so messages sent during the
// destruction find no editor. An end message still in the queue does no harm either, because
// EndNameEdit returns at once when there is none.
void IxoSettingsWindow::DiscardNameEdit() {
  HWND edit = nameEdit_;
  nameEdit_ = nullptr;
  nameEditKind_.clear();
  nameEditTarget_.clear();
  nameEditError_.clear();
  if (!edit) return;
  // The original procedure goes back before the window is destroyed; otherwise the loss of focus
  // during destruction would pass through NameEditProc and post another end message.
  if (nameEditOldProc_) {
    SetWindowLongPtrW(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(nameEditOldProc_));
  }
  nameEditOldProc_ = nullptr;
  SetWindowLongPtrW(edit, GWLP_USERDATA, 0);
  DestroyWindow(edit);
}

// Finds the edited row in the current list, lays the control over it and adds the frame and the
// error text as items. It alters the row it finds, so it has to run again for each newly built
// list.
void IxoSettingsWindow::PlaceNameEdit() {
  if (!nameEdit_) return;
  Item* host = nullptr;
  for (Item& item : items_) {
    if ((nameEditKind_ == "profile" && item.kind == TextField && item.command == "renprofile" &&
         item.arg == nameEditTarget_) ||
        (nameEditKind_ == "account" && item.kind == AccountName && item.command == "rename") ||
        (nameEditKind_ == "space" && item.kind == SpaceRow && item.arg == nameEditTarget_)) {
      host = &item;
      break;
    }
  }
  RECT area{};
  if (host) {
    area = host->rect;
    if (nameEditKind_ == "account") {
      area.left -= Scale(6);
    } else if (nameEditKind_ == "space") {
      // At a scale of 1, a Space row from 200 to 240 has its middle at 220, which puts the field
      // between 207 and 233. Its left edge is 6 + 20 + 6 - 4 = 28 in from the row, and its right
      // edge comes from the row's value, which holds an x position here.
      const int middle = (host->rect.top + host->rect.bottom) / 2;
      area.left = host->rect.left + Scale(6) + Scale(20) + Scale(6) - Scale(4);
      area.right = host->value - Scale(4);
      area.top = middle - Scale(13);
      area.bottom = middle + Scale(13);
    }
    // The text is emptied so that it is not drawn behind the control. Without a command the row
    // cannot be activated either; a Space row keeps its command.
    host->text.clear();
    if (nameEditKind_ != "space") host->command.clear();
  }
  RECT client{};
  GetClientRect(Hwnd(), &client);
  const int width = area.right - area.left;
  // A row that is partly visible keeps its editor. It is lost when the row lies wholly within or
  // above the top 32 units, starts at or below the bottom edge, or leaves less than 40 units of
  // width.
  if (!host || area.bottom <= Scale(32) || area.top >= client.bottom || width < Scale(40)) {
    // Its row went away or out of view: the rename is dropped.
    DiscardNameEdit();
    return;
  }
  // A profile's row is a text field already; the other two need a frame drawn around the control.
  // Append may move the items in memory, so the host pointer must not be used from here on.
  if (nameEditKind_ != "profile") {
    Item frame;
    frame.kind = TextField;
    frame.value = 1;
    frame.rect = area;
    frame.focusable = false;
    Append(std::move(frame));
  }
  if (!nameEditError_.empty()) {
    // The message may be wider than a narrow field: at least 220 units, with its height measured
    // for that width.
    const int w = std::max(Scale(220), width);
    Item message;
    message.kind = Description;
    message.wrap = true;
    message.danger = true;
    message.text = nameEditError_;
    const int h = MeasureSmallText(nameEditError_, w) + Scale(2);
    message.rect = RECT{area.left, area.bottom + Scale(2), area.left + w, area.bottom + Scale(2) + h};
    Append(std::move(message));
  }
  const int height = nameEditKind_ == "account" ? Scale(22) : Scale(18);
  // Centres the control: an area 26 high and a control 18 high leave (26 - 18) / 2 = 4 above it.
  const int top = area.top + (area.bottom - area.top - height) / 2;
  SetWindowPos(nameEdit_, nullptr, area.left + Scale(10), top,
               std::max(1, width - 2 * Scale(10)), height, SWP_NOACTIVATE | SWP_NOZORDER);
  ::InvalidateRect(nameEdit_, nullptr, TRUE);
}

// An empty result means the name is accepted. Length is counted after trimming, so blanks at the
// ends do not use up the limit. An empty name is an error only for the account; EndNameEdit deals
// with the other two kinds.
std::wstring IxoSettingsWindow::ValidateName(const std::wstring& text) {
  const std::wstring t = TrimWhitespace(text);
  const size_t n = CountCodePoints(t);
  const std::wstring tooLong = I18nFormat("settings.account.renameDialog.nameTooLongError.message",
                                          {I18nFormatInteger(static_cast<int64_t>(kNameLimit))});
  if (nameEditKind_ == "account") {
    if (t.empty()) return I18nString("settings.account.renameDialog.emptyNameError.message");
    return n > kNameLimit ? tooLong : std::wstring();
  }
  if (n > kNameLimit) return tooLong;
  if (nameEditKind_ == "profile" && !t.empty()) {
    IxoEngineProfilesService* profiles = host_ ? host_->ProfileService() : nullptr;
    if (profiles) {
      // Tells the name check whether the edited profile is one of the agent-only ones.
      bool agent = false;
      for (const ProfileEntry& entry : profiles->ListAgentOnlyProfiles()) {
        if (entry.id == nameEditTarget_) agent = true;
      }
      if (profiles->IsProfileNameTaken(WideToUtf8(t), nameEditTarget_, agent)) {
        return I18nString("settings.profiles.nameField.duplicateError");
      }
    }
  }
  return std::wstring();
}

void IxoSettingsWindow::OnNameEditChanged() {
  if (!nameEdit_) return;
  const std::wstring text = ReadControlText(nameEdit_);
  // An emptied field says nothing until Enter.
  const std::wstring message =
      TrimWhitespace(text).empty() ? std::wstring() : ValidateName(text);
  // Rebuilds only when the message changes, so ordinary typing does not lay out the page on each
  // key.
  if (message == nameEditError_) return;
  nameEditError_ = message;
  RebuildAndRepaint();
}

// Returns false when the editor stays open because the name was refused, and true when it is gone
// or there was none. Without commit the text is neither checked nor saved.
bool IxoSettingsWindow::EndNameEdit(bool commit) {
  if (!nameEdit_) return true;
  const std::wstring t = TrimWhitespace(ReadControlText(nameEdit_));
  if (commit) {
    const std::wstring message = ValidateName(t);
    if (!message.empty()) {
      nameEditError_ = message;
      RebuildAndRepaint();
      return false;
    }
    // An empty profile name keeps the editor open but shows no message.
    if (t.empty() && nameEditKind_ == "profile") {
      nameEditError_.clear();
      RebuildAndRepaint();
      return false;
    }
  }
  // Copied because DiscardNameEdit clears both members, and they are needed for the rename below.
  const std::string kind = nameEditKind_;
  const std::string target = nameEditTarget_;
  DiscardNameEdit();
  // Destroying the focused control leaves the thread without focus, and keys would no longer reach
  // this window. Focus that has already gone to another window of the thread is left alone.
  if (Hwnd() && !GetFocus()) SetFocus(Hwnd());
  // A Space emptied and confirmed with Enter ends here without a rename and keeps its old name.
  if (commit && !t.empty() && host_) {
    const std::string name = WideToUtf8(t);
    if (kind == "profile") {
      if (IxoEngineProfilesService* profiles = host_->ProfileService()) {
        for (const ProfileEntry& entry : profiles->ListProfiles()) {
          // An unchanged name is not sent to the owner.
          if (entry.id == target && entry.name != name) host_->RenameProfile(target, name);
        }
      }
    } else if (kind == "account") {
      std::string current;
      IxoAccountAccess* account = host_->Account();
      // The account is updated only if its present name could be read and differs from the new
      // one.
      if (account && account->DisplayIdentity(&current, nullptr) && current != name) {
        account->UpdateProfile(name);
      }
    } else if (kind == "space") {
      if (IxoSpaceManager* spaces = host_->SpaceManager()) {
        for (const SpaceEntry& entry : spaces->SpaceEntries()) {
          if (entry.id == target && entry.name != name) host_->RenameSpace(target, name);
        }
      }
    }
  }
  RebuildAndRepaint();
  return true;
}

// Stands in front of the EDIT control's own procedure. The function is noexcept, so an exception
// leaving it would end the process; the body therefore runs inside CatchAtWindowBoundary, with
// DefWindowProcW as the second callable.
LRESULT CALLBACK IxoSettingsWindow::NameEditProc(HWND hwnd, UINT message, WPARAM wParam,
                                                 LPARAM lParam) noexcept {
  return CatchAtWindowBoundary(
      "IxoSettingsWindow", message,
      [&]() -> LRESULT {
        auto* self = reinterpret_cast<IxoSettingsWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (!self || !self->nameEditOldProc_) return DefWindowProcW(hwnd, message, wParam, lParam);
        const WNDPROC old = self->nameEditOldProc_;
        switch (message) {
          // Losing focus cancels: the zero in wParam makes EndNameEdit drop the text without
          // saving it.
          case WM_KILLFOCUS:
            PostMessageW(self->Hwnd(), kNameEditEndMessage, 0,
                         static_cast<LPARAM>(self->nameEditGeneration_));
            break;
          case WM_GETDLGCODE:
            // Asks dialog-style key handling to leave all keys, Enter and Escape among them, to
            // the control.
            return CallWindowProcW(old, hwnd, message, wParam, lParam) | DLGC_WANTALLKEYS;
          case WM_KEYDOWN:
            // Enter posts 1 to commit and Escape posts 0 to cancel. Neither key is passed on to
            // the EDIT control.
            if (wParam == VK_RETURN || wParam == VK_ESCAPE) {
              PostMessageW(self->Hwnd(), kNameEditEndMessage, wParam == VK_RETURN ? 1 : 0,
                           static_cast<LPARAM>(self->nameEditGeneration_));
              return 0;
            }
            break;
          case WM_CHAR:
            // The characters belonging to Enter, Ctrl+Enter and Escape are swallowed too, since a
            // single-line EDIT answers them with a beep.
            if (wParam == 10 || wParam == 13 || wParam == 27) return 0;
            break;
          default:
            break;
        }
        return CallWindowProcW(old, hwnd, message, wParam, lParam);
      },
      [&] { return DefWindowProcW(hwnd, message, wParam, lParam); });
}

// Returns true when the message was dealt with and result is set. An end message counts as dealt
// with even if it belongs to an earlier editor.
bool IxoSettingsWindow::OnNameEditMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                          LRESULT* result) {
  if (message == kNameEditEndMessage) {
    // A message of an earlier editor finds a newer generation.
    if (static_cast<uint64_t>(lParam) == nameEditGeneration_) {
      EndNameEdit(wParam != 0);
    }
    *result = 0;
    return true;
  }
  if (!nameEdit_) return false;
  if (message == WM_COMMAND && LOWORD(wParam) == kNameEditId && HIWORD(wParam) == EN_CHANGE &&
      reinterpret_cast<HWND>(lParam) == nameEdit_) {
    OnNameEditChanged();
    *result = 0;
    return true;
  }
  // The brush fills the control and the background colour lies behind the letters, so both come
  // from the same value. The window keeps ownership of the brush it returns.
  if (message == WM_CTLCOLOREDIT && reinterpret_cast<HWND>(lParam) == nameEdit_) {
    HDC dc = reinterpret_cast<HDC>(wParam);
    SetTextColor(dc, PaletteIsDark() ? 0xEBEBEB : 0x1C1C1C);
    SetBkColor(dc, nameEditBackground_);
    *result = reinterpret_cast<LRESULT>(nameEditBrush_);
    return true;
  }
  return false;
}

}  // namespace ixo_client
