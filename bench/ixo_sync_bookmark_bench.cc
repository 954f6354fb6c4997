// Benchmark of the bookmark kind's first pull: one device sends 10,000
// bookmarks (100 folders of 99), a second device with an empty database
// pulls and lands them through the real bookmark access and local store.
// Prints the second device's wall time from the start of its first round
// until every bookmark is in its database, and the engine time within it
// (without the server's answers). Run by hand against the tests' sync
// server: ixo_sync_bookmark_bench http://127.0.0.1:PORT [folders]
// A second form, ixo_sync_bookmark_bench http://127.0.0.1:PORT server:N,
// stores N bookmarks (folders of 99) on the server itself, lets a device
// with an empty database pull them as one page and prints the landing time,
// the peak of live heap memory against the page's bytes, and the time of
// the idle rounds after it (IXO_SYNC_SERVER_DIR names the server's folder).
// A page size after it (server:N P) serves the same bookmarks in pages of P.
// After the idle rounds the device renames 1% of its bookmarks and commits
// them, then pulls 1% renamed by another client; both rounds are timed.
// Each of these parts also prints, step by step (the kind's steps, the
// table file's loads and saves, the exchanges with the server, the rest of
// the engine), the time spent and the peak of live heap within the step,
// and the step the run's peak was reached in.
// With IXO_BENCH_SAMPLES=FILE set, a thread samples the main thread's stack
// and the user-interface thread's (where the database batches run; its
// steps read ui/STEP) every millisecond and writes one line per sample to
// FILE: the step, then each frame as module!offset (tools/sample_report.py
// reads them back). With IXO_BENCH_HEAP=FILE set, the allocator keeps each
// live block's allocation site and FILE gets the live bytes per site at the
// landing's peak, after the landing and at the run's peak
// (tools/heap_report.py reads it back).
// SQLite's own heap (its page cache above all) goes through the same
// counter, so the peak is the whole process's live heap.
#include <windows.h>
#include <mmsystem.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "ixo_sync_bookmark_kind_device.h"

namespace {

// Live heap bytes and their peak, counted by the global allocator below.
std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};
// The step running when the peak was last raised (see Timed below).
std::atomic<const char*> g_step{"engine"};
std::atomic<const char*> g_peak_step{"engine"};

// With IXO_BENCH_HEAP set, where each live block was allocated (see
// HeapSites below); only then are stacks walked.
std::atomic<bool> g_heap_sites{false};
uint32_t NoteAllocation(size_t size);
void NoteRelease(uint32_t site, size_t size);

// Each block keeps a 16-byte header: its size, then its allocation site.
struct BlockHeader {
  size_t size;
  uint32_t site;
};
static_assert(sizeof(BlockHeader) <= 16);

void* Allocate(size_t size) {
  void* block = std::malloc(size + 16);
  if (!block) throw std::bad_alloc();
  auto* header = static_cast<BlockHeader*>(block);
  header->size = size;
  header->site = g_heap_sites.load(std::memory_order_relaxed) ? NoteAllocation(size) : 0;
  const int64_t live = g_live.fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size);
  int64_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  if (live > peak) g_peak_step.store(g_step.load());
  return static_cast<char*>(block) + 16;
}

void Release(void* pointer) {
  if (!pointer) return;
  void* block = static_cast<char*>(pointer) - 16;
  const auto* header = static_cast<const BlockHeader*>(block);
  g_live.fetch_sub(static_cast<int64_t>(header->size));
  if (g_heap_sites.load(std::memory_order_relaxed)) NoteRelease(header->site, header->size);
  std::free(block);
}

}  // namespace

void* operator new(size_t size) { return Allocate(size); }
void* operator new[](size_t size) { return Allocate(size); }
void operator delete(void* pointer) noexcept { Release(pointer); }
void operator delete[](void* pointer) noexcept { Release(pointer); }
void operator delete(void* pointer, size_t) noexcept { Release(pointer); }
void operator delete[](void* pointer, size_t) noexcept { Release(pointer); }

