/*
 * Builds the list of preferences that sync with the account, each as a key with a read and a write
 * closure. Apart from the default Space's read, the closures reach local state through run_on_ui:
 * ReadOnUi brings a value back to the worker, and writes pass a new value on after checking its
 * kind. The sidecar file keeps what the preferences cannot: the default Space's account-wide uuid
 * and the values HeldSyncValue reports in place of local ones.
 */
#include "ixo_syncable_settings.h"

#include <memory>
#include <utility>

#include "ixo_local_store.h"
#include "ixo_preferences.h"
#include "ixo_shell_layout_mode.h"
#include "ixo_theme.h"

namespace ixo_client {

namespace {

using sync::IxoSyncSidecarFile;
using sync::SettingValue;
using sync::SyncableSetting;

SettingValue StringValue(std::string text) {
  SettingValue value;
  value.SetString(std::move(text));
  return value;
}

SettingValue BoolValue(bool on) {
  SettingValue value;
  value.SetBool(on);
  return value;
}

SettingValue Int64Value(int64_t number) {
  SettingValue value;
  value.SetInt64(number);
  return value;
}

bool IsString(const SettingValue& value) { return value.kind == SyncFieldKind::kString; }

// The shared slot outlives a worker that stopped waiting.
std::optional<SettingValue> ReadOnUi(const SyncRunOnUi& run_on_ui,
                                     std::function<SettingValue()> producer) {
  auto slot = std::make_shared<std::optional<SettingValue>>();
  const bool ran = run_on_ui([slot, producer = std::move(producer)] { *slot = producer(); });
  // Tested in this order: when ran is false the closure may still run later on the other thread,
  // so the slot is not looked at. nullopt means the value could not be read, not that it is empty.
  if (!ran || !*slot) return std::nullopt;
  return **slot;
}

SyncableSetting BoolSetting(const std::string& key, SyncRunOnUi run_on_ui,
                            std::function<bool()> getter, std::function<void(bool)> setter) {
  SyncableSetting setting;
  setting.key = key;
  setting.read = [run_on_ui, getter] {
    return ReadOnUi(run_on_ui, [getter] { return BoolValue(getter()); });
  };
  setting.write = [run_on_ui, setter](const SettingValue& value) {
    if (value.kind != SyncFieldKind::kBool) return;
    // Copied out so the closure does not refer to value, which may be gone if it runs after the
    // worker stopped waiting.
    const bool on = value.bool_value;
    (void)run_on_ui([setter, on] { setter(on); });
  };
  return setting;
}

// A synced value this device shows but does not apply as it is (a theme
// it lacks, or "default"): reads keep reporting it while the local value
// stays what it was when the value was held.
class HeldSyncValue {
 public:
  HeldSyncValue(IxoSyncSidecarFile* sidecar, std::string key)
      : sidecar_(sidecar), key_(std::move(key)) {}

  // The held text counts only while the local value equals the one recorded with it. With
  // "default" held over "pure", a local "pure" reads as "default"; once the user picks another
  // theme the pair no longer matches, is released, and the local id is reported. So this read can
  // write to the sidecar.
  std::string Effective(const std::string& local) const {
    const std::optional<std::string> held = sidecar_->Get(HeldKey());
    if (!held) return local;
    const std::optional<std::string> held_local = sidecar_->Get(HeldLocalKey());
    if (held_local && *held_local == local) return *held;
    Release();
    return local;
  }
  // Both entries are needed: if the second is missing, Effective releases the pair and reports the
  // local value.
  void Hold(const std::string& synced, const std::string& local) const {
    (void)sidecar_->Set(HeldKey(), synced);
    (void)sidecar_->Set(HeldLocalKey(), local);
  }
  void Release() const {
    (void)sidecar_->Set(HeldKey(), std::nullopt);
    (void)sidecar_->Set(HeldLocalKey(), std::nullopt);
  }

 private:
  // Derived from the setting's key, as in "layoutMode.ixoSyncHeld", so settings do not share
  // entries, and renaming a key orphans what was held under the old one.
  std::string HeldKey() const { return key_ + ".ixoSyncHeld"; }
  std::string HeldLocalKey() const { return key_ + ".ixoSyncHeldLocal"; }

