#include "ixo_json_value.h"

#include "ixo_fault_report.h"
#include "ixo_windows.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cmath>
#include <iterator>
#include <memory>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

namespace base {
namespace internal {
namespace {

// Chunks come from the ordinary heap, which decides when memory goes back to
// the system; each block starts with a pointer to its chunk.
constexpr size_t kChunkSize = 64 * 1024;
constexpr size_t kFirstBlockOffset = 64;
constexpr size_t kBlockStride = sizeof(void*) + kMemberBlockSize;
constexpr uint32_t kBlocksPerChunk =
    static_cast<uint32_t>((kChunkSize - kFirstBlockOffset) / kBlockStride);
// Empty chunks kept, so a document built and dropped in a loop does not
// return a chunk to the heap and take it back every time.
constexpr int kSpareChunks = 4;

// Checked blocks: a freed block's header has its low bit set (chunks are
// aligned, so the bit is never part of the pointer) and its bytes after the
// free-list link hold the poison; it waits in the quarantine before its chunk
// may hand it out again, so a write through a stale pointer has time to show.
constexpr uintptr_t kFreedBit = 1;
constexpr unsigned char kPoison = 0xDB;
constexpr size_t kQuarantineBlocks = 65536;

struct Pool;

struct Chunk {
  Chunk* prev;
  Chunk* next;
  void* free_blocks;  // freed blocks, linked through their first word
  uint32_t live;      // blocks handed out (checked: quarantined ones too)
  uint32_t fresh;     // blocks from this index on were never handed out
  const Pool* pool;   // the pool that made it
};
static_assert(sizeof(Chunk) <= kFirstBlockOffset);
static_assert(kMemberBlockSize % alignof(void*) == 0);

[[noreturn]] void LockFault(const char* what, DWORD holder) noexcept {
  char line[256];
  std::snprintf(line, sizeof(line), "[MemberPool] the pool's lock is %s (holder thread %lu)\r\n",
                what, static_cast<unsigned long>(holder));
  ixo_win::EndProcessWithReport("[MemberPool]", line, /*skip=*/2, /*code=*/8);
}

// Held for a few instructions only, once for every member a reader makes.
// Under Wine an SRW lock is a call into ntdll, which took a fifth of a large
// parse; a flag exchanged inline costs a few cycles. A waiter gives up its
// time slice after a short spin, so a preempted holder is not starved.
//
// Checked, the holder's thread is kept: a frame that held the lock and was
// left without unwinding (a fault Wine swallowed in a timer callback or a
// hook) would make the next taker wait for ever, which reads as a copy or a
// parse that never ends; the waiter ends the process with a report instead.
class PoolLock {
 public:
  void Acquire(bool checked) noexcept {
    ULONGLONG waiting_since = 0;
    while (held_.exchange(true, std::memory_order_acquire)) {
      if (checked) CheckHolder(&waiting_since);
      for (int spins = 0; held_.load(std::memory_order_relaxed); ++spins) {
        if (spins < 64) {
          YieldProcessor();
        } else {
          SwitchToThread();
          if (checked && spins % 256 == 0) CheckHolder(&waiting_since);
        }
      }
    }
    if (checked) holder_.store(GetCurrentThreadId(), std::memory_order_relaxed);
  }
  void Release(bool checked) noexcept {
    if (checked) holder_.store(0, std::memory_order_relaxed);
    held_.store(false, std::memory_order_release);
  }

 private:
  // A holder keeps the lock for a few instructions; this long is no holder.
  static constexpr ULONGLONG kHeldTooLongMs = 30000;

  void CheckHolder(ULONGLONG* waiting_since) const noexcept {
    const DWORD holder = holder_.load(std::memory_order_relaxed);
    if (holder == GetCurrentThreadId()) {
      LockFault("taken again by the thread that holds it: a frame of this thread took it "
                "and was left without unwinding", holder);
    }
    const ULONGLONG now = GetTickCount64();
    if (*waiting_since == 0) {
      *waiting_since = now;
    } else if (now - *waiting_since > kHeldTooLongMs) {
      LockFault("held for 30 s by another thread", holder);
    }
  }

