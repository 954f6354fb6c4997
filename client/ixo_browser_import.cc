#include "ixo_browser_import.h"

#include "ixo_windows.h"

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <map>
#include <set>
#include <utility>

#include "ixo_file_io.h"
#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_logging.h"
#include "ixo_string_util.h"
#include "ixo_tab_rows.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

struct BrowserRow {
  const char* id;
  const wchar_t* display;
  const wchar_t* suffix;  // under the local application-data folder
};

constexpr BrowserRow kBrowsers[] = {
    {"chrome", L"Chrome", L"\\Google\\Chrome\\User Data"},
    {"edge", L"Edge", L"\\Microsoft\\Edge\\User Data"},
    {"brave", L"Brave", L"\\BraveSoftware\\Brave-Browser\\User Data"},
    {"arc", L"Arc", nullptr},
    {"file", L"File", nullptr},
};

struct DataTypeRow {
  const char* id;
  const char* item;
  const char* labelKey;
};

constexpr DataTypeRow kDataTypes[] = {
    {"bookmarks", "favorites", "oobe.importDataType.bookmarksToggle"},
    {"history", "history", "oobe.importDataType.browsingHistoryToggle"},
    {"cookies", "cookies", "oobe.importDataType.cookiesToggle"},
    {"extensions", "extensions", "oobe.importDataType.extensionsToggle"},
};

// "Local State" is written by browsers that allow comments, "\x" escapes and
// raw line breaks in strings; reading as strictly as our own files would drop
// a profile list the browser itself reads.
constexpr int kLocalStateOptions =
    JsonParseOptions::kComments | JsonParseOptions::kHexEscapes | JsonParseOptions::kRawLineBreaks;

const BrowserRow* RowOf(BrowserKind kind) {
  const int i = static_cast<int>(kind);
  return i >= 0 && i < static_cast<int>(std::size(kBrowsers)) ? &kBrowsers[i] : nullptr;
}

const DataTypeRow* RowOf(ImportDataType type) {
  const int i = static_cast<int>(type);
  return i >= 0 && i < static_cast<int>(std::size(kDataTypes)) ? &kDataTypes[i] : nullptr;
}

// Asked afresh on every call: a test or a roaming setup may move it.
std::wstring LocalAppDataFolder() {
  std::wstring folder;
  PWSTR known = nullptr;
  if (SUCCEEDED(SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &known)) && known) {
    folder = known;
  }
  if (known) CoTaskMemFree(known);
  return folder;
}

