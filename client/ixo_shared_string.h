// SharedString and OptionalSharedString: immutable text one pointer wide,
// shared by copies through an atomic count, so rows copied between the UI
// thread's store and a worker's cache share their bytes. A value never
// changes once made; any thread may copy, read and drop its own copies.
// SharedString holds no block when empty; OptionalSharedString holds none
// when absent and keeps present-empty apart from absent.
#pragma once

#include <atomic>
#include <compare>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <unordered_map>

namespace ixo_client {

namespace shared_string_internal {

struct Block {
  explicit Block(std::string_view from) : text(from) {}
  explicit Block(std::string&& from) : text(std::move(from)) {}
  std::atomic<int32_t> refs{1};
  const std::string text;
};

// Owns one count on its block, or none when null.
class Ref {
 public:
  Ref() = default;
  explicit Ref(Block* block) : block_(block) {}
  Ref(const Ref& other) : block_(other.block_) {
    if (block_) block_->refs.fetch_add(1, std::memory_order_relaxed);
  }
  Ref(Ref&& other) noexcept : block_(other.block_) { other.block_ = nullptr; }
  Ref& operator=(const Ref& other) {
    Ref copy(other);
    Swap(copy);
    return *this;
  }
  Ref& operator=(Ref&& other) noexcept {
    Ref taken(std::move(other));
    Swap(taken);
    return *this;
  }
  ~Ref() {
    if (block_ && block_->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block_;
  }
  void Swap(Ref& other) noexcept { std::swap(block_, other.block_); }
  const Block* block() const { return block_; }
  int32_t UseCount() const { return block_ ? block_->refs.load(std::memory_order_acquire) : 0; }

 private:
  Block* block_ = nullptr;
};

const std::string& EmptyText();

}  // namespace shared_string_internal

class SharedString {
 public:
  SharedString() = default;
  SharedString(std::string_view text) : ref_(Make(text)) {}
  SharedString(const std::string& text) : ref_(Make(text)) {}
  SharedString(std::string&& text)
      : ref_(text.empty() ? nullptr : new shared_string_internal::Block(std::move(text))) {}
  SharedString(const char* text) : SharedString(std::string_view(text)) {}

  const std::string& str() const {
    return ref_.block() ? ref_.block()->text : shared_string_internal::EmptyText();
  }
  operator const std::string&() const { return str(); }
  operator std::string_view() const { return str(); }
  std::string_view view() const { return str(); }
  bool empty() const { return !ref_.block(); }
  size_t size() const { return str().size(); }
  const char* c_str() const { return str().c_str(); }
  const char* data() const { return str().data(); }
  // Whether both hold the same block: equal without comparing bytes.
  bool SharesWith(const SharedString& other) const { return ref_.block() == other.ref_.block(); }
  int32_t UseCountForTesting() const { return ref_.UseCount(); }

  friend bool operator==(const SharedString& a, const SharedString& b) {
    return a.ref_.block() == b.ref_.block() || a.view() == b.view();
  }
  friend bool operator==(const SharedString& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const SharedString& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const SharedString& a, const char* b) { return a.view() == b; }
  friend std::strong_ordering operator<=>(const SharedString& a, const SharedString& b) {
    return a.view() <=> b.view();
  }
  // Ordered against plain text too, so maps keyed by shared text find by a
  // std::string or a view without making a block.
  friend std::strong_ordering operator<=>(const SharedString& a, std::string_view b) {
    return a.view() <=> b;
  }
  friend std::strong_ordering operator<=>(const SharedString& a, const std::string& b) {
    return a.view() <=> std::string_view(b);
  }
  friend std::strong_ordering operator<=>(const SharedString& a, const char* b) {
    return a.view() <=> std::string_view(b);
  }
  friend std::ostream& operator<<(std::ostream& out, const SharedString& text) {
    return out << text.view();
  }

 private:
  friend class OptionalSharedString;
  static shared_string_internal::Block* Make(std::string_view text) {
    return text.empty() ? nullptr : new shared_string_internal::Block(text);
  }
  explicit SharedString(shared_string_internal::Ref ref) : ref_(std::move(ref)) {}