  std::atomic<bool> held_{false};
  std::atomic<DWORD> holder_{0};
};

struct Pool {
  PoolLock lock;
  Chunk* open = nullptr;  // chunks with at least one block to hand out
  int spare = 0;          // chunks on the open list without any live block
  bool checked = false;
  size_t checked_in_use = 0;  // checked blocks handed out and not yet freed
  // Checked blocks freed most recently, oldest at `quarantine_next` once full.
  void* quarantine[kQuarantineBlocks] = {};
  size_t quarantine_next = 0;
};
// Constant-initialised and trivially destroyed: members freed during the
// process's static destruction still find it intact.
constinit Pool g_pool;

bool IsFull(const Chunk* c) { return !c->free_blocks && c->fresh == kBlocksPerChunk; }

void LinkOpen(Chunk* c) {
  c->prev = nullptr;
  c->next = g_pool.open;
  if (g_pool.open) g_pool.open->prev = c;
  g_pool.open = c;
}

void UnlinkOpen(Chunk* c) {
  if (c->prev) {
    c->prev->next = c->next;
  } else {
    g_pool.open = c->next;
  }
  if (c->next) c->next->prev = c->prev;
}

uintptr_t& HeaderOf(void* block) { return *(static_cast<uintptr_t*>(block) - 1); }
Chunk* ChunkOf(void* block) { return reinterpret_cast<Chunk*>(HeaderOf(block) & ~kFreedBit); }

// Says what broke, with the block's bytes and the caller's frames, and ends
// the process before anything else can use the damaged pool.
[[noreturn]] void PoolFault(const char* what, void* block) noexcept {
  char line[1024];
  int n = std::snprintf(line, 200, "[MemberPool] %s: block %p, bytes", what, block);
  const unsigned char* bytes = static_cast<const unsigned char*>(block);
  for (size_t i = 0; i < kMemberBlockSize; ++i) {
    n += std::snprintf(line + n, 8, "%s%02x", i % 8 ? "" : " ", bytes[i]);
  }
  std::snprintf(line + n, 8, "\r\n");
  ixo_win::EndProcessWithReport("[MemberPool]", line, /*skip=*/1, /*code=*/8);
}

// True when `block` is one of the chunk's blocks ever handed out.
bool IsBlockOf(const Chunk* c, const void* block) {
  const uintptr_t first = reinterpret_cast<uintptr_t>(c) + kFirstBlockOffset + sizeof(void*);
  const uintptr_t at = reinterpret_cast<uintptr_t>(block);
  return at >= first && (at - first) % kBlockStride == 0 && (at - first) / kBlockStride < c->fresh;
}

// From `from` on: the first word is the free-list link once the block left
// the quarantine.
bool PoisonIntact(const void* block, size_t from) {
  const unsigned char* bytes = static_cast<const unsigned char*>(block);
  for (size_t i = from; i < kMemberBlockSize; ++i) {
    if (bytes[i] != kPoison) return false;
  }
  return true;
}

// The block goes back on its chunk's free list; lock held. A chunk left
// without live blocks is kept as a spare or handed back in `release`.
void PutBack(Chunk* c, void* block, Chunk** release) {
  if (IsFull(c)) LinkOpen(c);
  *static_cast<void**>(block) = c->free_blocks;
  c->free_blocks = block;
  if (--c->live == 0) {
    if (g_pool.spare < kSpareChunks) {
      ++g_pool.spare;
    } else {
      UnlinkOpen(c);
      *release = c;
    }
  }
}

}  // namespace

// Declared by the test programs, which turn it on before their first test
// (tests/common/ixo_checked_member_pool.cc); the product never does.
void CheckMemberBlocksForTesting() {
  g_pool.lock.Acquire(g_pool.checked);
  // Chunks made before: their free blocks become checked ones, so every block
  // on a free list from now on is marked and poisoned. A full chunk has none.
  for (Chunk* c = g_pool.open; c; c = c->next) {
    for (void* block = c->free_blocks; block; block = *static_cast<void**>(block)) {
      HeaderOf(block) |= kFreedBit;
      memset(static_cast<char*>(block) + sizeof(void*), kPoison, kMemberBlockSize - sizeof(void*));
    }
  }
  g_pool.checked = true;
  g_pool.lock.Release(g_pool.checked);
}

// Declared by the tests that check that a released value gave back every
// block it took.
size_t CheckedMemberBlocksInUseForTesting() {
  g_pool.lock.Acquire(g_pool.checked);
  const size_t in_use = g_pool.checked_in_use;
  g_pool.lock.Release(g_pool.checked);
  return in_use;
}

void* AllocateMemberBlock() {
  g_pool.lock.Acquire(g_pool.checked);
  if (!g_pool.open) {
    g_pool.lock.Release(g_pool.checked);
    Chunk* fresh = new (::operator new(kChunkSize)) Chunk{};
    fresh->pool = &g_pool;
    g_pool.lock.Acquire(g_pool.checked);
    LinkOpen(fresh);
    ++g_pool.spare;
  }
  Chunk* c = g_pool.open;
  if (c->live == 0) --g_pool.spare;
  void* block = c->free_blocks;
  if (block) {
    void* next = *static_cast<void**>(block);
    if (g_pool.checked) {
      if (!(HeaderOf(block) & kFreedBit)) PoolFault("on the free list while in use", block);
      if (!PoisonIntact(block, sizeof(void*))) PoolFault("written after it was freed", block);
      if (next && (!IsBlockOf(c, next) || !(HeaderOf(next) & kFreedBit))) {
        PoolFault("free-list link overwritten", block);
      }
      HeaderOf(block) &= ~kFreedBit;
    }
    c->free_blocks = next;
  } else {
    char* slot = reinterpret_cast<char*>(c) + kFirstBlockOffset + size_t{c->fresh} * kBlockStride;
    *reinterpret_cast<Chunk**>(slot) = c;
    block = slot + sizeof(void*);
    ++c->fresh;
  }
  ++c->live;
  if (g_pool.checked) ++g_pool.checked_in_use;
  if (IsFull(c)) UnlinkOpen(c);
  g_pool.lock.Release(g_pool.checked);
  return block;
}

namespace {

// One block back to its chunk, or into the quarantine when checked; lock held.
void FreeLocked(void* block, Chunk** release) noexcept {
  Chunk* c = ChunkOf(block);
  if (g_pool.checked) {
    if (c->pool != &g_pool) PoolFault("freed into another pool", block);
    if (!IsBlockOf(c, block)) PoolFault("freed but never handed out", block);
    if (HeaderOf(block) & kFreedBit) PoolFault("freed twice", block);
    HeaderOf(block) |= kFreedBit;
    --g_pool.checked_in_use;
    memset(block, kPoison, kMemberBlockSize);
    void*& slot = g_pool.quarantine[g_pool.quarantine_next];
    g_pool.quarantine_next = (g_pool.quarantine_next + 1) % kQuarantineBlocks;
    void* oldest = slot;
    slot = block;
    if (oldest) {
      if (!PoisonIntact(oldest, 0)) PoolFault("written after it was freed", oldest);
      PutBack(ChunkOf(oldest), oldest, release);
    }
  } else {
    PutBack(c, block, release);
  }
}

}  // namespace

void FreeMemberBlock(void* block) noexcept { FreeMemberBlocks(&block, 1); }

// Chunks left empty are handed back to the heap once the lock is let go.
// Blocks go back last first, so the next object reuses them in the order
// they were first handed out.
void FreeMemberBlocks(void* const* blocks, size_t count) noexcept {
  constexpr size_t kBatch = 8;
  while (count > 0) {
    Chunk* release[kBatch] = {};
    size_t released = 0;
    g_pool.lock.Acquire(g_pool.checked);
    while (count > 0 && released < kBatch) {
      Chunk* chunk = nullptr;
      FreeLocked(blocks[--count], &chunk);
      if (chunk) release[released++] = chunk;
    }
    g_pool.lock.Release(g_pool.checked);
    for (size_t i = 0; i < released; ++i) ::operator delete(release[i]);
  }
}

bool MemberBlocksChecked() { return g_pool.checked; }

}  // namespace internal

namespace {

// Programming errors (wrong kind, index out of range) end the process at
// once: no exception, no unwinding, no log line.
[[noreturn]] void KindCheckFailed() { ixo_win::FastFail(/*code=*/7); }

bool HasContent(const Value& value) {
  if (const ListValue* list = value.GetIfList()) return !list->empty();
  const DictValue* dict = value.GetIfDict();
  return dict && !dict->empty();
}

// Moves every non-empty array or object directly inside `value` to `out`,
// leaving an empty one in its place.
void MoveOutNested(Value& value, std::vector<Value>* out) {
  auto take = [out](Value& child) {
    if (HasContent(child)) out->push_back(std::move(child));
  };
  if (ListValue* list = value.GetIfList()) {
    for (Value& element : *list) take(element);
  } else if (DictValue* dict = value.GetIfDict()) {
    for (auto& [key, member] : *dict) take(member);
  }
}

// Nesting down to this depth (all a read document can have) is released by
// recursion, which visits every member while it is in the cache, in about
// 16 KB of stack at most (some 80 bytes a level); anything deeper is left to
// a list.
constexpr int kRecursiveReleaseDepth = static_cast<int>(ixo_client::kJsonDepthLimit);

// A large object's index is in key order, which for an object read out of
// order is no order in memory: released that way, nearly every member and
// key missed the cache, and the heap got its blocks back at random. Put in
// order of the 64 KB stretch of memory each member lies in, the release
// walks down through memory, close to the reverse of the order the reader
// took it in. Left as it is when already so ordered or spread too widely.
constexpr uint32_t kAddressOrderSize = 4096;
constexpr unsigned kStretchBits = 16;

void OrderByAddress(DictMember** members, uint32_t count) noexcept {
  uintptr_t low = UINTPTR_MAX;
  uintptr_t high = 0;
  bool ordered = true;
  for (uint32_t i = 0; i < count; ++i) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(members[i]);
    ordered &= at >= high;
    low = std::min(low, at);
    high = std::max(high, at);
  }
  if (ordered) return;
  const uintptr_t stretches = ((high - low) >> kStretchBits) + 1;
  if (stretches > uintptr_t{count}) return;
  std::unique_ptr<uint32_t[]> next(new (std::nothrow) uint32_t[stretches + 1]());
  std::unique_ptr<DictMember*[]> ordered_members(new (std::nothrow) DictMember*[count]);
  if (!next || !ordered_members) return;
  for (uint32_t i = 0; i < count; ++i) {
    ++next[((reinterpret_cast<uintptr_t>(members[i]) - low) >> kStretchBits) + 1];
  }
  for (uintptr_t s = 1; s <= stretches; ++s) next[s] += next[s - 1];
  for (uint32_t i = 0; i < count; ++i) {
    const uintptr_t s = (reinterpret_cast<uintptr_t>(members[i]) - low) >> kStretchBits;
    ordered_members[next[s]++] = members[i];
  }
  std::memcpy(members, ordered_members.get(), size_t{count} * sizeof(DictMember*));
}

}  // namespace

