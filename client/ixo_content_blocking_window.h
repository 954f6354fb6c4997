// IxoContentBlockingWindow: the one window in which the user chooses the
// filter lists of one blocking category of one profile, and adds lists of
// their own in its second mode, the custom filter dialog. It keeps no copy of
// the state: every refresh reads the content-blocking service again. Also the
// lists' titles, descriptions, status lines and the category summaries. UI
// thread; the window owns itself; a failed creation logs and shows nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ixo_content_blocking.h"
#include "ixo_framed_window.h"

namespace ixo_client {

class IxoContentBlockingList;

// What the window reaches of its opener.
class IxoContentBlockingHost {
 public:
  virtual IxoContentBlocking* ContentBlocking() = 0;
  // Opens `url` in a browser window of the profile.
  virtual void OpenUrlInProfile(const std::string& profile_id, const std::string& url) = 0;

 protected:
  ~IxoContentBlockingHost() = default;
};

enum ContentBlockingControlId : int {
  kBlockingUpdateButton = 101,
  kBlockingDoneButton = 102,
  kBlockingKindUrlButton = 103,
  kBlockingKindRulesButton = 104,
  kBlockingNameField = 105,
  kBlockingUrlField = 106,
  kBlockingRulesField = 107,
  kBlockingAddButton = 108,
  kBlockingCancelButton = 109,
};

// The catalogue of built-in lists and the texts made from a list's state.
std::wstring ContentBlockingListTitle(const IxoContentBlockingListInfo& list);
std::wstring ContentBlockingListDescription(const IxoContentBlockingListInfo& list);
std::wstring ContentBlockingListStatusText(const IxoContentBlockingListInfo& list);
std::wstring ContentBlockingSummaryText(IxoContentBlockingCategory category,
                                        const IxoContentBlockingState& state);
std::wstring ContentBlockingCategoryTitle(IxoContentBlockingCategory category);

std::wstring GetWindowTextString(HWND window);
// An http or https address with a host and without spaces.
bool IsFilterListAddress(const std::wstring& trimmed_url);

class IxoContentBlockingWindow final : public IxoFramedWindow,
                                       public IxoContentBlocking::Observer {
 public:
  IxoContentBlockingWindow(IxoContentBlockingHost* host, std::string profile_id,
                           IxoContentBlockingCategory category, bool enable_category_on_close);
  ~IxoContentBlockingWindow() override;

  [[nodiscard]] bool Create(HWND owner);
  void Retarget(const std::string& profile_id, IxoContentBlockingCategory category,
                bool enable_category_on_close);

  // 0 the lists, 1 the custom filter dialog.
  void SetDialogMode(int mode);
  void SetFilterKind(uint8_t kind);
  void SubmitFilter();
  void DownloadList(const std::string& list_id);
  void ShowListInfo(const std::string& list_id);
  void RequestClose();
  void RefreshControls();
  void Layout();

  void OnContentBlockingChanged(const std::string& profile_id) override;

  IxoContentBlockingHost* host() const { return host_; }
  IxoContentBlocking* service() const { return service_; }
  const std::string& profile_id() const { return profileId_; }
  IxoContentBlockingCategory category() const { return category_; }
  bool close_requested() const { return closeRequested_; }
  bool replaced() const { return replaced_; }
  void set_replaced() { replaced_ = true; }
  int dialog_mode() const { return dialogMode_; }
  uint8_t filter_kind() const { return filterKind_; }
  bool submitting() const { return submitting_; }
  const std::wstring& error_text() const { return errorText_; }
  IxoContentBlockingList* list() const { return list_.get(); }
  HWND control(int id) const { return GetDlgItem(Hwnd(), id); }

  static LRESULT CALLBACK ControlSubclassProc(HWND hwnd, UINT message, WPARAM wParam,
                                              LPARAM lParam, UINT_PTR id, DWORD_PTR data) noexcept;

 protected:
  void Paint(HDC dc, const RECT& dirty) override;
  void OnDpiChanged(int oldDpi) override;
  void OnEscape() override;
  void OnDestroy() override;
  void OnFrameStyleChanged() override;
  LRESULT OnClientMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) override;

 private:
  void CreateControls();
  void ApplyFonts();
  void OnDone();
  void OnUpdate();
  void DrawKindButton(const DRAWITEMSTRUCT* item);
  void PaintFieldBox(HDC dc, int id, int horizontal);

  IxoContentBlockingHost* host_;  // Not owned; outlives this.
  IxoContentBlocking* service_;   // Not owned; outlives this.
  std::string profileId_;
  IxoContentBlockingCategory category_;
  bool enableCategoryOnClose_ = false;
  bool replaced_ = false;
  bool closeRequested_ = false;
  bool closeAfterDownload_ = false;
  int dialogMode_ = 0;
  uint8_t filterKind_ = 0;
  bool submitting_ = false;
  std::wstring errorText_;
  std::unique_ptr<IxoContentBlockingList> list_;
  HBRUSH backgroundBrush_ = nullptr;
  HBRUSH fieldBrush_ = nullptr;
  RECT headerRect_{};
  RECT introRect_{};
  RECT listRect_{};
  RECT footerRect_{};
  RECT nameLabelRect_{};
  RECT secondLabelRect_{};
  RECT errorRect_{};
};

// Opens the window, or re-targets the open one, and brings it to the front.
void OpenContentBlockingWindow(IxoContentBlockingHost* host, const std::string& profile_id,
                               IxoContentBlockingCategory category, bool enable_category_on_close,
                               HWND owner);
// The window while it exists and no close is under way, else null.
HWND ContentBlockingWindowHandle();
// Destroys the window at once; it does not switch its category on.
void CloseContentBlockingWindow();
IxoContentBlockingWindow* LiveContentBlockingWindow();

}  // namespace ixo_client
