// The feedback form: the user describes a problem with a page, adds files and
// pasted images, and sends the report with the engine's system logs into the
// signed-in account's outbox, which delivers it later. At most one form per
// process; it owns itself and goes with its window. User-interface thread
// only; a failed creation logs and leaves no form.
#pragma once

#include "ixo_windows.h"

#include <oleidl.h>
#include <shellapi.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ixo_framed_window.h"
#include "ixo_theme.h"

namespace ixo_client {

class IxoAccountAndFeedback;
class IxoFeedbackOutbox;
class FeedbackDropTarget;
}  // namespace ixo_client

struct IDropTargetHelper;

namespace ixo_client {

// The page a report is about.
struct FeedbackPageInfo {
  int64_t window_id = 0;  // the engine window
  std::string url;
  std::string title;
  bool incognito = false;
};

// One attachment of the form, in the order added.
struct FeedbackAttachment {
  std::wstring name;
  uint64_t size = 0;
  bool image = false;
  std::wstring source_path;  // empty for a pasted image
  std::string data;          // PNG bytes of a pasted image
  std::wstring preview_path; // temporary copy of a pasted image once opened
  std::vector<uint8_t> thumbnail;
  int thumbnail_width = 0;
  int thumbnail_height = 0;
  bool thumbnail_failed = false;
  HWND tile = nullptr;
};

inline constexpr int kFeedbackMaxAttachments = 5;

// Rectangles of the form in client pixels, recomputed by Layout.
struct FeedbackFormGeometry {
  RECT sign_in_callout{}, heading{}, sending_as{}, description_label{}, description_box{},
      help{}, page_label{}, page_box{}, error_callout{}, attachments_label{}, grid{},
      diagnostics{}, privacy{}, footer{}, progress{};
  std::vector<std::pair<std::wstring, RECT>> notice_runs;
  int content_height = 0;  // logical pixels
};

// "ixo://" in place of a leading "chrome://"; any other URL unchanged.
std::string FeedbackDisplayUrl(const std::string& url);
// "512 B", "2 KB", "1.5 MB" (tenths cut).
std::wstring FormatAttachmentSize(uint64_t bytes);
std::vector<std::wstring> ReadDroppedFilePaths(HDROP drop);
// A page record from the shell's prefill JSON; false when it is not one.
bool ParseFeedbackPrefill(const std::string& json, FeedbackPageInfo* out);

class IxoFeedbackWindow final : public IxoFramedWindow {
 public:
  class Host {
   public:
    // Whether a report can be sent; `identity` gets the account's e-mail.
    virtual bool FeedbackIdentity(std::string* identity) = 0;
    virtual void RequestSignIn() = 0;
    virtual void OpenLinkInWindow(int64_t window_id, const std::string& url) = 0;
    // False: no answer will come.
    virtual bool RequestSystemLogs(int64_t window_id, int32_t request_id) = 0;
    virtual std::map<std::string, std::string> CompanionExtensionVersions(int64_t window_id) = 0;
    virtual std::map<std::string, std::string> FeedbackExtra() = 0;

   protected:
    ~Host() = default;
  };

  enum ControlId : int {
    kDescription = 101,
    kPage = 102,
    kClearPage = 103,
    kAddTile = 104,
    kDiagnostics = 105,
    kSignIn = 106,
    kDismiss = 107,
    kPrivacyLink = 108,
    kTermsLink = 109,
    kSend = 110,
    kCancel = 111,
    kFirstTile = 200,
  };

  ~IxoFeedbackWindow() override;

  // IxoWindow / IxoFramedWindow.
  void Paint(HDC dc, const RECT& dirty) override;
  void OnDpiChanged(int old_dpi) override;
  void OnMouseWheel(int delta, POINT point) override;
  void OnTimerFired(UINT_PTR id) override;
  void OnDestroy() override;
  void OnFrameStyleChanged() override;
  LRESULT OnClientMessage(UINT message, WPARAM wparam, LPARAM lparam, bool* handled) override;