// ---- Value ----

Value::Value(std::string&& value) noexcept : kind_(Kind::kString) {
  new (&string_) std::string(std::move(value));
}
Value::Value(std::string_view value) : kind_(Kind::kString) { new (&string_) std::string(value); }
Value::Value(const char* value) : kind_(Kind::kString) { new (&string_) std::string(value); }
Value::Value(BlobStorage&& bytes) noexcept : kind_(Kind::kBinary) {
  new (&binary_) BlobStorage(std::move(bytes));
}
Value::Value(DictValue&& value) noexcept : kind_(Kind::kDict) {
  new (&dict_) DictValue(std::move(value));
}
Value::Value(ListValue&& value) noexcept : kind_(Kind::kList) {
  new (&list_) ListValue(std::move(value));
}

void Value::MovePayloadFrom(Value& other) noexcept {
  switch (kind_) {
    case Kind::kString:
      new (&string_) std::string(std::move(other.string_));
      break;
    case Kind::kBinary:
      new (&binary_) BlobStorage(std::move(other.binary_));
      break;
    case Kind::kDict:
      new (&dict_) DictValue(std::move(other.dict_));
      break;
    case Kind::kList:
      new (&list_) ListValue(std::move(other.list_));
      break;
    default:
      std::memcpy(&double_, &other.double_, sizeof(double_));
      break;
  }
}

