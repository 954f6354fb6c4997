// Benchmark of sync's sealing and payload codecs: sealing and opening a
// 64 KB payload, and opening and decoding the payloads of a 1,000-entity
// round. Prints the figures (median of the runs, in milliseconds).
// Usage: ixo_sync_bench
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "ixo_key_sealing.h"
#include "ixo_sync_payload.h"

namespace {

using Clock = std::chrono::steady_clock;

template <typename Fn>
double MedianMs(int runs, Fn fn) {
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const auto start = Clock::now();
    fn();
    times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
  }
  std::sort(times.begin(), times.end());
  return times[times.size() / 2];
}

}  // namespace

int main() {
  using namespace ixo_client;
  const Bytes key(32, 0x3c);
  Bytes big(64 * 1024);
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 31);
  std::optional<Bytes> sealed;
  const double seal = MedianMs(51, [&] { sealed = AeadSeal(big, key); });
  const double open = MedianMs(51, [&] { (void)AeadOpen(*sealed, key); });
  std::printf("seal 64 KB: %.3f ms\nopen 64 KB: %.3f ms\n", seal, open);

  std::vector<Bytes> round;
  for (int i = 0; i < 1000; ++i) {
    EntityPayload payload;
    payload.payloadCase = kPayloadBookmark;
    payload.bookmark.id = "bookmark-" + std::to_string(i);
    payload.bookmark.title.Mutable().SetString("A bookmark title number " + std::to_string(i));
    payload.bookmark.url.Mutable().SetString("https://example.com/path/" + std::to_string(i));
    payload.bookmark.rank.Mutable().SetString("V");
    const std::string bytes = EncodeEntityPayload(payload);
    round.push_back(*AeadSeal(Bytes(bytes.begin(), bytes.end()), key));
  }
  const double round_ms = MedianMs(11, [&] {
    for (const Bytes& envelope : round) {
      std::optional<Bytes> plain = AeadOpen(envelope, key);
      EntityPayload payload;
      (void)DecodeEntityPayload(std::string_view(reinterpret_cast<const char*>(plain->data()),
                                                 plain->size()),
                                payload);
    }
  });
  std::printf("open and decode 1,000 payloads: %.3f ms\n", round_ms);
  return 0;
}