  void Layout();
  void UpdateSendState();
  void SetAttachmentError(const std::wstring& text);
  bool AddAttachments(const std::vector<std::wstring>& paths, bool focus_last);
  void RebuildAttachmentTiles();
  bool StartSend(bool focus_sign_in);
  void CancelSend();
  void ScrollIntoView(HWND control);
  bool PasteFromClipboard();
  void RemoveAttachment(int index);
  void OpenAttachment(int index);
  void RevealAttachment(int index);
  void OnSystemLogs(int32_t request_id, const char* text);
  void RefreshAccount();
  void SetPageInfo(const FeedbackPageInfo& page);
  std::string StateJson() const;
  std::string RunAction(const std::string* description, const std::string* page,
                        const std::vector<std::wstring>& paths, bool send);

  // Read by tests and the automation state.
  bool submitting() const { return submitting_; }
  bool sent() const { return sent_; }
  const std::vector<FeedbackAttachment>& attachments() const { return attachments_; }
  const std::wstring& attachment_error() const { return attachment_error_; }
  const FeedbackFormGeometry& geometry() const { return geometry_; }
  HWND Control(int id) const;
  int scroll_offset() const { return scroll_; }
  int max_scroll() const { return max_scroll_; }
  bool drag_over() const { return drag_over_; }
  void SetDragOver(bool over, int count);
  bool accepts_drop() const { return !sent_ && !submitting_; }

 private:
  friend void ShowFeedbackWindow(Host* host, IxoFeedbackOutbox* outbox,
                                 const FeedbackPageInfo& page, HWND owner);
  friend LRESULT CALLBACK FeedbackControlProc(HWND, UINT, WPARAM, LPARAM, UINT_PTR,
                                              DWORD_PTR) noexcept;

  IxoFeedbackWindow(Host* host, IxoFeedbackOutbox* outbox, const FeedbackPageInfo& page);
  bool Create();
  HWND MakeControl(int id, const wchar_t* cls, DWORD style, const std::wstring& text);
  void CreateFonts();
  void ApplyFonts();
  void EnqueueReport(const std::string* logs);
  bool ConfirmDiscard();
  void CloseForm();
  std::string DescriptionText() const;
  std::string PageFieldText() const;
  std::string ReportPageTitle() const;
  void ToggleDiagnostics();
  void ShowAddFilesDialog();
  void PasteImage();
  void ShowAttachmentMenu(int index, POINT screen);
  void OnCommand(int id, int code, HWND control);
  LRESULT OnControlMessage(HWND control, UINT message, WPARAM wparam, LPARAM lparam,
                           UINT_PTR id, bool* handled);
  void SetHovered(HWND control, bool in_remove_box);
  // The point (client coordinates of `tile`) lies in the tile's remove box.
  bool InRemoveBox(HWND tile, LPARAM point) const;
  int TileIndex(HWND control) const;

  // Layout and painting (ixo_feedback_window_paint.cc).
  int MeasureCalloutHeight(const std::wstring& text, int reserve);
  void LayoutPrivacyNotice(HDC dc, int* y);
  void ClipChildrenToContent();
  void UpdateDescriptionScrollBar();
  int MapY(int logical) const { return CaptionHeight() + Scale(logical) - scroll_; }
  RECT Row(int left, int top, int right, int bottom) const;
  void PlaceChild(int id, const RECT& rect, bool show);
  void PaintForm(HDC dc);
  void PaintSentView(HDC dc);
  void PaintFooter(HDC dc);
  void PaintCallout(HDC dc, const RECT& rect, bool error, const std::wstring& title,
                    const std::wstring& message, int reserve);
  void PaintLabelRow(HDC dc, const RECT& rect, const std::wstring& label, bool optional,
                     const std::wstring& aside);
  void PaintFieldBox(HDC dc, const RECT& box, HWND edit);
  void PaintDropZone(HDC dc);
  bool OnDrawItem(const DRAWITEMSTRUCT* item);
  void PaintDiagnosticsHeader(const DRAWITEMSTRUCT* item);
  void PaintIconButton(const DRAWITEMSTRUCT* item);
  void PaintAddTile(const DRAWITEMSTRUCT* item);
  void PaintAttachmentTile(const DRAWITEMSTRUCT* item, int index);
  LRESULT EditColours(HDC dc, HWND control, bool is_static);
  void ReleaseGdi();

