// The data-account switch: the local store, the account defaults, the tab
// archive, the Spaces and the windows to restore move to one account's
// directory together.
#include "ixo_data_account_controller.h"

#include <map>
#include <optional>

#include "ixo_coordinator_events.h"
#include "ixo_framework.h"
#include "ixo_i18n.h"
#include "ixo_json_reader.h"
#include "ixo_logging.h"
#include "ixo_neighbour_services.h"
#include "ixo_preferences.h"
#include "ixo_session_restore.h"
#include "ixo_startup_timeline.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

constexpr char kGuestAccountId[] = "default-account-id";

// Before each account kept its own, one restore file in the user-data
// directory served every account; the account open at the first start-up
// after that takes it over, so its windows come back once more.
void AdoptSharedRestoreFile(const std::wstring& user_data_dir, const std::wstring& account_dir) {
  const std::wstring shared = user_data_dir + L"\\IxoRestore.json";
  const std::wstring own = account_dir + L"\\IxoRestore.json";
  if (GetFileAttributesW(shared.c_str()) == INVALID_FILE_ATTRIBUTES ||
      GetFileAttributesW(own.c_str()) != INVALID_FILE_ATTRIBUTES) {
    return;
  }
  if (!MoveFileExW(shared.c_str(), own.c_str(), MOVEFILE_COPY_ALLOWED)) {
    LOG(WARNING) << "[IxoClient] the shared restore file was not moved, error " << GetLastError();
  }
}

bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

IxoDataAccountController::IxoDataAccountController(IxoDataAccountHost& host)
    : host_(host), local_store_(LocalStoreDefaultHooks()) {}

std::string IxoDataAccountController::AccountIdNow() const {
  IxoPreferences& preferences = host_.preferences();
  const std::string subject = host_.AccountSubject();
  const bool signed_in = host_.services().account().IsSignedIn();
  const int phase = signed_in && !subject.empty() ? preferences.LoginPhaseFor(subject) : 0;
  // Guest mode is the access mode once it is decided, the preference before.
  const int32_t access = host_.access_mode();
  const bool guest = access == 1 || (access == 0 && preferences.data().guest_mode_enabled);
  return ActiveAccountId(signed_in ? 1 : 0, subject, phase, guest);
}

void IxoDataAccountController::Switch(const std::string& account_id, bool notify) {
  if (account_id == account_id_ && local_store_.is_open()) return;
  IxoNeighbourServices& services = host_.services();
  IxoPreferences& preferences = host_.preferences();
  const std::wstring& user_data_dir = host_.user_data_dir();
  host_.FlushDeferredSaves();
  host_.CloseMigrationWindow();
  if (account_id != account_id_) host_.ForgetUndoHistories();
  account_id_ = account_id;
  local_store_.Close();
  if (notify && account_id == kGuestAccountId) {
    // An import whose clean-up failed leaves the Guest's moved data behind; it
    // goes before the Guest works again, so what the Guest does next is moved
    // by a fresh run instead of being held back beside the old import.
    const wchar_t* title = I18nString("localData.bookmarks.importedFromGuestFolderTitle");
    services.guest_migration().ResumeAtStartup(user_data_dir, account_id,
                                               title ? WideToUtf8(title) : std::string());
  }
  const std::wstring account_dir = EnsureAccountDirectory(user_data_dir, account_id);
  if (!account_dir.empty()) {
    MarkStartup("stores: opening the local database");
    const int opened = local_store_.Open(WideToUtf8(account_dir + L"\\localDB"));
    MarkStartup("stores: local database open");
    if (opened == 1) {
      LOG(ERROR) << "[IxoClient] the local store needs a newer Ixo";
    } else if (opened != 0) {
      LOG(ERROR) << "[IxoClient] the local store could not be opened (" << local_store_.lastError()
                 << ")";
    }
  } else {
    LOG(ERROR) << "[IxoClient] account directory not created: the local store stays closed";
  }
  // Closed tabs and the windows to restore are the account's own.
  services.tab_archive().SetDirectory(account_dir.empty() ? std::wstring()
                                                          : account_dir + L"\\localDB");
  account_defaults_.Load(account_dir);
  preferences.LoadAccountScoped(&account_defaults_);
  MarkStartup("stores: account defaults read");
  services.space_manager().Load();
  MarkStartup("stores: Spaces read");
  if (!notify && !account_dir.empty()) AdoptSharedRestoreFile(user_data_dir, account_dir);
  if (IxoSessionRestore* restore = host_.session_restore()) {
    restore->Load(account_dir.empty() ? user_data_dir : account_dir);
  }
  MarkStartup("stores: restore read");
  host_.UpdateStartupProfile();
  LOG(INFO) << "[IxoClient] data account "
            << (account_id == kGuestAccountId ? "guest" : "signed-in") << ": "
            << services.space_manager().SpaceIds().size() << " spaces, "
            << local_store_.items().size() << " rows";
  if (!notify) return;
  RefreshProfileNames();
  preferences.SetPinnedTabScope(local_store_.pinnedTabScope());
  host_.PublishSpacesAndRules();
  host_.PublishRules();
  host_.NotifyAllShells();
  host_.NotifyListeners(kEventSavedRows);
}

void IxoDataAccountController::Refresh() { Switch(AccountIdNow(), true); }

void IxoDataAccountController::RefreshProfileNames() {
  ixo_framework::IxoFramework* framework = host_.framework();
  if (!framework || !local_store_.is_open()) return;
  const char* json = framework->ListProfilesJson();
  std::optional<base::Value> root = json ? ParseJson(json, 0, 200) : std::nullopt;
  const base::ListValue* profiles = root ? root->GetIfList() : nullptr;
  if (!profiles) return;
  std::map<std::string, std::string> names;
  for (const base::Value& element : *profiles) {
    const base::DictValue* profile = element.GetIfDict();
    const std::string* id = profile ? profile->FindString("id") : nullptr;
    const std::string* name = profile ? profile->FindString("name") : nullptr;
    if (id && name && !id->empty()) names[*id] = *name;
  }
  if (!local_store_.SetProfileDisplayNames(names)) {
    LOG(WARNING) << "[IxoClient] profile names not saved in the local store";
  }
}

bool IxoDataAccountController::HasSyncState() const {
  const std::wstring& user_data_dir = host_.user_data_dir();
  if (account_id_.empty() || user_data_dir.empty()) return false;
  const std::wstring sync = AccountDirectoryPath(user_data_dir, account_id_) + L"\\sync\\";
  return FileExists(sync + L"marker.json") || FileExists(sync + L"key_state.json");
}

}  // namespace ixo_client
