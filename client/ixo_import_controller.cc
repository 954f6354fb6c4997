/*
 * Brings data from elsewhere into the client: it ties the import window and the Arc migration to
 * the session's life, and moves guest data into an account at sign-in. The hand-over has two
 * halves around the account switch: Begin closes the store and moves the data, and End uses the id
 * mapping kept in between to rebind open tabs, then removes the guest directory.
 */
#include "ixo_import_controller.h"

#include <utility>

#include "ixo_engine_window_cache.h"
#include "ixo_i18n.h"
#include "ixo_local_store.h"
#include "ixo_logging.h"
#include "ixo_neighbour_services.h"
#include "ixo_saved_rows_controller.h"
#include "ixo_split_member_id.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

using ixo_framework::TabId;
using ixo_framework::WindowId;

namespace {

constexpr char kGuestAccountId[] = "default-account-id";

}  // namespace

// import_ and own_migration_ both receive this object while it is still being built, so the
// references they may reach through it have to stay declared ahead of them.
IxoImportController::IxoImportController(IxoImportControllerHost& host,
                                         IxoWindowsController& windows,
                                         IxoWindowHostingController& window_hosting,
                                         IxoSavedRowsController& saved_rows)
    : host_(host),
      windows_(windows),
      window_hosting_(window_hosting),
      saved_rows_(saved_rows),
      own_migration_(std::make_unique<IxoCoordinatorArcMigration>(*this)) {}

IxoImportController::~IxoImportController() = default;

void IxoImportController::BindMigration() {
  host_.services().BindArcMigration(own_migration_.get());
}

// Unbinding comes first, because the services hold a plain pointer that must not outlive the
// object freed on the next line.
void IxoImportController::ShutDownMigration() {
  host_.services().BindArcMigration(nullptr);
  own_migration_.reset();
}

IxoArcMigrationAccess& IxoImportController::migration() { return host_.services().arc_migration(); }

// Compares addresses, so it answers null both after the shutdown and while the services answer
// with another migration.
IxoCoordinatorArcMigration* IxoImportController::attached_migration() const {
  IxoCoordinatorArcMigration* own = own_migration_.get();
  return own && &host_.services().arc_migration() == own ? own : nullptr;
}

void IxoImportController::CloseForQuit() { import_.CloseWindow(); }

void IxoImportController::EndWithSession() {
  import_.EndWithSession();
  migration().CloseMigrationWindow();
}

// Results of an earlier hand-over are cleared before any early return, so End never acts on an old
// mapping. Only a switch from the guest id to a different account moves data.
void IxoImportController::BeginGuestHandOver(const std::string& account_id) {
  guest_id_mapping_.clear();
  guest_cleanup_pending_ = false;
  if (host_.data_account_id() != kGuestAccountId || account_id == kGuestAccountId) return;
  // Has to come before the close, so that pending changes are in the database that gets moved.
  host_.FlushDeferredSaves();
  // The migration reads and moves the guest database: it must not be held open.
  host_.local_store().Close();
  const wchar_t* title = I18nString("localData.bookmarks.importedFromGuestFolderTitle");
  GuestMigrationResult result = host_.services().guest_migration().Run(
      host_.user_data_dir(), account_id, title ? WideToUtf8(title) : std::string());
  // Status 0 ends quietly and 1 means the data moved; any other value is logged. Only 1 leaves
  // work for End.
  if (result.status == 0) return;
  if (result.status != 1) {
    LOG(ERROR) << "[IxoClient] guest data not moved: " << result.error;
    return;
  }
  guest_id_mapping_ = std::move(result.id_mapping);
  guest_cleanup_pending_ = true;
}

void IxoImportController::EndGuestHandOver(const std::string& account_id) {
  if (host_.framework() && !guest_id_mapping_.empty()) {
    struct Rebind {
      WindowId window;
      TabId tab;
      std::string binding;
    };
    // Collected first: every binding change replaces that window's cache entry.
    std::vector<Rebind> rebinds;
    EngineWindowCache& cache = host_.window_cache();
    for (WindowId window : cache.WindowIds()) {
      const ixo_framework::WindowSnapshot* snapshot = cache.Find(window);
      if (!snapshot) continue;
      for (const ixo_framework::WindowSnapshotTab& tab : snapshot->tabs) {
        std::string base;
        int pane = 0;
        // A tag holds a row id and a pane. Only the id is translated: pane 1 of a guest row mapped
        // to "a7" becomes pane 1 of "a7".
        if (!ParseSplitMemberId(tab.tag, &base, &pane)) continue;
        auto it = guest_id_mapping_.find(base);
        if (it == guest_id_mapping_.end() || it->second == base) continue;
        rebinds.push_back({window, tab.tab_id, SplitMemberIdAt(it->second, pane)});
      }
    }
    for (const Rebind& rebind : rebinds) saved_rows_.BindTab(rebind.window, rebind.tab, rebind.binding);
  }
  guest_id_mapping_.clear();
  // Runs after the rebinding, when tabs of moved rows already carry their new ids, and also when
  // there was no guest data.
  saved_rows_.ClearStaleTabBindings();
  // The flag is taken and cleared in one step, so a repeated End does not clean up again, even if
  // this attempt fails.
  if (!std::exchange(guest_cleanup_pending_, false)) return;
  std::string error;
  if (!host_.services().guest_migration().CleanUpGuestDirectory(host_.user_data_dir(), account_id,
                                                                &error)) {
    LOG(ERROR) << "[IxoClient] guest directory cleanup deferred: " << error;
  }
}

}  // namespace ixo_client
