// The shell window as the folder preview and the site-preview card see it:
// one host interface each (slots in order), the request the shell builds for
// a site-preview card, and the checks the shell applies to what the engine
// hands over for them. UI thread only.
#pragma once

#include "ixo_windows.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "ixo_sidebar_model_host.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_theme.h"

namespace ixo_client {

struct SitePreviewRequest {
  std::string profile;
  std::string url;
  bool pinned = false;
  std::string itemId;
  int64_t browserId = 0;
  RECT anchor{};  // screen coordinates
  bool compact = false;
};

class IxoFolderPreviewHost {
 public:
  virtual HWND Hwnd() = 0;
  virtual IxoPalette* Palette(IxoPalette* out) = 0;
  // The rows directly inside a bookmark folder ("" the Space's root).
  virtual void FolderChildren(std::vector<SidebarRow>* out, const std::string& folderId) = 0;
  virtual bool AnchorRect(RECT* out, const SidebarItemKey& key) = 0;
  virtual bool CanShow() = 0;
  // Opens a row as a click on it in the sidebar does (a split with all panes).
  virtual void OpenItem(const SidebarRow& item, int first, int second) = 0;
  virtual void InvalidateOwner() = 0;
  virtual bool FaviconPixels(const std::string& url, std::vector<uint32_t>* pixels, int* width,
                             int* height) = 0;

 protected:
  ~IxoFolderPreviewHost() = default;
};

class IxoSitePreviewHost {
 public:
  virtual HWND Hwnd() = 0;
  virtual IxoPalette* Palette(IxoPalette* out) = 0;
  virtual bool AnchorRect(const SitePreviewRequest& request, RECT* out) = 0;
  virtual void OpenItem(const SitePreviewRequest& request, const std::string& url) = 0;
  virtual void Repaint() = 0;

 protected:
  ~IxoSitePreviewHost() = default;
};

// Larger favicons than this are refused (side in pixels).
inline constexpr int kMaxEngineImageSide = 1024;

// Copies engine pixels of width x height after checking the sizes in size_t
// against the cap; false (outputs untouched) for null pixels, a size of 0 or
// less, or a side beyond the cap.
bool CopyEnginePixels(const uint32_t* pixels, int width, int height, std::vector<uint32_t>* out,
                      int* outWidth, int* outHeight);

// What decides whether a folder preview may open now.
struct FolderPreviewGate {
  bool shellAndView = false;
  bool foregroundIsShell = false;  // the shell or its floating sidebar is the foreground window
  bool addressFieldFocused = false;
  std::wstring focusedClassInShell;  // class of the focused window when the shell owns it
  bool menuMode = false;
  bool modalLoop = false;
  bool rowDragPending = false;
  bool shellPopupOpen = false;
  bool otherPopoverShown = false;
};

// Text fields of any kind keep the preview closed while they have the focus.
bool IsTextFieldClass(const std::wstring& className);
bool FolderPreviewMayShow(const FolderPreviewGate& gate);

// The first item whose id equals `id` (an empty id matches the first empty one); -1 for none.
int FindItemById(const std::vector<SidebarItemRow>& rows, const std::string& id);

}  // namespace ixo_client
