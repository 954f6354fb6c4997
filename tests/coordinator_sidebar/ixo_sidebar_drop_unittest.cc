#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "ixo_sidebar_drag_drop.h"
#include "ixo_sidebar_edits_fixture.h"

namespace ixo_client {
namespace {

// The sidebar view's side of a drop, over the real coordinator: edits with
// the window's model, undo groups in the coordinator's Space undo.
class CoordinatorDropView : public SidebarDropView {
 public:
  // Holds references only, so the coordinator and the model must outlive the view. Drop builds one
  // on its stack for a single call.
  CoordinatorDropView(IxoCoordinator& coordinator, SidebarModel& model)
      : coordinator_(coordinator), model_(model) {}
  // The result tells the drop whether the edit took effect. The edit works on the model that Drop
  // built just before.
  bool ApplyMove(const SidebarEdit& edit) override {
    return coordinator_.saved_rows().ApplySidebarEdit(kShell, edit, model_);
  }
  // What is edited until EndUndo becomes one undo step under this label. The label is a message
  // key such as spaceUndo.action.pinTabs, which the tests compare as it is.
  void BeginUndo(const std::string& label) override {
    coordinator_.space_undo().BeginGroup(kShell, label.c_str(), {});
  }
  void EndUndo() override { coordinator_.space_undo().EndGroup(kShell); }
  // Selection, folder display and landing animation belong to a drawn sidebar. There is none here,
  // so these calls have nothing to change.
  void ClearMultiSelection() override {}
  void ToggleFolder(const std::string&) override {}
  void StartLanding(const SidebarItemKey&, int) override {}
  void ClearLanding() override {}
  void DestroyDragImage() override { ++imagesDestroyed; }
  // The engine's split, put in the asked order as the sidebar view does.
  std::string CreateOrderedSplit(ixo_framework::WindowId window, int32_t first, int32_t second,
                                 const std::string& layout, int32_t anchor) override {
    ixo_framework::IxoFramework* engine = coordinator_.framework();
    // The anchor is passed first and the other tab second. With first = b, second = a and anchor =
    // a, the engine is asked to split a with b, which may leave the panes the wrong way round; the
    // loop below corrects that.
    const char* made =
        engine->CreateSplit(window, anchor, anchor == first ? second : first, layout.c_str());
    // A refused split comes back as null, which must not reach the std::string constructor. It
    // becomes an empty id, and the snapshot is then not taken.
    const std::string id = made ? made : "";
    ixo_framework::WindowSnapshot snapshot;
    if (!id.empty() && GetEngineWindowSnapshot(engine, window, &snapshot)) {
      for (const auto& split : snapshot.splits) {
        // Swaps only when another tab leads, since swapping a split already in order would reverse
        // it. If the snapshot fails, the id is still returned and the panes stay as the engine
        // made them.
        if (split.split_id == id && split.primary_tab != first) engine->SwapSplit(window, id.c_str());
      }
    }
    return id;
  }
  void ReplaceSplitPaneTab(ixo_framework::WindowId window, int32_t bound, int32_t fresh) override {
    coordinator_.saved_rows().ReplaceSplitPaneTab(window, bound, fresh);
  }
  int imagesDestroyed = 0;

