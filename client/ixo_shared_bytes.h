// Bytes that may be absent, read like std::optional<std::string>, whose
// copies share one block instead of each holding its own: a sync table row
// keeps two snapshots of its item that are most often the same payload,
// and a table of a hundred thousand rows is copied whole by its passes.
// The bytes never change once made; assigning makes or shares a new block.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace ixo_client {

class SharedBytes {
 public:
  SharedBytes() = default;
  SharedBytes(std::nullopt_t) {}  // NOLINT: reads as the optional it stands for
  SharedBytes(std::string bytes) : block_(new Block{{1}, std::move(bytes)}) {}  // NOLINT
  SharedBytes(const char* bytes) : SharedBytes(std::string(bytes)) {}  // NOLINT
  SharedBytes(const std::optional<std::string>& bytes) {  // NOLINT
    if (bytes) block_ = new Block{{1}, *bytes};
  }
  SharedBytes(std::optional<std::string>&& bytes) {  // NOLINT
    if (bytes) block_ = new Block{{1}, std::move(*bytes)};
  }
  SharedBytes(const SharedBytes& other) : block_(other.block_) { Hold(); }
  SharedBytes(SharedBytes&& other) noexcept : block_(std::exchange(other.block_, nullptr)) {}
  SharedBytes& operator=(const SharedBytes& other) {
    SharedBytes(other).swap(*this);
    return *this;
  }
  SharedBytes& operator=(SharedBytes&& other) noexcept {
    SharedBytes(std::move(other)).swap(*this);
    return *this;
  }
  ~SharedBytes() { Drop(); }

  bool has_value() const { return block_ != nullptr; }
  explicit operator bool() const { return has_value(); }
  // Undefined when absent, as for an optional.
  const std::string& operator*() const { return block_->bytes; }
  const std::string* operator->() const { return &block_->bytes; }
  std::string value_or(std::string fallback) const {
    return block_ ? block_->bytes : std::move(fallback);
  }
  void reset() {
    Drop();
    block_ = nullptr;
  }
  // A copy for callers that take an optional.
  operator std::optional<std::string>() const {  // NOLINT
    return block_ ? std::optional<std::string>(block_->bytes) : std::nullopt;
  }

  // How many hold this block (0 when absent), as std::shared_ptr counts.
  long use_count() const {
    return block_ ? static_cast<long>(block_->holders.load(std::memory_order_relaxed)) : 0;
  }
  // Whether both hold the very same block (equal bytes need not).
  bool SharesWith(const SharedBytes& other) const {
    return block_ && block_ == other.block_;
  }
  // Takes `other`'s block when both hold the same bytes, so the two keep
  // one; otherwise nothing changes.
  void ShareIfEqual(const SharedBytes& other) {
    if (block_ && other.block_ && block_ != other.block_ && block_->bytes == other.block_->bytes) {
      *this = other;
    }
  }

  friend bool operator==(const SharedBytes& a, const SharedBytes& b) {
    if (a.block_ == b.block_) return true;
    return a.block_ && b.block_ && a.block_->bytes == b.block_->bytes;
  }
  friend bool operator==(const SharedBytes& a, const std::optional<std::string>& b) {
    return a.block_ ? b && a.block_->bytes == *b : !b;
  }
  friend bool operator==(const SharedBytes& a, const std::string& b) {
    return a.block_ && a.block_->bytes == b;
  }
  friend bool operator==(const SharedBytes& a, const char* b) {
    return a.block_ && a.block_->bytes == b;
  }
  friend bool operator==(const SharedBytes& a, std::nullopt_t) { return !a.block_; }

 private:
  // The count lives beside the bytes: one pointer per holder and one block
  // per payload, where a shared_ptr takes two pointers and a larger block.
  struct Block {
    std::atomic<uint32_t> holders;
    const std::string bytes;
  };

  void swap(SharedBytes& other) noexcept { std::swap(block_, other.block_); }
  void Hold() const {
    if (block_) block_->holders.fetch_add(1, std::memory_order_relaxed);
  }
  void Drop() {
    if (block_ && block_->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete block_;
  }

  Block* block_ = nullptr;
};

}  // namespace ixo_client
