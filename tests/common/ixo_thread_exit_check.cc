/*
 * Counts the thread_local destructors registered on each thread, notes up to eight registrations
 * made off the program's first thread, and hands each one on to the runtime unchanged. The names
 * follow the linker's --wrap option: calls to __cxa_thread_atexit arrive at the __wrap_ function,
 * and __real_ reaches the runtime's own. The report turns the noted addresses into text later,
 * under the same lock that guards the notes.
 */
#include "common/ixo_thread_exit_check.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>

#include "common/ixo_thread_frames.h"

namespace {

const DWORD g_main_thread = GetCurrentThreadId();
std::atomic<int> g_off_main{0};
thread_local int t_registered = 0;  // trivial: nothing to destroy

struct OffMainNote {
  std::string test;
  void* where;
};
constexpr int kNotes = 8;
std::mutex g_notes_lock;
OffMainNote g_notes[kNotes];
int g_note_count = 0;

}  // namespace

extern "C" int __real___cxa_thread_atexit(void (*destroy)(void*), void* object, void* dso);
extern "C" int __wrap___cxa_thread_atexit(void (*destroy)(void*), void* object, void* dso) {
  ++t_registered;
  if (GetCurrentThreadId() != g_main_thread) {
    ++g_off_main;
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    std::lock_guard<std::mutex> lock(g_notes_lock);
    if (g_note_count < kNotes) {
      // The return address is that of the code registering the destructor. A ninth registration
      // still raises g_off_main but leaves no note.
      g_notes[g_note_count++] = {
          info ? std::string(info->test_suite_name()) + "." + info->name() : "between tests",
          __builtin_return_address(0)};
    }
  }
  return __real___cxa_thread_atexit(destroy, object, dso);
}

namespace ixo_test {

int ThreadLocalDestructorsRegisteredHere() { return t_registered; }

int ThreadLocalDestructorsRegisteredOffMain() { return g_off_main.load(); }

std::string ThreadLocalDestructorsOffMainReport() {
  std::lock_guard<std::mutex> lock(g_notes_lock);
  std::string report;
  for (int i = 0; i < g_note_count; ++i) {
    report += "  in " + g_notes[i].test + ", from:\n" + DescribeFrames(&g_notes[i].where, 1);
  }
  return report;
}

}  // namespace ixo_test
