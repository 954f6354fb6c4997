// Landing of planned pinned-tab changes: one batch through the pin access
// that separates pins sharing a lineage, creates, moves, edits and removes
// pins, keeps split partners linked both ways and renumbers every touched
// owner by rank; afterwards the access's refreshed snapshot tells which
// changes really show.
#include <algorithm>
#include <utility>

#include "ixo_sync_entity_text.h"
#include "ixo_sync_pin_kind.h"
#include "ixo_sync_pin_ops.h"

namespace ixo_client::sync {

namespace {

// A created pin whose entity carries no URL still needs one the local model
// accepts.
constexpr char kPlaceholderPinUrl[] = "ixo://pinned-tab/placeholder";

// Names the place a pin lives in. Land compares this text directly with the variant it works out
// from a placement (space id first, then profile id, then the application owner), so the two must
// stay in the same form.
std::string VariantSource(const LocalPinTab& pin) { return PinLocalScopeKey(pin); }

// Two pins are exact duplicates when these strings are equal. The NUL separators keep title "ab"
// with url "c" apart from title "a" with url "bc", and the "1" or "0" mark keeps an empty partner
// apart from an absent one. Title and url compare exactly, the partner without regard to ASCII
// case.
std::string ContentSignature(const LocalPinTab& pin) {
  std::string signature = pin.title;
  signature.push_back('\0');
  signature += pin.url;
  signature.push_back('\0');
  if (pin.splitPartnerLineage) {
    signature += "1" + ToLowerAsciiB(*pin.splitPartnerLineage);
  } else {
    signature += "0";
  }
  return signature;
}

// Creations must rank below edits, because a partner edit may name the guid of a pin created in
// the same batch. Removals fall under the default and so come last.
int OpClass(PinApplyOpKind kind) {
  switch (kind) {
    case PinApplyOpKind::CreateRow:
    case PinApplyOpKind::SetLineage:
    case PinApplyOpKind::Reorder:
      return 1;
    case PinApplyOpKind::EditRow:
      return 2;
    default:
      return 3;
  }
}

PinApplyOp MoveOp(const std::string& guid, int32_t index) {
  PinApplyOp op;
  op.kind = PinApplyOpKind::Reorder;
  op.localGuid = guid;
  op.newIdx = index;
  return op;
}

// One action prepared for landing. `action` points into the input's action list, so an item must
// not outlive the Land call. `key` has the form lineage:owner and `owner` is the part after the
// first colon. `entity` stays empty when the payload is absent or cannot be decoded.
struct LandingItem {
  const OwnedAction* action;
  std::optional<PinTabEntity> entity;
  std::string key;
  std::string owner;
};

}  // namespace

// Groups the non-dormant pins by lineage and place, then settles each group of two or more. With
// contents A, B, A, C in index order, the first A keeps the lineage, the second A is removed, B
// gets variant 1 and C variant 2. The operations are returned, not applied; Land puts them at the
// front of its batch.
std::vector<PinApplyOp> SeparatePinVariants(const std::vector<LocalPinTab>& rows) {
  std::map<std::string, std::vector<const LocalPinTab*>> groups;
  for (const LocalPinTab& pin : rows) {
    if (pin.isPinnedTabDormant) continue;
    std::string key = ToLowerAsciiB(pin.lineageId);
    key.push_back('\0');
    key += VariantSource(pin);
    groups[key].push_back(&pin);
  }
  std::vector<PinApplyOp> ops;
  for (auto& [key, pins] : groups) {
    if (pins.size() < 2) continue;
    // Index, then guid, gives a fixed order whatever the order of `rows`, so the same pins yield
    // the same survivor and the same variant numbers.
    std::sort(pins.begin(), pins.end(), [](const LocalPinTab* a, const LocalPinTab* b) {
      return a->idx != b->idx ? a->idx < b->idx : a->guid < b->guid;
    });
    std::set<std::string> seen;
    std::vector<const LocalPinTab*> distinct;
    for (const LocalPinTab* pin : pins) {
      if (!seen.insert(ContentSignature(*pin)).second) {
        PinApplyOp remove;
        remove.kind = PinApplyOpKind::DeleteRow;
        remove.localGuid = pin->guid;
        ops.push_back(std::move(remove));
      } else {
        distinct.push_back(pin);
      }
    }
    // Starts at 1 because the first distinct pin keeps the shared lineage. Ordinals count distinct
    // contents, so a removed duplicate leaves no gap in them.
    for (size_t ordinal = 1; ordinal < distinct.size(); ++ordinal) {
      PinApplyOp lineage;
      lineage.kind = PinApplyOpKind::SetLineage;
      lineage.localGuid = distinct[ordinal]->guid;
      lineage.newLineageId =
          PinVariantId(ToLowerAsciiB(distinct[ordinal]->lineageId), static_cast<int>(ordinal));
      ops.push_back(std::move(lineage));
    }
  }
  return ops;
}

// Stability matters beyond tidiness: Land appends back links after the ordinary edits, and when
// both touch the same pin's partner the back link has to stay the later one.
std::vector<PinApplyOp> SortPinApplyOps(std::vector<PinApplyOp> ops) {
  std::stable_sort(ops.begin(), ops.end(), [](const PinApplyOp& a, const PinApplyOp& b) {
    return OpClass(a.kind) < OpClass(b.kind);
  });
  return ops;
}

// Tries the owner as the application, then as a space, then as a profile, and answers only if the
// snapshot's scope is of that same sort. An owner that resolves to a space is not retried as a
// profile. Empty therefore means either an unknown owner or one outside the current scope; Land
// tells the two apart itself.
std::optional<PinPlacement> PinOwnedKind::PlacementFor(const OwnerResolver& resolver,
                                                       const std::string& owner) const {
  if (owner == kSyncAppOwner) {
    if (scope_name_ == "app") return PinPlacement{};
    return std::nullopt;
  }
  if (std::optional<std::string> space =
          resolver.localSpaceOf ? resolver.localSpaceOf(owner) : std::nullopt) {
    if (scope_name_ != "space") return std::nullopt;
    PinPlacement placement;
    placement.spaceId = *space;
    placement.profileId = resolver.profileOfSpace ? resolver.profileOfSpace(*space) : std::nullopt;
    // The resolver may not know the space's profile. A snapshot pin of the same space that carries
    // a profile is the next source, and "Default" the last, so a space placement leaves here with
    // a profile set.
    if (!placement.profileId) {
      for (const LocalPinTab& pin : rows_) {
        if (pin.spaceId == space && pin.profileId) {
          placement.profileId = pin.profileId;
          break;
        }
      }
    }
    if (!placement.profileId) placement.profileId = "Default";
    return placement;
  }
  std::optional<std::string> profile =
      resolver.localProfileOf ? resolver.localProfileOf(owner) : std::nullopt;
  if (!profile || scope_name_ != "profile") return std::nullopt;
  PinPlacement placement;
  placement.profileId = *profile;
  return placement;
}

// Mirrors applied partner edits into the snapshot. A pin can be in both arguments when its own
// item cleared the link and another item's back link set it again; the new partner wins, matching
// the order of the edits in the batch.
void PinOwnedKind::SetCachedPartners(const std::map<std::string, std::string>& partners,
                                     const std::set<std::string>& cleared) {
  for (LocalPinTab& pin : rows_) {
    if (auto it = partners.find(pin.guid); it != partners.end()) {
      pin.splitPartnerLineage = it->second;
    } else if (cleared.count(pin.guid)) {
      pin.splitPartnerLineage.reset();
    }
  }
}

void PinOwnedKind::RemoveCachedPins(const std::set<std::string>& guids) {
  rows_.erase(std::remove_if(rows_.begin(), rows_.end(),
                             [&guids](const LocalPinTab& pin) { return guids.count(pin.guid); }),
              rows_.end());
}

// Works in stages that depend on each other: index pins by key, decide creations and removals,
// compute positions, emit operations, apply them as one batch, then check what shows. The maps
// filled early must be complete before positions are computed, and `rows_` must stay unaltered
// until the partner stage is done, since `snapshot_by_guid` points into it.
OwnedLandingOutcome PinOwnedKind::Land(const OwnedLandingInput& input) {
  OwnedLandingOutcome outcome;
  const OwnerResolver resolver = input.owners.Resolver();
  if (!SnapshotCurrent()) {
    // Planned under another scope: nothing of it may land.
    for (const OwnedAction& action : input.actions) outcome.heldKeys.insert(action.id);
    return outcome;
  }
  // Shared lineages are separated even when there are no actions, so a landing without planned
  // changes can still write to the local model.
  std::vector<PinApplyOp> ops = SeparatePinVariants(rows_);
  if (ops.empty() && input.actions.empty()) return outcome;

  // The first pin found for a key is kept. Pins without a key are left out, and since owners are
  // recorded from this map, they are not renumbered either.
  std::map<std::string, LocalPinTab> pins_by_key;
  for (const LocalPinTab& pin : rows_) {
    if (auto key = PinRowKey(pin, resolver)) pins_by_key.emplace(*key, pin);
  }
  std::vector<LandingItem> items;
  for (const OwnedAction& action : input.actions) {
    // Bind actions add nothing to the batch and are not reported from here on.
    if (action.kind == kOwnedBind) continue;
    LandingItem item{&action, std::nullopt, action.id, SplitAtFirstColon(action.id).second};
    if (action.payload) {
      EntityPayload payload;
      if (DecodeEntityPayload(*action.payload, payload)) item.entity = ExtractPinTabEntity(payload);
    }
    items.push_back(std::move(item));
  }
  // The working set: it starts as the snapshot, loses pins that an action removes and gains those
  // that are created. `snapshot_guids` stays as it was, which later separates pins that already
  // exist locally from new ones.
  std::map<std::string, LocalPinTab> pins_by_guid;
  std::set<std::string> snapshot_guids;
  for (const LocalPinTab& pin : rows_) {
    pins_by_guid.emplace(pin.guid, pin);
    snapshot_guids.insert(pin.guid);
  }
  std::map<std::string, std::string> guid_of_key;
  std::map<std::string, std::string> owner_of_guid;
  for (const auto& [key, pin] : pins_by_key) {
    guid_of_key[key] = pin.guid;
    owner_of_guid[pin.guid] = PinRowScope(pin, resolver).value_or(SplitAtFirstColon(key).second);
  }
  // Ranks from the agreed state come first; an action that carries its own rank overwrites the
  // entry below. A pin found in neither place has no rank.
  std::map<std::string, std::string> rank_of_key;
  for (const auto& [key, row] : input.table.rows) {
    if (!row.reconciled) continue;
    EntityPayload payload;
    if (!DecodeEntityPayload(*row.reconciled, payload)) continue;
    if (auto pin = ExtractPinTabEntity(payload)) rank_of_key[key] = RegisterText(pin->rank);
  }

  std::set<std::string> deferred;
  std::set<std::string> touched_owners;
  std::set<std::string> removal_keys;
  std::set<std::string> created_keys;
  std::map<std::string, std::string> payload_of_key;
  for (const LandingItem& item : items) {
    const OwnedAction& action = *item.action;
    if (action.payload) payload_of_key[item.key] = *action.payload;
    if (action.rank) rank_of_key[item.key] = *action.rank;
    // A plain update leaves the order alone, so it does not cause its owner to be renumbered. The
    // other kinds do, even if the item is deferred further down.
    if (action.kind != kOwnedUpdate) touched_owners.insert(item.owner);
    if (action.kind == kOwnedRemoveOrphan) {
      removal_keys.insert(item.key);
      // Leaving the working set closes the gap in the numbering. The entry in `guid_of_key` is
      // kept, because the delete operation and the cached removal still need the guid.
      if (auto it = guid_of_key.find(item.key); it != guid_of_key.end()) {
        pins_by_guid.erase(it->second);
      }
      continue;
    }
    // Beyond this point a new pin is built, whatever the kind of the action. A create whose key
    // already has a pin stops here and becomes a move and an edit later.
    if (!item.entity || guid_of_key.count(item.key)) continue;
    const std::optional<PinPlacement> placement = PlacementFor(resolver, item.owner);
    if (!placement) {
      deferred.insert(item.key);
      // An owner that resolves here but lies outside the current scope is parked as well as held,
      // for example a space's pin while the scope is "profile". An owner that resolves to nothing
      // is only held.
      const bool known = item.owner == kSyncAppOwner ||
                         (resolver.localSpaceOf && resolver.localSpaceOf(item.owner)) ||
                         (resolver.localProfileOf && resolver.localProfileOf(item.owner));
      if (known) outcome.parkedKeys.insert(item.key);
      continue;
    }
    const std::string lineage = ToLowerAsciiB(SplitAtFirstColon(item.key).first);
    const std::string variant = placement->spaceId   ? *placement->spaceId
                                : placement->profileId ? *placement->profileId
                                                       : std::string(kSyncAppOwner);
    // A second pin of one lineage in one place would be split up by SeparatePinVariants, and the
    // presence check after the batch, which asks by lineage and place, could not tell the two
    // apart. Dormant pins count as well. Pins created or removed by earlier items are already
    // reflected in the working set.
    const bool taken = std::any_of(pins_by_guid.begin(), pins_by_guid.end(), [&](const auto& entry) {
      return ToLowerAsciiB(entry.second.lineageId) == lineage &&
             VariantSource(entry.second) == variant;
    });
    if (taken) {
      // A pin of this lineage already lives there under another key.
      deferred.insert(item.key);
      continue;
    }
    LocalPinTab pin;
    pin.guid = new_id_();
    pin.lineageId = SplitAtFirstColon(item.key).first;
    pin.spaceId = placement->spaceId;
    pin.profileId = placement->profileId;
    // The new pin gets title and url here, so its later edit carries at most a partner.
    pin.title = RegisterText(item.entity->title);
    pin.url = HasNonEmptyText(item.entity->url) ? RegisterText(item.entity->url)
                                                : std::string(kPlaceholderPinUrl);
    pin.source = item.entity->source;
    pin.createdDate = item.entity->createdAtMs;
    pin.contentUpdatedDate = std::max(item.entity->url.ValueOrDefault().updatedAtMs,
                                      item.entity->title.ValueOrDefault().updatedAtMs);
    guid_of_key[item.key] = pin.guid;
    created_keys.insert(item.key);
    owner_of_guid[pin.guid] = item.owner;
    pins_by_guid[pin.guid] = std::move(pin);
  }

  std::map<std::string, std::string> rank_of_guid;
  for (const auto& [key, guid] : guid_of_key) {
    if (auto rank = rank_of_key.find(key); rank != rank_of_key.end()) rank_of_guid[guid] = rank->second;
  }
  std::map<std::string, int32_t> position_of_guid;
  for (const std::string& owner : touched_owners) {
    std::vector<const LocalPinTab*> list;
    for (const auto& [guid, pin] : pins_by_guid) {
      auto it = owner_of_guid.find(guid);
      if (it != owner_of_guid.end() && it->second == owner) list.push_back(&pin);
    }
    // Ranked pins come first by rank text, ties by lineage; unranked ones follow in their present
    // order. With X ranked "m", Y ranked "a" and Z unranked at index 0, the positions are Y 0, X
    // 1, Z 2.
    std::stable_sort(list.begin(), list.end(), [&](const LocalPinTab* a, const LocalPinTab* b) {
      auto ra = rank_of_guid.find(a->guid);
      auto rb = rank_of_guid.find(b->guid);
      const bool has_a = ra != rank_of_guid.end();
      const bool has_b = rb != rank_of_guid.end();
      if (has_a != has_b) return has_a;
      if (has_a) {
        if (ra->second != rb->second) return ra->second < rb->second;
        return ToLowerAsciiB(a->lineageId) < ToLowerAsciiB(b->lineageId);
      }
      return a->idx != b->idx ? a->idx < b->idx : a->guid < b->guid;
    });
    for (size_t i = 0; i < list.size(); ++i) position_of_guid[list[i]->guid] = static_cast<int32_t>(i);
  }
  auto position = [&position_of_guid](const std::string& guid) {
    auto it = position_of_guid.find(guid);
    return it == position_of_guid.end() ? 0 : it->second;
  };

  std::set<std::string> placed;
  std::set<std::string> created_emitted;
  // Creations carry their index inside the new pin, while creates and moves of existing pins
  // become reorders. `created_emitted` keeps two items with the same key from creating the pin
  // twice.
  for (const LandingItem& item : items) {
    const int32_t kind = item.action->kind;
    if (kind == kOwnedRemoveOrphan || deferred.count(item.key)) continue;
    auto guid = guid_of_key.find(item.key);
    if (guid == guid_of_key.end()) continue;
    if (created_keys.count(item.key)) {
      if (!created_emitted.insert(item.key).second) continue;
      PinApplyOp create;
      create.kind = PinApplyOpKind::CreateRow;
      create.pin = pins_by_guid[guid->second];
      create.pin.idx = position(guid->second);
      ops.push_back(std::move(create));
      placed.insert(guid->second);
    } else if (kind == kOwnedCreate || kind == kOwnedMove) {
      ops.push_back(MoveOp(guid->second, position(guid->second)));
      placed.insert(guid->second);
    }
  }
  // The remaining pins of a touched owner are given their positions too, in ascending order. If a
  // pin is created at 1 beside pins at 0 and 1, these are sent to 0 and 2; without this the old
  // pin at 1 would share the new one's index.
  for (const std::string& owner : touched_owners) {
    std::vector<const LocalPinTab*> list;
    for (const auto& [guid, pin] : pins_by_guid) {
      auto it = owner_of_guid.find(guid);
      if (it == owner_of_guid.end() || it->second != owner || placed.count(guid) ||
          !snapshot_guids.count(guid)) {
        continue;
      }
      list.push_back(&pin);
    }
    std::stable_sort(list.begin(), list.end(), [&](const LocalPinTab* a, const LocalPinTab* b) {
      const int32_t pa = position(a->guid);
      const int32_t pb = position(b->guid);
      return pa != pb ? pa < pb : a->guid < b->guid;
    });
    for (const LocalPinTab* pin : list) {
      auto it = position_of_guid.find(pin->guid);
      ops.push_back(MoveOp(pin->guid, it == position_of_guid.end() ? pin->idx : it->second));
    }
  }

  std::map<std::string, std::string> partner_of_guid;
  std::set<std::string> cleared_partners;
  std::vector<PinApplyOp> back_links;
  std::map<std::string, const LocalPinTab*> snapshot_by_guid;
  for (const LocalPinTab& pin : rows_) snapshot_by_guid.emplace(pin.guid, &pin);
  for (const LandingItem& item : items) {
    if (item.action->kind == kOwnedRemoveOrphan || !item.entity || deferred.count(item.key)) continue;
    auto guid_it = guid_of_key.find(item.key);
    if (guid_it == guid_of_key.end()) continue;
    const std::string& guid = guid_it->second;
    PinApplyOp patch;
    patch.kind = PinApplyOpKind::EditRow;
    patch.localGuid = guid;
    if (!created_keys.count(item.key)) {
      patch.editTitle = RegisterText(item.entity->title);
      // An entity without a url leaves the local one as it is.
      if (HasNonEmptyText(item.entity->url)) patch.editUrl = RegisterText(item.entity->url);
    }
    const std::string partner = ToLowerAsciiB(RegisterText(item.entity->splitPartnerId));
    if (!partner.empty()) {
      // The partner is sought by lineage under the same owner in the working set, so a pin created
      // in this batch can be found and a removed one cannot.
      const LocalPinTab* found = nullptr;
      for (const auto& [other_guid, pin] : pins_by_guid) {
        auto owner = owner_of_guid.find(other_guid);
        if (other_guid != guid && owner != owner_of_guid.end() && owner->second == item.owner &&
            ToLowerAsciiB(pin.lineageId) == partner) {
          found = &pin;
          break;
        }
      }
      patch.editSplitPartner = std::optional<std::string>(partner);
      partner_of_guid[guid] = partner;
      // The link is written whether or not the partner is here. An empty text records that it was
      // found; otherwise the lineage still awaited is recorded.
      outcome.partnerLineage[item.key] = found ? std::string() : partner;
      if (found) {
        const std::string lineage = ToLowerAsciiB(SplitAtFirstColon(item.key).first);
        const std::string partner_key = ToLowerAsciiB(found->lineageId) + ":" + item.owner;
        auto row = input.table.rows.find(partner_key);
        const std::string back = ToLowerAsciiB(found->splitPartnerLineage.value_or(""));
        // Links the partner back if its table row is waiting for this very lineage and its local
        // link differs. Landing p1:s1 with partner p2, while the row p2:s1 waits for p1, adds an
        // edit that sets p1 on p2 and records p2:s1 as no longer waiting.
        if (row != input.table.rows.end() && row->second.pendingPartnerLineage == lineage &&
            back != lineage) {
          PinApplyOp link;
          link.kind = PinApplyOpKind::EditRow;
          link.localGuid = found->guid;
          link.editSplitPartner = std::optional<std::string>(lineage);
          back_links.push_back(std::move(link));
          partner_of_guid[found->guid] = lineage;
          outcome.partnerLineage[partner_key] = std::string();
        }
      }
    } else {
      auto snapshot = snapshot_by_guid.find(guid);
      // A clearing edit is sent only if the snapshot pin has a link. A pin created in this batch
      // is not in the snapshot and starts without one.
      if (snapshot != snapshot_by_guid.end() && snapshot->second->splitPartnerLineage) {
        patch.editSplitPartner = std::optional<std::string>();
        cleared_partners.insert(guid);
      }
      outcome.partnerLineage[item.key] = std::string();
    }
    if (patch.editTitle || patch.editUrl || patch.editSplitPartner) ops.push_back(std::move(patch));
  }
  ops.insert(ops.end(), back_links.begin(), back_links.end());

  for (const LandingItem& item : items) {
    if (item.action->kind != kOwnedRemoveOrphan) continue;
    auto guid = guid_of_key.find(item.key);
    // A removal whose key has no local pin is already fulfilled, so it counts as landed and
    // deleted at once and stays so even if the batch fails.
    if (guid != guid_of_key.end() && snapshot_guids.count(guid->second)) {
      PinApplyOp remove;
      remove.kind = PinApplyOpKind::DeleteRow;
      remove.localGuid = guid->second;
      ops.push_back(std::move(remove));
    } else {
      outcome.landedKeys.insert(item.key);
      outcome.deletedKeys.insert(item.key);
    }
  }
  if (ops.empty()) {
    outcome.heldKeys = deferred;
    return outcome;
  }

  // The keys whose fate hangs on the batch: neither deferred nor already landed.
  std::set<std::string> candidates;
  for (const LandingItem& item : items) {
    if (!deferred.count(item.key) && !outcome.landedKeys.count(item.key)) candidates.insert(item.key);
  }
  const PinApplyResult result = pin_access_->Apply(SortPinApplyOps(std::move(ops)));
  if (result != PinApplyResult::Applied) {
    // The batch is all or nothing: every candidate waits or is refused.
    if (result == PinApplyResult::Rejected) {
      outcome.excludedKeys.insert(candidates.begin(), candidates.end());
    } else {
      deferred.insert(candidates.begin(), candidates.end());
    }
    // None of the links was written, so none may be reported as set or awaited.
    outcome.partnerLineage.clear();
    outcome.heldKeys = deferred;
    return outcome;
  }

  SetCachedPartners(partner_of_guid, cleared_partners);
  for (const std::string& key : candidates) {
    const auto [lineage, owner] = SplitAtFirstColon(key);
    const std::optional<PinPlacement> placement = PlacementFor(resolver, owner);
    std::optional<std::string> variant;
    if (placement) {
      variant = placement->spaceId     ? *placement->spaceId
                : placement->profileId ? *placement->profileId
                                       : std::string(kSyncAppOwner);
    }
    // Tests presence, not content: title and url are not compared. Without a placement the answer
    // is false, which lets a removal count as landed and leaves another change held.
    const bool shown = variant && pin_access_->HasPin(lineage, variant);
    if (removal_keys.count(key)) {
      if (shown) {
        deferred.insert(key);
      } else {
        outcome.landedKeys.insert(key);
        outcome.deletedKeys.insert(key);
      }
    } else if (shown) {
      outcome.landedKeys.insert(key);
      if (auto it = payload_of_key.find(key); it != payload_of_key.end()) {
        outcome.reconciledSnapshots[key] = it->second;
      }
    } else {
      deferred.insert(key);
    }
  }
  // One action may have deferred a key that another, a removal finding no pin, reported as landed.
  // Landed wins, so the key is not held as well.
  for (const std::string& key : outcome.landedKeys) {
    deferred.erase(key);
    outcome.excludedKeys.erase(key);
  }
  std::set<std::string> removed_guids;
  for (const std::string& key : outcome.deletedKeys) {
    if (auto it = guid_of_key.find(key); it != guid_of_key.end()) removed_guids.insert(it->second);
  }
  RemoveCachedPins(removed_guids);
  std::vector<LocalPinTab> refreshed;
  // The refreshed rows replace the snapshot when they can be had. If not, the old rows stay in
  // use, which is why partner links and removals were carried into them by hand first.
  if (pin_access_->CachedRows(&refreshed)) rows_ = std::move(refreshed);
  outcome.heldKeys = deferred;
  return outcome;
}

}  // namespace ixo_client::sync
