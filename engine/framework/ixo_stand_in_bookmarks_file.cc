// The stand-in importer's reading of a Chromium-family profile: the bookmark
// bar and the other bookmarks of its "Bookmarks" file, as the folder tree the
// client collects ({"title", "url"} and {"title", "children"} objects). The
// file is the browser's own; a missing or unreadable one imports nothing.
#include "ixo_stand_in_framework.h"

#include <windows.h>
#include <shlobj.h>

#include <optional>
#include <string>

#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_stand_in_json.h"

namespace ixo_engine {

namespace {

// Adds the folder's entries to out as objects joined by commas, without brackets, so that several
// folders can be gathered into one list; the caller writes the brackets. A null folder or one
// without children adds nothing, so a lookup result can be passed in untested.
void AppendChildren(const base::DictValue* folder, std::string* out) {
  const base::ListValue* children = folder ? folder->FindList("children") : nullptr;
  if (!children) return;
  for (const base::Value& child : *children) {
    const base::DictValue* node = child.GetIfDict();
    if (!node) continue;
    const std::string* type = node->FindString("type");
    const std::string* name = node->FindString("name");
    const std::string title = name ? *name : std::string();
    std::string entry;
    if (type && *type == "url") {
      const std::string* url = node->FindString("url");
      entry = "{\"title\":" + JsonQuote(title) + ",\"url\":" + JsonQuote(url ? *url : "") + "}";
    } else if (type && *type == "folder") {
      std::string inner;
      // Nested folders are gathered into a text of their own first, so that the comma test on out
      // sees just this level. An empty folder is kept with an empty list.
      AppendChildren(node, &inner);
      entry = "{\"title\":" + JsonQuote(title) + ",\"folder\":true,\"children\":[" + inner + "]}";
    } else {
      continue;
    }
    *out += (out->empty() ? "" : ",") + entry;
  }
}

const wchar_t* UserDataSuffix(const std::string& browser) {
  if (browser == "chrome") return L"\\Google\\Chrome\\User Data";
  if (browser == "edge") return L"\\Microsoft\\Edge\\User Data";
  if (browser == "brave") return L"\\BraveSoftware\\Brave-Browser\\User Data";
  return nullptr;
}

const char* ImportedFolderTitle(const std::string& browser) {
  if (browser == "chrome") return "Imported From Google Chrome";
  if (browser == "edge") return "Imported From Microsoft Edge";
  // Stands for "brave": UserDataSuffix has already turned away names other than the three it
  // knows.
  return "Imported From Brave";
}

}  // namespace

// False means an unknown browser, no such profile folder or a file that cannot be read as
// bookmarks. True with an empty folder_json means the profile exists but has nothing to import.
bool ReadProfileBookmarks(const std::string& browser, const std::string& profile,
                          std::string* folder_json) {
  const wchar_t* suffix = UserDataSuffix(browser);
  PWSTR known = nullptr;
  if (!suffix || FAILED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known)) ||
      !known) {
    return false;
  }
  std::wstring path = std::wstring(known) + suffix + L"\\" +
                      WideOf(profile.empty() ? std::string("Default") : profile);
  CoTaskMemFree(known);
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  path += L"\\Bookmarks";
  folder_json->clear();
  // Sharing for writing lets the file be opened while the browser itself has it open to write.
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return true;  // a profile without bookmarks
  std::string text;
  LARGE_INTEGER size{};
  // Sizes from 1 byte to just under 64 MiB are read. Otherwise the text stays empty, does not
  // parse, and the call returns false below.
  if (GetFileSizeEx(f, &size) && size.QuadPart > 0 && size.QuadPart < (64 << 20)) {
    text.resize(static_cast<size_t>(size.QuadPart));
    DWORD read = 0;
    if (!ReadFile(f, text.data(), static_cast<DWORD>(text.size()), &read, nullptr)) read = 0;
    text.resize(read);
  }
  CloseHandle(f);
  // The limit of 200 levels also bounds how deep AppendChildren can recurse.
  const std::optional<base::DictValue> root = ixo_client::ParseJsonDict(text, 0, 200);
  const base::DictValue* roots = root ? root->FindDict("roots") : nullptr;
  if (!roots) return false;
  std::string children;
  AppendChildren(roots->FindDict("bookmark_bar"), &children);
  AppendChildren(roots->FindDict("other"), &children);
  if (children.empty()) return true;
  *folder_json = "{\"title\":" + JsonQuote(ImportedFolderTitle(browser)) + ",\"folder\":true,\"children\":[" +
                 children + "]}";
  return true;
}

}  // namespace ixo_engine
