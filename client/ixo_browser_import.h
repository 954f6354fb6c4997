// What the browser import can take and from where: the source kinds, the data
// kinds and history limits with their ids and importer items, the discovery of
// installed Chromium-family browsers and Arc on this disk, and the reader of
// Arc's "StorableSidebar.json". Free functions without state, any thread the
// caller likes (the UI thread in practice); they read the disk on every call,
// write nothing, and a missing or unreadable folder or file gives an empty or
// negative answer, never an error of its own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace base {
class DictValue;
class ListValue;
class Value;
}  // namespace base

namespace ixo_client {

class LocalStore;

// Stored in the import window's state and named in logs by id; never renumber.
enum class BrowserKind : int {
  kChrome = 0,
  kEdge = 1,
  kBrave = 2,
  kArc = 3,
  kFile = 4,
};

enum class ImportDataType : int {
  kBookmarks = 0,
  kHistory = 1,
  kCookies = 2,
  kExtensions = 3,
};

inline constexpr int kHistoryLimitRecent2000 = 2000;
inline constexpr int kHistoryLimitRecent10000 = 10000;
inline constexpr int kHistoryLimitAll = 0;

// One profile a Chromium-family browser lists in its "Local State".
struct LocalStateProfile {
  std::string directory;  // folder under the user-data root: "Default", "Profile 1"
  std::string name;       // display name; the directory when none is recorded
  std::string userName;   // the account the browser records, or empty
};

// --- Vocabulary --------------------------------------------------------------

// A value outside the table names Chrome.
std::string BrowserKindName(BrowserKind kind);
std::wstring BrowserDisplayName(BrowserKind kind);
// Exact, case-sensitive match of one of the five ids.
std::optional<BrowserKind> ParseBrowserKind(std::string_view text);

// Empty for a value outside the table.
std::string ImportDataTypeId(ImportDataType type);
std::string ImporterItemName(ImportDataType type);
std::string ImportDataTypeLabelKey(ImportDataType type);

// 2000, 10000 and 0 (all history) only.
bool IsValidHistoryLimit(int limit);
std::string HistoryLimitLabelKey(int limit);
// "all" for 0 and below, else the decimal number.
std::string HistoryLimitId(int limit);
// "2000", "10000" and "all", written exactly so.
std::optional<int> ParseHistoryLimit(std::string_view text);
// "history_limit=N" for N >= 1, else empty.
std::string HistoryLimitItem(int limit);

// --- Discovery ---------------------------------------------------------------

// The browser's user-data directory when it exists, else empty.
std::wstring UserDataRoot(BrowserKind kind);
std::vector<LocalStateProfile> ReadLocalStateProfiles(BrowserKind kind);
std::vector<LocalStateProfile> ParseLocalStateProfiles(std::string_view text);
bool HasAppBoundEncryptionKey(BrowserKind kind);
// In value order; cookies are not offered while an app-bound key guards them.
std::vector<ImportDataType> AvailableImportDataTypes(BrowserKind kind);
// The profile's cookie file exists and another process holds it. An empty
// directory means "Default"; one that is not a single plain folder name is
// never looked up (false).
bool IsCookieStoreLocked(BrowserKind kind, std::string_view profileDirectory);
// The folder that holds Arc's "User Data" and "StorableSidebar.json", or empty.
std::wstring FindArcDataFolder();
bool IsArcPackageInstalled();
bool ArcSidebarExists();

// --- Arc's sidebar -------------------------------------------------------------

// One bookmark, tab, split of two tabs, or folder of an imported tree.
struct ImportNode {
  std::string title;
  std::string url;  // empty for folders
  bool isFolder = false;
  std::string secondUrl;    // the second pane of a split
  std::string secondTitle;
  std::string splitLayout;  // "horizontal", "vertical" or empty
  std::vector<ImportNode> children;
  std::string id;  // the Arc item it came from, or empty
};

struct ArcSpace {
  std::string id;
  std::string name;
  std::optional<std::string> profileDirectory;
  ImportNode root;  // a folder titled `name` holding the pinned items
  std::string emoji;
  std::string iconName;
  std::string color;  // "#rrggbb" or empty
};

// The favourites of one Arc profile: tabs and splits only.
struct ArcTopApps {
  std::optional<std::string> profileDirectory;
  std::vector<ImportNode> tabs;
};

struct ArcSidebar {
  std::vector<ArcSpace> spaces;
  std::vector<ArcTopApps> topApps;
};

// Stored nowhere, but the migration's callers switch on the numbers.
enum class ArcLoadResult : int {
  kLoaded = 0,
  kNoDataFolder = 1,
  kUnusable = 2,
};

// Nothing when the text is not Arc's shape, or when its items nest deeper
// than the JSON nesting limit or, shared along many paths, would make a tree
// many times the text's size; Spaces with a blank title get `fallbackName`.
std::optional<ArcSidebar> ParseArcSidebar(std::string_view text, std::string_view fallbackName);
// The import window's Arc row: Spaces sorted by name, empty (with a warning
// saying why) when anything fails.
std::vector<ArcSpace> LoadArcSpacesForImport(std::string_view fallbackName);
// The migration's read: on kLoaded the whole sidebar replaces `sidebar`'s
// content; otherwise `sidebar` is left as it was.
[[nodiscard]] ArcLoadResult LoadArcSidebar(std::string_view fallbackName, ArcSidebar* sidebar);
// Tabs in the subtree, the node included; a split counts once.
int CountImportTabs(const ImportNode& node);
std::optional<std::string> ArcProfileDirectory(const base::Value* value);
std::string ArcColorHex(const base::DictValue* colour);

// --- Landing imported bookmarks -------------------------------------------------

// The `source` of landed rows.
inline constexpr int32_t kRowSourceChromiumImport = 1;
inline constexpr int32_t kRowSourceArcImport = 3;

// One node of the engine's bookmark tree JSON.
ImportNode ParseChromiumBookmarkNode(const base::DictValue& node);
// Lands the bookmark bar's content (the first root, which must be a folder)
// at the Space's top level: the number of bookmarks landed, -1 when there is
// no bookmark bar. Rows the store refuses drop their subtree; nothing is
// rolled back.
int ImportChromiumBookmarkTree(LocalStore& store, const std::string& profileId,
                               const std::string& spaceId, const base::ListValue& roots);
// One node and its subtree below `parentId` ("" : the Space's top level); the
// number of bookmark rows added.
int AddImportNodeRows(LocalStore& store, const std::string& profileId, const std::string& spaceId,
                      const std::string& parentId, const ImportNode& node, int32_t source);
// The Arc Space's pins in a new folder `topFolderTitle` / the Space's name.
int AddArcPinnedAsBookmarks(LocalStore& store, const std::string& profileId,
                            const std::string& spaceId, const ArcSpace& arcSpace,
                            const std::string& topFolderTitle);
// Puts the folders imports made behind the user's own, Chrome, Edge, Brave,
// then Arc's, with the loose bookmarks last.
void OrderImportedFolders(LocalStore& store, const std::string& profileId,
                          const std::string& spaceId, const std::string& arcFolderTitle);

}  // namespace ixo_client
