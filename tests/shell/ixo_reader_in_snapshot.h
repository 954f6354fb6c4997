// A window snapshot as the coordinator's cache reports a reader view: the
// engine's active tab is a reader standing for a page tab of the window.
#pragma once

#include "ixo_framework.h"

namespace ixo_client {

// Every tab of `snapshot` made inactive and an active reader of `page`
// appended (id page + 1000, outside any split). False when `page` is not in it.
inline bool PutReaderOf(ixo_framework::WindowSnapshot* snapshot, ixo_framework::TabId page) {
  ixo_framework::WindowSnapshotTab reader{};
  for (ixo_framework::WindowSnapshotTab& tab : snapshot->tabs) {
    if (tab.tab_id == page) reader = tab;
    tab.active = false;
  }
  if (reader.tab_id != page) return false;
  reader.tab_id = page + 1000;
  reader.index = static_cast<int32_t>(snapshot->tabs.size());
  reader.active = true;
  reader.reader_surface = true;
  reader.owner_tab = page;
  reader.split_id.clear();
  snapshot->tabs.push_back(reader);
  return true;
}

}  // namespace ixo_client
