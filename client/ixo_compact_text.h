// CompactText and PackedOptional: small value types for members a table
// holds once per row. CompactText keeps a text of up to 15 bytes in its own
// 16 bytes (server ids mostly are) and a longer one on the heap; it is half
// a std::string. PackedOptional<T> is a T that may be absent in
// sizeof(T) + 1 bytes with no padding of its own, where std::optional
// takes twice T. Plain values: no thread of their own, no failure.
#pragma once

#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

namespace ixo_client {

class CompactText {
 public:
  static constexpr size_t kInlineBytes = 15;

  CompactText() = default;
  CompactText(std::string_view text) { Assign(text); }  // NOLINT
  CompactText(const std::string& text) : CompactText(std::string_view(text)) {}  // NOLINT
  CompactText(const char* text) : CompactText(std::string_view(text)) {}  // NOLINT
  CompactText(const CompactText& other) { Assign(other.view()); }
  CompactText(CompactText&& other) noexcept { TakeFrom(other); }
  CompactText& operator=(const CompactText& other) {
    if (this != &other) assign(other.view());
    return *this;
  }
  CompactText& operator=(CompactText&& other) noexcept {
    if (this != &other) {
      Release();
      TakeFrom(other);
    }
    return *this;
  }
  ~CompactText() { Release(); }

  std::string_view view() const {
    return on_heap() ? std::string_view(heap_.data, heap_.size)
                     : std::string_view(local_, kInlineBytes - static_cast<uint8_t>(local_[15]));
  }
  operator std::string_view() const { return view(); }  // NOLINT
  std::string str() const { return std::string(view()); }
  size_t size() const { return view().size(); }
  bool empty() const { return size() == 0; }
  void clear() { assign(std::string_view()); }
  void assign(std::string_view text) {
    // `text` may lie in this very value's bytes: it is copied out first.
    CompactText copy(text);
    *this = std::move(copy);
  }

  friend bool operator==(const CompactText& a, const CompactText& b) { return a.view() == b.view(); }
  friend bool operator==(const CompactText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const CompactText& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const CompactText& a, const char* b) { return a.view() == b; }
  friend std::ostream& operator<<(std::ostream& out, const CompactText& text) {
    return out << text.view();
  }

 private:
  // The last byte tells the form: kHeapMark for a heap text, otherwise how
  // many of the inline bytes are unused.
  static constexpr uint8_t kHeapMark = 0xff;

  bool on_heap() const { return static_cast<uint8_t>(local_[15]) == kHeapMark; }
  void Assign(std::string_view text) {
    if (text.size() <= kInlineBytes) {
      if (!text.empty()) std::memcpy(local_, text.data(), text.size());
      local_[15] = static_cast<char>(kInlineBytes - text.size());
      return;
    }
    char* data = new char[text.size()];
    std::memcpy(data, text.data(), text.size());
    heap_.data = data;
    heap_.size = static_cast<uint32_t>(text.size());
    local_[15] = static_cast<char>(kHeapMark);
  }
  void TakeFrom(CompactText& other) {
    std::memcpy(local_, other.local_, sizeof(local_));
    other.local_[15] = static_cast<char>(kInlineBytes);
  }
  void Release() {
    if (on_heap()) delete[] heap_.data;
    local_[15] = static_cast<char>(kInlineBytes);
  }

  struct Heap {
    char* data;
    uint32_t size;
  };
  union {
    char local_[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, kInlineBytes};
    Heap heap_;
  };
};
static_assert(sizeof(CompactText) == 16);

template <typename T>
class PackedOptional {
 public:
  PackedOptional() = default;
  PackedOptional(std::nullopt_t) {}  // NOLINT
  PackedOptional(T value) { Set(value); }  // NOLINT
  PackedOptional(const std::optional<T>& value) {  // NOLINT
    if (value) Set(*value);
  }

  bool has_value() const { return present_; }
  explicit operator bool() const { return present_; }
  // Callers check has_value() first, as with std::optional.
  T operator*() const {
    T value;
    std::memcpy(&value, bytes_, sizeof(T));
    return value;
  }
  T value_or(T fallback) const { return present_ ? **this : fallback; }
  void reset() {
    std::memset(bytes_, 0, sizeof(T));
    present_ = false;
  }
  operator std::optional<T>() const {  // NOLINT
    if (!present_) return std::nullopt;
    return **this;
  }

  friend bool operator==(const PackedOptional& a, const PackedOptional& b) {
    return a.present_ == b.present_ && (!a.present_ || *a == *b);
  }
  friend bool operator==(const PackedOptional& a, const std::optional<T>& b) {
    return a == PackedOptional(b);
  }
  friend bool operator==(const PackedOptional& a, std::nullopt_t) { return !a.present_; }
  friend std::ostream& operator<<(std::ostream& out, const PackedOptional& value) {
    if (!value.present_) return out << "(absent)";
    return out << *value;
  }

 private:
  void Set(T value) {
    std::memcpy(bytes_, &value, sizeof(T));
    present_ = true;
  }

  unsigned char bytes_[sizeof(T)] = {};
  bool present_ = false;
};
static_assert(sizeof(PackedOptional<int64_t>) == 9 && alignof(PackedOptional<int64_t>) == 1);

}  // namespace ixo_client
