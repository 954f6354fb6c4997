// The Library's Spaces editing: the menus of pinned tiles, bookmark rows,
// card lists and a card's "more" button, what their picks do, the inline
// rename's commit, expanded folders and the card drag's reorder and commit.
// UI thread only. Models change only through the coordinator's Space and
// sidebar interfaces; a missing interface silently disables what needs it
// and a refusal by the model changes nothing here.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ixo_menu_model.h"
#include "ixo_prompt_variants.h"
#include "ixo_sidebar_model_host.h"
#include "ixo_space_manager_service.h"

namespace ixo_client {

class IxoShellWindow;
class SpaceOperationsHost;

// The Library's command vocabulary (menu entry ids).
inline constexpr char kLibOpen[] = "lib.open";
inline constexpr char kLibEdit[] = "lib.edit";
inline constexpr char kLibMove[] = "lib.move";
inline constexpr char kLibDelete[] = "lib.delete";
inline constexpr char kLibNewPin[] = "lib.newPin";
inline constexpr char kLibNewBookmark[] = "lib.newBookmark";
inline constexpr char kLibNewFolder[] = "lib.newFolder";
inline constexpr char kLibProfile[] = "lib.profile";
inline constexpr char kLibDeleteSpace[] = "lib.deleteSpace";

// Incognito and agent Spaces never get a card, nor a move target.
bool IsLibraryHiddenSpace(const SpaceSummary& space);

struct LibraryProfileChoice {
  std::string id;
  std::wstring label;
};
// "<id>\t<name>" lines; a line without a tab is both; empty ids are skipped.
std::vector<LibraryProfileChoice> ParseLibraryProfileLines(const std::vector<std::string>& lines);

// The context menu of a pinned tile or bookmark row of the Space `space_id`;
// `spaces` null when the window has no Space interface (no move submenu).
std::vector<IxoMenuItem> LibraryItemMenu(const SidebarRow& item, const std::string& space_id,
                                         const std::vector<SpaceSummary>* spaces);
// "lib.newPin", "lib.newBookmark", "lib.newFolder", in this order.
void AppendLibraryNewItemEntries(std::vector<IxoMenuItem>* items);
// A card's "more" menu: the new-item entries, a separator, the profile
// submenu (disabled on the default Space, the current profile checked) and
// "lib.deleteSpace" (enabled when the Space can be deleted).
std::vector<IxoMenuItem> LibrarySpaceMenu(const SpaceSummary& space,
                                          const std::vector<std::string>& profile_lines,
                                          bool is_default_space, bool can_delete);

// The first entry of `items` (depth first) whose id is `id`, else null.
const IxoMenuItem* FindLibraryMenuItem(const std::vector<IxoMenuItem>& items,
                                       const std::string& id);

// Folder ids expanded per Space id; kept for the life of the view.
using LibraryExpandedFolders = std::map<std::string, std::set<std::string>>;

class IxoLibrarySpacesEditing {
 public:
  // What the editing asks of its view and shell window. Prompts run nested
  // modal loops; the view may be gone when they return (the editing then
  // stops: see `Alive`).
  class Host {
   public:
    // False when cancelled; `text` holds the initial text on entry.
    virtual bool PromptLine(const wchar_t* title, const wchar_t* message, std::wstring* text,
                            const PromptTextOptions* options) = 0;
    virtual bool ConfirmDestructive(const std::wstring& title, const wchar_t* message) = 0;
    // The shell's own Space delete with its confirmation; false when the
    // window has no application menu.
    virtual bool ConfirmDeleteSpace(const std::string& space_id) = 0;
    virtual void OpenItemInSpace(const std::string& space_id, const SidebarRow& item) = 0;
    // False once the view was destroyed (during a prompt or menu).
    virtual bool Alive() = 0;

   protected:
    ~Host() = default;
  };

