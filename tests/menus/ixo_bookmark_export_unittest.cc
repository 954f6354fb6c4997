/*
 * Checks that a bookmark source is turned into the exact text of a Netscape bookmark file, and
 * that the export command puts that text at a chosen path. Some tests compare whole strings;
 * others read the text back into ParsedNode trees and compare these with a tree built straight
 * from the source's rows. The command tests work in a temporary directory, with a context whose
 * callbacks count the path questions and record the toasts. They then look at the result code, the
 * bytes on disk and what else is in the directory.
 */
#include "ixo_bookmark_export.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

#include "common/ixo_test_util.h"
#include "ixo_i18n.h"
#include "ixo_local_store.h"
#include "ixo_menu_bookmark_source.h"
#include "ixo_menus_fakes.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

// Both the exact comparisons and ParseNetscape need this text byte for byte. It opens the outer
// list, so every full file also needs a closing "</DL><p>" at its end.
constexpr char kHeader[] =
    "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n"
    "<!-- This is an automatically generated file. -->\n"
    "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=UTF-8\">\n"
    "<TITLE>Bookmarks</TITLE>\n"
    "<H1>Bookmarks</H1>\n"
    "<DL><p>\n";

// ---- A reader of the file format of our own, to compare trees.

struct ParsedNode {
  bool folder = false;
  std::string title;
  std::string url;
  std::vector<ParsedNode> children;
  // Compares the children vectors element by element and so recursively: one == on two roots
  // covers titles, addresses, nesting and order of the whole trees.
  bool operator==(const ParsedNode&) const = default;
};

// Goes once from left to right and never looks again at what it has put out, so "&amp;lt;" becomes
// "&lt;" and not "<". Bytes that start none of the four entities are copied one at a time, which
// leaves UTF-8 sequences whole.
std::string Unescape(const std::string& text) {
  static const std::pair<const char*, char> kEntities[] = {
      {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}};
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool matched = false;
    for (const auto& [entity, c] : kEntities) {
      const size_t n = strlen(entity);
      // compare() cuts the range at the end of the text, so a short tail such as "&am" is merely
      // unequal and gets copied.
      if (text.compare(i, n, entity) == 0) {
        out.push_back(c);
        i += n;
        matched = true;
        break;
      }
    }
    if (!matched) out.push_back(text[i++]);
  }
  return out;
}

// The children of the outer list; false on any line it does not expect.
bool ParseNetscape(const std::string& text, ParsedNode* root) {
  if (text.rfind(kHeader, 0) != 0) return false;
  std::istringstream lines(text.substr(strlen(kHeader)));
  std::vector<ParsedNode*> stack = {root};
  std::string line;
  bool expectList = false;
  while (std::getline(lines, line)) {
    const size_t start = line.find_first_not_of(' ');
    // An empty line, or one of spaces only, is an error too.
    if (start == std::string::npos) return false;
    const std::string body = line.substr(start);
    // A heading must be followed at once by its list, also when the folder is empty; a link or a
    // second heading in between fails.
    if (expectList) {
      if (body != "<DL><p>") return false;
      expectList = false;
      continue;
    }
    if (body == "</DL><p>") {
      stack.pop_back();
      // Popping root means the outer list has closed. That must be the last line: a further one,
      // even an empty one, makes the result false.
      if (stack.empty()) return !std::getline(lines, line);
      continue;
    }
    // 13 is the 8 characters of "<DT><H3>" plus the 5 of "</H3>". A body of exactly that size is a
    // folder with an empty title, and the limit keeps the length passed to substr from wrapping
    // below zero.
    if (body.rfind("<DT><H3>", 0) == 0 && body.size() >= 13 &&
        body.compare(body.size() - 5, 5, "</H3>") == 0) {
      ParsedNode folder;
      folder.folder = true;
      folder.title = Unescape(body.substr(8, body.size() - 13));
      stack.back()->children.push_back(folder);
      // The pointers on the stack stay valid because only the top entry's children grow. The
      // vector that holds an entry can grow again only after that entry has been popped.
      stack.push_back(&stack.back()->children.back());
      expectList = true;
      continue;
    }
    const std::string open = "<DT><A HREF=\"";
    // The 6 stands for the "\">" after the address and the closing "</A>"; a link with neither
    // address nor title is refused.
    if (body.rfind(open, 0) == 0 && body.size() > open.size() + 6 &&
        body.compare(body.size() - 4, 4, "</A>") == 0) {
      // Quotes inside an address are written as "&quot;", so the first "\">" is the end of the
      // attribute even for an address like ?r="b".
      const size_t close = body.find("\">", open.size());
      if (close == std::string::npos) return false;
      ParsedNode link;
      link.url = Unescape(body.substr(open.size(), close - open.size()));
      // For <DT><A HREF="u">T</A> the body has 21 characters and close is 14, so the title starts
      // at 16 and has 21 - 4 - 14 - 2 = 1 character.
      link.title = Unescape(body.substr(close + 2, body.size() - 4 - close - 2));
      stack.back()->children.push_back(link);
      continue;
    }
    return false;
  }
  // The lines ran out before the outer list was closed, so a file cut short is not taken for a
  // whole one.
  return false;
}

