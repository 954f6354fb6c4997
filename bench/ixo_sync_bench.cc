// Benchmark of sync's sealing and payload codecs: sealing and opening a
// 64 KB payload, and opening and decoding the payloads of a 1,000-entity
// round; with a sync server's URL also the engine's settings round, one
// changed preference pulled, merged, sealed and committed. Prints the
// figures (median of the runs, in milliseconds).
// Usage: ixo_sync_bench [http://127.0.0.1:PORT [token]]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "ixo_key_sealing.h"
#include "ixo_sync_command_transport.h"
#include "ixo_sync_engine.h"
#include "ixo_sync_marker_file.h"
#include "ixo_sync_sidecar_file.h"
#include "ixo_sync_state_file.h"
#include "ixo_sync_payload.h"

namespace {

using Clock = std::chrono::steady_clock;

// Calls `fn` exactly `runs` times, with no warm-up, so side effects in `fn` add up over the runs.
// `runs` must be at least 1. The callers pass odd counts, which have a true middle: 31 runs give
// index 15.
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

// The real transport, timing how long each exchange waits on the server.
class TimedTransport final : public ixo_client::SyncCommandTransport {
 public:
  using SyncCommandTransport::SyncCommandTransport;
  ixo_client::SyncExchangeResult Send(const std::string& client_id, std::string_view body,
                                      int32_t* http_status, std::string* response,
                                      std::optional<int64_t>* server_date_ms) override {
    const auto start = Clock::now();
    const ixo_client::SyncExchangeResult result =
        SyncCommandTransport::Send(client_id, body, http_status, response, server_date_ms);
    // Adds up instead of overwriting, since one round may make several exchanges. Failed exchanges
    // count too, and the sum grows until a caller resets it.
    waited_ms += std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    return result;
  }
  double waited_ms = 0;
};

// Hands the engine the same fixed 32-byte key on every load, so it needs no stored key to seal and
// open its entities.
class BenchKeySource final : public ixo_client::sync::SyncKeySource {
 public:
  bool Load(std::vector<uint8_t>& key) override {
    key.assign(32, 0x3c);
    return true;
  }
};

// Times RunSettingsRound with one changed preference against the server at
// `base_url`; its stores live in a fresh folder under the temporary folder.
void BenchSettingsRound(const std::string& base_url, const std::string& token) {
  using namespace ixo_client;
  using namespace ixo_client::sync;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring dir =
      std::wstring(temp) + L"ixo-sync-bench-" + std::to_wstring(GetTickCount64());
  CreateDirectoryW(dir.c_str(), nullptr);
  // The order matters: the stores below pick their paths by index, and the loop at the end deletes
  // every file listed here.
  const std::wstring files[] = {dir + L"\\marker.json", dir + L"\\state.json",
                                dir + L"\\stamps.json"};
  {
    // The inner block destroys the engine and its stores before their files are deleted. The
    // config holds plain pointers to the objects declared here, so they stand before the engine
    // and are destroyed after it.
    TimedTransport transport(base_url, [token] { return token; }, nullptr);
    SyncCommandClient client(&transport, [] { return std::string("bench-device"); });
    BenchKeySource keys;
    SyncMarkerFile marker(files[0]);
    SyncStateFile state(files[1]);
    IxoSyncSidecarFile stamps(files[2]);
    // The setting's `read` captures this by reference, so raising the counter is all it takes to
    // change the preference.
    int64_t counter = 0;
    SyncEngineConfig config;
    config.transport = &client;
    config.keySource = &keys;
    config.markerStore = &marker;
    config.stateStore = &state;
    config.stampFile = &stamps;
    SyncableSetting setting;
    setting.key = "bench.counter";
    setting.read = [&counter]() -> std::optional<SyncFieldValue> {
      SyncFieldValue value;
      value.SetInt64(counter);
      return value;
    };
    config.settings.push_back(setting);
    config.nowMs = [] {
      return std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
          .count();
    };
    config.clientVersion = "windows/bench";
    IxoSyncEngine engine(std::move(config));
    // A full round comes first, so the settings rounds below start from an engine that has already
    // met the server. Its outcome is checked further down, before any of them is timed.
    engine.RunFullRound();
    // The round's parts: one exchange and one store write.
    GetUpdatesResult page;
    // Calls the client directly, not through the engine, to give the cost of a single exchange. It
    // still passes through the timing transport and adds to `waited_ms`.
    const double exchange_ms =
        MedianMs(31, [&] { (void)client.SyncGetUpdates("", engine.marker_mirror().storeBirthday, page); });
    int64_t n = 0;
    // The value differs on every run, so no write repeats what is already stored. The probe key is
    // removed afterwards.
    const double write_ms =
        MedianMs(31, [&] { (void)state.Set("bench.probe", std::to_string(++n)); });
    (void)state.Set("bench.probe", std::nullopt);
    std::printf("one GetUpdates exchange: %.3f ms\none state write: %.3f ms\n", exchange_ms,
                write_ms);
    if (engine.last_round().outcome != RoundOutcome::kOk) {
      std::printf("settings round: the first round ended %s\n",
                  RoundOutcomeName(static_cast<int32_t>(engine.last_round().outcome)));
    } else {
      bool all_ok = true;
      std::vector<double> engine_times;
      const double round_ms = MedianMs(31, [&] {
        ++counter;
        const auto start = Clock::now();
        // Cleared for each round, so the subtraction below takes off only the waits of this one.
        transport.waited_ms = 0;
        engine.RunSettingsRound();
        // Elapsed time less time spent in Send: a round of 5.0 ms that waited 3.5 ms counts as 1.5
        // ms of engine time.
        engine_times.push_back(
            std::chrono::duration<double, std::milli>(Clock::now() - start).count() -
            transport.waited_ms);
        // `&=` keeps a single failure for good, so one bad round in 31 adds the note to the
        // output. A round passes only if it ended kOk and the last entity holds the current
        // counter, from 1 in the first round to 31 in the last. The entity is tested before it is
        // dereferenced.
        all_ok &= engine.last_round().outcome == RoundOutcome::kOk &&
                  engine.ReadLastEntity() &&
                  engine.ReadLastEntity()->values["bench.counter"].int64_value == counter;
      });
      // The two medians are taken separately and may come from different rounds, so their
      // difference is not exactly one round's wait.
      std::sort(engine_times.begin(), engine_times.end());
      std::printf(
          "settings round with one changed preference, committed: %.3f ms in all, %.3f ms of "
          "engine time (without the server's answers)%s\n",
          round_ms, engine_times[engine_times.size() / 2],
          all_ok ? "" : " (some rounds did not commit)");
    }
  }
  for (const std::wstring& file : files) DeleteFileW(file.c_str());
  RemoveDirectoryW(dir.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  using namespace ixo_client;
  const Bytes key(32, 0x3c);
  Bytes big(64 * 1024);
  // The cast keeps the low eight bits: byte 9 is 279 - 256 = 23. As 31 is odd, every 256 bytes run
  // through all byte values once.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 31);
  std::optional<Bytes> sealed;
  const double seal = MedianMs(51, [&] { sealed = AeadSeal(big, key); });
  // Opens the envelope left by the last sealing run, so sealing has to come first.
  const double open = MedianMs(51, [&] { (void)AeadOpen(*sealed, key); });
  std::printf("seal 64 KB: %.3f ms\nopen 64 KB: %.3f ms\n", seal, open);

  std::vector<Bytes> round;
  // The 1,000 envelopes are encoded and sealed outside the timed part; the figure below covers
  // opening and decoding only.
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
    // One run handles all 1,000 envelopes, so a median of 5 ms means 5 microseconds each. `plain`
    // has to live through the decode, which reads it through a string_view, and a new `payload`
    // each time carries no fields over from the previous one.
    for (const Bytes& envelope : round) {
      std::optional<Bytes> plain = AeadOpen(envelope, key);
      EntityPayload payload;
      (void)DecodeEntityPayload(std::string_view(reinterpret_cast<const char*>(plain->data()),
                                                 plain->size()),
                                payload);
    }
  });
  std::printf("open and decode 1,000 payloads: %.3f ms\n", round_ms);
  // Without a URL the program stops at the local figures and needs no server.
  if (argc > 1) BenchSettingsRound(argv[1], argc > 2 ? argv[2] : "sync-test-token");
  return 0;
}