  // Either interface may be null. Nothing owned; all outlive this.
  IxoLibrarySpacesEditing(Host& host, SidebarModelHost* rows, SpaceOperationsHost* spaces,
                          LibraryExpandedFolders& expanded);
  IxoLibrarySpacesEditing(const IxoLibrarySpacesEditing&) = delete;
  IxoLibrarySpacesEditing& operator=(const IxoLibrarySpacesEditing&) = delete;

  // The item menu's pick on `item` of Space `space_id`.
  void RunItemPick(const IxoMenuPick& pick, const std::string& space_id, bool pinned,
                   const SidebarRow& item);
  // "lib.newPin", "lib.newBookmark" or "lib.newFolder" in `space_id` under
  // `parent` ("" the top level); a new folder's parent is marked expanded.
  void RunAddCommand(const IxoMenuPick& pick, const std::string& space_id,
                     const std::string& parent);
  // The "more" menu's pick on `space`.
  void RunSpacePick(const IxoMenuPick& pick, const SpaceSummary& space);
  // Flips the folder's expanded state; false (nothing changed) for a row
  // that is not a folder.
  bool ToggleFolder(const std::string& space_id, const SidebarRow& row);
  bool IsExpanded(const std::string& space_id, const std::string& folder_id) const;

  // The commit of a card drag: `display` and `committed` are card indexes
  // left to right as drawn and as last built; `card_spaces` the Space id of
  // each card. Moves the dragged card's Space relative to the full Space
  // list (with the Spaces the Library hides) and answers true; a card back
  // on its start slot, an unknown card or a Space missing from the list
  // moves nothing.
  bool CommitCardOrder(const std::vector<int>& display, const std::vector<int>& committed,
                       const std::vector<std::string>& card_spaces, int dragged_card,
                       int start_slot);

  SidebarModelHost* rows() const { return rows_; }
  SpaceOperationsHost* spaces() const { return spaces_; }

 private:
  void EditItem(const SidebarRow& item);

  Host& host_;
  SidebarModelHost* rows_;       // Not owned; may be null.
  SpaceOperationsHost* spaces_;  // Not owned; may be null.
  LibraryExpandedFolders& expanded_;  // Not owned; the view's.
};

// The editing host of a Library over a shell window: its prompts owned by
// the shell window, its application menu's Space delete, and opening an item
// in its Space (at once, or after the window switched to that Space). The
// view's liveness is the token `alive` watches.
class LibraryShellEditingHost final : public IxoLibrarySpacesEditing::Host {
 public:
  LibraryShellEditingHost(IxoShellWindow& shell, std::weak_ptr<int> alive);
  bool PromptLine(const wchar_t* title, const wchar_t* message, std::wstring* text,
                  const PromptTextOptions* options) override;
  bool ConfirmDestructive(const std::wstring& title, const wchar_t* message) override;
  bool ConfirmDeleteSpace(const std::string& space_id) override;
  void OpenItemInSpace(const std::string& space_id, const SidebarRow& item) override;
  bool Alive() override { return !alive_.expired(); }

 private:
  IxoShellWindow& shell_;  // Not owned; outlives the Library.
  std::weak_ptr<int> alive_;
};
// The coordinator's interfaces a shell window carries; null when absent.
SidebarModelHost* LibraryRowsOf(IxoShellWindow& shell);
SpaceOperationsHost* LibrarySpacesOf(IxoShellWindow& shell);

// The card drag of the Spaces strip as arithmetic. Sizes are pixels already
// scaled to the window.
// The position of `card` in `order`, -1 when absent.
int LibraryCardSlot(const std::vector<int>& order, int card);
// The slot a dragged card aims at: round(dx / slot width + start slot),
// halves away from zero, kept inside 0..count - 1.
int LibraryDragTargetSlot(int dx, int start_slot, int slot_width, int count);
// Moves `card` to `slot` in `order`; false when it is there already, not in
// the order or the slot is outside it.
bool MoveLibraryCard(std::vector<int>* order, int card, int slot);

}  // namespace ixo_client
