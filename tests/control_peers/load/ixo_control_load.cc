// A load test of the joined control endpoint, run on demand: 16 agent
// channels over the real pipe, each making 1,000 verb calls through the
// dispatcher on this (user-interface) thread. Checks every call is answered
// once with its own id, and that no carried request, pending slot,
// connection record or connection thread is left behind. Prints the figures.
//
//   ixo_control_load.exe [connections, default 16] [calls each, default 1000]
#include "ixo_windows.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "common/ixo_test_util.h"
#include "control_dispatch/ixo_control_dispatch_fixture.h"
#include "control_peers/load/ixo_agent_pipe_channel.h"
#include "ixo_control_bridge.h"
#include "ixo_control_dispatcher.h"
#include "ixo_control_server.h"
#include "ixo_json_reader.h"

namespace {

using namespace ixo_client;

struct Outcome {
  int answered = 0;
  int wrong = 0;
  std::vector<double> ms;
};

void Channel(const std::wstring& pipe_name, const std::string& token, int index, int calls,
             Outcome* outcome) {
  ixo_test::AgentPipeChannel channel;
  if (!channel.Open(pipe_name, token)) return;
  for (int i = 1; i <= calls; ++i) {
    const ULONGLONG start = GetTickCount64();
    const std::string call = "{\"id\":" + std::to_string(i) +
                             ",\"type\":\"load.echo\",\"payload\":{\"n\":" +
                             std::to_string(index * 100000 + i) + "}}";
    const std::optional<std::string> message = channel.Call(call);
    if (!message) break;
    std::optional<base::DictValue> reply = ParseJsonDict(*message, 0, 200);
    const std::optional<int> id = reply ? reply->FindInt("id") : std::nullopt;
    const base::DictValue* data = reply ? reply->FindDict("result") : nullptr;
    const std::optional<int> n = data ? data->FindInt("n") : std::nullopt;
    if (id == i && n == index * 100000 + i) {
      ++outcome->answered;
    } else {
      ++outcome->wrong;
    }
    outcome->ms.push_back(static_cast<double>(GetTickCount64() - start));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int connections = argc > 1 ? std::atoi(argv[1]) : 16;
  const int calls = argc > 2 ? std::atoi(argv[2]) : 1000;
  ixo_test::TempDir dir;
  ixo_test::FakeDispatchHost host;
  host.controlOn = true;
  std::atomic<int> ran{0};
  {
    IxoControlDispatcher dispatcher(host);
    dispatcher.RegisterVerb("load.echo", {}, false,
                            [&](IxoControlDispatcher&, const IxoVerbCall& call) {
                              ++ran;
                              return R"({"ok":true,"n":)" +
                                     std::to_string(call.payload.FindInt("n").value_or(-1)) + "}";
                            });
    dispatcher.Create(nullptr);
    IxoControlBridge bridge(dispatcher, [](int64_t) { return false; });
    IxoControlServer server;
    server.Start(dir.path(), &bridge, nullptr, &bridge);
    std::vector<Outcome> outcomes(connections);
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    const ULONGLONG start = GetTickCount64();
    for (int c = 0; c < connections; ++c) {
      threads.emplace_back([&, c] {
        Channel(server.pipe_name(), server.token_for_testing(), c + 1, calls, &outcomes[c]);
        ++finished;
      });
    }
    ixo_test::PumpUntil([&] { return finished.load() == connections; }, 600'000);
    const ULONGLONG elapsed = GetTickCount64() - start;
    for (std::thread& t : threads) t.join();
    // The server notices each close on its own thread; give the records time to go.
    ixo_test::PumpUntil([&] { return server.active_connections_for_testing() == 0; }, 10'000);
    int answered = 0, wrong = 0;
    std::vector<double> all;
    for (const Outcome& o : outcomes) {
      answered += o.answered;
      wrong += o.wrong;
      all.insert(all.end(), o.ms.begin(), o.ms.end());
    }
    std::sort(all.begin(), all.end());
    auto pct = [&](double p) { return all.empty() ? 0.0 : all[static_cast<size_t>(p * (all.size() - 1))]; };
    const size_t records = dispatcher.connections().connection_count();
    const size_t slots = dispatcher.pending_slot_count();
    const int active = server.active_connections_for_testing();
    dispatcher.Shutdown();
    server.Stop();
    std::printf("connections %d x calls %d: answered %d, wrong %d, handler ran %d\n", connections,
                calls, answered, wrong, ran.load());
    std::printf("elapsed %llu ms, %.0f calls/s, round trip p50 %.0f ms p99 %.0f ms max %.0f ms\n",
                elapsed, elapsed ? 1000.0 * answered / elapsed : 0.0, pct(0.5), pct(0.99),
                all.empty() ? 0.0 : all.back());
    std::printf("left behind: records %zu, pending slots %zu, live connections %d, carried "
                "requests %d\n",
                records, slots, active, IxoControlDispatcher::live_request_count());
    const bool ok = answered == connections * calls && wrong == 0 &&
                    ran.load() == connections * calls && records == 0 && slots == 0 &&
                    active == 0 && IxoControlDispatcher::live_request_count() == 0;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
  }
}
