/*
 * Builds the menus of the Library's Spaces section and carries out what is picked from them. Menu
 * items hold an id and a value, which come back as a pick that the Run methods turn into calls on
 * the row and Space models. Prompts and confirmations go through a host, and since the view may go
 * away while one is open, the host is asked whether it is still alive before the edit continues. A
 * card drag rearranges a display order through the slot helpers, and the commit translates the
 * final slot into an index in the full Space list.
 */
#include "ixo_library_spaces_editing.h"

#include <algorithm>
#include <cmath>

#include "ixo_app_menu.h"
#include "ixo_i18n.h"
#include "ixo_shell_window.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_shell_window_menus.h"
#include "ixo_shell_window_host_interfaces.h"
#include "ixo_space_kinds.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

IxoMenuItem Entry(const char* id, const char* labelKey, wchar_t glyph) {
  IxoMenuItem item(id, I18nString(labelKey));
  item.iconText = std::wstring(1, glyph);
  return item;
}

}  // namespace

// Applies the same filter as BuildSpaceCards, so the move menu offers only Spaces that can have a
// card.
bool IsLibraryHiddenSpace(const SpaceSummary& space) {
  return space.incognito || IsAgentSpaceId(space.id);
}

// A line is an id, a tab and a label, split at the first tab. "p1\tWork" gives id p1 with label
// Work, "p1" alone serves as both, and a line with nothing before the tab is dropped.
std::vector<LibraryProfileChoice> ParseLibraryProfileLines(const std::vector<std::string>& lines) {
  std::vector<LibraryProfileChoice> choices;
  for (const std::string& line : lines) {
    const size_t tab = line.find('\t');
    const std::string id = tab == std::string::npos ? line : line.substr(0, tab);
    if (id.empty()) continue;
    const std::string label = tab == std::string::npos ? line : line.substr(tab + 1);
    choices.push_back({id, Utf8ToWide(label)});
  }
  return choices;
}

// A null spaces list leaves out the move submenu. Folders get neither the open entry nor the move
// submenu.
std::vector<IxoMenuItem> LibraryItemMenu(const SidebarRow& item, const std::string& space_id,
                                         const std::vector<SpaceSummary>* spaces) {
  std::vector<IxoMenuItem> items;
  if (!item.isFolder) {
    items.push_back(Entry(kLibOpen, "library.spaces.openItem", 0xE774));
    items.back().isDefault = true;
  }
  items.push_back(Entry(kLibEdit, "library.spaces.editItem", 0xE8AC));
  if (!item.isFolder && spaces) {
    std::vector<IxoMenuItem> targets;
    for (const SpaceSummary& space : *spaces) {
      if (space.id == space_id || IsLibraryHiddenSpace(space)) continue;
      IxoMenuItem target(kLibMove, Utf8ToWide(space.name));
      // The targets share one id, so the value is what tells RunItemPick where to move the item.
      target.value = space.id;
      target.iconText = Utf8ToWide(space.icon_text);
      targets.push_back(std::move(target));
    }
    // No submenu is added when there is no other visible Space, which avoids an empty one.
    if (!targets.empty()) {
      IxoMenuItem move(I18nString("library.spaces.moveToSpace"), std::move(targets));
      move.iconText = std::wstring(1, wchar_t{0xE8F9});
      items.push_back(std::move(move));
    }
  }
  items.push_back(Entry(kLibDelete, "library.spaces.deleteItem", 0xE74D));
  return items;
}

void AppendLibraryNewItemEntries(std::vector<IxoMenuItem>* items) {
  items->push_back(Entry(kLibNewPin, "library.spaces.newPin", 0xE718));
  items->push_back(Entry(kLibNewBookmark, "library.spaces.newBookmark", 0xE734));
  items->push_back(Entry(kLibNewFolder, "library.spaces.newFolder", 0xE8B7));
}

std::vector<IxoMenuItem> LibrarySpaceMenu(const SpaceSummary& space,
                                          const std::vector<std::string>& profile_lines,
                                          bool is_default_space, bool can_delete) {
  std::vector<IxoMenuItem> items;
  AppendLibraryNewItemEntries(&items);
  items.push_back(IxoMenuItem::InitSeparator());
  std::vector<IxoMenuItem> profiles;
  for (const LibraryProfileChoice& choice : ParseLibraryProfileLines(profile_lines)) {
    IxoMenuItem profile(kLibProfile, choice.label);
    profile.value = choice.id;
    // Carried along so that RunSpacePick can name the profile in its confirmation without parsing
    // the lines again.
    profile.wideValue = choice.label;
    profile.checked = choice.id == space.profile_id;
    profiles.push_back(std::move(profile));
  }
  IxoMenuItem setProfile(I18nString("library.spaces.setProfile"), std::move(profiles));
  setProfile.iconText = std::wstring(1, wchar_t{0xE77B});
  // The default Space keeps its profile; RunSpacePick checks this again when a pick arrives.
  setProfile.enabled = !is_default_space;
  items.push_back(std::move(setProfile));
  items.push_back(Entry(kLibDeleteSpace, "library.spaces.deleteSpace", 0xE74D));
  items.back().enabled = can_delete;
  return items;
}

