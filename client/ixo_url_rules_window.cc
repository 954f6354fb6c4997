/*
 * Runs the single editor window for URL rules on a private copy of them. Create builds the frame,
 * then the controls, then loads the rows and starts listening; the list and the menus change only
 * rows_, and Save alone writes to the router. A signature taken at loading decides whether there
 * is anything to save or to ask about. Menus and prompts run message loops in which the window may
 * be destroyed, so code after them checks StillLive before using a member. ShowUrlRulesWindow
 * hands the object over to its own window, so destroying that window ends the object too.
 */
#include "ixo_url_rules_window.h"

#include <commctrl.h>

#include <algorithm>

#include "ixo_frame_style.h"
#include "ixo_i18n.h"
#include "ixo_logging.h"
#include "ixo_menu.h"
#include "ixo_prompt_variants.h"
#include "ixo_space_manager_service.h"
#include "ixo_text_conversion.h"
#include "ixo_text_draw.h"
#include "ixo_themed_menu.h"
#include "ixo_url_rule_router_service.h"
#include "ixo_url_rules_list.h"
#include "ixo_window_boundary.h"
#include "ixo_window_subclass.h"

namespace ixo_client {

LRESULT CALLBACK UrlRulesControlKeyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR id, DWORD_PTR data) noexcept;

namespace {

constexpr wchar_t kWindowClass[] = L"IxoUrlRulesWindow";
constexpr int kClientWidth = 700;
constexpr int kClientHeight = 460;
// Menu commands for the two entries that are not target options. Options use their index plus 1,
// so their number has to stay below 9000.
constexpr UINT kTargetUnavailableCommand = 9000;
constexpr UINT kAskEveryTimeCommand = 9001;

// Only touched on the user-interface thread.
IxoUrlRulesWindow* g_live = nullptr;

// Takes the address so the handle is cleared too; a second call, or one on a null handle, does
// nothing.
void DeleteGdi(HGDIOBJ* object) {
  if (*object) DeleteObject(*object);
  *object = nullptr;
}

}  // namespace

// Sees the messages of the three buttons and the pattern edits before the controls do. It is
// noexcept, so an exception leaving it would end the process; the work therefore runs inside
// CatchAtWindowBoundary.
LRESULT CALLBACK UrlRulesControlKeyProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam,
                                        UINT_PTR id, DWORD_PTR data) noexcept {
  return CatchAtWindowBoundary(
      "IxoUrlRulesWindow", message,
      [&]() -> LRESULT {
        // The last message a control gets, so the subclass is taken off here. It is handled before
        // the owner pointer is looked at, because the owner may itself be going away.
        if (message == WM_NCDESTROY) {
          IxoRemoveWindowSubclass(hwnd, &UrlRulesControlKeyProc, id);
          return IxoDefSubclassProc(hwnd, message, wParam, lParam);
        }
        auto* window = reinterpret_cast<IxoUrlRulesWindow*>(data);
        if (window && window->Hwnd()) {
          // A one-line edit beeps at these characters. WM_CHAR carries characters and not key
          // codes, but for Return (13) and Escape (27) the two are the same number.
          if (message == WM_CHAR && (wParam == VK_RETURN || wParam == VK_ESCAPE)) return 0;
          if (message == WM_KEYDOWN && wParam == VK_RETURN) {
            wchar_t className[17] = {};
            GetClassNameW(hwnd, className, 17);
            // Return presses the focused button and does nothing in an edit. The click may close
            // the window and destroy this control, so only the return follows. The comparison
            // ignores case because the class was requested as BUTTON.
            if (_wcsicmp(className, L"Button") == 0) SendMessageW(hwnd, BM_CLICK, 0, 0);
            return 0;
          }
          if (message == WM_KEYDOWN && wParam == VK_ESCAPE) {
            // Posted and not sent, so this control has finished with the key before the window can
            // be destroyed. The zero wParam means that unsaved changes are asked about.
            PostMessageW(window->Hwnd(), WM_CLOSE, 0, 0);
            return 0;
          }
          // A one-line edit keeps the wheel to itself (Wine's does); the list
          // under it scrolls instead.
          if (message == WM_MOUSEWHEEL && id >= kUrlRulesFirstEditId) {
            // The parent of an edit is the list. The test on the id works only while the button
            // ids stay below the first edit id.
            return SendMessageW(GetParent(hwnd), message, wParam, lParam);
          }
        }
        return IxoDefSubclassProc(hwnd, message, wParam, lParam);
      },
      [&] { return IxoDefSubclassProc(hwnd, message, wParam, lParam); });
}