// What the file should say about the source's rows.
void ExpectedTree(FakeBookmarkSource& source, const std::string& folder, ParsedNode* out) {
  for (const IxoBookmarkRow& row : source.children[folder]) {
    ParsedNode node;
    if (row.isFolder) {
      node.folder = true;
      node.title = row.title;
      ExpectedTree(source, row.id, &node);
    } else if (!row.url.empty()) {
      node.url = row.url;
      node.title = row.title.empty() ? row.url : row.title;
    } else {
      continue;
    }
    out->children.push_back(node);
  }
}

TEST(IxoBookmarkExportTest, EscapesTheFourCharactersOnly) {
  // The apostrophe and the two bytes of the accented letter must come through unchanged.
  EXPECT_EQ(EscapeBookmarkHtml("a&b<c>d\"e'f\xC3\xA9"), "a&amp;b&lt;c&gt;d&quot;e'f\xC3\xA9");
  EXPECT_EQ(EscapeBookmarkHtml(""), "");
}

TEST(IxoBookmarkExportTest, WithoutASourceOnlyHeaderAndEnd) {
  // A null source is allowed and still gives a complete file, with an empty outer list.
  EXPECT_EQ(BuildNetscapeBookmarks(nullptr, 1), std::string(kHeader) + "</DL><p>\n");
}

