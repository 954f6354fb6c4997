// Splits the rows of a pixel computation into bands run side by side on the
// process's thread pool, the calling thread taking its share; returns once
// every band is done. The body must only touch its own rows' output. Any
// thread; a band never runs on the caller's message loop.
#pragma once

#include <functional>

namespace ixo_client {

// body(begin, end) for consecutive row ranges covering [first, last). Small
// ranges, or a machine with one processor, run in one call on this thread.
void ForEachRowBand(int first, int last, const std::function<void(int, int)>& body);

}  // namespace ixo_client