// Searches depth-first. Separators and submenu parents do not match themselves, though children
// are still searched, and for ids shared by several entries, such as kLibMove, the first one is
// returned. The pointer refers into the given vector and is valid only as long as its elements
// are.
const IxoMenuItem* FindLibraryMenuItem(const std::vector<IxoMenuItem>& items,
                                       const std::string& id) {
  for (const IxoMenuItem& item : items) {
    if (!item.separator && !item.submenu && item.id == id) return &item;
    if (const IxoMenuItem* inner = FindLibraryMenuItem(item.children, id)) return inner;
  }
  return nullptr;
}

// Both model pointers may be null: the Run methods then return before using them, and
// CommitCardOrder reports false.
IxoLibrarySpacesEditing::IxoLibrarySpacesEditing(Host& host, SidebarModelHost* rows,
                                                 SpaceOperationsHost* spaces,
                                                 LibraryExpandedFolders& expanded)
    : host_(host), rows_(rows), spaces_(spaces), expanded_(expanded) {}

void IxoLibrarySpacesEditing::RunItemPick(const IxoMenuPick& pick, const std::string& space_id,
                                          bool pinned, const SidebarRow& item) {
  // Handled ahead of the null check because opening needs only the host, not the row model.
  if (pick.id == kLibOpen) {
    host_.OpenItemInSpace(space_id, item);
    return;
  }
  if (!rows_) return;
  if (pick.id == kLibDelete) {
    rows_->RemoveSavedRow(item.id);
  } else if (pick.id == kLibEdit) {
    EditItem(item);
  } else if (pick.id == kLibMove && !pick.value.empty()) {
    // Only bookmarks and pinned tabs move; the model refuses a folder into
    // its own descendant and a move to the Space the row is in.
    if (pinned) {
      (void)rows_->MovePinnedRowToSpace(item.id, pick.value);
    } else if (!item.isFolder) {
      (void)rows_->CopyOrMoveRowToSpace(item.id, pick.value, /*copy=*/false);
    }
  }
}

// Uses rows_ without a check, so a caller must have made sure it is set, as RunItemPick does. The
// prompt starts with the current title for a folder and the current address for anything else.
void IxoLibrarySpacesEditing::EditItem(const SidebarRow& item) {
  if (item.isFolder) {
    std::wstring name = Utf8ToWide(item.title);
    // Alive() has to come after the prompt and before rows_ is used, since the view may close
    // while the prompt is up.
    if (!host_.PromptLine(I18nString("bookmarkManager.renameFolder"),
                          I18nString("bookmarkManager.enterANewNameFor2"), &name,
                          &kNamePromptOptions) ||
        !host_.Alive()) {
      return;
    }
    name = TrimWhitespace(name);
    if (!name.empty()) (void)rows_->SetSavedRowTitle(item.id, WideToUtf8(name));
    return;
  }
  std::wstring url = Utf8ToWide(item.url);
  if (!host_.PromptLine(I18nString("common.bookmarkEditor.editTitle"),
                        I18nString("sidebar.address"), &url, nullptr) ||
      !host_.Alive()) {
    return;
  }
  // A blank address changes nothing; any other is stored as entered.
  if (!TrimWhitespace(url).empty()) (void)rows_->SetSavedRowUrl(item.id, WideToUtf8(url));
}

