// Shared helpers of the installer plug-in's tests: calling plug-in functions
// with a real NSIS-shaped stack, a fake installer dialog, drawing into
// bitmaps, and running host programs (makensis, xdotool, import).
#pragma once

#include "ixo_setup_ui_nsis.h"
#include "ixo_setup_ui_state.h"

#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace ixo_setup_ui_test {

using PluginFunction = void(__cdecl*)(HWND, int, wchar_t*, ixo_setup_ui::NsisStackEntry**,
                                      ixo_setup_ui::NsisExtraParameters*);

// An NSIS stack of GlobalAlloc'd entries, freed when it goes away.
class NsisStack {
 public:
  explicit NsisStack(int string_size = 1024) : string_size_(string_size) {}
  ~NsisStack();
  NsisStack(const NsisStack&) = delete;
  NsisStack& operator=(const NsisStack&) = delete;

  // Pushes the arguments so the first one is on top, as a script call does.
  void PushArgs(std::initializer_list<std::wstring> args);
  // Runs `function` with this stack and the string size.
  void Call(PluginFunction function, HWND parent = nullptr);
  // Pops the top entry (empty when there is none).
  std::wstring Pop();
  int Depth() const;
  ixo_setup_ui::NsisStackEntry** top() { return &top_; }
  int string_size() const { return string_size_; }

 private:
  int string_size_;
  ixo_setup_ui::NsisStackEntry* top_ = nullptr;
};

std::wstring HandleText(HWND window);

// A top-level window shaped like the NSIS dialog: buttons 1, 2, 3, the page
// area 1018 and the branding text 1028.
class FakeInstaller {
 public:
  FakeInstaller();
  ~FakeInstaller();
  FakeInstaller(const FakeInstaller&) = delete;
  FakeInstaller& operator=(const FakeInstaller&) = delete;
  HWND window() const { return window_; }
  void Destroy();
  HWND Item(int id) const { return GetDlgItem(window_, id); }

 private:
  HWND window_ = nullptr;
};

// A 32-bit top-down DIB with a memory DC.
class Canvas {
 public:
  Canvas(int width, int height, COLORREF fill = RGB(255, 0, 255));
  ~Canvas();
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;
  HDC dc() const { return dc_; }
  COLORREF Pixel(int x, int y) const;

 private:
  int width_, height_;
  HDC dc_ = nullptr;
  HBITMAP bitmap_ = nullptr;
  HGDIOBJ old_ = nullptr;
  uint32_t* bits_ = nullptr;
};

// True when every channel of `actual` is within `tolerance` of `expected`.
bool Near(COLORREF actual, COLORREF expected, int tolerance = 6);
std::string Hex(COLORREF colour);

// Starts a host (Linux) program such as xdotool. Wine hands back a process
// handle that is signalled at once and carries no exit code, so callers wait
// for the program's effect instead.
bool StartHostProgram(const std::wstring& command);
// The host path of a Windows path (through Wine's own conversion).
std::wstring UnixPath(const std::wstring& windows_path);

}  // namespace ixo_setup_ui_test
