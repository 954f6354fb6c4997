// The import's vocabulary, the discovery of other browsers on this disk (with
// profiles Debian's Chromium wrote itself, laid out where Chrome, Edge and
// Brave keep theirs) and the reader of Arc's sidebar file.
#include "ixo_browser_import.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "gtest/gtest.h"
#include "ixo_import_disk.h"
#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_json_writer.h"
#include "ixo_text_conversion.h"
#include "stores/ixo_stores_test_util.h"

namespace ixo_client {
namespace {

using ixo_test::WriteFileBytes;

std::string JsonText(const base::DictValue& dict) {
  std::string text;
  EXPECT_TRUE(WriteJson(dict, &text));
  return text;
}

// --- Vocabulary ------------------------------------------------------------------

TEST(IxoBrowserImportVocabularyTest, IdsNamesAndItemsFollowTheTables) {
  EXPECT_EQ(BrowserKindName(BrowserKind::kBrave), "brave");
  EXPECT_EQ(BrowserKindName(static_cast<BrowserKind>(9)), "chrome");
  EXPECT_EQ(BrowserDisplayName(BrowserKind::kEdge), L"Edge");
  EXPECT_EQ(BrowserDisplayName(static_cast<BrowserKind>(9)), L"Chrome");
  EXPECT_EQ(BrowserDisplayName(static_cast<BrowserKind>(-1)), L"Chrome");

  struct KindCase {
    const char* text;
    std::optional<BrowserKind> kind;
  };
  const KindCase kinds[] = {
      {"chrome", BrowserKind::kChrome}, {"edge", BrowserKind::kEdge},
      {"arc", BrowserKind::kArc},       {"file", BrowserKind::kFile},
      {"Chrome", std::nullopt},         {"chrome ", std::nullopt},
      {"", std::nullopt},               {"safari", std::nullopt},
  };
  for (const KindCase& c : kinds) {
    EXPECT_EQ(ParseBrowserKind(c.text), c.kind) << c.text;
  }

  EXPECT_EQ(ImportDataTypeId(ImportDataType::kBookmarks), "bookmarks");
  EXPECT_EQ(ImporterItemName(ImportDataType::kBookmarks), "favorites");
  EXPECT_EQ(ImportDataTypeLabelKey(ImportDataType::kHistory),
            "oobe.importDataType.browsingHistoryToggle");
  EXPECT_EQ(ImporterItemName(ImportDataType::kExtensions), "extensions");
  EXPECT_EQ(ImportDataTypeId(static_cast<ImportDataType>(4)), "");
  EXPECT_EQ(ImporterItemName(static_cast<ImportDataType>(-1)), "");
}

TEST(IxoBrowserImportVocabularyTest, OnlyTheThreeHistoryLimitsAreValid) {
  struct LimitCase {
    int limit;
    bool valid;
    const char* id;
    const char* keySuffix;
    const char* item;
  };
  const LimitCase cases[] = {
      {2000, true, "2000", "recent2000", "history_limit=2000"},
      {10000, true, "10000", "recent10000", "history_limit=10000"},
      {0, true, "all", "all", ""},
      {500, false, "500", "all", "history_limit=500"},
      {-1, false, "all", "all", ""},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.limit);
    EXPECT_EQ(IsValidHistoryLimit(c.limit), c.valid);
    EXPECT_EQ(HistoryLimitId(c.limit), c.id);
    EXPECT_EQ(HistoryLimitLabelKey(c.limit),
              std::string("oobe.importBrowserData.windows.historyLimit.") + c.keySuffix);
    EXPECT_EQ(HistoryLimitItem(c.limit), c.item);
  }
  EXPECT_EQ(ParseHistoryLimit("2000"), 2000);
  EXPECT_EQ(ParseHistoryLimit("10000"), 10000);
  EXPECT_EQ(ParseHistoryLimit("all"), 0);
  for (const char* refused : {"All", "02000", " 2000", "500", "", "0"}) {
    EXPECT_EQ(ParseHistoryLimit(refused), std::nullopt) << refused;
  }
}

TEST(IxoBrowserImportVocabularyTest, LocalStateListsTheProfilesInTheBrowsersOrder) {
  const std::vector<LocalStateProfile> profiles = ParseLocalStateProfiles(R"({
    // Chromium's own files may hold comments.
    "profile": {
      "profiles_order": ["Profile 2", 7, "Default", "Gone", "Odd", "Profile 2"],
      "info_cache": {
        "Default": {"name": "", "user_name": "a@example.com"},
        "Profile 2": {"name": "Work"},
        "Odd": "not an object",
        "Unlisted": {"name": "Never shown"}
      }
    }
  })");
  ASSERT_EQ(profiles.size(), 3u);
  EXPECT_EQ(profiles[0].directory, "Profile 2");
  EXPECT_EQ(profiles[0].name, "Work");
  EXPECT_EQ(profiles[0].userName, "");
  EXPECT_EQ(profiles[1].directory, "Default");
  EXPECT_EQ(profiles[1].name, "Default");
  EXPECT_EQ(profiles[1].userName, "a@example.com");
  EXPECT_EQ(profiles[2].directory, "Profile 2");

