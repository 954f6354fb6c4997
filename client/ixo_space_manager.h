// IxoSpaceManager: the client's in-memory model of Spaces (visible in strip
// order, hidden by sync on this device, incognito for the session), the
// default Space, the URL rules and one palette per Space; loads from and diffs
// into the account's LocalStore and account defaults. UI thread only; owned by
// the coordinator's Space service. A closed database keeps the built-in
// default Space and makes Save write nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "ixo_framework.h"
#include "ixo_local_space.h"
#include "ixo_space_manager_service.h"
#include "ixo_space_theme.h"
#include "ixo_theme.h"
#include "ixo_url_rule.h"

namespace ixo_client {

class EngineWindowCache;
class IxoAccountStorage;
class IxoPreferencesInterface;
class LocalStore;
class ShellTable;

inline constexpr char kDefaultSpaceIcon[] = "ixo:ixo-icon-view-grid-add";
inline constexpr char kDefaultSpaceAccent[] = "#3A6FF8";
inline constexpr char kIncognitoSpaceIcon[] = "emoji:1F977";
inline constexpr char kIncognitoSpaceColor[] = "#5F6368";
// Every field equal; preset lightness equal when both absent or both set alike.
bool SameSpaceTheme(const SpaceTheme& a, const SpaceTheme& b);

struct IxoSpace {
  std::string id = "default-space";
  std::string name = "Default";
  std::string profileId = "Default";
  std::string iconName = kDefaultSpaceIcon;
  // Empty: follow the preference's theme.
  std::string themeId;
  // 0..100; -1: follow the preference's saturation.
  int32_t saturation = -1;
  std::optional<SpaceTheme> themePalette;
  // Empty: the default accent in the database, no colour of its own here.
  std::string colorHex;

  bool operator==(const IxoSpace& other) const;
};

struct IncognitoSpace {
  IxoSpace space;
  int32_t number = 1;
};

struct SpaceEntry {
  std::string id;
  std::string name;
  std::string iconText;
  std::string profileId;
  std::string themeId;
  int32_t saturationPercent = -1;
  std::string iconName;
};

struct SpaceListEntry {
  std::string id;
  std::string name;
  std::string profileId;
  std::string iconName;
  std::string iconText;
  bool isIncognito = false;
};

// One Space as sync reads it: database row fields plus model theme data.
struct SpaceSyncRow {
  std::string spaceId;
  std::string profileId;
  std::string name;
  std::string colorHex;
  std::string iconName;
  std::string themeId;
  std::optional<double> lightOverlayOpacity;
  std::optional<double> darkOverlayOpacity;
  int64_t createdDate = 0;
  bool hidden = false;
};

class IxoSpaceManager {
 public:
  // Event codes of SpacesObserver::OnSpacesChanged sent by the manager.
  enum Event : unsigned {
    kSpacesChanged = 0,
    kSpacesReordered = 1,
    kSpaceThemeChanged = 2,
    kSpaceProfileRebound = 3,
  };

  // Everything is borrowed and outlives the manager; `framework` may be null.
  IxoSpaceManager(ShellTable& shells, EngineWindowCache& windows,
                  IxoPreferencesInterface& preferences, ixo_framework::IxoFramework* framework,
                  SpaceManagerHost& host, LocalStore& store, IxoAccountStorage& account,
                  std::function<void()> request_save);
  IxoSpaceManager(const IxoSpaceManager&) = delete;
  IxoSpaceManager& operator=(const IxoSpaceManager&) = delete;
  ~IxoSpaceManager();

  // Appends; the observer (not owned) outlives the manager.
  void AddObserver(SpacesObserver* observer);
  // Calls each observer of a copy of the list, in registration order.
  void Notify(unsigned event);

  // --- Lookups (nothing changes).
  // Visible, then incognito; hidden Spaces are not found. Valid until the
  // next change of the lists.
  IxoSpace* FindSpace(const std::string& id);
  const IxoSpace* FindSpace(const std::string& id) const;
  std::string ResolveSpaceId(const std::string& id) const;
  std::string DefaultSpaceId() const;
  // No product caller: kept so the lookups answer the first window's Space too.
  std::string ActiveSpaceId() const;
  bool CanDeleteSpace(const std::string& id) const;
  int32_t SaturationPercent(const std::string& id) const;
  std::vector<SpaceEntry> SpaceEntries() const;
  std::vector<SpaceListEntry> SpaceListEntries() const;

  // --- Changes of the visible list.
  bool RenameSpace(const std::string& id, const std::string& name);
  void SetSpaceIcon(const std::string& id, const std::string& icon_name);
  void MoveSpace(const std::string& id, int index);
  // Refused for the last visible Space.
  bool DeleteSpace(const std::string& id);
  // Adds a Space with the given fields under a new id at the end of the list
  // (an undone deletion); its row is written at once. "" when the profile is
  // missing or the row cannot be written.
  std::string AddRestoredSpace(IxoSpace fields);
  // Refused for the default Space.
  bool RebindToProfile(const std::string& id, const std::string& profile_id);
  // Closes stale Space browsers in shell windows; agent Spaces are left alone.
  void ReconcileWindows();
  void ApplyHiddenSpaces();
  // Moves the default role off `id` and releases the Space's browsers.
  void HandOffDefaultRole(const std::string& id);
  void PublishSpaces();