namespace {

void* SqliteMalloc(int size) {
  try {
    return Allocate(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void SqliteFree(void* pointer) { Release(pointer); }
int SqliteSize(void* pointer) {
  return static_cast<int>(static_cast<const BlockHeader*>(
      static_cast<void*>(static_cast<char*>(pointer) - 16))->size);
}
void* SqliteRealloc(void* pointer, int size) {
  void* grown = SqliteMalloc(size);
  if (!grown) return nullptr;
  std::memcpy(grown, pointer, static_cast<size_t>(std::min(SqliteSize(pointer), size)));
  Release(pointer);
  return grown;
}
int SqliteRoundup(int size) { return (size + 7) & ~7; }
int SqliteInit(void*) { return SQLITE_OK; }
void SqliteShutdown(void*) {}

// Before any connection opens: SQLite takes its allocator only then.
void CountSqliteHeap() {
  static const sqlite3_mem_methods methods = {SqliteMalloc, SqliteFree,    SqliteRealloc,
                                              SqliteSize,   SqliteRoundup, SqliteInit,
                                              SqliteShutdown, nullptr};
  if (sqlite3_config(SQLITE_CONFIG_MALLOC, &methods) != SQLITE_OK) {
    std::printf("SQLite's heap is not counted: its allocator could not be set\n");
  }
}

// The stack sampler. It allocates nothing while the main thread is
// suspended (that thread may hold the heap's lock) and looks up unwind data
// in tables it read before, so no loader lock is taken either.
struct SampledModule {
  uintptr_t base = 0, end = 0;
  const RUNTIME_FUNCTION* functions = nullptr;
  size_t count = 0;
  char name[64] = {};
};
constexpr size_t kMaxModules = 128, kMaxFrames = 48, kMaxSamples = 200000;
SampledModule g_modules[kMaxModules];
size_t g_module_count = 0;
// The part of the run (first landing, idle rounds, 1% here, 1% there).
std::atomic<int> g_part{0};
struct Sample {
  int part;
  const char* step;
  bool ui;  // of the user-interface thread, where the database batches run
  uint16_t frames;
  uint16_t module[kMaxFrames];
  uint32_t offset[kMaxFrames];
};
Sample* g_samples = nullptr;
std::atomic<size_t> g_sample_count{0};
std::atomic<bool> g_sampling{false};
HANDLE g_main_thread = nullptr;
HANDLE g_ui_thread = nullptr;
HANDLE g_sampler = nullptr;

int ModuleOf(uintptr_t address) {
  for (size_t i = 0; i < g_module_count; ++i) {
    if (address >= g_modules[i].base && address < g_modules[i].end) return static_cast<int>(i);
  }
  return -1;
}

const RUNTIME_FUNCTION* FunctionOf(const SampledModule& module, uintptr_t address) {
  const uint32_t rva = static_cast<uint32_t>(address - module.base);
  size_t lo = 0, hi = module.count;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (module.functions[mid].EndAddress <= rva) {
      lo = mid + 1;
    } else if (module.functions[mid].BeginAddress > rva) {
      hi = mid;
    } else {
      return &module.functions[mid];
    }
  }
  return nullptr;
}

// Walks a stack from `context` while its frames lie in known modules.
uint16_t WalkFrames(CONTEXT& context, uint16_t* module, uint32_t* offset, size_t max) {
  uint16_t frames = 0;
  for (; frames < max && context.Rip; ++frames) {
    const int m = ModuleOf(context.Rip);
    if (m < 0) break;
    module[frames] = static_cast<uint16_t>(m);
    offset[frames] = static_cast<uint32_t>(context.Rip - g_modules[m].base);
    const RUNTIME_FUNCTION* function = FunctionOf(g_modules[m], context.Rip);
    if (!function) {
      // A leaf without unwind data: its return address is on top.
      context.Rip = *reinterpret_cast<DWORD64*>(context.Rsp);
      context.Rsp += 8;
      continue;
    }
    void* handler_data = nullptr;
    DWORD64 frame_base = 0;
    RtlVirtualUnwind(UNW_FLAG_NHANDLER, g_modules[m].base, context.Rip,
                     const_cast<RUNTIME_FUNCTION*>(function), &context, &handler_data, &frame_base,
                     nullptr);
  }
  return frames;
}

void TakeSample(HANDLE thread, const char* step) {
  if (!thread || g_sample_count.load() >= kMaxSamples) return;
  CONTEXT context = {};
  context.ContextFlags = CONTEXT_FULL;
  if (SuspendThread(thread) == static_cast<DWORD>(-1)) return;
  if (GetThreadContext(thread, &context)) {
    Sample& sample = g_samples[g_sample_count.load()];
    sample.step = step;
    sample.ui = thread == g_ui_thread;
    sample.part = g_part.load();
    sample.frames = WalkFrames(context, sample.module, sample.offset, kMaxFrames);
    g_sample_count.fetch_add(1);
  }
  ResumeThread(thread);
}

// Reads the loaded modules' ranges and unwind tables, once.
void ReadModules() {
  if (g_module_count) return;
  HMODULE modules[kMaxModules];
  DWORD bytes = 0;
  EnumProcessModules(GetCurrentProcess(), modules, sizeof(modules), &bytes);
  for (size_t i = 0; i < bytes / sizeof(HMODULE) && g_module_count < kMaxModules; ++i) {
    MODULEINFO info = {};
    if (!GetModuleInformation(GetCurrentProcess(), modules[i], &info, sizeof(info))) continue;
    SampledModule& module = g_modules[g_module_count];
    module.base = reinterpret_cast<uintptr_t>(info.lpBaseOfDll);
    module.end = module.base + info.SizeOfImage;
    char path[MAX_PATH] = {};
    GetModuleFileNameA(modules[i], path, MAX_PATH);
    const char* slash = std::strrchr(path, '\\');
    std::snprintf(module.name, sizeof(module.name), "%s", slash ? slash + 1 : path);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module.base);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(module.base + dos->e_lfanew);
    const IMAGE_DATA_DIRECTORY& pdata =
        nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXCEPTION];
    module.functions = reinterpret_cast<const RUNTIME_FUNCTION*>(module.base + pdata.VirtualAddress);
    module.count = pdata.VirtualAddress ? pdata.Size / sizeof(RUNTIME_FUNCTION) : 0;
    ++g_module_count;
  }
}

void StartSampler(const std::function<void(const std::function<void()>&)>& run_on_ui) {
  const char* samples = std::getenv("IXO_BENCH_SAMPLES");
  if (!samples || !*samples) return;
  ReadModules();
  g_samples = static_cast<Sample*>(std::malloc(sizeof(Sample) * kMaxSamples));
  DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &g_main_thread, 0,
                  FALSE, DUPLICATE_SAME_ACCESS);
  run_on_ui([] {
    DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &g_ui_thread, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
  });
  g_sampling = true;
  g_sampler = CreateThread(
      nullptr, 0,
      [](void*) -> DWORD {
        timeBeginPeriod(1);
        while (g_sampling.load() && g_sample_count.load() < kMaxSamples) {
          Sleep(1);
          const char* step = g_step.load();
          TakeSample(g_main_thread, step);
          TakeSample(g_ui_thread, step);
        }
        return 0;
      },
      nullptr, 0, nullptr);
}