bool IsDirectory(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Calls `visit` with the name of each package folder of Arc, in enumeration
// order, until it answers true.
template <typename Visit>
bool ForEachArcPackage(const std::wstring& base, Visit visit) {
  if (base.empty()) return false;
  const std::wstring pattern = base + L"\\Packages\\TheBrowserCompany.Arc_*";
  WIN32_FIND_DATAW found{};
  HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  bool stopped = false;
  do {
    if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
    if (visit(std::wstring(found.cFileName))) {
      stopped = true;
      break;
    }
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return stopped;
}

std::optional<base::DictValue> ReadLocalState(BrowserKind kind) {
  const std::wstring root = UserDataRoot(kind);
  if (root.empty()) return std::nullopt;
  std::string text;
  if (!TryReadFileToString(root + L"\\Local State", &text)) return std::nullopt;
  return ParseJsonDict(text, kLocalStateOptions, kJsonDepthLimit);
}

// --- Arc's sidebar ---------------------------------------------------------

// A profile directory is joined to a user-data root, so it must name one
// folder inside it. Windows drops trailing dots and spaces (". ." is the root,
// "..." its parent), a colon names a drive or a stream, and a path stops at a
// NUL.
bool IsPlainPathComponent(std::string_view name) {
  if (name.empty() || name.back() == '.' || name.back() == ' ') return false;
  constexpr std::string_view kReserved = "<>:\"/\\|?*";
  for (char c : name) {
    const auto b = static_cast<unsigned char>(c);
    if (b < 0x20 || b == 0x7F || kReserved.find(c) != std::string_view::npos) return false;
  }
  return true;
}

struct ArcItem {
  std::string title;
  std::string url;
  bool isContainer = false;
  bool isSplit = false;
  std::string layoutOrientation;
  std::string spaceId;
  bool holdsSpaceItems = false;
  std::vector<std::string> childrenIds;
};

struct ArcSpaceModel {
  std::string id;
  std::string title;
  std::vector<std::string> containerIds;
  std::optional<std::string> profileDirectory;
  std::string emoji;
  std::string iconName;
  std::string color;
};

using ArcItemMap = std::map<std::string, ArcItem>;

std::string StringMember(const base::DictValue& dict, std::string_view key) {
  const std::string* text = dict.FindString(key);
  return text ? *text : std::string();
}

std::vector<std::string> StringElements(const base::ListValue* list) {
  std::vector<std::string> out;
  if (!list) return out;
  for (const base::Value& element : *list) {
    if (const std::string* text = element.GetIfString()) out.push_back(*text);
  }
  return out;
}

// A records array: a string names the record that follows; an object is a
// record (read from its "value" object when it has one); anything else cancels
// the pending id. `use` gets the pending id and the record body.
template <typename Use>
void ForEachRecord(const base::ListValue& records, Use use) {
  std::string pending;
  for (const base::Value& element : records) {
    if (const std::string* id = element.GetIfString()) {
      pending = *id;
    } else if (const base::DictValue* record = element.GetIfDict()) {
      const base::DictValue* body = record->FindDict("value");
      use(pending, body ? *body : *record);
      pending.clear();
    } else {
      pending.clear();
    }
  }
}

void ParseArcItems(const base::ListValue& records, ArcItemMap* items) {
  ForEachRecord(records, [&](const std::string& pending, const base::DictValue& body) {
    const std::string id = !pending.empty() ? pending : StringMember(body, "id");
    if (id.empty()) return;
    const base::DictValue* data = body.FindDict("data");
    if (!data) return;
    ArcItem item;
    if (const base::DictValue* tab = data->FindDict("tab")) {
      const std::string* url = tab->FindString("savedURL");
      if (!url) return;
      item.url = *url;
      if (const std::string* saved = tab->FindString("savedTitle")) {
        item.title = *saved;
      } else {
        item.title = StringMember(body, "title");
      }
    } else if (const base::Value* split = data->Find("splitView")) {
      item.isContainer = true;
      item.isSplit = true;
      if (const base::DictValue* view = split->GetIfDict()) {
        item.layoutOrientation = StringMember(*view, "layoutOrientation");
      }
    } else {
      item.isContainer = true;
      const std::string* title = body.FindString("title");
      item.title = title ? *title : "Untitled";
      if (!data->Find("list")) {
        item.holdsSpaceItems = true;
        if (const std::string* space =
                data->FindStringByDottedPath("itemContainer.containerType.spaceItems._0")) {
          item.spaceId = *space;
        }
      }
    }
    item.childrenIds = StringElements(body.FindList("childrenIds"));
    (*items)[id] = std::move(item);
  });
}

// The theme colour of a Space, or empty.
std::string SpaceColor(const base::DictValue* customInfo) {
  if (!customInfo) return {};
  const base::DictValue* theme =
      customInfo->FindDictByDottedPath("windowTheme.background.single._0.style.color._0");
  if (!theme) return {};
  if (const base::DictValue* single = theme->FindDictByDottedPath("blendedSingleColor._0.color")) {
    return ArcColorHex(single);
  }
  const base::ListValue* gradient = theme->FindListByDottedPath("blendedGradient._0.baseColors");
  if (gradient && !gradient->empty()) return ArcColorHex(gradient->front().GetIfDict());
  return {};
}

void ParseArcSpaces(const base::ListValue& records, std::vector<ArcSpaceModel>* spaces) {
  ForEachRecord(records, [&](const std::string& pending, const base::DictValue& body) {
    const std::string own = StringMember(body, "id");
    const std::string id = !own.empty() ? own : pending;
    if (id.empty()) return;
    ArcSpaceModel space;
    space.id = id;
    space.title = StringMember(body, "title");
    space.containerIds = StringElements(body.FindList("containerIDs"));
    const base::Value* profile = body.Find("profile");
    space.profileDirectory = profile ? ArcProfileDirectory(profile) : std::string("Default");
    const base::DictValue* customInfo = body.FindDict("customInfo");
    space.color = SpaceColor(customInfo);
    if (const base::DictValue* icon = customInfo ? customInfo->FindDict("iconType") : nullptr) {
      const std::string* emoji = icon->FindString("emoji_v2");
      const std::optional<int> code = icon->FindInt("emoji");
      if (emoji && !emoji->empty()) {
        space.emoji = *emoji;
      } else if (code && *code >= 1 && *code <= 0x10FFFF && (*code < 0xD800 || *code > 0xDFFF)) {
        AppendUtf8CodePoint(static_cast<uint32_t>(*code), &space.emoji);
      } else {
        space.iconName = StringMember(*icon, "icon");
      }
    }
    // A later record of the same Space replaces it where the first stood.
    for (ArcSpaceModel& earlier : *spaces) {
      if (earlier.id == space.id) {
        earlier = std::move(space);
        return;
      }
    }
    spaces->push_back(std::move(space));
  });
}

// One walk over the item graph. Ids may name each other in any shape, so a
// hostile or damaged file could nest deeper than the stack allows or, through
// items shared along many paths, expand without bound: both end the walk and
// the file is refused as a whole rather than landed in part.
//
// The walk's cost is charged before each node is made: a node's own size and
// the text it copies. Arc writes every item once, in more bytes than its node
// takes, so a real sidebar costs about its file's size; a few times that
// leaves room for items listed in several places, while items shared along
// doubling paths spend the budget within a few thousand nodes.
struct ArcWalk {
  const ArcItemMap& items;
  size_t budget = 0;
  bool overflow = false;
};

constexpr size_t kMaxArcDepth = kJsonDepthLimit;
constexpr size_t kArcCostPerFileByte = 8;
constexpr size_t kArcNodeCost = sizeof(ImportNode);

// False, and the walk over, once `cost` no longer fits the budget.
bool ChargeArcWalk(ArcWalk& walk, size_t cost) {
  if (walk.overflow || cost > walk.budget) {
    walk.overflow = true;
    return false;
  }
  walk.budget -= cost;
  return true;
}

void CollectArcChildren(ArcWalk& walk, const std::string& id, std::set<std::string>* visited,
                        std::vector<ImportNode>* out);

void AppendArcNode(ArcWalk& walk, const std::string& id, std::set<std::string>* visited,
                   std::vector<ImportNode>* out) {
  const ArcItemMap& items = walk.items;
  // Even an id that names nothing is work.
  if (!ChargeArcWalk(walk, kArcNodeCost)) return;
  const auto found = items.find(id);
  if (found == items.end()) return;
  const ArcItem& item = found->second;
  if (item.isSplit) {
    const ArcItem* first = nullptr;
    const ArcItem* second = nullptr;
    if (item.childrenIds.size() == 2) {
      const auto a = items.find(item.childrenIds[0]);
      const auto b = items.find(item.childrenIds[1]);
      if (a != items.end() && b != items.end()) {
        first = &a->second;
        second = &b->second;
      }
    }
    if (first && second && !first->isContainer && !second->isContainer && !first->url.empty() &&
        !second->url.empty()) {
      if (!ChargeArcWalk(walk, first->title.size() + first->url.size() + second->title.size() +
                                   second->url.size() + id.size())) {
        return;
      }
      ImportNode node;
      node.title = first->title;
      node.url = first->url;
      node.secondUrl = second->url;
      node.secondTitle = second->title;
      node.id = id;
      // Arc names the axis the panes line up along; the landing names the divider.
      if (item.layoutOrientation == "vertical") {
        node.splitLayout = "horizontal";
      } else if (item.layoutOrientation == "horizontal") {
        node.splitLayout = "vertical";
      }
      out->push_back(std::move(node));
      return;
    }
    CollectArcChildren(walk, id, visited, out);
    return;
  }
  if (!ChargeArcWalk(walk, item.title.size() + item.url.size() + id.size())) return;
  ImportNode node;
  node.title = item.title;
  node.url = item.url;
  node.isFolder = item.isContainer;
  node.id = id;
  if (item.isContainer) CollectArcChildren(walk, id, visited, &node.children);
  out->push_back(std::move(node));
}

void CollectArcChildren(ArcWalk& walk, const std::string& id, std::set<std::string>* visited,
                        std::vector<ImportNode>* out) {
  const auto found = walk.items.find(id);
  if (found == walk.items.end()) return;
  if (visited->size() > kMaxArcDepth) {
    walk.overflow = true;
    return;
  }
  // The set holds the chain of ancestors, so a cycle ends here while an item
  // reached along two paths is listed under both.
  if (!visited->insert(id).second) return;
  for (const std::string& child : found->second.childrenIds) {
    AppendArcNode(walk, child, visited, out);
  }
  visited->erase(id);
}

bool IsBlankFolderPlaceholder(const ImportNode& node) {
  if (!node.isFolder || !node.children.empty()) return false;
  const std::string_view title = TrimWhitespaceAscii(node.title, kTrimAll);
  return title.empty() || title == "Folder";
}

ArcSpace BuildArcSpace(const ArcSpaceModel& model, ArcWalk& walk, std::string_view fallbackName) {
  const ArcItemMap& items = walk.items;
  ArcSpace space;
  space.id = model.id;
  const std::string_view trimmed = TrimWhitespaceAscii(model.title, kTrimAll);
  space.name = std::string(trimmed.empty() ? fallbackName : trimmed);
  space.profileDirectory = model.profileDirectory;
  space.emoji = model.emoji;
  space.iconName = model.iconName;
  space.color = model.color;
  space.root.title = space.name;
  space.root.isFolder = true;

  auto holdsThisSpace = [&](const ArcItem& item) {
    return item.holdsSpaceItems && item.spaceId == model.id;
  };
  std::vector<std::string> containers;
  bool skip = false;
  for (const std::string& entry : model.containerIds) {
    if (entry == "unpinned") {
      skip = true;
    } else if (entry == "pinned") {
      skip = false;
    } else if (!skip) {
      const auto found = items.find(entry);
      if (found != items.end() && holdsThisSpace(found->second)) containers.push_back(entry);
    }
  }
  if (containers.empty()) {
    for (const auto& [id, item] : items) {
      if (holdsThisSpace(item) && ToLowerAscii(id).find("unpinned") == std::string::npos) {
        containers.push_back(id);
      }
    }
  }
  std::set<std::string> taken;
  for (const std::string& container : containers) {
    for (const std::string& child : items.at(container).childrenIds) {
      if (!taken.insert(child).second) continue;
      std::set<std::string> visited{container};
      std::vector<ImportNode> nodes;
      AppendArcNode(walk, child, &visited, &nodes);
      for (ImportNode& node : nodes) {
        if (!IsBlankFolderPlaceholder(node)) space.root.children.push_back(std::move(node));
      }
    }
  }
  return space;
}

void BuildTopApps(const base::ListValue& favourites, ArcWalk& walk,
                  std::vector<ArcTopApps>* out) {
  const ArcItemMap& items = walk.items;
  std::optional<std::string> pending;
  for (const base::Value& element : favourites) {
    const std::string* container = element.GetIfString();
    if (!container) {
      pending = ArcProfileDirectory(&element);
      continue;
    }
    std::optional<std::string> profile = std::move(pending);
    pending.reset();
    const auto found = items.find(*container);
    if (found == items.end()) continue;
    ArcTopApps apps;
    apps.profileDirectory = std::move(profile);
    std::set<std::string> seen;
    for (const std::string& child : found->second.childrenIds) {
      if (!seen.insert(child).second) continue;
      std::set<std::string> visited{*container};
      std::vector<ImportNode> nodes;
      AppendArcNode(walk, child, &visited, &nodes);
      for (ImportNode& node : nodes) {
        if (!node.isFolder && !node.url.empty()) apps.tabs.push_back(std::move(node));
      }
    }
    out->push_back(std::move(apps));
  }
}

// Arc's own sidebars stay in the low megabytes even with thousands of tabs;
// a file far beyond that is not read into memory at all.
constexpr uint64_t kMaxSidebarBytes = 64ull << 20;

// The size of an existing file, or nothing.
std::optional<uint64_t> FileSize(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
  if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
  return (uint64_t{data.nFileSizeHigh} << 32) | data.nFileSizeLow;
}

}  // namespace

// --- Vocabulary --------------------------------------------------------------

std::string BrowserKindName(BrowserKind kind) {
  const BrowserRow* row = RowOf(kind);
  return row ? row->id : kBrowsers[0].id;
}

std::wstring BrowserDisplayName(BrowserKind kind) {
  const BrowserRow* row = RowOf(kind);
  return row ? row->display : kBrowsers[0].display;
}

std::optional<BrowserKind> ParseBrowserKind(std::string_view text) {
  for (size_t i = 0; i < std::size(kBrowsers); ++i) {
    if (text == kBrowsers[i].id) return static_cast<BrowserKind>(i);
  }
  return std::nullopt;
}

std::string ImportDataTypeId(ImportDataType type) {
  const DataTypeRow* row = RowOf(type);
  return row ? row->id : "";
}

std::string ImporterItemName(ImportDataType type) {
  const DataTypeRow* row = RowOf(type);
  return row ? row->item : "";
}

std::string ImportDataTypeLabelKey(ImportDataType type) {
  const DataTypeRow* row = RowOf(type);
  return row ? row->labelKey : "";
}

bool IsValidHistoryLimit(int limit) {
  return limit == kHistoryLimitRecent2000 || limit == kHistoryLimitRecent10000 ||
         limit == kHistoryLimitAll;
}

std::string HistoryLimitLabelKey(int limit) {
  if (limit == kHistoryLimitRecent2000) {
    return "oobe.importBrowserData.windows.historyLimit.recent2000";
  }
  if (limit == kHistoryLimitRecent10000) {
    return "oobe.importBrowserData.windows.historyLimit.recent10000";
  }
  return "oobe.importBrowserData.windows.historyLimit.all";
}

std::string HistoryLimitId(int limit) {
  return limit <= 0 ? "all" : std::to_string(limit);
}

std::optional<int> ParseHistoryLimit(std::string_view text) {
  if (text == "2000") return kHistoryLimitRecent2000;
  if (text == "10000") return kHistoryLimitRecent10000;
  if (text == "all") return kHistoryLimitAll;
  return std::nullopt;
}

std::string HistoryLimitItem(int limit) {
  return limit >= 1 ? "history_limit=" + std::to_string(limit) : std::string();
}

// --- Discovery ---------------------------------------------------------------

std::wstring UserDataRoot(BrowserKind kind) {
  const BrowserRow* row = RowOf(kind);
  if (!row) return {};
  std::wstring path;
  if (kind == BrowserKind::kArc) {
    const std::wstring arc = FindArcDataFolder();
    if (arc.empty()) return {};
    path = arc + L"\\User Data";
  } else if (row->suffix) {
    path = LocalAppDataFolder() + row->suffix;
  } else {
    return {};
  }
  return IsDirectory(path) ? path : std::wstring();
}

std::vector<LocalStateProfile> ParseLocalStateProfiles(std::string_view text) {
  std::vector<LocalStateProfile> profiles;
  const std::optional<base::DictValue> state = ParseJsonDict(text, kLocalStateOptions, kJsonDepthLimit);
  if (!state) return profiles;
  const base::DictValue* profile = state->FindDict("profile");
  const base::ListValue* order = profile ? profile->FindList("profiles_order") : nullptr;
  const base::DictValue* cache = profile ? profile->FindDict("info_cache") : nullptr;
  if (!order || !cache) return profiles;
  for (const base::Value& element : *order) {
    const std::string* directory = element.GetIfString();
    if (!directory) continue;
    const base::DictValue* info = cache->FindDict(*directory);
    if (!info) continue;
    LocalStateProfile entry;
    entry.directory = *directory;
    const std::string* name = info->FindString("name");
    entry.name = name && !name->empty() ? *name : *directory;
    entry.userName = StringMember(*info, "user_name");
    profiles.push_back(std::move(entry));
  }
  return profiles;
}

std::vector<LocalStateProfile> ReadLocalStateProfiles(BrowserKind kind) {
  const std::wstring root = UserDataRoot(kind);
  if (root.empty()) return {};
  std::string text;
  if (!TryReadFileToString(root + L"\\Local State", &text)) return {};
  return ParseLocalStateProfiles(text);
}

bool HasAppBoundEncryptionKey(BrowserKind kind) {
  const std::optional<base::DictValue> state = ReadLocalState(kind);
  if (!state) return false;
  const std::string* key = state->FindStringByDottedPath("os_crypt.app_bound_encrypted_key");
  return key && !key->empty();
}

std::vector<ImportDataType> AvailableImportDataTypes(BrowserKind kind) {
  if (kind == BrowserKind::kFile) return {};
  // Cookies sealed with an app-bound key can only be read by that browser.
  if (HasAppBoundEncryptionKey(kind)) {
    return {ImportDataType::kBookmarks, ImportDataType::kHistory, ImportDataType::kExtensions};
  }
  return {ImportDataType::kBookmarks, ImportDataType::kHistory, ImportDataType::kCookies,
          ImportDataType::kExtensions};
}

bool IsCookieStoreLocked(BrowserKind kind, std::string_view profileDirectory) {
  const std::wstring root = UserDataRoot(kind);
  if (root.empty()) return false;
  if (!profileDirectory.empty() && !IsPlainPathComponent(profileDirectory)) return false;
  std::wstring directory = Utf8ToWide(profileDirectory);
  if (directory.empty()) directory = L"Default";
  std::wstring path = root + L"\\" + directory + L"\\Network\\Cookies";
  if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
    path = root + L"\\" + directory + L"\\Cookies";
    if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  }
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return false;
  }
  const DWORD error = GetLastError();
  return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ||
         error == ERROR_LOCK_VIOLATION;
}

