// The icons a Space can take, as the pickers list them: the icon font's
// glyphs, and the emoji of the catalogue in its groups, each with a display
// name and its lower-case search key. Built once per process on first use,
// then only read; any thread.
#pragma once

#include <string>
#include <vector>

namespace ixo_client {

struct IconPickerEntry {
  std::wstring text;  // the glyph character or the emoji
  std::string ref;    // "ixo:<glyph name>" or "emoji:<id>"
  std::wstring name;
  std::wstring searchKey;
};

struct IconPickerGroup {
  std::vector<IconPickerEntry> entries;
};

// The emoji tab's groups when `emoji`, else the icon tab's one group.
const std::vector<IconPickerGroup>& IconPickerCatalog(bool emoji);

}  // namespace ixo_client
