// The Arc migration's stable ids and its plan. Every Space and row it makes
// from an Arc item is named from inputs that do not change between runs, so a
// run after an interruption finds what an earlier run made instead of making
// it twice. The plan turns the Spaces the user ticked into client profiles
// with unique names, and the summary counts what a run would make. Pure
// functions of their inputs, UI thread; they never fail.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ixo_arc_migration_journal.h"
#include "ixo_browser_import.h"

namespace ixo_client {

// 36 upper-case characters laid out as a version-5 UUID. The prefix is part
// of the hashed name and no namespace UUID is used, so ids stored by earlier
// runs only match this exact construction.
std::string StableMigrationId(std::string_view migrationNamespace, std::string_view item);

// The client Space made from an Arc Space of the profile.
std::string SpaceNamespace(std::string_view profileId);
// A bookmark or folder row made from an Arc item of the Space.
std::string BookmarkNamespace(std::string_view spaceId);
// A pinned row made from an Arc favourite. The pinned-tab scope (0 per Space,
// 1 per profile, anything else the whole application) decides which pins
// count as the same pin across Spaces and profiles.
std::string PinNamespace(int32_t scope, std::string_view profileId, std::string_view spaceId,
                         std::string_view arcProfile, bool secondPane);

// --- The plan -------------------------------------------------------------------

// What the user ticked.
struct IxoMigrationSelection {
  std::set<std::string> spaceIds;
  int32_t historyLimit = kHistoryLimitRecent2000;
  bool operator==(const IxoMigrationSelection&) const = default;
};

struct IxoArcProfilePlan {
  std::string arcProfile;
  std::string label;
  // The requested client profile name, unique against the names in use and
  // the earlier entries.
  std::string name;
  std::vector<ArcSpace> spaces;
  std::vector<ImportNode> favorites;
};

struct IxoArcMigrationPlan {
  std::vector<IxoArcProfilePlan> profiles;  // by each profile's first ticked Space
  int32_t spaceCount = 0;
  int32_t pinnedTabCount = 0;
  int32_t favoriteCount = 0;
  int32_t unassignedSpaceCount = 0;  // ticked Spaces that name no Arc profile
  std::string defaultProfileName;
  // Favourites of Arc profiles that own no Space at all.
  int32_t leftBehindFavoriteCount = 0;
  std::vector<std::string> leftBehindProfiles;
};

struct IxoMigrationSpaceRow {
  std::string id;
  std::string title;
  std::string emoji;
  std::string iconName;
  std::string color;
  bool ticked = false;
  // No Arc profile of its own: goes with "Default".
  bool defaultBound = false;
};

// Stored nowhere; the window draws the three states.
enum class IxoMigrationTick : int32_t {
  kOn = 0,
  kMixed = 1,
  kOff = 2,
};

struct IxoMigrationProfileGroup {
  std::string profile;
  std::string name;
  bool noSpaces = false;  // favourites but no Space
  IxoMigrationTick tick = IxoMigrationTick::kOff;
  std::vector<IxoMigrationSpaceRow> spaces;
};

struct IxoArcPlanSummary {
  int32_t toCreateProfiles = 0;
  int32_t toCreateSpaces = 0;
  int32_t alreadyMigratedSpaces = 0;
  bool operator==(const IxoArcPlanSummary&) const = default;
};

IxoMigrationSelection DefaultMigrationSelection(const std::vector<ArcSpace>& spaces);
IxoMigrationSelection SetArcProfileTicked(IxoMigrationSelection selection,
                                          const std::vector<ArcSpace>& spaces,
                                          const std::string& arcProfile, bool ticked);
// A Space without an Arc profile changes only with "Default"'s Spaces.
IxoMigrationSelection SetArcSpaceTicked(IxoMigrationSelection selection,
                                        const std::vector<ArcSpace>& spaces,
                                        const std::string& spaceId, bool ticked);
IxoMigrationSelection PruneMigrationSelection(IxoMigrationSelection selection,
                                              const std::vector<ArcSpace>& spaces);
IxoMigrationSelection NormalizeMigrationSelection(IxoMigrationSelection selection,
                                                  const std::vector<ArcSpace>& spaces);

std::string ArcProfileLabel(const std::vector<LocalStateProfile>& localState,
                            const std::string& arcProfile);

IxoArcMigrationPlan BuildArcMigrationPlan(const std::vector<ArcSpace>& spaces,
                                          const std::vector<ArcTopApps>& topApps,
                                          const std::vector<LocalStateProfile>& localState,
                                          const std::vector<std::string>& namesInUse,
                                          const std::set<std::string>& tickedSpaceIds);
IxoArcMigrationPlan BuildFullArcMigrationPlan(const std::vector<ArcSpace>& spaces,
                                              const std::vector<ArcTopApps>& topApps,
                                              const std::vector<LocalStateProfile>& localState,
                                              const std::vector<std::string>& namesInUse);
std::vector<IxoMigrationProfileGroup> BuildMigrationGroups(
    const std::vector<ArcSpace>& spaces, const std::vector<ArcTopApps>& topApps,
    const std::vector<LocalStateProfile>& localState, const std::vector<std::string>& namesInUse,
    const IxoMigrationSelection& selection);

// Whether a client profile an earlier run made for the Arc profile has since
// become someone else's: renamed and holding none of the migration's Spaces.
bool IsTargetProfileRepurposed(const std::vector<std::string>& arcSpaceIds,
                               const IxoArcJournalProfile& journalProfile,
                               const std::string& clientProfileName,
                               const std::vector<std::string>& clientProfileSpaceIds);
IxoArcPlanSummary SummarizeArcMigrationPlan(
    const IxoArcMigrationPlan& plan, const IxoArcJournal& journal,
    const std::map<std::string, std::string>& clientProfiles,
    const std::set<std::string>& clientSpaceIds,
    const std::map<std::string, std::vector<std::string>>& clientProfileSpaces);

// The client Space's icon, empty for none.
std::string ArcSpaceIconRef(const ArcSpace& space);

}  // namespace ixo_client
