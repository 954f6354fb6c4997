/*
 * Folds two versions of a Space or a URL rule into one and derives the texts by which rules are
 * compared. A Space is merged field by field. A URL rule is merged in two groups instead: host,
 * prefix and ask flag are decided through UrlRuleMatchKey, target Space and rank through the
 * target, so a merge cannot produce a rule that neither side wrote.
 */
#include "ixo_sync_space_ops.h"

#include <tuple>

#include "ixo_sync_entity_text.h"
#include "ixo_sync_merge.h"

namespace ixo_client {

namespace {

// Merged only when a side has it: an absent optional field stays absent.
OptionalSyncFieldValue MergeIfAny(const OptionalSyncFieldValue& a,
                                  const OptionalSyncFieldValue& b) {
  if (!a.has_value() && !b.has_value()) return {};
  return MergeRegister(a, b);
}

bool IsAsciiDigits(const std::string& text) {
  // Without this test the loop would accept empty text as a number.
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace

SpaceEntity MergeSpaceEntity(const SpaceEntity& a, const SpaceEntity& b) {
  // The copy of b supplies each field not set below; a's id wins when it has one.
  SpaceEntity merged = b;
  if (!a.id.empty()) merged.id = a.id;
  merged.name = MergeRegister(a.name, b.name);
  merged.iconName = MergeRegister(a.iconName, b.iconName);
  merged.colorHex = MergeRegister(a.colorHex, b.colorHex);
  merged.rank = MergeRegister(a.rank, b.rank);
  merged.lightOverlayOpacity = MergeRegister(a.lightOverlayOpacity, b.lightOverlayOpacity);
  merged.darkOverlayOpacity = MergeRegister(a.darkOverlayOpacity, b.darkOverlayOpacity);
  merged.profileUuid = MergeIfAny(a.profileUuid, b.profileUuid);
  merged.themeId = MergeIfAny(a.themeId, b.themeId);
  merged.createdAtMs = MinPositive(a.createdAtMs, b.createdAtMs);
  return merged;
}

// The icon must match in either case. The first colour is then enough alone, while the second also
// needs a name of R and digits: "R12" passes, "R" and "R1a" do not.
bool LooksLikeAgentSpace(const SpaceEntity& space) {
  if (RegisterText(space.iconName) != "emoji:1F916") return false;
  const std::string& color = RegisterText(space.colorHex);
  if (color == "#5856D6") return true;
  const std::string& name = RegisterText(space.name);
  return color == "#8E8E93" && name.size() > 1 && name[0] == 'R' &&
         IsAsciiDigits(name.substr(1));
}

SyncFieldValue UrlRuleMatchKey(const UrlRuleEntity& rule) {
  const SyncFieldValue& ask = rule.askBeforeRouting.ValueOrDefault();
  std::string text = RegisterText(rule.host);
  // The NUL keeps the parts apart: host "ab" with prefix "c" must not give the same key as host
  // "a" with prefix "bc".
  text.push_back('\0');
  text += RegisterText(rule.pathPrefix);
  text.push_back('\0');
  text += (ask.kind == SyncFieldKind::kBool && ask.bool_value) ? "1" : "0";
  SyncFieldValue key = SyncFieldValue::FromString(std::move(text));
  key.updatedAtMs = rule.host.ValueOrDefault().updatedAtMs;
  return key;
}

std::string UrlRuleContentSignature(const UrlRuleEntity& rule) {
  return StampFreeList({&rule.host, &rule.pathPrefix, &rule.askBeforeRouting});
}

UrlRuleEntity MergeUrlRuleEntity(const UrlRuleEntity& a, const UrlRuleEntity& b) {
  UrlRuleEntity merged = b;
  if (!a.id.empty()) merged.id = a.id;

  const SyncFieldValue key_a = UrlRuleMatchKey(a);
  const SyncFieldValue key_b = UrlRuleMatchKey(b);
  // Only the two keys are compared, so when b's key is picked its prefix and flag win too, even if
  // a's prefix has a later stamp of its own.
  const UrlRuleEntity& winner = PickNewer(key_a, key_b).Equals(key_a) ? a : b;
  if (key_a.Equals(key_b)) {
    merged.host = MergeRegister(a.host, b.host);
    merged.pathPrefix = MergeRegister(a.pathPrefix, b.pathPrefix);
    merged.askBeforeRouting = MergeRegister(a.askBeforeRouting, b.askBeforeRouting);
  } else {
    merged.host = winner.host;
    merged.pathPrefix = winner.pathPrefix;
    merged.askBeforeRouting = winner.askBeforeRouting;
  }
  // One stamp for the three fields keeps them a single unit in later merges.
  const int64_t host_stamp = winner.host.ValueOrDefault().updatedAtMs;
  merged.host.Mutable().updatedAtMs = host_stamp;
  merged.pathPrefix.Mutable().updatedAtMs = host_stamp;
  merged.askBeforeRouting.Mutable().updatedAtMs = host_stamp;

  // The target Space and the rank inside it travel together.
  merged.targetSpaceUuid = MergeRegister(a.targetSpaceUuid, b.targetSpaceUuid);
  if (RegisterText(a.targetSpaceUuid) == RegisterText(b.targetSpaceUuid)) {
    merged.rank = MergeRegister(a.rank, b.rank);
  } else {
    // A rank has meaning only among the rules of one Space, so it comes from the side whose target
    // was kept.
    const SyncFieldValue& target_a = a.targetSpaceUuid.ValueOrDefault();
    const UrlRuleEntity& target_winner =
        merged.targetSpaceUuid->Equals(target_a) ? a : b;
    merged.rank = target_winner.rank.ValueOrDefault();
  }

  merged.source = MinNonZero(a.source, b.source);
  merged.createdAtMs = MinPositive(a.createdAtMs, b.createdAtMs);
  return merged;
}

bool operator<(const RuleSignature& a, const RuleSignature& b) {
  // std::string and std::optional compare byte-wise and put "none" first.
  return std::tie(a.host, a.pathPrefix, a.owner) < std::tie(b.host, b.pathPrefix, b.owner);
}

}  // namespace ixo_client
