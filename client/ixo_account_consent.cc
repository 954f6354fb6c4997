// The credential audit and the usage-statistics consent
// (ixo_account_consent.h).
#include "ixo_account_consent.h"

#include <optional>

#include "ixo_coordinator_context.h"
#include "ixo_coordinator_control.h"
#include "ixo_coordinator_events.h"
#include "ixo_coordinator_reactions.h"
#include "ixo_logging.h"
#include "ixo_neighbour_services.h"
#include "ixo_preferences.h"
#include "ixo_usage_stats_watcher_access.h"
#include "ixo_windows_controller.h"

namespace ixo_client {
namespace {

const char* ConsentName(const std::optional<bool>& value) {
  if (!value) return "unset";
  return *value ? "on" : "off";
}

}  // namespace

void IxoAccountConsent::LoadStore() {
  const JsonFileLoadResult loaded = store_.Load(audit_);
  if (loaded == JsonFileLoadResult::kCorrupt || loaded == JsonFileLoadResult::kUnreadable) {
    LOG(ERROR) << "[IxoClient] consent store unreadable; standing grants dropped until re-granted";
  }
}

bool IxoAccountConsent::SaveStore() {
  if (store_.Save(audit_)) return true;
  LOG(WARNING) << "[IxoClient] consent not saved";
  return false;
}

HWND IxoAccountConsent::AnyShellWindowHandle() const { return windows_.AnyShellWindowHandle(); }

void IxoAccountConsent::NotifyCredentialAccess() { host_.NotifyListeners(kEventCredentialAccess); }

// Only marks the store dirty; the lines reach the file when SaveStore runs, so those added since
// the last save are lost if the process ends first.
void IxoAccountConsent::SaveCredentialAuditSoon() { host_.MarkStoreDirty(kStoreConsent); }

void IxoAccountConsent::FollowUsageStatsConsent(bool value) {
  IxoPreferences& preferences = context_.preferences;
  if (value != preferences.data().analytics_enabled) {
    LOG(INFO) << "[IxoClient] usage statistics consent follows the stored value: "
              << (value ? "on" : "off");
  }
  IxoCoordinatorReactions& reactions = host_.reactions();
  // The guard must enclose the whole change: the preference's reactions run while it is set, and
  // without it the engine would be told a value that came from the registry.
  reactions.set_consent_guard(true);
  preferences.SetAnalyticsEnabled(value);
  reactions.set_consent_guard(false);
}

void IxoAccountConsent::FollowStoredUsageConsent(bool at_launch) {
  IxoNeighbourServices& services = context_.services;
  const IxoPreferencesData& data = context_.preferences.data();
  const HWND control = host_.control_window();
  // Armed before the stored value is read below, so a change made in between still raises a
  // message. Without a control window there is nowhere to post one, and no watcher is started.
  if (at_launch && control && !usage_watcher_) {
    usage_watcher_ = services.StartUsageStatsWatcher(control, kMsgUsageStatsChanged);
    if (usage_watcher_ && !usage_watcher_->Arm()) {
      LOG(WARNING)
          << "[IxoClient] usage statistics consent not watched; the client follows it at the next "
             "launch";
    }
  }
  const std::optional<bool> stored = services.StoredUsageConsent();
  if (at_launch) {
    LOG(INFO) << "[IxoClient] usage statistics consent: stored " << ConsentName(stored)
              << ", client " << (data.analytics_enabled ? "on" : "off");
  }
  // A stored value wins over the preference: stored off with the client on turns the client off.
  // With nothing stored the preference stays, and at launch the engine is told it instead.
  if (stored) {
    FollowUsageStatsConsent(*stored);
  } else if (at_launch && context_.framework) {
    context_.framework->SetUsageStatsConsent(data.analytics_enabled);
  }
  // Comes last, so that a stored value has already gone into the preference.
  if (at_launch) services.telemetry().SetConsent(data.analytics_enabled);
}

void IxoAccountConsent::OnUsageStatsConsentChanged() {
  if (!usage_watcher_) return;
  // Notifications fire once: arm again before reading, so no change is lost.
  if (!usage_watcher_->Arm()) {
    LOG(WARNING) << "[IxoClient] usage statistics consent no longer watched";
  }
  // Runs even when arming failed, so this change is still followed. Passing false leaves out the
  // launch steps: starting a watcher and telling telemetry.
  FollowStoredUsageConsent(false);
}

}  // namespace ixo_client
