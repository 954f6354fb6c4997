/*
 * Parses and writes protocol-buffer bytes by hand, and builds the synced field value on top of
 * them. Reading moves a WireReader forward: ReadTag yields a field number and wire type, then a
 * reader or SkipField must consume that field's payload before the next tag is read.
 * SyncFieldValue::Decode runs this loop, saving unknown fields raw in unrecognised, and
 * AppendValue writes them back after the known ones.
 */
#include "ixo_sync_wire.h"

#include <utility>

namespace ixo_client {

namespace {

// Bounds SkipGroup's recursion and so its stack use: depths 0 to 63 are accepted, a 65th nested
// group fails.
constexpr int kMaxGroupDepth = 64;

}  // namespace

// Gathers seven bits per byte, lowest group first, until a byte without the high bit: 0x96 0x01
// gives 0x16 | 1 << 7 = 150. On failure *value is untouched but the reader may have moved.
bool ReadVarint(WireReader& reader, uint64_t* value) {
  uint64_t result = 0;
  for (int i = 0; i < 10; ++i) {
    if (reader.AtEnd()) return false;
    const uint8_t byte = static_cast<uint8_t>(reader.data[reader.pos++]);
    if (i == 9) {
      // The tenth byte carries bit 63 only; a continuation would overflow.
      if (byte & 0x80) return false;
      result |= static_cast<uint64_t>(byte & 0x01) << 63;
      *value = result;
      return true;
    }
    result |= static_cast<uint64_t>(byte & 0x7f) << (7 * i);
    if (!(byte & 0x80)) {
      *value = result;
      return true;
    }
  }
  return false;
}

// Splits a tag into number and type: 0x1a is 26, so the field is 26 >> 3 = 3 and the type 26 & 7 =
// 2 (bytes). An end-group tag passes here too; the caller has to handle it.
bool ReadTag(WireReader& reader, uint32_t* field, uint32_t* wire_type) {
  reader.field_start = reader.pos;
  uint64_t tag = 0;
  if (!ReadVarint(reader, &tag)) return false;
  // Below 8 the field number would be 0, which the format forbids; the upper bound keeps the
  // number within 29 bits.
  if (tag < 8 || tag > 0xffffffffull) return false;
  const uint32_t type = static_cast<uint32_t>(tag & 7);
  if (type > kWireFixed32) return false;
  *field = static_cast<uint32_t>(tag >> 3);
  *wire_type = type;
  return true;
}

bool ReadLengthDelimited(WireReader& reader, std::string_view* bytes) {
  uint64_t length = 0;
  if (!ReadVarint(reader, &length)) return false;
  // Compared as 64 bits before the casts, so a huge length can neither be truncated nor push pos
  // past the end.
  if (length > reader.Remaining()) return false;
  *bytes = std::string_view(reader.data + reader.pos, static_cast<size_t>(length));
  reader.pos += static_cast<size_t>(length);
  return true;
}

bool ReadStringField(WireReader& reader, uint32_t wire_type, std::string* out) {
  if (wire_type != kWireBytes) return false;
  std::string_view bytes;
  if (!ReadLengthDelimited(reader, &bytes)) return false;
  out->assign(bytes.data(), bytes.size());
  return true;
}

bool SkipField(WireReader& reader, uint32_t wire_type, std::string* keep) {
  // Copied now because the ReadTag calls inside SkipGroup overwrite field_start.
  const size_t start = reader.field_start;
  switch (wire_type) {
    case kWireVarint: {
      uint64_t ignored = 0;
      if (!ReadVarint(reader, &ignored)) return false;
      break;
    }
    case kWireFixed64:
      if (reader.Remaining() < 8) return false;
      reader.pos += 8;
      break;
    case kWireFixed32:
      if (reader.Remaining() < 4) return false;
      reader.pos += 4;
      break;
    case kWireBytes: {
      std::string_view ignored;
      if (!ReadLengthDelimited(reader, &ignored)) return false;
      break;
    }
    case kWireStartGroup: {
      // Only the wire type was passed in, so the start tag is read again to learn the field number
      // its end tag must match.
      reader.pos = start;
      uint32_t field = 0;
      uint32_t type = 0;
      if (!ReadTag(reader, &field, &type) || type != kWireStartGroup) return false;
      std::string_view contents;
      if (!SkipGroup(reader, field, 0, &contents)) return false;
      break;
    }
    // An end tag with no open group, or an unknown type, is malformed.
    default:
      return false;
  }
  // Reached only after a full skip, so a failure adds nothing to *keep.
  if (keep) keep->append(reader.data + start, reader.pos - start);
  return true;
}

bool SkipGroup(WireReader& reader, uint32_t field, int depth, std::string_view* contents) {
  if (depth >= kMaxGroupDepth) return false;
  const size_t begin = reader.pos;
  while (!reader.AtEnd()) {
    uint32_t inner = 0;
    uint32_t type = 0;
    if (!ReadTag(reader, &inner, &type)) return false;
    if (type == kWireEndGroup) {
      // Groups must close in order: the end tag has to carry the number of the innermost open
      // group. field_start now marks that tag, so the contents end just before it.
      if (inner != field) return false;
      *contents = std::string_view(reader.data + begin, reader.field_start - begin);
      return true;
    }
    if (type == kWireStartGroup) {
      std::string_view nested;
      // Recurses directly, since going through SkipField would restart the depth at 0 and defeat
      // the limit.
      if (!SkipGroup(reader, inner, depth + 1, &nested)) return false;
      continue;
    }
    if (!SkipField(reader, type, nullptr)) return false;
  }
  return false;
}

// Low seven bits first, high bit set on all but the last byte: 300 becomes 0xAC 0x02. Zero still
// takes one byte.
void WriteVarint(std::string& out, uint64_t value) {
  while (value >= 0x80) {
    out.push_back(static_cast<char>((value & 0x7f) | 0x80));
    value >>= 7;
  }
  out.push_back(static_cast<char>(value));
}

void WriteVarintField(std::string& out, uint32_t field, uint64_t value) {
  WriteVarint(out, (static_cast<uint64_t>(field) << 3) | kWireVarint);
  WriteVarint(out, value);
}

void WriteBytesField(std::string& out, uint32_t field, std::string_view bytes) {
  WriteVarint(out, (static_cast<uint64_t>(field) << 3) | kWireBytes);
  WriteVarint(out, bytes.size());
  out.append(bytes.data(), bytes.size());
}

// Later fields win: the last of fields 2 to 4 sets the kind, while members of earlier kinds keep
// stale contents. A known field with the wrong wire type fails the decode instead of going to
// unrecognised. On false the value may be partly updated.
bool SyncFieldValue::Decode(std::string_view bytes) {
  WireReader reader(bytes);
  while (!reader.AtEnd()) {
    uint32_t field = 0;
    uint32_t type = 0;
    if (!ReadTag(reader, &field, &type)) return false;
    uint64_t number = 0;
    switch (field) {
      case 1:
        if (type != kWireVarint || !ReadVarint(reader, &number)) return false;
        updatedAtMs = static_cast<int64_t>(number);
        break;
      case 2:
        if (type != kWireVarint || !ReadVarint(reader, &number)) return false;
        kind = SyncFieldKind::kBool;
        bool_value = number != 0;
        break;
      case 3:
        if (!ReadStringField(reader, type, &string_value)) return false;
        kind = SyncFieldKind::kString;
        break;
      case 4:
        if (type != kWireVarint || !ReadVarint(reader, &number)) return false;
        kind = SyncFieldKind::kInt64;
        int64_value = static_cast<int64_t>(number);
        break;
      default:
        if (!SkipField(reader, type, &unrecognised)) return false;
        break;
    }
  }
  return true;
}

namespace {

size_t VarintSize(uint64_t value) {
  size_t size = 1;
  for (; value >= 0x80; value >>= 7) ++size;
  return size;
}

// The value's encoding appended to `out`; `stamped` false leaves the stamp
// out.
void AppendValue(std::string& out, const SyncFieldValue& value, bool stamped) {
  if (stamped && value.updatedAtMs != 0) {
    WriteVarintField(out, 1, static_cast<uint64_t>(value.updatedAtMs));
  }
  // The value's field is written even for false, 0 or an empty string, because its presence is
  // what tells Decode the kind.
  switch (value.kind) {
    case SyncFieldKind::kInt64:
      WriteVarintField(out, 4, static_cast<uint64_t>(value.int64_value));
      break;
    case SyncFieldKind::kString:
      WriteBytesField(out, 3, value.string_value);
      break;
    case SyncFieldKind::kBool:
      WriteVarintField(out, 2, value.bool_value ? 1 : 0);
      break;
    case SyncFieldKind::kNone:
      break;
  }
  out += value.unrecognised;
}

// The size AppendValue writes with the stamp (every member's tag is one
// byte).
size_t ValueSize(const SyncFieldValue& value) {
  size_t size = value.unrecognised.size();
  if (value.updatedAtMs != 0) size += 1 + VarintSize(static_cast<uint64_t>(value.updatedAtMs));
  switch (value.kind) {
    case SyncFieldKind::kInt64:
      size += 1 + VarintSize(static_cast<uint64_t>(value.int64_value));
      break;
    case SyncFieldKind::kString:
      size += 1 + VarintSize(value.string_value.size()) + value.string_value.size();
      break;
    case SyncFieldKind::kBool:
      size += 2;
      break;
    case SyncFieldKind::kNone:
      break;
  }
  return size;
}

}  // namespace

size_t SyncFieldValue::EncodedSize() const { return ValueSize(*this); }

void SyncFieldValue::AppendEncoding(std::string& out) const {
  AppendValue(out, *this, /*stamped=*/true);
}

std::string SyncFieldValue::Encode() const {
  std::string out;
  out.reserve(ValueSize(*this));
  AppendValue(out, *this, /*stamped=*/true);
  return out;
}

// Only the member chosen by kind counts, so leftovers from an earlier kind do not matter. Unknown
// fields are compared as raw bytes, order included.
bool SyncFieldValue::Equals(const SyncFieldValue& other) const {
  if (updatedAtMs != other.updatedAtMs || kind != other.kind ||
      unrecognised != other.unrecognised) {
    return false;
  }
  switch (kind) {
    case SyncFieldKind::kBool:
      return bool_value == other.bool_value;
    case SyncFieldKind::kString:
      return string_value == other.string_value;
    case SyncFieldKind::kInt64:
      return int64_value == other.int64_value;
    case SyncFieldKind::kNone:
      break;
  }
  return true;
}

std::string SyncFieldValue::Encoded() const {
  std::string out;
  AppendValue(out, *this, /*stamped=*/false);
  return out;
}

SyncFieldValue SyncFieldValue::FromString(std::string text) {
  SyncFieldValue value;
  value.SetString(std::move(text));
  return value;
}

// Like the other setters, leaves updatedAtMs and unrecognised alone; a caller recording a change
// sets the stamp itself.
void SyncFieldValue::SetBool(bool value) {
  kind = SyncFieldKind::kBool;
  bool_value = value;
}

void SyncFieldValue::SetString(std::string value) {
  kind = SyncFieldKind::kString;
  string_value = std::move(value);
}

void SyncFieldValue::SetInt64(int64_t value) {
  kind = SyncFieldKind::kInt64;
  int64_value = value;
}

const SyncFieldValue& OptionalSyncFieldValue::ValueOrDefault() const {
  static const SyncFieldValue kEmpty;
  return value_ ? *value_ : kEmpty;
}

SyncFieldValue& OptionalSyncFieldValue::Mutable() {
  if (!value_) value_.emplace();
  return *value_;
}

bool OptionalSyncFieldValue::Equals(const OptionalSyncFieldValue& other) const {
  if (value_.has_value() != other.value_.has_value()) return false;
  return !value_ || value_->Equals(*other.value_);
}

// The field becomes present once its length has been read, even if Decode then fails or the bytes
// are empty.
bool DecodeValueField(WireReader& reader, uint32_t wire_type, OptionalSyncFieldValue& field) {
  if (wire_type != kWireBytes) return false;
  std::string_view bytes;
  if (!ReadLengthDelimited(reader, &bytes)) return false;
  return field.Mutable().Decode(bytes);
}

// Written in place after its length: an entity's values are not each made
// in a string of their own first.
void EncodeValueField(std::string& out, uint32_t field, const OptionalSyncFieldValue& value) {
  if (!value) return;
  WriteVarint(out, (static_cast<uint64_t>(field) << 3) | kWireBytes);
  // The length goes out before the value, so ValueSize has to equal exactly what AppendValue adds;
  // a mismatch would shift the fields that follow.
  WriteVarint(out, ValueSize(*value));
  AppendValue(out, *value, /*stamped=*/true);
}

}  // namespace ixo_client
