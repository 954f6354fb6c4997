// Benchmark of the engine's owned-kind passes against a running sync server
// (the tests' own): a second device's rounds that pull and land 10,000
// items, with the peak of live heap memory they take, and rounds with one
// local change committed, timed as engine time (without the server's
// answers) over a table of 100 and of 10,000 items. The kind is the tests'
// in-memory tree. Prints the figures (medians, milliseconds and MB), the
// pages the pull took, and the table file's read and write split into the
// text and the file.
// Usage: ixo_sync_owned_bench http://127.0.0.1:PORT [token]
// The server decides how many entities a page holds (the client asks for no
// size); the tests' server takes it from POST /control/page-size.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "ixo_sync_command_transport.h"
#include "ixo_sync_engine.h"
#include "ixo_sync_marker_file.h"
#include "ixo_sync_sidecar_file.h"
#include "ixo_sync_state_file.h"
#include "ixo_sync_memory_kind.h"
#include "ixo_sync_owned_table.h"
#include "ixo_sync_test_space_access.h"

namespace {

// Live heap bytes and their peak, counted by the global allocator below.
std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};

void* Allocate(size_t size) {
  void* block = std::malloc(size + 16);
  if (!block) throw std::bad_alloc();
  *static_cast<size_t*>(block) = size;
  const int64_t live = g_live.fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size);
  int64_t peak = g_peak.load();
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return static_cast<char*>(block) + 16;
}

void Release(void* pointer) {
  if (!pointer) return;
  void* block = static_cast<char*>(pointer) - 16;
  g_live.fetch_sub(static_cast<int64_t>(*static_cast<size_t*>(block)));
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

using namespace ixo_client;
using namespace ixo_client::sync;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class TimedTransport final : public SyncCommandTransport {
 public:
  using SyncCommandTransport::SyncCommandTransport;
  SyncExchangeResult Send(const std::string& client_id, std::string_view body,
                          int32_t* http_status, std::string* response,
                          std::optional<int64_t>* server_date_ms) override {
    const auto start = Clock::now();
    const SyncExchangeResult result =
        SyncCommandTransport::Send(client_id, body, http_status, response, server_date_ms);
    waited_ms += MsSince(start);
    return result;
  }
  double waited_ms = 0;
};

class BenchKey final : public SyncKeySource {
 public:
  bool Load(std::vector<uint8_t>& key) override {
    key.assign(32, 0x5d);
    return true;
  }
};

int64_t WallMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// One device's files in a fresh folder under the temporary folder.
struct BenchDevice {
  BenchDevice(const std::string& url, const std::string& token, const std::string& name)
      : dir(MakeDir(name)),
        transport(url, [token] { return token; }, nullptr),
        client(&transport, [name] { return name; }),
        marker(dir + L"\\marker.json"),
        state(dir + L"\\state.json"),
        stamps(dir + L"\\stamps.json"),
        kind(dir + L"\\bookmarks-cursors.json") {
    ledger.table.spaceSectionEnabled = true;
    SyncEngineConfig config;
    config.transport = &client;
    config.keySource = &key;
    config.markerStore = &marker;
    config.stateStore = &state;
    config.stampFile = &stamps;
    config.nowMs = WallMs;
    config.clientVersion = "windows/bench";
    config.spaceAccess = &spaces;
    config.spaceStore = &ledger;
    config.kinds = {&kind};
    engine = std::make_unique<IxoSyncEngine>(std::move(config));
  }
  ~BenchDevice() {
    engine.reset();
    for (const wchar_t* file :
         {L"\\marker.json", L"\\state.json", L"\\stamps.json", L"\\bookmarks-cursors.json"}) {
      DeleteFileW((dir + file).c_str());
    }
    RemoveDirectoryW(dir.c_str());
  }
  static std::wstring MakeDir(const std::string& name) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    const std::wstring dir = std::wstring(temp) + L"ixo-owned-bench-" +
                             std::wstring(name.begin(), name.end()) + L"-" +
                             std::to_wstring(GetTickCount64());
    CreateDirectoryW(dir.c_str(), nullptr);
    return dir;
  }
  // Engine time of one round: the round less the server's answers.
  double EngineMsOf(void (IxoSyncEngine::*round)()) {
    transport.waited_ms = 0;
    const auto start = Clock::now();
    (engine.get()->*round)();
    return MsSince(start) - transport.waited_ms;
  }

  std::wstring dir;
  TimedTransport transport;
  SyncCommandClient client;
  BenchKey key;
  SyncMarkerFile marker;
  SyncStateFile state;
  IxoSyncSidecarFile stamps;
  ixo_sync_test::MirroredSpaceLedger ledger;
  ixo_sync_test::TableSpaceAccess spaces;
  MemoryKind kind;
  std::unique_ptr<IxoSyncEngine> engine;
};