void StopSampler() {
  if (!g_sampler) return;
  g_sampling = false;
  WaitForSingleObject(g_sampler, INFINITE);
  FILE* out = std::fopen(std::getenv("IXO_BENCH_SAMPLES"), "w");
  if (!out) return;
  for (size_t i = 0; i < g_sample_count.load(); ++i) {
    const Sample& sample = g_samples[i];
    std::fprintf(out, "%d:%s%s", sample.part, sample.ui ? "ui/" : "", sample.step);
    for (size_t f = 0; f < sample.frames; ++f) {
      std::fprintf(out, "\t%s!%x", g_modules[sample.module[f]].name, sample.offset[f]);
    }
    std::fprintf(out, "\n");
  }
  std::fclose(out);
}

// The heap-site report. Each allocation's stack (a few frames, the
// allocator's and the standard library's included; tools/heap_report.py
// leaves those out) is one site with its live bytes and blocks. The table
// is copied whenever the live heap passes its highest copy by kSiteStep,
// so the copy at a peak is at most that far below it, and once after the
// landing, when the highest copy so far is kept as the landing's peak. Sites and copies live in memory taken before, so
// nothing here allocates; one lock keeps the bench's threads apart.
constexpr size_t kSiteFrames = 14, kMaxSites = size_t{1} << 16;
constexpr int64_t kSiteStep = 2 << 20;
// Blocks from before the report started (their releases count there), and
// stacks that found the table full.
constexpr uint32_t kEarlierSite = 0, kOtherSite = 1;
struct HeapSite {
  uint64_t hash = 0;
  uint16_t frames = 0;
  bool used = false;
  uint16_t module[kSiteFrames];
  uint32_t offset[kSiteFrames];
  int64_t bytes = 0, blocks = 0;
};
struct SiteCounts {
  int64_t bytes = 0, blocks = 0;
};
struct HeapSiteTable {
  HeapSite sites[kMaxSites];
  SiteCounts at_peak[kMaxSites];
  SiteCounts landing_peak[kMaxSites];
  SiteCounts after_landing[kMaxSites];
  size_t used = 2;
  int64_t live = 0, copied_at = 0, landing_peak_live = 0, after_live = 0;
};
HeapSiteTable* g_site_table = nullptr;
SRWLOCK g_site_lock = SRWLOCK_INIT;

void CopySites(SiteCounts* to) {
  for (size_t i = 0; i < kMaxSites; ++i) {
    to[i] = {g_site_table->sites[i].bytes, g_site_table->sites[i].blocks};
  }
}

uint32_t FindSite(uint64_t hash, uint16_t frames, const uint16_t* module, const uint32_t* offset) {
  HeapSiteTable& table = *g_site_table;
  for (size_t i = hash & (kMaxSites - 1);; i = (i + 1) & (kMaxSites - 1)) {
    if (i <= kOtherSite) continue;
    HeapSite& site = table.sites[i];
    if (!site.used) {
      if (table.used >= kMaxSites * 3 / 4) return kOtherSite;
      site.used = true;
      site.hash = hash;
      site.frames = frames;
      std::memcpy(site.module, module, frames * sizeof(*module));
      std::memcpy(site.offset, offset, frames * sizeof(*offset));
      ++table.used;
      return static_cast<uint32_t>(i);
    }
    if (site.hash == hash && site.frames == frames &&
        !std::memcmp(site.module, module, frames * sizeof(*module)) &&
        !std::memcmp(site.offset, offset, frames * sizeof(*offset))) {
      return static_cast<uint32_t>(i);
    }
  }
}

