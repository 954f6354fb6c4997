// The in-memory JSON value: null, bool, int, double, string, binary, object and
// list. Values own their payload, move but never copy implicitly (Clone copies).
// No locking: one thread at a time. Find/GetIf accessors yield nothing on a
// missing member or wrong kind; Get accessors end the process on a wrong kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <compare>
#include <cstring>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace ixo_client {

// The nesting limit every JSON read and write of the client library passes.
inline constexpr size_t kJsonDepthLimit = 200;

// The reader's access to a value under construction (ixo_json_reader.cc).
struct JsonTreeBuilder;

}  // namespace ixo_client

namespace base {

class Value;
class ListValue;

namespace internal {

// Dictionary members, and the element arrays of short lists, come from
// fixed-size blocks shared by the module: one lock, 64 KB chunks from the
// heap, a chunk handed back to the heap once its last block is gone (a few
// stay cached). Blocks may be freed on any thread, but each module linking
// this code has its own pool, so a dictionary or list never crosses a DLL
// boundary. A block holds one member (its key and value), or an object's
// index while it is short.
inline constexpr size_t kMemberBlockSize = 80;
void* AllocateMemberBlock();
void FreeMemberBlock(void* block) noexcept;
// The blocks of a whole object at once, under one taking of the lock.
void FreeMemberBlocks(void* const* blocks, size_t count) noexcept;

template <typename T>
struct MemberAllocator {
  using value_type = T;
  using is_always_equal = std::true_type;

  MemberAllocator() noexcept = default;
  template <typename U>
  MemberAllocator(const MemberAllocator<U>&) noexcept {}  // NOLINT: rebinding

  // A list asks for its whole array, which fits a block while the list is
  // short.
  static constexpr bool Pooled(size_t n) {
    return n >= 1 && n <= kMemberBlockSize / sizeof(T) && alignof(T) <= alignof(void*);
  }
  T* allocate(size_t n) {
    if (Pooled(n)) return static_cast<T*>(AllocateMemberBlock());
    return std::allocator<T>().allocate(n);
  }
  void deallocate(T* p, size_t n) noexcept {
    if (Pooled(n)) {
      FreeMemberBlock(p);
    } else {
      std::allocator<T>().deallocate(p, n);
    }
  }
  template <typename U>
  bool operator==(const MemberAllocator<U>&) const noexcept {
    return true;
  }
};

// Byte order of keys, with the short keys of real documents compared inline
// rather than through the C library.
struct KeyLess {
  using is_transparent = void;
  static bool Less(std::string_view a, std::string_view b) noexcept {
    const size_t n = a.size() < b.size() ? a.size() : b.size();
    for (size_t i = 0; i < n; ++i) {
      const unsigned char x = static_cast<unsigned char>(a[i]);
      const unsigned char y = static_cast<unsigned char>(b[i]);
      if (x != y) return x < y;
    }
    return a.size() < b.size();
  }
  bool operator()(std::string_view a, std::string_view b) const noexcept { return Less(a, b); }
};

}  // namespace internal

using DictMember = std::pair<const std::string, Value>;

namespace internal {

// Steps through an object's index of members; what it yields is the member
// itself, key in `first` and value in `second`.
template <typename Member>
class MemberIterator {
 public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = DictMember;
  using difference_type = std::ptrdiff_t;
  using pointer = Member*;
  using reference = Member&;

  MemberIterator() = default;
  explicit MemberIterator(DictMember* const* at) : at_(at) {}
  // A mutable iterator reads as a const one.
  operator MemberIterator<const DictMember>() const {  // NOLINT: as the standard ones
    return MemberIterator<const DictMember>(at_);
  }

