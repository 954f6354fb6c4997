/*
 * Finds the engine library already loaded in this process and reads the numbers from its version
 * resource; a step that fails ends in "".
 */
#include "ixo_engine_version.h"

#include "ixo_windows.h"

#include <vector>

namespace ixo_client {

std::string EngineVersionText() {
  HMODULE engine = GetModuleHandleW(L"chrome.dll");
  if (!engine) return {};
  wchar_t path[MAX_PATH + 1];
  const DWORD n = GetModuleFileNameW(engine, path, MAX_PATH + 1);
  // A path cut to fit returns the full buffer size, 261, so this test rejects it too.
  if (n == 0 || n > 259) return {};
  DWORD ignored = 0;
  const DWORD size = GetFileVersionInfoSizeW(path, &ignored);
  if (size == 0) return {};
  std::vector<BYTE> block(size);
  if (!GetFileVersionInfoW(path, 0, size, block.data())) return {};
  VS_FIXEDFILEINFO* info = nullptr;
  UINT length = 0;
  if (!VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&info), &length) || !info ||
      length < sizeof(VS_FIXEDFILEINFO)) {
    return {};
  }
  // Each DWORD packs two 16-bit parts: 0x00780001 gives "120.1".
  return std::to_string(HIWORD(info->dwFileVersionMS)) + "." +
         std::to_string(LOWORD(info->dwFileVersionMS)) + "." +
         std::to_string(HIWORD(info->dwFileVersionLS)) + "." +
         std::to_string(LOWORD(info->dwFileVersionLS));
}

}  // namespace ixo_client
