/*
 * Turns the engine's borrowed window record into a snapshot the client owns. Strings and arrays
 * are copied in one pass, tabs first, then splits, then groups, so nothing in the result points
 * back into engine memory. The record has to stay valid only until the function returns.
 */
#include "ixo_framework.h"

namespace ixo_framework {
namespace {

// Building a std::string from a null pointer is undefined, so each C string of the record passes
// through here.
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

WindowSnapshot WindowSnapshotFromEngine(const EngineWindowRecord& record) {
  WindowSnapshot snap;
  snap.window_id = record.window_id;
  snap.page_stamp = record.page_stamp;
  snap.profile = Text(record.profile);
  // Engine flags are whole bytes, so any non-zero value, 2 as well as 1, reads as true.
  snap.incognito = record.incognito != 0;
  snap.url = Text(record.url);
  snap.title = Text(record.title);
  snap.can_go_back = record.can_go_back != 0;
  snap.can_go_forward = record.can_go_forward != 0;
  snap.loading = record.loading != 0;

  // A count without its array would read through a null pointer.
  const uint64_t tab_count = record.tabs ? record.tab_count : 0;
  snap.tabs.reserve(tab_count);
  for (uint64_t i = 0; i < tab_count; ++i) {
    const EngineTabRecord& t = record.tabs[i];
    WindowSnapshotTab tab;
    tab.tab_id = t.tab_id;
    tab.index = t.index;
    tab.title = Text(t.title);
    tab.url = Text(t.url);
    tab.tag = Text(t.tag);
    tab.split_id = Text(t.split_id);
    tab.group_token = Text(t.group_token);
    tab.active = t.active != 0;
    tab.flag2 = t.flag2 != 0;
    tab.flag3 = t.flag3 != 0;
    tab.reader_surface = t.reader_surface != 0;
    tab.owner_tab = t.owner_tab;
    tab.has_theme_color = t.has_theme_color != 0;
    tab.theme_color = t.theme_color;
    tab.flag4 = t.flag4 != 0;
    tab.flag5 = t.flag5 != 0;
    tab.text6 = Text(t.text6);
    snap.tabs.push_back(std::move(tab));
  }

  const uint64_t split_count = record.splits ? record.split_count : 0;
  snap.splits.reserve(split_count);
  for (uint64_t i = 0; i < split_count; ++i) {
    const EngineSplitRecord& s = record.splits[i];
    WindowSnapshotSplit split;
    split.split_id = Text(s.split_id);
    split.primary_tab = s.primary_tab;
    split.secondary_tab = s.secondary_tab;
    split.layout = s.layout;
    split.ratio = s.ratio;
    // The two arrays are tested and sized independently: three pane tabs with null fractions give
    // three entries in pane_tabs and none in fractions. Readers should check each length before
    // pairing them by index.
    if (s.pane_tabs) split.pane_tabs.assign(s.pane_tabs, s.pane_tabs + s.pane_tab_count);
    if (s.fractions) split.fractions.assign(s.fractions, s.fractions + s.fraction_count);
    snap.splits.push_back(std::move(split));
  }

  const uint64_t group_count = record.groups ? record.group_count : 0;
  snap.groups.reserve(group_count);
  for (uint64_t i = 0; i < group_count; ++i) {
    const EngineTabGroupRecord& g = record.groups[i];
    WindowSnapshotGroup group;
    group.group_token = Text(g.group_token);
    group.title = Text(g.title);
    // The colour code is copied unchecked, so a value above 8 reaches the snapshot as it is.
    group.color = g.color;
    group.collapsed = g.collapsed != 0;
    snap.groups.push_back(std::move(group));
  }
  return snap;
}

}  // namespace ixo_framework