 private:
  IxoCoordinator& coordinator_;
  SidebarModel& model_;
};

// Another shell window of the coordinator's table, as far as a drop out of
// the window asks: it lies under every point and takes tabs when told to.
class OtherWindow : public SidebarDragWindows {
 public:
  // Answers window 9 for every point, or 0 for none when 9 itself is the one excluded.
  int64_t WindowUnderPoint(POINT, int64_t exclude) override { return exclude == 9 ? 0 : 9; }
  // A second id of 0 or less means a single tab. The request is recorded before the answer is
  // given, so moved also shows tabs that were offered and refused.
  bool MoveTabsToShell(int64_t, int32_t first, int32_t second, int64_t) override {
    moved.push_back(first);
    if (second > 0) moved.push_back(second);
    return accepts;
  }
  // The noted point is checked in the tests that use the coordinator's own windows.
  void NoteNewWindowPoint(POINT) override {}
  bool accepts = true;
  std::vector<int32_t> moved;
};

class IxoSidebarDropTest : public IxoCoordinatorSidebarEditsTest {
 protected:
  // The refresh comes first so that tabs a test has just opened, split or activated are known to
  // the cache when the drop runs. The context holds plain pointers to the view and the model,
  // valid for this one call. Without windows, the drop has no other window to ask.
  bool Drop(const SidebarDropState& state, SidebarDragWindows* windows = nullptr) {
    coordinator_->window_cache().Refresh(engine_.get(), window_);
    model_ = Model();
    CoordinatorDropView view(*coordinator_, model_);
    SidebarDropContext context;
    context.view = &view;
    context.model = &model_;
    context.framework = engine_.get();
    context.window = window_;
    context.shellId = kShell;
    context.windows = windows;
    return ApplySidebarDrop(context, state);
  }
  // Describes a drag that is under way and has a target. A test that wants the drop turned down
  // clears hasTarget afterwards.
  static SidebarDropState Dragged(const SidebarItemKey& item, DragSourceKind source,
                                  DropBand band, SidebarDropTarget target = {}) {
    SidebarDropState s;
    s.item = item;
    s.source = source;
    s.band = band;
    s.dragging = true;
    s.placement = target;
    s.hasTarget = true;
    return s;
  }
  // A new tab dragged onto the cards of a split saved as a pinned or
  // bookmarked entry, the split's first pane active.
  SidebarDropState OntoSavedSplit(bool as_bookmark, int zone, int index) {
    const std::vector<TabId> tabs{OpenTab("https://left/"), OpenTab("https://right/")};
    // EXPECT instead of ASSERT, because gtest's fatal checks return without a value and so fit
    // only void functions.
    EXPECT_NE(engine_->CreateSplit(window_, tabs[0], tabs[1], "vertical"), nullptr);
    EXPECT_NE(coordinator_->saved_rows().SaveTabAsRow(kShell, tabs[0], tabs[1], as_bookmark, "", -1, true), "");
    const TabId dragged = OpenTab("https://dragged/");
    // Activated after the last OpenTab, so the first pane is the active tab whatever opening a tab
    // does to the activation.
    engine_->ActivateTab(window_, tabs[0]);
    SidebarDropState s = Dragged(TabKey(dragged), DragSourceKind::kTab, DropBand::kContent);
    s.splitZone = zone;
    s.splitTabId = tabs[0];
    s.splitTarget = true;
    // Takes the last split of the window. A test that calls this helper once per case leaves the
    // splits of earlier cases in the same window.
    s.splitId = engine_->FindWindow(window_)->splits.back().id;
    s.splitIndex = index;
    return s;
  }
  std::vector<std::string> TabUrls() {
    std::vector<std::string> urls;
    for (const auto& tab : engine_->FindWindow(window_)->tabs) urls.push_back(tab.url);
    return urls;
  }

