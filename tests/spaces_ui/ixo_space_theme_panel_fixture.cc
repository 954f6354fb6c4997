#include "ixo_space_theme_panel_fixture.h"

#include "ixo_spaces_strip_fixture.h"
#include "ixo_theme.h"

namespace ixo_test {

using ixo_client::SpaceTheme;

FakeThemeShell::FakeThemeShell() = default;

FakeThemeShell::~FakeThemeShell() { DestroyOwner(); }

bool FakeThemeShell::CreateOwner(int x, int y, int width, int height) {
  static const ATOM atom = [] {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    wc.lpszClassName = L"IxoThemePanelTestOwner";
    return RegisterClassExW(&wc);
  }();
  if (!atom) return false;
  owner = CreateWindowExW(0, L"IxoThemePanelTestOwner", L"Owner", WS_OVERLAPPEDWINDOW, x, y,
                          width, height, nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!owner) return false;
  ShowWindow(owner, SW_SHOW);
  SetForegroundWindow(owner);
  // In front and painted: the panel it owns opens over it from there.
  return FakeStripHost::PumpUntil([this] {
    return GetForegroundWindow() == owner && !GetUpdateRect(owner, nullptr, FALSE);
  });
}

void FakeThemeShell::DestroyOwner() {
  if (owner) DestroyWindow(owner);  // Destroys an open panel with it.
  owner = nullptr;
  // What the destruction posted.
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

ixo_client::IxoPalette FakeThemeShell::CurrentPalette() {
  ixo_client::IxoPalette palette;
  ixo_client::MakePalette(&palette, ixo_client::FindTheme("pure"),
                          dark ? ixo_client::kAppearanceDark : ixo_client::kAppearanceLight, 10);
  return palette;
}

std::string FakeThemeShell::SpaceThemeId(const std::string&) { return ""; }

std::optional<SpaceTheme> FakeThemeShell::SpaceThemeOf(const std::string& spaceId) {
  auto it = themes.find(spaceId);
  if (it == themes.end()) return std::nullopt;
  return it->second;
}

void FakeThemeShell::SetSpaceTheme(const std::string& spaceId, const SpaceTheme& theme) {
  themes[spaceId] = theme;
  stored.push_back(theme);
}

void FakeThemeShell::PreviewSpaceTheme(const std::string&, const SpaceTheme& theme) {
  // The Space manager rebuilds the Space's palette on every preview.
  ixo_client::MakeSpacePalette(&previewPalette, ixo_client::FindTheme("pure"),
                               dark ? ixo_client::kAppearanceDark : ixo_client::kAppearanceLight,
                               theme);
  previews.push_back(theme);
}

void FakeThemeShell::Pump(int ms) { FakeStripHost::Pump(ms); }

ixo_client::IxoSpaceThemePanel* OpenPanel() {
  HWND hwnd = FindWindowW(L"IxoSpaceThemePanel", nullptr);
  if (!hwnd) return nullptr;
  auto* window = reinterpret_cast<ixo_client::IxoWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  return dynamic_cast<ixo_client::IxoSpaceThemePanel*>(window);
}

}  // namespace ixo_test
