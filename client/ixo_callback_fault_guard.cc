#include "ixo_callback_fault_guard.h"

#include "ixo_fault_report.h"
#include "ixo_windows.h"

#include <cstdint>
#include <cstdio>

extern "C" IMAGE_DOS_HEADER __ImageBase;

namespace ixo_win {
namespace {

struct CodeRange {
  uintptr_t begin = 0;
  uintptr_t end = 0;
  bool Holds(uintptr_t at) const { return at >= begin && at < end; }
};

CodeRange RangeOf(HMODULE module) {
  if (!module) return {};
  const auto base = reinterpret_cast<uintptr_t>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  return {base, base + nt->OptionalHeader.SizeOfImage};
}

// Set once before the handler is added; read by the handler without a lock.
struct Guarding {
  DWORD slot = TLS_OUT_OF_INDEXES;  // the innermost guard's name on each thread
  CodeRange own;
  CodeRange runtimes[2];
};
Guarding g_guarding;

// Faults the system's code takes and handles itself (a probe of a pointer it
// was handed) stay the system's: only this module's and the C runtime's own
// code are the callback's.
bool IsCallbacksCode(uintptr_t at) {
  return g_guarding.own.Holds(at) || g_guarding.runtimes[0].Holds(at) ||
         g_guarding.runtimes[1].Holds(at);
}

// What the processor raises for a broken instruction; a thrown C++ exception,
// a debugger's notice or a thread's name is something else.
bool IsProcessorFault(DWORD code) {
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_IN_PAGE_ERROR:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_INT_OVERFLOW:
    case EXCEPTION_DATATYPE_MISALIGNMENT:
    case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
    case EXCEPTION_STACK_OVERFLOW:
      return true;
    default:
      return false;
  }
}

// The faulting thread's frames, walked from the fault's own context (the
// handler runs on a stack the system set up below it).
int FaultFrames(const CONTEXT& fault, uintptr_t* frames, int capacity) {
  CONTEXT context = fault;
  int count = 0;
  while (count < capacity && context.Rip) {
    frames[count++] = context.Rip;
    DWORD64 image = 0;
    PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &image, nullptr);
    if (!function) {
      // Only the faulting function may be a leaf, with the return address on
      // top of the stack; elsewhere the walk has lost its way.
      if (count > 1 || !context.Rsp) break;
      context.Rip = *reinterpret_cast<const DWORD64*>(context.Rsp);
      context.Rsp += 8;
      continue;
    }
    void* handler_data = nullptr;
    DWORD64 establisher = 0;
    RtlVirtualUnwind(UNW_FLAG_NHANDLER, image, context.Rip, function, &context, &handler_data,
                     &establisher, nullptr);
  }
  return count;
}

LONG CALLBACK OnFault(EXCEPTION_POINTERS* info) {
  const auto* name = static_cast<const char*>(TlsGetValue(g_guarding.slot));
  if (!name) return EXCEPTION_CONTINUE_SEARCH;
  const EXCEPTION_RECORD& record = *info->ExceptionRecord;
  if (!IsProcessorFault(record.ExceptionCode)) return EXCEPTION_CONTINUE_SEARCH;
  const auto at = reinterpret_cast<uintptr_t>(record.ExceptionAddress);
  if (!IsCallbacksCode(at)) return EXCEPTION_CONTINUE_SEARCH;
  char what[96];
  if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
    std::snprintf(what, sizeof(what), "page fault on %s of %p",
                  record.ExceptionInformation[0] == 1 ? "write" : "read",
                  reinterpret_cast<void*>(record.ExceptionInformation[1]));
  } else {
    std::snprintf(what, sizeof(what), "processor fault %08lx",
                  static_cast<unsigned long>(record.ExceptionCode));
  }
  uintptr_t frames[20] = {};
  const int count = FaultFrames(*info->ContextRecord, frames, 20);
  char report[1024];
  int n = std::snprintf(report, 300, "[CallbackFault] %s: %s; faulting frames from image base %p:",
                        name, what, reinterpret_cast<void*>(g_guarding.own.begin));
  for (int i = 0; i < count; ++i) {
    if (g_guarding.own.Holds(frames[i])) {
      n += std::snprintf(report + n, 24, " +%llx",
                         static_cast<unsigned long long>(frames[i] - g_guarding.own.begin));
    } else {
      n += std::snprintf(report + n, 24, " %p", reinterpret_cast<void*>(frames[i]));
    }
  }
  std::snprintf(report + n, 8, "\r\n");
  EndProcessWithReport("[CallbackFault]", report, /*skip=*/0, /*code=*/9);
}

void EnsureHandler() {
  static const bool added = [] {
    g_guarding.slot = TlsAlloc();
    g_guarding.own = RangeOf(reinterpret_cast<HMODULE>(&__ImageBase));
    g_guarding.runtimes[0] = RangeOf(GetModuleHandleW(L"msvcrt.dll"));
    g_guarding.runtimes[1] = RangeOf(GetModuleHandleW(L"ucrtbase.dll"));
    // First in line: the handler that would swallow the fault comes later.
    return g_guarding.slot != TLS_OUT_OF_INDEXES &&
           AddVectoredExceptionHandler(/*First=*/1, &OnFault) != nullptr;
  }();
  (void)added;
}

}  // namespace

CallbackFaultGuard::CallbackFaultGuard(const char* name) noexcept {
  EnsureHandler();
  outer_ = TlsGetValue(g_guarding.slot);
  TlsSetValue(g_guarding.slot, const_cast<char*>(name));
}

CallbackFaultGuard::~CallbackFaultGuard() { TlsSetValue(g_guarding.slot, outer_); }

}  // namespace ixo_win
