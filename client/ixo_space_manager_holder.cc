/*
 * Forwards the coordinator's Space calls to one manager, which exists only from a successful
 * Create until the next Create or Shutdown. Attach has to supply the stores before Create, and
 * observers can join only after it, because both Create and Shutdown forget the earlier ones.
 * Calls that need the manager check for it and otherwise do nothing or answer with an empty, null,
 * zero, -1 or false result. Listings and restore records are copies and survive later changes,
 * while the pointers to the manager and its URL rules do not outlive it.
 */
#include "ixo_space_manager_holder.h"

#include <algorithm>
#include <utility>

#include "ixo_emoji.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"

namespace ixo_client {

IxoSpaceManagerHolder::IxoSpaceManagerHolder() = default;

IxoSpaceManagerHolder::~IxoSpaceManagerHolder() = default;

// Takes effect at the next Create: a running manager keeps the references it was built with. Only
// the pointers are copied.
void IxoSpaceManagerHolder::Attach(const SpaceManagerStores& stores) { stores_ = stores; }

void IxoSpaceManagerHolder::Create(ixo_framework::IxoFramework* framework,
                                   SpaceManagerHost* host, std::function<void()> save) {
  // Runs before the checks, so a refused Create leaves no manager at all instead of the earlier
  // one.
  Shutdown();
  // These pointers are dereferenced below and must not be null. `framework` is left out because
  // the manager accepts null for it.
  if (!host || !stores_.shells || !stores_.windows || !stores_.preferences || !stores_.store ||
      !stores_.account) {
    LOG(ERROR) << "[IxoClient] Space manager not created: its stores are missing";
    return;
  }
  // Copied before `save` is moved into the manager, since AddUrlRule requests saves by itself.
  save_ = save;
  manager_ = std::make_unique<IxoSpaceManager>(*stores_.shells, *stores_.windows,
                                               *stores_.preferences, framework, *host,
                                               *stores_.store, *stores_.account, std::move(save));
}

void IxoSpaceManagerHolder::Load() {
  if (!manager_) return;
  manager_->Load();
  // Has to follow the load: stale browsers are judged by the Spaces just read.
  manager_->ReconcileWindows();
}

void IxoSpaceManagerHolder::AddObserver(SpacesObserver* observer) {
  // Without a manager the observer is dropped, not queued for a later Create.
  if (!manager_ || !observer) return;
  // The manager simply appends, so a second registration would deliver every event twice.
  if (std::find(observers_.begin(), observers_.end(), observer) != observers_.end()) return;
  observers_.push_back(observer);
  manager_->AddObserver(observer);
}

bool IxoSpaceManagerHolder::IsApplyingRemoteChanges() const {
  return manager_ && manager_->applying_sync_change();
}

void IxoSpaceManagerHolder::RebuildPalettes() {
  if (manager_) manager_->RebuildPalettes();
}

std::string IxoSpaceManagerHolder::DefaultSpaceId() const {
  return manager_ ? manager_->DefaultSpaceId() : std::string();
}

// Hidden Spaces count as unknown here, incognito ones are found. `profile` may be null and is left
// untouched when the result is false.
bool IxoSpaceManagerHolder::FindSpace(const std::string& space_id, std::string* profile) const {
  const IxoSpace* space = manager_ ? manager_->FindSpace(space_id) : nullptr;
  if (!space) return false;
  if (profile) *profile = space->profileId;
  return true;
}

// Fills only id, name and profile; the icon fields stay empty and both flags false, even for a
// Space that has an icon.
std::vector<SpaceSummary> IxoSpaceManagerHolder::VisibleSpaces() const {
  std::vector<SpaceSummary> out;
  if (!manager_) return out;
  out.reserve(manager_->spaces.size());
  for (const IxoSpace& space : manager_->spaces) {
    out.push_back(SpaceSummary{space.id, space.name, space.profileId});
  }
  return out;
}

std::vector<std::string> IxoSpaceManagerHolder::IncognitoSpaceIds() const {
  return manager_ ? manager_->IncognitoSpaceIds() : std::vector<std::string>();
}

std::string IxoSpaceManagerHolder::CreateIncognitoSpace() {
  return manager_ ? manager_->CreateIncognitoSpace() : std::string();
}

// Edits made through this pointer request no save here, so the caller has to see to that. The
// pointer dies with the manager.
IxoUrlRuleList* IxoSpaceManagerHolder::url_rules() {
  return manager_ ? &manager_->urlRules : nullptr;
}

std::vector<std::string> IxoSpaceManagerHolder::SpaceIds() const {
  std::vector<std::string> out;
  if (!manager_) return out;
  for (const IxoSpace& space : manager_->spaces) out.push_back(space.id);
  return out;
}

std::vector<SpaceSummary> IxoSpaceManagerHolder::AllSpaces() const {
  std::vector<SpaceSummary> out;
  if (!manager_) return out;
  for (const auto* list : {&manager_->spaces, &manager_->hiddenSpaces}) {
    for (const IxoSpace& space : *list) {
      // The flag for hidden Spaces comes from which list is being walked, as the Space itself does
      // not carry it. The incognito flag is a plain false because neither list holds incognito
      // Spaces.
      out.push_back(SpaceSummary{space.id, space.name, space.profileId, space.iconName,
                                 IconRefText(space.iconName), false,
                                 list == &manager_->hiddenSpaces});
    }
  }
  return out;
}

void IxoSpaceManagerHolder::SetSpaceTheme(const std::string& space_id,
                                          const std::string& theme_id, int saturation) {
  if (manager_) manager_->SetSpaceThemeAndSaturation(space_id, theme_id, saturation);
}

void IxoSpaceManagerHolder::SetSpaceThemePalette(const std::string& space_id,
                                                 const SpaceTheme& palette) {
  if (manager_) manager_->SetSpaceTheme(space_id, palette);
}

void IxoSpaceManagerHolder::CloseIncognitoSpace(const std::string& space_id) {
  if (manager_) (void)manager_->CloseIncognitoSpace(space_id);
}

bool IxoSpaceManagerHolder::Save() { return manager_ && manager_->Save(); }

void IxoSpaceManagerHolder::PublishSpaces() {
  if (manager_) manager_->PublishSpaces();
}

// Keeps the stores and the save callback, so Create can follow without another Attach. A repeated
// call changes nothing.
void IxoSpaceManagerHolder::Shutdown() {
  manager_.reset();
  observers_.clear();
}

// Uses the manager's lookup, so a Space hidden by sync gives no record.
std::optional<SpaceRestoreRecord> IxoSpaceManagerHolder::DescribeSpace(
    const std::string& space_id) const {
  const IxoSpace* space = manager_ ? manager_->FindSpace(space_id) : nullptr;
  if (!space) return std::nullopt;
  SpaceRestoreRecord record;
  record.id = space->id;
  record.name = space->name;
  record.profileId = space->profileId;
  record.iconName = space->iconName;
  record.colorHex = space->colorHex;
  record.themeId = space->themeId;
  record.saturation = space->saturation;
  if (space->themePalette) {
    std::string json;
    // If writing the JSON fails, the record is still returned, just without a theme.
    if (WriteJson(SpaceThemeToDict(*space->themePalette), &json)) record.themeJson = json;
  }
  return record;
}

int IxoSpaceManagerHolder::SpaceIndex(const std::string& space_id) const {
  if (!manager_) return -1;
  const auto& spaces = manager_->spaces;
  for (size_t i = 0; i < spaces.size(); ++i) {
    if (spaces[i].id == space_id) return static_cast<int>(i);
  }
  return -1;
}

int IxoSpaceManagerHolder::SpaceCount() const {
  return manager_ ? static_cast<int>(manager_->spaces.size()) : 0;
}

// The record's id is left behind, and AddRestoredSpace replaces the default id that `fields`
// starts with. The result is "" if the profile is missing or the row cannot be written.
std::string IxoSpaceManagerHolder::CreateSpaceFrom(const SpaceRestoreRecord& record) {
  if (!manager_) return std::string();
  IxoSpace fields;
  fields.name = record.name;
  fields.profileId = record.profileId;
  fields.iconName = record.iconName;
  fields.colorHex = record.colorHex;
  fields.themeId = record.themeId;
  fields.saturation = record.saturation;
  if (record.themeJson) {
    // A theme that does not parse is skipped and the Space is still created, without its own
    // palette.
    if (std::optional<base::DictValue> dict =
            ParseJsonDict(*record.themeJson, 0, 200)) {
      fields.themePalette = SpaceThemeFromStored(*dict);
    }
  }
  return manager_->AddRestoredSpace(std::move(fields));
}

bool IxoSpaceManagerHolder::MoveSpace(const std::string& space_id, int index) {
  const int from = SpaceIndex(space_id);
  if (from < 0) return false;
  // The manager clamps the index to the list: 99 is the end, -5 the front.
  manager_->MoveSpace(space_id, index);
  // Compares positions instead of trusting the request: with three Spaces, index 99 moves the one
  // at 1 to 2 and gives true, but leaves the one at 2 in place and gives false.
  return SpaceIndex(space_id) != from;
}

bool IxoSpaceManagerHolder::CanDeleteSpace(const std::string& space_id) const {
  return manager_ && manager_->CanDeleteSpace(space_id);
}

bool IxoSpaceManagerHolder::DeleteSpace(const std::string& space_id) {
  return manager_ && manager_->DeleteSpace(space_id);
}

bool IxoSpaceManagerHolder::RebindToProfile(const std::string& space_id,
                                            const std::string& profile_id) {
  return manager_ && manager_->RebindToProfile(space_id, profile_id);
}

std::vector<SpaceUrlRuleRecord> IxoSpaceManagerHolder::UrlRulesOfSpace(
    const std::string& space_id) const {
  std::vector<SpaceUrlRuleRecord> out;
  if (!manager_) return out;
  for (const IxoUrlRule& rule : manager_->urlRules.rules()) {
    if (rule.spaceId != space_id) continue;
    SpaceUrlRuleRecord record;
    record.host = rule.host;
    // An empty prefix becomes an absent one; AddUrlRule turns it back into "", so a rule survives
    // the round trip.
    if (!rule.pathPrefix.empty()) record.pathPrefix = rule.pathPrefix;
    record.ask = rule.ask;
    out.push_back(std::move(record));
  }
  return out;
}

bool IxoSpaceManagerHolder::AddUrlRule(const std::string& space_id,
                                       const SpaceUrlRuleRecord& rule) {
  // Refuses rules for unknown or hidden Spaces.
  if (!manager_ || !manager_->FindSpace(space_id)) return false;
  if (!manager_->urlRules.AddUrlRule(space_id, rule.host, rule.pathPrefix.value_or(""),
                                     rule.ask)) {
    return false;
  }
  // The rule list was edited directly, not through a manager operation, so the save is requested
  // here, and only after a rule was really added.
  if (save_) save_();
  return true;
}

}  // namespace ixo_client
