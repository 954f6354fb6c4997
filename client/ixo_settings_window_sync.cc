// The settings window's sync page: whether sync is set up on this device,
// how far the product's own data has got, the account's active devices and
// waiting join requests, and leaving sync; and the commands of its buttons.
// Everything comes from the key service; its answers arrive on this thread.
#include <algorithm>

#include "ixo_i18n.h"
#include "ixo_key_status.h"
#include "ixo_prompt_variants.h"
#include "ixo_settings_window.h"
#include "ixo_sync_display_state.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

// Turns the key service's status into cards, device rows and buttons, and runs their commands as
// asynchronous calls whose callbacks store a result and rebuild the page. Building also asks for a
// fresh device list, and its arrival rebuilds again; the age limit here breaks that circle and
// also sets the refresh timer's interval. The lists and messages belong to one service, and
// ForgetSyncLists drops them when the host returns another. Callbacks hold a weak_ptr to alive_
// and test it before they touch the window, which may be gone by then.
constexpr uint64_t kDeviceListMaxAgeMs = 3000;

// Display states of sync, in the order of their labels.
const char* SyncStateLabelKey(int state) {
  static constexpr const char* kKeys[] = {
      "sync.setup.notStarted", "sync.status.checking", "sync.status.initial",
      "sync.status.syncing",   "sync.status.upToDate", "sync.status.offline",
  };
  // A value outside the table, such as -1 or 6, falls through to the label for needing attention.
  // New states must be added to the table in the order of their numbers.
  if (state >= 0 && state < static_cast<int>(std::size(kKeys))) return kKeys[state];
  return "sync.status.needsAttention";
}

std::wstring ExpiryTime(int64_t expires_ms) {
  // Milliseconds since 1970 to a FILETIME (100 ns since 1601).
  const ULONGLONG ticks = static_cast<ULONGLONG>(expires_ms) * 10000ULL + 116444736000000000ULL;
  FILETIME utc{static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
  FILETIME local{};
  SYSTEMTIME st{};
  if (expires_ms < 0 || !FileTimeToLocalFileTime(&utc, &local) ||
      !FileTimeToSystemTime(&local, &st)) {
    return std::wstring();
  }
  wchar_t buffer[64] = {};
  // The null locale name means the user's default locale. The text holds the time without seconds
  // and no date, and any failure gives an empty string.
  if (GetTimeFormatEx(nullptr, TIME_NOSECONDS, &st, nullptr, buffer, 64) <= 0) {
    return std::wstring();
  }
  return buffer;
}

bool ShownDevice(const keys::DeviceRecord& device) {
  return device.status == "active" && !device.revoked_at;
}

}  // namespace

void IxoSettingsWindow::AddActionCard(int* y, const wchar_t* title, const wchar_t* description,
                                      const wchar_t* label, const char* command) {
  BeginGroup(y, nullptr);
  const std::wstring desc = description ? description : L"";
  // A null description means no second line at all, which differs from an empty one. The pointer
  // refers to the local string, which lives until the row has been added.
  const std::wstring* descPtr = description ? &desc : nullptr;
  if (label) {
    // The button follows its label within limits: a text 60 wide gives 92 and is raised to 108,
    // one of 120 gives 152, and long labels stop at 280.
    const int width = std::clamp(TextWidth96(label) + 32, 108, 280);
    const RECT control = AddRow(y, title, 24, width, descPtr);
    AddButton(control, label, command, false, false, true, std::string());
  } else {
    AddRow(y, title, 24, 0, descPtr);
  }
  EndGroup(y);
}