TEST(IxoBookmarkExportTest, FileTextIsExactForPinsFoldersAndNesting) {
  FakeBookmarkSource source;
  // The first pin needs escaping in title and address, the second has to show its address as
  // title, and the third has no address and must not appear.
  source.pins = {LinkRow("p1", "Mail & <News>", "https://mail.example/?a=1&b=\"2\""),
                 LinkRow("p2", "", "https://no-title.example/"), LinkRow("p3", "no url", "")};
  source.Add("", LinkRow("b1", "", "https://top.example/"));
  source.Add("", FolderRow("f1", "Level 1"));
  // A folder with neither title nor rows still gets its heading and an empty list.
  source.Add("", FolderRow("empty", ""));
  source.Add("", LinkRow("skip", "No URL", ""));
  source.Add("f1", FolderRow("f2", "Level 2"));
  source.Add("f2", FolderRow("f3", "Level 3"));
  source.Add("f3", FolderRow("f4", "Level 4"));
  source.Add("f4", LinkRow("deep", "Deep", "https://deep.example/"));
  // Pins come first under a "Favorites" heading, then the rows in the order they were added. Each
  // level adds four spaces, and a folder's list lines stand at the same indent as its heading.
  const std::string expected =
      std::string(kHeader) +
      "    <DT><H3>Favorites</H3>\n"
      "    <DL><p>\n"
      "        <DT><A HREF=\"https://mail.example/?a=1&amp;b=&quot;2&quot;\">Mail &amp; "
      "&lt;News&gt;</A>\n"
      "        <DT><A HREF=\"https://no-title.example/\">https://no-title.example/</A>\n"
      "    </DL><p>\n"
      "    <DT><A HREF=\"https://top.example/\">https://top.example/</A>\n"
      "    <DT><H3>Level 1</H3>\n"
      "    <DL><p>\n"
      "        <DT><H3>Level 2</H3>\n"
      "        <DL><p>\n"
      "            <DT><H3>Level 3</H3>\n"
      "            <DL><p>\n"
      "                <DT><H3>Level 4</H3>\n"
      "                <DL><p>\n"
      "                    <DT><A HREF=\"https://deep.example/\">Deep</A>\n"
      "                </DL><p>\n"
      "            </DL><p>\n"
      "        </DL><p>\n"
      "    </DL><p>\n"
      "    <DT><H3></H3>\n"
      "    <DL><p>\n"
      "    </DL><p>\n"
      "</DL><p>\n";
  EXPECT_EQ(BuildNetscapeBookmarks(&source, 77), expected);
  // The shell id given to the builder has to reach the source unchanged.
  for (int64_t shell : source.shells) EXPECT_EQ(shell, 77);
}

TEST(IxoBookmarkExportTest, NoPinsMeansNoFavoritesBlock) {
  FakeBookmarkSource source;
  source.Add("", LinkRow("b", "B", "https://b.example/"));
  // Without pins the first entry follows the header directly; an empty Favorites folder would be a
  // difference here.
  EXPECT_EQ(BuildNetscapeBookmarks(&source, 1),
            std::string(kHeader) + "    <DT><A HREF=\"https://b.example/\">B</A>\n</DL><p>\n");
}

TEST(IxoBookmarkExportTest, TheFileReadsBackAsTheTree) {
  FakeBookmarkSource source;
  // The titles and addresses in this tree mix the escaped characters with UTF-8 sequences of two,
  // three and four bytes, so a mistake in either shows up as an unequal tree.
  source.Add("", FolderRow("f", "Caf\xC3\xA9 \"Quotes\" & <Tags>"));
  source.Add("f",
             LinkRow("1", "\xE6\x97\xA5\xE6\x9C\xAC & \"Co\"", "https://x.example/?q=a&r=\"b\""));
  source.Add("f", FolderRow("g", "It's \xF0\x9F\x9A\x80"));
  // With no title the address is used twice, and its angle brackets have to be escaped in both
  // places.
  source.Add("g", LinkRow("2", "", "https://untitled.example/<path>"));
  source.Add("", LinkRow("3", "Top", "https://top.example/"));
  ParsedNode parsed;
  ASSERT_TRUE(ParseNetscape(BuildNetscapeBookmarks(&source, 1), &parsed));
  ParsedNode expected;
  ExpectedTree(source, "", &expected);
  EXPECT_EQ(parsed, expected);
  // Pins down the size and one title by hand, so that the equality above cannot hold just because
  // both trees lack the same rows.
  ASSERT_EQ(parsed.children.size(), 2u);
  EXPECT_EQ(parsed.children[0].title, "Caf\xC3\xA9 \"Quotes\" & <Tags>");
}

TEST(IxoBookmarkExportTest, AFolderCycleIsWrittenOnceAndTheWalkEnds) {
  FakeBookmarkSource source;
  source.Add("", FolderRow("a", "A"));
  source.Add("a", LinkRow("l", "L", "https://l.example/"));
  source.Add("a", FolderRow("a", "A again"));  // The folder lists itself.
  const std::string text = BuildNetscapeBookmarks(&source, 1);
  ParsedNode parsed;
  ASSERT_TRUE(ParseNetscape(text, &parsed));
  ASSERT_EQ(parsed.children.size(), 1u);
  EXPECT_EQ(parsed.children[0].title, "A");
  // The second "a" is left out altogether, without so much as an empty heading, so the link is the
  // only child.
  ASSERT_EQ(parsed.children[0].children.size(), 1u);
  EXPECT_FALSE(parsed.children[0].children[0].folder);
}

