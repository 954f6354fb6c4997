// The address bar of one shell window: its address EDIT, the suggestion popup
// under the focused field, keyword search, submission and the floating
// address bar. Made and destroyed by the shell window, which it reaches only
// through IxoOmniboxHost; the engine answers its queries asynchronously.
// UI thread only; without a host window, EDIT or engine an operation does nothing.
#pragma once

#include "ixo_windows.h"

#include <cstdint>
#include <string>
#include <vector>

#include "ixo_layer_window.h"
#include "ixo_omnibox_session_access.h"
#include "ixo_omnibox_text.h"
#include "ixo_theme.h"

namespace ixo_client {

// Turns the input of address EDITs into navigation, searches and popup selections. SubclassField
// attaches AddressFieldProc to an EDIT with the session pointer as its data, FieldMessage sorts
// what arrives, and the key handlers act on the match list. That list, the selected row and the
// keyword are shared by keyboard, popup mouse and painting, so they have to change together.
// Matches come asynchronously and can lag behind the text, which is why the text they belong to is
// tracked beside them.
class IxoOmniboxHost;
class IxoFloatingOmnibox;

// The ids differ so that the shell window's WM_TIMER can be told apart and handed to the right one
// of the two timer methods.
inline constexpr UINT_PTR kTimerCopyFeedback = 1315;
inline constexpr UINT_PTR kTimerFieldFocus = 1316;

class IxoOmniboxSession final : public IxoOmniboxSessionAccess {
 public:
  explicit IxoOmniboxSession(IxoOmniboxHost& host);
  ~IxoOmniboxSession() override;
  // Copying is ruled out because subclassed EDITs and the popup window hold this object's raw
  // address.
  IxoOmniboxSession(const IxoOmniboxSession&) = delete;
  IxoOmniboxSession& operator=(const IxoOmniboxSession&) = delete;

  // IxoOmniboxSessionAccess.
  void AttachField(HWND edit) override { SubclassField(edit); }
  void OnFieldChanged(HWND edit) override;
  bool HasFocus() override;
  bool IsPopupVisible(bool) override;
  bool IsActiveTabLoading() override { return pageLoading_; }
  void CreateField() override;
  void LayoutField() override;
  void ShowField(bool show) override;
  HWND MainField() override { return field_; }
  void SetPageState(const std::string* url, int64_t target, bool loading) override;
  void OnSuggestions(int64_t window, const std::string& json) override;
  void BeginEdit() override;
  void NewTabCommand() override;
  void RefreshText() override { RefreshDisplayText(/*force=*/false); }
  void CopyLink() override;
  bool PointerOverField() override { return hovered_; }
  bool LinkCopied() override { return copiedFeedback_; }
  bool KeywordMode() override { return !keyword_.empty(); }
  int LeadingChipWidth() override { return ChipReserve(); }
  int TrailingChipWidth() override { return HintReserve(); }
  void HidePopup() override { ClosePopup(/*stop=*/false); }
  void FollowFieldMove() override;
  bool HandleShellMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT* result) override;

  void SubclassField(HWND edit);
  HBRUSH FieldColors(HDC dc, HWND edit);
  void UpdateHover(bool inside) override;
  int HintReserve() const { return HintReserveFor(field_); }
  int ChipReserve() const { return ChipReserveFor(field_); }
  int HintReserveFor(HWND edit) const;
  int ChipReserveFor(HWND edit) const;
  // The field's text, or the page's display form without a field; no caller reads it yet.
  std::wstring CurrentFieldText();
  // Escape in the main field passes force while that field still has the focus; RefreshText and
  // the exit from keyword mode on blur do not.
  void RefreshDisplayText(bool force);
  // Losing the focus or pressing Escape passes stop as true; HidePopup and submitting typed text
  // pass false.
  void ClosePopup(bool stop);
  void ClearMatches();
  // Enter, Tab and Space ask this before they act on a row, since the list on screen may still
  // answer an earlier text.
  bool MatchesAreFor(const std::wstring& text) const;
  void MoveSelection(int delta);
  void RestoreTypedText(HWND edit);
  void ApplyInlineCompletion(HWND edit);
  void DeleteMatch(int row);
  bool EnterKeywordMode(int row);
  // Backspace in an empty field passes the old keyword as text so that it can be edited again;
  // Escape passes an empty text. Losing the focus is the exit that passes notify as false.
  void ExitKeywordMode(const std::wstring& text, bool notify);
  void UpdateKeywordHint();
  void SubmitKeywordSearch(HWND edit);
  void OpenEngineHome(int row);
  bool KeywordSearchAllowed();
  void PaintChipAndHint(HDC dc, const RECT& text, const IxoPalette& palette, HWND edit);
  void PaintFieldDecorations(HDC dc, HWND edit);
  void SubmitTypedText(HWND edit);
  void OpenMatch(int row, bool ctrl);
  void NavigateTo(const std::string& url);
  bool OpenInBackgroundTab(const std::wstring& text);
  int64_t ResolveSubmissionTarget();
  void FinishAndFocusPage();
  // A false result leaves the caller to focus the main field instead, as the first click on that
  // field does.
  bool ShowFloatingBar(bool requireAnchor);
  void OpenFloating(bool toggle, bool forNewTab) override;
  bool OpenFloatingForSplit(int target) override;
  void CloseFloating(bool focusPage) override;
  void PrefillFloating();
  void ToggleFloatingLocation();
  bool FocusField() override;
  std::wstring PageUrl() override { return pageUrl_; }
  void ScheduleFocus() override;
  void OnFocusTimer();
  void OnCopyFeedbackTimer();
  void OnFloatingDismissRequested();
  void OnFloatingDestroyed(IxoFloatingOmnibox* bar);

