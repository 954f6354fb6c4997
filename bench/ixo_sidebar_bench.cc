// Sidebar refresh and paint cost, run on demand: a window with 500 tabs in 20
// groups, 200 bookmarks in 20 folders and 40 pinned items. Prints the median
// and best time of the model build alone, and of one refresh pass plus one
// paint of a 260 x 1000 sidebar into a memory bitmap (the pass includes the
// model build). Run: wine out/x64/bench/ixo_sidebar_bench.exe
#include "ixo_layer_window.h"
#include "ixo_sidebar_fixture.h"
#include "ixo_sidebar_paint.h"
#include "ixo_shapes.h"
#include "ixo_stand_in_framework.h"
#include "ixo_text_draw.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace {

using namespace ixo_sidebar_test;

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// Takes `runs` by value, so sorting leaves the caller's vector in run order. The median is the
// element at size / 2, which for an even count is the upper of the two middle values: 60 runs give
// index 30, the 31st smallest. At least one run is needed, since both reads index the vector
// directly.
void Report(const char* what, std::vector<double> runs) {
  std::sort(runs.begin(), runs.end());
  std::printf("%-36s median %7.3f ms   best %7.3f ms\n", what, runs[runs.size() / 2], runs[0]);
}

}  // namespace

int main() {
  ixo_engine::IxoStandInFramework::Options options;
  options.show_windows = false;
  ixo_engine::IxoStandInFramework engine(options, nullptr);
  RecordingActions actions;
  // The ids P0 to P39 come back as the tags of the first 40 tabs below, which ties each pinned
  // item to an open tab.
  for (int i = 0; i < 40; ++i) actions.AddPinned("P" + std::to_string(i), "pin" + std::to_string(i), i);
  for (int f = 0; f < 20; ++f) {
    const std::string folder = "F" + std::to_string(f);
    actions.AddBookmark(folder, "", "folder" + std::to_string(f), f, /*folder=*/true);
    // Nine marks and the folder itself make ten rows per folder, so 20 folders give the 200
    // bookmarks.
    for (int b = 0; b < 9; ++b) {
      actions.AddBookmark(folder + "-" + std::to_string(b), folder, "mark" + std::to_string(b), b);
    }
  }
  WindowSnapshot snapshot;
  snapshot.window_id = 7;
  for (int g = 0; g < 20; ++g) {
    // `g % 4 == 3` holds for groups 3, 7, 11, 15 and 19, so five groups with 125 tabs between them
    // are collapsed and the model has both kinds to handle.
    snapshot.groups.push_back(WindowSnapshotGroup{"g" + std::to_string(g), "Group", static_cast<uint8_t>(g % 9), g % 4 == 3});
  }
  for (int i = 0; i < 500; ++i) {
    // Tabs 0 to 39 carry pinned ids and tabs 40 to 59 carry bookmark ids from folder F1; the rest
    // have no tag. Twenty tabs share nine marks, so ids repeat: tabs 40, 49 and 58 all get F1-4.
    std::string tag = i < 40 ? "P" + std::to_string(i) : (i < 60 ? "F1-" + std::to_string(i % 9) : "");
    // `i / 25` puts 25 consecutive tabs in each group. The active tab, 300, falls in group 12,
    // which is not collapsed.
    snapshot.tabs.push_back(SnapTab(1000 + i, i, "tab" + std::to_string(i), tag, "",
                                    "g" + std::to_string(i / 25), i == 300));
  }
  SidebarPassInput in;
  in.shellWindowId = 7;
  in.presentedWindowId = 7;
  in.snapshot = &snapshot;
  in.framework = &engine;
  in.actions = &actions;
  in.spaceId = "space-bench";
  in.spaceTitle = L"Bench";
  in.sidebarWidthDip = 260;
  in.rects = VerticalRects();
  in.rects.listRect.bottom = 1000;
  in.rects.tabAreaEnd = 960;
  // A fixed 7 per character replaces real text measurement, so "tab12" is 35 wide and no font work
  // enters the refresh time.
  in.measureText = [](bool, const std::wstring& text) { return static_cast<int>(text.size()) * 7; };

  SidebarViewState state;
  // Opens the ten even folders, F0 to F18. F1, whose marks have open tabs, stays closed.
  for (int f = 0; f < 20; f += 2) state.openFolderGuids.insert("F" + std::to_string(f));
  DibCanvas canvas;
  CreateDibCanvas(&canvas, 260, 1000);
  IxoPalette palette;
  palette.raised = RGB(255, 255, 255);
  palette.hover = RGB(230, 230, 230);

  SidebarShapeCache shapes;
  SidebarModelInput modelInput;
  // The model's input is copied from the fixture once, before the timed loop, so the first figure
  // covers BuildSidebarModel and none of this conversion.
  modelInput.items = actions.stubs;
  for (const auto& tab : snapshot.tabs) {
    modelInput.tabs.push_back({tab.tab_id, tab.index, tab.tag, tab.split_id, tab.group_token,
                               tab.active, 0, 0});
  }
  for (const auto& group : snapshot.groups) modelInput.groups.push_back({group.group_token, group.collapsed});

  std::vector<double> model;
  std::vector<double> pass;
  std::vector<double> total;
  size_t rows = 0;
  // `state` and `shapes` live across all 60 runs. The first pass starts from a state with only the
  // open folders set; later ones refresh rows that already exist, and the median describes those.
  for (int run = 0; run < 60; ++run) {
    auto t0 = std::chrono::steady_clock::now();
    SidebarModel built = BuildSidebarModel(modelInput);
    auto t1 = std::chrono::steady_clock::now();
    RunSidebarRefresh(state, in);
    auto t2 = std::chrono::steady_clock::now();
    SidebarPaintContext context{state, in.rects, palette};
    context.shapes = &shapes;
    PaintSidebar(canvas.dc, context);
    // GDI may queue drawing calls in a batch. Flushing before the clock is read charges the queued
    // work to this run.
    GdiFlush();
    auto t3 = std::chrono::steady_clock::now();
    rows = built.treeEntries.size();
    model.push_back(Ms(t1 - t0));
    pass.push_back(Ms(t2 - t1));
    // Counts from t1, not t0: the pass builds the model itself, so starting at t0 would count that
    // work twice.
    total.push_back(Ms(t3 - t1));
  }
  std::printf("tree entries %zu, tab rows %zu, bookmark rows %zu, pinned cells %zu\n", rows,
              state.tabRows.size(), state.bookmarkRows.size(), state.pinnedCells.size());
  Report("BuildSidebarModel", model);
  Report("refresh pass (model included)", pass);
  Report("refresh pass + paint", total);
  // The drawing primitives the paint uses, 50 calls each.
  {
    const RECT tile{10, 10, 60, 54};
    const RECT icon{20, 20, 40, 40};
    const RECT bar{20, 48, 32, 50};
    RECT text{10, 10, 200, 40};
    auto time = [&](const char* what, auto&& call) {
      auto t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < 50; ++i) call();
      GdiFlush();
      std::printf("%-36s %7.3f ms per call\n", what, Ms(std::chrono::steady_clock::now() - t0) / 50);
    };
    time("FillRoundRect", [&] { FillRoundRect(canvas.dc, &tile, 6, RGB(200, 200, 200)); });
    time("FillEllipse", [&] { FillEllipse(canvas.dc, &icon, RGB(90, 90, 90)); });
    time("FillPill", [&] { FillPill(canvas.dc, &bar, RGB(90, 90, 90)); });
    time("IxoDrawText", [&] { IxoDrawText(canvas.dc, L"mark", 4, &text, DT_SINGLELINE | DT_VCENTER); });
    // 256 pixels are exactly the 16 x 16 passed below; the two must change together. The target is
    // 20 x 20, so the call really scales.
    std::vector<uint32_t> px(256, 0xFF2080F0);
    time("DrawPixelsScaled", [&] { DrawPixelsScaled(canvas.dc, &icon, px.data(), 16, 16); });
  }
  // Where the paint time goes: each list painted alone.
  for (int part = 0; part < 4; ++part) {
    // Works on a copy of the last refreshed state and runs no refresh, so the three lists cleared
    // below stay empty while the fourth is painted.
    SidebarViewState only = state;
    if (part != 0) only.pinnedCells.clear();
    if (part != 1) only.bookmarkRows.clear();
    if (part != 2) only.tabRows.clear();
    if (part != 3) only.groupRows.clear();
    std::vector<double> runs;
    for (int run = 0; run < 10; ++run) {
      auto t0 = std::chrono::steady_clock::now();
      SidebarPaintContext context{only, in.rects, palette};
      context.shapes = &shapes;
      PaintSidebar(canvas.dc, context);
      GdiFlush();
      runs.push_back(Ms(std::chrono::steady_clock::now() - t0));
    }
    // Indexed by `part`, so the order must match the four tests above.
    static const char* const kParts[] = {"paint: pinned cells only", "paint: bookmark rows only",
                                         "paint: tab rows only", "paint: group rows only"};
    Report(kParts[part], runs);
  }
  ReleaseDibCanvas(&canvas);
  return 0;
}
