/*
 * Takes the call stack of another thread and turns it into text, in two separate steps.
 * CaptureThreadFrames suspends the thread, stores bare code addresses in the caller's array and
 * resumes it. DescribeFrames then finds each address's module and the nearest symbol at or below
 * it, from the COFF table in the module's file or, when that gives no function, from its exports.
 * Naming allocates memory and reads files, so it has to wait until the thread runs again: a
 * suspended thread may hold the heap's lock.
 */
#include "common/ixo_thread_frames.h"

#include <cxxabi.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

namespace ixo_test {
namespace {

#if defined(__x86_64__)
// Only the 64-bit stack walk reads memory it was not given.
bool Readable(DWORD64 address) {
  // VirtualQuery describes the pages around the address without touching them, so a bad stack
  // pointer gives false here instead of a fault.
  MEMORY_BASIC_INFORMATION info{};
  if (!VirtualQuery(reinterpret_cast<void*>(address), &info, sizeof(info))) return false;
  constexpr DWORD kReadable = PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY |
                              PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE |
                              PAGE_EXECUTE_WRITECOPY;
  // Committed memory can still be PAGE_NOACCESS, hence the mask. A guard page is refused too, as
  // reading it would raise an exception and clear its guard.
  return info.State == MEM_COMMIT && (info.Protect & kReadable) && !(info.Protect & PAGE_GUARD);
}
#endif

struct Symbol {
  uintptr_t address;
  std::string name;
};

// A module handle is the address the image is mapped at, so the headers are read straight from
// memory. Null when either signature does not match.
const IMAGE_NT_HEADERS* HeadersOf(HMODULE module) {
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  if (dos->e_magic != IMAGE_DOS_SIGNATURE) return nullptr;
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(
      reinterpret_cast<const char*>(module) + dos->e_lfanew);
  return nt->Signature == IMAGE_NT_SIGNATURE ? nt : nullptr;
}

// The functions of the module's COFF symbol table, which the loader does not
// map: it is read from the module's file.
void ReadSymbolTable(HMODULE module, const IMAGE_NT_HEADERS* nt, std::vector<Symbol>* out) {
  const IMAGE_FILE_HEADER& file = nt->FileHeader;
  if (!file.PointerToSymbolTable || !file.NumberOfSymbols) return;
  wchar_t path[MAX_PATH] = {};
  if (!GetModuleFileNameW(module, path, MAX_PATH)) return;
  HANDLE handle = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return;
  std::vector<char> table;
  LARGE_INTEGER at{};
  at.QuadPart = file.PointerToSymbolTable;
  // The string table follows the symbols directly and starts with its own size in four bytes,
  // which that size includes. With 100 symbols of 18 bytes, the first read takes 1804 bytes; a
  // size of 50 then grows the buffer to 1850, and the second read goes on from the file position
  // for the other 46.
  const size_t symbols = size_t{file.NumberOfSymbols} * IMAGE_SIZEOF_SYMBOL;
  DWORD got = 0;
  uint32_t strings = 0;
  if (SetFilePointerEx(handle, at, nullptr, FILE_BEGIN)) {
    table.resize(symbols + sizeof(strings));
    if (!ReadFile(handle, table.data(), static_cast<DWORD>(table.size()), &got, nullptr) ||
        got != table.size()) {
      table.clear();
    } else {
      std::memcpy(&strings, table.data() + symbols, sizeof(strings));
      if (strings > sizeof(strings) && strings < (64u << 20)) {
        table.resize(symbols + strings);
        if (!ReadFile(handle, table.data() + symbols + sizeof(strings),
                      strings - sizeof(strings), &got, nullptr)) {
          // Without the strings the short names are still usable; long ones then fail the offset
          // check below or come out empty.
          table.resize(symbols + sizeof(strings));
        }
      }
    }
  }
  CloseHandle(handle);
  if (table.empty()) return;
  const IMAGE_SECTION_HEADER* sections = IMAGE_FIRST_SECTION(nt);
  const uintptr_t base = reinterpret_cast<uintptr_t>(module);
  for (size_t i = 0; i < file.NumberOfSymbols; ++i) {
    IMAGE_SYMBOL symbol;
    // Records are 18 bytes apart and so not aligned for their fields; each is copied out before it
    // is read.
    std::memcpy(&symbol, table.data() + i * IMAGE_SIZEOF_SYMBOL, sizeof(symbol));
    const size_t aux = symbol.NumberOfAuxSymbols;
    // Bits 4 and 5 of a COFF type hold the derived type, where 2 means function: 0x20 passes, 0x00
    // does not.
    const bool function = (symbol.Type & 0x30) == 0x20;
    if (function && symbol.SectionNumber > 0 && symbol.SectionNumber <= file.NumberOfSections) {
      std::string name;
      if (symbol.N.Name.Short == 0) {
        // A zero first half marks a long name, whose offset counts from the start of the string
        // table, size field included.
        const size_t offset = symbols + symbol.N.Name.Long;
        if (offset < table.size()) name = table.data() + offset;
      } else {
        // A name of exactly eight characters fills the field and has no terminator.
        name.assign(reinterpret_cast<const char*>(symbol.N.ShortName),
                    strnlen(reinterpret_cast<const char*>(symbol.N.ShortName), 8));
      }
      // Section numbers start at 1, and the value is an offset into the section. Adding the
      // address the module is loaded at makes the result comparable with a captured address.
      out->push_back({base + sections[symbol.SectionNumber - 1].VirtualAddress + symbol.Value,
                      std::move(name)});
    }
    // Auxiliary records take up slots of the same table and hold no symbol: after a symbol at 4
    // with one of them, the next is at 6.
    i += aux;
  }
}

// What the module exports, for the system's modules, which keep no table.
void ReadExports(HMODULE module, const IMAGE_NT_HEADERS* nt, std::vector<Symbol>* out) {
  const IMAGE_DATA_DIRECTORY& dir = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_EXPORT];
  if (!dir.VirtualAddress || !dir.Size) return;
  const char* base = reinterpret_cast<const char*>(module);
  const auto* exports = reinterpret_cast<const IMAGE_EXPORT_DIRECTORY*>(base + dir.VirtualAddress);
  const auto* names = reinterpret_cast<const DWORD*>(base + exports->AddressOfNames);
  const auto* ordinals = reinterpret_cast<const WORD*>(base + exports->AddressOfNameOrdinals);
  const auto* functions = reinterpret_cast<const DWORD*>(base + exports->AddressOfFunctions);
  for (DWORD i = 0; i < exports->NumberOfNames; ++i) {
    // Names and ordinals run in parallel; the ordinal at a name's place is the index into the
    // function table.
    const DWORD rva = functions[ordinals[i]];
    // A forwarder names another module's export; it is no code here.
    if (rva >= dir.VirtualAddress && rva < dir.VirtualAddress + dir.Size) continue;
    out->push_back({reinterpret_cast<uintptr_t>(base + rva), base + names[i]});
  }
}

// Names that are not mangled, such as those of C functions, fail to demangle and are returned as
// they are.
std::string Demangled(const std::string& name) {
  int status = 0;
  char* plain = abi::__cxa_demangle(name.c_str(), nullptr, nullptr, &status);
  if (status != 0 || !plain) return name;
  std::string out = plain;
  std::free(plain);
  return out;
}

}  // namespace

