/*
 * Answers five control verbs over the local store's saved rows: four for pinned tabs and one that
 * moves a stored row. List and Add first turn the optional profileId into a profile and a Space
 * through the Space verbs, while the other three take a row's guid alone and check that it is
 * live. Adding, moving and changing a url go straight to the store, whereas titles and removal go
 * through the saved rows controller.
 */
#include "ixo_verbs_pinned_tabs.h"

#include <memory>
#include <optional>
#include <string>

#include "ixo_coordinator_context.h"
#include "ixo_local_store.h"
#include "ixo_saved_rows_controller.h"
#include "ixo_shell_table.h"
#include "ixo_tab_rows.h"
#include "ixo_verb_member_table.h"
#include "ixo_verb_registry.h"
#include "ixo_verbs_spaces.h"

namespace ixo_client {

namespace {

// Holds references only, so the controller and the Space verbs must outlive the handlers that
// share this instance.
class PinnedTabVerbs {
 public:
  PinnedTabVerbs(IxoSavedRowsController& rows, IxoSpaceVerbs& spaces)
      : rows_(rows), spaces_(spaces) {}

  IxoVerbResult List(const IxoVerbContext& c);
  IxoVerbResult Add(const IxoVerbContext& c);
  IxoVerbResult Update(const IxoVerbContext& c) { return EditPinnedTabRow(c, false); }
  IxoVerbResult Remove(const IxoVerbContext& c) { return EditPinnedTabRow(c, true); }
  IxoVerbResult Reorder(const IxoVerbContext& c);

 private:
  LocalStore& store() { return rows_.context().local_store; }
  // Notifies the shells of the whole table rather than one window, since these verbs address a
  // profile or a row and not a window.
  void Refresh() { NotifyCallbacks(rows_.context().shell_table.shells()); }
  IxoVerbResult EditPinnedTabRow(const IxoVerbContext& c, bool remove);

  IxoSavedRowsController& rows_;
  IxoSpaceVerbs& spaces_;
};

IxoVerbResult PinnedTabVerbs::List(const IxoVerbContext& c) {
  std::string profile;
  std::string space;
  if (!spaces_.ResolveProfileSpace(c.args.GetString("profileId"), &profile, &space)) {
    return IxoVerbResult::ErrorNamed("no_window");
  }
  base::ListValue list;
  for (const LocalStoreTabRow& row :
       ListPinnedRows(store(), profile, space, RowFaviconForm::kNone)) {
    base::DictValue item;
    item.Set("guid", row.id);
    item.Set("url", row.url);
    item.Set("title", row.title);
    item.Set("index", row.index);
    // A row stored without a profile is reported under the profile the list was resolved to.
    item.Set("profileId", row.profileId.empty() ? profile : row.profileId);
    list.Append(std::move(item));
  }
  base::DictValue data;
  data.Set("pinnedTabs", std::move(list));
  return IxoVerbResult::Ok(std::move(data));
}

IxoVerbResult PinnedTabVerbs::Add(const IxoVerbContext& c) {
  std::string profile;
  std::string space;
  if (!spaces_.ResolveProfileSpace(c.args.GetString("profileId"), &profile, &space)) {
    return IxoVerbResult::ErrorNamed("no_window");
  }
  const std::string guid = AddPinnedRow(store(), profile, space, c.args.GetString("title"),
                                        c.args.GetString("url"), std::string(), 0, 0);
  // An empty guid is the failure signal; at this point no move and no notification has happened.
  if (guid.empty()) return IxoVerbResult::ErrorNamed("create_failed");
  // The row exists before it is placed. The move's result is dropped, so a move that fails still
  // answers success and the pin stays where AddPinnedRow put it.
  if (const std::optional<int32_t> index = c.args.GetOptionalInt("index")) {
    (void)MoveRowToIndex(store(), guid, *index);
  }
  Refresh();
  // Read back because the stored row may name a profile of its own; with none, the resolved one is
  // answered.
  const std::optional<LocalStoreTabRow> row = GetRow(store(), guid);
  base::DictValue data;
  data.Set("guid", guid);
  data.Set("profileId", row && !row->profileId.empty() ? row->profileId : profile);
  return IxoVerbResult::Ok(std::move(data));
}

IxoVerbResult PinnedTabVerbs::EditPinnedTabRow(const IxoVerbContext& c, bool remove) {
  const std::string guid = c.args.GetString("guid");
  if (!RowIsLive(store(), guid)) return IxoVerbResult::ErrorNamed("unknown_pin");
  if (remove) {
    rows_.RemoveSavedRow(guid);
    return IxoVerbResult::Ok();
  }
  // Stays true when neither title nor url is given, so an update with only a guid succeeds.
  bool ok = true;
  if (const std::string* title = c.args.FindString("title")) {
    ok = rows_.SetSavedRowTitle(guid, *title);
  }
  if (const std::string* url = c.args.FindString("url")) {
    // SetRowUrl stands before the && so that the url is written even when the title failed. One
    // failure fails the answer, but the other change stays.
    ok = SetRowUrl(store(), guid, *url) && ok;
  }
  Refresh();
  return IxoVerbResult::Make(ok);
}

IxoVerbResult PinnedTabVerbs::Reorder(const IxoVerbContext& c) {
  const std::string guid = c.args.GetString("guid");
  // The default of -1 makes a missing index fail the check below, while 0 passes it.
  const int32_t index = c.args.GetInt("index", -1);
  const bool ok = index >= 0 && !guid.empty() && RowIsLive(store(), guid);
  if (ok && MoveRowToIndex(store(), guid, index)) Refresh();
  // A move that changes nothing still succeeds.
  return IxoVerbResult::Make(ok);
}

}  // namespace

void RegisterPinnedTabVerbs(IxoControlDispatcher& dispatcher, IxoSavedRowsController& rows,
                            IxoSpaceVerbs& spaces) {
  RegisterVerbMembers<PinnedTabVerbs>(
      dispatcher, std::make_shared<PinnedTabVerbs>(rows, spaces),
      {
          {"agentSpace.pinnedTabs.list", &PinnedTabVerbs::List},
          {"agentSpace.pinnedTabs.add", &PinnedTabVerbs::Add},
          {"agentSpace.pinnedTabs.update", &PinnedTabVerbs::Update},
          {"agentSpace.pinnedTabs.remove", &PinnedTabVerbs::Remove},
          {"agentSpace.rows.reorder", &PinnedTabVerbs::Reorder},
      });
}

}  // namespace ixo_client
