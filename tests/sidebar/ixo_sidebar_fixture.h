// Shared pieces of the sidebar tests: a coordinator stand-in that holds the
// stored rows and records every edit, builders of engine window snapshots,
// and the geometry of a 260 DIP vertical sidebar and of a top-bar strip.
#pragma once

#include "ixo_framework.h"
#include "ixo_sidebar_actions.h"
#include "ixo_sidebar_layout.h"
#include "ixo_stand_in_framework.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace ixo_sidebar_test {

using namespace ixo_client;
using ixo_framework::WindowId;
using ixo_framework::WindowSnapshot;
using ixo_framework::WindowSnapshotGroup;
using ixo_framework::WindowSnapshotSplit;
using ixo_framework::WindowSnapshotTab;

// Answers queries from public fields that a test fills in, and logs each request in call order.
// Edits are logged but not carried out: the stored rows stay as they are, so a test that wants a
// later refresh to see a change must alter them itself.
class RecordingActions : public IxoSidebarActions {
 public:
  bool ApplySidebarAction(WindowId window, const SidebarActionRequest& action,
                          const SidebarModel&) override {
    // applied and windows grow together, so the same index in both belongs to one call.
    applied.push_back(action);
    windows.push_back(window);
    return true;
  }
  void NoteItemOpened(const std::string& guid) override { opened.push_back(guid); }
  bool ApplySidebarEdit(WindowId, const SidebarEdit& edit, const SidebarModel&) override {
    // Unlike an action, an edit is logged without its window. Returning true reports it as carried
    // out.
    edits.push_back(edit);
    return true;
  }
  void BeginSidebarUndo(WindowId, const std::string& label) override {
    undoSteps.push_back(label);
  }
  // Closing a step adds "end" to the same list as the labels, so a test can check nesting and
  // order with one comparison.
  void EndSidebarUndo(WindowId) override { undoSteps.push_back("end"); }
  // The window id is ignored here and in the row queries below, so any window gets the same data,
  // as a copy.
  std::vector<SidebarItemStub> SidebarItemStubs(WindowId) override { return stubs; }
  std::vector<SidebarStoredRow> PinnedSidebarRows(WindowId) override { return pinned; }
  std::vector<SidebarStoredRow> BookmarkFolderRows(WindowId,
                                                   const std::string& parent) override {
    // Counted before the lookup, so queries for unknown folders are included. A test can use this
    // to see whether rows were fetched again.
    ++folderQueries;
    auto it = folders.find(parent);
    // An unknown parent gives an empty list. Using find keeps the query from adding an entry for
    // it to folders.
    return it == folders.end() ? std::vector<SidebarStoredRow>{} : it->second;
  }
  std::map<int, int> SurfaceKindsOfWindow(WindowId) override { return surfaceKinds; }
  bool KeepPinnedTabsLoaded() override { return keepPinned; }
  bool ShowOpenTabIndicators() override { return openIndicators; }
  bool DimUnloadedTabIcons() override { return dimUnloaded; }
  int LayoutMode() override { return layoutMode; }
  bool IsBookmarkRootCollapsed(const std::string& space) override {
    return collapsedRoots.count(space) > 0;
  }
  void SetBookmarkRootCollapsed(const std::string& space, bool collapsed) override {
    // The map serves as a set: a collapsed space has an entry and an expanded one has none, which
    // is why the query above can simply count.
    if (collapsed) {
      collapsedRoots.insert({space, true});
    } else {
      collapsedRoots.erase(space);
    }
  }
  void ReplaceSplitPaneTab(WindowId, ixo_framework::TabId bound,
                           ixo_framework::TabId fresh) override {
    replacedPanes.push_back({bound, fresh});
  }

  // A pinned item, stored and stubbed.
  void AddPinned(const std::string& guid, const std::string& title, int position,
                 const std::string& urlB = "") {
    SidebarStoredRow row;
    row.guid = guid;
    row.title = title;
    row.url = "https://" + title + ".example/";
    row.urlB = urlB;
    // The row and its stub must be added together, since they are handed out by separate queries
    // and share only the guid.
    pinned.push_back(row);
    // A second URL is what makes the item a split in its stub. The position goes into the stub
    // alone, while the row's order is the order of the calls.
    stubs.push_back({guid, kSidebarItemPinned, "", position, !urlB.empty(), 0});
  }
  void AddBookmark(const std::string& guid, const std::string& parent, const std::string& title,
                   int position, bool folder = false) {
    SidebarStoredRow row;
    row.guid = guid;
    row.title = title;
    row.folder = folder;
    // A folder is left without a URL. The same flag picks the stub's kind below, so row and stub
    // agree.
    if (!folder) row.url = "https://" + title + ".example/";
    // The first child added creates the parent's list, so folders may be filled in any order.
    folders[parent].push_back(row);
    stubs.push_back({guid, folder ? kSidebarItemFolder : kSidebarItemBookmark, parent, position,
                     false, 0});
  }