  for (const char* unusable : {
           R"({"profile": {"info_cache": {"A": {}, "B": {}, "C": {}}}})",
           R"({"profile": {"profiles_order": ["A"]}})",
           R"({"profile": {"profiles_order": "A", "info_cache": {"A": {}}}})",
           R"(["not", "an", "object"])",
           R"({"profile": {"profiles_order": ["A"], "info_cache": {"A": {}})",  // truncated
       }) {
    EXPECT_TRUE(ParseLocalStateProfiles(unusable).empty()) << unusable;
  }
}

// --- Discovery on this disk --------------------------------------------------------

// Lays out browsers' folders under the local application-data folder and
// removes them again.
class IxoBrowserDiscoveryTest : public testing::Test {
 protected:
  void SetUp() override {
    base_ = LocalAppData();
    ASSERT_FALSE(base_.empty());
    CleanUp();
  }
  void TearDown() override { CleanUp(); }

  void CleanUp() { RemoveImportSources(base_); }

  std::wstring LayOutChromiumProfiles(const wchar_t* suffix) {
    return ixo_client::LayOutChromiumProfiles(base_, suffix);
  }

  std::wstring ArcPackage(const wchar_t* name) {
    return base_ + L"\\Packages\\TheBrowserCompany.Arc_" + name;
  }

  std::wstring base_;
};

TEST_F(IxoBrowserDiscoveryTest, ProfilesChromiumWroteAreFoundWhereEachBrowserKeepsThem) {
  struct Browser {
    BrowserKind kind;
    const wchar_t* suffix;
  };
  const Browser browsers[] = {
      {BrowserKind::kChrome, L"\\Google\\Chrome\\User Data"},
      {BrowserKind::kEdge, L"\\Microsoft\\Edge\\User Data"},
      {BrowserKind::kBrave, L"\\BraveSoftware\\Brave-Browser\\User Data"},
  };
  for (const Browser& b : browsers) {
    SCOPED_TRACE(BrowserKindName(b.kind));
    EXPECT_TRUE(UserDataRoot(b.kind).empty());
    EXPECT_TRUE(ReadLocalStateProfiles(b.kind).empty());
    const std::wstring root = LayOutChromiumProfiles(b.suffix);
    EXPECT_EQ(UserDataRoot(b.kind), root);

    const std::vector<LocalStateProfile> profiles = ReadLocalStateProfiles(b.kind);
    ASSERT_EQ(profiles.size(), 2u);
    std::vector<std::string> directories = {profiles[0].directory, profiles[1].directory};
    std::sort(directories.begin(), directories.end());
    EXPECT_EQ(directories, (std::vector<std::string>{"Default", "Profile 1"}));
    for (const LocalStateProfile& p : profiles) EXPECT_FALSE(p.name.empty()) << p.directory;

    EXPECT_EQ(AvailableImportDataTypes(b.kind),
              (std::vector<ImportDataType>{ImportDataType::kBookmarks, ImportDataType::kHistory,
                                           ImportDataType::kCookies, ImportDataType::kExtensions}));
    // Chromium on Linux keeps its cookies beside History, not under Network.
    ASSERT_TRUE(ixo_test::FileExists(root + L"\\Profile 1\\Cookies"));
    EXPECT_FALSE(IsCookieStoreLocked(b.kind, "Profile 1"));
    EXPECT_FALSE(IsCookieStoreLocked(b.kind, ""));
    EXPECT_FALSE(IsCookieStoreLocked(b.kind, "No Such Profile"));
  }
  // The other sources have no user-data folder of this kind.
  EXPECT_TRUE(UserDataRoot(BrowserKind::kFile).empty());
  EXPECT_TRUE(AvailableImportDataTypes(BrowserKind::kFile).empty());
}

