// This runtime runs a thread_local's destructor only after the thread's
// storage for it was freed, so on a thread that ends while others allocate
// such a destructor reads and frees memory another thread may own by then
// (a corrupted heap, seen once in a whole run). Only the thread the tests run
// on may leave one; the test programs' link sends every registration through
// a counter, and a run in which another thread made one fails, naming where.
#pragma once

#include <string>

namespace ixo_test {

// Registrations of a thread_local's destructor made on the calling thread.
int ThreadLocalDestructorsRegisteredHere();

// Registrations made on any thread but the one that started the program.
int ThreadLocalDestructorsRegisteredOffMain();

// Each such registration (the first few), with the test that ran and the
// code that made it; empty when there was none.
std::string ThreadLocalDestructorsOffMainReport();

}  // namespace ixo_test
