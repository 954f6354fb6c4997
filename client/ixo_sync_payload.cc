/*
 * Turns one sync payload between wire bytes and typed structs, in both directions.
 * DecodeEntityPayload reads tag by tag and hands fields 1 to 5 to the decoder of that item kind,
 * while EncodeEntityPayload writes back only the member named by payloadCase. Settings take a
 * longer path, since each map entry is itself a small message with a key, a value and perhaps
 * unknown fields. Bytes of unknown fields are gathered at the level where they were met and
 * appended again there when encoding. The functions share no state, but decoders write into the
 * caller's object as they go, so a false answer can leave it partly filled.
 */
#include "ixo_sync_payload.h"

#include <utility>

namespace ixo_client {

namespace {

// Key and value are collected in locals and stored only after the loop, so they may come in either
// order. An entry without a key field is stored under the empty string.
bool DecodeSettingsEntry(std::string_view bytes, SyncedSettings& settings) {
  std::string key;
  SyncFieldValue value;
  std::string extra;
  WireReader reader(bytes);
  while (!reader.AtEnd()) {
    uint32_t field = 0;
    uint32_t type = 0;
    if (!ReadTag(reader, &field, &type)) return false;
    if (field == 1) {
      if (!ReadStringField(reader, type, &key)) return false;
    } else if (field == 2) {
      std::string_view inner;
      if (type != kWireBytes || !ReadLengthDelimited(reader, &inner)) return false;
      if (!value.Decode(inner)) return false;
    } else if (!SkipField(reader, type, &extra)) {
      return false;
    }
  }
  // A repeated key: the last entry wins.
  settings.values[key] = std::move(value);
  // A later entry for the same key must also drop the unknown bytes of the earlier one, or
  // encoding would attach them to a value they did not come with.
  if (extra.empty()) {
    settings.entryUnrecognised.erase(key);
  } else {
    settings.entryUnrecognised[key] = std::move(extra);
  }
  return true;
}

}  // namespace

bool SyncedSettings::Equals(const SyncedSettings& other) const {
  if (values.size() != other.values.size() || unrecognised != other.unrecognised ||
      entryUnrecognised != other.entryUnrecognised ||
      payloadUnrecognised != other.payloadUnrecognised) {
    return false;
  }
  auto a = values.begin();
  auto b = other.values.begin();
  // The sizes were found equal above, so b cannot run past its end. Both maps are sorted by key,
  // so equal maps pair up entry by entry.
  for (; a != values.end(); ++a, ++b) {
    if (a->first != b->first || !a->second.Equals(b->second)) return false;
  }
  return true;
}

// Adds to what settings already holds instead of clearing it first.
bool SettingsMapDecode(std::string_view bytes, SyncedSettings& settings) {
  WireReader reader(bytes);
  while (!reader.AtEnd()) {
    uint32_t field = 0;
    uint32_t type = 0;
    if (!ReadTag(reader, &field, &type)) return false;
    if (field == 1) {
      std::string_view entry;
      if (type != kWireBytes || !ReadLengthDelimited(reader, &entry)) return false;
      if (!DecodeSettingsEntry(entry, settings)) return false;
    } else if (!SkipField(reader, type, &settings.unrecognised)) {
      return false;
    }
  }
  return true;
}

std::string SettingsMapEncode(const SyncedSettings& settings) {
  std::string out;
  for (const auto& [key, value] : settings.values) {
    std::string entry;
    WriteBytesField(entry, 1, key);
    WriteBytesField(entry, 2, value.Encode());
    // Unknown bytes are looked up by key, so those of a key no longer in values are not written.
    if (auto extra = settings.entryUnrecognised.find(key); extra != settings.entryUnrecognised.end()) {
      entry += extra->second;
    }
    WriteBytesField(out, 1, entry);
  }
  out += settings.unrecognised;
  return out;
}

bool DecodeEntityPayload(std::string_view bytes, EntityPayload& payload) {
  WireReader reader(bytes);
  while (!reader.AtEnd()) {
    uint32_t field = 0;
    uint32_t type = 0;
    if (!ReadTag(reader, &field, &type)) return false;
    // Numbers from 6 up belong to no known case and may have any wire type SkipField accepts; the
    // known cases below must be length-delimited.
    if (field >= 6) {
      if (!SkipField(reader, type, &payload.unrecognised)) return false;
      continue;
    }
    std::string_view inner;
    if (type != kWireBytes || !ReadLengthDelimited(reader, &inner)) return false;
    // The same case twice in a row decodes onto the member already filled. With fields 2, 3, 2
    // each change of number clears the members, so only the last field 2 remains.
    if (static_cast<int32_t>(field) != payload.payloadCase) {
      // Another case replaces every member; the payload's own unknown
      // fields stay.
      payload.settings = SyncedSettings{};
      payload.space = SpaceEntity{};
      payload.bookmark = BookmarkEntity{};
      payload.pinTab = PinTabEntity{};
      payload.urlRule = UrlRuleEntity{};
      payload.payloadCase = static_cast<int32_t>(field);
    }
    bool ok = false;
    switch (field) {
      case kPayloadSettings: ok = SettingsMapDecode(inner, payload.settings); break;
      case kPayloadSpace: ok = SpaceEntityDecode(inner, payload.space); break;
      case kPayloadBookmark: ok = BookmarkEntityDecode(inner, payload.bookmark); break;
      case kPayloadPinTab: ok = PinTabEntityDecode(inner, payload.pinTab); break;
      case kPayloadUrlRule: ok = UrlRuleEntityDecode(inner, payload.urlRule); break;
      default: break;
    }
    if (!ok) return false;
  }
  return true;
}

std::string EncodeEntityPayload(const EntityPayload& payload) {
  std::string inner;
  switch (payload.payloadCase) {
    case kPayloadSettings: inner = SettingsMapEncode(payload.settings); break;
    case kPayloadSpace: inner = SpaceEntityEncode(payload.space); break;
    case kPayloadBookmark: inner = BookmarkEntityEncode(payload.bookmark); break;
    case kPayloadPinTab: inner = PinTabEntityEncode(payload.pinTab); break;
    case kPayloadUrlRule: inner = UrlRuleEntityEncode(payload.urlRule); break;
    default: break;
  }
  std::string out;
  // The case's tag and length take at most eleven bytes.
  out.reserve(inner.size() + 11 + payload.unrecognised.size());
  // With kPayloadNone or a number outside 1 to 5 no case field is written, and the output is just
  // the unknown bytes.
  if (payload.payloadCase >= kPayloadSettings && payload.payloadCase <= kPayloadUrlRule) {
    WriteBytesField(out, static_cast<uint32_t>(payload.payloadCase), inner);
  }
  out += payload.unrecognised;
  return out;
}

}  // namespace ixo_client