// The thread must not be the caller's own, which would stop itself here. The handle needs the
// rights to suspend and to read the context. Returns the number of frames stored, innermost first,
// and 0 when the thread cannot be suspended or its context read.
int CaptureThreadFrames(HANDLE thread, void** frames, int capacity) {
  if (SuspendThread(thread) == static_cast<DWORD>(-1)) return 0;
  CONTEXT context{};
  // The control part gives the instruction and stack pointers; the integer registers are needed as
  // well, since unwinding a function may restore its caller's stack from them.
  context.ContextFlags = CONTEXT_CONTROL | CONTEXT_INTEGER;
  int count = 0;
  if (GetThreadContext(thread, &context) && capacity > 0) {
#if defined(__x86_64__)
    while (count < capacity && context.Rip) {
      frames[count++] = reinterpret_cast<void*>(context.Rip);
      const DWORD64 sp = context.Rsp;
      DWORD64 image_base = 0;
      PRUNTIME_FUNCTION function = RtlLookupFunctionEntry(context.Rip, &image_base, nullptr);
      if (function) {
        void* handler_data = nullptr;
        DWORD64 establisher = 0;
        // Rewrites the context to that of the caller, so the next pass stores the caller's
        // address.
        RtlVirtualUnwind(UNW_FLAG_NHANDLER, image_base, context.Rip, function, &context,
                         &handler_data, &establisher, nullptr);
      } else {
        // A leaf function: its return address is on top of the stack.
        if (!Readable(sp)) break;
        context.Rip = *reinterpret_cast<const DWORD64*>(sp);
        context.Rsp = sp + 8;
      }
      // A walk that does not go up the stack has lost its way.
      if (context.Rsp <= sp || !Readable(context.Rsp)) break;
    }
#else
    // 32-bit code keeps no unwind tables to walk: the place it stopped only.
    frames[count++] = reinterpret_cast<void*>(static_cast<uintptr_t>(context.Eip));
#endif
  }
  // Each break above leaves only the loop, so a walk cut short still gets here and the thread does
  // not stay suspended.
  ResumeThread(thread);
  return count;
}

