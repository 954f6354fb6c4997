// Loading the Space model from the account's database and account defaults,
// and saving it back as differences; the saved theme palettes.
#include "ixo_space_manager.h"

#include <algorithm>
#include <utility>

#include "ixo_account_storage.h"
#include "ixo_emoji.h"
#include "ixo_json_value.h"
#include "ixo_local_store.h"
#include "ixo_logging.h"
#include "ixo_rule_text.h"

namespace ixo_client {

namespace {

constexpr char kDefaultSpaceKey[] = "defaultSpaceId";
constexpr char kThemeIdsKey[] = "spaceThemeIds";
constexpr char kSaturationsKey[] = "winSpaceSaturations";
constexpr char kPalettesKey[] = "spaceThemePalettes";
constexpr char kSavedPalettesKey[] = "savedThemePalettes";

std::optional<std::string> OptionalPrefix(const std::string& prefix) {
  if (prefix.empty()) return std::nullopt;
  return prefix;
}

}  // namespace

void IxoSpaceManager::Load() {
  spaces.assign(1, IxoSpace());
  defaultSpaceId = kDefaultSpaceId;
  urlRules.Load({});
  // Deletions belong to the model they were made in.
  removedSpaceIds_.clear();
  if (!store_.is_open()) return;
  if (store_.Spaces().empty() && !store_.EnsureDefaultSpace("Default")) {
    LOG(ERROR) << "[IxoClient] default Space row not created";
  }
  const std::map<std::string, std::string> theme_ids = account_.GetStringMap(kThemeIdsKey);
  const std::map<std::string, int> saturations = account_.GetIntMap(kSaturationsKey);
  const base::DictValue* palettes = account_.Find(kPalettesKey);

  std::vector<IxoSpace> loaded;
  for (const LocalStoreSpace& row : store_.Spaces()) {
    IxoSpace space;
    space.id = row.spaceId;
    space.name = row.name;
    space.profileId = row.profileId;
    space.colorHex = row.colorHex;
    space.iconName = IsValidIconRef(row.iconName) ? row.iconName : kDefaultSpaceIcon;
    if (auto it = theme_ids.find(row.spaceId); it != theme_ids.end()) space.themeId = it->second;
    if (auto it = saturations.find(row.spaceId); it != saturations.end()) {
      space.saturation = it->second < 0 ? -1 : std::min(it->second, 100);
    }
    if (palettes) {
      if (const base::DictValue* stored = palettes->FindDict(row.spaceId)) {
        space.themePalette = SpaceThemeFromStored(*stored);
      }
    }
    loaded.push_back(std::move(space));
  }
  if (!loaded.empty()) spaces = std::move(loaded);
  hiddenSpaces.clear();
  ApplyHiddenSpaces();
  defaultSpaceId = PickDefaultSpaceId(account_.GetString(kDefaultSpaceKey));
  LoadUrlRules();
}

std::string IxoSpaceManager::PickDefaultSpaceId(const std::string& stored) const {
  if (!stored.empty() && FindVisible(stored)) return stored;
  if (FindVisible(kDefaultSpaceId)) return kDefaultSpaceId;
  if (!spaces.empty()) return spaces.front().id;
  return kDefaultSpaceId;
}

void IxoSpaceManager::LoadUrlRules() {
  std::vector<IxoUrlRule> rules;
  for (const LocalStoreUrlRule& row : store_.UrlRules(/*includeDeleted=*/false)) {
    rules.push_back(IxoUrlRule{row.spaceId, row.host, row.pathPrefix.value_or(""),
                               row.askBeforeRouting, row.id});
  }
  urlRules.Load(std::move(rules));
}

bool IxoSpaceManager::Save() {
  if (!store_.is_open()) return false;
  const bool rows_saved = SaveSpaceRows();
  const bool rules_saved = SaveUrlRules();
  account_.SetString(kDefaultSpaceKey, defaultSpaceId);
  SaveThemeData();
  return rows_saved && rules_saved;
}

bool IxoSpaceManager::SaveSpaceRows() {
  std::set<std::string> known;
  for (const IxoSpace& space : spaces) known.insert(space.id);
  for (const IxoSpace& space : hiddenSpaces) known.insert(space.id);

  // Row operations that fail are retried by the next Save, which compares again.
  for (const IxoSpace& space : spaces) {
    const std::string colour = space.colorHex.empty() ? kDefaultSpaceAccent : space.colorHex;
    const LocalStoreSpace* row = store_.FindSpace(space.id);
    if (!row) {
      (void)store_.AddSpace(space.id, space.profileId, space.name, colour, space.iconName,
                            std::nullopt);
      continue;
    }
    if (row->profileId != space.profileId) {
      (void)store_.RebindSpaceProfile(space.id, space.profileId);
      row = store_.FindSpace(space.id);
      if (!row) continue;
    }
    // Load put the default icon in place of an invalid stored one.
    const bool icon_same = row->iconName == space.iconName ||
                           (!IsValidIconRef(row->iconName) && space.iconName == kDefaultSpaceIcon);
    const bool name_same = row->name == space.name;
    const bool colour_same = row->colorHex == colour;
    if (icon_same && name_same && colour_same) continue;
    (void)store_.UpdateSpace(space.id, name_same ? std::nullopt : std::optional(space.name),
                             colour_same ? std::nullopt : std::optional(colour),
                             icon_same ? std::nullopt : std::optional(space.iconName),
                             std::nullopt);
  }

  // Only Spaces this model removed are deleted: a model that holds fewer
  // Spaces than the database (a partial load, the built-in fallback) must not
  // take the others' rows, pins and bookmarks with it.
  for (auto it = removedSpaceIds_.begin(); it != removedSpaceIds_.end();) {
    if (known.count(*it) || !store_.FindSpace(*it) || store_.DeleteSpace(*it, true)) {
      it = removedSpaceIds_.erase(it);
    } else {
      ++it;
    }
  }

  std::vector<std::string> order;
  order.reserve(spaces.size() + hiddenSpaces.size());
  for (const IxoSpace& space : spaces) order.push_back(space.id);
  for (const IxoSpace& space : hiddenSpaces) order.push_back(space.id);
  const std::vector<LocalStoreSpace> rows = store_.Spaces();
  bool same = rows.size() == order.size();
  for (size_t i = 0; same && i < rows.size(); ++i) same = rows[i].spaceId == order[i];
  if (!same) (void)store_.ReorderSpaces(order);
  // A Space made or removed here whose row could not be written (a busy
  // database) is not yet saved, though the model shows it.
  if (!removedSpaceIds_.empty()) return false;
  for (const std::string& id : known) {
    if (!store_.FindSpace(id)) return false;
  }
  return true;
}

bool IxoSpaceManager::SaveUrlRules() {
  // The store's own map, read in place: soft-deleted rows do not count.
  const std::map<std::string, LocalStoreUrlRule>& stored = store_.urlRules();

  // The list gives every rule it adds an id; one loaded without gets one
  // here, kept in the list so a failed save sends the same edit again. Only
  // the id: a loaded rule the list would refuse stays, and stays stored.
  urlRules.NameUnnamedRules();
  std::vector<UrlRuleChange> changes;
  std::set<std::string> listed;
  std::map<std::string, int32_t> per_space;
  for (const IxoUrlRule& rule : urlRules.rules()) {
    listed.insert(rule.id);
    const int32_t position = per_space[rule.spaceId]++;
    const UrlRuleTarget target{rule.host, OptionalPrefix(rule.pathPrefix), rule.ask};
    UrlRuleChange change;
    change.id = rule.id;
    auto it = stored.find(rule.id);
    if (it == stored.end() || it->second.deletedDate) {
      change.target = target;
      change.spaceId = rule.spaceId;
      change.position = position;
      changes.push_back(std::move(change));
      continue;
    }
    const LocalStoreUrlRule& row = it->second;
    // Held text is folded before it is compared even when it equals the
    // stored text: a row another writer stored unfolded is written folded.
    const bool host_same = FoldRuleText(rule.host) == row.host;
    const bool prefix_same = NormalizeRulePathPrefix(target.pathPrefix) == row.pathPrefix;
    const bool content_same = host_same && prefix_same && rule.ask == row.askBeforeRouting;
    if (!content_same) change.target = target;
    if (rule.spaceId != row.spaceId) change.spaceId = rule.spaceId;
    if (position != row.sortOrder) change.position = position;
    if (change.target || change.spaceId || change.position) changes.push_back(std::move(change));
  }
  std::set<std::string> removed;
  for (const auto& [id, row] : stored) {
    if (!row.deletedDate && !listed.count(id)) removed.insert(id);
  }
  if (changes.empty() && removed.empty()) return true;
  const UrlRuleChangeResult result = store_.ApplyUrlRuleChanges(changes, removed);
  if (result != UrlRuleChangeResult::Ok) {
    LOG(ERROR) << "[IxoClient] URL rule save failed (" << static_cast<int>(result) << ")";
    return false;
  }
  return true;
}

void IxoSpaceManager::SaveThemeData() {
  std::map<std::string, std::string> theme_ids;
  std::map<std::string, int> saturations;
  base::DictValue palettes;
  auto add = [&](const IxoSpace& space) {
    if (!space.themeId.empty()) theme_ids[space.id] = space.themeId;
    if (space.saturation >= 0) saturations[space.id] = space.saturation;
    if (space.themePalette) palettes.Set(space.id, SpaceThemeToDict(*space.themePalette));
  };
  for (const IxoSpace& space : spaces) add(space);
  for (const IxoSpace& space : hiddenSpaces) add(space);
  account_.SetStringMap(kThemeIdsKey, theme_ids);
  account_.SetIntMap(kSaturationsKey, saturations);
  account_.Set(kPalettesKey, std::move(palettes));
}

std::vector<SpaceTheme> IxoSpaceManager::SavedThemePalettes() const {
  std::vector<SpaceTheme> out;
  const base::DictValue* saved = account_.Find(kSavedPalettesKey);
  const base::ListValue* list = saved ? saved->FindList("palettes") : nullptr;
  if (!list) return out;
  for (const base::Value& element : *list) {
    const base::DictValue* dict = element.GetIfDict();
    if (!dict) continue;
    if (std::optional<SpaceTheme> theme = SpaceThemeFromStored(*dict)) out.push_back(*theme);
  }
  return out;
}

void IxoSpaceManager::SetSavedThemePalettes(const std::vector<SpaceTheme>& themes) {
  base::ListValue list;
  for (const SpaceTheme& theme : themes) list.Append(SpaceThemeToDict(theme));
  base::DictValue saved;
  saved.Set("palettes", std::move(list));
  account_.Set(kSavedPalettesKey, std::move(saved));
}

}  // namespace ixo_client