  std::vector<SidebarItemStub> stubs;
  std::vector<SidebarStoredRow> pinned;
  std::map<std::string, std::vector<SidebarStoredRow>> folders;
  std::map<int, int> surfaceKinds;
  bool keepPinned = false;
  bool openIndicators = false;
  bool dimUnloaded = true;
  int layoutMode = 1;
  std::map<std::string, bool> collapsedRoots;
  std::vector<SidebarActionRequest> applied;
  std::vector<SidebarEdit> edits;
  std::vector<std::string> undoSteps;
  std::vector<WindowId> windows;
  std::vector<std::string> opened;
  // (bound tab, new tab) of each pane handed over.
  std::vector<std::pair<int, int>> replacedPanes;
  int folderQueries = 0;
};

// The URL is derived from the title, so tabs with the same title also share a URL. The id and the
// index are independent, which lets a test reorder tabs without changing who they are.
inline WindowSnapshotTab SnapTab(int id, int index, const std::string& title,
                                 const std::string& tag = "", const std::string& split = "",
                                 const std::string& group = "", bool active = false) {
  WindowSnapshotTab tab;
  tab.tab_id = id;
  tab.index = index;
  tab.title = title;
  tab.url = "https://" + title + ".example/";
  tab.tag = tag;
  tab.split_id = split;
  tab.group_token = group;
  tab.active = active;
  return tab;
}

// A vertical sidebar 260 DIP wide at 96 DPI: pinned area from y 40, the
// bookmark tree from y 150, the tab list from y 300 to 700.
inline SidebarLayoutRects VerticalRects() {
  SidebarLayoutRects r;
  r.listRect = RECT{0, 0, 260, 760};
  r.pinnedArea = RECT{0, 40, 260, 100};
  r.bookmarkArea = RECT{0, 110, 260, 290};
  // Spans the pinned and the bookmark area together, from y 40 to 290.
  r.upperViewport = RECT{0, 40, 260, 290};
  r.headerButtonRect = RECT{8, 290, 252, 300};
  r.newTabRowRect = RECT{8, 700, 252, 736};
  r.tabAreaLeft = 8;
  r.tabAreaTop = 300;
  // In the vertical layout the end is a y coordinate, and it meets the top of the new tab row at
  // 700.
  r.tabAreaEnd = 700;
  return r;
}

// A strip in a 1000-pixel top bar, its band from x 100 to 900.
inline SidebarLayoutRects StripRects() {
  SidebarLayoutRects r;
  r.stripLayout = true;
  r.topBarRect = RECT{0, 0, 1000, 40};
  r.tabAreaLeft = 100;
  r.tabAreaTop = 3;
  // In a strip the end is an x coordinate, paired with tabAreaLeft, while tabAreaTop remains a y.
  // The band is thus 800 pixels wide.
  r.tabAreaEnd = 900;
  r.stripLimitRect = RECT{960, 0, 1000, 40};
  return r;
}

inline ixo_engine::IxoStandInFramework::Options HiddenWindows() {
  ixo_engine::IxoStandInFramework::Options o;
  // Keeps test runs from putting engine windows on the screen.
  o.show_windows = false;
  return o;
}

// A refresh pass over engine window 7 of Space "space-a" with the stand-in
// engine, the recording coordinator and a hand-built snapshot.
class SidebarPassTest : public testing::Test {
 protected:
  // The id has to match the shell and presented window ids that Input fills in, so that the
  // snapshot belongs to the window being refreshed.
  SidebarPassTest() : engine_(HiddenWindows(), nullptr) { snapshot_.window_id = 7; }

  SidebarPassInput Input(const SidebarLayoutRects& rects) {
    SidebarPassInput in;
    in.shellWindowId = 7;
    in.presentedWindowId = 7;
    // The input holds pointers to the fixture's own members. Changes a test makes to the snapshot
    // or the actions are seen by the next pass, and the input must not outlive the fixture.
    in.snapshot = &snapshot_;
    in.framework = &engine_;
    in.actions = &actions_;
    in.spaceId = "space-a";
    in.spaceTitle = L"Home";
    in.sidebarWidthDip = 260;
    in.rects = rects;
    // Seven pixels a character, whatever the font.
    in.measureText = [](bool, const std::wstring& text) {
      // With this rule "Home" measures 28 pixels. The flag is ignored, so text widths do not
      // depend on it.
      return static_cast<int>(text.size()) * 7;
    };
    return in;
  }
  // state_ is kept between calls, so a second refresh works on what the first one left behind.
  void Refresh(const SidebarLayoutRects& rects) { RunSidebarRefresh(state_, Input(rects)); }

  ixo_engine::IxoStandInFramework engine_;
  RecordingActions actions_;
  WindowSnapshot snapshot_;
  SidebarViewState state_;
};

}  // namespace ixo_sidebar_test