  // Not owned. Copies of this object in the read and write closures share the same entries through
  // it.
  IxoSyncSidecarFile* sidecar_;
  std::string key_;
};

// Turns the mirrored account-wide uuid into this device's Space id on the calling thread, then
// applies the id through run_on_ui. Nothing here records that it was done, so the hook may get the
// same id again each round.
void ReapplyDefaultSpace(IxoSyncSidecarFile* sidecar, const SyncRunOnUi& run_on_ui,
                         const IxoSyncSettingsHooks& hooks) {
  const std::optional<std::string> mirror = sidecar->Get(kDefaultSpaceMirrorKey);
  // Either hook may be unset, and calling an empty std::function would throw.
  if (!mirror || !hooks.resolveSpaceUuid || !hooks.applyDefaultSpace) return;
  // Nothing while the Space has not arrived here; a later round retries.
  const std::optional<std::string> local = hooks.resolveSpaceUuid(*mirror);
  if (!local) return;
  (void)run_on_ui([apply = hooks.applyDefaultSpace, id = *local] { apply(id); });
}

SyncableSetting DefaultSpaceSetting(SyncRunOnUi run_on_ui, IxoSyncSidecarFile* sidecar,
                                    IxoSyncSettingsHooks hooks) {
  SyncableSetting setting;
  setting.key = "IxoDefaultSpaceUuid";
  // Reports the mirror and not the Space in use here, so a synced Space that has not arrived yet
  // is still reported as chosen. No mirror, or an empty one, means no value.
  setting.read = [sidecar]() -> std::optional<SettingValue> {
    const std::optional<std::string> mirror = sidecar->Get(kDefaultSpaceMirrorKey);
    if (!mirror || mirror->empty()) return std::nullopt;
    return StringValue(*mirror);
  };
  setting.write = [sidecar, run_on_ui, hooks](const SettingValue& value) {
    if (!IsString(value) || value.string_value.empty()) return;
    (void)sidecar->Set(kDefaultSpaceMirrorKey, value.string_value);
    // The mirror has to be stored first, because this call reads the uuid back from it.
    ReapplyDefaultSpace(sidecar, run_on_ui, hooks);
  };
  setting.roundEnded = [sidecar, run_on_ui, hooks] {
    ReapplyDefaultSpace(sidecar, run_on_ui, hooks);
  };
  return setting;
}

SyncableSetting PinnedScopeSetting(IxoPreferences* prefs, SyncRunOnUi run_on_ui,
                                   IxoSyncSettingsHooks hooks) {
  SyncableSetting setting;
  setting.key = "IxoPinnedTabScope";
  setting.read = [prefs, run_on_ui] {
    return ReadOnUi(run_on_ui, [prefs] {
      return StringValue(
          PinnedTabScopeName(static_cast<PinnedScope>(prefs->data().pinned_tab_scope)));
    });
  };
  setting.write = [run_on_ui, apply = hooks.applyPinnedTabScope](const SettingValue& value) {
    // parsed only serves to validate: an unknown name is dropped, and the hook gets the original
    // text.
    PinnedScope parsed = PinnedScope::kProfile;
    if (!IsString(value) || !ParsePinnedTabScope(value.string_value, parsed) || !apply) return;
    (void)run_on_ui([apply, text = value.string_value] { apply(text); });
  };
  return setting;
}

SyncableSetting LayoutModeSetting(IxoPreferences* prefs, SyncRunOnUi run_on_ui,
                                  IxoSyncSidecarFile* sidecar) {
  SyncableSetting setting;
  setting.key = "layoutMode";
  const HeldSyncValue held(sidecar, setting.key);
  setting.read = [prefs, run_on_ui, held] {
    // Effective runs inside the closure, next to the preference read, so held entries are touched
    // on the same thread as in write.
    return ReadOnUi(run_on_ui, [prefs, held] {
      return StringValue(held.Effective(ShellLayoutModeName(prefs->LayoutMode())));
    });
  };
  setting.write = [prefs, run_on_ui, held](const SettingValue& value) {
    if (!IsString(value)) return;
    const std::string& text = value.string_value;
    if (text != "comfortable" && text != "performance" && text != "balanced") return;
    (void)run_on_ui([prefs, held, text] {
      IxoShellLayoutMode mode{};
      if (!ParseShellLayoutMode(text, &mode)) return;
      // Released only after the name parsed, so a rejected one leaves both the held entry and the
      // mode alone.
      held.Release();
      prefs->SetLayoutMode(mode);
    });
  };
  return setting;
}

SyncableSetting PictureInPictureSetting(IxoPreferences* prefs, SyncRunOnUi run_on_ui) {
  SyncableSetting setting;
  setting.key = "autoPictureInPictureMode";
  setting.read = [prefs, run_on_ui] {
    return ReadOnUi(run_on_ui,
                    [prefs] { return StringValue(prefs->data().auto_picture_in_picture_mode); });
  };
  setting.write = [prefs, run_on_ui](const SettingValue& value) {
    if (!IsString(value)) return;
    (void)run_on_ui(
        [prefs, text = value.string_value] { prefs->SetAutoPictureInPictureMode(text); });
  };
  return setting;
}

SyncableSetting AppearanceSetting(IxoPreferences* prefs, SyncRunOnUi run_on_ui) {
  SyncableSetting setting;
  setting.key = "IxoUserAppearanceChoice";
  setting.read = [prefs, run_on_ui] {
    return ReadOnUi(run_on_ui, [prefs] {
      const int choice = prefs->UserAppearanceChoice();
      // Anything but 1 or 2 is reported as 0, so a read stays in the 0 to 2 range that write
      // accepts.
      return Int64Value(choice == 1 || choice == 2 ? choice : 0);
    });
  };
  setting.write = [prefs, run_on_ui](const SettingValue& value) {
    // The unsigned cast folds both bounds into one test: -1 becomes 18446744073709551615 and fails
    // along with 3 and above, before the narrowing to int.
    if (value.kind != SyncFieldKind::kInt64 || static_cast<uint64_t>(value.int64_value) >= 3) {
      return;
    }
    const int choice = static_cast<int>(value.int64_value);
    (void)run_on_ui([prefs, choice] { prefs->SetUserAppearanceChoice(choice); });
  };
  return setting;
}

SyncableSetting ThemeSetting(IxoPreferences* prefs, SyncRunOnUi run_on_ui,
                             IxoSyncSidecarFile* sidecar) {
  SyncableSetting setting;
  setting.key = "IxoCurrentThemeId";
  const HeldSyncValue held(sidecar, setting.key);
  setting.read = [prefs, run_on_ui, held] {
    return ReadOnUi(run_on_ui,
                    [prefs, held] { return StringValue(held.Effective(prefs->CurrentThemeId())); });
  };
  setting.write = [prefs, run_on_ui, held](const SettingValue& value) {
    if (!IsString(value) || value.string_value.empty()) return;
    (void)run_on_ui([prefs, held, text = value.string_value] {
      if (text == "default") {
        // "default" is applied as "pure" but held as received, so later reads still report
        // "default" and this device does not replace it with "pure".
        prefs->SetCurrentThemeId("pure");
        held.Hold(text, "pure");
      } else if (FindTheme(text).id == text) {
        // An exact id match. The old pair has to go: with "default" held over "pure", a synced
        // "pure" would otherwise still read as "default".
        held.Release();
        prefs->SetCurrentThemeId(text);
      } else {
        // A theme this build lacks: shown as synced, the local theme kept.
        held.Hold(text, prefs->CurrentThemeId());
      }
    });
  };
  return setting;
}

}  // namespace

std::vector<SyncableSetting> IxoSyncableSettings(IxoPreferences* prefs, SyncRunOnUi run_on_ui,
                                                 IxoSyncSidecarFile* sidecar,
                                                 IxoSyncSettingsHooks hooks) {
  std::vector<SyncableSetting> list;
  list.push_back(DefaultSpaceSetting(run_on_ui, sidecar, hooks));
  list.push_back(PinnedScopeSetting(prefs, run_on_ui, hooks));
  // Stored as a mode: 0 is on, any other mode reads as off, and off is written as 1.
  list.push_back(BoolSetting(
      "openNewTabPageOnCmdT", run_on_ui, [prefs] { return prefs->data().command_t_mode == 0; },
      [prefs](bool on) { prefs->SetCommandTMode(on ? 0 : 1); }));
  list.push_back(BoolSetting(
      "newTabsAtTop", run_on_ui, [prefs] { return prefs->NewTabsAtTop(); },
      [prefs](bool on) { prefs->SetNewTabsAtTop(on); }));
  list.push_back(BoolSetting(
      "alwaysShowURLPath", run_on_ui, [prefs] { return prefs->AlwaysShowUrlPath(); },
      [prefs](bool on) { prefs->SetAlwaysShowUrlPath(on); }));
  list.push_back(BoolSetting(
      "alwaysShowBookmarkBar", run_on_ui, [prefs] { return prefs->AlwaysShowBookmarkBar(); },
      [prefs](bool on) { prefs->SetAlwaysShowBookmarkBar(on); }));
  list.push_back(BoolSetting(
      "showBookmarkBarOnNewTabPage", run_on_ui,
      [prefs] { return prefs->ShowBookmarkBarOnNewTabPage(); },
      [prefs](bool on) { prefs->SetShowBookmarkBarOnNewTabPage(on); }));
  list.push_back(BoolSetting(
      "suppressCloseIncognitoSpaceWarning", run_on_ui,
      [prefs] { return prefs->SuppressCloseIncognitoSpaceWarning(); },
      [prefs](bool on) { prefs->SetSuppressCloseIncognitoSpaceWarning(on); }));
  list.push_back(LayoutModeSetting(prefs, run_on_ui, sidecar));
  list.push_back(PictureInPictureSetting(prefs, run_on_ui));
  list.push_back(AppearanceSetting(prefs, run_on_ui));
  list.push_back(ThemeSetting(prefs, run_on_ui, sidecar));
  list.push_back(BoolSetting(
      "IxoSelectionTintEnabled", run_on_ui, [prefs] { return prefs->data().selection_tint_enabled; },
      [prefs](bool on) { prefs->SetSelectionTintEnabled(on); }));
  return list;
}

}  // namespace ixo_client
