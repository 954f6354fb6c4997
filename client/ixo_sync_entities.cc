/*
 * Encodes and decodes the synced entities as tagged binary fields, and compares two of the kinds.
 * The decoders share DecodeMessage, which reads the id itself, asks one callback for the register
 * of a field number and another for plain fields, and collects the rest in `unrecognised`. The
 * encoders write known fields in ascending number and append those collected bytes last, so a
 * field this build does not know survives being read and written again. Field numbers are spelled
 * out on both sides and have to agree.
 */
#include "ixo_sync_entities.h"

namespace ixo_client {

namespace {

// The wire type is tested first, so a field of the wrong type fails before any of its value is
// read.
bool ReadPlainVarint(WireReader& reader, uint32_t wire_type, uint64_t* value) {
  return wire_type == kWireVarint && ReadVarint(reader, value);
}

void WriteId(std::string& out, const std::string& id) {
  if (!id.empty()) WriteBytesField(out, 1, id);
}

// Zero is left out, so after decoding the field keeps the value it had before; decode into a fresh
// entity.
void WriteNonZero(std::string& out, uint32_t field, int64_t value) {
  // int32 values are widened with their sign, so a negative one takes ten
  // bytes and reads back as its low 32 bits.
  if (value != 0) WriteVarintField(out, field, static_cast<uint64_t>(value));
}

// Room for an entity's encoding, so it is written without growing: a
// value field's tag and length take at most ten bytes, a plain field eleven.
size_t EncodingRoom(const std::string& id, const std::string& unrecognised,
                    std::initializer_list<const OptionalSyncFieldValue*> values, size_t plain) {
  // The 6 covers the id's one-byte tag and a length of up to five bytes. With a 36-character id,
  // no values set and three plain fields, the room is 36 + 6 + 33 = 75 bytes.
  size_t room = id.size() + 6 + unrecognised.size() + plain * 11;
  for (const OptionalSyncFieldValue* value : values) {
    if (*value) room += (*value)->EncodedSize() + 10;
  }
  return room;
}

// Reads the fields common to every message (id, stamped values, unknown
// fields); `value_field` maps a field number to its register or null.
template <typename ValueFieldFn, typename PlainFieldFn>
bool DecodeMessage(std::string_view bytes, std::string& id, std::string& unrecognised,
                   ValueFieldFn value_field, PlainFieldFn plain_field) {
  WireReader reader(bytes);
  // Fields are stored as they are read, so a false return can leave the entity partly filled and
  // the caller should discard it.
  while (!reader.AtEnd()) {
    uint32_t field = 0;
    uint32_t type = 0;
    if (!ReadTag(reader, &field, &type)) return false;
    if (field == 1) {
      if (!ReadStringField(reader, type, &id)) return false;
      continue;
    }
    if (OptionalSyncFieldValue* value = value_field(field)) {
      if (!DecodeValueField(reader, type, *value)) return false;
      continue;
    }
    // Negative means malformed and positive means consumed. Zero means the field is not known, and
    // the callback must then have read nothing, because SkipField continues from just after the
    // tag.
    int handled = plain_field(reader, field, type);
    if (handled < 0) return false;
    if (handled > 0) continue;
    if (!SkipField(reader, type, &unrecognised)) return false;
  }
  return true;
}

}  // namespace

// `unrecognised` is compared as raw bytes, so two entities that differ only in fields unknown here
// are not equal.
bool SpaceEntity::Equals(const SpaceEntity& other) const {
  return id == other.id && name.Equals(other.name) && iconName.Equals(other.iconName) &&
         colorHex.Equals(other.colorHex) && rank.Equals(other.rank) &&
         profileUuid.Equals(other.profileUuid) && themeId.Equals(other.themeId) &&
         lightOverlayOpacity.Equals(other.lightOverlayOpacity) &&
         darkOverlayOpacity.Equals(other.darkOverlayOpacity) &&
         createdAtMs == other.createdAtMs && unrecognised == other.unrecognised;
}

bool BookmarkEntity::Equals(const BookmarkEntity& other) const {
  return id == other.id && spaceUuid.Equals(other.spaceUuid) &&
         parentId.Equals(other.parentId) && rank.Equals(other.rank) &&
         isFolder == other.isFolder && title.Equals(other.title) && url.Equals(other.url) &&
         secondaryUrl.Equals(other.secondaryUrl) &&
         secondaryTitle.Equals(other.secondaryTitle) && source == other.source &&
         createdAtMs == other.createdAtMs && unrecognised == other.unrecognised;
}

// The array follows the field numbers starting at 2, so field 5 picks `values[3]`, the rank.
// Reordering it would put values into the wrong registers without any error.
bool SpaceEntityDecode(std::string_view bytes, SpaceEntity& e) {
  OptionalSyncFieldValue* values[] = {&e.name,       &e.iconName,    &e.colorHex,
                                      &e.rank,       &e.profileUuid, &e.themeId,
                                      &e.lightOverlayOpacity, &e.darkOverlayOpacity};
  return DecodeMessage(
      bytes, e.id, e.unrecognised,
      [&](uint32_t field) -> OptionalSyncFieldValue* {
        return field >= 2 && field <= 9 ? values[field - 2] : nullptr;
      },
      [&](WireReader& reader, uint32_t field, uint32_t type) -> int {
        if (field != 10) return 0;
        uint64_t v = 0;
        if (!ReadPlainVarint(reader, type, &v)) return -1;
        e.createdAtMs = static_cast<int64_t>(v);
        return 1;
      });
}

bool BookmarkEntityDecode(std::string_view bytes, BookmarkEntity& e) {
  return DecodeMessage(
      bytes, e.id, e.unrecognised,
      [&](uint32_t field) -> OptionalSyncFieldValue* {
        // Number 5 is missing because the folder flag is a plain varint, read by the second
        // callback.
        switch (field) {
          case 2: return &e.spaceUuid;
          case 3: return &e.parentId;
          case 4: return &e.rank;
          case 6: return &e.title;
          case 7: return &e.url;
          case 8: return &e.secondaryUrl;
          case 9: return &e.secondaryTitle;
          default: return nullptr;
        }
      },
      [&](WireReader& reader, uint32_t field, uint32_t type) -> int {
        if (field != 5 && field != 10 && field != 11) return 0;
        uint64_t v = 0;
        if (!ReadPlainVarint(reader, type, &v)) return -1;
        if (field == 5) e.isFolder = v != 0;
        // Keeps the low 32 bits, which undoes the sign widening done on writing: -1 travels as a
        // 64-bit value of all ones and comes back as -1.
        if (field == 10) e.source = static_cast<int32_t>(static_cast<uint32_t>(v));
        if (field == 11) e.createdAtMs = static_cast<int64_t>(v);
        return 1;
      });
}

bool PinTabEntityDecode(std::string_view bytes, PinTabEntity& e) {
  return DecodeMessage(
      bytes, e.id, e.unrecognised,
      [&](uint32_t field) -> OptionalSyncFieldValue* {
        switch (field) {
          case 4: return &e.rank;
          case 5: return &e.title;
          case 6: return &e.url;
          case 7: return &e.splitPartnerId;
          default: return nullptr;
        }
      },
      [&](WireReader& reader, uint32_t field, uint32_t type) -> int {
        // Both numbers fill the same `scopeId`, and the number itself tells the kind. If a message
        // has both, the kind follows the one read last.
        if (field == 2 || field == 3) {
          if (!ReadStringField(reader, type, &e.scopeId)) return -1;
          e.scopeKind = field == 2 ? PinScopeKind::kSpace : PinScopeKind::kProfile;
          return 1;
        }
        if (field != 8 && field != 9) return 0;
        uint64_t v = 0;
        if (!ReadPlainVarint(reader, type, &v)) return -1;
        if (field == 8) e.source = static_cast<int32_t>(static_cast<uint32_t>(v));
        if (field == 9) e.createdAtMs = static_cast<int64_t>(v);
        return 1;
      });
}

bool UrlRuleEntityDecode(std::string_view bytes, UrlRuleEntity& e) {
  OptionalSyncFieldValue* values[] = {&e.host, &e.pathPrefix, &e.askBeforeRouting,
                                      &e.targetSpaceUuid, &e.rank};
  return DecodeMessage(
      bytes, e.id, e.unrecognised,
      [&](uint32_t field) -> OptionalSyncFieldValue* {
        return field >= 2 && field <= 6 ? values[field - 2] : nullptr;
      },
      [&](WireReader& reader, uint32_t field, uint32_t type) -> int {
        // Here the creation time comes before the source, the reverse of bookmarks and pinned
        // tabs, so the branches cannot be copied between decoders unchanged.
        if (field != 7 && field != 8) return 0;
        uint64_t v = 0;
        if (!ReadPlainVarint(reader, type, &v)) return -1;
        if (field == 7) e.createdAtMs = static_cast<int64_t>(v);
        if (field == 8) e.source = static_cast<int32_t>(static_cast<uint32_t>(v));
        return 1;
      });
}

// Mirrors SpaceEntityDecode. A new field needs the same number in both, and in the decoder's
// register table if it is a stamped value.
std::string SpaceEntityEncode(const SpaceEntity& e) {
  std::string out;
  WriteId(out, e.id);
  EncodeValueField(out, 2, e.name);
  EncodeValueField(out, 3, e.iconName);
  EncodeValueField(out, 4, e.colorHex);
  EncodeValueField(out, 5, e.rank);
  EncodeValueField(out, 6, e.profileUuid);
  EncodeValueField(out, 7, e.themeId);
  EncodeValueField(out, 8, e.lightOverlayOpacity);
  EncodeValueField(out, 9, e.darkOverlayOpacity);
  WriteNonZero(out, 10, e.createdAtMs);
  // Appended without a tag of its own, as these bytes are already encoded fields. The decoder puts
  // a field either in a member or in here, never in both, so nothing is written twice.
  out += e.unrecognised;
  return out;
}

std::string BookmarkEntityEncode(const BookmarkEntity& e) {
  std::string out;
  // The three plain fields are the folder flag, the source and the creation time. Adding another
  // means raising the count, or the string may have to grow while it is written.
  out.reserve(EncodingRoom(e.id, e.unrecognised,
                           {&e.spaceUuid, &e.parentId, &e.rank, &e.title, &e.url,
                            &e.secondaryUrl, &e.secondaryTitle},
                           /*plain=*/3));
  WriteId(out, e.id);
  EncodeValueField(out, 2, e.spaceUuid);
  EncodeValueField(out, 3, e.parentId);
  EncodeValueField(out, 4, e.rank);
  // Written only when true; an absent field leaves the flag as it was in the decoded entity.
  if (e.isFolder) WriteVarintField(out, 5, 1);
  EncodeValueField(out, 6, e.title);
  EncodeValueField(out, 7, e.url);
  EncodeValueField(out, 8, e.secondaryUrl);
  EncodeValueField(out, 9, e.secondaryTitle);
  WriteNonZero(out, 10, e.source);
  WriteNonZero(out, 11, e.createdAtMs);
  out += e.unrecognised;
  return out;
}

std::string PinTabEntityEncode(const PinTabEntity& e) {
  std::string out;
  WriteId(out, e.id);
  // Unlike the id, an empty `scopeId` is still written, because the field number is what carries
  // the kind. A kind that is neither of the two writes no scope at all.
  if (e.scopeKind == PinScopeKind::kSpace) WriteBytesField(out, 2, e.scopeId);
  if (e.scopeKind == PinScopeKind::kProfile) WriteBytesField(out, 3, e.scopeId);
  EncodeValueField(out, 4, e.rank);
  EncodeValueField(out, 5, e.title);
  EncodeValueField(out, 6, e.url);
  EncodeValueField(out, 7, e.splitPartnerId);
  WriteNonZero(out, 8, e.source);
  WriteNonZero(out, 9, e.createdAtMs);
  out += e.unrecognised;
  return out;
}

std::string UrlRuleEntityEncode(const UrlRuleEntity& e) {
  std::string out;
  WriteId(out, e.id);
  EncodeValueField(out, 2, e.host);
  EncodeValueField(out, 3, e.pathPrefix);
  EncodeValueField(out, 4, e.askBeforeRouting);
  EncodeValueField(out, 5, e.targetSpaceUuid);
  EncodeValueField(out, 6, e.rank);
  WriteNonZero(out, 7, e.createdAtMs);
  // Number 8 for the source matches this entity's decoder; bookmarks use 10 for theirs.
  WriteNonZero(out, 8, e.source);
  out += e.unrecognised;
  return out;
}

}  // namespace ixo_client
