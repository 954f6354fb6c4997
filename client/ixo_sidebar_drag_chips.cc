/*
 * Reads the Spaces strip for a drag and copies what it finds into plain values, so the drag holds
 * no pointers to the strip's chips.
 */
#include "ixo_sidebar_drag_chips.h"

#include "ixo_spaces_strip.h"

namespace ixo_client {

bool StripChipAt(IxoSpacesStrip* strip, POINT client, SidebarDragChip* out) {
  if (!strip) return false;
  const int index = strip->PipAt(client);
  const std::vector<SpacePip>& pips = strip->pips();
  // The index is checked against the list before use, and out is written only on a hit; on false
  // it keeps its old contents.
  if (index < 0 || index >= static_cast<int>(pips.size())) return false;
  out->spaceId = pips[index].id;
  out->name = pips[index].label;
  out->agent = pips[index].isAgent;
  return true;
}

int StripChipInsertionIndex(IxoSpacesStrip* strip, POINT client) {
  // Here -1 means no strip, as 0 is a valid place to insert.
  return strip ? strip->InsertionIndexAt(client.x) : -1;
}

std::vector<std::string> StripChipSpaceIds(IxoSpacesStrip* strip) {
  std::vector<std::string> ids;
  if (strip) {
    for (const SpacePip& pip : strip->pips()) ids.push_back(pip.id);
  }
  return ids;
}

int StripFirstChipOffset(IxoSpacesStrip* strip) { return strip ? strip->firstLaidOutIndex() : 0; }

std::vector<RECT> StripChipRects(IxoSpacesStrip* strip) {
  std::vector<RECT> out;
  if (!strip) return out;
  // The strip's own count sets the length, so entry i is the rectangle of chip i.
  for (int i = 0; i < strip->PipCount(); ++i) out.push_back(strip->PipRect(i));
  return out;
}

}  // namespace ixo_client