uint32_t NoteAllocation(size_t size) {
  CONTEXT context = {};
  RtlCaptureContext(&context);
  uint16_t module[kSiteFrames];
  uint32_t offset[kSiteFrames];
  const uint16_t frames = WalkFrames(context, module, offset, kSiteFrames);
  uint64_t hash = 1469598103934665603ull;
  for (uint16_t f = 0; f < frames; ++f) {
    hash = (hash ^ ((uint64_t{module[f]} << 32) | offset[f])) * 1099511628211ull;
  }
  AcquireSRWLockExclusive(&g_site_lock);
  const uint32_t id = FindSite(hash, frames, module, offset);
  HeapSite& site = g_site_table->sites[id];
  site.bytes += static_cast<int64_t>(size);
  ++site.blocks;
  g_site_table->live += static_cast<int64_t>(size);
  if (g_site_table->live >= g_site_table->copied_at + kSiteStep) {
    CopySites(g_site_table->at_peak);
    g_site_table->copied_at = g_site_table->live;
  }
  ReleaseSRWLockExclusive(&g_site_lock);
  return id;
}

void NoteRelease(uint32_t id, size_t size) {
  AcquireSRWLockExclusive(&g_site_lock);
  g_site_table->sites[id].bytes -= static_cast<int64_t>(size);
  --g_site_table->sites[id].blocks;
  g_site_table->live -= static_cast<int64_t>(size);
  ReleaseSRWLockExclusive(&g_site_lock);
}

// Starts the report when IXO_BENCH_HEAP names its file; the live heap from
// here on counts.
void StartHeapSites() {
  const char* path = std::getenv("IXO_BENCH_HEAP");
  if (!path || !*path) return;
  ReadModules();
  g_site_table = new (std::malloc(sizeof(HeapSiteTable))) HeapSiteTable;
  g_heap_sites = true;
}

void CopyHeapSitesAfterLanding() {
  if (!g_site_table) return;
  AcquireSRWLockExclusive(&g_site_lock);
  CopySites(g_site_table->after_landing);
  g_site_table->after_live = g_site_table->live;
  std::memcpy(g_site_table->landing_peak, g_site_table->at_peak, sizeof(g_site_table->at_peak));
  g_site_table->landing_peak_live = g_site_table->copied_at;
  ReleaseSRWLockExclusive(&g_site_lock);
}

// Writes the copies: a line per site with bytes and blocks at the landing's
// peak, after the landing and at the run's peak, then its frames as
// module!offset.
void WriteHeapSites() {
  if (!g_site_table) return;
  g_heap_sites = false;
  FILE* out = std::fopen(std::getenv("IXO_BENCH_HEAP"), "w");
  if (!out) return;
  const HeapSiteTable& table = *g_site_table;
  std::fprintf(out, "# peak %lld after %lld run %lld\n",
               static_cast<long long>(table.landing_peak_live),
               static_cast<long long>(table.after_live), static_cast<long long>(table.copied_at));
  for (size_t i = 0; i < kMaxSites; ++i) {
    const SiteCounts copies[] = {table.landing_peak[i], table.after_landing[i], table.at_peak[i]};
    if (!copies[0].bytes && !copies[1].bytes && !copies[2].bytes) continue;
    for (const SiteCounts& counts : copies) {
      std::fprintf(out, "%lld\t%lld\t", static_cast<long long>(counts.bytes),
                   static_cast<long long>(counts.blocks));
    }
    if (i == kEarlierSite) std::fprintf(out, "(earlier)");
    if (i == kOtherSite) std::fprintf(out, "(other)");
    const HeapSite& site = table.sites[i];
    for (uint16_t f = 0; f < site.frames; ++f) {
      std::fprintf(out, "%s%s!%x", f ? "\t" : "", g_modules[site.module[f]].name, site.offset[f]);
    }
    std::fprintf(out, "\n");
  }
  std::fclose(out);
}

using namespace ixo_client;
using namespace ixo_client::sync;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Time and peak live heap of each step the engine asks of the kind, and of
// the table file's loads and saves. Steps do not nest, except the
// database batches inside a landing (the access counts those).
struct Phase {
  double ms = 0;
  int64_t peak = 0;  // above the live heap at the phase's start
  int calls = 0;
};
std::map<std::string, Phase> g_phases;
int64_t g_overall_peak = 0;

class Timed {
 public:
  explicit Timed(const char* name) : phase_(g_phases[name]), start_(Clock::now()) {
    Note();
    outer_ = g_step.exchange(name);
    base_ = g_live.load();
    g_peak.store(base_);
  }
  ~Timed() {
    const int64_t peak = g_peak.load();
    Note();
    g_step.store(outer_);
    phase_.peak = std::max(phase_.peak, peak - base_);
    phase_.ms += MsSince(start_);
    ++phase_.calls;
  }