std::string Id(int i) { return "item" + std::to_string(100000 + i); }

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Rounds with one changed item on a device holding `count` synced items.
double OneChangeRoundMs(BenchDevice& device, int count) {
  std::vector<double> times;
  for (int run = 0; run < 15; ++run) {
    device.kind.items[Id(run % count)].title = "Changed " + std::to_string(run);
    times.push_back(device.EngineMsOf(&IxoSyncEngine::RunLocalChangeRound));
    const auto& stats = device.engine->kind_statistics();
    if (!stats.count("bookmarks") || stats.at("bookmarks").upsertsCommitted != 1) {
      std::printf("  (a round did not commit its one change)\n");
    }
  }
  return Median(times);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::printf("usage: ixo_sync_owned_bench http://127.0.0.1:PORT [token]\n");
    return 2;
  }
  const std::string url = argv[1];
  const std::string token = argc > 2 ? argv[2] : "sync-test-token";
  constexpr int kItems = 10000;

  BenchDevice small(url, token, "small");
  for (int i = 0; i < 100; ++i) small.kind.items[Id(i)] = {"", "Item " + std::to_string(i)};
  small.engine->RunFullRound();
  small.engine->RunLocalChangeRound();
  std::printf("one local change, 100 items: %.3f ms of engine time\n", OneChangeRoundMs(small, 100));

  // The first device uploads 10,000 items, 250 a round.
  BenchDevice a(url, token, "a");
  for (int i = 0; i < kItems; ++i) a.kind.items[Id(i)] = {"", "Item " + std::to_string(i)};
  a.engine->RunFullRound();
  for (int round = 0; round < kItems / 250 + 2; ++round) a.engine->RunLocalChangeRound();

  // The second device pulls and lands them (64 pages a round).
  BenchDevice b(url, token, "b");
  const int64_t live_before = g_live.load();
  g_peak.store(live_before);
  const auto start = Clock::now();
  double engine_ms = 0;
  int rounds = 0;
  int pages = 0;
  for (; rounds < 4 && b.kind.items.size() < static_cast<size_t>(kItems) + 100; ++rounds) {
    engine_ms += b.EngineMsOf(&IxoSyncEngine::RunFullRound);
    pages += b.engine->last_round().pages;
  }
  const double total_ms = MsSince(start);
  std::printf(
      "pull and land %zu items in %d rounds, %d pages: %.1f ms in all, %.1f ms of engine time; "
      "peak live heap +%.1f MB (%.1f MB held after)\n",
      b.kind.items.size(), rounds, pages, total_ms, engine_ms, (g_peak.load() - live_before) / 1048576.0,
      (g_live.load() - live_before) / 1048576.0);
  std::printf("one local change, %d items: %.3f ms of engine time\n", kItems,
              OneChangeRoundMs(b, kItems));
  // Its parts: the table file read and written once, the kind's scan.
  bool lost = false;
  OwnedTable table;
  auto t0 = Clock::now();
  table = b.kind.TableFile().Load(true, &lost);
  const double load_ms = MsSince(t0);
  t0 = Clock::now();
  (void)b.kind.TableFile().Save(table);
  const double save_ms = MsSince(t0);
  t0 = Clock::now();
  (void)b.kind.ScanLocal(table, {}, WallMs(), 0, 0);
  const double scan_ms = MsSince(t0);
  t0 = Clock::now();
  OwnedTable copy = table;
  const double copy_ms = MsSince(t0);
  t0 = Clock::now();
  const std::string text = OwnedTableText(table);
  const double text_ms = MsSince(t0);
  t0 = Clock::now();
  int format = 0;
  OwnedTable parsed;
  (void)ParseOwnedTableText(text, &format, &parsed);
  const double parse_ms = MsSince(t0);
  std::printf("  of which: table read %.1f ms, table write %.1f ms, kind's scan %.1f ms, "
              "table copy %.1f ms (%zu rows)\n",
              load_ms, save_ms, scan_ms, copy_ms, copy.rows.size());
  std::printf("  the table's text: %zu bytes, made in %.1f ms, parsed in %.1f ms (the rest of "
              "the read and the write is the file)\n",
              text.size(), text_ms, parse_ms);
  return 0;
}