  Host* host_;  // Not owned; outlives the form.
  IxoFeedbackOutbox* outbox_;  // Not owned; may be null (the report cannot be stored).
  FeedbackPageInfo page_;
  bool account_available_ = false;
  std::string identity_;
  bool submitting_ = false;
  bool sent_ = false;
  bool diagnostics_expanded_ = false;
  std::vector<std::pair<std::wstring, std::wstring>> diagnostic_rows_;
  uint32_t pending_request_ = 0;
  WindowTimer logs_timer_;
  WindowTimer animation_timer_;
  int animation_percent_ = 0;
  std::vector<FeedbackAttachment> attachments_;
  std::wstring attachment_error_;
  std::string attachment_error_utf8_;
  // The outbox's refusal of the last send, until its prompt is shown.
  std::wstring save_failure_;
  bool drag_over_ = false;
  int drag_count_ = 0;
  bool swallow_paste_char_ = false;
  int scroll_ = 0;
  int max_scroll_ = 0;
  bool children_clipped_ = false;
  FeedbackFormGeometry geometry_;
  std::map<int, HWND> controls_;
  HFONT body_font_ = nullptr;
  HFONT heading_font_ = nullptr;
  HFONT strong_font_ = nullptr;
  HFONT small_font_ = nullptr;
  HFONT tiny_font_ = nullptr;
  HBRUSH background_brush_ = nullptr;
  HBRUSH surface_brush_ = nullptr;
  HBRUSH input_brush_ = nullptr;
  HBRUSH static_brush_ = nullptr;
  IxoPalette menu_palette_;
  HWND hovered_ = nullptr;
  bool hover_in_remove_ = false;
  bool press_in_remove_ = false;
  FeedbackDropTarget* drop_target_ = nullptr;  // Owns a reference while registered.
};

// The form's OLE drop target: takes the file paths of a drag and hands them
// to the form on drop. Reference-counted; Detach cuts it from a closing form.
class FeedbackDropTarget final : public IDropTarget {
 public:
  explicit FeedbackDropTarget(IxoFeedbackWindow* form);
  void Detach() { form_ = nullptr; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE DragEnter(IDataObject* data, DWORD keys, POINTL point,
                                      DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragOver(DWORD keys, POINTL point, DWORD* effect) override;
  HRESULT STDMETHODCALLTYPE DragLeave() override;
  HRESULT STDMETHODCALLTYPE Drop(IDataObject* data, DWORD keys, POINTL point,
                                 DWORD* effect) override;

 private:
  ~FeedbackDropTarget();
  void EndDragOver();

  IxoFeedbackWindow* form_;  // Not owned; cleared when the form goes.
  IDropTargetHelper* helper_ = nullptr;  // The shell's drag image object, when there is one.
  std::vector<std::wstring> paths_;
  bool accept_ = false;
  ULONG references_ = 1;
};

// Opens the form for `page` or moves the open one to it; a sent form is
// replaced by a fresh one. `owner` (may be null), the browser window it was
// asked from, only chooses the monitor: the form is a window of its own.
void ShowFeedbackWindow(IxoFeedbackWindow::Host* host, IxoFeedbackOutbox* outbox,
                        const FeedbackPageInfo& page, HWND owner);
// The engine's answer to a system-log request; other ids are ignored.
void OnFeedbackSystemLogs(int32_t request_id, const char* text);
void RefreshFeedbackWindowAccount();
// Closes the form without asking.
void CloseFeedbackWindowForQuit();
IxoFeedbackWindow* CurrentFeedbackWindow();
HWND FeedbackWindowHwnd();
std::string FeedbackWindowStateJson();
// "" on success, else "not_open", "empty_description", "no_account" or "not_sent".
std::string RunFeedbackWindowAction(const std::string* description, const std::string* page,
                                    const std::vector<std::wstring>& paths, bool send);

}  // namespace ixo_client