TEST(IxoBookmarkExportTest, FoldersOfAnyDepthAreWrittenWhole) {
  // Deeper than any menu shows, and deep enough to overflow a recursive walk.
  for (const int levels : {kMaxBookmarkFolderDepth + 40, 3000}) {
    SCOPED_TRACE(levels);
    FakeBookmarkSource source;
    std::string parent;
    for (int i = 0; i < levels; ++i) {
      const std::string id = "f" + std::to_string(i);
      // Builds a single chain: f0 at the top, f1 inside f0, and so on, with the leaf link in the
      // last folder.
      source.Add(parent, FolderRow(id, id));
      parent = id;
    }
    source.Add(parent, LinkRow("leaf", "Leaf", "https://leaf.example/"));
    // Comes after the chain at the top level, so it is only written in the right place if the walk
    // climbs back all the way and goes on with the outer rows.
    source.Add("", LinkRow("after", "After", "https://after.example/"));
    // Each level takes three lines: heading, list start and list end. Four more spaces per level
    // without a limit would come to about 54 million spaces for 3000 levels, which the size check
    // at the end of the loop rules out.
    const std::string text = BuildNetscapeBookmarks(&source, 1);
    ParsedNode parsed;
    ASSERT_TRUE(ParseNetscape(text, &parsed));
    ASSERT_EQ(parsed.children.size(), 2u);
    EXPECT_EQ(parsed.children[1].url, "https://after.example/");
    int depth = 0;
    const ParsedNode* at = &parsed.children[0];
    // The step to children[0] runs after the body, so the size check there has already shown that
    // a first child exists.
    for (; at->folder; at = &at->children[0]) {
      ++depth;
      ASSERT_EQ(at->children.size(), 1u) << depth;
    }
    EXPECT_EQ(depth, levels);
    EXPECT_EQ(at->url, "https://leaf.example/");
    // One listing for the top and one for each folder: 3000 levels make 3001 calls, so no folder
    // is listed twice.
    EXPECT_EQ(source.calls, levels + 1);
    // Indented by level as far as a reader tells them apart, then flat.
    EXPECT_LT(text.size(), static_cast<size_t>(levels) * 3 * (4 * kMaxBookmarkFolderDepth + 40));
  }
}

// ---- The rows of a real local store.