// Most values die as moved-from temporaries or leaves: nothing nested.
void Value::DestroyPayload() noexcept {
  switch (kind_) {
    case Kind::kString:
      string_.~basic_string();
      break;
    case Kind::kBinary:
      binary_.~BlobStorage();
      break;
    case Kind::kDict:
      if (!dict_.empty()) ReleaseNested(*this, kRecursiveReleaseDepth);
      dict_.~DictValue();
      break;
    case Kind::kList:
      if (!list_.empty()) ReleaseNested(*this, kRecursiveReleaseDepth);
      list_.~ListValue();
      break;
    default:
      break;
  }
}

Value& Value::operator=(Value&& other) noexcept {
  if (this != &other) {
    // The source may live inside this value's own payload (a member of the
    // object being replaced), so take it out before the old payload dies.
    Value taken(std::move(other));
    this->~Value();
    new (this) Value(std::move(taken));
  }
  return *this;
}

// Empties every container nested inside `value`, then `value`'s own, each
// element or member freed once what it holds is gone, so the destructors the
// containers run meet nothing left to free. Values built in code have
// no depth limit: past the budget nested containers are moved out to a list
// and freed one level at a time, taking no stack in proportion to the depth.
// Elements and members go last first: the heap gets its blocks back in the
// reverse of the order a reader took them, which keeps Wine's heap from
// handing its pages back, so the next document does not fault them in again
// (freed first to last, every later parse of a large document ran twice as
// long).
void Value::ReleaseNested(Value& value, int budget) {
  if (budget == 0) {
    std::vector<Value> pending;
    MoveOutNested(value, &pending);
    while (!pending.empty()) {
      Value taken = std::move(pending.back());
      pending.pop_back();
      MoveOutNested(taken, &pending);
    }
    return;
  }
  if (ListValue* list = value.GetIfList()) {
    // The walk of an object starts at its last member, and the members of a
    // large document are far out of cache: an element's index is asked for
    // four elements ahead, so that walk does not start with a wait for memory.
    ListValue::Storage& elements = list->elements_;
    constexpr size_t kAhead = 4;
    for (size_t i = elements.size(); i > 0; --i) {
      if (i > kAhead) {
        const DictValue* ahead = elements[i - 1 - kAhead].GetIfDict();
        if (ahead && !ahead->empty()) __builtin_prefetch(ahead->members() + ahead->size_ - 1);
      }
      Value& element = elements.back();
      if (HasContent(element)) ReleaseNested(element, budget - 1);
      elements.pop_back();
    }
  } else if (DictValue* dict = value.GetIfDict()) {
    // The index gives each member's address without reading the one before,
    // so members are asked for a few ahead; they go from the last down, and
    // their blocks go back a batch at a time while still in the cache. A
    // sorted large object's members lie in the order the text gave them, so
    // one pass over all of them and then another over all their blocks
    // missed the cache twice for each.
    constexpr uint32_t kAhead = 6;
    constexpr uint32_t kFreeBatch = 32;
    DictMember** const members = dict->members();
    if (dict->size_ >= kAddressOrderSize) OrderByAddress(members, dict->size_);
    uint32_t batch_end = dict->size_;
    for (uint32_t i = dict->size_; i > 0; --i) {
      if (i > kAhead) __builtin_prefetch(members[i - 1 - kAhead]);
      DictMember* const member = members[i - 1];
      if (HasContent(member->second)) ReleaseNested(member->second, budget - 1);
      std::destroy_at(member);
      if (batch_end - (i - 1) == kFreeBatch || i == 1) {
        internal::FreeMemberBlocks(reinterpret_cast<void* const*>(members + i - 1),
                                   batch_end - (i - 1));
        batch_end = i - 1;
      }
    }
    dict->size_ = 0;
  }
}