  reference operator*() const { return **at_; }
  pointer operator->() const { return *at_; }
  reference operator[](difference_type n) const { return *at_[n]; }
  MemberIterator& operator++() {
    ++at_;
    return *this;
  }
  MemberIterator operator++(int) { return MemberIterator(at_++); }
  MemberIterator& operator--() {
    --at_;
    return *this;
  }
  MemberIterator operator--(int) { return MemberIterator(at_--); }
  MemberIterator& operator+=(difference_type n) {
    at_ += n;
    return *this;
  }
  MemberIterator& operator-=(difference_type n) {
    at_ -= n;
    return *this;
  }
  friend MemberIterator operator+(MemberIterator it, difference_type n) { return it += n; }
  friend MemberIterator operator+(difference_type n, MemberIterator it) { return it += n; }
  friend MemberIterator operator-(MemberIterator it, difference_type n) { return it -= n; }
  friend difference_type operator-(MemberIterator a, MemberIterator b) { return a.at_ - b.at_; }
  friend bool operator==(MemberIterator a, MemberIterator b) { return a.at_ == b.at_; }
  friend auto operator<=>(MemberIterator a, MemberIterator b) { return a.at_ <=> b.at_; }

 private:
  DictMember* const* at_ = nullptr;
};

}  // namespace internal

// A JSON object: members kept in ascending unsigned byte order of their keys.
// A member's value object stays at one address until that member is removed.
// Each member lives in a block of its own; the object keeps a sorted array
// of pointers to them, so a walk over the members runs through contiguous
// memory and finds the next one without reading the current one. A short
// object keeps that array in itself.
class DictValue {
 public:
  using value_type = DictMember;
  using iterator = internal::MemberIterator<DictMember>;
  using const_iterator = internal::MemberIterator<const DictMember>;

  DictValue();
  DictValue(DictValue&& other) noexcept;
  DictValue& operator=(DictValue&& other) noexcept;
  DictValue(const DictValue&) = delete;
  DictValue& operator=(const DictValue&) = delete;
  ~DictValue();

  DictValue Clone() const;
  bool operator==(const DictValue& other) const;

  bool empty() const { return size_ == 0; }
  size_t size() const { return size_; }
  iterator begin() { return iterator(members()); }
  iterator end() { return iterator(members() + size_); }
  const_iterator begin() const { return const_iterator(members()); }
  const_iterator end() const { return const_iterator(members() + size_); }

  Value* Find(std::string_view key);
  const Value* Find(std::string_view key) const;
  std::optional<bool> FindBool(std::string_view key) const;
  // Only a kInt member: the double 1.0 yields nothing.
  std::optional<int> FindInt(std::string_view key) const;
  // A kDouble member, or a kInt member converted.
  std::optional<double> FindDouble(std::string_view key) const;
  std::string* FindString(std::string_view key);
  const std::string* FindString(std::string_view key) const;
  DictValue* FindDict(std::string_view key);
  const DictValue* FindDict(std::string_view key) const;
  ListValue* FindList(std::string_view key);
  const ListValue* FindList(std::string_view key) const;

  // Stores under `key` and returns the stored value. An existing member keeps
  // its value object (the new value is move-assigned into it).
  Value* Set(std::string_view key, Value&& value);
  Value* Set(std::string_view key, DictValue&& value);
  Value* Set(std::string_view key, ListValue&& value);
  Value* Set(std::string_view key, bool value);
  Value* Set(std::string_view key, int value);
  Value* Set(std::string_view key, double value);  // non-finite -> 0.0
  Value* Set(std::string_view key, std::string_view value);
  Value* Set(std::string_view key, const char* value);
  Value* Set(std::string_view key, const std::string& value);
  Value* Set(std::string_view key, std::string&& value);
  Value* Set(std::string_view key, const void* value) = delete;  // would become a bool
  // Set with a key the caller gives up, so no copy of it is made.
  Value* SetOwnedKey(std::string&& key, Value&& value);

  // True when a member was erased.
  bool Remove(std::string_view key);

  // Objects under the same key merge recursively; anything else replaces.
  void Merge(DictValue other);

  // "a.b.c": every part but the last must name an object.
  Value* FindByDottedPath(std::string_view path);
  const Value* FindByDottedPath(std::string_view path) const;
  std::string* FindStringByDottedPath(std::string_view path);
  const std::string* FindStringByDottedPath(std::string_view path) const;
  DictValue* FindDictByDottedPath(std::string_view path);
  const DictValue* FindDictByDottedPath(std::string_view path) const;
  ListValue* FindListByDottedPath(std::string_view path);
  const ListValue* FindListByDottedPath(std::string_view path) const;

