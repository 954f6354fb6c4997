// Bytes that may be absent, read like std::optional<std::string>, whose
// copies share one block instead of each holding its own: a sync table row
// keeps two snapshots of its item that are most often the same payload,
// and a table of a hundred thousand rows is copied whole by its passes.
// The bytes never change once made; assigning makes or shares a new block.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace ixo_client {

class SharedBytes {
 public:
  SharedBytes() = default;
  SharedBytes(std::nullopt_t) {}  // NOLINT: reads as the optional it stands for
  SharedBytes(std::string bytes)  // NOLINT
      : block_(std::make_shared<const std::string>(std::move(bytes))) {}
  SharedBytes(const char* bytes) : SharedBytes(std::string(bytes)) {}  // NOLINT
  SharedBytes(const std::optional<std::string>& bytes) {  // NOLINT
    if (bytes) block_ = std::make_shared<const std::string>(*bytes);
  }
  SharedBytes(std::optional<std::string>&& bytes) {  // NOLINT
    if (bytes) block_ = std::make_shared<const std::string>(std::move(*bytes));
  }

  bool has_value() const { return block_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  // Undefined when absent, as for an optional.
  const std::string& operator*() const { return *block_; }
  const std::string* operator->() const { return block_.get(); }
  std::string value_or(std::string fallback) const {
    return block_ ? *block_ : std::move(fallback);
  }
  void reset() { block_.reset(); }
  // A copy for callers that take an optional.
  operator std::optional<std::string>() const {  // NOLINT
    return block_ ? std::optional<std::string>(*block_) : std::nullopt;
  }

  // Whether both hold the very same block (equal bytes need not).
  bool SharesWith(const SharedBytes& other) const {
    return block_ && block_ == other.block_;
  }
  // Takes `other`'s block when both hold the same bytes, so the two keep
  // one; otherwise nothing changes.
  void ShareIfEqual(const SharedBytes& other) {
    if (block_ && other.block_ && block_ != other.block_ && *block_ == *other.block_) {
      block_ = other.block_;
    }
  }

  friend bool operator==(const SharedBytes& a, const SharedBytes& b) {
    if (a.block_ == b.block_) return true;
    return a.block_ && b.block_ && *a.block_ == *b.block_;
  }
  friend bool operator==(const SharedBytes& a, const std::optional<std::string>& b) {
    return a.block_ ? b && *a.block_ == *b : !b;
  }
  friend bool operator==(const SharedBytes& a, const std::string& b) {
    return a.block_ && *a.block_ == b;
  }
  friend bool operator==(const SharedBytes& a, const char* b) {
    return a.block_ && *a.block_ == b;
  }
  friend bool operator==(const SharedBytes& a, std::nullopt_t) { return !a.block_; }

 private:
  std::shared_ptr<const std::string> block_;
};

}  // namespace ixo_client
