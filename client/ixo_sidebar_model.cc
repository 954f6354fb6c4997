/*
 * Combines the engine's tab records, the stored sidebar items and the tab groups into one
 * SidebarModel, working purely from its input. CollectTabs orders and indexes the tabs into
 * TabFacts, and BindItem uses those indexes to match items with open tabs. The tabs that items
 * claim are recorded in tabOwners, which must be complete before BuildTabTree runs, because it
 * lists the tabs without an owner. The active tab is settled first, since bindings, tree entries
 * and the final activeKey are compared with it. TabFacts and the item maps hold pointers into the
 * input, which must stay unchanged during the build.
 */
#include "ixo_sidebar_model.h"

#include <algorithm>
#include <set>
#include <tuple>

namespace ixo_client {
namespace {

bool Contains(const std::vector<int>& list, int value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

// Returns the first nonzero kind in the order of the tab list, so for a split the earlier pane
// decides. A recorded kind of 0 is passed over like a missing one.
int FirstSurfaceKind(const std::map<int, int>& kinds, const std::vector<int>& tabs) {
  for (int tab : tabs) {
    auto it = kinds.find(tab);
    if (it != kinds.end() && it->second != 0) return it->second;
  }
  return 0;
}

// Everything the walk over the engine's tabs learns, shared by the steps.
struct TabFacts {
  // Sorted by index with one record per tab id. Surface tabs are still in here, so a walk over it
  // has to skip them itself.
  std::vector<const SidebarTabRecord*> ordered;
  std::map<int, const SidebarTabRecord*> ordinary;
  // When several tabs name the same item, the one with the lowest index is kept, because emplace
  // doesn't replace an entry.
  std::map<std::string, const SidebarTabRecord*> boundByMember;
  // usableSplitOf points at these vectors, so they must not change after that map is filled.
  std::map<std::string, std::vector<int>> splitMembers;
  // Members of usable splits: their whole member list.
  std::map<int, const std::vector<int>*> usableSplitOf;
  // Filled for usable splits of exactly two tabs; larger ones have no single partner.
  std::map<int, int> partner;
};

// Records without a positive tab id or with a negative index are left out. The rest are sorted
// before duplicates are removed, so the lowest index wins for a repeated id, and input order
// decides between equal indexes.
void CollectTabs(const SidebarModelInput& input, TabFacts* facts, SidebarModel* model) {
  std::vector<const SidebarTabRecord*> usable;
  for (const SidebarTabRecord& tab : input.tabs) {
    if (tab.tabId > 0 && tab.index >= 0) usable.push_back(&tab);
  }
  std::stable_sort(usable.begin(), usable.end(),
                   [](const SidebarTabRecord* a, const SidebarTabRecord* b) {
                     return a->index < b->index;
                   });
  std::set<int> seen;
  for (const SidebarTabRecord* tab : usable) {
    if (seen.insert(tab->tabId).second) facts->ordered.push_back(tab);
  }

  int activeOrigin = 0;
  bool surfaceActive = false;
  for (const SidebarTabRecord* tab : facts->ordered) {
    if (tab->surfaceRole != 0) {
      if (tab->active) {
        surfaceActive = true;
        activeOrigin = tab->originTabId;
      }
      continue;
    }
    facts->ordinary.emplace(tab->tabId, tab);
    model->tabIndexes.emplace(tab->tabId, tab->index);
    if (!tab->boundItemId.empty()) facts->boundByMember.emplace(tab->boundItemId, tab);
    if (!tab->splitId.empty()) facts->splitMembers[tab->splitId].push_back(tab->tabId);
    if (tab->active) model->activeTabId = tab->tabId;
  }
  // An active surface passes its activity to the tab it came from. If that tab isn't an ordinary
  // one, the active id found in the walk above stays, or remains unset.
  if (surfaceActive && facts->ordinary.count(activeOrigin)) model->activeTabId = activeOrigin;

  for (const auto& [splitId, members] : facts->splitMembers) {
    // A split is usable with two to four members that all share a group. Otherwise its tabs get no
    // entry in usableSplitOf and appear singly in the tree, although their records keep the split
    // id.
    if (members.size() < 2 || members.size() > 4) continue;
    const std::string& group = facts->ordinary.at(members[0])->groupId;
    bool sameGroup = std::all_of(members.begin(), members.end(), [&](int member) {
      return facts->ordinary.at(member)->groupId == group;
    });
    if (!sameGroup) continue;
    for (int member : members) facts->usableSplitOf[member] = &members;
    if (members.size() == 2) {
      facts->partner[members[0]] = members[1];
      facts->partner[members[1]] = members[0];
    }
  }
}

const SidebarTabRecord* BoundTab(const TabFacts& facts, const std::string& memberId) {
  auto it = facts.boundByMember.find(memberId);
  return it == facts.boundByMember.end() ? nullptr : it->second;
}

// A pane's tab as loose panes show it: only when it is in no engine split.
int LooseTab(const SidebarTabRecord* tab) {
  return tab && tab->splitId.empty() ? tab->tabId : 0;
}

// Decides how a stored item relates to open tabs. A single item binds to its tab when that tab is
// in no split. A split item becomes an engine split if its panes and one usable split match
// exactly; failing that, it holds whichever pane tabs are loose, and kBindingNone if there are
// none.
SidebarItemBinding BindItem(const SidebarItemStub& item, const TabFacts& facts) {
  SidebarItemBinding binding;
  const SidebarTabRecord* first = BoundTab(facts, item.id);
  if (!item.isSplit) {
    if (first && first->splitId.empty()) {
      binding.bindingKind = kBindingTab;
      binding.tabA = first->tabId;
    }
    return binding;
  }
  std::vector<const SidebarTabRecord*> panes = {first,
                                                BoundTab(facts, SplitMemberIdAt(item.id, 1))};
  if (item.extraPaneCount >= 1) {
    // Counts above two extra panes are cut to two, which keeps an item within the four members a
    // usable split can have.
    for (int extra = 0; extra < std::min(item.extraPaneCount, 2); ++extra) {
      panes.push_back(BoundTab(facts, SplitMemberIdAt(item.id, 2 + extra)));
    }
  }
  bool engineSplit = false;
  if (item.extraPaneCount < 1) {
    if (first && panes[1]) {
      auto it = facts.partner.find(first->tabId);
      engineSplit = it != facts.partner.end() && it->second == panes[1]->tabId;
    }
  } else if (first) {
    auto members = facts.usableSplitOf.find(first->tabId);
    // Larger splits must agree in size as well as membership. A three-pane item whose tabs belong
    // to a split of four doesn't match, because the fourth tab would be lost from view.
    engineSplit = members != facts.usableSplitOf.end() &&
                  members->second->size() == panes.size() &&
                  std::all_of(panes.begin(), panes.end(), [&](const SidebarTabRecord* pane) {
                    return pane && pane->splitId == first->splitId;
                  });
  }
  if (engineSplit) {
    binding.bindingKind = kBindingEngineSplit;
    binding.splitId = first->splitId;
    // Tab ids follow the item's pane order, not the engine's, so stored titles and icons stay with
    // the right panes.
    binding.tabA = panes[0]->tabId;
    binding.tabB = panes[1]->tabId;
    for (size_t i = 2; i < panes.size(); ++i) binding.moreTabs.push_back(panes[i]->tabId);
    return binding;
  }
  // A pane without a loose tab yields 0 and keeps its place, so later panes aren't shifted.
  binding.tabA = LooseTab(panes[0]);
  binding.tabB = LooseTab(panes[1]);
  for (size_t i = 2; i < panes.size(); ++i) binding.moreTabs.push_back(LooseTab(panes[i]));
  binding.bindingKind = binding.TabIds().empty() ? kBindingNone : kBindingLoosePanes;
  return binding;
}

// The id breaks ties between equal positions, so the order doesn't depend on how the items
// arrived.
bool SortsBefore(const SidebarItemStub* a, const SidebarItemStub* b) {
  return std::tie(a->position, a->id) < std::tie(b->position, b->id);
}

// Flattens the folder tree into display order, appending to two parallel lists: item i has depth
// i. Pinned items are left out. The caller owns both lists and the item map, which must outlive
// the walk.
class BookmarkTreeWalk {
 public:
  BookmarkTreeWalk(const std::map<std::string, const SidebarItemStub*>& items,
                   std::vector<const SidebarItemStub*>* out, std::vector<int>* depths)
      : out_(out), depths_(depths) {
    for (const auto& [id, item] : items) {
      if (item->itemKind == kSidebarItemPinned) continue;
      children_[item->parentId].push_back(item);
      byId_.push_back(item);
    }
    for (auto& [parent, list] : children_) std::sort(list.begin(), list.end(), SortsBefore);
  }

  // Starts from the items without a parent. What is left has a missing parent or sits in a loop,
  // and is emitted from depth 0 so that it doesn't vanish. If folders a and b are each other's
  // parent, the second part gives a at 0 and b at 1, then finds a already emitted and stops.
  void Run() {
    WalkChildren("", 0);
    for (const SidebarItemStub* item : byId_) {
      if (emitted_.count(item->id)) continue;
      Emit(item, 0);
      if (item->itemKind == kSidebarItemFolder) WalkChildren(item->id, 1);
    }
  }

 private:
  void Emit(const SidebarItemStub* item, int depth) {
    emitted_.insert(item->id);
    out_->push_back(item);
    depths_->push_back(depth);
  }
  // Depth first with a stack of its own: folders can nest thousands deep.
  void WalkChildren(const std::string& parent, int depth) {
    struct Frame {
      const std::vector<const SidebarItemStub*>* children;
      size_t next;
      int depth;
    };
    std::vector<Frame> stack;
    auto push = [&](const std::string& id, int d) {
      auto it = children_.find(id);
      if (it != children_.end()) stack.push_back(Frame{&it->second, 0, d});
    };
    push(parent, depth);
    while (!stack.empty()) {
      Frame& frame = stack.back();
      if (frame.next >= frame.children->size()) {
        stack.pop_back();
        continue;
      }
      // The position is advanced before the child's own children are pushed, so the walk resumes
      // at the next sibling. The frame reference must not be used after that push, which can
      // reallocate the stack.
      const SidebarItemStub* child = (*frame.children)[frame.next++];
      if (emitted_.count(child->id)) continue;
      const int d = frame.depth;
      Emit(child, d);
      if (child->itemKind == kSidebarItemFolder) push(child->id, d + 1);
    }
  }

  // Children by parent id, sorted by position. An empty key holds the top level; a key may also
  // name a parent that doesn't exist.
  std::map<std::string, std::vector<const SidebarItemStub*>> children_;
  std::vector<const SidebarItemStub*> byId_;
  // Ensures that an item is emitted once, which is also what ends the walk when folders form a
  // loop.
  std::set<std::string> emitted_;
  std::vector<const SidebarItemStub*>* out_;
  std::vector<int>* depths_;
};

// An item without an entry in bindings, such as a folder or one that lost its tab to another item,
// keeps a default binding. The surface kind is derived from the binding's tabs and so has to come
// after it.
SidebarModelRow MakeRow(const SidebarItemStub& item, int depth,
                        const std::map<std::string, SidebarItemBinding>& bindings,
                        const std::map<int, int>& surfaceKinds) {
  SidebarModelRow row;
  row.key = item.itemKind == kSidebarItemFolder ? SidebarItemKey::Folder(item.id)
                                                : SidebarItemKey::Cell(item.id);
  row.guid = item.id;
  row.itemKind = item.itemKind;
  row.parentGuid = item.parentId;
  row.depth = depth;
  row.isSplit = item.isSplit;
  row.extraPaneCount = item.isSplit ? item.extraPaneCount : 0;
  auto it = bindings.find(item.id);
  if (it != bindings.end()) row.binding = it->second;
  row.surfaceKind = FirstSurfaceKind(surfaceKinds, row.binding.TabIds());
  return row;
}

// Lists the ordinary tabs that no item owns, in index order, so tabOwners and activeTabId must be
// final. A group header is added at the group's first such tab; a group whose tabs all have owners
// gets none.
void BuildTabTree(const SidebarModelInput& input, const TabFacts& facts, SidebarModel* model) {
  std::map<std::string, bool> groups;
  for (const SidebarGroupRecord& group : input.groups) {
    if (!group.groupId.empty()) groups.emplace(group.groupId, group.collapsed);
  }
  std::map<std::string, size_t> headerAt;
  std::set<int> placed;
  for (const SidebarTabRecord* tab : facts.ordered) {
    if (tab->surfaceRole != 0 || model->tabOwners.count(tab->tabId) ||
        placed.count(tab->tabId)) {
      continue;
    }
    auto group = groups.find(tab->groupId);
    const bool grouped = group != groups.end();
    if (grouped && !headerAt.count(tab->groupId)) {
      SidebarTreeEntry header;
      header.key = SidebarItemKey::Group(tab->groupId);
      header.entryKind = kTreeGroupHeader;
      header.groupId = tab->groupId;
      header.collapsed = group->second;
      // The header is remembered by index, because a pointer into treeEntries would become invalid
      // as the vector grows.
      headerAt[tab->groupId] = model->treeEntries.size();
      model->treeEntries.push_back(std::move(header));
    }
    SidebarTreeEntry entry;
    auto split = facts.usableSplitOf.find(tab->tabId);
    bool asSplit = split != facts.usableSplitOf.end();
    if (asSplit) {
      // A split is shown as one entry if none of its other members has been owned or placed.
      // Otherwise this tab becomes a plain entry, so that no tab appears twice.
      for (int member : *split->second) {
        if (member != tab->tabId && (model->tabOwners.count(member) || placed.count(member))) {
          asSplit = false;
        }
      }
    }
    if (asSplit) {
      const std::vector<int>& members = *split->second;
      entry.key = {SidebarItemKind::kSplit, tab->splitId};
      entry.entryKind = kTreeSplit;
      entry.tabA = members[0];
      entry.tabB = members[1];
      entry.moreTabs.assign(members.begin() + 2, members.end());
      // Marks the other members as done, so the outer loop skips them when it reaches their own
      // records.
      placed.insert(members.begin(), members.end());
    } else {
      entry.key = SidebarItemKey::Tab(tab->tabId);
      entry.entryKind = kTreeTab;
      entry.tabA = tab->tabId;
    }
    if (grouped) {
      entry.groupId = tab->groupId;
      // Tabs of a collapsed group still get entries, with this flag set; leaving them out is up to
      // the layout.
      entry.inCollapsedGroup = group->second;
    }
    const std::vector<int> ids = entry.TabIds();
    entry.containsActive = model->activeTabId != 0 && Contains(ids, model->activeTabId);
    entry.surfaceKind = FirstSurfaceKind(input.surfaceKinds, ids);
    if (entry.containsActive && grouped) {
      model->treeEntries[headerAt[tab->groupId]].groupContainsActive = true;
    }
    placed.insert(tab->tabId);
    model->treeEntries.push_back(std::move(entry));
  }
}

}  // namespace

// Lists the open tabs without zeros or repeats, so the result doesn't show which pane a tab is in.
// With tabA 5, tabB 0 and moreTabs 5 and 9 it returns 5 and 9.
std::vector<int> SidebarItemBinding::TabIds() const {
  std::vector<int> ids;
  if (tabA != 0) ids.push_back(tabA);
  if (tabB != 0 && tabB != tabA) ids.push_back(tabB);
  for (int tab : moreTabs) {
    if (tab != 0 && !Contains(ids, tab)) ids.push_back(tab);
  }
  return ids;
}

std::vector<int> SidebarTreeEntry::TabIds() const {
  std::vector<int> ids;
  if (tabA != 0) ids.push_back(tabA);
  if (tabB != 0) ids.push_back(tabB);
  ids.insert(ids.end(), moreTabs.begin(), moreTabs.end());
  return ids;
}

// Searches the pinned rows before the bookmarks and returns null if neither has the guid. The
// pointer leads into the model and lasts until that row vector changes.
const SidebarModelRow* SidebarModel::FindRowByGuid(const std::string& guid) const {
  for (const SidebarModelRow& row : pinnedRows) {
    if (row.guid == guid) return &row;
  }
  for (const SidebarModelRow& row : bookmarkRows) {
    if (row.guid == guid) return &row;
  }
  return nullptr;
}

SidebarModel BuildSidebarModel(const SidebarModelInput& input) {
  SidebarModel model;
  TabFacts facts;
  CollectTabs(input, &facts, &model);

  std::map<std::string, const SidebarItemStub*> items;
  // A private space takes no stored items, so nothing is owned and its ordinary tabs all go to the
  // tree.
  if (!input.privateSpace) {
    for (const SidebarItemStub& item : input.items) {
      if (!item.id.empty()) items.emplace(item.id, &item);
    }
  }

  std::map<std::string, SidebarItemBinding> bindings;
  std::set<int> claimed;
  for (const auto& [id, item] : items) {
    if (item->itemKind == kSidebarItemFolder) continue;
    SidebarItemBinding binding = BindItem(*item, facts);
    const std::vector<int> ids = binding.TabIds();
    // Items are visited in id order and the first to claim a tab keeps it. A later item that
    // shares even one tab loses its whole binding: if a holds tab 5, an item b with tabs 5 and 6
    // stays unbound and 6 remains free.
    if (std::any_of(ids.begin(), ids.end(), [&](int tab) { return claimed.count(tab) > 0; })) {
      continue;
    }
    claimed.insert(ids.begin(), ids.end());
    binding.containsActive = model.activeTabId != 0 && Contains(ids, model.activeTabId);
    bindings.emplace(id, std::move(binding));
  }

  for (const auto& [id, binding] : bindings) {
    // With pinnedOnlyClaims a bookmark keeps its binding and still shows as open, but doesn't own
    // the tab, which therefore also appears in the tab tree.
    if (input.pinnedOnlyClaims && items.at(id)->itemKind != kSidebarItemPinned) continue;
    for (int tab : binding.TabIds()) model.tabOwners.emplace(tab, SidebarItemKey::Cell(id));
  }

  std::vector<const SidebarItemStub*> pinned;
  for (const auto& [id, item] : items) {
    if (item->itemKind == kSidebarItemPinned) pinned.push_back(item);
  }
  std::sort(pinned.begin(), pinned.end(), SortsBefore);
  for (const SidebarItemStub* item : pinned) {
    model.pinnedRows.push_back(MakeRow(*item, 0, bindings, input.surfaceKinds));
  }

  std::vector<const SidebarItemStub*> tree;
  std::vector<int> depths;
  BookmarkTreeWalk(items, &tree, &depths).Run();
  for (size_t i = 0; i < tree.size(); ++i) {
    model.bookmarkRows.push_back(MakeRow(*tree[i], depths[i], bindings, input.surfaceKinds));
  }

  for (size_t i = 0; i < model.bookmarkRows.size(); ++i) {
    if (!model.bookmarkRows[i].binding.containsActive) continue;
    std::set<std::string> met;
    std::string parent = model.bookmarkRows[i].parentGuid;
    // Marks the folders above an active bookmark, so that a closed folder can show it holds the
    // active tab. The set of visited ids ends the climb if the parents form a loop.
    while (!parent.empty() && items.count(parent) && met.insert(parent).second) {
      for (SidebarModelRow& above : model.bookmarkRows) {
        if (above.guid == parent) above.descendantActive = true;
      }
      parent = items.at(parent)->parentId;
    }
  }

  BuildTabTree(input, facts, &model);

  // An owning cell takes precedence; otherwise the key is that of the tree entry containing the
  // tab. With no active tab, activeKey keeps its default.
  if (model.activeTabId != 0) {
    auto owner = model.tabOwners.find(model.activeTabId);
    if (owner != model.tabOwners.end()) {
      model.activeKey = owner->second;
    } else {
      for (const SidebarTreeEntry& entry : model.treeEntries) {
        if (entry.containsActive) {
          model.activeKey = entry.key;
          break;
        }
      }
    }
  }
  return model;
}

}  // namespace ixo_client