  // The popup (window class "IxoOmniboxPopup").
  void ShowPopup();
  void PaintPopup(HWND popup, HDC dc);
  RECT DeleteButtonRect(int row) const;
  void OnPopupMouseMove(int x, int y);
  void OnPopupClick(int x, int y);
  // The row under client height y, -1 for none.
  int PopupRowAt(int y) const;

  // What tests and the shell read.
  const std::vector<IxoOmniboxMatch>& matches() const { return matches_; }
  int selected_row() const { return selectedRow_; }
  const std::wstring& keyword() const { return keyword_; }
  const std::wstring& page_url() const { return pageUrl_; }
  const std::wstring& typed_text() const { return typedText_; }
  bool display_mode() const { return displayMode_; }
  bool copied_feedback() const { return copiedFeedback_; }
  HWND popup() const { return popup_; }
  IxoFloatingOmnibox* floating() const { return floating_; }
  bool floating_for_new_tab() const { return floatingForNewTab_; }
  IxoOmniboxHost& host() { return host_; }
  int TextWidth(HFONT font, const std::wstring& text);

  static LRESULT CALLBACK AddressFieldProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp,
                                           UINT_PTR id, DWORD_PTR data) noexcept;

 private:
  // With *handled left false the return value is discarded and the EDIT's default handling runs; a
  // branch that has run the default itself must set it.
  LRESULT FieldMessage(HWND edit, UINT msg, WPARAM wp, LPARAM lp, bool* handled);
  bool FieldKeyDown(HWND edit, WPARAM key);
  bool FieldChar(HWND edit, WPARAM ch);
  void OnFieldFocused();
  void OnFieldBlurred();
  bool PaintFieldBuffered(HWND edit);
  bool PrintElidedDisplayText(HWND edit, HDC dc);
  void ShowEditMenu(HWND edit, POINT screen);
  HWND FocusedAddressField() const;
  HWND FloatingEdit() const;
  // The null test matters: without a main field or a floating bar, a null edit would otherwise
  // equal a null handle and count as an address field.
  bool IsMainOrFloating(HWND edit) const { return edit && (edit == field_ || edit == FloatingEdit()); }
  void WriteField(HWND edit, const std::wstring& text, int selStart, int selEnd);
  void RelayoutEdit(HWND edit);
  void RepaintAddressArea();
  void ReportNewTab(int64_t window, int index, int64_t tab);
  void ReportActiveTab(int64_t window);
  int64_t ActiveWindow();
  bool AddressRect(RECT* out);
  bool CursorOverAddressArea();
  void TrackLeaveBesideField();

  IxoOmniboxHost& host_;  // Not owned; outlives this.
  HWND field_ = nullptr;
  HBRUSH fieldBrush_ = nullptr;
  // RGB() leaves the top byte zero, so no colour made with it equals this start value.
  COLORREF fieldBrushColor_ = static_cast<COLORREF>(-1);
  std::wstring pageUrl_;
  int64_t pageTargetWindow_ = 0;
  bool pageLoading_ = false;
  bool targetIsPeek_ = false;
  int64_t lastActiveWindow_ = 0;
  bool copiedFeedback_ = false;
  bool hovered_ = false;
  std::vector<IxoOmniboxMatch> matches_;
  std::wstring matchesInput_;
  int selectedRow_ = -1;
  // Set when the highlighted row is the user's own choice: Enter then opens it without asking
  // whether the matches fit the typed text.
  bool userSelected_ = false;
  std::wstring typedText_;
  std::wstring inlineText_;
  // Whether the last edit removed text: Delete, Backspace and cutting set it, while typing,
  // pasting and a finished input-method result clear it.
  bool deleting_ = false;
  // The EDIT whose cue text is blanked during an input-method composition, null otherwise;
  // imeCueText_ keeps the cue until the composition ends.
  HWND imeCueField_ = nullptr;
  std::wstring imeCueText_;
  int hoverRow_ = -1;
  bool hoverOnDelete_ = false;
  // Cleared at the start of each popup paint and set again by a history row whose favicon could
  // not be had.
  bool faviconPending_ = false;
  HWND popup_ = nullptr;
  bool settingText_ = false;
  bool displayMode_ = true;
  bool floatingForNewTab_ = false;
  int splitTarget_ = 0;
  IxoFloatingOmnibox* floating_ = nullptr;  // Frees itself with its window.
  // Bars closed but not yet destroyed: their destroy notice must not outlive this.
  std::vector<IxoFloatingOmnibox*> closingBars_;
  bool floatingShowsPage_ = false;
  // Keyword mode belongs to one EDIT, so the key handlers compare this handle as well as testing
  // keyword_ for being non-empty.
  HWND keywordField_ = nullptr;
  std::wstring keyword_;
  std::wstring keywordEngine_;
  int chipWidth_ = 0;
  HWND hintField_ = nullptr;
  std::wstring hintText_;
  int hintWidth_ = 0;
  // Guards against subclassing an EDIT twice. An entry goes away with its window, because Windows
  // may give the same handle value to a later one.
  std::vector<HWND> subclassed_;
  DibCanvas popupCanvas_;  // The popup's off-screen picture, kept between paints.
  DibCanvas paintBuffer_;  // Every address field's off-screen picture.
};

}  // namespace ixo_client