  shared_string_internal::Ref ref_;
};

// Reads like std::optional<std::string>, whose places it takes in rows.
class OptionalSharedString {
 public:
  OptionalSharedString() = default;
  OptionalSharedString(std::nullopt_t) {}
  OptionalSharedString(std::string_view text) : ref_(new shared_string_internal::Block(text)) {}
  OptionalSharedString(const std::string& text)
      : OptionalSharedString(std::string_view(text)) {}
  OptionalSharedString(std::string&& text)
      : ref_(new shared_string_internal::Block(std::move(text))) {}
  OptionalSharedString(const char* text) : OptionalSharedString(std::string_view(text)) {}
  OptionalSharedString(const std::optional<std::string>& text)
      : ref_(text ? new shared_string_internal::Block(*text) : nullptr) {}
  OptionalSharedString(std::optional<std::string>&& text)
      : ref_(text ? new shared_string_internal::Block(std::move(*text)) : nullptr) {}
  // Present-empty when `text` is empty, as a std::string given to a
  // std::optional is present.
  OptionalSharedString(const SharedString& text)
      : ref_(text.ref_.block() ? text.ref_ : Make(std::string_view())) {}

  bool has_value() const { return ref_.block() != nullptr; }
  explicit operator bool() const { return has_value(); }
  // Callers check has_value() first, as with std::optional.
  const std::string& operator*() const { return ref_.block()->text; }
  const std::string* operator->() const { return &ref_.block()->text; }
  const std::string& value() const {
    if (!ref_.block()) throw std::bad_optional_access();
    return ref_.block()->text;
  }
  std::string value_or(std::string_view fallback) const {
    return ref_.block() ? ref_.block()->text : std::string(fallback);
  }
  void reset() { ref_ = shared_string_internal::Ref(); }
  operator std::optional<std::string>() const {
    if (!ref_.block()) return std::nullopt;
    return ref_.block()->text;
  }
  // Whether both hold the very same block; two absent values hold none.
  bool SharesWith(const OptionalSharedString& other) const {
    return ref_.block() && ref_.block() == other.ref_.block();
  }
  // Takes `other`'s block when both hold the same bytes, so the two keep
  // one; otherwise nothing changes.
  void ShareIfEqual(const OptionalSharedString& other) {
    if (has_value() && other.has_value() && !SharesWith(other) && **this == *other) *this = other;
  }
  int32_t UseCountForTesting() const { return ref_.UseCount(); }
  // Absent reads as empty.
  SharedString Text() const {
    return ref_.block() && !ref_.block()->text.empty() ? SharedString(ref_) : SharedString();
  }

  friend bool operator==(const OptionalSharedString& a, const OptionalSharedString& b) {
    if (a.ref_.block() == b.ref_.block()) return true;
    return a.has_value() && b.has_value() && *a == *b;
  }
  friend bool operator==(const OptionalSharedString& a, const std::optional<std::string>& b) {
    return a.has_value() ? b && *a == *b : !b;
  }
  friend bool operator==(const OptionalSharedString& a, std::string_view b) {
    return a.has_value() && *a == b;
  }
  friend bool operator==(const OptionalSharedString& a, const std::string& b) {
    return a.has_value() && *a == b;
  }
  friend bool operator==(const OptionalSharedString& a, const char* b) {
    return a.has_value() && *a == b;
  }
  friend bool operator==(const OptionalSharedString& a, const SharedString& b) {
    return a.has_value() && *a == b.view();
  }
  friend bool operator==(const OptionalSharedString& a, std::nullopt_t) { return !a.has_value(); }
  // Absent sorts before every present value, as std::optional does.
  friend std::strong_ordering operator<=>(const OptionalSharedString& a,
                                          const OptionalSharedString& b) {
    if (!a.has_value() || !b.has_value()) return a.has_value() <=> b.has_value();
    return *a <=> *b;
  }

 private:
  static shared_string_internal::Ref Make(std::string_view text) {
    return shared_string_internal::Ref(new shared_string_internal::Block(text));
  }

  shared_string_internal::Ref ref_;
};

// Hands out one shared copy per distinct text, for values many rows repeat
// (a Space id, a parent folder). Used by one thread at a time; the values
// it returns may go to any thread.
class SharedStringPool {
 public:
  OptionalSharedString Intern(std::string_view text);
  OptionalSharedString Intern(const std::string& text) { return Intern(std::string_view(text)); }
  OptionalSharedString Intern(const OptionalSharedString& text) {
    return text ? Intern(std::string_view(*text)) : OptionalSharedString();
  }
  SharedString InternText(std::string_view text) { return Intern(text).Text(); }

 private:
  std::unordered_map<std::string_view, OptionalSharedString> values_;
};

}  // namespace ixo_client
