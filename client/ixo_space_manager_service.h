// The Space manager as the coordinator reaches it: created in the ready
// sequence with the framework, its host and the Spaces save callback, it saves
// and publishes the Spaces, rebuilds their palettes and tells its observers
// about changes, synchronously inside the operation that caused them. UI thread.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ixo_framework.h"
#include "ixo_url_rule.h"
#include "ixo_space_theme.h"
#include "ixo_window_request.h"

namespace ixo_client {

class EngineWindowCache;
class IxoAccountStorage;
class IxoPreferencesInterface;
class IxoSpaceManager;
class LocalStore;
class ShellTable;

// What the manager works on, lent by the coordinator (none owned; each
// outlives the manager).
struct SpaceManagerStores {
  ShellTable* shells = nullptr;
  EngineWindowCache* windows = nullptr;
  IxoPreferencesInterface* preferences = nullptr;
  LocalStore* store = nullptr;
  IxoAccountStorage* account = nullptr;
};

// Told of every change of the Spaces. The Space manager sends 0 when Spaces
// came, went or changed, 1 when they were reordered, 2 when a theme changed
// and 3 when a Space was bound to another profile.
class SpacesObserver {
 public:
  enum Event : unsigned {
    kAddedOrRemoved = 0,
    kDetails = 1,
    kAppearance = 2,
    kOrderOrDefault = 3,
  };
  virtual void OnSpacesChanged(unsigned event) = 0;
  virtual ~SpacesObserver() = default;
};

// One Space as the router and the shell windows list it.
struct SpaceSummary {
  std::string id;
  std::string name;
  std::string profile_id;
  // "ixo:" glyph or "emoji:" code point.
  std::string icon;
  std::string icon_text;
  bool incognito = false;
  // Hidden on this device by sync.
  bool sync_hidden = false;
};

// What the Space manager asks of its owner.
class SpaceManagerHost {
 public:
  // `request` may be null.
  virtual void ShowSpaceInWindow(int64_t shell_window_id, const std::string& space_id,
                                 const WindowRequest* request) = 0;
  // After the Space left the manager.
  virtual void SpaceDeleted(const std::string& space_id) = 0;
  // After the Space was bound to another engine profile.
  virtual void SpaceProfileChanged(const std::string& space_id,
                                   const std::string& profile_id) = 0;
  virtual ~SpaceManagerHost() = default;
};

// What undo keeps of a deleted Space to create it again.
struct SpaceRestoreRecord {
  std::string id;
  std::string name;
  std::string profileId;
  std::string iconName;
  std::string colorHex;
  std::string themeId;
  int saturation = 0;
  // The Space's own theme as its stored JSON; absent when it has none.
  std::optional<std::string> themeJson;
};

// One URL rule that sends pages to a Space.
struct SpaceUrlRuleRecord {
  std::string host;
  std::optional<std::string> pathPrefix;
  bool ask = false;
};

class IxoSpaceManagerService {
 public:
  virtual ~IxoSpaceManagerService() = default;
  // Shuts an earlier manager down first. `save` marks the Spaces store dirty.
  // The host (not owned) outlives the manager.
  virtual void Create(ixo_framework::IxoFramework* framework, SpaceManagerHost* host,
                      std::function<void()> save) = 0;
  // The tables and stores of the next Create; a Create without them makes no
  // manager.
  virtual void Attach(const SpaceManagerStores& stores) = 0;
  // Reads the Spaces from the account's stores again, then closes Space
  // browsers whose Space is gone.
  virtual void Load() = 0;
  // The manager itself, for the components that edit Spaces; null while none.
  virtual IxoSpaceManager* manager() = 0;
  // The observer (not owned) outlives the manager; adding one twice adds it once.
  virtual void AddObserver(SpacesObserver* observer) = 0;
  // True once a manager has been created.
  virtual bool Exists() const = 0;
  // True while the manager applies changes that came from sync.
  virtual bool IsApplyingRemoteChanges() const = 0;
  virtual void RebuildPalettes() = 0;
  virtual std::string DefaultSpaceId() const = 0;
  // False when the manager does not know the Space; else its engine profile.
  virtual bool FindSpace(const std::string& space_id, std::string* profile) const = 0;
  // The visible Spaces in strip order.
  virtual std::vector<SpaceSummary> VisibleSpaces() const = 0;
  // The incognito Spaces' ids, oldest first.
  virtual std::vector<std::string> IncognitoSpaceIds() const = 0;
  // A new incognito Space's id; "" when none could be made.
  virtual std::string CreateIncognitoSpace() = 0;
  // The manager's URL rules; null without a manager.
  virtual IxoUrlRuleList* url_rules() = 0;
  // Every Space id, in the manager's order.
  virtual std::vector<std::string> SpaceIds() const = 0;
  // Ends an incognito Space that no window uses any more.
  virtual void CloseIncognitoSpace(const std::string& space_id) = 0;
  // Writes Spaces and URL rules to the local store.
  [[nodiscard]] virtual bool Save() = 0;
  // Hands the engine the list of Spaces.
  virtual void PublishSpaces() = 0;
  virtual void Shutdown() = 0;
  // The visible Spaces in order, then the hidden ones.
  virtual std::vector<SpaceSummary> AllSpaces() const = 0;
  virtual void SetSpaceTheme(const std::string& space_id, const std::string& theme_id,
                             int saturation) = 0;
  virtual void SetSpaceThemePalette(const std::string& space_id, const SpaceTheme& palette) = 0;

  // --- For the undo of Space deletion. Until a manager overrides them they
  // answer as for a Space it does not know, and change nothing.
  // Absent when the manager does not know the Space.
  virtual std::optional<SpaceRestoreRecord> DescribeSpace(const std::string& space_id) const {
    return std::nullopt;
  }
  // Position in the list of visible Spaces; -1 when not there (hidden or unknown).
  virtual int SpaceIndex(const std::string& space_id) const { return -1; }
  virtual int SpaceCount() const { return 0; }
  // A new Space with the record's fields (its id is not reused); "" on failure.
  // No product caller: the undo makes Spaces through the create verb; tests
  // build Spaces with it.
  virtual std::string CreateSpaceFrom(const SpaceRestoreRecord& record) { return std::string(); }
  // The index is clamped to the list; true when the Space changed place.
  virtual bool MoveSpace(const std::string& space_id, int index) { return false; }
  virtual bool CanDeleteSpace(const std::string& space_id) const { return false; }
  virtual bool DeleteSpace(const std::string& space_id) { return false; }
  // Binds the Space to another engine profile; false when refused.
  virtual bool RebindToProfile(const std::string& space_id, const std::string& profile_id) {
    return false;
  }
  // The rules that send pages to the Space, in list order.
  virtual std::vector<SpaceUrlRuleRecord> UrlRulesOfSpace(const std::string& space_id) const {
    return {};
  }
  // No product caller: the undo adds rules through the router; tests use it.
  virtual bool AddUrlRule(const std::string& space_id, const SpaceUrlRuleRecord& rule) {
    return false;
  }
};

}  // namespace ixo_client