TEST(IxoBookmarkExportTest, RowsOfALocalStoreSpaceAreExported) {
  ixo_test::TempDir dir;
  const std::string path = WideToUtf8(dir.path());
  {
    // This store lives in a block of its own and is gone before the second one opens the same
    // path, so the rows exported below must have come from disk.
    LocalStore store(LocalStoreDefaultHooks());
    ASSERT_EQ(store.Open(path), 0);
    ASSERT_TRUE(store.AddSpace("S", "P", "Work", "#000000", "ixo:w", std::nullopt));
    // A second Space in the same profile, to show that the export keeps to the Space it was asked
    // for.
    ASSERT_TRUE(store.AddSpace("T", "P", "Other", "#000000", "ixo:o", std::nullopt));
    const std::string folder =
        store.AddFolder("P", "S", std::nullopt, std::nullopt, "R&D \"Lab\"", "F-1", 0);
    ASSERT_EQ(folder, "F-1");
    BookmarkAddRequest add;
    add.profileId = "P";
    add.spaceId = "S";
    add.guid = "B-1";
    add.title =
        "\xC3\x9C"
        "ber <uns>";
    add.url = "https://ueber.example/?a=1&b=2";
    add.parentGuid = std::string("F-1");
    ASSERT_EQ(store.AddBookmark(add), "B-1");
    add.guid = "B-2";
    add.title = "Top";
    add.url = "https://top.example/";
    // The request object is reused, so the parent has to be cleared or B-2 would land in F-1 as
    // well.
    add.parentGuid.reset();
    ASSERT_EQ(store.AddBookmark(add), "B-2");
    add.guid = "B-3";
    add.spaceId = "T";
    // The address is still that of B-2; a leak from the other Space would show as a fourth entry
    // with this title.
    add.title = "Not in this Space";
    ASSERT_EQ(store.AddBookmark(add), "B-3");
    NewPinnedRow pin;
    pin.guid = "PIN-1";
    pin.url = "https://pinned.example/";
    pin.title = "Pinned \"one\"";
    pin.profileId = "P";
    pin.spaceId = "S";
    ASSERT_EQ(store.CreatePinnedRow(pin), "PIN-1");
    ASSERT_TRUE(store.Save());
  }
  LocalStore reopened(LocalStoreDefaultHooks());
  ASSERT_EQ(reopened.Open(path), 0);
  IxoLocalStoreBookmarkSource source(reopened, "P", "S");
  ParsedNode parsed;
  ASSERT_TRUE(ParseNetscape(BuildNetscapeBookmarks(&source, 5), &parsed));
  // Pinned rows are not mixed with the bookmarks but come out first, as a folder named
  // "Favorites".
  ParsedNode favorites{
      true, "Favorites", "", {ParsedNode{false, "Pinned \"one\"", "https://pinned.example/", {}}}};
  ParsedNode folder{true,
                    "R&D \"Lab\"",
                    "",
                    {ParsedNode{false,
                                "\xC3\x9C"
                                "ber <uns>",
                                "https://ueber.example/?a=1&b=2",
                                {}}}};
  // Favorites, the folder and the top-level bookmark. This must hold before the vector below is
  // built from begin() + 1.
  ASSERT_EQ(parsed.children.size(), 3u);
  EXPECT_EQ(parsed.children[0], favorites);
  // Folder and bookmark keep the order the store gives them.
  std::vector<ParsedNode> rest(parsed.children.begin() + 1, parsed.children.end());
  ParsedNode top{false, "Top", "https://top.example/", {}};
  EXPECT_TRUE((rest == std::vector<ParsedNode>{folder, top}) ||
              (rest == std::vector<ParsedNode>{top, folder}));
}

// ---- The command: path, write, toast.

// The names in `dir`, sorted.
std::vector<std::wstring> FilesIn(const std::wstring& dir) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  HANDLE find = FindFirstFileW((dir + L"\\*").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find, &found));
  FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

class IxoBookmarkExportCommandTest : public ::testing::Test {
 protected:
  // The callbacks hold a pointer to the fixture, so a context must not be used after its test. The
  // path is copied into the callback; an empty one plays a user who cancels the question.
  BookmarkExportContext Context(const std::wstring& path) {
    BookmarkExportContext context;
    context.source = &source_;
    context.shellId = 3;
    context.choosePath = [this, path](HWND) -> std::optional<std::wstring> {
      // Counted before the answer is chosen, so a cancelled question counts as well.
      ++asked_;
      if (path.empty()) return std::nullopt;
      return path;
    };
    context.toast = [this](const std::wstring& title) { toasts_.push_back(title); };
    return context;
  }
  FakeBookmarkSource source_;
  ixo_test::TempDir dir_;
  int asked_ = 0;
  std::vector<std::wstring> toasts_;
};