IxoUrlRulesWindow::IxoUrlRulesWindow(Host& host) : host_(host) {}

IxoUrlRulesWindow::~IxoUrlRulesWindow() {
  // The list goes first, since it holds a plain pointer to this window and reads its rows and
  // style.
  list_.reset();
  DeleteGdi(reinterpret_cast<HGDIOBJ*>(&bodyFont_));
  DeleteGdi(reinterpret_cast<HGDIOBJ*>(&titleFont_));
  DeleteGdi(reinterpret_cast<HGDIOBJ*>(&smallFont_));
  DeleteGdi(reinterpret_cast<HGDIOBJ*>(&backgroundBrush_));
  DeleteGdi(reinterpret_cast<HGDIOBJ*>(&separatorBrush_));
}

// Returns false if the frame cannot be made. A list that fails is only logged, and the window
// opens without it.
bool IxoUrlRulesWindow::Create(HWND owner) {
  WindowClassSpec cls;
  cls.className = kWindowClass;
  cls.cursor = IDC_ARROW;
  IxoFrameOptions options;
  options.captionButtons = 1 | 2;
  options.captionHeight = 32;
  options.dialogKeys = kDialogKeyTab;
  if (!IxoFramedWindow::Create(cls, 0, WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX,
                               RECT{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT + 100,
                                    CW_USEDEFAULT + 100},
                               nullptr, I18nString("app.urlRulesEditor.windowTitle"), options)) {
    LOG(ERROR) << "[UrlRules] CreateWindowEx failed err=" << static_cast<unsigned>(GetLastError());
    return false;
  }
  // Creates the brushes that Paint needs. There is no list yet, so this call does not reach one.
  OnFrameStyleChanged();
  SIZE size{};
  frame().WindowSizeForClient(&size, kClientWidth, kClientHeight);
  SetWindowPos(Hwnd(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  // Comes before CreateControls, which makes fonts and places buttons for the dpi in force at that
  // moment.
  PlaceOnOwnerMonitor(owner);
  CreateControls();
  LoadRows();
  // Done last, so that an earlier failure leaves no listener behind; listening_ tells OnDestroy
  // whether there is one to remove.
  host_.AddListener(this);
  listening_ = true;
  return true;
}

void IxoUrlRulesWindow::OnCoordinatorEvent(uint32_t event) {
  // Only the labels follow: the rows stay the private copy read at opening.
  if (event != kEventSpacesOrRules || !Hwnd()) return;
  // Relayout asks for the target options again, so renamed spaces show up in the fields and their
  // accessible names.
  if (list_ && list_->Hwnd()) list_->Relayout();
}

// Deletes the old fonts first. Buttons keep using the handle they were given, so after a repeat
// call they have to be sent the new one.
void IxoUrlRulesWindow::CreateFonts() {
  DeleteGdi(reinterpret_cast<HGDIOBJ*>(&bodyFont_));
  DeleteGdi(reinterpret_cast<HGDIOBJ*>(&titleFont_));
  DeleteGdi(reinterpret_cast<HGDIOBJ*>(&smallFont_));
  bodyFont_ = CreateDpiFont(dpi(), 13, 400);
  titleFont_ = CreateDpiFont(dpi(), 13, 600);
  smallFont_ = CreateDpiFont(dpi(), 12, 400);
}

void IxoUrlRulesWindow::CreateControls() {
  CreateFonts();
  struct ButtonSpec {
    int id;
    const char* key;
    DWORD extra;
    int kind;
  };
  const ButtonSpec buttons[] = {
      {kUrlRulesAddButton, "sidebar.urlRulesEditor.addRuleButton", 0, kButtonSecondary},
      {kUrlRulesCancelButton, "sidebar.urlRulesEditor.cancelButton", 0, kButtonSecondary},
      {kUrlRulesSaveButton, "sidebar.urlRulesEditor.saveButton", BS_DEFPUSHBUTTON, kButtonPrimary},
  };
  for (const ButtonSpec& spec : buttons) {
    HWND button = CreateWindowExW(0, L"BUTTON", I18nString(spec.key),
                                  WS_CHILD | WS_VISIBLE | WS_TABSTOP | spec.extra, 0, 0, 10, 10,
                                  Hwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(spec.id)),
                                  GetModuleHandleW(nullptr), nullptr);
    // A button that could not be created is left out, and the others still work.
    if (!button) continue;
    IxoSetWindowSubclass(button, &UrlRulesControlKeyProc, spec.id, reinterpret_cast<DWORD_PTR>(this));
    SendMessageW(button, WM_SETFONT, reinterpret_cast<WPARAM>(bodyFont_), TRUE);
    MakeOwnerDrawButton(button, spec.kind);
  }
  list_ = std::make_unique<IxoUrlRulesList>(this);
  // Works out listRect_, which CreateIn needs. The list has no window yet, so Layout does not try
  // to move it.
  Layout();
  if (list_->CreateIn(Hwnd(), listRect_)) {
    list_->RefreshBrushes();
    list_->Show();
  } else {
    LOG(ERROR) << "[UrlRules] the rule list could not be created";
    // A null list_ marks the failure from here on, which is why the other methods test it before
    // use.
    list_.reset();
  }
}

// Stacks caption, header, list and footer, with one pixel for each separator. At 96 dpi with a 460
// high client, a caption of 32 and a one-line subtitle, the header is 32 to 96, the list 97 to 405
// and the footer 406 to 460.
void IxoUrlRulesWindow::Layout() {
  RECT c{};
  GetClientRect(Hwnd(), &c);
  const int captionHeight = CaptionHeight();
  const std::wstring subtitle = I18nString("sidebar.urlRulesEditor.subtitle");
  RECT measure{0, 0, c.right - 2 * Scale(16), 0};
  HDC dc = GetDC(Hwnd());
  HGDIOBJ old = SelectObject(dc, smallFont_);
  // DT_CALCRECT only measures: the subtitle may wrap in a narrow window or a longer language, and
  // the header grows with it.
  IxoDrawText(dc, subtitle.c_str(), static_cast<int>(subtitle.size()), &measure,
              DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
  SelectObject(dc, old);
  ReleaseDC(Hwnd(), dc);
  const int s = measure.bottom - measure.top;
  headerRect_ = {c.left, captionHeight, c.right,
                 captionHeight + Scale(12) + Scale(18) + Scale(4) + Scale(12) +
                     std::max(s, Scale(18))};
  footerRect_ = {c.left, c.bottom - Scale(54), c.right, c.bottom};
  listRect_ = {c.left, headerRect_.bottom + 1, c.right, footerRect_.top - 1};
  if (list_ && list_->Hwnd()) list_->SetBounds(listRect_);
  const int y = footerRect_.top + (Scale(54) - Scale(30)) / 2;
  const UINT flags = SWP_NOACTIVATE | SWP_NOZORDER;
  // Add stands at the left, Cancel and Save at the right with 8 between them. In a 700 wide client
  // at 96 dpi, Add is 16 to 126, Cancel 484 to 580 and Save 588 to 684.
  SetWindowPos(button(kUrlRulesAddButton), nullptr, Scale(16), y, Scale(110), Scale(30), flags);
  SetWindowPos(button(kUrlRulesSaveButton), nullptr, c.right - Scale(16) - Scale(96), y,
               Scale(96), Scale(30), flags);
  SetWindowPos(button(kUrlRulesCancelButton), nullptr,
               c.right - Scale(16) - 2 * Scale(96) - Scale(8), y, Scale(96), Scale(30), flags);
  Invalidate();
}

void IxoUrlRulesWindow::Paint(HDC dc, const RECT&) {
  const IxoFrameStyle& style = frame_style();
  RECT c{};
  GetClientRect(Hwnd(), &c);
  FillRect(dc, &c, backgroundBrush_);
  wchar_t title[128] = {};
  GetWindowTextW(Hwnd(), title, 128);
  PaintCaption(dc, title);
  SetBkMode(dc, TRANSPARENT);
  // These offsets repeat the sum in Layout (12, 18 for the title, 4, the subtitle, 12), so a
  // change there has to be made here as well.
  RECT titleRect{headerRect_.left + Scale(16), headerRect_.top + Scale(12),
                 headerRect_.right - Scale(16), headerRect_.top + Scale(12) + Scale(18)};
  SelectObject(dc, titleFont_);
  SetTextColor(dc, style.title);
  const std::wstring heading = I18nString("sidebar.urlRulesEditor.title");
  IxoDrawText(dc, heading.c_str(), static_cast<int>(heading.size()), &titleRect,
              DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
  SelectObject(dc, smallFont_);
  SetTextColor(dc, style.textSecondary);
  const std::wstring subtitle = I18nString("sidebar.urlRulesEditor.subtitle");
  RECT subtitleRect{titleRect.left, titleRect.bottom + Scale(4), titleRect.right,
                    headerRect_.bottom - Scale(12)};
  IxoDrawText(dc, subtitle.c_str(), static_cast<int>(subtitle.size()), &subtitleRect,
              DT_WORDBREAK | DT_NOPREFIX);
  // Fills the single pixel rows that Layout leaves free above and below the list.
  RECT line{c.left, headerRect_.bottom, c.right, headerRect_.bottom + 1};
  FillRect(dc, &line, separatorBrush_);
  line = {c.left, footerRect_.top - 1, c.right, footerRect_.top};
  FillRect(dc, &line, separatorBrush_);
  if (AnyRowInvalid()) {
    const std::wstring message = I18nString("sidebar.urlRulesEditor.invalidRows");
    // The space between Add and Cancel, 134 to 476 in a 700 wide client at 96 dpi, which leaves 8
    // before each button.
    RECT area{Scale(16) + Scale(110) + Scale(8), footerRect_.top,
              c.right - Scale(16) - 2 * Scale(8) - 2 * Scale(96), footerRect_.bottom};
    RECT measure = area;
    IxoDrawText(dc, message.c_str(), static_cast<int>(message.size()), &measure,
                DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    // Text taller than the footer is held to its height, and DT_EDITCONTROL then leaves out a last
    // line that would be cut. Shorter text is centred: 30 in a footer of 54 starts 12 down.
    const int height = std::min<int>(measure.bottom - measure.top, area.bottom - area.top);
    area.top += (area.bottom - area.top - height) / 2;
    area.bottom = area.top + height;
    SetTextColor(dc, style.danger);
    IxoDrawText(dc, message.c_str(), static_cast<int>(message.size()), &area,
                DT_WORDBREAK | DT_END_ELLIPSIS | DT_EDITCONTROL | DT_NOPREFIX);
  }
}

// Built anew on each call, so the names are current; a caller that needs stable indices has to
// keep the vector it got.
std::vector<UrlRuleTargetOption> IxoUrlRulesWindow::TargetOptions() {
  return UrlRuleTargetOptions(host_.SpaceManager(), [this](const std::string& id) {
    return host_.ProfileNameById(id);
  });
}

void IxoUrlRulesWindow::LoadRows() {
  rows_.clear();
  loadedRules_.clear();
  for (const IxoUrlRuleEntry& entry : host_.UrlRuleRouter().RuleEntries()) {
    // The rules as they were at loading are kept beside the rows, because Save has to know which
    // ones the user could have seen.
    loadedRules_.push_back(entry.rule);
  }
  rows_ = RowsFromUrlRules(loadedRules_, &nextRowId_);
  // Taken before any edit; Save and ConfirmDiscard compare against it to detect changes.
  baselineSignature_ = UrlRuleRowsSignature(rows_);
  if (list_) list_->Relayout();
}

void IxoUrlRulesWindow::AddRule() {
  const std::vector<UrlRuleTargetOption> options = TargetOptions();
  UrlRuleRow row;
  // A fresh id and not the index ties the row to its edit, so it still fits after a drag or
  // removal.
  row.id = nextRowId_++;
  row.matchType = DomainSuffix;
  // The first option is the default target, so there has to be at least one.
  row.targetSpaceId = options.front().id;
  rows_.push_back(row);
  if (!list_) return;
  // This also creates the edit of the new row, so it has to come before EditOfRow.
  list_->ScrollToEnd();
  if (HWND edit = list_->EditOfRow(row.id)) SetFocus(edit);
}

void IxoUrlRulesWindow::RemoveRow(int index) {
  if (index < 0 || static_cast<size_t>(index) >= rows_.size()) return;
  rows_.erase(rows_.begin() + index);
  if (list_) list_->Relayout();
  // The footer message belongs to this window and not to the list, and may vanish along with an
  // invalid row.
  Invalidate();
}

void IxoUrlRulesWindow::SetRowPattern(int rowId, const std::string& text) {
  for (UrlRuleRow& row : rows_) {
    if (row.id != rowId) continue;
    // A notification that brings the same text leaves the error mark in place; only a real change
    // clears it.
    if (row.pattern != text) ClearRowInvalid(row);
    row.pattern = text;
    return;
  }
}

void IxoUrlRulesWindow::ClearRowInvalid(UrlRuleRow& row) {
  if (!row.invalid) return;
  row.invalid = false;
  // Two repaints are needed: the list for the card's outline, this window for the message in the
  // footer.
  if (list_) list_->Invalidate();
  Invalidate();
}

bool IxoUrlRulesWindow::AnyRowInvalid() const {
  return std::any_of(rows_.begin(), rows_.end(), [](const UrlRuleRow& r) { return r.invalid; });
}

void IxoUrlRulesWindow::ShowMatchTypeMenu(int index, const RECT& field) {
  if (index < 0 || static_cast<size_t>(index) >= rows_.size() || !list_) return;
  // The id is noted before the menu opens, since the index may mean another row by the time it
  // closes.
  const int rowId = rows_[static_cast<size_t>(index)].id;
  HMENU menu = CreatePopupMenu();
  for (int type = DomainSuffix; type <= Url; ++type) {
    const UINT flags = MF_STRING | (rows_[static_cast<size_t>(index)].matchType == type ? MF_CHECKED : 0);
    // Commands are the type plus 1, because TPM_RETURNCMD gives 0 when the menu is dismissed.
    AppendMenuW(menu, flags, static_cast<UINT_PTR>(type + 1), I18nString(kUrlRuleMatchTypeLabelKeys[type]));
  }
  POINT at{field.left, field.bottom};
  // The field's rectangle is in the list's client coordinates, so the list's handle is used and
  // not this window's.
  ClientToScreen(list_->Hwnd(), &at);
  // Copied beforehand because the member cannot be read if the object has gone when the menu
  // returns.
  const HWND self = Hwnd();
  const int command = TrackThemedPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN,
                                           at.x, at.y, 0, self, nullptr);
  DestroyMenu(menu);
  // A close without asking (quit, sign-out) may have destroyed the window,
  // and this object with it, inside the menu's loop.
  if (!StillLive(self)) return;
  // The menu's loop may have removed the row.
  auto it = std::find_if(rows_.begin(), rows_.end(), [&](const UrlRuleRow& r) { return r.id == rowId; });
  if (command < 1 || command > 4 || it == rows_.end() || !list_) return;
  it->matchType = static_cast<UrlRuleMatchType>(command - 1);
  ClearRowInvalid(*it);
  // Refreshes the placeholder of the edit and the accessible name of the field as well as the
  // picture.
  list_->Relayout();
}

void IxoUrlRulesWindow::ShowTargetMenu(int index, const RECT& field) {
  if (index < 0 || static_cast<size_t>(index) >= rows_.size() || !list_) return;
  // A reference into rows_, good only until the menu opens; afterwards the row is looked up again
  // by its id.
  const UrlRuleRow& row = rows_[static_cast<size_t>(index)];
  const int rowId = row.id;
  const std::vector<UrlRuleTargetOption> options = TargetOptions();
  const bool found = row.ask || std::any_of(options.begin(), options.end(),
                                            [&](const UrlRuleTargetOption& o) { return o.id == row.targetSpaceId; });
  HMENU menu = CreatePopupMenu();
  // A rule whose space no longer exists gets a greyed, checked entry, so the menu shows that none
  // of the real choices is set.
  if (!found) {
    AppendMenuW(menu, MF_STRING | MF_GRAYED | MF_CHECKED, kTargetUnavailableCommand,
                I18nString("sidebar.urlRulesEditor.target.unavailablePlaceholder"));
  }
  for (size_t i = 0; i < options.size(); ++i) {
    if (options[i].id == kKioskRuleTarget) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    const UINT flags = MF_STRING | (!row.ask && options[i].id == row.targetSpaceId ? MF_CHECKED : 0);
    // Menus treat an ampersand as a shortcut mark, hence the escaping of names.
    AppendMenuW(menu, flags, i + 1, EscapeMenuText(options[i].label).c_str());
  }
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING | (row.ask ? MF_CHECKED : 0), kAskEveryTimeCommand,
              I18nString("sidebar.urlRulesEditor.target.askEveryTimeOption"));
  POINT at{field.left, field.bottom};
  ClientToScreen(list_->Hwnd(), &at);
  const HWND self = Hwnd();
  const int command = TrackThemedPopupMenu(menu, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_TOPALIGN,
                                           at.x, at.y, 0, self, nullptr);
  DestroyMenu(menu);
  if (!StillLive(self)) return;
  auto it = std::find_if(rows_.begin(), rows_.end(), [&](const UrlRuleRow& r) { return r.id == rowId; });
  if (it == rows_.end() || !list_) return;
  if (command >= 1 && static_cast<size_t>(command) <= options.size()) {
    // Looked up in the vector the menu was filled from, so the choice stays right even if the
    // spaces changed while it was open.
    it->targetSpaceId = options[static_cast<size_t>(command - 1)].id;
    it->ask = false;
  } else if (command == static_cast<int>(kAskEveryTimeCommand)) {
    // The previous target id is left in the row; while ask is set, the menu does not check it.
    it->ask = true;
  } else {
    // The menu was dismissed, so the row and its error mark stay as they are.
    return;
  }
  ClearRowInvalid(*it);
  list_->Relayout();
}

void IxoUrlRulesWindow::Save() {
  if (list_) list_->SyncPatternsFromEdits();
  // Nothing has changed, so the router is not written to and the window just closes.
  if (UrlRuleRowsSignature(rows_) == baselineSignature_) {
    Destroy();
    return;
  }
  UrlRuleBuildResult built = BuildUrlRules(rows_, TargetOptions());
  if (!built.firstInvalid) {
    // A rule that sync or another window added meanwhile was never shown
    // here; writing the rows alone would delete it on every device. One that
    // only came back under a new id (another device saved its whole list) is
    // a rule the rows already hold or let go.
    auto loaded_here = [this](const IxoUrlRule& rule) {
      // A match by id or by equal content counts as seen. If A and B were loaded, the user deleted
      // B and the router now holds A, B and C, then B stays deleted and only C is added.
      return std::any_of(loadedRules_.begin(), loadedRules_.end(), [&](const IxoUrlRule& seen) {
        return seen.id == rule.id ||
               (seen.spaceId == rule.spaceId && seen.host == rule.host &&
                seen.pathPrefix == rule.pathPrefix && seen.ask == rule.ask);
      });
    };
    for (const IxoUrlRuleEntry& entry : host_.UrlRuleRouter().RuleEntries()) {
      // Added behind the rules of this window, so the order set here is kept at the front. Rules
      // without an id are passed over.
      if (!entry.rule.id.empty() && !loaded_here(entry.rule)) built.rules.push_back(entry.rule);
    }
    host_.UrlRuleRouter().ReplaceRules(built.rules);
    // This also deletes the object when ShowUrlRulesWindow created it, so the method returns at
    // once.
    Destroy();
    return;
  }
  if (list_) {
    // Comes before the focus is set, so the edit that receives it is already in view.
    list_->ScrollRowIntoView(*built.firstInvalid);
    if (HWND edit = list_->EditOfRow(rows_[static_cast<size_t>(*built.firstInvalid)].id)) {
      SetFocus(edit);
    }
    list_->Invalidate();
  }
  Invalidate();
}

bool IxoUrlRulesWindow::ConfirmDiscard() {
  if (list_) list_->SyncPatternsFromEdits();
  // Without changes there is no question, and the caller may close at once.
  if (UrlRuleRowsSignature(rows_) == baselineSignature_) return true;
  HWND self = Hwnd();
  const int answer = ShowPrompt(
      self, I18nString("sidebar.urlRulesEditor.discardAlert.title"),
      I18nString("sidebar.urlRulesEditor.discardAlert.message"),
      {{I18nString("sidebar.urlRulesEditor.discardAlert.discardButton"), kPromptButtonDestructive},
       {I18nString("sidebar.urlRulesEditor.discardAlert.keepEditingButton"),
        kPromptButtonSecondary}},
      /*defaultIndex=*/1, /*cancelIndex=*/1);
  // Only button 0, the discard button, lets the window close; dismissing the prompt counts as
  // keeping the edits. If the window went away during the prompt the answer is false, so the
  // caller does not destroy it again.
  return answer == 0 && StillLive(self);
}

// Reads no member: it compares the pointer itself and tests the handle the caller copied before
// the message loop.
bool IxoUrlRulesWindow::StillLive(HWND self) const { return g_live == this && IsWindow(self); }

void IxoUrlRulesWindow::CloseIfConfirmed() {
  if (ConfirmDiscard()) Destroy();
}

LRESULT IxoUrlRulesWindow::OnClientMessage(UINT message, WPARAM wParam, LPARAM lParam,
                                           bool* handled) {
  switch (message) {
    case WM_SIZE:
      // Sizes also arrive while the frame is being created, before there are fonts or controls to
      // lay out.
      if (Hwnd() && list_) Layout();
      break;
    case WM_CLOSE:
      *handled = true;
      // CloseUrlRulesWindow posts 1 to close without asking; the close button and Escape in a
      // control come with 0.
      if (wParam == 1) {
        Destroy();
      } else {
        CloseIfConfirmed();
      }
      return 0;
    case WM_DRAWITEM:
      if (DrawOwnerButton(reinterpret_cast<const DRAWITEMSTRUCT*>(lParam), frame_style(),
                          bodyFont_)) {
        *handled = true;
        return 1;
      }
      break;
    case WM_COMMAND:
      // A button click has notification code 0; other notifications go on to the base class.
      if (HIWORD(wParam) != 0) break;
      switch (LOWORD(wParam)) {
        case kUrlRulesSaveButton:
          *handled = true;
          // May destroy the window and this object, so handled is set beforehand and nothing but
          // the return comes after.
          Save();
          return 0;
        case kUrlRulesCancelButton:
          *handled = true;
          CloseIfConfirmed();
          return 0;
        case kUrlRulesAddButton:
          *handled = true;
          AddRule();
          return 0;
        default:
          break;
      }
      break;
    default:
      break;
  }
  return IxoFramedWindow::OnClientMessage(message, wParam, lParam, handled);
}

void IxoUrlRulesWindow::OnEscape() { CloseIfConfirmed(); }

void IxoUrlRulesWindow::OnDpiChanged(int oldDpi) {
  IxoFramedWindow::OnDpiChanged(oldDpi);
  CreateFonts();
  for (int id : {kUrlRulesAddButton, kUrlRulesCancelButton, kUrlRulesSaveButton}) {
    // CreateFonts has just deleted the font the buttons were using, so they get the new one
    // straight away.
    SendMessageW(button(id), WM_SETFONT, reinterpret_cast<WPARAM>(bodyFont_), TRUE);
  }
  Layout();
  if (!list_) return;
  // Has to come before the loop below, which takes the edits' font from the list at its new dpi.
  list_->SyncDpi();
  for (const UrlRuleRow& row : rows_) {
    if (HWND edit = list_->EditOfRow(row.id)) {
      SendMessageW(edit, WM_SETFONT,
                   reinterpret_cast<WPARAM>(list_->fonts().GetUiFont(13, FW_NORMAL)), TRUE);
    }
  }
  list_->Relayout();
}

// Also called from Create, so it has to work while the list or its window does not exist yet.
void IxoUrlRulesWindow::OnFrameStyleChanged() {
  DeleteGdi(reinterpret_cast<HGDIOBJ*>(&backgroundBrush_));
  DeleteGdi(reinterpret_cast<HGDIOBJ*>(&separatorBrush_));
  backgroundBrush_ = CreateSolidBrush(frame_style().background);
  separatorBrush_ = CreateSolidBrush(frame_style().divider);
  if (list_ && list_->Hwnd()) list_->RefreshBrushes();
}

void IxoUrlRulesWindow::OnDestroy() {
  // Cleared here, so StillLive turns false for a menu or prompt that is still on the stack.
  if (g_live == this) g_live = nullptr;
  if (listening_) host_.RemoveListener(this);
  listening_ = false;
  IxoFramedWindow::OnDestroy();
}

// An open editor is brought to the front with its unsaved edits, and the host passed in is then
// not used.
void ShowUrlRulesWindow(IxoUrlRulesWindow::Host& host, HWND owner) {
  IxoUrlRulesWindow* window = g_live && g_live->Hwnd() ? g_live : nullptr;
  if (!window) {
    auto created = std::make_unique<IxoUrlRulesWindow>(host);
    if (!created->Create(owner)) return;
    // From here the window owns the object. Until this point the unique_ptr does, so a failed
    // Create frees it.
    created->deleteOnDestroy = true;
    window = created.release();
    g_live = window;
  }
  ShowWindow(window->Hwnd(), IsIconic(window->Hwnd()) ? SW_RESTORE : SW_SHOW);
  SetForegroundWindow(window->Hwnd());
}

void CloseUrlRulesWindow() {
  // Drops unsaved changes without a question. Being posted, it takes effect only when the message
  // is handled, after this call has returned.
  if (g_live && g_live->Hwnd()) PostMessageW(g_live->Hwnd(), WM_CLOSE, 1, 0);
}

void DestroyUrlRulesWindow() {
  // Destroys the window before returning, also without a question.
  if (g_live && g_live->Hwnd()) DestroyWindow(g_live->Hwnd());
}

IxoUrlRulesWindow* LiveUrlRulesWindow() { return g_live; }

}  // namespace ixo_client