// An empty parent adds at the Space's top level; pins ignore the parent. An empty pick id, as from
// a menu closed without a choice, does nothing.
void IxoLibrarySpacesEditing::RunAddCommand(const IxoMenuPick& pick, const std::string& space_id,
                                            const std::string& parent) {
  if (!rows_ || pick.id.empty() || space_id.empty()) return;
  if (pick.id == kLibNewPin || pick.id == kLibNewBookmark) {
    const bool pin = pick.id == kLibNewPin;
    std::wstring text;
    if (!host_.PromptLine(I18nString(pin ? "library.spaces.newPin" : "library.spaces.newBookmark"),
                          I18nString("sidebar.address"), &text, nullptr) ||
        !host_.Alive()) {
      return;
    }
    // The trimmed text is passed on twice below, so a new pin or bookmark starts with its address
    // as its title.
    const std::string entered = WideToUtf8(TrimWhitespace(text));
    if (entered.empty()) return;
    if (pin) {
      (void)rows_->AddPinnedToSpace(space_id, entered, entered);
    } else {
      (void)rows_->AddBookmarkToSpace(space_id, parent, entered, entered, /*is_folder=*/false);
    }
    return;
  }
  if (pick.id != kLibNewFolder) return;
  std::wstring name = I18nString("common.bookmarkFolder.defaultName");
  if (!host_.PromptLine(I18nString("app.bookmarkFolderDialog.createTitle"),
                        I18nString("bookmarkManager.folderName"), &name, &kNamePromptOptions) ||
      !host_.Alive()) {
    return;
  }
  name = TrimWhitespace(name);
  if (name.empty()) return;
  (void)rows_->AddBookmarkToSpace(space_id, parent, WideToUtf8(name), "", /*is_folder=*/true);
  // Opens the parent so the new folder shows in the next card build. Alive() is asked again
  // because the model call just before may have run other code. Adding a bookmark does not open
  // its parent.
  if (!parent.empty() && host_.Alive()) expanded_[space_id].insert(parent);
}

// Handles deletion and profile changes itself and passes any other id to RunAddCommand with the
// top level as parent.
void IxoLibrarySpacesEditing::RunSpacePick(const IxoMenuPick& pick, const SpaceSummary& space) {
  if (!spaces_ || pick.id.empty()) return;
  if (pick.id == kLibDeleteSpace) {
    // The shell's own delete: it confirms, keeps an undo step and moves every
    // window off the Space before it goes.
    (void)host_.ConfirmDeleteSpace(space.id);
    return;
  }
  if (pick.id == kLibProfile) {
    // Checked here as well as in the menu, because the default Space may have changed since the
    // menu was built.
    if (pick.value.empty() || spaces_->DefaultSpaceId() == space.id) {
      return;
    }
    const std::wstring title =
        I18nFormat("app.changeSpaceProfileConfirmation.title", {pick.wideValue});
    if (!host_.ConfirmDestructive(
            title, I18nString("app.changeSpaceProfileConfirmation.profileScopedMessage")) ||
        !host_.Alive()) {
      return;
    }
    (void)spaces_->RebindSpaceToProfile(space.id, pick.value);
    return;
  }
  RunAddCommand(pick, space.id, "");
}

// Returns whether the row could be toggled, not whether it is now open. Only the stored set
// changes, so the cards have to be rebuilt before the tree rows show it.
bool IxoLibrarySpacesEditing::ToggleFolder(const std::string& space_id, const SidebarRow& row) {
  if (!row.isFolder || row.id.empty()) return false;
  std::set<std::string>& open = expanded_[space_id];
  // A failed insert means the folder was already open, so this call closes it.
  if (!open.insert(row.id).second) open.erase(row.id);
  return true;
}

bool IxoLibrarySpacesEditing::IsExpanded(const std::string& space_id,
                                         const std::string& folder_id) const {
  // Looks up with find, so asking about an unknown Space adds no entry to the map.
  const auto found = expanded_.find(space_id);
  return found != expanded_.end() && found->second.count(folder_id) > 0;
}

// Takes the order shown after the drag and the one before it, and moves the dragged Space to the
// index of the card that held the drop slot. With cards A, B, C, dragging A to the end gives
// display {1, 2, 0}: slot 2 held C, and if the full list is A, hidden, B, C, the call is
// MoveSpace(A, 3).
bool IxoLibrarySpacesEditing::CommitCardOrder(const std::vector<int>& display,
                                              const std::vector<int>& committed,
                                              const std::vector<std::string>& card_spaces,
                                              int dragged_card, int start_slot) {
  if (!spaces_ || dragged_card < 0 || dragged_card >= static_cast<int>(card_spaces.size())) {
    return false;
  }
  const int found = LibraryCardSlot(display, dragged_card);
  if (found < 0) return false;
  const size_t position = static_cast<size_t>(found);
  // Dropped back where it started: nothing to move.
  if (found == start_slot || position >= committed.size()) return false;
  const int there = committed[position];
  if (there < 0 || there >= static_cast<int>(card_spaces.size()) || there == dragged_card) {
    return false;
  }
  // The strip hides some Spaces; the move is relative to the full list.
  const std::vector<SpaceSummary> all = spaces_->AllSpaces();
  int index = -1;
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i].id == card_spaces[there]) index = static_cast<int>(i);
  }
  // The Space that held the slot may have been removed during the drag; nothing is moved then.
  if (index < 0) return false;
  spaces_->MoveSpace(card_spaces[dragged_card], index);
  return true;
}

