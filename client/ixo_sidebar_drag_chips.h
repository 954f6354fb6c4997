// The Spaces strip's chips as a sidebar drag reads them. Null strip: none.
#pragma once

#include "ixo_sidebar_drag_session.h"

#include <string>
#include <vector>

namespace ixo_client {

class IxoSpacesStrip;

bool StripChipAt(IxoSpacesStrip* strip, POINT client, SidebarDragChip* out);
int StripChipInsertionIndex(IxoSpacesStrip* strip, POINT client);
std::vector<std::string> StripChipSpaceIds(IxoSpacesStrip* strip);
// The position in the Space order of the first chip laid out.
int StripFirstChipOffset(IxoSpacesStrip* strip);
// The chips' rectangles in order.
std::vector<RECT> StripChipRects(IxoSpacesStrip* strip);

}  // namespace ixo_client