 private:
  friend class Value;
  friend struct ixo_client::JsonTreeBuilder;

  // The first member whose key is not below `key`.
  uint32_t LowerBound(std::string_view key) const;
  // Makes room for one more pointer at `at`, moving the later ones up.
  void OpenSlot(uint32_t at);
  // Destroys every member and gives back the blocks and the index.
  void ReleaseMembers() noexcept;
  // Set and SetOwnedKey: `key` is a string_view or a string given up.
  template <typename Key>
  Value* Place(Key&& key, Value&& value);

  static constexpr uint32_t kInlineMembers = 3;
  bool IsInline() const { return capacity_ <= kInlineMembers; }
  DictMember** members() { return IsInline() ? inline_ : index_; }
  DictMember* const* members() const { return IsInline() ? inline_ : index_; }

  union {
    DictMember** index_;
    DictMember* inline_[kInlineMembers];
  };
  uint32_t size_ = 0;
  uint32_t capacity_ = kInlineMembers;
};

// A JSON array: contiguous elements; Append may move them.
class ListValue {
 public:
  using Storage = std::vector<Value, internal::MemberAllocator<Value>>;
  using iterator = Storage::iterator;
  using const_iterator = Storage::const_iterator;

  ListValue();
  ListValue(ListValue&& other) noexcept;
  ListValue& operator=(ListValue&& other) noexcept;
  ListValue(const ListValue&) = delete;
  ListValue& operator=(const ListValue&) = delete;
  ~ListValue();

  ListValue Clone() const;
  bool operator==(const ListValue& other) const;

  bool empty() const { return elements_.empty(); }
  size_t size() const { return elements_.size(); }
  iterator begin() { return elements_.begin(); }
  iterator end() { return elements_.end(); }
  const_iterator begin() const { return elements_.begin(); }
  const_iterator end() const { return elements_.end(); }
  // The list must not be empty / the index must be below size(); else the
  // process ends.
  Value& front();
  const Value& front() const;
  Value& operator[](size_t index);
  const Value& operator[](size_t index) const;

  void Append(Value&& value);
  void Append(bool value) = delete;  // would become an int: append Value(bool)
  void Append(int value);
  void Append(double value);  // non-finite -> 0.0
  void Append(std::string_view value);
  void Append(const char* value);
  void Append(const std::string& value);
  void Append(std::string&& value);
  void Append(DictValue&& value);
  void Append(ListValue&& value);
  void Append(const void* value) = delete;  // would become a bool

  void reserve(size_t count) { elements_.reserve(count); }

 private:
  friend class Value;
  Storage elements_;
};

class Value {
 public:
  // The numbers are part of the contract; never renumber.
  enum class Kind : uint8_t {
    kNull = 0,
    kBool = 1,
    kInt = 2,
    kDouble = 3,
    kString = 4,
    kBinary = 5,
    kDict = 6,
    kList = 7,
  };
  using BlobStorage = std::vector<uint8_t>;

  Value() noexcept : kind_(Kind::kNull) {}
  explicit Value(bool value) noexcept : kind_(Kind::kBool), bool_(value) {}
  explicit Value(int value) noexcept : kind_(Kind::kInt), int_(value) {}
  // Non-finite -> 0.0.
  explicit Value(double value) noexcept
      : kind_(Kind::kDouble), double_(__builtin_isfinite(value) ? value : 0.0) {}
  explicit Value(std::string&& value) noexcept;
  explicit Value(std::string_view value);
  explicit Value(const char* value);
  // Any other pointer would silently become a bool.
  explicit Value(const void* value) = delete;
  explicit Value(BlobStorage&& bytes) noexcept;
  explicit Value(DictValue&& value) noexcept;
  explicit Value(ListValue&& value) noexcept;
  // The source keeps its kind, with its payload moved out.
  Value(Value&& other) noexcept : kind_(other.kind_) {
    if (IsScalar()) {
      std::memcpy(&double_, &other.double_, sizeof(double_));
    } else {
      MovePayloadFrom(other);
    }
  }
  Value& operator=(Value&& other) noexcept;
  Value(const Value&) = delete;
  Value& operator=(const Value&) = delete;
  ~Value() {
    if (!IsScalar()) DestroyPayload();
  }