TEST_F(IxoBrowserDiscoveryTest, ACookieStoreHeldOpenByTheBrowserIsLocked) {
  const std::wstring root = LayOutChromiumProfiles(L"\\Google\\Chrome\\User Data");
  const std::wstring cookies = root + L"\\Default\\Cookies";
  // The browser running holds its store without sharing it.
  HANDLE held = CreateFileW(cookies.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                            OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(IsCookieStoreLocked(BrowserKind::kChrome, "Default"));
  EXPECT_TRUE(IsCookieStoreLocked(BrowserKind::kChrome, ""));
  EXPECT_FALSE(IsCookieStoreLocked(BrowserKind::kChrome, "Profile 1"));
  // A name that is not one folder is never probed: cut at its NUL, this one
  // would name the held store itself.
  EXPECT_FALSE(IsCookieStoreLocked(BrowserKind::kChrome, std::string("Default\\Cookies\0x", 17)));
  CloseHandle(held);
  EXPECT_FALSE(IsCookieStoreLocked(BrowserKind::kChrome, "Default"));

  // The newer layout keeps the store under Network; that one is asked first.
  MakeDirs(root + L"\\Profile 1\\Network");
  WriteFileBytes(root + L"\\Profile 1\\Network\\Cookies", "sqlite");
  HANDLE newer = CreateFileW((root + L"\\Profile 1\\Network\\Cookies").c_str(), GENERIC_READ, 0,
                             nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(newer, INVALID_HANDLE_VALUE);
  EXPECT_TRUE(IsCookieStoreLocked(BrowserKind::kChrome, "Profile 1"));
  CloseHandle(newer);
}

TEST_F(IxoBrowserDiscoveryTest, AnAppBoundKeyTakesCookiesOutOfWhatIsOffered) {
  const std::wstring root = LayOutChromiumProfiles(L"\\Google\\Chrome\\User Data");
  const std::wstring localState = root + L"\\Local State";
  std::optional<base::DictValue> state =
      ParseJsonDict(ixo_test::ReadFileBytes(localState), 0, kJsonDepthLimit);
  ASSERT_TRUE(state);
  base::DictValue crypt;
  crypt.Set("app_bound_encrypted_key", "QVBQQgEAAAA=");
  state->Set("os_crypt", std::move(crypt));
  WriteFileBytes(localState, JsonText(*state));
  EXPECT_TRUE(HasAppBoundEncryptionKey(BrowserKind::kChrome));
  EXPECT_EQ(AvailableImportDataTypes(BrowserKind::kChrome),
            (std::vector<ImportDataType>{ImportDataType::kBookmarks, ImportDataType::kHistory,
                                         ImportDataType::kExtensions}));
  // The profiles are still listed.
  EXPECT_EQ(ReadLocalStateProfiles(BrowserKind::kChrome).size(), 2u);

  state->FindDict("os_crypt")->Set("app_bound_encrypted_key", "");
  WriteFileBytes(localState, JsonText(*state));
  EXPECT_FALSE(HasAppBoundEncryptionKey(BrowserKind::kChrome));
  EXPECT_EQ(AvailableImportDataTypes(BrowserKind::kChrome).size(), 4u);
}

TEST_F(IxoBrowserDiscoveryTest, ArcIsFoundOnlyInAPackageThatHoldsUserData) {
  EXPECT_FALSE(IsArcPackageInstalled());
  EXPECT_TRUE(FindArcDataFolder().empty());

  // A plain file of a matching name is no package.
  MakeDirs(base_ + L"\\Packages");
  WriteFileBytes(ArcPackage(L"aaa"), "not a folder");
  EXPECT_FALSE(IsArcPackageInstalled());
  RemoveTree(ArcPackage(L"aaa"));

  // Installed, never run: no data.
  MakeDirs(ArcPackage(L"aaa") + L"\\LocalCache\\Local\\Arc");
  EXPECT_TRUE(IsArcPackageInstalled());
  EXPECT_TRUE(FindArcDataFolder().empty());
  EXPECT_TRUE(UserDataRoot(BrowserKind::kArc).empty());
  EXPECT_FALSE(ArcSidebarExists());

  // A second package that has data wins over the first that has none.
  const std::wstring arc = ArcPackage(L"bbb") + L"\\LocalCache\\Local\\Arc";
  MakeDirs(arc + L"\\User Data");
  EXPECT_EQ(FindArcDataFolder(), arc);
  EXPECT_EQ(UserDataRoot(BrowserKind::kArc), arc + L"\\User Data");
  EXPECT_FALSE(ArcSidebarExists());

  // A folder of the sidebar's name is not the sidebar.
  MakeDirs(arc + L"\\StorableSidebar.json");
  EXPECT_FALSE(ArcSidebarExists());
  RemoveTree(arc + L"\\StorableSidebar.json");
  WriteFileBytes(arc + L"\\StorableSidebar.json", "{}");
  EXPECT_TRUE(ArcSidebarExists());
}

// --- Arc's sidebar -----------------------------------------------------------------

// A tab item record, preceded by its id as Arc writes them.
std::string Tab(const std::string& id, const std::string& url, const std::string& title) {
  return "\"" + id + "\", {\"value\": {\"id\": \"" + id + "\", \"data\": {\"tab\": {\"savedURL\": \"" +
         url + "\", \"savedTitle\": \"" + title + "\"}}}}";
}

std::string Folder(const std::string& id, const std::string& title, const std::string& children) {
  return "{\"id\": \"" + id + "\", \"title\": \"" + title +
         "\", \"data\": {\"list\": {}}, \"childrenIds\": [" + children + "]}";
}

std::string SpaceItems(const std::string& id, const std::string& space,
                       const std::string& children) {
  return "{\"id\": \"" + id +
         "\", \"data\": {\"itemContainer\": {\"containerType\": {\"spaceItems\": {\"_0\": \"" +
         space + "\"}}}}, \"childrenIds\": [" + children + "]}";
}

std::string Sidebar(const std::string& items, const std::string& spaces,
                    const std::string& topApps = "") {
  return "{\"sidebar\": {\"containers\": [{\"global\": {}}, {\"items\": [" + items +
         "], \"spaces\": [" + spaces + "], \"topAppsContainerIDs\": [" + topApps + "]}]}}";
}

ArcSidebar MustParse(const std::string& text) {
  std::optional<ArcSidebar> sidebar = ParseArcSidebar(text, "Untitled Space");
  EXPECT_TRUE(sidebar) << text;
  return sidebar ? std::move(*sidebar) : ArcSidebar();
}

std::vector<std::string> Titles(const std::vector<ImportNode>& nodes) {
  std::vector<std::string> titles;
  for (const ImportNode& node : nodes) titles.push_back(node.title);
  return titles;
}

TEST(IxoArcSidebarTest, OnlyTheSidebarsContainersMakeItArcsShape) {
  const ArcSidebar empty = MustParse(R"({"sidebar": {"containers": []}})");
  EXPECT_TRUE(empty.spaces.empty());
  for (const char* refused : {
           R"({"sidebarSyncState": {"items": []}})",
           R"({"sidebar": {"containers": {}}, "sidebarSyncState": {"items": []}})",
           R"({"sidebar": []})",
           R"([1, 2])",
           R"({"sidebar": {"containers": [)",
           "",
       }) {
    EXPECT_FALSE(ParseArcSidebar(refused, "x")) << refused;
  }
}

TEST(IxoArcSidebarTest, ASpaceCarriesItsPinnedTreeNameColourIconAndProfile) {
  const std::string text = Sidebar(
      Tab("t1", "https://a.example/", "A") + ", " + Tab("t2", "https://b.example/", "B") + ", " +
          Tab("t3", "https://c.example/", "C") + ", " +
          R"("f1", {"value": )" + Folder("f1", "Docs", R"("t2", "missing")") + "}, " +
          R"({"id": "split", "data": {"splitView": {"layoutOrientation": "vertical"}}, "childrenIds": ["t1", "t3"]}, )" +
          SpaceItems("pin", "S1", R"("f1", "split", "t2")") + ", " +
          SpaceItems("unp", "S1", R"("t3")") + ", " +
          R"({"id": "notab", "title": "x", "data": {"tab": {"savedTitle": "no url"}}})",
      R"("S1", {"value": {"title": "  Work ", "containerIDs": ["unpinned", "unp", "pinned", "pin"],
          "profile": {"custom": {"_0": {"directoryBasename": " Profile 2 "}}},
          "customInfo": {"iconType": {"emoji": 128512},
            "windowTheme": {"background": {"single": {"_0": {"style": {"color": {"_0": {
              "blendedSingleColor": {"_0": {"color": {"red": 1, "green": 0.5, "blue": 0}}}}}}}}}}}}})");
  const ArcSidebar sidebar = MustParse(text);
  ASSERT_EQ(sidebar.spaces.size(), 1u);
  const ArcSpace& space = sidebar.spaces[0];
  EXPECT_EQ(space.id, "S1");
  EXPECT_EQ(space.name, "Work");
  EXPECT_EQ(space.root.title, "Work");
  EXPECT_TRUE(space.root.isFolder);
  EXPECT_EQ(space.profileDirectory, "Profile 2");
  EXPECT_EQ(space.emoji, "\xF0\x9F\x98\x80");
  EXPECT_EQ(space.color, "#ff8000");
  // Only the pinned container counts; the split of two tabs stays one node
  // with the divider named the other way; t2 comes once, inside the folder
  // and again at the top, since each is its own place.
  ASSERT_EQ(Titles(space.root.children), (std::vector<std::string>{"Docs", "A", "B"}));
  const ImportNode& docs = space.root.children[0];
  EXPECT_TRUE(docs.isFolder);
  EXPECT_EQ(Titles(docs.children), (std::vector<std::string>{"B"}));
  const ImportNode& split = space.root.children[1];
  EXPECT_EQ(split.url, "https://a.example/");
  EXPECT_EQ(split.secondUrl, "https://c.example/");
  EXPECT_EQ(split.secondTitle, "C");
  EXPECT_EQ(split.splitLayout, "horizontal");
  EXPECT_EQ(split.id, "split");
  EXPECT_EQ(CountImportTabs(space.root), 3);
}

