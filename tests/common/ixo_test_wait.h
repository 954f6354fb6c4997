// What the running test waits for, so the hang watchdog in the tests' main
// can name it when it ends a run: a wait helper holds a WaitingFor while it
// waits. Any thread; the waits of every thread are kept, innermost last.
#pragma once

#include <source_location>
#include <string>

namespace ixo_test {

class WaitingFor {
 public:
  explicit WaitingFor(std::string what,
                      std::source_location where = std::source_location::current());
  ~WaitingFor();
  WaitingFor(const WaitingFor&) = delete;
  WaitingFor& operator=(const WaitingFor&) = delete;

 private:
  unsigned long long id_;
};

// One line per wait still held, oldest first: "what (file:line)", with the
// thread's id when waits of more than one thread are held.
std::string DescribeWaits();

// The time one test may run before the hang watchdog ends the run
// (IXO_TEST_HANG_SECONDS, 180 unless set); 0 when the watchdog is off.
unsigned long long HangLimitSeconds();

}  // namespace ixo_test