  // --- Persistence. Load never saves or notifies; Save writes differences.
  void Load();
  // False when the database is closed, or a made or removed Space or the URL
  // rules could not be saved: the next Save tries again.
  [[nodiscard]] bool Save();
  void LoadUrlRules();
  std::string PickDefaultSpaceId(const std::string& stored) const;
  std::vector<SpaceTheme> SavedThemePalettes() const;
  // Duplicates are dropped (the first kept) and the list is capped.
  void SetSavedThemePalettes(const std::vector<SpaceTheme>& themes);

  // --- Themes and palettes.
  std::string SpaceThemeId(const std::string& id) const;
  std::optional<SpaceTheme> SpaceThemeOf(const std::string& id) const;
  void SetSpaceThemeId(const std::string& id, const std::string& theme_id);
  void SetSpaceSaturation(const std::string& id, int percent);
  void SetSpaceThemeAndSaturation(const std::string& id, const std::string& theme_id,
                                  int percent);
  void SetSpaceTheme(const std::string& id, const SpaceTheme& theme);
  void PreviewSpaceTheme(const std::string& id, const SpaceTheme& theme);
  void RebuildPalettes();
  // Never null; valid until the next rebuild or preview.
  const IxoPalette* PaletteForSpace(const std::string& id) const;
  const IxoPalette* PaletteForWindow(int64_t window_id) const;

  // --- Incognito Spaces (never stored).
  std::string CreateIncognitoSpace();
  bool CloseIncognitoSpace(const std::string& id);
  std::vector<std::string> IncognitoSpaceIds() const;
  static std::string IncognitoSpaceName(int number, int count);

  // --- Sync. Each operation sets applyingSyncChange for its duration.
  void SetHiddenSpaceIds(const std::set<std::string>& ids);
  void SetDefaultSpaceId(const std::string& id);
  std::vector<SpaceSyncRow> SpaceSyncRows() const;
  bool ApplySyncCreate(const LocalSpace& space);
  bool ApplySyncUpdate(const std::string& id, const std::optional<std::string>& name,
                       const std::optional<std::string>& color_hex,
                       const std::optional<std::string>& icon_name,
                       const std::optional<int64_t>& created_date);
  bool ApplySyncRebind(const std::string& id, const std::string& profile_id);
  bool ApplySyncThemeState(const std::string& id, const std::optional<std::string>& theme_id,
                           const std::optional<double>& light,
                           const std::optional<double>& dark);
  bool ApplySyncOrder(const std::vector<std::string>& ids);
  bool ApplySyncHide(const std::string& id);
  bool ApplySyncPurge(const std::string& id);

  bool applying_sync_change() const { return applyingSyncChange; }

  // The model. `spaces` is public: the Space-creating verb appends to it.
  std::vector<IxoSpace> spaces;
  std::string defaultSpaceId = "default-space";
  // The URL rules with their revision; the router edits them.
  IxoUrlRuleList urlRules;
  std::set<std::string> hiddenSpaceIds;
  std::vector<IxoSpace> hiddenSpaces;
  std::function<void(const std::string&)> onDefaultHandOff;
  std::vector<IncognitoSpace> incognitoSpaces;

 private:
  // Sets applyingSyncChange for one sync operation.
  class SyncScope {
   public:
    explicit SyncScope(IxoSpaceManager& manager);
    ~SyncScope();
    SyncScope(const SyncScope&) = delete;
    SyncScope& operator=(const SyncScope&) = delete;

   private:
    IxoSpaceManager& manager_;  // Not owned; outlives this.
    bool was_ = false;
  };

  IxoSpace* FindVisible(const std::string& id);
  const IxoSpace* FindVisible(const std::string& id) const;
  IxoSpace* FindVisibleOrHidden(const std::string& id);
  IncognitoSpace* FindIncognito(const std::string& id);
  void RequestSave();
  void RenameIncognitoSpaces();
  // Removes every visible Space with the id and notes it for deletion by Save.
  void RemoveVisible(const std::string& id);
  // False when a Space made or removed in the model is not yet so in the database.
  bool SaveSpaceRows();
  bool SaveUrlRules();
  void SaveThemeData();

  bool applyingSyncChange = false;
  std::map<std::string, std::unique_ptr<IxoPalette>> palettes_;
  std::unique_ptr<IxoPalette> agentPalette_;
  std::unique_ptr<IxoPalette> incognitoPalette_;
  // Spaces the model removed since the last Save; only these rows are deleted.
  std::set<std::string> removedSpaceIds_;
  std::vector<SpacesObserver*> observers_;

  ShellTable& shells_;                       // Not owned; outlives this.
  EngineWindowCache& windows_;               // Not owned; outlives this.
  IxoPreferencesInterface& preferences_;     // Not owned; outlives this.
  ixo_framework::IxoFramework* framework_;   // Not owned; may be null.
  SpaceManagerHost& host_;                   // Not owned; outlives this.
  LocalStore& store_;                        // Not owned; outlives this.
  IxoAccountStorage& account_;               // Not owned; outlives this.
  std::function<void()> request_save_;
};

}  // namespace ixo_client