std::string DescribeFrames(void* const* frames, int count) {
  // Kept for this call, so several frames in one module read its symbols once.
  std::map<HMODULE, std::vector<Symbol>> symbols;
  std::string out;
  for (int i = 0; i < count; ++i) {
    const uintptr_t pc = reinterpret_cast<uintptr_t>(frames[i]);
    HMODULE module = nullptr;
    char line[1200];
    // The flags make the call take an address instead of a name and leave the module's reference
    // count alone, so there is nothing to release. An address in no module is printed bare.
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<const wchar_t*>(frames[i]), &module)) {
      std::snprintf(line, sizeof(line), "    %p\n", frames[i]);
      out += line;
      continue;
    }
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(module, path, MAX_PATH);
    const wchar_t* slash = wcsrchr(path, L'\\');
    char name[MAX_PATH] = {};
    WideCharToMultiByte(CP_UTF8, 0, slash ? slash + 1 : path, -1, name, sizeof(name) - 1,
                        nullptr, nullptr);
    auto found = symbols.find(module);
    if (found == symbols.end()) {
      std::vector<Symbol> table;
      if (const IMAGE_NT_HEADERS* nt = HeadersOf(module)) {
        ReadSymbolTable(module, nt, &table);
        if (table.empty()) ReadExports(module, nt, &table);
      }
      // Neither source is in address order, which the binary search below relies on.
      std::sort(table.begin(), table.end(),
                [](const Symbol& a, const Symbol& b) { return a.address < b.address; });
      found = symbols.emplace(module, std::move(table)).first;
    }
    const std::vector<Symbol>& table = found->second;
    // Finds the first symbol above the address, so the one before it is the nearest at or below.
    // With symbols at 0x1000 and 0x1400, 0x1230 gives the first plus 0x230, and 0x1400 gives the
    // second plus 0. Where only exports are known, that name may be of an exported neighbour of
    // the function really running.
    auto after = std::upper_bound(table.begin(), table.end(), pc,
                                  [](uintptr_t at, const Symbol& s) { return at < s.address; });
    if (after != table.begin()) {
      const Symbol& symbol = *std::prev(after);
      std::snprintf(line, sizeof(line), "    %s!%s+0x%llx\n", name,
                    Demangled(symbol.name).c_str(),
                    static_cast<unsigned long long>(pc - symbol.address));
    } else {
      // No symbol lies at or below the address, or the module gave none: the offset is then from
      // the module's start.
      std::snprintf(line, sizeof(line), "    %s+0x%llx\n", name,
                    static_cast<unsigned long long>(pc - reinterpret_cast<uintptr_t>(module)));
    }
    out += line;
  }
  return out;
}

}  // namespace ixo_test
