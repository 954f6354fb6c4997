#include "ixo_bookmark_export.h"

#include <commdlg.h>

#include <set>
#include <vector>

#include "ixo_file_io.h"
#include "ixo_i18n.h"
#include "ixo_logging.h"
#include "ixo_menu_bookmark_source.h"
#include "ixo_string_util.h"
#include "ixo_toast.h"

namespace ixo_client {
namespace {

constexpr char kHeader[] =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
    "<!-- This is an automatically generated file. -->\n"
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
    "<TITLE>Bookmarks</TITLE>\n"
    "<H1>Bookmarks</H1>\n"
    "<DL><p>\n";
constexpr int kToastMs = 3000;
constexpr char kIndent[] = "    ";
constexpr size_t kIndentSize = sizeof(kIndent) - 1;

void AppendLink(const IxoBookmarkRow& row, const std::string& indent, std::string* out) {
  out->append(indent).append("<DT><A HREF=\"").append(EscapeBookmarkHtml(row.url)).append("\">");
  out->append(EscapeBookmarkHtml(row.title.empty() ? row.url : row.title)).append("</A>\n");
}

// Writes the folders depth first without recursion: a tree of any depth the
// store holds is written whole.
class FolderWriter {
 public:
  FolderWriter(IxoMenuBookmarkSource& source, int64_t shellId, std::string* out)
      : source_(source), shellId_(shellId), out_(out) {}

  void Write(const std::string& rootId) {
    struct Level {
      std::vector<IxoBookmarkRow> rows;
      size_t next = 0;
      std::string indent;
    };
    std::vector<Level> stack;
    stack.push_back({source_.ListBookmarkChildren(shellId_, rootId), 0, std::string(kIndent)});
    while (!stack.empty()) {
      if (stack.back().next == stack.back().rows.size()) {
        stack.pop_back();
        if (!stack.empty()) out_->append(stack.back().indent).append("</DL><p>\n");
        continue;
      }
      // A copy: the push below may move the level.
      const IxoBookmarkRow row = stack.back().rows[stack.back().next++];
      const std::string indent = stack.back().indent;
      if (!row.isFolder) {
        if (!row.url.empty()) AppendLink(row, indent, out_);
        continue;
      }
      // A folder met twice would never end the walk.
      if (!visited_.insert(row.id).second) {
        LOG(WARNING) << "[IxoBookmarkExport] Skipped a folder that contains itself";
        continue;
      }
      out_->append(indent).append("<DT><H3>").append(EscapeBookmarkHtml(row.title));
      out_->append("</H3>\n");
      out_->append(indent).append("<DL><p>\n");
      // The indent stops growing where no reader shows the levels apart, so
      // a deep chain does not make the file grow with the square of its depth.
      const bool deeper = indent.size() < kIndentSize * (kMaxBookmarkFolderDepth + 1);
      stack.push_back(
          {source_.ListBookmarkChildren(shellId_, row.id), 0, deeper ? indent + kIndent : indent});
    }
  }

 private:
  IxoMenuBookmarkSource& source_;
  int64_t shellId_;
  std::string* out_;
  std::set<std::string> visited_;
};

void Announce(const BookmarkExportContext& context, const std::wstring& title) {
  if (context.toast) {
    context.toast(title);
  } else {
    ShowToast(context.owner, context.palette, title, L"", kToastMs);
  }
}

using GetSaveFileNameFn = BOOL(WINAPI*)(LPOPENFILENAMEW);

// Whether the chosen file could be opened for writing as it is: one held
// open elsewhere, read-only or a folder cannot. A missing file is for the
// write itself to make.
bool TargetTakesWrites(const std::wstring& path) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return GetLastError() == ERROR_FILE_NOT_FOUND;
  CloseHandle(file);
  return true;
}

}  // namespace

// The bookmark file keeps the apostrophe as it is.
std::string EscapeBookmarkHtml(std::string_view text) {
  return EscapeHtml(text, /*apostrophe=*/false);
}

std::string BuildNetscapeBookmarks(IxoMenuBookmarkSource* source, int64_t shellId) {
  std::string text = kHeader;
  if (source) {
    const std::vector<IxoBookmarkRow> pins = source->ListWindowPins(shellId);
    if (!pins.empty()) {
      text += "    <DT><H3>Favorites</H3>\n    <DL><p>\n";
      for (const IxoBookmarkRow& pin : pins) {
        if (!pin.url.empty()) AppendLink(pin, "        ", &text);
      }
      text += "    </DL><p>\n";
    }
    FolderWriter(*source, shellId, &text).Write(std::string());
  }
  text += "</DL><p>\n";
  return text;
}

std::optional<std::wstring> ChooseBookmarkExportPath(HWND owner) {
  // comdlg32 is loaded on first use: the export is its only caller.
  static const auto save = reinterpret_cast<GetSaveFileNameFn>(
      reinterpret_cast<void*>(GetProcAddress(LoadLibraryW(L"comdlg32.dll"), "GetSaveFileNameW")));
  if (!save) return std::nullopt;
  wchar_t file[MAX_PATH] = L"bookmarks.html";
  std::wstring filter = I18nString("menuBar.exportBookmarks.htmlFileFilter");
  filter.push_back(L'\0');
  filter += L"*.html";
  filter.push_back(L'\0');
  filter.push_back(L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.c_str();
  dialog.lpstrFile = file;
  dialog.nMaxFile = MAX_PATH;
  dialog.Flags = OFN_OVERWRITEPROMPT;
  dialog.lpstrDefExt = L"html";
  if (!save(&dialog)) return std::nullopt;
  return std::wstring(file);
}

BookmarkExportResult RunBookmarkExport(const BookmarkExportContext& context) {
  if (!context.source) return BookmarkExportResult::kNoSource;
  std::optional<std::wstring> path = context.choosePath ? context.choosePath(context.owner)
                                                        : ChooseBookmarkExportPath(context.owner);
  if (!path || path->empty()) return BookmarkExportResult::kCancelled;
  const std::string text = BuildNetscapeBookmarks(context.source, context.shellId);
  bool opened = false;
  if (!TargetTakesWrites(*path) || !WriteUserFileAtomic(*path, text, &opened)) {
    // A place that takes no file ends the command without a word.
    if (!opened) {
      LOG(WARNING) << "[IxoBookmarkExport] The chosen place takes no file";
      return BookmarkExportResult::kNotOpened;
    }
    LOG(WARNING) << "[IxoBookmarkExport] The bookmark file could not be written";
    Announce(context, I18nString("menuBar.bookmarksExportFailed"));
    return BookmarkExportResult::kWriteFailed;
  }
  Announce(context, I18nString("menuBar.bookmarksExported"));
  return BookmarkExportResult::kWritten;
}

}  // namespace ixo_client