Value Value::Clone() const {
  switch (kind_) {
    case Kind::kNull:
      return Value();
    case Kind::kBool:
      return Value(bool_);
    case Kind::kInt:
      return Value(int_);
    case Kind::kDouble:
      return Value(double_);
    case Kind::kString:
      return Value(std::string(string_));
    case Kind::kBinary:
      return Value(BlobStorage(binary_));
    case Kind::kDict:
      return Value(dict_.Clone());
    case Kind::kList:
      return Value(list_.Clone());
  }
  return Value();
}

bool Value::operator==(const Value& other) const {
  if (kind_ != other.kind_) return false;
  switch (kind_) {
    case Kind::kNull:
      return true;
    case Kind::kBool:
      return bool_ == other.bool_;
    case Kind::kInt:
      return int_ == other.int_;
    case Kind::kDouble:
      return double_ == other.double_;
    case Kind::kString:
      return string_ == other.string_;
    case Kind::kBinary:
      return binary_ == other.binary_;
    case Kind::kDict:
      return dict_ == other.dict_;
    case Kind::kList:
      return list_ == other.list_;
  }
  return false;
}

bool Value::GetBool() const {
  if (kind_ == Kind::kBool) return bool_;
  KindCheckFailed();
}
int Value::GetInt() const {
  if (kind_ == Kind::kInt) return int_;
  KindCheckFailed();
}
double Value::GetDouble() const {
  if (std::optional<double> d = GetIfDouble()) return *d;
  KindCheckFailed();
}
std::string& Value::GetString() {
  if (std::string* s = GetIfString()) return *s;
  KindCheckFailed();
}
const std::string& Value::GetString() const {
  if (const std::string* s = GetIfString()) return *s;
  KindCheckFailed();
}
DictValue& Value::GetDict() {
  if (DictValue* d = GetIfDict()) return *d;
  KindCheckFailed();
}
const DictValue& Value::GetDict() const {
  if (const DictValue* d = GetIfDict()) return *d;
  KindCheckFailed();
}
ListValue& Value::GetList() {
  if (ListValue* l = GetIfList()) return *l;
  KindCheckFailed();
}
const ListValue& Value::GetList() const {
  if (const ListValue* l = GetIfList()) return *l;
  KindCheckFailed();
}
DictValue Value::TakeDict() {
  if (DictValue* d = GetIfDict()) return std::move(*d);
  KindCheckFailed();
}