void IxoSettingsWindow::BuildSyncSection(int* y) {
  IxoSyncKeyService* svc = host_ ? host_->SyncKeyService() : nullptr;
  // Comes before anything is drawn, so that after a change of account no device, request or
  // message of the previous one appears.
  if (svc != syncService_) ForgetSyncLists(svc);
  if (!svc || !svc->Status()) {
    AddActionCard(y, I18nString("settings.sync.signInPrompt"), nullptr,
                  I18nString("settings.sync.signIn"), "signin");
    return;
  }
  const SyncServiceStatus& status = *svc->Status();
  std::string email;
  if (host_->SignedInEmail(&email) && !email.empty()) AddParagraph(y, Utf8ToWide(email));
  // Tested ahead of the unlock state, so a needed reconfiguration hides the rest of the page. The
  // status text is added here because the place further down that normally shows it is not
  // reached.
  if (status.needsReconfiguration) {
    AddActionCard(y, I18nString("sync.reconfigure.title"), I18nString("sync.reconfigure.explanation"),
                  I18nString("sync.reconfigure.title"), "syncreconfigure");
    if (!syncStatusText_.empty()) AddParagraph(y, syncStatusText_);
    return;
  }
  // The states listed here each end the page with one card or row. Any other state goes on to the
  // status, devices and removal groups.
  switch (status.unlock) {
    case SyncServiceStatus::kUnknown:
    case SyncServiceStatus::kWorking:
      BeginGroup(y, nullptr);
      AddRow(y, I18nString("settings.sync.loading"), 24, 0, nullptr);
      EndGroup(y);
      return;
    case SyncServiceStatus::kNeedsJoin:
      AddActionCard(y, I18nString("settings.sync.notSetUp"), nullptr,
                    I18nString("settings.sync.setUp"), "syncsetup");
      return;
    case SyncServiceStatus::kNotSignedIn:
      AddActionCard(y, I18nString("settings.sync.signInPrompt"), nullptr,
                    I18nString("settings.sync.signIn"), "signin");
      return;
    case SyncServiceStatus::kFailed:
      AddActionCard(y, I18nString("settings.sync.loadFailed"), nullptr,
                    I18nString("settings.sync.retry"), "syncretry");
      return;
    default:
      break;
  }
  if (status.paired) {
    AddSyncStatusGroup(y);
  } else {
    // An unpaired device gets the setup card in place of the status group, but the device list and
    // the removal group still follow.
    AddActionCard(y, I18nString("settings.sync.notPaired"), I18nString("settings.sync.notStarted"),
                  I18nString("settings.sync.continueSetup"), "syncsetup");
  }

  RefreshSyncDevices(false);
  // The timer is started only while this section is open in a visible window and not already
  // running, so repeated builds do not restart it.
  if (section_ == "sync" && Hwnd() && IsWindowVisible(Hwnd()) && !syncRefreshTimer_.running()) {
    syncRefreshTimer_.Start(kDeviceListMaxAgeMs, false);
  }

  BeginGroup(y, I18nString("settings.sync.devices"));
  // Shared by the requests and the devices, so that a divider stands between any two rows but not
  // above the first.
  bool anyRow = false;
  for (const keys::PendingApproval& request : pendingApprovals_) {
    if (anyRow) AddDivider(y);
    anyRow = true;
    const std::wstring title = I18nFormat(
        "settings.sync.requestFrom", {Utf8ToWide(request.name), Utf8ToWide(request.platform)});
    const std::wstring desc =
        I18nFormat("settings.sync.expires", {ExpiryTime(request.expiresAtMs)}) + L"\n" +
        I18nFormat("settings.sync.verifyCode", {Utf8ToWide(request.fingerprint)});
    const RECT control = AddRow(y, title, 32, 200, &desc);
    // Splits the control between two buttons with a gap of 8: before scaling, a width of 200 gives
    // approve 0 to 96 and deny 104 to 200.
    const int middle = control.left + (control.right - control.left) / 2;
    AddButton(RECT{control.left, control.top, middle - Scale(4), control.bottom},
              I18nString("settings.sync.approve"), "syncapprove", true, false, true,
              request.requestId);
    AddButton(RECT{middle + Scale(4), control.top, control.right, control.bottom},
              I18nString("settings.sync.deny"), "syncdeny", false, false, true, request.requestId);
  }
  int shown = 0;
  bool lastIsThis = false;
  for (const keys::DeviceRecord& device : syncDevices_) {
    // Skipped devices do not count towards shown either, so a revoked device does not stop this
    // one from being treated as the last.
    if (!ShownDevice(device)) continue;
    if (anyRow) AddDivider(y);
    anyRow = true;
    const bool thisDevice = device.device_key_id == status.deviceKeyId;
    const std::wstring platform = Utf8ToWide(device.platform);
    const RECT control =
        AddRow(y, Utf8ToWide(device.name), 24, thisDevice ? 90 : 0, &platform);
    if (thisDevice) {
      Item badge;
      badge.kind = Badge;
      badge.rect = control;
      badge.text = I18nString("settings.sync.thisDevice");
      Append(std::move(badge));
    }
    ++shown;
    // Describes the last row shown, so it says that this is the sole device only together with a
    // count of 1.
    lastIsThis = thisDevice;
  }
  // The loading row is for the time before the first answer; after that an empty list stays empty.
  if (!anyRow && !syncDevicesLoaded_) AddRow(y, I18nString("settings.sync.loading"), 0, 0, nullptr);
  if (!syncDeviceError_.empty() || !syncStatusText_.empty()) {
    // A message from an action takes precedence over a failed list request, whose code is not
    // shown, just a general text.
    AddDangerText(y, !syncStatusText_.empty()
                         ? syncStatusText_
                         : std::wstring(I18nString("settings.sync.error.requestFailed")));
  }
  EndGroup(y);

  const bool onlyDevice = shown == 1 && lastIsThis;
  BeginGroup(y, I18nString("sync.removal.sectionTitle"));
  // Reset is offered when the list shows this device alone, or when the service has refused a
  // removal because it was the last active one. Before the list has loaded the count is 0, so
  // plain removal is offered unless such a refusal came first.
  const bool reset = onlyDevice || offerSyncReset_;
  const std::wstring desc = reset ? I18nString("sync.removal.resetRowDescription.windows")
                                  : I18nString("sync.removal.rowDescription.windows");
  const RECT control = AddRow(
      y, reset ? I18nString("sync.removal.resetRowTitle") : I18nString("sync.removal.rowTitle.windows"),
      32, 120, &desc);
  AddButton(control,
            reset ? I18nString("sync.removal.resetRowAction") : I18nString("sync.removal.rowAction"),
            reset ? "syncreset" : "syncremove", false, true, !deviceRemovalInFlight_, std::string());
  if (!deviceRemovalText_.empty()) AddDangerText(y, deviceRemovalText_);
  EndGroup(y);
}