TEST(IxoArcSidebarTest, RecordIdsFollowTheStringBeforeThemUnlessCancelled) {
  // Item: the pending id wins; a number between cancels it, so the body's id is used.
  // Space: the body's id wins.
  const std::string text = Sidebar(
      R"("A", {"value": {"id": "B", "data": {"tab": {"savedURL": "https://a/"}}}}, )"
      R"("C", 5, {"id": "D", "data": {"tab": {"savedURL": "https://d/"}}}, )" +
          SpaceItems("P", "SB", R"("A", "B", "C", "D")"),
      R"("SA", {"value": {"id": "SB", "title": "Space", "containerIDs": ["P"]}})");
  const ArcSidebar sidebar = MustParse(text);
  ASSERT_EQ(sidebar.spaces.size(), 1u);
  EXPECT_EQ(sidebar.spaces[0].id, "SB");
  std::vector<std::string> urls;
  for (const ImportNode& node : sidebar.spaces[0].root.children) urls.push_back(node.url);
  EXPECT_EQ(urls, (std::vector<std::string>{"https://a/", "https://d/"}));
  // The tab kept an empty title: neither title was given.
  EXPECT_EQ(sidebar.spaces[0].root.children[0].title, "");
}

TEST(IxoArcSidebarTest, SplitsThatAreNotTwoTabsDissolveAndCyclesEnd) {
  const std::string text = Sidebar(
      Tab("t1", "https://1/", "1") + ", " + Tab("t2", "https://2/", "2") + ", " +
          Tab("t3", "https://3/", "3") + ", " +
          R"({"id": "s3", "data": {"splitView": {}}, "childrenIds": ["t1", "t2", "t3"]}, )"
          R"({"id": "sf", "data": {"splitView": 1}, "childrenIds": ["t1", "fa"]}, )" +
          Folder("fa", "FA", R"("fb")") + ", " + Folder("fb", "FB", R"("fa")") + ", " +
          Folder("self", "Self", R"("self")") + ", " + R"({"id": "c", "data": {}}, )" +
          SpaceItems("pin", "S", R"("s3", "sf", "self", "c")"),
      R"({"id": "S", "title": "S", "containerIDs": ["pin"]})");
  const ArcSidebar sidebar = MustParse(text);
  ASSERT_EQ(sidebar.spaces.size(), 1u);
  const std::vector<ImportNode>& top = sidebar.spaces[0].root.children;
  // s3 gives its three tabs; sf gives t1 and the folder FA (B below it, then
  // an empty A below that); "self" lists itself once, empty; "c" is an
  // untitled container holding nothing.
  ASSERT_EQ(Titles(top), (std::vector<std::string>{"1", "2", "3", "1", "FA", "Self", "Untitled"}));
  const ImportNode& fa = top[4];
  ASSERT_EQ(Titles(fa.children), (std::vector<std::string>{"FB"}));
  ASSERT_EQ(Titles(fa.children[0].children), (std::vector<std::string>{"FA"}));
  EXPECT_TRUE(fa.children[0].children[0].children.empty());
  ASSERT_EQ(Titles(top[5].children), (std::vector<std::string>{"Self"}));
  EXPECT_TRUE(top[5].children[0].children.empty());
}

