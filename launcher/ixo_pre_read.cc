#include "ixo_pre_read.h"

#include <windows.h>

#include <memory>

#include "ixo_scoped_handle.h"

namespace ixo_launcher {
namespace {

using PrefetchVirtualMemoryFn = BOOL(WINAPI*)(HANDLE, ULONG_PTR, PWIN32_MEMORY_RANGE_ENTRY, ULONG);

// Maps the file as an executable image and asks the system to fetch all of
// it; false when that way is not available.
bool PrefetchImage(HANDLE file) {
  auto prefetch = reinterpret_cast<PrefetchVirtualMemoryFn>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "PrefetchVirtualMemory"));
  if (!prefetch) return false;
  ScopedHandle mapping(CreateFileMappingW(file, nullptr, PAGE_READONLY | SEC_IMAGE, 0, 0, nullptr));
  if (!mapping.is_valid()) return false;
  void* view = MapViewOfFile(mapping.get(), FILE_MAP_READ, 0, 0, 0);
  bool done = false;
  if (view) {
    MEMORY_BASIC_INFORMATION info = {};
    SIZE_T image_size = 0;
    // An image view is one allocation; sum its regions for the image size.
    auto* cursor = static_cast<char*>(view);
    while (VirtualQuery(cursor, &info, sizeof(info)) && info.AllocationBase == view) {
      image_size += info.RegionSize;
      cursor += info.RegionSize;
    }
    WIN32_MEMORY_RANGE_ENTRY range = {view, image_size};
    done = image_size > 0 && prefetch(GetCurrentProcess(), 1, &range, 0);
    UnmapViewOfFile(view);
  }
  return done;
}

}  // namespace

void PreReadModule(const std::wstring& path) {
  ScopedHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_RANDOM_ACCESS, nullptr));
  if (!file.is_valid()) return;
  if (!PrefetchImage(file.get())) {
    // Plain reads through the cache do the same job more slowly.
    constexpr DWORD kChunk = 1 << 20;
    auto buffer = std::make_unique<char[]>(kChunk);
    DWORD read = 0;
    while (ReadFile(file.get(), buffer.get(), kChunk, &read, nullptr) && read > 0) {
    }
  }
}

}  // namespace ixo_launcher