void IxoSettingsWindow::AddSyncStatusGroup(int* y) {
  IxoSyncKeyService* svc = host_ ? host_->SyncKeyService() : nullptr;
  if (!svc || !svc->Status()) return;
  const SyncServiceStatus& status = *svc->Status();
  IxoEngineProfilesService* profiles = host_->ProfileService();
  const std::optional<ProfileSyncStatus> own = OwnDataSyncEntry(status);
  SyncStatusRecords entries;
  std::vector<ProfileEntry> visible;
  if (profiles) {
    entries = profiles->SyncStatusSummary(own);
    visible = profiles->ListVisibleProfiles();
  } else if (own) {
    entries.keys.push_back(own->key);
    entries.records.push_back(*own);
  }
  // The group's first row shows one phase combined from all the entries; the rows after it show
  // each entry's own.
  const AggregatedSyncPhase shown = CombineSyncDisplayState(status.paired, visible, entries.records);
  std::wstring detail;
  if (shown.last_success_ms) {
    detail = I18nFormat("settings.sync.status.lastSuccessAt",
                        {I18nFormatDate(*shown.last_success_ms, 0),
                         I18nFormatDate(*shown.last_success_ms, 2)});
  }
  if (shown.phase == kSyncPhaseNeedsAttention) {
    if (!detail.empty()) detail += L"\n";
    detail += I18nString("sync.status.partialFailure");
  }
  BeginGroup(y, nullptr);
  AddRow(y, I18nString(SyncStateLabelKey(shown.phase)), 0, 0, detail.empty() ? nullptr : &detail);
  for (const std::string& key : entries.keys) {
    AddDivider(y);
    std::wstring title;
    if (key == "ixo") {
      title = I18nString("sync.status.ixoData");
    } else {
      // A key without a profile name gets the general profile label instead of an empty row title.
      title = Utf8ToWide(profiles ? profiles->ProfileNameById(key) : std::string());
      if (title.empty()) title = I18nString("sync.status.profile");
    }
    // An entry that has a key but no record yet is shown as checking. If several records share a
    // key, the last one counts.
    int state = kSyncPhaseChecking;
    for (const ProfileSyncStatus& entry : entries.records) {
      if (entry.key == key) state = entry.phase;
    }
    const std::wstring label = I18nString(SyncStateLabelKey(state));
    AddRow(y, title, 0, 0, &label);
  }
  EndGroup(y);
}