TEST(IxoArcSidebarTest, PinnedContainersFallBackToTheSpacesOwnItems) {
  struct Case {
    const char* containerIds;
    std::vector<std::string> titles;
  };
  const Case cases[] = {
      {R"("unpinned", "A", "pinned", "B")", {"b", "a"}},
      {R"("A", "B")", {"a", "b"}},
      // Nothing pinned named: every container of the Space whose id does not
      // say "unpinned", in id order.
      {R"("unpinned", "A")", {"a", "b"}},
      {"", {"a", "b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.containerIds);
    const std::string text = Sidebar(
        Tab("ta", "https://a/", "a") + ", " + Tab("tb", "https://b/", "b") + ", " +
            Tab("tu", "https://u/", "u") + ", " + SpaceItems("A", "S", R"("ta")") + ", " +
            SpaceItems("B", "S", R"("tb", "ta")") + ", " +
            SpaceItems("x-UnPinned", "S", R"("tu")") + ", " + SpaceItems("other", "T", R"("tu")"),
        std::string(R"({"id": "S", "title": "S", "containerIDs": [)") + c.containerIds + "]}");
    const ArcSidebar sidebar = MustParse(text);
    ASSERT_EQ(sidebar.spaces.size(), 1u);
    // "ta" listed again under B is taken once, under the first container.
    EXPECT_EQ(Titles(sidebar.spaces[0].root.children), c.titles);
  }
}

TEST(IxoArcSidebarTest, EmptyTopLevelFoldersNamedFolderAreDropped) {
  const std::string text = Sidebar(
      Folder("f1", " Folder ", "") + ", " + Folder("f2", "Folders", "") + ", " +
          Folder("f3", "", "") + ", " + Folder("outer", "Outer", R"("inner")") + ", " +
          Folder("inner", "Folder", "") + ", " +
          SpaceItems("pin", "S", R"("f1", "f2", "f3", "outer")"),
      R"({"id": "S", "title": "   ", "containerIDs": ["pin"]})");
  const ArcSidebar sidebar = MustParse(text);
  ASSERT_EQ(sidebar.spaces.size(), 1u);
  EXPECT_EQ(sidebar.spaces[0].name, "Untitled Space");
  const std::vector<ImportNode>& top = sidebar.spaces[0].root.children;
  ASSERT_EQ(Titles(top), (std::vector<std::string>{"Folders", "Outer"}));
  EXPECT_EQ(Titles(top[1].children), (std::vector<std::string>{"Folder"}));
}

TEST(IxoArcSidebarTest, ProfilesColoursAndIconsReadAsArcWritesThem) {
  struct Case {
    const char* member;  // members added to the Space record
    std::optional<std::string> profile;
    std::string color;
    std::string emoji;
    std::string icon;
  };
  const auto theme = [](const std::string& color) {
    return R"("customInfo": {"windowTheme": {"background": {"single": {"_0": {"style": {"color": {"_0": )" +
           color + "}}}}}}}";
  };
  const std::string red2 = theme(R"({"blendedSingleColor": {"_0": {"color": {"red": 2, "green": 0, "blue": 1}}}})");
  const std::string noBlue = theme(R"({"blendedSingleColor": {"_0": {"color": {"red": 1, "green": 0}}}})");
  const std::string gradient = theme(R"({"blendedGradient": {"_0": {"baseColors": [{"red": 0, "green": 0, "blue": 1}, {"red": 1}]}}})");
  const std::string gradientOdd = theme(R"({"blendedGradient": {"_0": {"baseColors": [3]}}})");
  const Case cases[] = {
      {"", std::string("Default"), "", "", ""},
      {R"("profile": {"default": true})", std::string("Default"), "", "", ""},
      {R"("profile": {"custom": {"_0": {"directoryBasename": ".."}}})", std::nullopt, "", "", ""},
      {R"("profile": {"custom": {"_0": {"directoryBasename": "a\\b"}}})", std::nullopt, "", "", ""},
      {R"("profile": {"custom": {"_0": {"directoryBasename": "x/y"}}})", std::nullopt, "", "", ""},
      // Names that are not one plain folder under Arc's root.
      {R"("profile": {"custom": {"_0": {"directoryBasename": "..\u0000x"}}})", std::nullopt, "", "", ""},
      {R"("profile": {"custom": {"_0": {"directoryBasename": "..."}}})", std::nullopt, "", "", ""},
      {R"("profile": {"custom": {"_0": {"directoryBasename": ". ."}}})", std::nullopt, "", "", ""},
      {R"("profile": {"custom": {"_0": {"directoryBasename": "C:"}}})", std::nullopt, "", "", ""},
      {R"("profile": {"custom": {"_0": {"directoryBasename": "Profile 1."}}})", std::nullopt, "", "", ""},
      {R"("profile": {"custom": {"_0": {"directoryBasename": "a\u0007b"}}})", std::nullopt, "", "", ""},
      {R"("profile": {"custom": {"_0": {"directoryBasename": "a\u007fb"}}})", std::nullopt, "", "", ""},
      {R"("profile": {"custom": {"_0": {"directoryBasename": "a|b*"}}})", std::nullopt, "", "", ""},
      {R"("profile": {"custom": {"_0": {"directoryBasename": "Profile 3"}}})", std::string("Profile 3"), "", "", ""},
      {R"("profile": {"custom": {"_0": {"directoryBasename": ".hidden x"}}})", std::string(".hidden x"), "", "", ""},
      {R"("profile": "Default")", std::nullopt, "", "", ""},
      {red2.c_str(), std::string("Default"), "#ff00ff", "", ""},
      {noBlue.c_str(), std::string("Default"), "", "", ""},
      {gradient.c_str(), std::string("Default"), "#0000ff", "", ""},
      {gradientOdd.c_str(), std::string("Default"), "", "", ""},
      {R"("customInfo": {"iconType": {"emoji_v2": "\u2728", "emoji": 128512}})", std::string("Default"), "", "\xE2\x9C\xA8", ""},
      {R"("customInfo": {"iconType": {"emoji": 55357, "icon": "star"}})", std::string("Default"), "", "", "star"},
      {R"("customInfo": {"iconType": {"emoji": 0, "icon": "moon"}})", std::string("Default"), "", "", "moon"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    std::string record = R"({"id": "S", "title": "S")";
    if (*c.member) record += std::string(", ") + c.member;
    record += "}";
    const ArcSidebar sidebar = MustParse(Sidebar("", record));
    ASSERT_EQ(sidebar.spaces.size(), 1u);
    EXPECT_EQ(sidebar.spaces[0].profileDirectory, c.profile);
    EXPECT_EQ(sidebar.spaces[0].color, c.color);
    EXPECT_EQ(sidebar.spaces[0].emoji, c.emoji);
    EXPECT_EQ(sidebar.spaces[0].iconName, c.icon);
  }
}

TEST(IxoArcSidebarTest, ALaterRecordOfASpaceReplacesItInPlace) {
  const ArcSidebar sidebar = MustParse(Sidebar(
      "", R"({"id": "A", "title": "First", "profile": {"default": true}},
             {"id": "B", "title": "Second"},
             {"id": "A", "title": "Again", "profile": 7})"));
  ASSERT_EQ(sidebar.spaces.size(), 2u);
  EXPECT_EQ(sidebar.spaces[0].name, "Again");
  EXPECT_EQ(sidebar.spaces[0].profileDirectory, std::nullopt);
  EXPECT_EQ(sidebar.spaces[1].name, "Second");
}

TEST(IxoArcSidebarTest, SpaceModelsOfTheSyncStateAreReadOnlyWhenNoContainerListsASpace) {
  const std::string sync = R"("sidebarSyncState": {"items": [)" + Tab("t", "https://s/", "s") +
                           ", " + SpaceItems("p", "M", R"("t")") +
                           R"(], "spaceModels": ["M", {"value": {"title": "From sync"}}]})";
  const ArcSidebar fromSync = MustParse("{" + sync + R"(, "sidebar": {"containers": []}})");
  ASSERT_EQ(fromSync.spaces.size(), 1u);
  EXPECT_EQ(fromSync.spaces[0].name, "From sync");
  EXPECT_EQ(Titles(fromSync.spaces[0].root.children), (std::vector<std::string>{"s"}));

  const ArcSidebar fromContainers = MustParse(
      "{" + sync + R"(, "sidebar": {"containers": [{"spaces": [{"id": "C", "title": "Local"}]}]}})");
  ASSERT_EQ(fromContainers.spaces.size(), 1u);
  EXPECT_EQ(fromContainers.spaces[0].name, "Local");

  // The older sync layout sits under firebaseSyncState.syncData.
  const ArcSidebar firebase = MustParse(
      R"({"firebaseSyncState": {"syncData": {"spaceModels": [{"id": "F", "title": "Firebase"}]}},
          "sidebar": {"containers": []}})");
  ASSERT_EQ(firebase.spaces.size(), 1u);
  EXPECT_EQ(firebase.spaces[0].name, "Firebase");
}

TEST(IxoArcSidebarTest, FavouritesBelongToTheProfileBeforeTheirContainer) {
  const std::string text = Sidebar(
      Tab("t1", "https://1/", "1") + ", " + Tab("t2", "https://2/", "2") + ", " +
          Folder("f", "F", R"("t2")") + ", " + Folder("C1", "", R"("t1", "f", "t1")") + ", " +
          Folder("C2", "", R"("t2")"),
      "", R"({"default": true}, "C1", "C2", "missing")");
  const ArcSidebar sidebar = MustParse(text);
  ASSERT_EQ(sidebar.topApps.size(), 2u);
  EXPECT_EQ(sidebar.topApps[0].profileDirectory, "Default");
  EXPECT_EQ(Titles(sidebar.topApps[0].tabs), (std::vector<std::string>{"1"}));
  EXPECT_EQ(sidebar.topApps[1].profileDirectory, std::nullopt);
  EXPECT_EQ(Titles(sidebar.topApps[1].tabs), (std::vector<std::string>{"2"}));
}

TEST(IxoArcSidebarTest, NestingBeyondAnyRealSidebarIsRefusedWhole) {
  // A chain of folders deeper than the stack would allow to walk.
  std::string items;
  const int depth = 5000;
  for (int i = 0; i < depth; ++i) {
    items += Folder("f" + std::to_string(i), "F", i + 1 < depth ? "\"f" + std::to_string(i + 1) + "\"" : "") + ", ";
  }
  items += SpaceItems("pin", "S", R"("f0")");
  EXPECT_FALSE(ParseArcSidebar(Sidebar(items, R"({"id": "S", "containerIDs": ["pin"]})"), "x"));

  // Folders that each list the next one twice double at every level.
  std::string diamonds;
  for (int i = 0; i < 60; ++i) {
    const std::string next = "\"d" + std::to_string(i + 1) + "\"";
    diamonds += Folder("d" + std::to_string(i), "D", next + ", " + next) + ", ";
  }
  diamonds += Tab("d60", "https://leaf/", "leaf") + ", " + SpaceItems("pin", "S", R"("d0")");
  EXPECT_FALSE(ParseArcSidebar(Sidebar(diamonds, R"({"id": "S", "containerIDs": ["pin"]})"), "x"));

  // A deep but ordinary tree is read whole.
  std::string ordinary;
  for (int i = 0; i < 50; ++i) {
    ordinary += Folder("o" + std::to_string(i), "O", "\"o" + std::to_string(i + 1) + "\"") + ", ";
  }
  ordinary += Tab("o50", "https://deep/", "deep") + ", " + SpaceItems("pin", "S", R"("o0")");
  const std::optional<ArcSidebar> read =
      ParseArcSidebar(Sidebar(ordinary, R"({"id": "S", "containerIDs": ["pin"]})"), "x");
  ASSERT_TRUE(read);
  EXPECT_EQ(CountImportTabs(read->spaces[0].root), 1);
}

TEST(IxoArcSidebarTest, ItemsSharedAlongManyPathsCannotOutgrowTheFile) {
  struct Case {
    const char* what;
    int levels;          // folders that each list the next one twice
    size_t fileBytes;    // padded with a record the reader drops
    int tabs;            // -1: refused whole
  };
  const Case cases[] = {
      // The fuzz-found shape: 22 KB reaching 524,288 tabs.
      {"22 KB, 19 doubling levels", 19, 22 * 1024, -1},
      {"16 doubling levels", 16, 0, -1},
      // A few places sharing an item are still read whole.
      {"3 doubling levels", 3, 0, 8},
      {"5 doubling levels in 20 KB", 5, 20 * 1024, 32},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string items;
    for (int i = 0; i < c.levels; ++i) {
      const std::string next = "\"d" + std::to_string(i + 1) + "\"";
      items += Folder("d" + std::to_string(i), "D", next + ", " + next) + ", ";
    }
    items += Tab("d" + std::to_string(c.levels), "https://leaf/", "leaf") + ", " +
             SpaceItems("pin", "S", R"("d0")");
    std::string text = Sidebar(items, R"({"id": "S", "containerIDs": ["pin"]})");
    if (text.size() < c.fileBytes) {
      const std::string padded = Sidebar(items + R"(, {"id": "pad", "title": ""})",
                                         R"({"id": "S", "containerIDs": ["pin"]})");
      const std::string pad(c.fileBytes - padded.size(), 'p');
      text = Sidebar(items + R"(, {"id": "pad", "title": ")" + pad + "\"}",
                     R"({"id": "S", "containerIDs": ["pin"]})");
      ASSERT_EQ(text.size(), c.fileBytes);
    }
    const std::optional<ArcSidebar> read = ParseArcSidebar(text, "x");
    if (c.tabs < 0) {
      EXPECT_FALSE(read);
      continue;
    }
    ASSERT_TRUE(read);
    ASSERT_EQ(read->spaces.size(), 1u);
    EXPECT_EQ(CountImportTabs(read->spaces[0].root), c.tabs);
  }
}

// --- The loaders over Arc's data folder ------------------------------------------------

class IxoArcLoaderTest : public IxoBrowserDiscoveryTest {
 protected:
  void SetUp() override {
    IxoBrowserDiscoveryTest::SetUp();
    folder_ = ArcPackage(L"aaa") + L"\\LocalCache\\Local\\Arc";
    MakeDirs(folder_ + L"\\User Data");
  }
  std::wstring SidebarPath() const { return folder_ + L"\\StorableSidebar.json"; }
  std::wstring folder_;
};

TEST_F(IxoArcLoaderTest, TheImportRowListsSpacesByNameAndTheMigrationGetsTheWholeSidebar) {
  WriteFileBytes(SidebarPath(), Sidebar(
                                "", R"({"id": "1", "title": "beta"}, {"id": "2", "title": "Alpha"},
                                       {"id": "3", "title": "alpha"})",
                                R"({"default": true}, "none")"));
  const std::vector<ArcSpace> spaces = LoadArcSpacesForImport("Untitled");
  std::vector<std::string> names;
  for (const ArcSpace& s : spaces) names.push_back(s.name);
  EXPECT_EQ(names, (std::vector<std::string>{"Alpha", "alpha", "beta"}));

  ArcSidebar sidebar;
  ASSERT_EQ(LoadArcSidebar("Untitled", &sidebar), ArcLoadResult::kLoaded);
  ASSERT_EQ(sidebar.spaces.size(), 3u);
  EXPECT_EQ(sidebar.spaces[0].name, "beta");  // file order for the migration
}

TEST_F(IxoArcLoaderTest, AnUnusableSidebarIsRefusedWithItsReasonAndNothingChanges) {
  ixo_stores_test::LogCapture log;
  ArcSidebar kept;
  kept.spaces.resize(1);
  kept.spaces[0].name = "kept";

  // Never saved by Arc.
  EXPECT_TRUE(LoadArcSpacesForImport("x").empty());
  EXPECT_TRUE(log.Contains(
      "[Import] Arc row unavailable: StorableSidebar.json is missing (Arc has not saved its sidebar)"));
  EXPECT_EQ(LoadArcSidebar("x", &kept), ArcLoadResult::kUnusable);
  EXPECT_TRUE(log.Contains("[ArcMigration] StorableSidebar.json is unreadable"));

  // Truncated mid-way.
  WriteFileBytes(SidebarPath(), R"({"sidebar": {"containers": [{"spaces": [{"id": "S")");
  EXPECT_TRUE(LoadArcSpacesForImport("x").empty());
  EXPECT_TRUE(log.Contains("[Import] Arc row unavailable: StorableSidebar.json is not Arc's shape (50 bytes)"));
  EXPECT_EQ(LoadArcSidebar("x", &kept), ArcLoadResult::kUnusable);
  EXPECT_TRUE(log.Contains("[ArcMigration] StorableSidebar.json is not Arc's shape"));

  // Arc's shape, but nothing to offer.
  WriteFileBytes(SidebarPath(), R"({"sidebar": {"containers": []}})");
  EXPECT_TRUE(LoadArcSpacesForImport("x").empty());
  EXPECT_TRUE(log.Contains("[Import] Arc row unavailable: StorableSidebar.json lists no Space (31 bytes)"));

  // Far larger than any sidebar Arc writes: refused before it is read.
  {
    HANDLE file = CreateFileW(SidebarPath().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    size.QuadPart = 100ll << 20;
    ASSERT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file));
    CloseHandle(file);
  }
  EXPECT_TRUE(LoadArcSpacesForImport("x").empty());
  EXPECT_TRUE(log.Contains(
      "[Import] Arc row unavailable: StorableSidebar.json is too large (104857600 bytes)"));
  EXPECT_EQ(LoadArcSidebar("x", &kept), ArcLoadResult::kUnusable);
  EXPECT_TRUE(log.Contains("[ArcMigration] StorableSidebar.json is too large (104857600 bytes)"));

  ASSERT_EQ(kept.spaces.size(), 1u);
  EXPECT_EQ(kept.spaces[0].name, "kept");

  // No data folder at all: the migration hears so, the row logs it.
  RemoveTree(ArcPackage(L"aaa"));
  EXPECT_EQ(LoadArcSidebar("x", &kept), ArcLoadResult::kNoDataFolder);
  EXPECT_TRUE(LoadArcSpacesForImport("x").empty());
  EXPECT_TRUE(log.Contains("[Import] Arc row unavailable: no Arc data folder"));
}

}  // namespace
}  // namespace ixo_client
