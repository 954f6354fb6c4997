// The feedback form's attachments: files from the dialog, the clipboard and
// drops, pasted images, their tiles, the menu, opening, revealing, removing.
#include "ixo_feedback_window.h"

#include <commctrl.h>
#include <shellapi.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>

#include "ixo_encoding.h"
#include "ixo_feedback_job.h"
#include "ixo_feedback_media.h"
#include "ixo_i18n.h"
#include "ixo_logging.h"
#include "ixo_menu_model.h"
#include "ixo_modal_loop.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

namespace {

// Cuts after the last slash of either kind: "C:\logs\a.txt" gives "a.txt". A path without a slash
// comes back whole, and one that ends in a slash gives an empty name.
std::wstring LastPathComponent(const std::wstring& path) {
  const size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Kilobytes round to the nearest whole, megabytes cut after one decimal. 1536 bytes give (1536 +
// 512) / 1024 = "2 KB"; 1048575 bytes are still below the megabyte limit and read "1024 KB";
// 1625292 bytes give 1 and 15 % 10, so "1.5 MB".
std::wstring FormatAttachmentSize(uint64_t n) {
  if (n < 1024) return std::to_wstring(n) + L" B";
  if (n < 1048576) return std::to_wstring((n + 512) / 1024) + L" KB";
  return std::to_wstring(n / 1048576) + L"." + std::to_wstring((n * 10 / 1048576) % 10) + L" MB";
}

std::vector<std::wstring> ReadDroppedFilePaths(HDROP drop) {
  std::vector<std::wstring> paths;
  if (!drop) return paths;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // The length comes without the terminating null, so the buffer gets one character more and is
    // then cut to what was really copied.
    const UINT length = DragQueryFileW(drop, i, nullptr, 0);
    if (length == 0) continue;
    std::wstring path(length + 1, L'\0');
    const UINT copied = DragQueryFileW(drop, i, path.data(), length + 1);
    path.resize(copied);
    if (!path.empty()) paths.push_back(std::move(path));
  }
  return paths;
}

// Finds the tile by its window handle, or gives -1. The null check matters because an attachment
// whose tile could not be created holds a null handle and would otherwise match.
int IxoFeedbackWindow::TileIndex(HWND control) const {
  if (!control) return -1;
  for (size_t i = 0; i < attachments_.size(); ++i) {
    if (attachments_[i].tile == control) return static_cast<int>(i);
  }
  return -1;
}

// Takes the files one by one, so a refused file does not keep the others out. The message is
// replaced on each call, which also clears an older one when nothing fails. True means that no
// path was refused; an empty list counts as that.
bool IxoFeedbackWindow::AddAttachments(const std::vector<std::wstring>& paths, bool focus_last) {
  const size_t before = attachments_.size();
  std::vector<std::wstring> failures;
  for (const std::wstring& path : paths) {
    const std::wstring name = LastPathComponent(path);
    // Tested again for each path, because the list grows inside the loop. With four attachments
    // and three good files, the first is added and the other two are reported by name.
    if (attachments_.size() >= kFeedbackMaxAttachments) {
      failures.push_back(I18nFormat("feedback.form.attachmentFailure.limit", {name}));
      continue;
    }
    int64_t size = 0;
    std::string mime, error;
    bool image = false;
    if (!CheckAttachmentFile(path, &size, &mime, &image, &error)) {
      failures.push_back(name + L": " + Utf8ToWide(error));
      continue;
    }
    FeedbackAttachment attachment;
    attachment.name = name;
    attachment.size = static_cast<uint64_t>(size);
    attachment.image = image;
    attachment.source_path = path;
    attachments_.push_back(std::move(attachment));
  }
  std::wstring error;
  // Shows at most three messages and counts the rest: five failures give three texts and a "more"
  // phrase for 2.
  for (size_t i = 0; i < failures.size() && i < 3; ++i) {
    if (i > 0) error += L" ";
    error += failures[i];
  }
  if (failures.size() > 3) {
    error += L" " + I18nPlural("feedback.form.attachmentFailure.more",
                               static_cast<int64_t>(failures.size() - 3));
  }
  attachment_error_ = error;
  attachment_error_utf8_ = WideToUtf8(error);
  // Without a new attachment the tiles can stay, but the error callout may have appeared, changed
  // or gone, so the form is laid out in either case; RebuildAttachmentTiles ends with Layout
  // itself.
  if (attachments_.size() == before) {
    Layout();
  } else {
    RebuildAttachmentTiles();
  }
  // Focus can move only after the rebuild, since that is what creates the tile window.
  if (focus_last && attachments_.size() > before) SetFocus(attachments_.back().tile);
  return failures.empty();
}

// Keeps the wide text and its UTF-8 twin in step. An empty text takes the callout away, as Layout
// tests the string for emptiness.
void IxoFeedbackWindow::SetAttachmentError(const std::wstring& text) {
  attachment_error_ = text;
  attachment_error_utf8_ = WideToUtf8(text);
  Layout();
}

void IxoFeedbackWindow::ShowAddFilesDialog() {
  IFileOpenDialog* dialog = nullptr;
  if (FAILED(CoCreateInstance(CLSID_FileOpenDialog, nullptr, CLSCTX_INPROC_SERVER,
                              IID_PPV_ARGS(&dialog))) ||
      !dialog) {
    return;
  }
  std::vector<std::wstring> paths;
  FILEOPENDIALOGOPTIONS options = 0;
  // The present options are read first and added to, so the dialog's defaults survive.
  // FOS_FORCEFILESYSTEM limits the choice to items that have a file system path, which is what is
  // asked of each result below.
  if (SUCCEEDED(dialog->GetOptions(&options))) {
    dialog->SetOptions(options | FOS_FORCEFILESYSTEM | FOS_ALLOWMULTISELECT | FOS_FILEMUSTEXIST);
  }
  const std::wstring title = I18nString("feedback.form.attachments.add");
  dialog->SetTitle(title.c_str());
  HRESULT shown = E_FAIL;
  {
    ModalLoopScope modal(Hwnd());
    shown = dialog->Show(Hwnd());
  }
  IShellItemArray* results = nullptr;
  if (SUCCEEDED(shown) && SUCCEEDED(dialog->GetResults(&results)) && results) {
    DWORD count = 0;
    results->GetCount(&count);
    for (DWORD i = 0; i < count; ++i) {
      IShellItem* item = nullptr;
      if (FAILED(results->GetItemAt(i, &item)) || !item) continue;
      PWSTR path = nullptr;
      if (SUCCEEDED(item->GetDisplayName(SIGDN_FILESYSPATH, &path)) && path) {
        // The shell allocates the string; it is copied here and must be released with
        // CoTaskMemFree.
        paths.emplace_back(path);
        CoTaskMemFree(path);
      }
      item->Release();
    }
    results->Release();
  }
  // From the end of Show up to the check below only locals are used, so the dialog and its results
  // are released even when the form has gone meanwhile.
  dialog->Release();
  // The dialog ran a message loop: the form may be gone.
  if (!paths.empty() && CurrentFeedbackWindow() == this) AddAttachments(paths, true);
}

// Files win over an image when the clipboard offers both. The result tells whether the paste was
// taken up here, not whether something was attached: it is true as well when PasteImage fails or
// the form is full.
bool IxoFeedbackWindow::PasteFromClipboard() {
  if (submitting_ || sent_) return false;
  if (IsClipboardFormatAvailable(CF_HDROP) && OpenClipboard(Hwnd())) {
    // The clipboard owns the handle, so the paths are copied out before it is closed, and the
    // handle is not freed here.
    std::vector<std::wstring> paths =
        ReadDroppedFilePaths(static_cast<HDROP>(GetClipboardData(CF_HDROP)));
    CloseClipboard();
    if (!paths.empty()) {
      AddAttachments(paths, true);
      return true;
    }
  }
  if (!IsClipboardFormatAvailable(CF_BITMAP) && !IsClipboardFormatAvailable(CF_DIB)) return false;
  PasteImage();
  return true;
}

void IxoFeedbackWindow::PasteImage() {
  std::string png;
  if (!PasteClipboardImageAsPng(&png)) {
    LOG(ERROR) << "[Feedback] paste image failed: could not encode image";
    return;
  }
  // This way in does not pass through AddAttachments, so it needs its own test of the limit.
  if (attachments_.size() >= kFeedbackMaxAttachments) {
    SetAttachmentError(I18nFormat("feedback.form.attachmentFailure.limit",
                                  {I18nString("feedback.form.attachment.pastedImage")}));
    return;
  }
  // The number counts image files as well as pasted images: with two picture files attached, the
  // first pasted image becomes "image-3.png".
  const int images = static_cast<int>(std::count_if(
      attachments_.begin(), attachments_.end(), [](const FeedbackAttachment& a) { return a.image; }));
  FeedbackAttachment attachment;
  attachment.name = L"image-" + std::to_wstring(images + 1) + L".png";
  // Has to be read before the bytes are moved into the attachment below.
  attachment.size = png.size();
  attachment.image = true;
  attachment.data = std::move(png);
  attachments_.push_back(std::move(attachment));
  attachment_error_.clear();
  attachment_error_utf8_.clear();
  RebuildAttachmentTiles();
}

// Destroys the tile windows and creates them anew, so that the control id is again kFirstTile plus
// the position in attachments_. Needed after each change to the list; window handles of tiles held
// from before are invalid afterwards.
void IxoFeedbackWindow::RebuildAttachmentTiles() {
  for (FeedbackAttachment& a : attachments_) {
    if (a.tile) DestroyWindow(a.tile);
    a.tile = nullptr;
  }
  // These entries name the windows just destroyed. ClipChildrenToContent walks the map and would
  // work on dead handles if they stayed.
  for (auto it = controls_.begin(); it != controls_.end();) {
    it = it->first >= kFirstTile ? controls_.erase(it) : std::next(it);
  }
  // May point to one of the destroyed tiles.
  hovered_ = nullptr;
  // The Tab key follows the z-order, so the tiles are chained one behind the other, starting after
  // the error callout's dismiss button.
  HWND after = Control(kDismiss);
  for (size_t i = 0; i < attachments_.size(); ++i) {
    const int id = kFirstTile + static_cast<int>(i);
    HWND tile = MakeControl(id, L"BUTTON", WS_TABSTOP | BS_OWNERDRAW, attachments_[i].name);
    // The attachment stays in the list without a tile; Layout and TileIndex cope with the null
    // handle.
    if (!tile) continue;
    SendMessageW(tile, WM_SETFONT, reinterpret_cast<WPARAM>(body_font_), FALSE);
    EnableWindow(tile, !submitting_);
    if (after) SetWindowPos(tile, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    attachments_[i].tile = tile;
    after = tile;
  }
  Layout();
}

void IxoFeedbackWindow::RemoveAttachment(int index) {
  if (index < 0 || index >= static_cast<int>(attachments_.size()) || submitting_) return;
  FeedbackAttachment& a = attachments_[index];
  if (!a.preview_path.empty()) DeleteFileW(a.preview_path.c_str());
  // Read before the window is destroyed, since that takes the focus away. The second test keeps
  // "no focus" from matching "no tile", both being null.
  const bool had_focus = GetFocus() == a.tile && a.tile;
  if (a.tile) DestroyWindow(a.tile);
  a.tile = nullptr;
  attachments_.erase(attachments_.begin() + index);
  RebuildAttachmentTiles();
  if (!had_focus) return;
  // The focus goes to the attachment that moved into the gap: after removing 1 of 0 to 2, the
  // former 2 now stands at 1. After removing the last one it goes to the new last, and from an
  // empty list to the add tile.
  if (index < static_cast<int>(attachments_.size())) {
    SetFocus(attachments_[index].tile);
  } else if (!attachments_.empty()) {
    SetFocus(attachments_.back().tile);
  } else {
    SetFocus(Control(kAddTile));
  }
}

void IxoFeedbackWindow::OpenAttachment(int index) {
  if (index < 0 || index >= static_cast<int>(attachments_.size())) return;
  FeedbackAttachment& a = attachments_[index];
  std::wstring path = a.source_path;
  // A pasted image exists only in memory, so its first opening writes the PNG to a temporary file.
  // Later openings reuse that file through preview_path.
  if (path.empty() && a.image && a.preview_path.empty()) {
    wchar_t temp[MAX_PATH + 1] = {};
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    // Zero means failure, and a length beyond the buffer means that no usable path was written.
    if (length > 0 && length <= 259) {
      std::wstring folder(temp, length);
      if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
      folder += L"IxoFeedbackPreviews";
      if (CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS) {
        // The random part keeps two pasted images of the same name apart.
        const std::wstring file = folder + L"\\" + Utf8ToWide(GenerateRandomUuid()) + L"-" + a.name;
        HANDLE handle = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle != INVALID_HANDLE_VALUE) {
          DWORD written = 0;
          // A short write counts as a failure. The path is remembered only after a complete write;
          // otherwise the partial file is deleted, once its handle is closed, and nothing is
          // opened.
          const bool ok = WriteFile(handle, a.data.data(), static_cast<DWORD>(a.data.size()),
                                    &written, nullptr) &&
                          written == a.data.size();
          CloseHandle(handle);
          if (ok) {
            a.preview_path = file;
          } else {
            DeleteFileW(file.c_str());
          }
        }
      }
    }
  }
  if (path.empty()) path = a.preview_path;
  if (path.empty()) return;
  ShellExecuteW(Hwnd(), L"open", path.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void IxoFeedbackWindow::RevealAttachment(int index) {
  if (index < 0 || index >= static_cast<int>(attachments_.size())) return;
  const std::wstring& path = attachments_[index].source_path;
  if (path.empty()) return;
  // The quotes keep a path with spaces or commas together as one argument.
  const std::wstring parameters = L"/select,\"" + path + L"\"";
  ShellExecuteW(Hwnd(), L"open", L"explorer.exe", parameters.c_str(), nullptr, SW_SHOWNORMAL);
}

void IxoFeedbackWindow::ShowAttachmentMenu(int index, POINT screen) {
  if (index < 0 || index >= static_cast<int>(attachments_.size())) return;
  std::vector<IxoMenuItem> items;
  items.emplace_back("feedback.open", I18nString("feedback.form.attachment.open"));
  items.emplace_back("feedback.reveal", I18nString("feedback.form.attachment.showInExplorerTooltip"));
  // A pasted image has no file of its own to show, so the entry is greyed.
  items.back().enabled = !attachments_[index].source_path.empty();
  items.push_back(IxoMenuItem::InitSeparator());
  items.emplace_back("feedback.remove", I18nString("feedback.form.attachment.remove"));
  IxoMenuAnchor anchor;
  anchor.owner = Hwnd();
  anchor.x = screen.x;
  anchor.y = screen.y;
  anchor.palette = &menu_palette_;
  const IxoMenuPick pick = ShowMenuModel(items, anchor);
  // The form can close while the menu is up, so no member may be touched before this check. The
  // chosen method tests the index again, in case the list became shorter.
  if (CurrentFeedbackWindow() != this) return;
  if (pick.id == "feedback.open") {
    OpenAttachment(index);
  } else if (pick.id == "feedback.reveal") {
    RevealAttachment(index);
  } else if (pick.id == "feedback.remove") {
    RemoveAttachment(index);
  }
}

// Layout hides the tiles while a drag is over the form, which clears the grid for PaintDropZone.
// An unchanged state returns early and spares a full layout.
void IxoFeedbackWindow::SetDragOver(bool over, int count) {
  if (drag_over_ == over && drag_count_ == count) return;
  drag_over_ = over;
  drag_count_ = count;
  Layout();
}

// --- Drag and drop ---------------------------------------------------------------

FeedbackDropTarget::FeedbackDropTarget(IxoFeedbackWindow* form) : form_(form) {
  // The helper only draws the shell's drag image. Dropping works without it, hence the null tests
  // before its use.
  if (FAILED(CoCreateInstance(CLSID_DragDropHelper, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IDropTargetHelper, reinterpret_cast<void**>(&helper_)))) {
    helper_ = nullptr;
  }
}

FeedbackDropTarget::~FeedbackDropTarget() {
  if (helper_) helper_->Release();
}

HRESULT FeedbackDropTarget::QueryInterface(REFIID riid, void** out) {
  if (!out) return E_POINTER;
  if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDropTarget)) {
    *out = static_cast<IDropTarget*>(this);
    AddRef();
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}

ULONG FeedbackDropTarget::AddRef() { return ++references_; }

ULONG FeedbackDropTarget::Release() {
  // The count is kept in a local because the object no longer exists after the delete.
  const ULONG left = --references_;
  if (left == 0) delete this;
  return left;
}

HRESULT FeedbackDropTarget::DragEnter(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
  paths_.clear();
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  if (data && SUCCEEDED(data->GetData(&format, &medium))) {
    if (void* locked = GlobalLock(medium.hGlobal)) {
      paths_ = ReadDroppedFilePaths(static_cast<HDROP>(locked));
      GlobalUnlock(medium.hGlobal);
    }
    ReleaseStgMedium(&medium);
  }
  // Decided once on entry and kept for the whole drag: DragOver and Drop report this same answer
  // and use the paths read here.
  accept_ = form_ && !paths_.empty() && form_->accepts_drop();
  if (effect) *effect = accept_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  if (helper_ && form_) {
    POINT p{point.x, point.y};
    helper_->DragEnter(form_->Hwnd(), data, &p, effect ? *effect : DROPEFFECT_NONE);
  }
  if (accept_) form_->SetDragOver(true, static_cast<int>(paths_.size()));
  return S_OK;
}

HRESULT FeedbackDropTarget::DragOver(DWORD, POINTL point, DWORD* effect) {
  if (effect) *effect = accept_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  if (helper_) {
    POINT p{point.x, point.y};
    helper_->DragOver(&p, effect ? *effect : DROPEFFECT_NONE);
  }
  return S_OK;
}

void FeedbackDropTarget::EndDragOver() {
  if (form_ && form_->drag_over()) form_->SetDragOver(false, 0);
}

HRESULT FeedbackDropTarget::DragLeave() {
  if (helper_) helper_->DragLeave();
  EndDragOver();
  return S_OK;
}

HRESULT FeedbackDropTarget::Drop(IDataObject* data, DWORD, POINTL point, DWORD* effect) {
  if (effect) *effect = accept_ ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  if (helper_) {
    POINT p{point.x, point.y};
    helper_->Drop(data, &p, effect ? *effect : DROPEFFECT_NONE);
  }
  // Comes before the files are added, because Layout would keep the new tiles hidden while
  // drag_over_ is set.
  EndDragOver();
  // form_ is tested again since Detach may have cut it off after DragEnter. The attachment limit
  // is applied by AddAttachments, not during the drag.
  if (accept_ && form_) form_->AddAttachments(paths_, true);
  paths_.clear();
  return S_OK;
}

}  // namespace ixo_client