void IxoSettingsWindow::ForgetSyncLists(IxoSyncKeyService* svc) {
  // Another account's key service (or none): its devices and a request
  // still out to the old one are not this account's.
  syncService_ = svc;
  syncDevices_.clear();
  pendingApprovals_.clear();
  syncDevicesLoaded_ = false;
  // Clearing this lets the new service be asked at once. The old request's answer can still
  // arrive, but its callback sees that the service has changed and drops it.
  syncRefreshInFlight_ = false;
  lastSyncRefreshTick_ = 0;
  syncDeviceError_.clear();
  syncStatusText_.clear();
  deviceRemovalText_.clear();
  offerSyncReset_ = false;
  deviceRemovalInFlight_ = false;
}

void IxoSettingsWindow::RefreshSyncDevices(bool force) {
  IxoSyncKeyService* svc = host_ ? host_->SyncKeyService() : nullptr;
  if (svc != syncService_) ForgetSyncLists(svc);
  // Force skips the age limit but not this check, so at most one list request to the current
  // service is out at a time.
  if (!svc || syncRefreshInFlight_) return;
  if (!force && syncDevicesLoaded_ && GetTickCount64() - lastSyncRefreshTick_ < kDeviceListMaxAgeMs) {
    return;
  }
  syncRefreshInFlight_ = true;
  std::weak_ptr<bool> alive = alive_;
  svc->Refresh([this, alive, svc](IxoSyncKeyService::DeviceList list) {
    // The alive test must come first, since syncService_ is a member of the window. The old
    // service pointer is compared but not used to call anything.
    if (alive.expired() || svc != syncService_) return;
    OnDeviceList(std::move(list));
  });
}

void IxoSettingsWindow::OnDeviceList(IxoSyncKeyService::DeviceList list) {
  // Set on failure too, together with the tick: the loading row gives way to the error, and the
  // rebuild below does not send the next request straight away.
  syncDevicesLoaded_ = true;
  syncRefreshInFlight_ = false;
  lastSyncRefreshTick_ = GetTickCount64();
  syncDeviceError_ = list.status.ok() ? std::string() : keys::KeyStatusCodeName(list.status);
  // A failed request leaves the earlier devices and join requests on the page, with the error
  // below them.
  if (list.status.ok()) {
    syncDevices_ = std::move(list.devices);
    pendingApprovals_ = std::move(list.pending);
  }
  RebuildAndRepaint();
}

void IxoSettingsWindow::OnApprovalDone(const keys::KeyStatus& status) {
  // Success has no branch because the text was already cleared when the button was pressed. A
  // request that is no longer pending and one that is not found both read as expired.
  if (status.code == keys::kNotUnlocked) {
    syncStatusText_ = I18nString("settings.sync.error.notUnlocked");
  } else if (status.code == keys::kNotPending || status.code == keys::kNotFound) {
    syncStatusText_ = I18nString("settings.sync.error.expired");
  } else if (!status.ok()) {
    syncStatusText_ = I18nString("settings.sync.error.requestFailed");
  }
  // The request was removed from the local list at the click, so the service is asked for the
  // actual state whatever the outcome; after a failure the request can show up again.
  RefreshSyncDevices(true);
}

void IxoSettingsWindow::StartRemoval(bool reset) {
  IxoSyncKeyService* svc = host_->SyncKeyService();
  // Taken before the prompt opens, because the prompt runs its own message loop and this object
  // may be gone when it returns.
  std::weak_ptr<bool> alive = alive_;
  if (reset) {
    if (!ConfirmPrompt(Hwnd(), I18nString("sync.removal.resetConfirmTitle"),
                       I18nString("sync.removal.resetConfirmBody.windows"),
                       I18nString("sync.removal.resetConfirmAction"), true)) {
      return;
    }
  } else if (!ConfirmPrompt(Hwnd(), I18nString("settings.sync.remove.title"),
                            I18nString("settings.sync.remove.body"),
                            I18nString("settings.sync.remove.confirm"), true)) {
    return;
  }
  // The prompt's loop may have seen the window or the service go.
  if (alive.expired() || !host_ || host_->SyncKeyService() != svc || !svc) return;
  deviceRemovalText_.clear();
  // Set before the service is called, so that a callback run at once can clear it for good. Until
  // then the rebuilt button is disabled and ApplySyncCommand ignores further presses.
  deviceRemovalInFlight_ = true;
  RebuildAndRepaint();
  if (reset) {
    svc->ResetSyncAndRemoveThisDevice([this, alive](keys::KeyStatus status) {
      if (alive.expired()) return;
      deviceRemovalInFlight_ = false;
      // The service does not accept this as the last device, or does not know it, so the offer to
      // reset is withdrawn and the list fetched again to show what it does hold.
      if (status.code == keys::kNotLastDevice || status.code == keys::kDeviceNotFound) {
        offerSyncReset_ = false;
        deviceRemovalText_ = status.code == keys::kNotLastDevice
                                 ? I18nString("sync.removal.resetRefusedNotLastDevice.windows")
                                 : I18nString("settings.sync.remove.unavailable");
        RefreshSyncDevices(true);
      } else if (!status.ok()) {
        deviceRemovalText_ = I18nString("settings.sync.remove.unavailable");
      }
      RebuildAndRepaint();
    });
    return;
  }
  svc->RemoveThisDevice([this, alive](keys::KeyStatus status) {
    if (alive.expired()) return;
    deviceRemovalInFlight_ = false;
    // Being the last active device is not reported as an error: the row turns into its reset form,
    // and the user has to press it and confirm once more.
    if (status.code == keys::kLastActiveDevice) {
      offerSyncReset_ = true;
    } else if (!status.ok()) {
      deviceRemovalText_ = I18nString("settings.sync.remove.unavailable");
    }
    RebuildAndRepaint();
  });
}