 private:
  // Keeps the overall peak and the step it was reached in.
 public:
  static void Note() {
    const int64_t peak = g_peak.load();
    if (peak > g_overall_peak) {
      g_overall_peak = peak;
      g_overall_step = g_peak_step.load();
    }
  }
  static inline const char* g_overall_step = "engine";

 private:
  Phase& phase_;
  Clock::time_point start_;
  const char* outer_ = nullptr;
  int64_t base_ = 0;
};

// The transport's exchanges with the server (the answer's bytes read,
// not yet decoded).
class TimedTransport final : public SyncCommandTransport {
 public:
  using SyncCommandTransport::SyncCommandTransport;
  SyncExchangeResult Send(const std::string& client_id, std::string_view body,
                          int32_t* http_status, std::string* response,
                          std::optional<int64_t>* server_date_ms) override {
    Timed timed("transport exchange");
    return SyncCommandTransport::Send(client_id, body, http_status, response, server_date_ms);
  }
};

class TimedTableFile final : public OwnedTableFile {
 public:
  using OwnedTableFile::OwnedTableFile;
  OwnedTable Load(bool had_records, bool* table_lost) override {
    Timed timed("table load");
    return OwnedTableFile::Load(had_records, table_lost);
  }
  bool Save(const OwnedTable& table) override {
    Timed timed("table save");
    return OwnedTableFile::Save(table);
  }
};

// The bookmark kind with each step timed.
class TimedKind final : public OwnedKindAdapter {
 public:
  TimedKind(OwnedKindAdapter* kind, std::wstring table_path)
      : kind_(kind), file_(std::move(table_path)) {}
  const char* Name() const override { return kind_->Name(); }
  const char* EntityTag() const override { return kind_->EntityTag(); }
  int32_t KindIndex() const override { return kind_->KindIndex(); }
  OwnedTableFile& TableFile() override { return file_; }
  bool ReapsOrphans() const override { return kind_->ReapsOrphans(); }
  bool AlwaysPlan() const override { return kind_->AlwaysPlan(); }
  std::optional<std::string> TableKeyOf(const EntityPayload& payload) const override {
    return kind_->TableKeyOf(payload);
  }
  std::string EntityKey(const std::string& key) const override { return kind_->EntityKey(key); }
  std::vector<std::string> OwnerCandidates(const std::string& payload) const override {
    return kind_->OwnerCandidates(payload);
  }
  bool RewritesReconciled() const override { return kind_->RewritesReconciled(); }
  std::map<std::string, std::string> RewriteReconciled(const std::map<std::string, std::string>& r,
                                                       int64_t stamp,
                                                       const OwnedOwnerMaps& owners) override {
    return kind_->RewriteReconciled(r, stamp, owners);
  }
  bool RefreshLocal() override {
    Timed timed("refresh local");
    return kind_->RefreshLocal();
  }
  uint64_t LocalRevision() const override { return kind_->LocalRevision(); }
  std::set<std::string> KnownIds() override {
    Timed timed("known ids");
    return kind_->KnownIds();
  }
  OwnedActionGroups ScanLocal(const OwnedTable& table, const OwnedOwnerMaps& owners, int64_t now,
                              int64_t seen, int64_t offset) override {
    Timed timed("scan local");
    return kind_->ScanLocal(table, owners, now, seen, offset);
  }
  bool ReconcileLocal(const OwnedTable& table, const OwnedOwnerMaps& owners, int64_t stamp,
                      OwnedRowSet& rows) override {
    Timed timed("reconcile local");
    return kind_->ReconcileLocal(table, owners, stamp, rows);
  }
  OwnedParkedAdoption AdoptParked(const std::map<std::string, ParkedOwnedItem>& parked,
                                  const OwnedOwnerMaps& owners, int64_t offset) override {
    Timed timed("adopt parked");
    return kind_->AdoptParked(parked, owners, offset);
  }
  OwnedPlanOutput Plan(const OwnedPlanInput& input) override {
    Timed timed("plan");
    return kind_->Plan(input);
  }
  OwnedLandingOutcome Land(const OwnedLandingInput& input) override {
    Timed timed("land (database batches included)");
    return kind_->Land(input);
  }
  std::set<std::string> BindAssignedIds(const std::map<std::string, std::string>& a) override {
    Timed timed("bind ids");
    return kind_->BindAssignedIds(a);
  }
  bool ReassignOwners(const std::set<std::string>& keys, const OwnedOwnerMaps& owners,
                      OwnedOwnerReassignment& result) override {
    return kind_->ReassignOwners(keys, owners, result);
  }
  bool CanCommit() override { return kind_->CanCommit(); }
  void ClearPendingEdits(const std::set<std::string>& keys) override {
    kind_->ClearPendingEdits(keys);
  }
  bool NotesInSync() const override { return kind_->NotesInSync(); }
  void NoteInSync(const std::set<std::string>& keys) override { kind_->NoteInSync(keys); }
  void HardDelete(const std::set<std::string>& keys) override { kind_->HardDelete(keys); }
  int32_t PurgeSoftDeleted(int64_t cutoff) override { return kind_->PurgeSoftDeleted(cutoff); }
  void ExpectArrivals(size_t count) override { kind_->ExpectArrivals(count); }
  void HoldLocalWrites(bool hold) override { kind_->HoldLocalWrites(hold); }
  // The commit of the batches a landing held back is the landing's.
  bool CommitLocalWrites() override {
    Timed timed("land (database batches included)");
    return kind_->CommitLocalWrites();
  }

