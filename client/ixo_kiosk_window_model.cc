#include "ixo_kiosk_window_model.h"

#include <algorithm>

#include "ixo_new_tab_url.h"
#include "ixo_placement.h"
#include "ixo_space_manager.h"
#include "ixo_text_conversion.h"
#include "ixo_url_display.h"

namespace ixo_client {
namespace {

constexpr wchar_t kKioskClass[] = L"IxoKioskShell";

int U(int v, int dpi) { return MulDiv(v, dpi, 96); }

bool OfThisProcess(HWND window) {
  DWORD pid = 0;
  return window && GetWindowThreadProcessId(window, &pid) && pid == GetCurrentProcessId();
}

struct Gather {
  HMONITOR monitor;
  std::vector<KioskSibling>* siblings;
};

BOOL CALLBACK CollectKiosk(HWND window, LPARAM param) noexcept {
  auto* gather = reinterpret_cast<Gather*>(param);
  wchar_t name[32] = {};
  if (!OfThisProcess(window) || !GetClassNameW(window, name, 32) ||
      std::wstring_view(name) != kKioskClass) {
    return TRUE;
  }
  KioskSibling sibling;
  GetWindowRect(window, &sibling.rect);
  sibling.visible = IsWindowVisible(window) != FALSE;
  sibling.minimized = IsIconic(window) != FALSE;
  sibling.maximized = IsZoomed(window) != FALSE;
  sibling.onMonitor = MonitorFromWindow(window, MONITOR_DEFAULTTONULL) == gather->monitor;
  gather->siblings->push_back(sibling);
  return TRUE;
}

}  // namespace

RECT KioskPlacement(const RECT& work, int dpi, const std::vector<KioskSibling>& siblings) {
  const int w = MulDiv(980, dpi, 96);
  const int h = MulDiv(680, dpi, 96);
  RECT r{work.left + (work.right - work.left - w) / 2, work.top + (work.bottom - work.top - h) / 2,
         0, 0};
  for (const KioskSibling& s : siblings) {
    if (!s.visible || s.minimized || s.maximized || !s.onMonitor) continue;
    r.left = s.rect.left + MulDiv(28, dpi, 96);
    if (r.left + w > work.right) r.left = work.left;
    r.top = s.rect.top;
    break;
  }
  r.right = r.left + w;
  r.bottom = r.top + h;
  return r;
}

RECT KioskPlacementFromSystem(int* dpiOut) {
  POINT cursor{};
  GetCursorPos(&cursor);
  HWND under = WindowFromPoint(cursor);
  HWND foreground = GetForegroundWindow();
  HWND reference = nullptr;
  HMONITOR monitor = nullptr;
  if (OfThisProcess(under)) {
    reference = GetAncestor(under, GA_ROOT);
    monitor = MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST);
  } else if (OfThisProcess(foreground)) {
    reference = foreground;
    monitor = MonitorFromWindow(foreground, MONITOR_DEFAULTTONEAREST);
  } else {
    monitor = MonitorFromPoint(cursor, MONITOR_DEFAULTTONEAREST);
  }
  const RECT work = MonitorWorkArea(monitor);
  UINT dpi = reference ? GetDpiForWindow(reference) : 0;
  if (!dpi) dpi = GetDpiForSystem();
  if (!dpi) dpi = 96;
  std::vector<KioskSibling> siblings;
  Gather gather{monitor, &siblings};
  EnumWindows(&CollectKiosk, reinterpret_cast<LPARAM>(&gather));
  if (dpiOut) *dpiOut = static_cast<int>(dpi);
  return KioskPlacement(work, static_cast<int>(dpi), siblings);
}

