// The sidebar's coordinator interface over a recording sidebar model host:
// edits become the host's edit values, stored rows and item stubs the
// sidebar's records, bad favicons are dropped, and preferences default when
// there are none.
#include "ixo_sidebar_actions_adapter.h"

#include <gtest/gtest.h>

namespace ixo_client {
namespace {

using ixo_framework::TabId;
using ixo_framework::WindowId;

// Implements the whole host interface, but only the calls these tests look at matter: they store
// their arguments or hand back preset values. The others do nothing or return false, zero, null or
// an empty value, which keeps them out of the results.
class RecordingModelHost : public SidebarModelHost {
 public:
  void OnDistillable(WindowId, TabId, bool) override {}
  bool ReaderOfferable(TabId, const std::string&) override { return false; }
  bool IsReaderTab(TabId, const std::string&) override { return false; }
  void ToggleReader(TabId, const std::string&, const char*) override {}
  void ToggleSidecar(WindowId, TabId) override {}
  bool CanSaveForLater(WindowId, TabId) override { return false; }
  void SaveForLater(WindowId, TabId) override {}
  void OpenFolioLibrary(int64_t) override {}
  void CloseSurfacesOfTab(TabId) override {}
  bool ClosePeekOnPaneNavigation(WindowId, TabId) override { return false; }
  bool SurfaceFaviconPixels(TabId, std::vector<uint8_t>*, int32_t*, int32_t*) override {
    return false;
  }
  void NoteContentLayoutChanged(int64_t) override {}
  void RaiseReaderPanels(int64_t) override {}
  void NoteRowOpened(const std::string& row) override { opened.push_back(row); }
  std::vector<SidebarRow> PinnedRowsOfWindow(int64_t window) override {
    // Records the window id, so a test can see that the adapter passed it on and asked only once.
    asked.push_back(window);
    return pinned;
  }
  std::vector<SavedItemEntry> SavedItemsOfWindow(int64_t) override { return saved; }
  bool ApplySidebarEdit(int64_t window, const SidebarEdit& edit, SidebarModel&) override {
    // The index is the position of the held alternative in the SidebarEdit variant, which
    // identifies the edit's type without unpacking it.
    edits.push_back({window, edit.index()});
    // A copy is kept as well, so that a test can read the edit's fields after the adapter's call
    // has returned.
    last = edit;
    // Accepts whatever edit arrives, so a false from the adapter can't have come from here.
    return true;
  }
  void BeginSpaceUndo(int64_t, const std::string&, const std::vector<std::string>&) override {}
  void EndSpaceUndo(int64_t) override {}
  std::map<TabId, int32_t> SurfaceKindsByTab(WindowId) override { return {{5, 2}}; }
  int64_t ActiveSurfaceId(WindowId) override { return 0; }
  void* ActiveSurfaceContent(WindowId) override { return nullptr; }
  int64_t VisibleSurfaceId(WindowId) override { return 0; }
  HWND VisibleSurfaceHwnd(WindowId) override { return nullptr; }
  std::vector<int64_t> SurfacesOfWindow(WindowId) override { return {}; }
  std::vector<SidebarRow> FolderRowsOfWindow(int64_t, const std::string& folder) override {
    folders.push_back(folder);
    return {};
  }
  void OpenUrlInShellWindow(int64_t, const std::string&) override {}
  std::string AddBookmarkToWindow(int64_t, const std::string&, const std::string&,
                                  const std::string&) override {
    return "";
  }
  void RequestBookmarkActiveTab(int64_t, WindowId) override {}
  std::string AddFolderToWindow(int64_t, const std::string&, const std::string&) override {
    return "";
  }
  void RemoveSavedRow(const std::string&) override {}
  bool SetSavedRowIcon(const std::string&, const std::string&) override { return false; }
  bool SetSavedRowUrl(const std::string&, const std::string&) override { return false; }
  std::vector<SplitPaneText> SplitRowPanes(const std::string&) override { return {}; }
  bool SetSplitRowPanes(const std::string&, const std::vector<SplitPaneText>&) override {
    return false;
  }
  void UnbindSplitTabs(WindowId, TabId) override {}
  bool CloseSplitTabs(WindowId, TabId) override { return false; }
  void ReplaceSplitPaneTab(WindowId, TabId, TabId) override {}
  bool SetSavedRowLayout(const std::string&, const std::string&) override { return false; }
  bool SetSavedRowTitle(const std::string&, const std::string&) override { return false; }
  std::string DuplicateSavedRow(const std::string&) override { return ""; }
  std::vector<SidebarRow> PinnedRowsOfSpace(const std::string&) override { return {}; }
  std::vector<SidebarRow> FolderRowsOfSpace(const std::string&, const std::string&) override {
    return {};
  }
  std::string AddPinnedToSpace(const std::string&, const std::string&,
                               const std::string&) override {
    return "";
  }
  std::string AddBookmarkToSpace(const std::string&, const std::string&, const std::string&,
                                 const std::string&, bool) override {
    return "";
  }
  bool CopyOrMoveRowToSpace(const std::string&, const std::string&, bool) override {
    return false;
  }
  bool MovePinnedRowToSpace(const std::string&, const std::string&) override { return false; }

