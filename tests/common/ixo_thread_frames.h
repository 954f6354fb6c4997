// Where another thread of this process is now, for the hang watchdog: the
// thread is stopped for as long as its registers and return addresses are
// read, then named frame by frame from each module's own symbol table (the
// test programs keep theirs) or its exports. Any thread but `thread` itself.
#pragma once

#include <windows.h>

#include <string>

namespace ixo_test {

// The innermost frames of `thread`, as code addresses; 0 when it could not be
// stopped. Allocates nothing, so the stopped thread may hold the heap's lock.
int CaptureThreadFrames(HANDLE thread, void** frames, int capacity);

// One line per frame: "    module!symbol+0xoffset", or "module+0xoffset"
// where the module names nothing at or before it.
std::string DescribeFrames(void* const* frames, int count);

}  // namespace ixo_test