TEST_F(IxoBookmarkExportCommandTest, WritesTheFileAndSaysSo) {
  source_.Add("", LinkRow("b", "B & C", "https://b.example/"));
  const std::wstring path = dir_.Child(L"bookmarks.html");
  // 5000 bytes are more than the export needs, so old bytes would remain at the end if the file
  // were only written over and not cut.
  ixo_test::WriteFileBytes(path, std::string(5000, 'x'));  // Replaced completely.
  EXPECT_EQ(RunBookmarkExport(Context(path)), BookmarkExportResult::kWritten);
  // Builds the text again with the context's shell id and compares bytes, which also shows that
  // "\n" is not turned into "\r\n" on the way to disk.
  EXPECT_EQ(ixo_test::ReadFileBytes(path), BuildNetscapeBookmarks(&source_, 3));
  EXPECT_FALSE(ixo_test::FileExists(path + L".tmp"));
  ASSERT_EQ(toasts_.size(), 1u);
  EXPECT_EQ(toasts_[0], I18nString("menuBar.bookmarksExported"));
}

// A chosen file that cannot be opened for writing (held open elsewhere, or a
// folder by that name) ends the export without a toast; what is there stays
// as it was and nothing is left beside it.
TEST_F(IxoBookmarkExportCommandTest, AFileThatTakesNoWriteEndsWithoutAToast) {
  source_.Add("", LinkRow("b", "B", "https://b.example/"));
  for (const bool folder : {false, true}) {
    SCOPED_TRACE(folder ? "a folder" : "a file held open");
    // A fresh directory for each round, so the listing at the end shows only what this round left.
    ixo_test::TempDir dir;
    const std::wstring path = dir.Child(L"bookmarks.html");
    HANDLE held = INVALID_HANDLE_VALUE;
    if (folder) {
      ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
    } else {
      ixo_test::WriteFileBytes(path, "old content");
      // Share mode 0 refuses any other open of the file while this handle exists, so the export
      // cannot get write access. The test itself can read the old content only after the handle is
      // closed.
      held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(held, INVALID_HANDLE_VALUE);
    }
    // The fixture is shared by both rounds; without this a toast from the first would be counted
    // in the second.
    toasts_.clear();
    EXPECT_EQ(RunBookmarkExport(Context(path)), BookmarkExportResult::kNotOpened);
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    EXPECT_TRUE(toasts_.empty());
    if (!folder) {
      EXPECT_EQ(ixo_test::ReadFileBytes(path), "old content");
    }
    EXPECT_EQ(FilesIn(dir.path()), std::vector<std::wstring>{L"bookmarks.html"});
  }
}

TEST_F(IxoBookmarkExportCommandTest, FilesBesideTheTargetAreLeftAlone) {
  source_.Add("", LinkRow("b", "B", "https://b.example/"));
  const std::wstring path = dir_.Child(L"X.html");
  // The user's own files whose names a writer might pick for its temporary.
  const std::vector<std::wstring> theirs = {L"X.html.tmp", L"X.html.partial", L"X.html~"};
  for (const std::wstring& name : theirs) ixo_test::WriteFileBytes(dir_.Child(name), "mine");
  EXPECT_EQ(RunBookmarkExport(Context(path)), BookmarkExportResult::kWritten);
  // The export must succeed although all three neighbouring names are taken.
  EXPECT_EQ(ixo_test::ReadFileBytes(path), BuildNetscapeBookmarks(&source_, 3));
  for (const std::wstring& name : theirs) {
    EXPECT_EQ(ixo_test::ReadFileBytes(dir_.Child(name)), "mine") << WideToUtf8(name);
  }
  // Nothing of the write is left behind.
  std::vector<std::wstring> expected = theirs;
  expected.push_back(L"X.html");
  // FilesIn returns sorted names, so the expected list needs the same order.
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(FilesIn(dir_.path()), expected);
}