std::wstring FindArcDataFolder() {
  const std::wstring base = LocalAppDataFolder();
  std::wstring answer;
  ForEachArcPackage(base, [&](const std::wstring& package) {
    const std::wstring candidate = base + L"\\Packages\\" + package + L"\\LocalCache\\Local\\Arc";
    if (!IsDirectory(candidate + L"\\User Data")) return false;
    answer = candidate;
    return true;
  });
  return answer;
}

bool IsArcPackageInstalled() {
  return ForEachArcPackage(LocalAppDataFolder(), [](const std::wstring&) { return true; });
}

bool ArcSidebarExists() {
  const std::wstring folder = FindArcDataFolder();
  if (folder.empty()) return false;
  const DWORD attributes = GetFileAttributesW((folder + L"\\StorableSidebar.json").c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// --- Arc's sidebar -------------------------------------------------------------

std::optional<std::string> ArcProfileDirectory(const base::Value* value) {
  const base::DictValue* profile = base::GetIfDict(value);
  if (!profile) return std::nullopt;
  if (profile->FindBool("default").value_or(false)) return std::string("Default");
  const std::string* name = profile->FindStringByDottedPath("custom._0.directoryBasename");
  if (!name) return std::nullopt;
  const std::string_view trimmed = TrimWhitespaceAscii(*name, kTrimAll);
  if (!IsPlainPathComponent(trimmed)) return std::nullopt;
  return std::string(trimmed);
}

std::string ArcColorHex(const base::DictValue* colour) {
  if (!colour) return {};
  const std::optional<double> red = colour->FindDouble("red");
  const std::optional<double> green = colour->FindDouble("green");
  const std::optional<double> blue = colour->FindDouble("blue");
  if (!red || !green || !blue) return {};
  auto channel = [](double value) {
    const double clamped = std::clamp(value, 0.0, 1.0);
    return static_cast<int>(clamped * 255.0 + 0.5);
  };
  return StringPrintf("#%02x%02x%02x", channel(*red), channel(*green), channel(*blue));
}

std::optional<ArcSidebar> ParseArcSidebar(std::string_view text, std::string_view fallbackName) {
  const std::optional<base::DictValue> root = ParseJsonDict(text, /*options=*/0, kJsonDepthLimit);
  if (!root) return std::nullopt;
  const base::DictValue* sync = root->FindDict("sidebarSyncState");
  if (!sync) sync = root->FindDictByDottedPath("firebaseSyncState.syncData");
  const base::DictValue* sidebar = root->FindDict("sidebar");
  const base::ListValue* containers = sidebar ? sidebar->FindList("containers") : nullptr;
  if (!containers) return std::nullopt;

  ArcItemMap items;
  if (const base::ListValue* records = sync ? sync->FindList("items") : nullptr) {
    ParseArcItems(*records, &items);
  }
  std::vector<const base::ListValue*> spaceLists;
  std::vector<const base::ListValue*> favouriteLists;
  for (const base::Value& element : *containers) {
    const base::DictValue* container = element.GetIfDict();
    if (!container) continue;
    if (const base::ListValue* records = container->FindList("items")) {
      ParseArcItems(*records, &items);
    }
    if (const base::ListValue* spaces = container->FindList("spaces")) spaceLists.push_back(spaces);
    if (const base::ListValue* top = container->FindList("topAppsContainerIDs")) {
      favouriteLists.push_back(top);
    }
  }

  std::vector<ArcSpaceModel> models;
  for (const base::ListValue* records : spaceLists) ParseArcSpaces(*records, &models);
  if (models.empty() && sync) {
    if (const base::ListValue* records = sync->FindList("spaceModels")) {
      ParseArcSpaces(*records, &models);
    }
  }

  ArcSidebar result;
  ArcWalk walk{items, text.size() * kArcCostPerFileByte};
  result.spaces.reserve(models.size());
  for (const ArcSpaceModel& model : models) {
    result.spaces.push_back(BuildArcSpace(model, walk, fallbackName));
  }
  for (const base::ListValue* favourites : favouriteLists) {
    BuildTopApps(*favourites, walk, &result.topApps);
  }
  if (walk.overflow) {
    LOG(WARNING) << "[Import] StorableSidebar.json nests its items too deeply or too often";
    return std::nullopt;
  }
  return result;
}

std::vector<ArcSpace> LoadArcSpacesForImport(std::string_view fallbackName) {
  const std::wstring folder = FindArcDataFolder();
  if (folder.empty()) {
    LOG(WARNING) << "[Import] Arc row unavailable: no Arc data folder";
    return {};
  }
  const std::wstring path = folder + L"\\StorableSidebar.json";
  if (const std::optional<uint64_t> size = FileSize(path); size && *size > kMaxSidebarBytes) {
    LOG(WARNING) << "[Import] Arc row unavailable: StorableSidebar.json is too large (" << *size
                 << " bytes)";
    return {};
  }
  std::string text;
  const FileReadStatus status = ReadFileToString(path, &text);
  if (status == FileReadStatus::kMissing) {
    LOG(WARNING)
        << "[Import] Arc row unavailable: StorableSidebar.json is missing (Arc has not saved its sidebar)";
    return {};
  }
  if (status != FileReadStatus::kOk) {
    LOG(WARNING) << "[Import] Arc row unavailable: StorableSidebar.json is unreadable";
    return {};
  }
  std::optional<ArcSidebar> sidebar = ParseArcSidebar(text, fallbackName);
  if (!sidebar) {
    LOG(WARNING) << "[Import] Arc row unavailable: StorableSidebar.json is not Arc's shape ("
                 << text.size() << " bytes)";
    return {};
  }
  if (sidebar->spaces.empty()) {
    LOG(WARNING) << "[Import] Arc row unavailable: StorableSidebar.json lists no Space ("
                 << text.size() << " bytes)";
    return {};
  }
  std::stable_sort(sidebar->spaces.begin(), sidebar->spaces.end(),
                   [](const ArcSpace& a, const ArcSpace& b) {
                     return CompareCaseInsensitiveAscii(a.name, b.name) < 0;
                   });
  return std::move(sidebar->spaces);
}

ArcLoadResult LoadArcSidebar(std::string_view fallbackName, ArcSidebar* sidebar) {
  const std::wstring folder = FindArcDataFolder();
  if (folder.empty()) return ArcLoadResult::kNoDataFolder;
  const std::wstring path = folder + L"\\StorableSidebar.json";
  if (const std::optional<uint64_t> size = FileSize(path); size && *size > kMaxSidebarBytes) {
    LOG(WARNING) << "[ArcMigration] StorableSidebar.json is too large (" << *size << " bytes)";
    return ArcLoadResult::kUnusable;
  }
  std::string text;
  if (!TryReadFileToString(path, &text)) {
    LOG(WARNING) << "[ArcMigration] StorableSidebar.json is unreadable";
    return ArcLoadResult::kUnusable;
  }
  std::optional<ArcSidebar> parsed = ParseArcSidebar(text, fallbackName);
  if (!parsed) {
    LOG(WARNING) << "[ArcMigration] StorableSidebar.json is not Arc's shape";
    return ArcLoadResult::kUnusable;
  }
  if (sidebar) *sidebar = std::move(*parsed);
  return ArcLoadResult::kLoaded;
}

int CountImportTabs(const ImportNode& node) {
  int count = !node.isFolder && !node.url.empty() ? 1 : 0;
  for (const ImportNode& child : node.children) count += CountImportTabs(child);
  return count;
}

// --- Landing imported bookmarks -------------------------------------------------

ImportNode ParseChromiumBookmarkNode(const base::DictValue& node) {
  ImportNode parsed;
  parsed.title = StringMember(node, "title");
  parsed.isFolder = node.FindBool("folder").value_or(false);
  if (!parsed.isFolder) parsed.url = StringMember(node, "url");
  if (const base::ListValue* children = node.FindList("children")) {
    for (const base::Value& child : *children) {
      if (const base::DictValue* object = child.GetIfDict()) {
        parsed.children.push_back(ParseChromiumBookmarkNode(*object));
      }
    }
  }
  return parsed;
}

int ImportChromiumBookmarkTree(LocalStore& store, const std::string& profileId,
                               const std::string& spaceId, const base::ListValue& roots) {
  const base::DictValue* bar = roots.empty() ? nullptr : roots.front().GetIfDict();
  if (!bar || !bar->FindBool("folder").value_or(false)) {
    LOG(ERROR) << "[Import] no bookmark bar in the Chromium tree (" << roots.size()
               << " root nodes)";
    return -1;
  }
  const base::ListValue* children = bar->FindList("children");
  if (!children) return 0;
  int landed = 0;
  for (const base::Value& child : *children) {
    const base::DictValue* object = child.GetIfDict();
    if (!object) continue;
    landed += AddImportNodeRows(store, profileId, spaceId, /*parentId=*/"",
                                ParseChromiumBookmarkNode(*object), kRowSourceChromiumImport);
  }
  return landed;
}

int AddImportNodeRows(LocalStore& store, const std::string& profileId, const std::string& spaceId,
                      const std::string& parentId, const ImportNode& node, int32_t source) {
  if (node.isFolder) {
    const std::string folder =
        AddBookmarkRow(store, profileId, spaceId, parentId, node.title.empty() ? "Untitled" : node.title,
                       /*url=*/"", /*isFolder=*/true, /*favicon=*/"", 0, 0, source);
    if (folder.empty()) return 0;
    int landed = 0;
    for (const ImportNode& child : node.children) {
      landed += AddImportNodeRows(store, profileId, spaceId, folder, child, source);
    }
    return landed;
  }
  if (node.url.empty()) return 0;
  const std::string row =
      AddBookmarkRow(store, profileId, spaceId, parentId, node.title.empty() ? node.url : node.title,
                     node.url, /*isFolder=*/false, /*favicon=*/"", 0, 0, source);
  if (row.empty()) return 0;
  if (!node.secondUrl.empty()) {
    (void)MakeSplitRow(store, row, node.secondUrl, node.secondTitle, /*secondFavicon=*/"", 0, 0);
    if (!node.splitLayout.empty()) (void)SetRowLayout(store, row, node.splitLayout);
  }
  return 1;
}

int AddArcPinnedAsBookmarks(LocalStore& store, const std::string& profileId,
                            const std::string& spaceId, const ArcSpace& arcSpace,
                            const std::string& topFolderTitle) {
  if (arcSpace.root.children.empty()) return 0;
  const std::string top = AddBookmarkRow(store, profileId, spaceId, /*parentId=*/"", topFolderTitle,
                                         "", /*isFolder=*/true, "", 0, 0, kRowSourceArcImport);
  if (top.empty()) return 0;
  const std::string folder = AddBookmarkRow(store, profileId, spaceId, top, arcSpace.name, "",
                                            /*isFolder=*/true, "", 0, 0, kRowSourceArcImport);
  if (folder.empty()) return 0;
  int landed = 0;
  for (const ImportNode& node : arcSpace.root.children) {
    landed += AddImportNodeRows(store, profileId, spaceId, folder, node, kRowSourceArcImport);
  }
  return landed;
}

void OrderImportedFolders(LocalStore& store, const std::string& profileId,
                          const std::string& spaceId, const std::string& arcFolderTitle) {
  const std::vector<LocalStoreTabRow> rows =
      ListFolderRows(store, profileId, spaceId, /*folderId=*/"", RowFaviconForm::kNone);
  std::vector<const LocalStoreTabRow*> ordinary;
  std::vector<std::pair<int, const LocalStoreTabRow*>> ranked;
  std::vector<const LocalStoreTabRow*> bookmarks;
  for (const LocalStoreTabRow& row : rows) {
    if (row.kind != kItemFolder) {
      bookmarks.push_back(&row);
      continue;
    }
    int rank = -1;
    if (row.title == arcFolderTitle) {
      rank = 3;
    } else {
      const std::string lower = ToLowerAscii(row.title);
      if (lower.find("chrome") != std::string::npos) {
        rank = 0;
      } else if (lower.find("edge") != std::string::npos) {
        rank = 1;
      } else if (lower.find("brave") != std::string::npos) {
        rank = 2;
      }
    }
    if (rank < 0) {
      ordinary.push_back(&row);
    } else {
      ranked.emplace_back(rank, &row);
    }
  }
  if (ranked.empty()) return;
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const LocalStoreTabRow*> order = std::move(ordinary);
  for (const auto& [rank, row] : ranked) order.push_back(row);
  order.insert(order.end(), bookmarks.begin(), bookmarks.end());
  for (size_t i = 0; i < order.size(); ++i) {
    (void)MoveRowToIndex(store, order[i]->id, static_cast<int32_t>(i));
  }
}

}  // namespace ixo_client
