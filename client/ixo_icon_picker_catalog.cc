#include "ixo_icon_picker_catalog.h"

#include <utility>

#include "ixo_icon_picker.h"

namespace ixo_client {
namespace {

// The picker's own sections, so both grids name and find an icon alike.
std::vector<IconPickerGroup> BuildGroups(bool emoji) {
  std::vector<IconPickerGroup> groups;
  for (const IconPickerSection& section : IconPickerSections(emoji)) {
    IconPickerGroup group;
    for (const IconPickerItem& item : section.items) {
      group.entries.push_back({item.glyph, item.ref, item.label, item.searchKey});
    }
    groups.push_back(std::move(group));
  }
  return groups;
}

}  // namespace

const std::vector<IconPickerGroup>& IconPickerCatalog(bool emoji) {
  static const std::vector<IconPickerGroup> icons = BuildGroups(false);
  static const std::vector<IconPickerGroup> emojis = BuildGroups(true);
  return emoji ? emojis : icons;
}

}  // namespace ixo_client
