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
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "ixo_sync_bookmark_kind_device.h"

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

std::string Sealed(const std::string& id, const std::string& parent, bool folder,
                   const std::string& rank, int64_t stamp) {
  BookmarkEntity entity;
  entity.id = id;
  entity.spaceUuid = StampedText(kSyncDefaultSpaceId, stamp);
  entity.parentId = StampedText(parent, stamp);
  entity.rank = StampedText(rank, stamp);
  entity.isFolder = folder;
  entity.title = StampedText((folder ? "Folder " : "Page ") + id.substr(0, 8), stamp);
  entity.url = StampedText(folder ? "" : "https://example.com/" + id, stamp);
  entity.secondaryUrl = StampedText("", stamp);
  entity.secondaryTitle = StampedText("", stamp);
  entity.createdAtMs = stamp;
  return *SealEntityPayload(MakeBookmarkPayload(entity), kBookmarkKindKey);
}

// Evenly spread rank keys of three digits, in order of `index`.
std::string RankOf(int index) {
  static const char kDigits[] = "123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  std::string key;
  for (int div : {3600, 60, 1}) key.push_back(kDigits[(index / div) % 60]);
  return key;
}

int ServerPage(const std::string& url, int count) {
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
    body += "{\"tag\":\"" + ClientTagHash("ixo-bookmark:" + id) + "\",\"sealedPayload\":\"" +
            Base64Encode(sealed) + "\"}";
    ++made;
  };
  while (made < count) {
    const std::string folder = GenerateRandomUuid();
    put(folder, "", true, RankOf(++folders));
    for (int i = 0; i < 99 && made < count; ++i) put(GenerateRandomUuid(), folder, false, RankOf(i + 1));
  }
  body += "]";
  server.Control("POST", "/control/put-many", body);
  body.clear();
  body.shrink_to_fit();
  server.Control("POST", "/control/page-size", std::to_string(count + 10));

  BookmarkDevice b(url, "bench-b");
  const int64_t live_before = g_live.load();
  g_peak.store(live_before);
  auto start = Clock::now();
  int rounds = 0;
  for (; rounds < 4 && b.Rows().size() < static_cast<size_t>(count); ++rounds) {
    b.engine->RunFullRound();
  }
  std::printf("a page of %d bookmarks (%.1f MB) landed in %.0f ms over %d round(s); %zu rows; "
              "peak live heap +%.1f MB (%.1f times the page)\n",
              count, page_bytes / 1048576.0, MsSince(start), rounds, b.Rows().size(),
              (g_peak.load() - live_before) / 1048576.0,
              static_cast<double>(g_peak.load() - live_before) / page_bytes);
  for (int round = 0; round < 3; ++round) {
    start = Clock::now();
    b.engine->RunLocalChangeRound();
    std::printf("idle round %d: %.0f ms, %d committed\n", round + 1, MsSince(start),
                b.Counters().upsertsCommitted);
  }
  return b.Rows().size() == static_cast<size_t>(count) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc < 2) {
    std::printf("usage: ixo_sync_bookmark_bench http://127.0.0.1:PORT [folders | server:N]\n");
    return 2;
  }
  if (argc > 2 && std::string(argv[2]).rfind("server:", 0) == 0) {
    return ServerPage(argv[1], std::atoi(argv[2] + 7));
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