std::string* GetIfString(Value* value) { return value ? value->GetIfString() : nullptr; }
const std::string* GetIfString(const Value* value) {
  return value ? value->GetIfString() : nullptr;
}
DictValue* GetIfDict(Value* value) { return value ? value->GetIfDict() : nullptr; }
const DictValue* GetIfDict(const Value* value) { return value ? value->GetIfDict() : nullptr; }
ListValue* GetIfList(Value* value) { return value ? value->GetIfList() : nullptr; }
const ListValue* GetIfList(const Value* value) { return value ? value->GetIfList() : nullptr; }

// ---- DictValue ----

static_assert(sizeof(DictMember) <= internal::kMemberBlockSize,
              "dictionary members no longer fit the pool's blocks");
static_assert(alignof(DictMember) <= alignof(void*));
// An object takes no more room in a value than a string does.
static_assert(sizeof(DictValue) <= sizeof(std::string));

namespace {

// A short object's index fits one block.
constexpr uint32_t kPooledIndex = internal::kMemberBlockSize / sizeof(DictMember*);

DictMember** AllocateIndex(uint32_t capacity) {
  if (capacity <= kPooledIndex) return static_cast<DictMember**>(internal::AllocateMemberBlock());
  return static_cast<DictMember**>(::operator new(size_t{capacity} * sizeof(DictMember*)));
}

void FreeIndex(DictMember** index, uint32_t capacity) noexcept {
  if (!index) return;
  if (capacity <= kPooledIndex) {
    internal::FreeMemberBlock(index);
  } else {
    ::operator delete(index);
  }
}

template <typename Key, typename... Args>
DictMember* NewMember(Key&& key, Args&&... value) {
  void* block = internal::AllocateMemberBlock();
  return new (block) DictMember(std::piecewise_construct,
                                std::forward_as_tuple(std::forward<Key>(key)),
                                std::forward_as_tuple(std::forward<Args>(value)...));
}

void DeleteMember(DictMember* member) noexcept {
  std::destroy_at(member);
  internal::FreeMemberBlock(member);
}

}  // namespace

DictValue::DictValue() {}
DictValue::DictValue(DictValue&& other) noexcept : size_(other.size_), capacity_(other.capacity_) {
  // The pointers move as they are, whether held here or in an index.
  std::memcpy(inline_, other.inline_, sizeof(inline_));
  other.size_ = 0;
  other.capacity_ = kInlineMembers;
}
DictValue& DictValue::operator=(DictValue&& other) noexcept {
  if (this != &other) {
    // `other` may be one of this object's own members: taken out first.
    DictValue taken(std::move(other));
    ReleaseMembers();
    std::memcpy(inline_, taken.inline_, sizeof(inline_));
    size_ = std::exchange(taken.size_, 0);
    capacity_ = std::exchange(taken.capacity_, kInlineMembers);
  }
  return *this;
}
DictValue::~DictValue() { ReleaseMembers(); }

void DictValue::ReleaseMembers() noexcept {
  DictMember** const all = members();
  // Each member's value frees what it holds; the blocks go back together.
  for (uint32_t i = size_; i > 0; --i) std::destroy_at(all[i - 1]);
  internal::FreeMemberBlocks(reinterpret_cast<void* const*>(all), size_);
  if (!IsInline()) FreeIndex(index_, capacity_);
  size_ = 0;
  capacity_ = kInlineMembers;
}

DictValue DictValue::Clone() const {
  DictValue copy;
  if (size_ > kInlineMembers) {
    copy.index_ = AllocateIndex(size_);
    copy.capacity_ = size_ <= kPooledIndex ? kPooledIndex : size_;
  }
  DictMember* const* from = members();
  DictMember** to = copy.members();
  for (uint32_t i = 0; i < size_; ++i) {
    to[i] = NewMember(from[i]->first, from[i]->second.Clone());
    copy.size_ = i + 1;
  }
  return copy;
}

