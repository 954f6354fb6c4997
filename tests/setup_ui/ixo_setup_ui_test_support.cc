/*
 * Plays the installer's side of a plug-in call: a test pushes arguments, runs the plug-in function
 * on that same stack, then pops what the function left there. Window handles travel on the stack
 * as decimal text. The fake dialog and the canvas own their Win32 objects and release them in
 * their destructors, while the last two functions reach out to the Linux host under Wine.
 */
#include "ixo_setup_ui_test_support.h"

#include <cstdio>

namespace ixo_setup_ui_test {

using ixo_setup_ui::NsisCall;
using ixo_setup_ui::NsisStackEntry;

NsisStack::~NsisStack() {
  while (top_) {
    // Read before the entry is freed, because the link lives inside the entry.
    NsisStackEntry* next = top_->next;
    GlobalFree(top_);
    top_ = next;
  }
}

void NsisStack::PushArgs(std::initializer_list<std::wstring> args) {
  const NsisCall call{string_size_, &top_};
  // Walks backwards because the last push ends up on top: for {a, b} it pushes b, then a, and the
  // function pops a first.
  for (auto it = std::rbegin(args); it != std::rend(args); ++it) ixo_setup_ui::PushString(call, *it);
}

void NsisStack::Call(PluginFunction function, HWND parent) {
  // The variables and extra parameters are null, so a function run this way has to work from the
  // stack alone.
  function(parent, string_size_, nullptr, &top_, nullptr);
}

std::wstring NsisStack::Pop() { return ixo_setup_ui::PopString(NsisCall{string_size_, &top_}, 1 << 20); }

int NsisStack::Depth() const {
  int depth = 0;
  for (NsisStackEntry* e = top_; e; e = e->next) ++depth;
  return depth;
}

std::wstring HandleText(HWND window) {
  // Window handles carry 32 significant bits even in a 64-bit process, so the cast loses nothing;
  // a handle with the top bit set comes out as a negative number.
  return std::to_wstring(static_cast<int32_t>(reinterpret_cast<intptr_t>(window)));
}

FakeInstaller::FakeInstaller() {
  window_ = CreateWindowExW(0, L"#32770", L"Setup", WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_VISIBLE,
                            100, 100, 500, 400, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  const struct {
    int id;
    const wchar_t* cls;
    const wchar_t* text;
  } items[] = {{1, L"BUTTON", L"Next >"},  {2, L"BUTTON", L"Cancel"}, {3, L"BUTTON", L"< Back"},
               {1018, L"STATIC", L""},      {1028, L"STATIC", L"Nullsoft"}, {1034, L"STATIC", L"header"}};
  for (const auto& item : items) {
    CreateWindowExW(0, item.cls, item.text, WS_CHILD | WS_VISIBLE, 10, 10, 80, 24, window_,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(item.id)), GetModuleHandleW(nullptr), nullptr);
  }
}

FakeInstaller::~FakeInstaller() { Destroy(); }

void FakeInstaller::Destroy() {
  if (window_) DestroyWindow(window_);
  // Cleared so that the destructor does not destroy the window again after a test has called
  // Destroy itself.
  window_ = nullptr;
}

Canvas::Canvas(int width, int height, COLORREF fill) : width_(width), height_(height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof(info.bmiHeader);
  info.bmiHeader.biWidth = width;
  // A negative height puts the top row first in memory. With 32-bit pixels the rows have no
  // padding either, so Pixel can index with y * width_ + x.
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  dc_ = CreateCompatibleDC(nullptr);
  bitmap_ = CreateDIBSection(dc_, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  bits_ = static_cast<uint32_t*>(bits);
  old_ = SelectObject(dc_, bitmap_);
  HBRUSH brush = CreateSolidBrush(fill);
  RECT all{0, 0, width, height};
  FillRect(dc_, &all, brush);
  DeleteObject(brush);
}

Canvas::~Canvas() {
  // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
  SelectObject(dc_, old_);
  DeleteObject(bitmap_);
  DeleteDC(dc_);
}

COLORREF Canvas::Pixel(int x, int y) const {
  // GDI may still hold batched drawing calls; they must reach the bitmap before its memory is read
  // directly.
  GdiFlush();
  if (x < 0 || y < 0 || x >= width_ || y >= height_ || !bits_) return CLR_INVALID;
  const uint32_t p = bits_[y * width_ + x];
  // The DIB stores 0x00RRGGBB but a COLORREF is 0x00BBGGRR, so the channels are taken apart and
  // rebuilt: 0x00FF8000 becomes RGB(255, 128, 0).
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

bool Near(COLORREF a, COLORREF e, int t) {
  return abs(GetRValue(a) - GetRValue(e)) <= t && abs(GetGValue(a) - GetGValue(e)) <= t &&
         abs(GetBValue(a) - GetBValue(e)) <= t;
}

std::string Hex(COLORREF c) {
  char text[16];
  snprintf(text, sizeof(text), "#%02X%02X%02X", GetRValue(c), GetGValue(c), GetBValue(c));
  return text;
}

bool StartHostProgram(const std::wstring& command) {
  // CreateProcessW may write into its command line, so it gets a copy it can modify.
  std::wstring line = command;
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
    return false;
  }
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return true;
}

std::wstring UnixPath(const std::wstring& windows_path) {
  using ToUnix = char*(CDECL*)(const wchar_t*);
  auto to_unix = reinterpret_cast<ToUnix>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
  // The export exists only under Wine; on real Windows the result is an empty path.
  if (!to_unix) return {};
  char* unix_path = to_unix(windows_path.c_str());
  if (!unix_path) return {};
  std::wstring result;
  const int n = MultiByteToWideChar(CP_UTF8, 0, unix_path, -1, nullptr, 0);
  // n counts the terminating null, so 1 means an empty path and 0 a failed conversion; both leave
  // the result empty.
  if (n > 1) {
    result.resize(n - 1);
    MultiByteToWideChar(CP_UTF8, 0, unix_path, -1, result.data(), n);
  }
  // Wine allocates the path on the process heap and leaves freeing it to the caller.
  HeapFree(GetProcessHeap(), 0, unix_path);
  return result;
}

}  // namespace ixo_setup_ui_test
