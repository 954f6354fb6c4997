// Verb round trips per second over the real control pipe into the
// coordinator's own dispatcher over the stand-in engine: one agent channel
// alone, then several at once. Every call is the liveness probe
// "agentSpace.ping"; a reply must carry its call's id, in order, with the
// probe's answer, so a lost or reordered reply is counted, never hidden.
// Run by hand under Wine:
//
//   ixo_verb_round_trip_bench.exe [calls per run, default 20000] [channels, default 8]
#include "ixo_windows.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "control_dispatch/ixo_control_dispatch_fixture.h"
#include "control_peers/load/ixo_agent_pipe_channel.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_control_server_holder.h"
#include "ixo_json_reader.h"

namespace {

using namespace ixo_client;

struct Outcome {
  int answered = 0;
  int lost = 0;       // the channel broke before the reply
  int reordered = 0;  // a reply with another call's id, or not the probe's answer
};

void Channel(const std::wstring& pipe, const std::string& token, int calls, Outcome* outcome) {
  ixo_test::AgentPipeChannel channel;
  if (!channel.Open(pipe, token)) {
    outcome->lost = calls;
    return;
  }
  for (int i = 1; i <= calls; ++i) {
    const std::optional<std::string> message =
        channel.Call("{\"id\":" + std::to_string(i) + ",\"type\":\"agentSpace.ping\"}");
    if (!message) {
      outcome->lost += calls - i + 1;
      return;
    }
    std::optional<base::DictValue> reply = ParseJsonDict(*message, 0, kJsonDepthLimit);
    const bool own = reply && reply->FindInt("id") == i && reply->FindBool("ok") == true &&
                     reply->FindStringByDottedPath("result.phase");
    ++(own ? outcome->answered : outcome->reordered);
  }
}

// Calls per second over all channels, or -1 when anything went wrong.
double RunOnce(IxoControlServer& server, int channels, int calls_each, Outcome* total) {
  std::vector<Outcome> outcomes(channels);
  std::atomic<int> finished{0};
  std::vector<std::thread> threads;
  const ULONGLONG start = GetTickCount64();
  for (int c = 0; c < channels; ++c) {
    threads.emplace_back([&, c] {
      Channel(server.pipe_name(), server.token_for_testing(), calls_each, &outcomes[c]);
      ++finished;
    });
  }
  // The dispatcher answers on this thread.
  ixo_test::PumpUntil([&] { return finished.load() == channels; }, 600'000);
  const ULONGLONG elapsed = GetTickCount64() - start;
  for (std::thread& t : threads) t.join();
  *total = Outcome{};
  for (const Outcome& o : outcomes) {
    total->answered += o.answered;
    total->lost += o.lost;
    total->reordered += o.reordered;
  }
  if (total->answered != channels * calls_each) return -1;
  return elapsed ? 1000.0 * total->answered / static_cast<double>(elapsed) : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
  const int calls = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20000;
  const int many = argc > 2 ? std::max(2, std::atoi(argv[2])) : 8;
  BuiltInCoordinator built;
  if (!built.started()) {
    std::printf("FAIL: the stand-in engine did not start\n");
    return 1;
  }
  built.coordinator().preferences().SetCdpAgentAccessEnabled(true);
  IxoControlServer& server =
      static_cast<IxoControlServerHolder&>(built.coordinator().services().control_server())
          .server();
  bool ok = true;
  for (const int channels : {1, many}) {
    std::vector<double> rates;
    for (int run = 0; run < 3; ++run) {
      Outcome outcome;
      const double rate = RunOnce(server, channels, calls / channels, &outcome);
      std::printf("%d channel(s), run %d: %d answered, %d lost, %d reordered, %.0f verbs/s\n",
                  channels, run + 1, outcome.answered, outcome.lost, outcome.reordered, rate);
      ok &= rate >= 0;
      rates.push_back(rate);
    }
    std::sort(rates.begin(), rates.end());
    std::printf("%d channel(s): median %.0f verbs/s\n", channels, rates[1]);
  }
  std::printf("%s\n", ok ? "PASS" : "FAIL");
  return ok ? 0 : 1;
}