bool DictValue::operator==(const DictValue& other) const {
  if (size_ != other.size_) return false;
  DictMember* const* a = members();
  DictMember* const* b = other.members();
  for (uint32_t i = 0; i < size_; ++i) {
    if (a[i]->first != b[i]->first || !(a[i]->second == b[i]->second)) return false;
  }
  return true;
}

uint32_t DictValue::LowerBound(std::string_view key) const {
  DictMember* const* const all = members();
  uint32_t low = 0;
  uint32_t count = size_;
  while (count > 0) {
    const uint32_t half = count / 2;
    if (internal::KeyLess::Less(all[low + half]->first, key)) {
      low += half + 1;
      count -= half + 1;
    } else {
      count = half;
    }
  }
  return low;
}

void DictValue::OpenSlot(uint32_t at) {
  if (size_ == capacity_) {
    const uint32_t capacity = IsInline() ? kPooledIndex : 2 * capacity_;
    DictMember** grown = AllocateIndex(capacity);
    std::memcpy(grown, members(), size_t{size_} * sizeof(DictMember*));
    if (!IsInline()) FreeIndex(index_, capacity_);
    index_ = grown;
    capacity_ = capacity;
  }
  DictMember** const all = members();
  if (at < size_) std::memmove(all + at + 1, all + at, size_t{size_ - at} * sizeof(DictMember*));
  ++size_;
}

Value* DictValue::Find(std::string_view key) {
  return const_cast<Value*>(std::as_const(*this).Find(key));
}
const Value* DictValue::Find(std::string_view key) const {
  const uint32_t at = LowerBound(key);
  if (at == size_ || members()[at]->first != key) return nullptr;
  return &members()[at]->second;
}
std::optional<bool> DictValue::FindBool(std::string_view key) const {
  const Value* v = Find(key);
  return v ? v->GetIfBool() : std::nullopt;
}
std::optional<int> DictValue::FindInt(std::string_view key) const {
  const Value* v = Find(key);
  return v ? v->GetIfInt() : std::nullopt;
}
std::optional<double> DictValue::FindDouble(std::string_view key) const {
  const Value* v = Find(key);
  return v ? v->GetIfDouble() : std::nullopt;
}
std::string* DictValue::FindString(std::string_view key) { return GetIfString(Find(key)); }
const std::string* DictValue::FindString(std::string_view key) const {
  return GetIfString(Find(key));
}
DictValue* DictValue::FindDict(std::string_view key) { return GetIfDict(Find(key)); }
const DictValue* DictValue::FindDict(std::string_view key) const { return GetIfDict(Find(key)); }
ListValue* DictValue::FindList(std::string_view key) { return GetIfList(Find(key)); }
const ListValue* DictValue::FindList(std::string_view key) const { return GetIfList(Find(key)); }

template <typename Key>
Value* DictValue::Place(Key&& key, Value&& value) {
  // Readers, and most code building a document, add keys in ascending order:
  // one comparison with the last key then instead of a search.
  uint32_t at = size_;
  if (size_ > 0 && !internal::KeyLess::Less(members()[size_ - 1]->first, key)) {
    at = LowerBound(key);
    if (DictMember* const existing = members()[at]; existing->first == key) {
      existing->second = std::move(value);
      return &existing->second;
    }
  }
  DictMember* member = NewMember(std::forward<Key>(key), std::move(value));
  OpenSlot(at);
  members()[at] = member;
  return &member->second;
}

Value* DictValue::Set(std::string_view key, Value&& value) { return Place(key, std::move(value)); }
Value* DictValue::Set(std::string_view key, DictValue&& value) {
  return Set(key, Value(std::move(value)));
}
Value* DictValue::Set(std::string_view key, ListValue&& value) {
  return Set(key, Value(std::move(value)));
}
Value* DictValue::Set(std::string_view key, bool value) { return Set(key, Value(value)); }
Value* DictValue::Set(std::string_view key, int value) { return Set(key, Value(value)); }
Value* DictValue::Set(std::string_view key, double value) { return Set(key, Value(value)); }
Value* DictValue::Set(std::string_view key, std::string_view value) {
  return Set(key, Value(value));
}
Value* DictValue::Set(std::string_view key, const char* value) { return Set(key, Value(value)); }
Value* DictValue::Set(std::string_view key, const std::string& value) {
  return Set(key, Value(std::string_view(value)));
}
Value* DictValue::Set(std::string_view key, std::string&& value) {
  return Set(key, Value(std::move(value)));
}