  Kind kind() const { return kind_; }
  bool is_none() const { return kind_ == Kind::kNull; }
  Value Clone() const;
  bool operator==(const Value& other) const;

  std::optional<bool> GetIfBool() const {
    if (kind_ == Kind::kBool) return bool_;
    return std::nullopt;
  }
  std::optional<int> GetIfInt() const {
    if (kind_ == Kind::kInt) return int_;
    return std::nullopt;
  }
  // kDouble, or kInt converted.
  std::optional<double> GetIfDouble() const {
    if (kind_ == Kind::kDouble) return double_;
    if (kind_ == Kind::kInt) return static_cast<double>(int_);
    return std::nullopt;
  }
  std::string* GetIfString() { return kind_ == Kind::kString ? &string_ : nullptr; }
  const std::string* GetIfString() const { return kind_ == Kind::kString ? &string_ : nullptr; }
  BlobStorage* GetIfBinary() { return kind_ == Kind::kBinary ? &binary_ : nullptr; }
  const BlobStorage* GetIfBinary() const { return kind_ == Kind::kBinary ? &binary_ : nullptr; }
  DictValue* GetIfDict() { return kind_ == Kind::kDict ? &dict_ : nullptr; }
  const DictValue* GetIfDict() const { return kind_ == Kind::kDict ? &dict_ : nullptr; }
  ListValue* GetIfList() { return kind_ == Kind::kList ? &list_ : nullptr; }
  const ListValue* GetIfList() const { return kind_ == Kind::kList ? &list_ : nullptr; }

  // The value must be of that kind; otherwise the process ends at once.
  bool GetBool() const;
  int GetInt() const;
  double GetDouble() const;  // kDouble, or kInt converted
  std::string& GetString();
  const std::string& GetString() const;
  DictValue& GetDict();
  const DictValue& GetDict() const;
  ListValue& GetList();
  const ListValue& GetList() const;
  // Moves the object out; this value stays kDict with an empty object.
  DictValue TakeDict();

 private:
  friend struct ixo_client::JsonTreeBuilder;

  // Kinds that own nothing: a move copies them and nothing is destroyed, so
  // the many scalars of a document cost no call.
  bool IsScalar() const { return kind_ <= Kind::kDouble; }
  // `kind_` is already other's.
  void MovePayloadFrom(Value& other) noexcept;
  void DestroyPayload() noexcept;
  // The destructor's walk: nested containers emptied depth first.
  static void ReleaseNested(Value& value, int budget);

  Kind kind_;
  union {
    bool bool_;
    int int_;
    double double_;
    std::string string_;
    BlobStorage binary_;
    DictValue dict_;
    ListValue list_;
  };
};

// Null-tolerant forms for chaining with Find: an absent value gives null.
std::string* GetIfString(Value* value);
const std::string* GetIfString(const Value* value);
DictValue* GetIfDict(Value* value);
const DictValue* GetIfDict(const Value* value);
ListValue* GetIfList(Value* value);
const ListValue* GetIfList(const Value* value);

// The non-owning argument of the writer: exactly one value, object or list.
class ValueView {
 public:
  ValueView(const Value& value) : value_(&value) {}        // NOLINT: implicit by design
  ValueView(const DictValue& dict) : dict_(&dict) {}       // NOLINT
  ValueView(const ListValue& list) : list_(&list) {}       // NOLINT

  const Value* value() const { return value_; }
  const DictValue* dict() const { return dict_; }
  const ListValue* list() const { return list_; }

 private:
  const Value* value_ = nullptr;
  const DictValue* dict_ = nullptr;
  const ListValue* list_ = nullptr;
};

}  // namespace base

namespace ixo_client {

// A copy of the string member `key`, or empty when missing or not a string.
std::string JsonStringMember(const base::DictValue& dict, const char* key);

}  // namespace ixo_client
