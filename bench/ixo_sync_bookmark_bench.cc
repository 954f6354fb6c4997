// Benchmark of the bookmark kind's first pull: one device sends 10,000
// bookmarks (100 folders of 99), a second device with an empty database
// pulls and lands them through the real bookmark access and local store.
// Prints the second device's wall time from the start of its first round
// until every bookmark is in its database, and the engine time within it
// (without the server's answers). Run by hand against the tests' sync
// server: ixo_sync_bookmark_bench http://127.0.0.1:PORT [folders]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "ixo_sync_bookmark_kind_device.h"

namespace {

using namespace ixo_client;
using namespace ixo_client::sync;
using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  if (argc < 2) {
    std::printf("usage: ixo_sync_bookmark_bench http://127.0.0.1:PORT [folders]\n");
    return 2;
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
  return b.Rows().size() == total ? 0 : 1;
}
