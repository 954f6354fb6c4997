#include "ixo_arc_migration.h"

#include <algorithm>
#include <utility>

#include "ixo_emoji.h"
#include "ixo_encoding.h"
#include "ixo_string_util.h"

namespace ixo_client {
namespace {

// Arc's symbol names and what the client's icon set shows for them; the
// first equal name wins. "colorPallete" is Arc's own spelling.
constexpr std::pair<const char*, const char*> kArcIcons[] = {
    {"flash", "lightning-bolt"}, {"notifications", "bell"}, {"bulb", "light-bulb"},
    {"grid", "view-grid-add"},   {"apps", "view-grid-add"}, {"albums", "photograph"},
    {"copy", "clipboard-list"},  {"fileTrayFull", "archive"}, {"mail", "mail"},
    {"chatBubbleEllipses", "chat"}, {"people", "user"}, {"sunny", "sun"},
    {"cloud", "cloud"},          {"cloudOutline", "cloud"}, {"gift", "gift"},
    {"musicalNote", "music-note"}, {"colorPallete", "color-swatch"}, {"video", "film"},
    {"map", "map"},              {"rss", "rss"},            {"server", "server"},
    {"moon", "moon"},            {"search", "search-circle"}, {"star", "⭐"},
    {"bookmark", "🔖"},          {"heart", "❤️"},           {"flag", "🚩"},
    {"triangle", "🔺"},          {"medical", "✳️"},         {"shapes", "🔷"},
    {"layers", "🗂️"},            {"checkbox", "✅"},        {"book", "📖"},
    {"terminal", "🖥️"},          {"construction", "🛠️"},    {"square", "⬜"},
    {"ellipse", "⚪"},           {"planet", "🪐"},          {"leaf", "🍃"},
    {"restaurant", "🍴"},        {"barbell", "🏋️"},         {"airplane", "✈️"},
    {"bandage", "🩹"},           {"code", "💻"},            {"baseball", "⚾"},
    {"bonfire", "🔥"},           {"pizza", "🍕"},           {"skull", "💀"},
    {"receipt", "🧾"},           {"thumbsUp", "👍"},        {"train", "🚆"},
    {"egg", "🥚"},               {"paw", "🐾"},             {"bag", "🛍️"},
    {"bed", "🛏️"},               {"folder", "📁"},          {"calendar", "📅"},
    {"document", "📄"},          {"github", "🐙"},
};

// A record without a usable profile goes with "Default".
const std::string& ProfileOf(const std::optional<std::string>& directory) {
  static const std::string kDefault = "Default";
  return directory ? *directory : kDefault;
}

bool Contains(const std::set<std::string>& set, const std::string& value) {
  return set.find(value) != set.end();
}

void SetTicked(std::set<std::string>* ids, const std::string& id, bool ticked) {
  if (ticked) {
    ids->insert(id);
  } else {
    ids->erase(id);
  }
}

}  // namespace

std::string StableMigrationId(std::string_view migrationNamespace, std::string_view item) {
  std::string name = "ixo.arc-migration/";
  name.append(migrationNamespace);
  name.push_back('/');
  name.append(item);
  std::string digest = Sha1Digest(name);
  digest.resize(20);
  auto b = [&](int i) { return static_cast<unsigned>(static_cast<unsigned char>(digest[i])); };
  digest[6] = static_cast<char>((b(6) & 0x0F) | 0x50);
  digest[8] = static_cast<char>((b(8) & 0x3F) | 0x80);
  return StringPrintf("%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", b(0),
                      b(1), b(2), b(3), b(4), b(5), b(6), b(7), b(8), b(9), b(10), b(11), b(12),
                      b(13), b(14), b(15));
}

std::string SpaceNamespace(std::string_view profileId) {
  return "space/" + std::string(profileId);
}

std::string BookmarkNamespace(std::string_view spaceId) {
  return "bookmark/" + std::string(spaceId);
}

std::string PinNamespace(int32_t scope, std::string_view profileId, std::string_view spaceId,
                         std::string_view arcProfile, bool secondPane) {
  std::string out = secondPane ? "pin-b/" : "pin/";
  if (scope == 0) {
    out += "space/";
    out.append(spaceId);
  } else if (scope == 1) {
    out += "profile/";
    out.append(profileId);
  } else {
    out += "app";
  }
  out.push_back('/');
  out.append(arcProfile);
  return out;
}

// --- The plan -------------------------------------------------------------------

IxoMigrationSelection NormalizeMigrationSelection(IxoMigrationSelection selection,
                                                  const std::vector<ArcSpace>& spaces) {
  bool anyDefault = false;
  bool anyTicked = false;
  for (const ArcSpace& space : spaces) {
    if (space.profileDirectory && *space.profileDirectory == "Default") {
      anyDefault = true;
      anyTicked = anyTicked || Contains(selection.spaceIds, space.id);
    }
  }
  if (!anyDefault) return selection;
  for (const ArcSpace& space : spaces) {
    if (space.profileDirectory) continue;
    SetTicked(&selection.spaceIds, space.id, anyTicked);
  }
  return selection;
}

IxoMigrationSelection DefaultMigrationSelection(const std::vector<ArcSpace>& spaces) {
  IxoMigrationSelection selection;
  for (const ArcSpace& space : spaces) selection.spaceIds.insert(space.id);
  return selection;
}

IxoMigrationSelection SetArcProfileTicked(IxoMigrationSelection selection,
                                          const std::vector<ArcSpace>& spaces,
                                          const std::string& arcProfile, bool ticked) {
  for (const ArcSpace& space : spaces) {
    if (ProfileOf(space.profileDirectory) != arcProfile) continue;
    SetTicked(&selection.spaceIds, space.id, ticked);
  }
  return NormalizeMigrationSelection(std::move(selection), spaces);
}

IxoMigrationSelection SetArcSpaceTicked(IxoMigrationSelection selection,
                                        const std::vector<ArcSpace>& spaces,
                                        const std::string& spaceId, bool ticked) {
  for (const ArcSpace& space : spaces) {
    if (space.id != spaceId || !space.profileDirectory) continue;
    SetTicked(&selection.spaceIds, space.id, ticked);
  }
  return NormalizeMigrationSelection(std::move(selection), spaces);
}

IxoMigrationSelection PruneMigrationSelection(IxoMigrationSelection selection,
                                              const std::vector<ArcSpace>& spaces) {
  std::set<std::string> known;
  for (const ArcSpace& space : spaces) known.insert(space.id);
  for (auto it = selection.spaceIds.begin(); it != selection.spaceIds.end();) {
    it = Contains(known, *it) ? std::next(it) : selection.spaceIds.erase(it);
  }
  return NormalizeMigrationSelection(std::move(selection), spaces);
}

std::string ArcProfileLabel(const std::vector<LocalStateProfile>& localState,
                            const std::string& arcProfile) {
  for (const LocalStateProfile& profile : localState) {
    if (profile.directory != arcProfile) continue;
    const std::string_view name = TrimWhitespaceAscii(profile.name, kTrimAll);
    if (!name.empty()) return std::string(name);
    break;
  }
  return arcProfile == "Default" ? "Arc" : arcProfile;
}

IxoArcMigrationPlan BuildArcMigrationPlan(const std::vector<ArcSpace>& spaces,
                                          const std::vector<ArcTopApps>& topApps,
                                          const std::vector<LocalStateProfile>& localState,
                                          const std::vector<std::string>& namesInUse,
                                          const std::set<std::string>& tickedSpaceIds) {
  IxoArcMigrationPlan plan;
  std::set<std::string> owning;
  for (const ArcSpace& space : spaces) owning.insert(ProfileOf(space.profileDirectory));
  auto entryOf = [&](const std::string& arcProfile) -> IxoArcProfilePlan* {
    for (IxoArcProfilePlan& entry : plan.profiles) {
      if (entry.arcProfile == arcProfile) return &entry;
    }
    return nullptr;
  };
  for (const ArcSpace& space : spaces) {
    if (!Contains(tickedSpaceIds, space.id)) continue;
    if (!space.profileDirectory) ++plan.unassignedSpaceCount;
    const std::string& arcProfile = ProfileOf(space.profileDirectory);
    IxoArcProfilePlan* entry = entryOf(arcProfile);
    if (!entry) {
      plan.profiles.emplace_back();
      entry = &plan.profiles.back();
      entry->arcProfile = arcProfile;
    }
    entry->spaces.push_back(space);
    ++plan.spaceCount;
    plan.pinnedTabCount += CountImportTabs(space.root);
  }
  for (const ArcTopApps& apps : topApps) {
    const std::string& arcProfile = ProfileOf(apps.profileDirectory);
    if (IxoArcProfilePlan* entry = entryOf(arcProfile)) {
      entry->favorites.insert(entry->favorites.end(), apps.tabs.begin(), apps.tabs.end());
      plan.favoriteCount += static_cast<int32_t>(apps.tabs.size());
      continue;
    }
    if (apps.tabs.empty() || Contains(owning, arcProfile)) continue;
    plan.leftBehindFavoriteCount += static_cast<int32_t>(apps.tabs.size());
    std::string name = arcProfile;
    for (const LocalStateProfile& profile : localState) {
      if (profile.directory == arcProfile) {
        if (!profile.name.empty()) name = profile.name;
        break;
      }
    }
    if (std::find(plan.leftBehindProfiles.begin(), plan.leftBehindProfiles.end(), name) ==
        plan.leftBehindProfiles.end()) {
      plan.leftBehindProfiles.push_back(std::move(name));
    }
  }
  std::set<std::string> taken;
  for (const std::string& name : namesInUse) taken.insert(ToLowerAscii(name));
  for (IxoArcProfilePlan& entry : plan.profiles) {
    entry.label = ArcProfileLabel(localState, entry.arcProfile);
    std::string candidate = entry.label;
    for (int n = 2; Contains(taken, ToLowerAscii(candidate)); ++n) {
      candidate = entry.label + " " + std::to_string(n);
    }
    taken.insert(ToLowerAscii(candidate));
    entry.name = candidate;
    if (entry.arcProfile == "Default") plan.defaultProfileName = candidate;
  }
  return plan;
}

IxoArcMigrationPlan BuildFullArcMigrationPlan(const std::vector<ArcSpace>& spaces,
                                              const std::vector<ArcTopApps>& topApps,
                                              const std::vector<LocalStateProfile>& localState,
                                              const std::vector<std::string>& namesInUse) {
  std::set<std::string> all;
  for (const ArcSpace& space : spaces) all.insert(space.id);
  return BuildArcMigrationPlan(spaces, topApps, localState, namesInUse, all);
}

std::vector<IxoMigrationProfileGroup> BuildMigrationGroups(
    const std::vector<ArcSpace>& spaces, const std::vector<ArcTopApps>& topApps,
    const std::vector<LocalStateProfile>& localState, const std::vector<std::string>& namesInUse,
    const IxoMigrationSelection& selection) {
  const IxoArcMigrationPlan plan =
      BuildArcMigrationPlan(spaces, topApps, localState, namesInUse, selection.spaceIds);
  std::vector<IxoMigrationProfileGroup> groups;
  auto groupOf = [&](const std::string& arcProfile) -> IxoMigrationProfileGroup* {
    for (IxoMigrationProfileGroup& group : groups) {
      if (group.profile == arcProfile) return &group;
    }
    return nullptr;
  };
  for (const ArcSpace& space : spaces) {
    const std::string& arcProfile = ProfileOf(space.profileDirectory);
    IxoMigrationProfileGroup* group = groupOf(arcProfile);
    if (!group) {
      groups.emplace_back();
      group = &groups.back();
      group->profile = arcProfile;
      group->name = ArcProfileLabel(localState, arcProfile);
      for (const IxoArcProfilePlan& entry : plan.profiles) {
        if (entry.arcProfile == arcProfile) group->name = entry.name;
      }
    }
    IxoMigrationSpaceRow row;
    row.id = space.id;
    row.title = space.name;
    row.emoji = space.emoji;
    row.iconName = space.iconName;
    row.color = space.color;
    row.ticked = Contains(selection.spaceIds, space.id);
    row.defaultBound = !space.profileDirectory;
    group->spaces.push_back(std::move(row));
  }
  for (IxoMigrationProfileGroup& group : groups) {
    const size_t ticked = std::count_if(group.spaces.begin(), group.spaces.end(),
                                        [](const IxoMigrationSpaceRow& r) { return r.ticked; });
    group.tick = ticked == 0                   ? IxoMigrationTick::kOff
                 : ticked == group.spaces.size() ? IxoMigrationTick::kOn
                                                 : IxoMigrationTick::kMixed;
  }
  for (const ArcTopApps& apps : topApps) {
    const std::string& arcProfile = ProfileOf(apps.profileDirectory);
    if (apps.tabs.empty() || groupOf(arcProfile)) continue;
    IxoMigrationProfileGroup group;
    group.profile = arcProfile;
    group.name = ArcProfileLabel(localState, arcProfile);
    group.noSpaces = true;
    groups.push_back(std::move(group));
  }
  return groups;
}

bool IsTargetProfileRepurposed(const std::vector<std::string>& arcSpaceIds,
                               const IxoArcJournalProfile& journalProfile,
                               const std::string& clientProfileName,
                               const std::vector<std::string>& clientProfileSpaceIds) {
  if (journalProfile.requestedName.empty() || journalProfile.requestedName == clientProfileName) {
    return false;
  }
  const std::string ns = SpaceNamespace(journalProfile.target);
  std::set<std::string> ours;
  for (const std::string& id : arcSpaceIds) ours.insert(StableMigrationId(ns, id));
  for (const auto& [id, space] : journalProfile.spaces) {
    ours.insert(StableMigrationId(ns, id));
    if (!space.target.empty()) ours.insert(space.target);
  }
  if (clientProfileSpaceIds.empty()) return false;
  for (const std::string& id : clientProfileSpaceIds) {
    if (Contains(ours, id)) return false;
  }
  return true;
}

IxoArcPlanSummary SummarizeArcMigrationPlan(
    const IxoArcMigrationPlan& plan, const IxoArcJournal& journal,
    const std::map<std::string, std::string>& clientProfiles,
    const std::set<std::string>& clientSpaceIds,
    const std::map<std::string, std::vector<std::string>>& clientProfileSpaces) {
  IxoArcPlanSummary summary;
  for (const IxoArcProfilePlan& entry : plan.profiles) {
    const int32_t count = static_cast<int32_t>(entry.spaces.size());
    const auto journaled = journal.profiles.find(entry.arcProfile);
    if (journaled == journal.profiles.end() || journaled->second.target.empty()) {
      ++summary.toCreateProfiles;
      summary.toCreateSpaces += count;
      continue;
    }
    const IxoArcJournalProfile& profile = journaled->second;
    const auto client = clientProfiles.find(profile.target);
    if (client == clientProfiles.end()) {
      summary.alreadyMigratedSpaces += count;
      continue;
    }
    std::vector<std::string> arcSpaceIds;
    for (const ArcSpace& space : entry.spaces) arcSpaceIds.push_back(space.id);
    const auto held = clientProfileSpaces.find(profile.target);
    static const std::vector<std::string> kNone;
    if (IsTargetProfileRepurposed(arcSpaceIds, profile, client->second,
                                  held == clientProfileSpaces.end() ? kNone : held->second)) {
      summary.alreadyMigratedSpaces += count;
      continue;
    }
    const std::string ns = SpaceNamespace(profile.target);
    for (const ArcSpace& space : entry.spaces) {
      const std::string id = StableMigrationId(ns, space.id);
      const auto journaledSpace = profile.spaces.find(space.id);
      const bool present =
          (journaledSpace != profile.spaces.end() && journaledSpace->second.target == id) ||
          Contains(clientSpaceIds, id);
      if (present) {
        ++summary.alreadyMigratedSpaces;
      } else {
        ++summary.toCreateSpaces;
      }
    }
  }
  return summary;
}

std::string ArcSpaceIconRef(const ArcSpace& space) {
  if (!space.emoji.empty()) return NormalizeIconRef(space.emoji);
  for (const auto& [arc, mapped] : kArcIcons) {
    if (space.iconName == arc) return NormalizeIconRef(mapped);
  }
  return {};
}

}  // namespace ixo_client
