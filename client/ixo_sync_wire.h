// Protocol-buffer wire primitives for the sync payloads and commands, and the
// synced field value: a value with the time it last changed. Decoders never
// read outside their view, keep the fields they do not know byte for byte and
// answer false on malformed input. Pure functions; any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace ixo_client {

enum WireType : uint32_t {
  kWireVarint = 0,
  kWireFixed64 = 1,
  kWireBytes = 2,
  kWireStartGroup = 3,
  kWireEndGroup = 4,
  kWireFixed32 = 5,
};

struct WireReader {
  explicit WireReader(std::string_view bytes) : data(bytes.data()), size(bytes.size()) {}
  const char* data = nullptr;
  size_t size = 0;
  size_t pos = 0;
  // Where the last tag read began; SkipField re-reads a group's start tag
  // and keeps a field's bytes from here.
  size_t field_start = 0;

  bool AtEnd() const { return pos >= size; }
  size_t Remaining() const { return size - pos; }
};

[[nodiscard]] bool ReadVarint(WireReader& reader, uint64_t* value);
[[nodiscard]] bool ReadTag(WireReader& reader, uint32_t* field, uint32_t* wire_type);
[[nodiscard]] bool ReadLengthDelimited(WireReader& reader, std::string_view* bytes);
// The field's wire type must be bytes; its contents replace *out.
[[nodiscard]] bool ReadStringField(WireReader& reader, uint32_t wire_type, std::string* out);
// Skips the field whose tag was just read; appends its raw bytes, tag
// included, to *keep when given.
[[nodiscard]] bool SkipField(WireReader& reader, uint32_t wire_type, std::string* keep);
// Skips up to the end tag matching `field`; *contents is the group's inside.
[[nodiscard]] bool SkipGroup(WireReader& reader, uint32_t field, int depth,
                             std::string_view* contents);

void WriteVarint(std::string& out, uint64_t value);
void WriteVarintField(std::string& out, uint32_t field, uint64_t value);
void WriteBytesField(std::string& out, uint32_t field, std::string_view bytes);

enum class SyncFieldKind : int32_t { kNone = 0, kBool = 1, kString = 2, kInt64 = 3 };

// A synced register: the value and when it last changed. Only the member
// the kind names is meaningful.
struct SyncFieldValue {
  int64_t updatedAtMs = 0;
  SyncFieldKind kind = SyncFieldKind::kNone;
  bool bool_value = false;
  std::string string_value;
  int64_t int64_value = 0;
  std::string unrecognised;

  // Decodes into this value without clearing it first (a repeated field
  // merges).
  [[nodiscard]] bool Decode(std::string_view bytes);
  std::string Encode() const;
  // The bytes Encode gives, and their count, without a string of their own.
  size_t EncodedSize() const;
  void AppendEncoding(std::string& out) const;
  bool Equals(const SyncFieldValue& other) const;

  // The encoding without the stamp: equal for equal content.
  std::string Encoded() const;
  static SyncFieldValue FromString(std::string text);

  void SetBool(bool value);
  void SetString(std::string value);
  void SetInt64(int64_t value);
};

// An entity's field: absent differs from present with kind None.
class OptionalSyncFieldValue {
 public:
  OptionalSyncFieldValue() = default;
  OptionalSyncFieldValue(SyncFieldValue value) : value_(std::move(value)) {}  // NOLINT
  OptionalSyncFieldValue(const OptionalSyncFieldValue&) = default;
  OptionalSyncFieldValue(OptionalSyncFieldValue&&) noexcept = default;
  OptionalSyncFieldValue& operator=(const OptionalSyncFieldValue&) = default;
  OptionalSyncFieldValue& operator=(OptionalSyncFieldValue&&) noexcept = default;

  bool has_value() const { return value_.has_value(); }
  explicit operator bool() const { return has_value(); }
  const SyncFieldValue& operator*() const { return *value_; }
  const SyncFieldValue* operator->() const { return &*value_; }
  void reset() { value_.reset(); }

  // The value, or an empty one of kind None for an absent field.
  const SyncFieldValue& ValueOrDefault() const;
  // Makes an absent field present with an empty value.
  SyncFieldValue& Mutable();
  void EmplaceMove(SyncFieldValue value) { value_ = std::move(value); }

  // Both absent, or both present and equal.
  bool Equals(const OptionalSyncFieldValue& other) const;

 private:
  std::optional<SyncFieldValue> value_;
};

// Reads a value field of an entity: wire type bytes, decoded (merging) into
// the field, which becomes present.
[[nodiscard]] bool DecodeValueField(WireReader& reader, uint32_t wire_type,
                                    OptionalSyncFieldValue& field);
// Writes a present field, also when its encoding is empty.
void EncodeValueField(std::string& out, uint32_t field, const OptionalSyncFieldValue& value);

}  // namespace ixo_client