// A killed export leaves its temporary beside the file; the next export of
// that file removes it. Look-alikes, other files' temporaries and one a
// writer still holds open stay.
TEST_F(IxoBookmarkExportCommandTest, TemporariesKilledExportsLeftAreRemovedByTheNext) {
  source_.Add("", LinkRow("b", "B", "https://b.example/"));
  const std::wstring path = dir_.Child(L"bookmarks.html");
  // After ".ixo-" come three groups of hex digits and then ".partial". The second name differs in
  // case from the target, as Windows file names may, and still counts as its temporary.
  const std::vector<std::wstring> stale = {L"bookmarks.html.ixo-1f4-3-2a9c01.partial",
                                           L"Bookmarks.HTML.ixo-9-1-ff.partial"};
  // Each name misses the pattern in one way: no hex groups, two groups, text after ".partial",
  // four groups, a "G" that is no hex digit, and another file's name. The last one fits the
  // pattern and stays only because it is open.
  const std::vector<std::wstring> kept = {
      L"bookmarks.html.ixo-notes.partial",      L"bookmarks.html.ixo-1-2.partial",
      L"bookmarks.html.ixo-1-2-3.partial.bak",  L"bookmarks.html.ixo-1-2-3-4.partial",
      L"bookmarks.html.ixo-1-2-G.partial",      L"other.html.ixo-1-2-3.partial",
      L"bookmarks.html.ixo-7-7-7.partial"};  // the last held open below
  for (const std::wstring& name : stale) {
    ixo_test::WriteFileBytes(dir_.Child(name), "<!DOCTYPE NETSCAPE-Bookmark-file-1>\n<DL><p>");
  }
  for (const std::wstring& name : kept) ixo_test::WriteFileBytes(dir_.Child(name), "keep");
  // Opened without sharing, so it cannot be deleted while the handle exists. OPEN_EXISTING leaves
  // its content alone, and the handle must be closed before that content is read back.
  HANDLE writing = CreateFileW(dir_.Child(kept.back()).c_str(), GENERIC_WRITE, 0, nullptr,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writing, INVALID_HANDLE_VALUE);
  EXPECT_EQ(RunBookmarkExport(Context(path)), BookmarkExportResult::kWritten);
  CloseHandle(writing);
  EXPECT_EQ(ixo_test::ReadFileBytes(path), BuildNetscapeBookmarks(&source_, 3));
  for (const std::wstring& name : stale) {
    EXPECT_FALSE(ixo_test::FileExists(dir_.Child(name))) << WideToUtf8(name);
  }
  for (const std::wstring& name : kept) {
    EXPECT_EQ(ixo_test::ReadFileBytes(dir_.Child(name)), "keep") << WideToUtf8(name);
  }
}

// A place where no file can be made ends the export without any toast.
TEST_F(IxoBookmarkExportCommandTest, APlaceThatTakesNoFileEndsWithoutAToast) {
  source_.Add("", LinkRow("b", "B", "https://b.example/"));
  // The parent directory does not exist; the export must not create it, and it reports the same
  // result as for a file it cannot open.
  const std::wstring path = dir_.Child(L"missing-folder\\bookmarks.html");
  EXPECT_EQ(RunBookmarkExport(Context(path)), BookmarkExportResult::kNotOpened);
  EXPECT_TRUE(toasts_.empty());
  EXPECT_FALSE(ixo_test::FileExists(path));
}

TEST_F(IxoBookmarkExportCommandTest, CancelOrNoSourceWritesNothing) {
  EXPECT_EQ(RunBookmarkExport(Context(L"")), BookmarkExportResult::kCancelled);
  EXPECT_EQ(asked_, 1);
  BookmarkExportContext none = Context(dir_.Child(L"x.html"));
  // The missing source is noticed before the path question: asked_ stays at 1, so the user is not
  // asked for a file that would never be written.
  none.source = nullptr;
  EXPECT_EQ(RunBookmarkExport(none), BookmarkExportResult::kNoSource);
  EXPECT_EQ(asked_, 1);
  EXPECT_FALSE(ixo_test::FileExists(dir_.Child(L"x.html")));
  EXPECT_TRUE(toasts_.empty());
}

}  // namespace
}  // namespace ixo_client