  // Refilled by each Drop, so nothing of an earlier drop's model carries over into the next.
  SidebarModel model_;
};

// The strip starts as a, b, c. Dropping c with a as its anchor gives c, a, b.
TEST_F(IxoSidebarDropTest, ReorderMovesTheTabBeforeTheAnchor) {
  OpenTab("https://b/");
  const TabId c = OpenTab("https://c/");
  SidebarDropTarget target;
  target.anchorKey = TabKey(FirstTab());
  EXPECT_TRUE(Drop(Dragged(TabKey(c), DragSourceKind::kTab, DropBand::kTabs, target)));
  EXPECT_EQ(TabUrls(), (std::vector<std::string>{"https://c/", "https://a.example/",
                                                 "https://b/"}));
}

TEST_F(IxoSidebarDropTest, PinAndBookmarkIntoAFolderStoreTheRow) {
  const TabId b = OpenTab("https://b/");
  SidebarDropTarget pin;
  pin.targetKind = kDropTargetPinned;
  EXPECT_TRUE(Drop(Dragged(TabKey(FirstTab()), DragSourceKind::kTab, DropBand::kPins, pin)));
  EXPECT_EQ(StoredRows()->PinnedRows("Default", "s1").size(), 1u);

  const std::string folder = AddBookmark("", "", true);
  SidebarDropTarget into;
  into.targetKind = kDropTargetBookmarks;
  into.parentGuid = folder;
  EXPECT_TRUE(Drop(Dragged(TabKey(b), DragSourceKind::kTab, DropBand::kBookmarks, into)));
  // Reads the folder from the store and not from the model, which shows that the row was written
  // under that folder.
  const auto inside = ListFolderRows(*StoredRows(), "Default", "s1", folder, RowFaviconForm::kText);
  ASSERT_EQ(inside.size(), 1u);
  EXPECT_EQ(inside[0].url, "https://b/");
}

TEST_F(IxoSidebarDropTest, ASelectionDropIsOneUndoStepForItsArea) {
  const TabId b = OpenTab("https://b/");
  const TabId c = OpenTab("https://c/");
  const size_t before = UndoLabels().size();
  SidebarDropState s = Dragged(TabKey(b), DragSourceKind::kTab, DropBand::kPins);
  s.placement.targetKind = kDropTargetPinned;
  // The dragged tab b is part of the selection as well. It must be stored once, giving three
  // pinned rows and not four.
  s.selection = {TabKey(FirstTab()), TabKey(b), TabKey(c)};
  EXPECT_TRUE(Drop(s));
  EXPECT_EQ(StoredRows()->PinnedRows("Default", "s1").size(), 3u);
  const std::vector<std::string> labels = UndoLabels();
  // Compared with the count from before the drop, so undo steps made while setting up don't
  // matter. Three separate moves would add three labels.
  ASSERT_EQ(labels.size(), before + 1);
  EXPECT_EQ(labels.back(), "spaceUndo.action.pinTabs");
}

// Space s2 belongs to another profile, so the bookmark has to leave the store rows of Default and
// appear under Profile 2. The empty source list shows a move and not a copy.
TEST_F(IxoSidebarDropTest, ASelectionOnAnotherSpacesChipMovesItsRowsThere) {
  const std::string mark = AddBookmark("", "https://m/");
  SidebarDropState s = Dragged(TabKey(FirstTab()), DragSourceKind::kTab, DropBand::kNone);
  s.targetSpaceId = "s2";
  s.selection = {TabKey(FirstTab()), Key(SidebarItemKind::kCell, mark)};
  EXPECT_TRUE(Drop(s));
  EXPECT_EQ(ListFolderRows(*StoredRows(), "Profile 2", "s2", "", RowFaviconForm::kText).size(), 1u);
  EXPECT_TRUE(ListFolderRows(*StoredRows(), "Default", "s1", "", RowFaviconForm::kText).empty());
}

TEST_F(IxoSidebarDropTest, ATabOnTheLeftOfThePageSplitsWithTheActiveTab) {
  const TabId b = OpenTab("https://b/");
  const TabId first = FirstTab();
  engine_->ActivateTab(window_, first);
  SidebarDropState s = Dragged(TabKey(b), DragSourceKind::kTab, DropBand::kContent);
  s.splitZone = 1;
  s.splitTabId = first;
  EXPECT_TRUE(Drop(s));
  ASSERT_EQ(engine_->FindWindow(window_)->splits.size(), 1u);
  // The order of the panes is compared too: zone 1 puts the dragged tab first, although the other
  // tab was the active one.
  EXPECT_EQ(engine_->FindWindow(window_)->splits[0].panes, (std::vector<TabId>{b, first}));
}

// The dragged tab and the tab of the page are the same, and a tab can't be split with itself, so a
// second tab is created. Its id isn't known beforehand; the test can only check that the first
// pane is some other tab.
TEST_F(IxoSidebarDropTest, TheActiveTabDroppedOnThePageSplitsWithANewTabPage) {
  const TabId first = FirstTab();
  engine_->ActivateTab(window_, first);
  SidebarDropState s = Dragged(TabKey(first), DragSourceKind::kTab, DropBand::kContent);
  s.splitZone = 1;
  s.splitTabId = first;
  EXPECT_TRUE(Drop(s));
  const auto& window = *engine_->FindWindow(window_);
  ASSERT_EQ(window.splits.size(), 1u);
  ASSERT_EQ(window.splits[0].panes.size(), 2u);
  // The new tab page takes the left, the dragged tab the right.
  EXPECT_NE(window.splits[0].panes[0], first);
  EXPECT_EQ(window.splits[0].panes[1], first);
}

TEST_F(IxoSidebarDropTest, FailedDropsLeaveRowsAndBindingsAsTheyWere) {
  // The set-up is a function and not a ready state, because it opens and pins tabs in the window
  // that all cases share. It must run in its own turn, just before its case.
  struct Case {
    const char* name;
    std::function<SidebarDropState()> setUp;
  };
  const Case cases[] = {
      {"the engine refuses the split",
       [this] {
         const TabId b = OpenTab("https://b/");
         engine_->RefuseOperationForTesting("CreateSplit", 1);
         SidebarDropState s = Dragged(TabKey(b), DragSourceKind::kTab, DropBand::kContent);
         s.splitZone = 2;
         s.splitTabId = FirstTab();
         return s;
       }},
      {"a folder into the pinned grid",
       [this] {
         SidebarDropTarget pin;
         pin.targetKind = kDropTargetPinned;
         return Dragged(Key(SidebarItemKind::kFolder, AddBookmark("", "", true)),
                        DragSourceKind::kBookmark, DropBand::kPins, pin);
       }},
      {"a pinned tab out of the window that no window takes",
       [this] {
         return Dragged(Key(SidebarItemKind::kCell, Pin(FirstTab())), DragSourceKind::kPin,
                        DropBand::kOutside);
       }},
      {"a pinned split to a new window from the page's new-window card",
       [this] {
         // The argument counts the tabs added to the first one, so Split(1) gives the two panes
         // that are pinned together here.
         const std::vector<TabId> tabs = Split(1);
         SidebarDropState s = Dragged(Key(SidebarItemKind::kCell, Pin(tabs[0], tabs[1])),
                                      DragSourceKind::kPin, DropBand::kContent);
         s.splitZone = 5;
         return s;
       }},
      {"a drop with no target", [this] {
         SidebarDropState s =
             Dragged(TabKey(FirstTab()), DragSourceKind::kTab, DropBand::kTabs);
         s.hasTarget = false;
         return s;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const SidebarDropState s = c.setUp();
    // Taken after the set-up, which changes rows and tabs itself, so a difference can come only
    // from the drop.
    const std::string before = State();
    std::vector<std::string> bindings;
    // The tags carry the bindings of the tabs. They are compared separately from the rows, since a
    // failed drop could restore the one and forget the other.
    for (const auto& tab : engine_tabs()) bindings.push_back(tab.tag);
    // The engine refuses every tear-off here (DropTabs answers false).
    engine_->RefuseOperationForTesting("DropTabs", 100);
    EXPECT_FALSE(Drop(s));
    EXPECT_EQ(State(), before);
    std::vector<std::string> after;
    for (const auto& tab : engine_tabs()) after.push_back(tab.tag);
    EXPECT_EQ(after, bindings);
  }
}

// A bookmarked split is no pinned entry: a tab dropped on one of its panes
// takes that pane in the bookmark too, and one dropped between its panes
// joins the live split and leaves the bookmark as it was.
TEST_F(IxoSidebarDropTest, DropsOnABookmarkedSplitReplaceOrAddAPane) {
  struct Case {
    const char* name;
    // Zone 6 replaces the pane at index, and zone 7 puts the tab between the panes at index.
    int zone;
    int index;
    std::vector<std::string> urls;  // The bookmark's panes afterwards.
    int draggedPane;                // The dragged tab's pane, -1: bound to none.
  };
  const Case cases[] = {
      {"onto the second pane", 6, 1, {"https://left/", "https://dragged/"}, 1},
      {"onto the first pane", 6, 0, {"https://dragged/", "https://right/"}, 0},
      {"between the panes", 7, 1, {"https://left/", "https://right/"}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case builds its own split and its own bookmark, so the replacement made in one case
    // doesn't show in the next.
    const SidebarDropState s = OntoSavedSplit(/*as_bookmark=*/true, c.zone, c.index);
    const TabId dragged = s.item.TabId();
    coordinator_->window_cache().Refresh(engine_.get(), window_);
    // Read before the drop, as the pane holds the dragged tab afterwards. With zone 7 no pane is
    // replaced and this value isn't checked.
    const ixo_framework::TabId replaced =
        engine_->FindWindow(window_)->splits.back().panes[c.index];
    // The binding of the first pane serves as the id of the bookmark's row. It too has to be read
    // now, because a drop onto pane 0 takes that binding away from the tab.
    const std::string row = Binding(engine_->FindWindow(window_)->splits.back().panes[0]);
    ASSERT_FALSE(row.empty());
    EXPECT_TRUE(Drop(s));
    const std::optional<LocalStoreTabRow> saved = GetRow(coordinator_->local_store(), row);
    ASSERT_TRUE(saved.has_value());
    // The row stores its two panes as url and secondaryUrl. A drop onto index 1 keeps left and
    // writes dragged into the second; a drop between the panes changes neither.
    EXPECT_EQ((std::vector<std::string>{saved->url, saved->secondaryUrl}), c.urls);
    coordinator_->window_cache().Refresh(engine_.get(), window_);
    // A tab that took over a pane is bound to that member of the row. One that only joined the
    // live split has an empty binding.
    EXPECT_EQ(Binding(dragged), c.draggedPane < 0 ? "" : SplitMemberIdAt(row, c.draggedPane));
    if (c.zone == 6) {
      EXPECT_EQ(Binding(replaced), "") << "the replaced tab keeps the pane";
    }
    // Holds for all cases: whether the bookmark changed or not, the dragged tab ends up in the
    // live split.
    const auto& panes = engine_->FindWindow(window_)->splits.back().panes;
    EXPECT_NE(std::find(panes.begin(), panes.end(), dragged), panes.end());
  }
}

TEST_F(IxoSidebarDropTest, APinnedTabTakenByAnotherWindowLeavesItsRowUnbound) {
  const std::string row = Pin(FirstTab());
  ASSERT_EQ(Binding(FirstTab()), row);
  OtherWindow other;
  EXPECT_TRUE(Drop(Dragged(Key(SidebarItemKind::kCell, row), DragSourceKind::kPin,
                           DropBand::kOutside),
                   &other));
  // OtherWindow only records the tab and doesn't move it. The tab is therefore still open here,
  // and its binding can be read below to see that the drop released it.
  EXPECT_EQ(other.moved, std::vector<int32_t>{FirstTab()});
  coordinator_->window_cache().Refresh(engine_.get(), window_);
  EXPECT_EQ(Binding(FirstTab()), "");
  // The pinned entry itself survives; it has merely lost its open tab.
  EXPECT_EQ(StoredRows()->PinnedRows("Default", "s1").size(), 1u);

  // A window that refuses, with an engine that refuses the tear-off too,
  // leaves the binding in place.
  engine_->RefuseOperationForTesting("DropTabs", 100);
  const std::string second = Pin(OpenTab("https://b/"));
  // The tab was opened inside the call above, so its id is fetched as the last tab of the strip.
  const TabId b = engine_->FindWindow(window_)->tabs.back().id;
  other.accepts = false;
  EXPECT_FALSE(Drop(Dragged(Key(SidebarItemKind::kCell, second), DragSourceKind::kPin,
                            DropBand::kOutside),
                    &other));
  coordinator_->window_cache().Refresh(engine_.get(), window_);
  EXPECT_EQ(Binding(b), second);
}

// The row id is taken while the tab is open, and b keeps the window from running out of tabs when
// the first one closes. The other window would accept, but with no live tab to hand over it must
// not even be asked.
TEST_F(IxoSidebarDropTest, APinnedEntryWithoutAnOpenTabStaysWhereItIs) {
  const std::string row = Pin(FirstTab());
  OpenTab("https://b/");
  ASSERT_TRUE(engine_->CloseTab(window_, FirstTab()));
  OtherWindow other;
  EXPECT_FALSE(Drop(Dragged(Key(SidebarItemKind::kCell, row), DragSourceKind::kPin,
                            DropBand::kOutside),
                    &other));
  EXPECT_TRUE(other.moved.empty());
}

// --- Drops over the coordinator's other shell windows -----------------------------------

// A second shell window on screen, showing Space "s3" of the same profile; the
// coordinator itself answers which window lies under the drop.
class IxoSidebarDropOnWindowTest : public IxoSidebarDropTest {
 protected:
  // The shell's id in the coordinator's table. The id after it is used for an incognito shell in
  // one of the tests.
  static constexpr int64_t kOther = 8;
  void SetUp() override {
    IxoSidebarDropTest::SetUp();
    // The Space has to be known in two places, the services' map of profiles and the local store.
    services_->space_profiles["s3"] = "Default";
    ASSERT_TRUE(coordinator_->local_store().AddSpace("s3", "Default", "Three", "#000000", "", 1));
    // A window that answers hit tests (a static control is transparent to them).
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"IxoDropTestShell";
    // The class stays registered for the life of the process. From the second test on this call
    // fails because the name is taken, and the window is created from the existing class.
    RegisterClassW(&wc);
    // Covers x 400 to 700 and y 100 to 300. Topmost keeps ordinary windows from covering it and
    // answering the hit test in its place.
    hwnd_ = CreateWindowExW(WS_EX_TOPMOST, wc.lpszClassName, L"Other", WS_POPUP | WS_VISIBLE,
                            400, 100, 300, 200, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(hwnd_, nullptr);
    other_window_ = engine_->OpenWindowForTesting(ixo_framework::kNotHosted, "Default", "",
                                                  "https://two.example/");
    other_ = AddShell(kOther, hwnd_, "s3", other_window_, false);
    // Hit tests give the right answer only once the window is really shown, so messages are pumped
    // until the system reports it at the drop point.
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(
        [&] { return IsWindowVisible(hwnd_) && WindowFromPoint(POINT{550, 200}) == hwnd_; }, 10000))
        << "the other window is shown on top where drops land";
  }
  // Removes both ids, since one test replaces the first shell with the second. The shells hold the
  // window handle and so go before it is destroyed. The handle may be null, because gtest runs
  // TearDown even after a fatal failure in SetUp.
  void TearDown() override {
    coordinator_->shell_table().Remove(kOther);
    coordinator_->shell_table().Remove(kOther + 1);
    if (hwnd_) DestroyWindow(hwnd_);
    IxoSidebarDropTest::TearDown();
  }
  // The table takes ownership, and the returned pointer is valid only until that id is removed.
  // Link ties the engine window to the shell, and the refresh brings the window's tabs into the
  // cache.
  TestShell* AddShell(int64_t id, HWND hwnd, const std::string& space, WindowId window,
                      bool incognito) {
    auto shell = std::make_unique<TestShell>(hwnd);
    shell->current_space = space;
    shell->order = {space};
    shell->browsers[space] = window;
    auto* raw = static_cast<TestShell*>(
        coordinator_->shell_table().Add(id, std::move(shell), nullptr, false, incognito));
    coordinator_->shell_table().Link(window, id);
    coordinator_->window_cache().Refresh(engine_.get(), window);
    return raw;
  }
  std::vector<std::string> UrlsOf(WindowId window) const {
    std::vector<std::string> urls;
    for (const auto& tab : engine_->FindWindow(window)->tabs) urls.push_back(tab.url);
    return urls;
  }
  // The tear-offs the engine was asked for.
  size_t TearOffs() const {
    // Counts refusals in the engine's log, which keeps growing during a test. The test that loops
    // over cases therefore compares with a count taken before each drop.
    const auto& events = engine_->events();
    return std::count(events.begin(), events.end(), R"({"event":"refused","op":"DropTabs"})");
  }
  SidebarDropState Outside(const SidebarItemKey& item, POINT screen) {
    SidebarDropState s = Dragged(item, DragSourceKind::kTab, DropBand::kOutside);
    s.lastScreen = screen;
    return s;
  }
  // The middle of the other window: 400 + 150 across and 100 + 100 down.
  static constexpr POINT kOverOther{550, 200};

  HWND hwnd_ = nullptr;
  WindowId other_window_ = 0;
  TestShell* other_ = nullptr;
};

// The second argument is the window that asks. With kOther asking, the same point gives 0, so a
// window is never its own drop target. The last point lies far outside the window's rectangle.
TEST_F(IxoSidebarDropOnWindowTest, TheWindowUnderThePointIsAnotherShellWindowOnly) {
  EXPECT_EQ(coordinator_->windows().WindowUnderPoint(kOverOther, kShell), kOther);
  EXPECT_EQ(coordinator_->windows().WindowUnderPoint(kOverOther, kOther), 0) << "its own window";
  EXPECT_EQ(coordinator_->windows().WindowUnderPoint(POINT{-5000, -5000}, kShell), 0);
}

TEST_F(IxoSidebarDropOnWindowTest, ATabDroppedOnAnotherWindowMovesIntoItsSpaceAsOneUndoStep) {
  const TabId b = OpenTab("https://b.example/");
  const size_t depth = UndoLabels().size();
  EXPECT_TRUE(Drop(Outside(TabKey(b), kOverOther), &coordinator_->windows()));
  EXPECT_EQ(TabUrls(), std::vector<std::string>{"https://a.example/"});
  EXPECT_EQ(UrlsOf(other_window_),
            (std::vector<std::string>{"https://two.example/", "https://b.example/"}));
  EXPECT_EQ(TearOffs(), 0u);
  // A tick of 0 means that no point was ever noted, which happens only on the way to a tear-off.
  EXPECT_EQ(coordinator_->windows().new_window_point_tick(), 0u) << "no new window is placed";
  const std::vector<std::string> labels = UndoLabels();
  ASSERT_EQ(labels.size(), depth + 1) << "one undo step";
  EXPECT_EQ(labels.back(), "spaceUndo.action.moveTabToSpace");
}

TEST_F(IxoSidebarDropOnWindowTest, ASplitDroppedOnAnotherWindowTakesEveryPaneAlong) {
  // Stays behind as the one tab outside the split, so the window isn't empty after the move.
  OpenTab("https://keep.example/");
  const std::vector<TabId> panes = Split(2);
  // The split was made in the engine a moment ago. Without this refresh the cached tab would not
  // carry its split id yet, and the key of the dragged item is built from that.
  coordinator_->window_cache().Refresh(engine_.get(), window_);
  const std::string split = coordinator_->window_cache().FindTab(window_, panes[0])->split_id;
  ASSERT_FALSE(split.empty());
  EXPECT_TRUE(
      Drop(Outside(Key(SidebarItemKind::kSplit, split), kOverOther), &coordinator_->windows()));
  EXPECT_EQ(TabUrls(), std::vector<std::string>{"https://keep.example/"});
  EXPECT_EQ(UrlsOf(other_window_).size(), 4u) << "its page and the three panes";
  EXPECT_EQ(UndoLabels().back(), "spaceUndo.action.moveTabsToSpace");
}

// The cases build on each other and their order matters: each set-up first undoes what the one
// before it changed on the shells, then makes its own change.
TEST_F(IxoSidebarDropOnWindowTest, ADropNoWindowTakesTearsTheTabOffAtThePoint) {
  struct Case {
    const char* name;
    POINT screen;
    std::function<void()> setUp;
  };
  const Case cases[] = {
      {"over no window", POINT{-5000, -5000}, [] {}},
      {"over a regular window showing an incognito Space", kOverOther,
       [this] { other_->current_space = "space.incognito.2"; }},
      {"from an incognito Space onto a regular window", kOverOther,
       [this] {
         other_->current_space = "s3";
         shell_->current_space = "space.incognito.3";
       }},
      {"over an incognito window", kOverOther,
       [this] {
         shell_->current_space = "s1";
         // Removed before the same window handle is added under the next id, so that only one
         // shell stands for the window. The old pointer is invalid from here until other_ is
         // assigned.
         coordinator_->shell_table().Remove(kOther);
         other_ = AddShell(kOther + 1, hwnd_, "space.incognito.1", other_window_, true);
       }},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.setUp();
    const size_t tearOffs = TearOffs();
    const TabId b = OpenTab("https://t" + std::to_string(++n) + ".example/");
    const size_t before = UrlsOf(other_window_).size();
    // Moves the clock on, so the tick checked below can come only from this drop and not from the
    // case before.
    now_ += 10;
    // The engine refuses the tear-off itself.
    engine_->RefuseOperationForTesting("DropTabs", 100);
    EXPECT_FALSE(Drop(Outside(TabKey(b), c.screen), &coordinator_->windows()));
    EXPECT_EQ(TearOffs(), tearOffs + 1);
    EXPECT_EQ(UrlsOf(other_window_).size(), before) << "the other window takes nothing";
    // The point is noted although the tear-off is refused, so it has to be recorded without
    // waiting for the engine's success.
    EXPECT_EQ(coordinator_->windows().new_window_point().x, c.screen.x);
    EXPECT_EQ(coordinator_->windows().new_window_point().y, c.screen.y);
    EXPECT_EQ(coordinator_->windows().new_window_point_tick(), now_);
  }
}

// The pointer is over the other window, yet the band says the drop landed among the tabs. The band
// decides, so c is put before a and the other window keeps its single page.
TEST_F(IxoSidebarDropOnWindowTest, ADropInsideTheSidebarStaysAnOrdinaryMove) {
  const TabId c = OpenTab("https://c/");
  SidebarDropTarget target;
  target.anchorKey = TabKey(FirstTab());
  SidebarDropState s = Dragged(TabKey(c), DragSourceKind::kTab, DropBand::kTabs, target);
  s.lastScreen = kOverOther;
  EXPECT_TRUE(Drop(s, &coordinator_->windows()));
  EXPECT_EQ(TabUrls(), (std::vector<std::string>{"https://c/", "https://a.example/"}));
  EXPECT_EQ(UrlsOf(other_window_), std::vector<std::string>{"https://two.example/"});
}

}  // namespace
}  // namespace ixo_client