 private:
  OwnedKindAdapter* kind_;
  TimedTableFile file_;
};

// Prints the phases since the last call and starts them again.
void PrintPhases(const char* when, double total_ms, double apply_ms) {
  double counted = 0;
  std::printf("  %s, by step (ms, calls, peak live heap above the step's start):\n", when);
  for (const auto& [name, phase] : g_phases) {
    if (phase.calls == 0) continue;
    counted += phase.ms;
    std::printf("    %-36s %8.0f ms %5d  +%.1f MB\n", name.c_str(), phase.ms, phase.calls,
                phase.peak / 1048576.0);
  }
  std::printf("    %-36s %8.0f ms\n", "  of the landing: database batches", apply_ms);
  std::printf("    %-36s %8.0f ms\n", "engine (routing, tables, commits)", total_ms - counted);
  Timed::Note();
  std::printf("    peak so far reached in: %s\n", Timed::g_overall_step);
  g_phases.clear();
}

std::string Sealed(const std::string& id, const std::string& parent, bool folder,
                   const std::string& rank, int64_t stamp, const std::string& title = "") {
  BookmarkEntity entity;
  entity.id = id;
  entity.spaceUuid = StampedText(kSyncDefaultSpaceId, stamp);
  entity.parentId = StampedText(parent, stamp);
  entity.rank = StampedText(rank, stamp);
  entity.isFolder = folder;
  entity.title =
      StampedText(title.empty() ? (folder ? "Folder " : "Page ") + id.substr(0, 8) : title, stamp);
  entity.url = StampedText(folder ? "" : "https://example.com/" + id, stamp);
  entity.secondaryUrl = StampedText("", stamp);
  entity.secondaryTitle = StampedText("", stamp);
  entity.createdAtMs = stamp;
  return *SealEntityPayload(MakeBookmarkPayload(entity), kBookmarkKindKey);
}

// One entity of a put-many body.
std::string PutEntry(const std::string& id, const std::string& sealed) {
  return "{\"tag\":\"" + ClientTagHash("ixo-bookmark:" + id) + "\",\"sealedPayload\":\"" +
         Base64Encode(sealed) + "\"}";
}

// Evenly spread rank keys of three digits, in order of `index`.
std::string RankOf(int index) {
  static const char kDigits[] = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string key;
  for (int div : {3600, 60, 1}) key.push_back(kDigits[(index / div) % 60]);
  return key;
}

// The device's rows as its access caches them, without a copy: a copy of
// every row would weigh in the peaks measured here.
const std::vector<LocalBookmark>& CachedRowsOf(BookmarkDevice& b) {
  static const std::vector<LocalBookmark> kNone;
  const std::vector<LocalBookmark>* rows =
      b.access->ReadAll(nullptr) ? b.access->LentRows() : nullptr;
  return rows ? *rows : kNone;
}