std::wstring KioskDisplayHost(const std::wstring& url) {
  if (url.empty() || url == L"about:blank" || url.rfind(L"chrome-extension:", 0) == 0 ||
      IsNewTabPageUrl(WideToUtf8(url))) {
    return {};
  }
  if (url.find(L"://") == std::wstring::npos) return url;
  // User information is left out: it may hold a password, and it reads as
  // the host it is not.
  std::wstring host = HostAndPortOfUrl(url).value_or(std::wstring());
  if (host.size() > 4 && host.compare(0, 4, L"www.") == 0) host.erase(0, 4);
  if (host == L"www.") host.clear();
  return host.empty() ? url : host;
}

KioskToolbarLayout LayoutKioskToolbar(const KioskToolbarInput& in) {
  const auto u = [&](int v) { return U(v, in.dpi); };
  KioskToolbarLayout l;
  const int mid = u(44) / 2;
  l.toolbar = {0, 0, in.width, u(44)};
  l.content = {0, u(44), in.width, in.height};
  const int minimizeLeft = in.width - 3 * u(46);
  int r = minimizeLeft - u(12);
  if (in.hasSpaces) {
    const int bw = std::min(u(220), u(6) + u(32) + u(6) + u(12) + u(6) + u(6) +
                                        in.openLabelWidth + in.spaceNameWidth);
    l.splitButton = {r - bw, mid - u(32) / 2, r, mid + u(32) / 2};
    l.splitArrow = {r - u(32), l.splitButton.top, r, l.splitButton.bottom};
    l.splitMain = {l.splitButton.left, l.splitButton.top, r - u(32), l.splitButton.bottom};
    r = l.splitButton.left - u(8);
  }
  int x = u(12);
  if (in.canGoBack) {
    l.back = {u(12), mid - u(32) / 2, u(12) + u(32), mid + u(32) / 2};
    x = l.back.right + u(8);
  }
  l.address = {x, mid - u(32) / 2, std::max(r, x), mid + u(32) / 2};
  l.host = {x + u(8), l.address.top, std::max(r, x) - u(8), l.address.bottom};
  if (l.address.right - l.address.left >= u(132)) {
    const int e = l.address.right;
    l.copyLink = {e - u(5) - u(24), mid - u(24) / 2, e - u(5), mid + u(24) / 2};
    l.extensions = {l.copyLink.left - u(2) - u(24), mid - u(24) / 2, l.copyLink.left - u(2),
                    mid + u(24) / 2};
    if (in.hasProfile) {
      const int bw2 = std::min<int>({u(8) + u(12) + u(6) + in.profileNameWidth + u(8), u(138),
                                static_cast<int>(l.extensions.left) - (u(6) + u(48) + x + u(5))});
      if (bw2 > 0) {
        l.badge = {x + u(5), mid - u(26) / 2, x + u(5) + bw2, mid + u(26) / 2};
        l.host.left = l.badge.right + u(6);
      }
    }
    l.host.right = l.extensions.left - u(6);
  }
  return l;
}

KioskSpaceChoice BuildKioskSpaceList(const std::vector<SpaceListEntry>& spaces, bool incognito,
                                     const std::string& preferred, const std::string& current,
                                     const std::wstring& newIncognitoLabel) {
  KioskSpaceChoice choice;
  for (const SpaceListEntry& space : spaces) {
    if (incognito && space.id.rfind("space.incognito.", 0) != 0) continue;
    KioskSpaceEntry entry;
    entry.id = space.id;
    entry.label = Utf8ToWide(space.name.empty() ? "Space " + space.id : space.name);
    entry.icon = Utf8ToWide(space.iconText);
    choice.entries.push_back(std::move(entry));
  }
  if (incognito) {
    if (choice.entries.empty()) {
      choice.entries.push_back({kKioskNewIncognitoSpace, newIncognitoLabel, L""});
    }
    choice.selected = choice.entries.front().id;
    return choice;
  }
  const bool listed = std::any_of(choice.entries.begin(), choice.entries.end(),
                                  [&](const KioskSpaceEntry& e) { return e.id == preferred; });
  choice.selected = !preferred.empty() && listed ? preferred : current;
  return choice;
}

}  // namespace ixo_client
