// The bookmarks of a shell window's Space and its pinned rows as a Netscape
// bookmark file (UTF-8, LF line ends), and the export command that asks for a
// path, replaces the file atomically and says whether it worked.
// UI thread. A failed write leaves any earlier file as it was.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ixo_theme.h"
#include "ixo_windows.h"

namespace ixo_client {

class IxoMenuBookmarkSource;

// "&", "<", ">" and '"' as entities; every other byte unchanged.
std::string EscapeBookmarkHtml(std::string_view text);

// The whole file; without a source only the header and the closing line.
std::string BuildNetscapeBookmarks(IxoMenuBookmarkSource* source, int64_t shellId);

enum class BookmarkExportResult : int {
  kNoSource = 0,
  kCancelled = 1,
  kWritten = 2,
  kWriteFailed = 3,
  kNotOpened = 4,
};

struct BookmarkExportContext {
  HWND owner = nullptr;
  const IxoPalette* palette = nullptr;      // Not owned; may be null.
  IxoMenuBookmarkSource* source = nullptr;  // Not owned; null: nothing to export.
  int64_t shellId = 0;
  // Asks where to save (the save dialog when unset); nothing means cancelled.
  std::function<std::optional<std::wstring>(HWND owner)> choosePath;
  // Shows the outcome's toast title (a toast over the owner when unset).
  std::function<void(const std::wstring& title)> toast;
};

// Asks for the path, writes the file and shows the success or failure toast.
[[nodiscard]] BookmarkExportResult RunBookmarkExport(const BookmarkExportContext& context);

// The save dialog of the export: "bookmarks.html", the HTML filter, the
// overwrite prompt.
std::optional<std::wstring> ChooseBookmarkExportPath(HWND owner);

}  // namespace ixo_client