Value* DictValue::SetOwnedKey(std::string&& key, Value&& value) {
  return Place(std::move(key), std::move(value));
}

bool DictValue::Remove(std::string_view key) {
  const uint32_t at = LowerBound(key);
  DictMember** const all = members();
  if (at == size_ || all[at]->first != key) return false;
  DictMember* const member = all[at];
  std::memmove(all + at, all + at + 1, size_t{size_ - at - 1} * sizeof(DictMember*));
  --size_;
  DeleteMember(member);
  return true;
}

void DictValue::Merge(DictValue other) {
  for (auto& [key, incoming] : other) {
    if (DictValue* incoming_dict = incoming.GetIfDict()) {
      if (DictValue* existing = FindDict(key)) {
        existing->Merge(std::move(*incoming_dict));
        continue;
      }
    }
    Set(key, std::move(incoming));
  }
}

const Value* DictValue::FindByDottedPath(std::string_view path) const {
  const DictValue* current = this;
  for (;;) {
    size_t dot = path.find('.');
    if (dot == std::string_view::npos) return current->Find(path);
    current = current->FindDict(path.substr(0, dot));
    if (!current) return nullptr;
    path.remove_prefix(dot + 1);
  }
}
Value* DictValue::FindByDottedPath(std::string_view path) {
  return const_cast<Value*>(std::as_const(*this).FindByDottedPath(path));
}
std::string* DictValue::FindStringByDottedPath(std::string_view path) {
  return GetIfString(FindByDottedPath(path));
}
const std::string* DictValue::FindStringByDottedPath(std::string_view path) const {
  return GetIfString(FindByDottedPath(path));
}
DictValue* DictValue::FindDictByDottedPath(std::string_view path) {
  return GetIfDict(FindByDottedPath(path));
}
const DictValue* DictValue::FindDictByDottedPath(std::string_view path) const {
  return GetIfDict(FindByDottedPath(path));
}
ListValue* DictValue::FindListByDottedPath(std::string_view path) {
  return GetIfList(FindByDottedPath(path));
}
const ListValue* DictValue::FindListByDottedPath(std::string_view path) const {
  return GetIfList(FindByDottedPath(path));
}

// ---- ListValue ----

ListValue::ListValue() = default;
ListValue::ListValue(ListValue&& other) noexcept : elements_(std::move(other.elements_)) {
  other.elements_.clear();
}
ListValue& ListValue::operator=(ListValue&& other) noexcept {
  if (this != &other) {
    Storage taken(std::move(other.elements_));
    other.elements_.clear();
    elements_ = std::move(taken);
  }
  return *this;
}
ListValue::~ListValue() = default;

ListValue ListValue::Clone() const {
  ListValue copy;
  copy.elements_.reserve(elements_.size());
  for (const Value& v : elements_) copy.elements_.push_back(v.Clone());
  return copy;
}

bool ListValue::operator==(const ListValue& other) const {
  return elements_ == other.elements_;
}

Value& ListValue::front() {
  if (elements_.empty()) KindCheckFailed();
  return elements_.front();
}
const Value& ListValue::front() const {
  if (elements_.empty()) KindCheckFailed();
  return elements_.front();
}
Value& ListValue::operator[](size_t index) {
  if (index >= elements_.size()) KindCheckFailed();
  return elements_[index];
}
const Value& ListValue::operator[](size_t index) const {
  if (index >= elements_.size()) KindCheckFailed();
  return elements_[index];
}

void ListValue::Append(Value&& value) { elements_.push_back(std::move(value)); }
void ListValue::Append(int value) { elements_.emplace_back(value); }
void ListValue::Append(double value) { elements_.emplace_back(value); }
void ListValue::Append(std::string_view value) { elements_.emplace_back(value); }
void ListValue::Append(const char* value) { elements_.emplace_back(value); }
void ListValue::Append(const std::string& value) {
  elements_.emplace_back(std::string_view(value));
}
void ListValue::Append(std::string&& value) { elements_.emplace_back(std::move(value)); }
void ListValue::Append(DictValue&& value) { elements_.emplace_back(std::move(value)); }
void ListValue::Append(ListValue&& value) { elements_.emplace_back(std::move(value)); }

}  // namespace base

namespace ixo_client {

std::string JsonStringMember(const base::DictValue& dict, const char* key) {
  const std::string* s = dict.FindString(key);
  return s ? *s : std::string();
}

}  // namespace ixo_client
