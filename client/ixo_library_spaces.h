// The Library's Spaces section as data: one card per Space (agent and
// incognito Spaces never shown) with its colours, pinned tabs and flattened
// bookmark tree, what a rebuild carries over, and the section's geometry.
// The models are read through LibrarySpacesSource, which a shell window
// answers from the coordinator interfaces it carries. UI thread.
#pragma once

#include "ixo_windows.h"

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ixo_sidebar_model_host.h"
#include "ixo_space_manager.h"
#include "ixo_space_theme.h"
#include "ixo_theme.h"

namespace ixo_client {

class IxoShellWindow;

// The deepest listed tree depth; a folder there lists no children.
inline constexpr int kLibraryTreeMaxDepth = 16;

struct LibraryTreeRow {
  SidebarRow row;  // a bookmark or a folder
  int depth = 0;
  bool expanded = false;
  RECT rect{};
};

struct SpaceCard {
  SpaceListEntry entry;
  IxoPalette palette;
  COLORREF fill = 0;
  IxoPalette themePalette;  // one stop unless the Space has a generated theme
  std::wstring iconText;
  std::vector<SidebarRow> pinned;
  std::vector<LibraryTreeRow> tree;
  int listScroll = 0;
  int selectedPinned = -1;
  std::string selectedRowId;
  RECT rect{};
  int slideStartX = 0;
  int slideTargetX = 0;
};

// The models behind the section; any answer may be empty.
class LibrarySpacesSource {
 public:
  // Null when the window has none: the section is then empty.
  virtual bool HasSpaces() = 0;
  virtual std::vector<SpaceListEntry> ListSpaces() = 0;
  virtual IxoPalette PaletteForSpace(const std::string& spaceId) = 0;
  virtual std::optional<SpaceTheme> GeneratedTheme(const std::string& spaceId) = 0;
  // Empty when the Space has no built-in theme of its own.
  virtual std::string SpaceThemeId(const std::string& spaceId) = 0;
  virtual std::string CurrentThemeId() = 0;
  // False without the sidebar model: cards then have no tiles and no rows.
  virtual bool HasSidebarModel() = 0;
  virtual std::vector<SidebarRow> PinnedRows(const std::string& spaceId) = 0;
  virtual std::vector<SidebarRow> FolderRows(const std::string& spaceId,
                                             const std::string& folderId) = 0;
  virtual bool RenameSpace(const std::string& spaceId, const std::string& name) = 0;

 protected:
  ~LibrarySpacesSource() = default;
};

// The source over a shell window's Space manager, strip list, sidebar model
// and preferences.
class ShellLibrarySpaces final : public LibrarySpacesSource {
 public:
  explicit ShellLibrarySpaces(IxoShellWindow* shell) : shell_(shell) {}
  bool HasSpaces() override;
  std::vector<SpaceListEntry> ListSpaces() override;
  IxoPalette PaletteForSpace(const std::string& spaceId) override;
  std::optional<SpaceTheme> GeneratedTheme(const std::string& spaceId) override;
  std::string SpaceThemeId(const std::string& spaceId) override;
  std::string CurrentThemeId() override;
  bool HasSidebarModel() override;
  std::vector<SidebarRow> PinnedRows(const std::string& spaceId) override;
  std::vector<SidebarRow> FolderRows(const std::string& spaceId,
                                     const std::string& folderId) override;
  bool RenameSpace(const std::string& spaceId, const std::string& name) override;

 private:
  IxoShellWindow* shell_;  // Not owned; may be null.
};

using ExpandedFolderMap = std::map<std::string, std::set<std::string>>;

// Depth-first: each folder followed by its listed descendants when expanded.
void CollectTreeRows(LibrarySpacesSource& source, const SpaceListEntry& entry,
                     const std::string& parent, int depth, ExpandedFolderMap& expanded,
                     std::vector<LibraryTreeRow>* out);

// The cards in Space order; a card whose Space was in `previous` keeps its
// list scroll and selection. `viewPalette` gives the appearance and base.
std::vector<SpaceCard> BuildSpaceCards(LibrarySpacesSource& source,
                                       const IxoPalette& viewPalette,
                                       const std::vector<SpaceCard>& previous,
                                       ExpandedFolderMap& expanded);

// One registered rectangle of the section's layout.
struct LibraryHitEntry {
  RECT rect{};
  int id = 0;
  std::wstring name;
  int role = 0;
  bool selected = false;
};

struct SpacesLayoutInput {
  RECT content{};
  std::vector<int> order;  // card indexes, left to right
  int stripScroll = 0;
  int selectedCard = -1;
  bool createPanelOpen = false;
  // Card drag and slide (the view's input moves them).
  bool dragging = false;
  int draggedCard = -1;
  int dragStartSlot = 0;
  int dragDx = 0;
  bool slideRunning = false;
  double slideProgress = 1.0;
};

struct SpacesLayout {
  int stripScroll = 0;
  int maxStripScroll = 0;
  std::map<int, RECT> viewports;  // card index -> list area
  std::map<int, RECT> nameRects;  // card index -> name box
  RECT createPanel{};             // empty while the panel is closed
  RECT newSpaceButton{};
  std::vector<LibraryHitEntry> hits;  // in registration order
};

// Places the cards (updating their rectangles, list scrolls, tree row
// rectangles and slide positions) and lists the hit rectangles of kinds 4 to 12.
SpacesLayout LayoutSpaces(std::vector<SpaceCard>& cards, const SpacesLayoutInput& in,
                          const std::function<int(int)>& scale);

}  // namespace ixo_client
