// The one header that brings in <windows.h> for every component. UNICODE,
// WIN32_LEAN_AND_MEAN, NOMINMAX and _WIN32_WINNT come from the build for every
// target; declarations that the mingw-w64 headers lack live here, nowhere else.
#pragma once

#include <windows.h>

#include <cstdint>

// Windows 11 DWM window attributes and corner preferences (dwmapi.h of
// mingw-w64 stops before them). Values are the documented ones.
namespace ixo_win {

inline constexpr DWORD kDwmwaUseImmersiveDarkMode = 20;
inline constexpr DWORD kDwmwaWindowCornerPreference = 33;
inline constexpr DWORD kDwmwaBorderColor = 34;

inline constexpr DWORD kDwmwcpDefault = 0;
inline constexpr DWORD kDwmwcpDoNotRound = 1;
inline constexpr DWORD kDwmwcpRound = 2;
inline constexpr DWORD kDwmwcpRoundSmall = 3;

// CreateWaitableTimerExW flag, Windows 10 1803 and later.
inline constexpr DWORD kCreateWaitableTimerHighResolution = 0x00000002;

// ntdll's RtlGetVersion, looked up at run time (only the DDK headers declare it).
using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW* info);

// user32's undocumented SetWindowCompositionAttribute, looked up at run time.
enum class WindowCompositionAttrib : DWORD {
  kAccentPolicy = 19,
};

enum class AccentState : DWORD {
  kDisabled = 0,
  kEnableGradient = 1,
  kEnableTransparentGradient = 2,
  kEnableBlurBehind = 3,
  kEnableAcrylicBlurBehind = 4,
};

struct AccentPolicy {
  AccentState accent_state;
  DWORD accent_flags;
  DWORD gradient_color;
  DWORD animation_id;
};

struct WindowCompositionAttribData {
  WindowCompositionAttrib attrib;
  void* data;
  SIZE_T size_of_data;
};

using SetWindowCompositionAttributeFn = BOOL(WINAPI*)(HWND window,
                                                      WindowCompositionAttribData* data);

// The __fastfail intrinsic (winnt.h of mingw-w64 only names it in a comment):
// interrupt 0x29 with the code in ECX ends the process at once, with no
// unwinding and no exception handlers, as STATUS_STACK_BUFFER_OVERRUN.
[[noreturn]] inline void FastFail(unsigned int code) {
  __asm__ volatile("int $0x29" : : "c"(code) : "memory");
  __builtin_unreachable();
}

}  // namespace ixo_win
