/*
 * Lists, adds, edits and moves the stored bookmark rows of a Space on behalf of verb calls. List
 * and add come in two forms, chosen by whether the payload carries a windowId: one works through a
 * shell window and uses a flat row shape, the other resolves a Space from the call's target and
 * uses a nested tree. Updates and moves address a row by its guid alone. Writes go to the local
 * store or through the saved rows controller, and the shells are then notified so that their lists
 * follow.
 */
#include "ixo_verbs_bookmarks.h"

#include <memory>
#include <optional>
#include <vector>

#include "ixo_coordinator_context.h"
#include "ixo_engine_window_cache.h"
#include "ixo_folder_icon_picker.h"
#include "ixo_local_store.h"
#include "ixo_neighbour_services.h"
#include "ixo_saved_rows_controller.h"
#include "ixo_shell_table.h"
#include "ixo_space_manager.h"
#include "ixo_tab_rows.h"
#include "ixo_verb_member_table.h"
#include "ixo_verb_registry.h"
#include "ixo_windows_controller.h"

namespace ixo_client {

namespace {

// Tests for the key, not its value, so a windowId of 0 still selects the window form.
bool ByWindow(const IxoVerbContext& c) { return c.args.payload().Find("windowId") != nullptr; }

// One row without its children, the shape of the window form. "extraPaneUrls" appears only when
// there are extra panes, whereas the other keys are present in each row.
base::DictValue FlatRowJson(const LocalStoreTabRow& row) {
  base::DictValue item;
  item.Set("guid", row.id);
  item.Set("title", row.title);
  item.Set("url", row.url);
  item.Set("index", row.index);
  item.Set("folder", row.kind == kItemFolder);
  item.Set("favicon", row.favicon);
  item.Set("faviconWidth", row.faviconWidth);
  item.Set("faviconHeight", row.faviconHeight);
  item.Set("secondaryUrl", row.secondaryUrl);
  if (!row.extraPanes.empty()) {
    base::ListValue panes;
    for (const ExtraPane& pane : row.extraPanes) panes.Append(pane.url);
    item.Set("extraPaneUrls", std::move(panes));
  }
  item.Set("secondaryTitle", row.secondaryTitle);
  return item;
}

// Depth-first; the store's bounded ancestor walk keeps a parent chain that
// loops out of the rows, and `depth` guards the recursion all the same.
base::ListValue BookmarkTree(LocalStore& store, const std::string& profile,
                             const std::string& space, const std::string& parent, int depth) {
  base::ListValue list;
  for (const LocalStoreTabRow& row :
       ListFolderRows(store, profile, space, parent, RowFaviconForm::kNone)) {
    base::DictValue item;
    item.Set("guid", row.id);
    item.Set("title", row.title);
    item.Set("index", row.index);
    if (row.kind == kItemFolder) {
      // The top level is depth 0, so a folder at depth 63 is still opened and one at depth 64
      // shows an empty list. Folders carry "children" even when empty and other rows carry "url",
      // which lets a reader tell them apart.
      item.Set("children", depth < 64 ? BookmarkTree(store, profile, space, row.id, depth + 1)
                                      : base::ListValue());
    } else {
      item.Set("url", row.url);
    }
    list.Append(std::move(item));
  }
  return list;
}

// The store is asked by profile and Space together, so the two travel as a pair.
struct RowSpace {
  std::string id;
  std::string profile;
};

// The verb handlers, with the saved rows controller as their only state; it is held by reference
// and must outlive them. The public methods choose a form or set a flag, and the private ones do
// the work.
class BookmarkVerbs {
 public:
  explicit BookmarkVerbs(IxoSavedRowsController& rows) : rows_(rows) {}

  IxoVerbResult List(const IxoVerbContext& c) {
    return ByWindow(c) ? ListByWindowId(c) : ListOfSpace(c);
  }
  IxoVerbResult Add(const IxoVerbContext& c) {
    // Only the window form reads a "folder" argument; in the Space form, folders are made through
    // AddFolder.
    return ByWindow(c) ? AddByWindowId(c) : AddToSpace(c, false);
  }
  IxoVerbResult AddFolder(const IxoVerbContext& c) { return AddToSpace(c, true); }
  IxoVerbResult Update(const IxoVerbContext& c) { return EditStoredRow(c, false); }
  IxoVerbResult Move(const IxoVerbContext& c) { return EditStoredRow(c, true); }

 private:
  LocalStore& store() { return rows_.context().local_store; }
  // Tells the shells that rows have changed; the writing paths call it after the store has been
  // updated.
  void Refresh() { NotifyCallbacks(rows_.context().shell_table.shells()); }

