// The Arc migration's landing: Spaces and their bookmarks, then the
// favourites as pinned tabs, each under its stable id, so a repeated run adds
// only what is missing and never brings back what the user removed.
#include "ixo_arc_migration.h"

#include <algorithm>
#include <optional>
#include <utility>

#include "ixo_local_store.h"
#include "ixo_logging.h"
#include "ixo_tab_rows.h"
#include "ixo_theme.h"

namespace ixo_client {
namespace {

// The layout holds when the store took it or already had it.
bool ApplyLayout(LocalStore& store, const std::string& rowId, const std::string& layout) {
  if (layout.empty() || SetRowLayout(store, rowId, layout)) return true;
  const std::optional<LocalStoreTabRow> row = GetRow(store, rowId);
  return row && row->layout == layout;
}

// A row that cannot be found counts as having no second pane.
bool HasSecondPane(LocalStore& store, const std::string& rowId) {
  const std::optional<LocalStoreTabRow> row = GetRow(store, rowId);
  return row && !row->secondaryUrl.empty();
}

}  // namespace

// Gives the row its second page and layout. Folders and single-page nodes succeed untouched, so
// callers need not test for them. False means the split is incomplete, and callers then leave the
// node out of the landed set.
bool ApplyNodeSplit(LocalStore& store, const std::string& rowId, const ImportNode& node,
                    const std::string& secondId) {
  if (node.isFolder || node.secondUrl.empty()) return true;
  if (!MakeSplitRow(store, rowId, node.secondUrl, node.secondTitle, /*secondFavicon=*/"", 0, 0,
                    secondId)) {
    return false;
  }
  return ApplyLayout(store, rowId, node.splitLayout);
}

// Takes each Space through creation or reuse, then its bookmarks, saving the journal after both
// steps. The returned ids are those of Spaces whose final save succeeded; a failed save ends the
// loop, leaving later Spaces for another run.
std::vector<std::string> IxoArcMigration::LandSpaces() {
  std::vector<std::string> landed;
  LocalStore* store = delegate_.ArcMigrationLocalStore();
  IxoArcJournalProfile& entry = E();
  for (const ArcSpace& space : P().spaces) {
    SpaceReport report;
    report.name = space.name;
    report.arcSpaceId = space.id;
    report.bookmarks = CountImportTabs(space.root);
    // Indexing creates a blank record for a Space not seen before; its empty target reads as never
    // created.
    IxoArcJournalSpace& journaled = entry.spaces[space.id];
    const std::string sid = StableMigrationId(SpaceNamespace(current_.target), space.id);
    if (delegate_.ArcMigrationSpaceExists(sid, current_.target)) {
      ++report_.spacesReused;
    } else if (journaled.target == sid) {
      // An earlier run made it and the user has deleted it since.
      report.removedByUser = true;
      ++report_.removedSince;
      current_.spaces.push_back(std::move(report));
      continue;
    } else {
      COLORREF colour = 0;
      // An empty or unparseable colour gives an empty theme id, and the Space is still created.
      const std::string theme =
          !space.color.empty() && ParseHexColor(space.color, &colour) ? NearestThemeId(colour) : "";
      if (!delegate_.ArcMigrationCreateSpace(sid, space.name, current_.target,
                                             ArcSpaceIconRef(space), theme)) {
        LOG(WARNING) << "[ArcMigration] a Space was not created";
        // The journal's target is not set on this path, so the next run tries to create the Space
        // again.
        Problem();
        current_.spaces.push_back(std::move(report));
        continue;
      }
      ++report_.spacesCreated;
    }
    report.spaceId = sid;
    // Recorded before any bookmark lands, so that if the run stops here and the user deletes the
    // Space, the next run sees a removal. If the run stops before this save, the existence check
    // finds the Space and reuses it.
    journaled.target = sid;
    if (!SaveJournal()) {
      current_.spaces.push_back(std::move(report));
      return landed;
    }
    if (report_.firstSpaceId.empty()) {
      report_.firstSpaceId = sid;
      report_.firstSpaceName = space.name;
    }
    // Kept apart from the journal's set until the batch has ended, because LandBookmarkNode needs
    // that set to mean earlier runs only.
    std::set<std::string> landedNow;
    LandCounters counters;
    if (store) {
      // One transaction for the whole Space: a large sidebar would otherwise
      // cost one commit per row.
      LocalStore::Batch batch(*store);
      for (const ImportNode& node : space.root.children) {
        LandBookmarkNode(*store, current_.target, sid, /*parentId=*/"", node, journaled.landed,
                         &landedNow, &counters);
      }
      if (!batch.End()) {
        // Nothing of the batch reached the file: record none of it, so the
        // next run lands it again.
        counters.notWritten += counters.written;
        counters.written = 0;
        landedNow.clear();
      }
    } else {
      for (const ImportNode& node : space.root.children) {
        // At least one per top-level node, so an empty folder still shows up as not written.
        counters.notWritten += std::max(1, CountImportTabs(node));
      }
    }
    report_.alreadyPresent += counters.alreadyPresent;
    report_.removedSince += counters.removedSince;
    if (counters.notWritten > 0) Problem();
    report.bookmarksWritten = counters.written;
    report.bookmarksNotWritten = counters.notWritten;
    journaled.landed.insert(landedNow.begin(), landedNow.end());
    current_.spaces.push_back(std::move(report));
    if (!SaveJournal()) return landed;
    landed.push_back(sid);
  }
  return landed;
}

// Lands one node and what lies under it. A live row is kept and its children visited; a row landed
// earlier but no longer live was removed by the user, so its whole subtree is skipped; anything
// else is created. The order matters: testing the journal first would treat surviving rows as
// removed.
void IxoArcMigration::LandBookmarkNode(LocalStore& store, const std::string& profileId,
                                       const std::string& spaceId, const std::string& parentId,
                                       const ImportNode& node,
                                       const std::set<std::string>& landedBefore,
                                       std::set<std::string>* landedNow, LandCounters* counters) {
  if (!node.isFolder && node.url.empty()) return;
  const std::string rowId =
      node.id.empty() ? std::string() : StableMigrationId(BookmarkNamespace(spaceId), node.id);
  const bool before = !node.id.empty() && landedBefore.count(node.id) > 0;
  // What the node counts for when its subtree is given up: a folder holding 5 tabs counts 5, an
  // empty one 1.
  const int32_t weight = node.isFolder ? std::max(1, CountImportTabs(node)) : 1;
  auto landChildren = [&](const std::string& parent) {
    for (const ImportNode& child : node.children) {
      LandBookmarkNode(store, profileId, spaceId, parent, child, landedBefore, landedNow,
                       counters);
    }
  };
  if (!rowId.empty() && RowIsLive(store, rowId)) {
    if (!node.isFolder) ++counters->alreadyPresent;
    // A live row missing from the journal comes from a run that stopped before recording it, so
    // its split may still be due. For a recorded row the split is left alone, which respects a
    // user who has undone it.
    if (!before && !HasSecondPane(store, rowId) && !ApplyNodeSplit(store, rowId, node, "")) {
      ++counters->notWritten;
      return;
    }
    landedNow->insert(node.id);
    landChildren(rowId);
    return;
  }
  if (before) {
    counters->removedSince += weight;
    return;
  }
  const std::string title = !node.title.empty() ? node.title : node.isFolder ? "Untitled" : node.url;
  const std::string made =
      AddBookmarkRow(store, profileId, spaceId, parentId, title, node.isFolder ? "" : node.url,
                     node.isFolder, /*favicon=*/"", 0, 0, kRowSourceArcImport, rowId);
  if (made.empty()) {
    counters->notWritten += weight;
    return;
  }
  // Returning before the node is recorded sends the next run through the live-row branch above. No
  // children are lost, since this cannot fail for a folder.
  if (!ApplyNodeSplit(store, made, node, "")) {
    ++counters->notWritten;
    return;
  }
  // A folder with children is not counted, because its tabs count themselves; an empty folder
  // counts as one.
  if (!node.isFolder || node.children.empty()) ++counters->written;
  if (!rowId.empty()) {
    landedNow->insert(node.id);
    landChildren(rowId);
  } else {
    // Without an id of its own the node cannot be recorded, and its children hang on the id the
    // store returned.
    landChildren(made);
  }
}

void IxoArcMigration::LandPins(const std::vector<std::string>& spaces, std::function<void()> then) {
  if (P().favorites.empty()) {
    then();
    return;
  }
  if (spaces.empty()) {
    // Favourites with nowhere to go are a problem, unless the user removed
    // every Space they would have gone to.
    const bool anyKept = std::any_of(current_.spaces.begin(), current_.spaces.end(),
                                     [](const SpaceReport& s) { return !s.removedByUser; });
    // The empty list is tested separately because any_of is false for it, which would look as if
    // the user had removed everything.
    if (current_.spaces.empty() || anyKept) Problem();
    then();
    return;
  }
  const std::string scope = PinnedScopeName(static_cast<PinnedScope>(pinScope_));
  IxoArcJournalProfile& entry = E();
  if (!entry.pinScope.empty()) {
    // The scope goes into the namespaces that row ids and landed sets are built from, so pins
    // written under another scope would not match the earlier ones. With "space" recorded and
    // "app" chosen now, nothing is pinned and the report says why.
    if (entry.pinScope == scope) {
      WritePins(spaces);
    } else {
      report_.pinScopeChanged = true;
    }
    then();
    return;
  }
  entry.pinScope = scope;
  // The scope goes through a journal save ahead of the pins, so a later run can tell which scope
  // they belong to. The list of Spaces is captured by value because the continuation may run after
  // the caller's list is gone.
  SaveJournalThen([this, spaces, then = std::move(then)] {
    WritePins(spaces);
    then();
  });
}

void IxoArcMigration::WritePins(const std::vector<std::string>& spaces) {
  std::vector<std::string> targets = spaces;
  // Scope 0 pins the favourites in every listed Space; any other scope pins them once, through the
  // first. With 3 Spaces and 4 favourites that plans 12 pins or 4.
  if (pinScope_ != 0) targets = {spaces.empty() ? std::string() : spaces.front()};
  const IxoArcProfilePlan& plan = P();
  current_.pinsPlanned = static_cast<int32_t>(targets.size() * plan.favorites.size());
  LocalStore* store = delegate_.ArcMigrationLocalStore();
  IxoArcJournalProfile& entry = E();
  for (const std::string& target : targets) {
    const std::string nsA = PinNamespace(pinScope_, current_.target, target, plan.arcProfile, false);
    // The second pane shares the favourite's id with the first, so it needs a namespace of its own
    // to get a different row id.
    const std::string nsB = PinNamespace(pinScope_, current_.target, target, plan.arcProfile, true);
    std::set<std::string>& landed = entry.pins[nsA];
    // The reference above edits the journal in place, so this copy is what a failed batch is
    // rolled back to.
    const std::set<std::string> landedBefore = landed;
    const int32_t writtenBefore = current_.pinsWritten;
    int32_t failures = 0;
    std::optional<LocalStore::Batch> batch;
    if (store) batch.emplace(*store);
    for (const ImportNode& favourite : plan.favorites) {
      if (!store) {
        ++failures;
        continue;
      }
      const bool hasId = !favourite.id.empty();
      const std::string rowA = hasId ? StableMigrationId(nsA, favourite.id) : std::string();
      const std::string rowB = hasId ? StableMigrationId(nsB, favourite.id) : std::string();
      const bool before = hasId && landed.count(favourite.id) > 0;
      if (hasId && RowIsLive(*store, rowA)) {
        ++report_.alreadyPresent;
        if (!before) {
          // As with bookmarks, a split is completed only on a live row the journal does not yet
          // know.
          if (HasSecondPane(*store, rowA) || ApplyNodeSplit(*store, rowA, favourite, rowB)) {
            landed.insert(favourite.id);
          } else {
            ++failures;
          }
        }
        continue;
      }
      if (before) {
        ++report_.removedSince;  // unpinned by the user; not pinned again
        continue;
      }
      const std::string title = favourite.title.empty() ? favourite.url : favourite.title;
      const std::string made = AddPinnedRow(*store, current_.target, target, title, favourite.url,
                                            /*favicon=*/"", 0, 0, rowA);
      if (made.empty()) {
        ++failures;
        continue;
      }
      ++current_.pinsWritten;
      if (!favourite.isFolder && !favourite.secondUrl.empty()) {
        if (!MakeSplitRow(*store, made, favourite.secondUrl, favourite.secondTitle, "", 0, 0,
                          rowB) ||
            !ApplyLayout(*store, made, favourite.splitLayout)) {
          ++failures;
          continue;
        }
      }
      if (hasId) landed.insert(favourite.id);
    }
    if (batch && !batch->End()) {
      // If the count stood at 4 before this target and is 10 now, 6 more become failures and the
      // count returns to 4. Restoring the landed set makes the next run try those pins again.
      failures += current_.pinsWritten - writtenBefore;
      current_.pinsWritten = writtenBefore;
      landed = landedBefore;
    }
    current_.pinsNotWritten += failures;
    if (failures > 0) Problem();
    // Saved after each target; when a save fails, the remaining targets are left for a later run.
    if (!SaveJournal()) return;
  }
}

}  // namespace ixo_client
