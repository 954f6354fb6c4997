#include "ixo_row_bands.h"

#include "ixo_windows.h"

#include <algorithm>
#include <atomic>

namespace ixo_client {
namespace {

// More bands than this gain little on a card-sized buffer and cost a wake-up each.
constexpr int kMaxBands = 8;
// Below this many rows a band costs more to hand over than to compute.
constexpr int kMinRowsPerBand = 48;

int ProcessorCount() {
  static const int count = [] {
    SYSTEM_INFO info{};
    GetSystemInfo(&info);
    return std::max(1, static_cast<int>(info.dwNumberOfProcessors));
  }();
  return count;
}

struct Bands {
  int first;
  int rows_per_band;
  int last;
  int count;
  const std::function<void(int, int)>* body;
  std::atomic<int> next{0};

  // Takes bands until none is left.
  void Drain() {
    for (int band = next.fetch_add(1); band < count; band = next.fetch_add(1)) {
      const int begin = first + band * rows_per_band;
      (*body)(begin, std::min(last, begin + rows_per_band));
    }
  }
};

void CALLBACK RunBands(PTP_CALLBACK_INSTANCE, void* context, PTP_WORK) {
  static_cast<Bands*>(context)->Drain();
}

}  // namespace

void ForEachRowBand(int first, int last, const std::function<void(int, int)>& body) {
  if (last <= first) return;
  const int rows = last - first;
  const int count = std::min({kMaxBands, ProcessorCount(), rows / kMinRowsPerBand});
  if (count <= 1) {
    body(first, last);
    return;
  }
  Bands bands{first, (rows + count - 1) / count, last, count, &body};
  PTP_WORK work = CreateThreadpoolWork(RunBands, &bands, nullptr);
  if (!work) {
    body(first, last);
    return;
  }
  for (int i = 1; i < count; ++i) SubmitThreadpoolWork(work);
  bands.Drain();
  // Every band is taken; waits for those still running on workers. Callbacks
  // that have not started (a busy pool) are cancelled rather than waited for:
  // they would find no band left.
  WaitForThreadpoolWorkCallbacks(work, TRUE);
  CloseThreadpoolWork(work);
}

}  // namespace ixo_client