int ServerPage(const std::string& url, int count, int page_size) {
  ixo_sync_test::SyncTestServer& server = ixo_sync_test::SyncTestServer::Get();
  if (!server.ok()) return 2;
  server.Reset();
  server.Control("POST", "/control/tokens", "sync-test-token");
  const int64_t stamp = BookmarkTestNowMs();
  std::string body = "[";
  size_t page_bytes = 0;
  int made = 0;
  int folders = 0;
  auto put = [&](const std::string& id, const std::string& parent, bool folder,
                 const std::string& rank) {
    const std::string sealed = Sealed(id, parent, folder, rank, stamp);
    page_bytes += sealed.size() + 120;  // with the entity's own fields
    if (body.size() > 1) body += ",";
    body += PutEntry(id, sealed);
    ++made;
  };
  struct Placed {
    std::string id, parent, rank;
  };
  std::vector<Placed> pages;  // the bookmarks that are not folders, for the changed rounds
  while (made < count) {
    const std::string folder = GenerateRandomUuid();
    put(folder, "", true, RankOf(++folders));
    for (int i = 0; i < 99 && made < count; ++i) {
      pages.push_back({GenerateRandomUuid(), folder, RankOf(i + 1)});
      put(pages.back().id, folder, false, pages.back().rank);
    }
  }
  body += "]";
  server.Control("POST", "/control/put-many", body);
  body.clear();
  body.shrink_to_fit();
  server.Control("POST", "/control/page-size",
                 std::to_string(page_size > 0 ? page_size : count + 10));

  BookmarkDevice b(url, "bench-b");
  // The same engine as the device's, its kind timed.
  TimedKind timed_kind(b.kind.get(), b.dir.Child(L"bookmarks-cursors.json"));
  TimedTransport timed_transport(url, [] { return std::string("sync-test-token"); }, nullptr);
  SyncCommandClient timed_client(&timed_transport, [] { return std::string("bench-b"); });
  {
    b.engine.reset();
    SyncEngineConfig config = ixo_sync_test::OpenDeviceConfig(b.dir, &timed_client, &b.key,
                                                              {&b.marker, &b.state, &b.stamps});
    config.nowMs = [] { return BookmarkTestNowMs(); };
    config.spaceAccess = &b.spaces;
    config.spaceStore = &b.ledger;
    config.newUuid = [] { return GenerateRandomUuid(); };
    config.kinds = {&timed_kind};
    b.engine = std::make_unique<IxoSyncEngine>(std::move(config));
  }
  const int64_t live_before = g_live.load();
  g_peak.store(live_before);
  g_overall_peak = live_before;
  StartSampler([&](const std::function<void()>& work) { b.OnUi(work); });
  StartHeapSites();
  auto start = Clock::now();
  int rounds = 0;
  for (; rounds < 4 && CachedRowsOf(b).size() < static_cast<size_t>(count); ++rounds) {
    b.engine->RunFullRound();
  }
  const double landing_ms = MsSince(start);
  CopyHeapSitesAfterLanding();
  Timed::Note();
  const int64_t landing_peak = g_overall_peak;
  PrintPhases("first landing", landing_ms, b.access->apply_ms);
  b.access->apply_ms = 0;
  const size_t landed = CachedRowsOf(b).size();
  std::printf("first landing: %d bookmarks (%.1f MB) in pages of %d landed in %.0f ms over %d "
              "round(s); %zu rows; peak live heap +%.1f MB (%.1f times the bookmarks' bytes)\n",
              count, page_bytes / 1048576.0, page_size > 0 ? page_size : count + 10, landing_ms,
              rounds, landed, (landing_peak - live_before) / 1048576.0,
              static_cast<double>(landing_peak - live_before) / page_bytes);
  std::printf("live after landing +%.1f MB\n", (g_live.load() - live_before) / 1048576.0);
  double idle_ms = 0;
  g_part = 1;
  for (int round = 0; round < 3; ++round) {
    start = Clock::now();
    b.engine->RunLocalChangeRound();
    idle_ms += MsSince(start);
    std::printf("idle round %d: %.0f ms, %d committed\n", round + 1, MsSince(start),
                b.Counters().upsertsCommitted);
  }
  PrintPhases("idle rounds", idle_ms, b.access->apply_ms);
  b.access->apply_ms = 0;

  // 1% renamed here, then committed.
  const size_t step = 100;
  size_t renamed = 0;
  std::map<std::string, std::string> guid_of;  // sync id to the local row's guid
  for (const LocalBookmark& row : CachedRowsOf(b)) {
    if (row.syncId) guid_of[*row.syncId] = row.guid;
  }
  b.OnUi([&] {
    b.clock->now = BookmarkTestNowMs();
    for (size_t i = 0; i < pages.size(); i += step) {
      ItemEdit edit;
      edit.title = "Renamed here " + std::to_string(i);
      if (b.store->EditItem(guid_of[pages[i].id], edit)) ++renamed;
    }
  });
  guid_of.clear();
  g_part = 2;
  start = Clock::now();
  int committed = 0;
  rounds = 0;
  for (; rounds < 20 && committed < static_cast<int>(renamed); ++rounds) {
    b.engine->RunLocalChangeRound();
    committed += b.Counters().upsertsCommitted;
  }
  const double here_ms = MsSince(start);
  std::printf("1%% changed here: %zu renamed, %d committed in %.0f ms over %d round(s)\n", renamed,
              committed, here_ms, rounds);
  PrintPhases("1% changed here", here_ms, b.access->apply_ms);
  b.access->apply_ms = 0;

  // 1% renamed by another client, then pulled.
  const int64_t later = BookmarkTestNowMs() + 1000;
  body = "[";
  size_t sent = 0;
  for (size_t i = step / 2; i < pages.size(); i += step, ++sent) {
    const Placed& page = pages[i];
    if (body.size() > 1) body += ",";
    // Same fields as stored, the title newer.
    const std::string sealed =
        Sealed(page.id, page.parent, false, page.rank, later, "Renamed there " + std::to_string(i));
    body += PutEntry(page.id, sealed);
  }
  body += "]";
  server.Control("POST", "/control/put-many", body);
  body.clear();
  g_part = 3;
  start = Clock::now();
  b.engine->RunFullRound();
  const double pull_ms = MsSince(start);
  size_t arrived = 0;
  for (const LocalBookmark& row : CachedRowsOf(b)) {
    arrived += row.title.view().starts_with("Renamed there ");
  }
  std::printf("1%% changed there: %zu sent, %zu landed in %.0f ms\n", sent, arrived, pull_ms);
  PrintPhases("1% changed there", pull_ms, b.access->apply_ms);
  StopSampler();
  WriteHeapSites();
  Timed::Note();
  std::printf("peak live heap over the whole run +%.1f MB (%.1f times the bookmarks' bytes)\n",
              (g_overall_peak - live_before) / 1048576.0,
              static_cast<double>(g_overall_peak - live_before) / page_bytes);
  // What the copies of every bookmark that stay between rounds weigh, each
  // measured as the live heap a fresh copy of it takes.
  auto weigh = [&](const char* what, const std::function<void()>& copy) {
    const int64_t before = g_live.load();
    copy();
    std::printf("  held between rounds: %-40s %7.1f MB (%.1f times the bookmarks' bytes)\n", what,
                (g_live.load() - before) / 1048576.0,
                static_cast<double>(g_live.load() - before) / page_bytes);
  };
  // The kind works on the access's cached rows rather than a copy.
  std::printf("  held between rounds: the kind's rows %s\n",
              &b.kind->local_rows() == b.access->LentRows() ? "are the access's cached rows"
                                                             : "are a copy of their own");
  {
    std::vector<LocalBookmark> rows;
    weigh("the bookmark access's cached rows", [&] { (void)b.access->CachedRows(&rows); });
  }
  {
    OwnedTable table;
    bool lost = false;
    weigh("the kind's sync table", [&] { table = b.table_file.Load(true, &lost); });
    size_t payload_bytes = 0;
    size_t shared = 0;
    for (const auto& [key, row] : table.rows) {
      payload_bytes += (row.reconciled ? row.reconciled->size() : 0) +
                       (row.server && !row.server.SharesWith(row.reconciled) ? row.server->size() : 0);
      shared += row.server.SharesWith(row.reconciled);
    }
    std::printf("    of which payload bytes %.1f MB (%zu of %zu rows keep one payload for both)\n",
                payload_bytes / 1048576.0, shared, table.rows.size());
  }
  b.OnUi([&] {
    LocalStore::ItemMap items;
    weigh("the store's rows", [&] { items = b.store->items(); });
  });
  return landed == static_cast<size_t>(count) && committed >= static_cast<int>(renamed) &&
                 arrived == sent
             ? 0
             : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  CountSqliteHeap();
  if (argc < 2) {
    std::printf("usage: ixo_sync_bookmark_bench http://127.0.0.1:PORT [folders | server:N [page size]]\n");
    return 2;
  }
  if (argc > 2 && std::string(argv[2]).rfind("server:", 0) == 0) {
    return ServerPage(argv[1], std::atoi(argv[2] + 7), argc > 3 ? std::atoi(argv[3]) : 0);
  }
  const int kFolders = argc > 2 ? std::atoi(argv[2]) : 100;
  constexpr int kPerFolder = 99;
  BookmarkDevice a(argv[1], "bench-a");
  a.OnUi([&] {
    a.clock->now = BookmarkTestNowMs();
    for (int f = 0; f < kFolders; ++f) {
      const std::string folder = NewUuidString();
      a.store->AddFolder("Default", kSyncDefaultSpaceId, std::nullopt, std::nullopt,
                         "Folder " + std::to_string(f), folder, 0);
      for (int i = 0; i < kPerFolder; ++i) {
        BookmarkAddRequest request;
        request.profileId = "Default";
        request.spaceId = kSyncDefaultSpaceId;
        request.parentGuid = folder;
        request.guid = NewUuidString();
        request.title = "Page " + std::to_string(i);
        request.url = "https://example.com/" + std::to_string(f) + "/" + std::to_string(i);
        a.store->AddBookmark(request);
      }
    }
  });
  const size_t total = a.Rows().size();
  const auto send_start = Clock::now();
  a.engine->RunFullRound();
  for (int round = 0; round < 60; ++round) {
    a.engine->RunLocalChangeRound();
    if (a.Counters().upsertsCommitted == 0) break;
  }
  std::printf("device A sent %zu bookmarks in %.0f ms\n", total, MsSince(send_start));

  BookmarkDevice b(argv[1], "bench-b");
  const auto start = Clock::now();
  int rounds = 0;
  for (; rounds < 8 && b.Rows().size() < total; ++rounds) b.engine->RunFullRound();
  const double ms = MsSince(start);
  std::printf("first pull of %zu bookmarks landed in %.0f ms over %d round(s); %zu rows on B\n",
              total, ms, rounds, b.Rows().size());
  std::printf("  of which %.0f ms in landing batches (database writes and cache rebuilds)\n",
              b.access->apply_ms);
  for (int round = 0; round < 3; ++round) {
    const auto idle_start = Clock::now();
    b.engine->RunLocalChangeRound();
    std::printf("idle round %d on B: %.0f ms, %d committed\n", round + 1, MsSince(idle_start),
                b.Counters().upsertsCommitted);
  }
  return b.Rows().size() == total ? 0 : 1;
}