LibraryShellEditingHost::LibraryShellEditingHost(IxoShellWindow& shell, std::weak_ptr<int> alive)
    : shell_(shell), alive_(std::move(alive)) {}

bool LibraryShellEditingHost::PromptLine(const wchar_t* title, const wchar_t* message,
                                         std::wstring* text, const PromptTextOptions* options) {
  HWND owner = shell_.window_handle();
  return options ? PromptTextWithOptions(owner, title, message, text, nullptr, *options)
                 : PromptText(owner, title, message, text, nullptr);
}

bool LibraryShellEditingHost::ConfirmDestructive(const std::wstring& title,
                                                 const wchar_t* message) {
  return ConfirmPrompt(shell_.window_handle(), title.c_str(), message, nullptr,
                       /*destructive=*/true);
}

// True means the request was handed to the window's commands, not that the Space was deleted.
bool LibraryShellEditingHost::ConfirmDeleteSpace(const std::string& space_id) {
  IxoShellWindowMenus* menus = shell_.menus();
  if (!menus) return false;
  menus->commands().ConfirmDeleteSpace(space_id);
  return true;
}

// Opens the item at once only when the window already shows the Space and has an active browser;
// otherwise the request goes to the Space's own window or is left for later.
void LibraryShellEditingHost::OpenItemInSpace(const std::string& space_id,
                                              const SidebarRow& item) {
  if (item.isFolder || item.url.empty() || space_id.empty()) return;
  if ((shell_.params().incognito || shell_.params().agent) &&
      shell_.CurrentSpaceId() != space_id) {
    // A window opened incognito or an agent's task window refuses every
    // switch: a request kept here would never be met, so the Space's own
    // window takes it.
    if (ShellSpaceServices* spaces = shell_.params().services.spaces) {
      spaces->OpenItemInUserWindow(space_id, item.id, item.url);
    }
    return;
  }
  // The switch may fail or not be finished on return, so its result is ignored and the current
  // Space is read again below before the item is opened.
  if (shell_.CurrentSpaceId() != space_id) (void)shell_.SwitchSpace(space_id);
  IxoShellWindowHosts* hosts = shell_.hosts();
  IxoSidebarViewAccess* view = hosts ? hosts->sidebar_view() : nullptr;
  if (view && shell_.CurrentSpaceId() == space_id && shell_.ActiveBrowserId() > 0) {
    view->OpenItemUrl(item.id, item.url);
    return;
  }
  // The Space's browser comes later: the window shows the item once it is there.
  shell_.RevealInSpace(space_id, item.id, item.url);
}

// This and the next accessor may return null, which the editing class accepts.
SidebarModelHost* LibraryRowsOf(IxoShellWindow& shell) { return shell.params().sidebar_model; }

SpaceOperationsHost* LibrarySpacesOf(IxoShellWindow& shell) {
  return shell.params().services.operations;
}

int LibraryCardSlot(const std::vector<int>& order, int card) {
  const auto at = std::find(order.begin(), order.end(), card);
  return at == order.end() ? -1 : static_cast<int>(at - order.begin());
}

// Rounds to the nearest slot, so a card changes place once it has crossed half a slot. With start
// 1, width 262 and four cards, dx 150 gives 1.57 and slot 2, while dx -600 gives -1.29, which is
// clamped to 0.
int LibraryDragTargetSlot(int dx, int start_slot, int slot_width, int count) {
  // Without this guard the clamp below could get an upper bound under its lower one, or the
  // division a zero width.
  if (count <= 0 || slot_width <= 0) return 0;
  const long slot = std::lround(static_cast<double>(dx) / slot_width + start_slot);
  return static_cast<int>(std::clamp<long>(slot, 0, count - 1));
}

// The slot is the card's index after the move: card 0 to slot 2 in {0, 1, 2, 3} gives {1, 2, 0,
// 3}. False means the order was left untouched.
bool MoveLibraryCard(std::vector<int>* order, int card, int slot) {
  const int position = LibraryCardSlot(*order, card);
  if (position < 0 || position == slot || slot < 0 || slot >= static_cast<int>(order->size())) {
    return false;
  }
  // Erasing first makes the slot right in both directions, and as the slot is below the old size,
  // the insert position is still within the shortened vector or at its end.
  order->erase(order->begin() + position);
  order->insert(order->begin() + slot, card);
  return true;
}

}  // namespace ixo_client