bool IxoSettingsWindow::ApplySyncCommand(const Item& item) {
  if (!host_) return false;
  const std::string& c = item.command;
  // Setup and sign-in are handled before the service is looked up, because the sign-in card is
  // also shown when there is none.
  if (c == "syncsetup") {
    host_->OpenSyncSetup(Hwnd());
    return true;
  }
  if (c == "signin") {
    host_->SignIn();
    return true;
  }
  IxoSyncKeyService* svc = host_->SyncKeyService();
  if (!svc) return false;
  std::weak_ptr<bool> alive = alive_;
  if (c == "syncretry") {
    // The failure stays shown until the service's next answer replaces it.
    svc->SilentUnlockAndResolve();
    RebuildAndRepaint();
    return true;
  }
  if (c == "syncreconfigure") {
    // A reset that is still pending changes only the wording of the confirmation; the call that
    // follows is the same.
    const bool resume = svc->Status() && svc->Status()->resetOperationPending;
    if (!ConfirmPrompt(Hwnd(), I18nString("sync.reconfigure.title"),
                       I18nString(resume ? "sync.reconfigure.resumeResetBody.windows"
                                         : "sync.reconfigure.confirmation.windows"),
                       I18nString("sync.reconfigure.title"), true)) {
      return true;
    }
    // As in StartRemoval, the window or the service may have changed while the prompt was open.
    // The command still counts as handled.
    if (alive.expired() || host_->SyncKeyService() != svc) return true;
    syncStatusText_.clear();
    svc->ReconfigureSync([this, alive](keys::KeyStatus status) {
      if (alive.expired()) return;
      if (status.ok()) {
        host_->OpenSyncSetup(Hwnd());
      } else {
        syncStatusText_ = I18nString("sync.reconfigure.failed.windows");
      }
      RebuildAndRepaint();
    });
    return true;
  }
  if (c == "syncapprove" || c == "syncdeny") {
    auto it = std::find_if(pendingApprovals_.begin(), pendingApprovals_.end(),
                           [&](const keys::PendingApproval& p) { return p.requestId == item.arg; });
    // The list may have been replaced since the button was built, so a request that is no longer
    // in it is ignored.
    if (it == pendingApprovals_.end()) return true;
    syncStatusText_.clear();
    // Copied before the erase, which ends the life of the element that the iterator points to,
    // while the calls below still need its data.
    const keys::PendingApproval entry = *it;
    pendingApprovals_.erase(it);
    auto done = [this, alive](keys::KeyStatus status) {
      if (alive.expired()) return;
      OnApprovalDone(status);
    };
    if (c == "syncapprove") {
      svc->Approve(entry, done);
    } else {
      svc->Deny(entry.requestId, done);
    }
    return true;
  }
  if (c == "syncremove" || c == "syncreset") {
    // Repeats the button's disabled state as a check, so a second press cannot start another
    // removal while one is out.
    if (deviceRemovalInFlight_) return true;
    StartRemoval(c == "syncreset");
    return true;
  }
  return false;
}

}  // namespace ixo_client