  IxoVerbResult ListByWindowId(const IxoVerbContext& c);
  IxoVerbResult ListOfSpace(const IxoVerbContext& c);
  IxoVerbResult AddByWindowId(const IxoVerbContext& c);
  IxoVerbResult AddToSpace(const IxoVerbContext& c, bool folder);
  IxoVerbResult EditStoredRow(const IxoVerbContext& c, bool move);
  std::optional<RowSpace> SpaceOfCall(const IxoVerbContext& c);

  IxoSavedRowsController& rows_;
};

// Lists only the rows directly under parentGuid. A window that shows no Space gives a success with
// an empty list, unlike ListOfSpace, which answers unknown_space.
IxoVerbResult BookmarkVerbs::ListByWindowId(const IxoVerbContext& c) {
  if (!c.target.error.empty()) return IxoVerbResult::ErrorNamed(c.target.error);
  base::ListValue list;
  std::string profile;
  std::string space;
  // The profile comes before the Space in the out parameters; both are strings, so swapping them
  // would compile and query the wrong rows.
  if (rows_.windows().SpaceAndProfileOfWindow(ShellWindowOfCall(c), &profile, &space)) {
    for (const LocalStoreTabRow& row : ListFolderRows(
             store(), profile, space, c.args.GetString("parentGuid"), RowFaviconForm::kText)) {
      list.Append(FlatRowJson(row));
    }
  }
  base::DictValue data;
  data.Set("bookmarks", std::move(list));
  return IxoVerbResult::Ok(std::move(data));
}

// A task's call works in the Space its window shows, never in one the payload
// names beside the task (nor the default Space): the access check passed on
// the task alone.
std::optional<RowSpace> BookmarkVerbs::SpaceOfCall(const IxoVerbContext& c) {
  RowSpace space;
  if (c.target.kind != IxoTargetKind::kUser) {
    // A shell of 0 means that the target has no window, hence no Space to work in; the payload's
    // spaceId is deliberately not consulted.
    if (c.target.shell == 0 || !rows_.windows().SpaceAndProfileOfWindow(
                                   c.target.shell, &space.profile, &space.id)) {
      return std::nullopt;
    }
    return space;
  }
  // For a user's call an empty spaceId means the default Space, while an unknown one is an error.
  const IxoSpace* found = FindSpaceOrDefault(rows_.context().services, c.args.GetString("spaceId"));
  if (!found) return std::nullopt;
  space.id = found->id;
  space.profile = found->profileId;
  return space;
}

IxoVerbResult BookmarkVerbs::ListOfSpace(const IxoVerbContext& c) {
  const std::optional<RowSpace> space = SpaceOfCall(c);
  if (!space) return IxoVerbResult::ErrorNamed("unknown_space");
  base::DictValue data;
  data.Set("bookmarks", BookmarkTree(store(), space->profile, space->id, std::string(), 0));
  data.Set("spaceId", space->id);
  return IxoVerbResult::Ok(std::move(data));
}

IxoVerbResult BookmarkVerbs::AddByWindowId(const IxoVerbContext& c) {
  const int64_t window = ShellWindowOfCall(c);
  const bool folder = c.args.GetBool("folder", false);
  std::string title = c.args.GetString("title");
  std::string url = c.args.GetString("url");
  std::string guid;
  std::string profile;
  std::string space;
  if (rows_.windows().SpaceAndProfileOfWindow(window, &profile, &space)) {
    // Without a url the window's current page is bookmarked. The page title is taken only together
    // with its url and only when no title was given, so a given url never gets the title of
    // another page.
    if (!folder && url.empty()) {
      const WindowSnapshot* live =
          rows_.context().window_cache.Find(rows_.windows().EngineWindowOfShellOr(window));
      if (live) {
        url = live->url;
        if (title.empty()) title = live->title;
      }
    }
    std::string favicon;
    int32_t width = 0;
    int32_t height = 0;
    // The icon at hand belongs to the page on display, so it is attached only when the bookmark
    // has that same url.
    if (!folder && url == rows_.windows().LiveUrlOfWindow(window)) {
      favicon = rows_.windows().ActiveFaviconOfWindow(window, &width, &height);
    }
    guid = AddBookmarkRow(store(), profile, space, c.args.GetString("parentGuid"), title, url,
                          folder, favicon, width, height, 0);
    // An empty guid means that nothing was stored: the refresh is skipped and the reply becomes an
    // invalid_payload failure.
    if (!guid.empty()) Refresh();
  }
  base::DictValue data;
  data.Set("guid", guid);
  return IxoVerbResult::Make(!guid.empty(), std::move(data));
}

IxoVerbResult BookmarkVerbs::AddToSpace(const IxoVerbContext& c, bool folder) {
  const std::optional<RowSpace> space = SpaceOfCall(c);
  if (!space) return IxoVerbResult::ErrorNamed("unknown_space");
  std::string parent;
  if (const std::string* asked = c.args.FindString("parentGuid")) {
    const std::optional<LocalStoreTabRow> row = GetRow(store(), *asked);
    // The parent must exist, be a folder and lie in the resolved Space; otherwise the new row
    // would hang under a folder of another Space. Leaving parentGuid out adds at the top level.
    if (!row || row->kind != kItemFolder || row->spaceId != space->id) {
      return IxoVerbResult::ErrorNamed("unknown_folder");
    }
    parent = *asked;
  }
  const std::string url = folder ? std::string() : c.args.GetString("url");
  const std::string guid = AddBookmarkRow(store(), space->profile, space->id, parent,
                                          c.args.GetString("title"), url, folder, std::string(),
                                          0, 0, 0);
  if (guid.empty()) return IxoVerbResult::ErrorNamed("create_failed");
  // The row is created first and then moved, because the move needs its guid. A refused move does
  // not undo the creation, and the call still succeeds.
  if (const std::optional<int32_t> index = c.args.GetOptionalInt("index")) {
    (void)MoveRowToIndex(store(), guid, *index);
  }
  Refresh();
  base::DictValue data;
  data.Set("guid", guid);
  data.Set("spaceId", space->id);
  return IxoVerbResult::Ok(std::move(data));
}

// Serves both update and move. The kind check confines it to bookmarks and folders, so other rows
// in the same store are not changed through these verbs.
IxoVerbResult BookmarkVerbs::EditStoredRow(const IxoVerbContext& c, bool move) {
  const std::string guid = c.args.GetString("guid");
  const std::optional<LocalStoreTabRow> row = GetRow(store(), guid);
  if (!row || (row->kind != kItemBookmark && row->kind != kItemFolder)) {
    return IxoVerbResult::ErrorNamed("unknown_bookmark");
  }
  bool ok = true;
  if (move) {
    ok = MoveRowToFolder(store(), guid, c.args.GetString("parentGuid"),
                         c.args.GetInt("index", -1));
  } else {
    // Every field given is applied, even after an earlier one was refused.
    if (const std::string* title = c.args.FindString("title")) {
      ok = rows_.SetSavedRowTitle(guid, *title);
    }
    if (const std::string* icon = c.args.FindString("icon")) {
      // The earlier result comes last in the chain so that the setter runs even after a failure:
      // with the title refused and the icon accepted, true && false keeps ok false. The kind test
      // comes first, so a bookmark never reaches the icon setter.
      ok = row->kind == kItemFolder &&
           rows_.SetSavedRowIcon(guid, CanonicalFolderIcon(*icon)) && ok;
    }
    if (const std::string* layout = c.args.FindString("layout")) {
      // Only these two names reach the setter; any other text fails the call without touching the
      // stored layout.
      ok = (*layout == "horizontal" || *layout == "vertical") &&
           rows_.SetSavedRowLayout(guid, *layout) && ok;
    }
    if (const std::string* url = c.args.FindString("url")) {
      ok = SetRowUrl(store(), guid, *url) && ok;
    }
  }
  // Runs even when ok is false, since some of the fields may already have been applied.
  Refresh();
  base::DictValue data;
  data.Set("spaceId", row->spaceId);
  return IxoVerbResult::Make(ok, std::move(data));
}

}  // namespace

// Finds a Space by id, or the default one for an empty id. If the default id matches nothing, the
// first Space is used; a named id that matches nothing gives null, so a mistyped id never lands in
// another Space. The pointer leads into the manager's own list, so copy what is needed before that
// list can change.
const IxoSpace* FindSpaceOrDefault(IxoNeighbourServices& services, const std::string& space_id) {
  const IxoSpaceManager* manager = services.space_manager().manager();
  if (!manager) return nullptr;
  const std::string wanted =
      space_id.empty() ? services.space_manager().DefaultSpaceId() : space_id;
  for (const IxoSpace& space : manager->spaces) {
    if (space.id == wanted) return &space;
  }
  if (!space_id.empty() || manager->spaces.empty()) return nullptr;
  return &manager->spaces.front();
}

// One shared instance serves the five verbs.
void RegisterBookmarkVerbs(IxoControlDispatcher& dispatcher, IxoSavedRowsController& rows) {
  RegisterVerbMembers<BookmarkVerbs>(
      dispatcher, std::make_shared<BookmarkVerbs>(rows),
      {
          {"agentSpace.bookmarks.list", &BookmarkVerbs::List},
          {"agentSpace.bookmarks.add", &BookmarkVerbs::Add},
          {"agentSpace.bookmarks.addFolder", &BookmarkVerbs::AddFolder},
          {"agentSpace.bookmarks.update", &BookmarkVerbs::Update},
          {"agentSpace.bookmarks.move", &BookmarkVerbs::Move},
      });
}

}  // namespace ixo_client