  std::vector<SidebarRow> pinned;
  std::vector<SavedItemEntry> saved;
  std::vector<std::pair<int64_t, size_t>> edits;
  // Holds a default-constructed edit until the first ApplySidebarEdit call, so read it only after
  // an action.
  SidebarEdit last;
  std::vector<std::string> opened;
  std::vector<std::string> folders;
  std::vector<int64_t> asked;
};

// Sends the listed action kinds through the adapter and checks which edit type reaches the host,
// then looks inside one split edit and tries a kind that the adapter must refuse.
TEST(SidebarActionsAdapterTest, ActionsBecomeTheHostsEdits) {
  RecordingModelHost host;
  IxoSidebarActionsAdapter adapter(host, nullptr);
  struct Case {
    SidebarActionKind kind;
    // Position of the expected alternative in the SidebarEdit variant. Inserting or reordering
    // alternatives shifts these numbers, so the table has to change with the variant. Positions 0,
    // 3 and 10 to 13 are not checked here.
    size_t index;
  } cases[] = {{SidebarActionKind::kActivate, 1}, {SidebarActionKind::kClose, 2},
               {SidebarActionKind::kSplit, 4},    {SidebarActionKind::kUnsplit, 5},
               {SidebarActionKind::kSwapPanes, 6}, {SidebarActionKind::kUnsplitPane, 7},
               {SidebarActionKind::kMovePane, 8}, {SidebarActionKind::kSetSplitLayout, 9},
               {SidebarActionKind::kCloseSurfaces, 14}};
  for (const Case& c : cases) {
    SidebarActionRequest action{c.kind, SidebarItemKey::Tab(3), 1};
    EXPECT_TRUE(adapter.ApplySidebarAction(42, action, SidebarModel{}));
    ASSERT_FALSE(host.edits.empty());
    // The list grows through the loop, so back() belongs to this case. If an action forwarded
    // nothing, the previous case's index would still be there and the comparison would fail, as no
    // two cases share an index.
    EXPECT_EQ(host.edits.back(), (std::pair<int64_t, size_t>{42, c.index}));
  }
  SidebarActionRequest split{SidebarActionKind::kSplit, SidebarItemKey::Tab(3), -1,
                             SidebarItemKey::Tab(4), "vertical"};
  adapter.ApplySidebarAction(42, split, SidebarModel{});
  // std::get throws if the last edit was of another type, so this line checks the type too. The
  // reference points into host.last and holds these values only until another edit is recorded.
  const auto& combine = std::get<SidebarCombineIntoSplit>(host.last);
  EXPECT_EQ(combine.other, SidebarItemKey::Tab(4));
  EXPECT_EQ(combine.layout, "vertical");
  // 99 is none of the kinds in the table. The host accepts any edit, so the false has to be the
  // adapter's own refusal.
  SidebarActionRequest unknown{static_cast<SidebarActionKind>(99), SidebarItemKey::Tab(3)};
  EXPECT_FALSE(adapter.ApplySidebarAction(42, unknown, SidebarModel{}));
}

TEST(SidebarActionsAdapterTest, RowsStubsAndSurfacesInTheSidebarsForm) {
  RecordingModelHost host;
  SidebarRow row;
  row.id = "R";
  row.title = "t";
  row.url = "https://r.example/";
  // Sixteen equal bytes for 2 x 2 pixels. Because they are all the same, the expected 0x7F7F7F7F
  // doesn't depend on the order in which four bytes are packed into a pixel.
  row.favicon.assign(2 * 2 * 4, 0x7F);
  row.faviconWidth = 2;
  row.faviconHeight = 2;
  row.secondaryUrl = "https://s.example/";
  row.secondaryFavicon.assign(5, 1);  // not 1 x 1 x 4 bytes: dropped
  row.secondaryFaviconWidth = 1;
  row.secondaryFaviconHeight = 1;
  // A pane beyond the two that the row's own fields describe; it alone comes back in panes.
  row.extraPanes = {{"https://p.example/", "p", {}, 0, 0}};
  host.pinned = {row};
  // Position 3, a split, with 1 extra pane: the values read back from the stub further down.
  host.saved = {{"R", 0, "", 3, true, 1}};
  IxoSidebarActionsAdapter adapter(host, nullptr);
  const std::vector<SidebarStoredRow> rows = adapter.PinnedSidebarRows(7);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(host.asked, std::vector<int64_t>{7});
  EXPECT_EQ(rows[0].favicon.width, 2);
  EXPECT_EQ(rows[0].favicon.pixels, std::vector<uint32_t>(4, 0x7F7F7F7F));
  // Only the bad icon is dropped; the row itself, its first icon and its extra pane are kept.
  EXPECT_TRUE(rows[0].faviconB.empty());
  ASSERT_EQ(rows[0].panes.size(), 1u);
  EXPECT_EQ(rows[0].panes[0].title, "p");
  const std::vector<SidebarItemStub> stubs = adapter.SidebarItemStubs(7);
  ASSERT_EQ(stubs.size(), 1u);
  EXPECT_EQ(stubs[0].position, 3);
  EXPECT_TRUE(stubs[0].isSplit);
  EXPECT_EQ(stubs[0].extraPaneCount, 1);
  // The returned rows are ignored, as this host has none to give; what counts is the folder id it
  // received.
  adapter.BookmarkFolderRows(7, "F");
  EXPECT_EQ(host.folders, std::vector<std::string>{"F"});
  EXPECT_EQ(adapter.SurfaceKindsOfWindow(9), (std::map<int, int>{{5, 2}}));
  adapter.NoteItemOpened("R");
  EXPECT_EQ(host.opened, std::vector<std::string>{"R"});
  // Without preferences: balanced, nothing kept loaded, roots expanded.
  EXPECT_EQ(adapter.LayoutMode(), 1);
  EXPECT_FALSE(adapter.KeepPinnedTabsLoaded());
  EXPECT_FALSE(adapter.IsBookmarkRootCollapsed("s"));
}

}  // namespace
}  // namespace ixo_client
