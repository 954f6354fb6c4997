// The history page: its addresses, window, fields and the two observers;
// loading and rows; layout and hit rectangles; selection, opening and
// changes; input; painting; automation.
#include "ixo_history_page.h"

#include <windowsx.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwctype>
#include <utility>

#include "ixo_engine_window_cache.h"
#include "ixo_i18n.h"
#include "ixo_json_writer.h"
#include "ixo_local_store.h"
#include "ixo_prompt_variants.h"
#include "ixo_shapes.h"
#include "ixo_shell_window.h"
#include "ixo_text_conversion.h"
#include "ixo_themed_menu.h"
#include "ixo_toast.h"
#include "ixo_window_effects.h"

namespace ixo_client {
namespace {

constexpr double kEpochTicks = 116444736000000000.0;
constexpr UINT kLeftLine = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
constexpr UINT kCentredLine = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
constexpr UINT kRightLine = DT_RIGHT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX;
constexpr int kOpenLimit = 50;
constexpr const char* kRangeKeys[5] = {"history.dateRange.all", "history.dateRange.today",
                                       "history.dateRange.yesterday", "history.dateRange.week",
                                       "history.dateRange.custom"};
constexpr const char* kRangeNames[5] = {"all", "today", "yesterday", "week", "custom"};
constexpr const char* kClearKeys[5] = {"history.clear.lastHour", "history.clear.lastDay",
                                       "history.clear.lastWeek", "history.clear.fourWeeks",
                                       "history.clear.allTime"};
constexpr const char* kKindNames[5] = {"day", "visit", "group", "groupVisit", "archive"};

bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, strlen(prefix), prefix) == 0;
}

bool ToSystemTime(double t, SYSTEMTIME* out) {
  const double ticks = t * 1e7 + kEpochTicks;
  if (!(ticks >= 0) || ticks > 9.2e18) return false;
  const uint64_t v = static_cast<uint64_t>(ticks);
  FILETIME ft{static_cast<DWORD>(v & 0xffffffffu), static_cast<DWORD>(v >> 32)};
  return FileTimeToSystemTime(&ft, out) != FALSE;
}

double FromSystemTime(const SYSTEMTIME& st) {
  FILETIME ft{};
  if (!SystemTimeToFileTime(&st, &ft)) return 0;
  const uint64_t v = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return (static_cast<double>(v) - kEpochTicks) / 1e7;
}

// The local calendar date of t.
bool LocalDate(double t, SYSTEMTIME* local) {
  SYSTEMTIME utc{};
  return ToSystemTime(t, &utc) && SystemTimeToTzSpecificLocalTime(nullptr, &utc, local);
}

double NowSeconds() { return static_cast<double>(UnixTimeMs()) / 1000.0; }

std::wstring Wide(const std::string& s) { return Utf8ToWide(s); }
std::string Narrow(const std::wstring& s) { return WideToUtf8(s); }

std::wstring LocalTimeText(double t) {
  SYSTEMTIME local{};
  if (!LocalDate(t, &local)) return {};
  wchar_t buffer[64] = {};
  if (!GetTimeFormatEx(LOCALE_NAME_USER_DEFAULT, TIME_NOSECONDS, &local, nullptr, buffer, 64))
    return {};
  return buffer;
}

std::wstring LocalDateText(double t, DWORD flags) {
  SYSTEMTIME local{};
  if (!LocalDate(t, &local)) return {};
  wchar_t buffer[128] = {};
  if (!GetDateFormatEx(LOCALE_NAME_USER_DEFAULT, flags, &local, nullptr, buffer, 128, nullptr))
    return {};
  return buffer;
}

std::wstring StatusText(int status) { return I18nString(HistoryStatusMessageKey(status)); }

std::wstring LowerCase(std::wstring s) {
  if (!s.empty()) {
    CharLowerBuffW(s.data(), static_cast<DWORD>(s.size()));
  }
  return s;
}

SIZE TextSize(HDC dc, HFONT font, const std::wstring& text) {
  SIZE size{};
  HGDIOBJ old = SelectObject(dc, font);
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  return size;
}

bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

bool Contains(const RECT& r, POINT p) { return PtInRect(&r, p) != FALSE; }

// Plain GDI shapes: the anti-aliased ones cost milliseconds each under Wine,
// and a list repaints dozens of them on every wheel notch.
void RoundFill(HDC dc, const RECT* r, int radius, COLORREF colour) {
  if (!Empty(*r)) GdiRoundRectFallback(dc, r, radius, colour, std::nullopt, 0);
}
void RoundStroke(HDC dc, const RECT* r, int radius, COLORREF colour, int width) {
  if (!Empty(*r)) GdiRoundRectFallback(dc, r, radius, std::nullopt, colour, width);
}

void DrawLine(HDC dc, HFONT font, COLORREF colour, const std::wstring& text, RECT r, UINT flags) {
  if (Empty(r) || text.empty()) return;
  HGDIOBJ old = SelectObject(dc, font);
  SetTextColor(dc, colour);
  DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, flags);
  SelectObject(dc, old);
}

}  // namespace

namespace {
IxoTabArchiveAccess* g_tab_archive = nullptr;
}  // namespace

IxoTabArchiveAccess* CurrentTabArchive() { return g_tab_archive; }
void SetCurrentTabArchive(IxoTabArchiveAccess* archive) { g_tab_archive = archive; }

// --- Addresses, hosts and dates.

std::string HistoryUrlHost(const std::string& url) {
  if (url.size() < 3) return {};
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos) return {};
  std::string host = url.substr(scheme + 3);
  const size_t end = host.find_first_of("/?#");
  if (end != std::string::npos) host.resize(end);
  const size_t at = host.rfind('@');
  if (at != std::string::npos) host.erase(0, at + 1);
  // A bracketed IPv6 host ends at its ']'; any other at its port's ':'.
  const size_t close = host.rfind(']');
  const size_t colon = host.rfind(':');
  if (!host.empty() && host[0] == '[' && close != std::string::npos) {
    host.resize(close + 1);
  } else if (close == std::string::npos && colon != std::string::npos) {
    host.resize(colon);
  }
  for (char& c : host) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return host;
}

bool IsOpenableHistoryUrl(const std::string& url) {
  if (url.size() >= 5 && StartsWith(url, "file:")) return true;
  if (url.size() < 7) return false;
  if (StartsWith(url, "http://") || (url.size() >= 8 && StartsWith(url, "https://"))) {
    return !HistoryUrlHost(url).empty();
  }
  return false;
}

double LocalMidnight(double t) {
  SYSTEMTIME local{};
  if (!LocalDate(t, &local)) return 0;
  local.wHour = local.wMinute = local.wSecond = local.wMilliseconds = 0;
  SYSTEMTIME utc{};
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc)) return 0;
  return FromSystemTime(utc);
}

double ShiftLocalMidnight(double t, int days) {
  return LocalMidnight(t + 43200.0 + days * 86400.0);
}

std::vector<double> DayStarts(double begin, double end) {
  std::vector<double> out;
  double d = LocalMidnight(begin);
  while (d < end && out.size() < 4000) {
    out.push_back(d);
    const double next = ShiftLocalMidnight(d, 1);
    if (!(next > d)) break;  // A clock that cannot move on.
    d = next;
  }
  return out;
}

bool ParseHistoryDate(const std::wstring& text, double* out) {
  int y = 0, m = 0, d = 0;
  if (swscanf(text.c_str(), L"%d-%d-%d", &y, &m, &d) != 3) return false;
  if (y < 1970 || y > 30000 || m < 1 || m > 12 || d < 1 || d > 31) return false;
  SYSTEMTIME local{};
  local.wYear = static_cast<WORD>(y);
  local.wMonth = static_cast<WORD>(m);
  local.wDay = static_cast<WORD>(d);
  SYSTEMTIME utc{};
  // A day past the month's end (31 April) has no local midnight.
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc)) return false;
  *out = FromSystemTime(utc);
  return true;
}

std::wstring HistoryDayLabel(double x) {
  const double today = LocalMidnight(NowSeconds());
  if (std::fabs(x - today) < 1) return I18nString("history.list.today");
  const double yesterday = LocalMidnight(today + 43200.0 - 86400.0);
  if (std::fabs(x - yesterday) < 1) return I18nString("history.list.yesterday");
  return LocalDateText(x, DATE_LONGDATE);
}

// --- Rows.

std::string IxoHistoryRow::Key() const {
  switch (kind) {
    case kHistoryRowGroup: return "group:" + group.id;
    case kHistoryRowArchive: return archive.id;
    case kHistoryRowVisit:
    case kHistoryRowGroupVisit: return visit.id;
    default: return {};
  }
}

std::string IxoHistoryRow::Url() const {
  if (kind == kHistoryRowArchive) {
    return archive.members.empty() ? std::string() : archive.members.front().url;
  }
  if (kind == kHistoryRowGroup) return group.latest.url;
  return visit.url;
}

void IxoHistoryPage::AppendVisitRow(const IxoHistoryVisit& visit, IxoHistoryRowKind kind) {
  IxoHistoryRow row;
  row.kind = kind;
  row.visit = visit;
  rows_.push_back(std::move(row));
}

void IxoHistoryPage::AddDayHeaderIfNew(double& lastDay, double day) {
  if (std::fabs(day - lastDay) < 1) return;
  lastDay = day;
  IxoHistoryRow row;
  row.kind = kHistoryRowDay;
  row.day = day;
  row.dayLabel = HistoryDayLabel(day);
  rows_.push_back(std::move(row));
}

void IxoHistoryPage::RebuildVisitRows() {
  rows_.clear();
  double lastDay = -1;
  if (!grouped_) {
    // One label per local day: labels are asked only when the day changes.
    for (const IxoHistoryVisit& v : visits_) {
      AddDayHeaderIfNew(lastDay, LocalMidnight(v.time));
      AppendVisitRow(v, kHistoryRowVisit);
    }
    return;
  }
  for (const IxoHistoryGroup& g : groups_) {
    AddDayHeaderIfNew(lastDay, g.dayStart);
    IxoHistoryRow row;
    row.kind = kHistoryRowGroup;
    row.group = g;
    row.visit = g.latest;
    rows_.push_back(std::move(row));
    auto it = expandedGroups_.find(g.id);
    if (it == expandedGroups_.end()) continue;
    for (const IxoHistoryVisit& v : it->second) AppendVisitRow(v, kHistoryRowGroupVisit);
  }
}

}  // namespace ixo_client

// --- The page object and its window.

namespace ixo_client {

IxoHistoryPage::IxoHistoryPage(IxoShellWindow* shell) : shell_(shell) {
  std::weak_ptr<bool> alive = alive_;
  serviceObserverId_ =
      IxoHistoryService::Instance().AddObserver([this, alive](const std::string& profile, int kind) {
        if (alive.expired() || !IsVisible() || tab_ != 0 || profile != CurrentProfileId()) return;
        if (kind == 1) {
          Reload();
          return;
        }
        newActivity_ = true;
        Layout();
        BuildHitRects();
        Invalidate();
      });
  if (IxoTabArchiveAccess* archive = CurrentTabArchive()) {
    archiveListenerId_ = archive->AddListener([this, alive] {
      if (!alive.expired() && IsVisible() && tab_ == 1) LoadArchives();
    });
  }
}

IxoHistoryPage::~IxoHistoryPage() {
  *alive_ = false;
  IxoHistoryService::Instance().RemoveObserver(serviceObserverId_);
  if (IxoTabArchiveAccess* archive = CurrentTabArchive()) archive->RemoveListener(archiveListenerId_);
  if (pendingRequestId_ != 0) {
    IxoHistoryService::Instance().Cancel(queryProfileId_, pendingRequestId_);
  }
  Destroy();
  if (editBrush_) DeleteObject(editBrush_);
  ReleaseEditCanvas(&search_.canvas);
  ReleaseEditCanvas(&website_.canvas);
}

ixo_framework::IxoFramework* IxoHistoryPage::Framework() const {
  return shell_ ? shell_->params().framework : nullptr;
}

bool IxoHistoryPage::Usable() const {
  return shell_ && !shell_->IsIncognito() && IxoHistoryService::Instance().IsAvailable();
}

int64_t IxoHistoryPage::ActiveWindowId() const {
  return shell_ ? std::max<int64_t>(0, shell_->ActiveBrowserId()) : 0;
}

std::string IxoHistoryPage::CurrentProfileId() const {
  if (!shell_ || !shell_->params().cache) return {};
  const ixo_framework::WindowSnapshot* record = shell_->params().cache->Find(ActiveWindowId());
  return record ? record->profile : std::string();
}

void IxoHistoryPage::EnsureCreated() {
  if (Hwnd() || !shell_) return;
  HWND host = shell_->window_handle();
  if (!host) return;
  WindowClassSpec spec;
  spec.className = L"IxoHistoryPage";
  spec.classStyle = CS_DBLCLKS;
  spec.cursor = IDC_ARROW;
  IxoLayerOptions options;
  options.style = WS_CLIPCHILDREN;
  if (!Create(spec, host, RECT{}, options)) return;
  CreateEdit(search_, kSearchId, "history.search.placeholder");
  CreateEdit(website_, kWebsiteId, "history.page.websitePlaceholder");
  debounceTimerId_ = AllocateTimerId();
}

void IxoHistoryPage::CreateEdit(Edit& edit, int id, const char* placeholderKey) {
  if (edit.hwnd || !Hwnd()) return;
  edit.placeholderKey = placeholderKey;
  edit.hwnd = CreateWindowExW(0, L"EDIT", L"", WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 0, 0, 0,
                              Hwnd(), reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                              GetModuleHandleW(nullptr), nullptr);
  if (!edit.hwnd) return;
  SendMessageW(edit.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(fonts().GetUiFont(13, 400)), TRUE);
  SetWindowLongPtrW(edit.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  edit.previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      edit.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&IxoHistoryPage::EditProc)));
}

LRESULT CALLBACK IxoHistoryPage::EditProc(HWND hwnd, UINT message, WPARAM wParam,
                                          LPARAM lParam) {
  auto* page = reinterpret_cast<IxoHistoryPage*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!page) return DefWindowProcW(hwnd, message, wParam, lParam);
  Edit& edit = hwnd == page->search_.hwnd ? page->search_ : page->website_;
  WNDPROC previous = edit.previous ? edit.previous : DefWindowProcW;
  if (page->shell_) {
    switch (message) {
      case WM_ERASEBKGND:
        return 1;
      case WM_PAINT: {
        IxoPalette p;
        page->ResolvePalette(&p);
        edit.lastBackground = p.pressed;
        if (PaintEditWithPlaceholder(hwnd, previous, p.pressed, &edit.canvas,
                                     I18nString(edit.placeholderKey), p.textTertiary)) {
          return 0;
        }
        break;
      }
      case WM_KEYDOWN:
        if (wParam == VK_RETURN) {
          page->KillTimer(page->debounceTimerId_);
          page->OnTimerFired(page->debounceTimerId_);
          return 0;
        }
        // A plain EDIT selects nothing on Ctrl+A.
        if (wParam == 'A' && GetKeyState(VK_CONTROL) < 0) {
          SendMessageW(hwnd, EM_SETSEL, 0, -1);
          return 0;
        }
        break;
      case WM_CHAR:
        if (wParam == 10 || wParam == 13 || wParam == 1) return 0;
        break;
      default:
        break;
    }
  }
  const bool repaint = IsEditRepaintMessage(message, wParam);
  const LRESULT result = CallWindowProcW(previous, hwnd, message, wParam, lParam);
  if (repaint && IsWindow(hwnd)) ::InvalidateRect(hwnd, nullptr, FALSE);
  return result;
}

void IxoHistoryPage::Show(bool archived, int ownerKey) {
  EnsureCreated();
  if (!Hwnd()) return;
  const bool wasVisible = IsVisible();
  const bool sameKey = ownerKey == ownerKey_;
  ownerKey_ = ownerKey;
  const int wanted = archived ? 1 : 0;
  const bool profileSame = CurrentProfileId() == queryProfileId_;
  if (sameKey && wasVisible && tab_ == wanted && profileSame) {
    Place();
    IxoLayerWindow::Show();
    return;
  }
  if (!sameKey || !profileSame) {
    range_ = 0;
    grouped_ = false;
    source_.clear();
    hostInvalid_ = false;
    keyword_.clear();
    websiteText_.clear();
    host_.clear();
    if (search_.hwnd) SetWindowTextW(search_.hwnd, L"");
    if (website_.hwnd) SetWindowTextW(website_.hwnd, L"");
    KillTimer(debounceTimerId_);
  }
  tab_ = wanted;
  selection_.clear();
  CloseContext();
  Place();
  Reload();
  IxoLayerWindow::Show();
}

void IxoHistoryPage::Hide() {
  CloseContext();
  IxoLayerWindow::Hide();
}

void IxoHistoryPage::Place() {
  if (!Hwnd() || !shell_) return;
  SyncDpi();
  SetBoundsClipped(shell_->content_rect());
  BringToFront();
  Layout();
  LayoutRows();
}

void IxoHistoryPage::OnThemeChanged() {
  if (!Hwnd()) return;
  failedFavicons_.clear();
  RefreshWindowPalette(this);
}

void IxoHistoryPage::OnSize(int, int) {
  Layout();
  LayoutRows();
  Invalidate();
}

void IxoHistoryPage::OnDpiChanged(int) {
  for (Edit* e : {&search_, &website_}) {
    if (e->hwnd) {
      SendMessageW(e->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(fonts().GetUiFont(13, 400)),
                   TRUE);
    }
  }
  Layout();
  LayoutRows();
}

void IxoHistoryPage::ResolvePalette(IxoPalette* out) {
  if (!out) return;
  if (shell_) {
    shell_->CurrentPalette(out);
    return;
  }
  *out = IxoPalette{};
}

void IxoHistoryPage::CloseContext() {
  if (!contextOpen_) return;
  contextOpen_ = false;
  contextRows_.clear();
  BuildHitRects();
  Invalidate();
}

void IxoHistoryPage::SetMessage(const std::wstring& text) {
  message_ = text;
  Layout();
  LayoutRows();
  Invalidate();
}

void IxoHistoryPage::Refresh() {
  Layout();
  LayoutRows();
  Invalidate();
}

// --- Filters and loading.

bool IxoHistoryPage::ComputeRange(double& begin, double& end) const {
  const double now = NowSeconds();
  const double m = LocalMidnight(now);
  begin = 0;
  end = now;
  switch (range_) {
    case 1: begin = m; break;
    case 2: begin = ShiftLocalMidnight(m, -1); end = m; break;
    case 3: begin = ShiftLocalMidnight(m, -6); break;
    case 4: {
      begin = customBegin_;
      const double d = ShiftLocalMidnight(customEnd_, 1);
      if (!(d > customBegin_)) return false;
      end = std::min(d, now);
      break;
    }
    default: break;
  }
  return true;
}

void IxoHistoryPage::CommitFields() {
  keyword_ = search_.hwnd ? ReadControlText(search_.hwnd) : std::wstring();
  websiteText_ = website_.hwnd ? TrimWhitespace(ReadControlText(website_.hwnd)) : std::wstring();
  host_ = websiteText_.empty() ? std::string()
                               : IxoHistoryService::Instance().NormalizeHost(Narrow(websiteText_));
  hostInvalid_ = !websiteText_.empty() && host_.empty();
  selection_.clear();
  Reload();
}

void IxoHistoryPage::Reload() {
  ++generation_;
  if (pendingRequestId_ != 0) {
    IxoHistoryService::Instance().Cancel(queryProfileId_, pendingRequestId_);
    pendingRequestId_ = 0;
  }
  rows_.clear();
  visits_.clear();
  groups_.clear();
  expandedGroups_.clear();
  archives_.clear();
  nextCursor_.clear();
  loading_ = loadFailed_ = newActivity_ = false;
  scroll_ = 0;
  message_.clear();
  queryProfileId_ = CurrentProfileId();
  if (tab_ == 1) {
    LoadArchives();
    return;
  }
  if (!Usable()) {
    Refresh();
    return;
  }
  double begin = 0, end = 0;
  if (hostInvalid_) {
    message_ = I18nString("history.error.invalidHost");
  } else if (!ComputeRange(begin, end)) {
    message_ = I18nString("history.error.invalidDates");
  } else {
    if (grouped_ && begin == 0) {
      ixo_framework::IxoFramework* fw = Framework();
      const int n = fw ? fw->HistoryDaySpan() : 0;
      const int offset = n >= 1 ? 1 - n : -3649;
      begin = ShiftLocalMidnight(LocalMidnight(end), offset);
    }
    queryBegin_ = begin;
    queryEnd_ = end;
    dayStarts_ = grouped_ ? DayStarts(begin, end) : std::vector<double>();
    Layout();
    LoadMore();
    return;
  }
  Refresh();
}

IxoHistoryQuery IxoHistoryPage::ListQuery(const char* kind, int limit) const {
  IxoHistoryQuery q;
  q.kind = kind;
  q.keyword = Narrow(TrimWhitespace(keyword_));
  q.host = host_;
  q.begin = queryBegin_;
  q.end = queryEnd_;
  q.dayStarts = dayStarts_;
  q.limit = limit;
  return q;
}

void IxoHistoryPage::LoadMore() {
  if (tab_ != 0 || loading_ || !Usable()) return;
  if (!rows_.empty() && nextCursor_.empty()) return;
  IxoHistoryQuery q = ListQuery(grouped_ ? "groups" : "visits", 100);
  q.cursor = nextCursor_;
  loading_ = true;
  std::weak_ptr<bool> alive = alive_;
  const uint64_t generation = generation_;
  const int64_t id = IxoHistoryService::Instance().Query(
      queryProfileId_, q, [this, alive, generation](const IxoHistoryResults& r) {
        if (!alive.expired()) OnVisitsResult(generation, r);
      });
  // An at-once answer has already cleared the request.
  if (loading_) pendingRequestId_ = id;
  Invalidate();
}

void IxoHistoryPage::OnVisitsResult(uint64_t generation, const IxoHistoryResults& r) {
  if (generation != generation_) return;
  pendingRequestId_ = 0;
  loading_ = false;
  if (r.status == kHistoryStatusCancelled) return;
  if (r.status != kHistoryStatusOk) {
    loadFailed_ = true;
    nextCursor_.clear();
    message_ = StatusText(r.status);
    Layout();
  } else {
    nextCursor_ = r.nextCursor;
    visits_.insert(visits_.end(), r.visits.begin(), r.visits.end());
    groups_.insert(groups_.end(), r.groups.begin(), r.groups.end());
    RebuildVisitRows();
  }
  LayoutRows();
  Invalidate();
}

void IxoHistoryPage::ExpandGroup(const std::string& groupId) {
  IxoHistoryResults none;
  none.nextCursor = nextCursor_;
  if (expandedGroups_.erase(groupId) > 0) {
    const bool wasLoading = loading_;
    const int64_t pending = pendingRequestId_;
    OnVisitsResult(generation_, none);
    // A page still on its way stays outstanding.
    loading_ = wasLoading;
    pendingRequestId_ = pending;
    return;
  }
  IxoHistoryQuery q = ListQuery("groupVisits", 150);
  q.groupId = groupId;
  std::weak_ptr<bool> alive = alive_;
  const uint64_t generation = generation_;
  IxoHistoryService::Instance().Query(
      queryProfileId_, q, [this, alive, generation, groupId](const IxoHistoryResults& r) {
        if (alive.expired() || generation != generation_) return;
        if (r.status != kHistoryStatusOk) {
          SetMessage(StatusText(r.status));
          return;
        }
        expandedGroups_[groupId] = r.visits;
        IxoHistoryResults rebuild;
        rebuild.nextCursor = nextCursor_;
        const bool wasLoading = loading_;
        const int64_t pending = pendingRequestId_;
        OnVisitsResult(generation_, rebuild);
        loading_ = wasLoading;
        pendingRequestId_ = pending;
      });
}

void IxoHistoryPage::LoadArchives() {
  rows_.clear();
  archives_.clear();
  nextCursor_.clear();
  IxoTabArchiveAccess* archive = CurrentTabArchive();
  if (!archive || !Usable()) {
    Refresh();
    return;
  }
  double begin = 0, end = 0;
  if (!ComputeRange(begin, end)) {
    message_ = I18nString("history.error.invalidDates");
    begin = customBegin_;
    end = NowSeconds();
  }
  std::vector<std::wstring> words;
  {
    const std::wstring lowered = LowerCase(TrimWhitespace(keyword_));
    size_t i = 0;
    while (i < lowered.size()) {
      const size_t j = lowered.find_first_of(L" \t", i);
      const size_t stop = j == std::wstring::npos ? lowered.size() : j;
      if (stop > i) words.push_back(lowered.substr(i, stop - i));
      i = stop + 1;
    }
  }
  for (const IxoTabArchiveRecord& entry : archive->List(CurrentProfileId())) {
    const double t = static_cast<double>(entry.archivedAt) / 1000.0;
    if (!((begin <= 0 || t >= begin) && t < end + 1)) continue;
    if (source_ == "kiosk" ? !entry.fromKiosk : (!source_.empty() && entry.spaceId != source_))
      continue;
    bool match = false;
    for (const IxoTabArchiveMember& m : entry.members) {
      if (!host_.empty() && HistoryUrlHost(m.url) != host_) continue;
      if (words.empty()) {
        match = true;
        break;
      }
      const std::wstring text = LowerCase(Wide(m.title) + L" " + Wide(m.url));
      match = std::all_of(words.begin(), words.end(),
                          [&](const std::wstring& w) { return text.find(w) != std::wstring::npos; });
      if (match) break;
    }
    if (match) archives_.push_back(entry);
  }
  double lastDay = -1;
  for (const IxoTabArchiveRecord& entry : archives_) {
    AddDayHeaderIfNew(lastDay, LocalMidnight(static_cast<double>(entry.archivedAt) / 1000.0));
    IxoHistoryRow row;
    row.kind = kHistoryRowArchive;
    row.archive = entry;
    rows_.push_back(std::move(row));
  }
  std::set<std::string> kept;
  for (const IxoHistoryRow& row : rows_) {
    const std::string key = row.Key();
    if (!key.empty() && selection_.count(key)) kept.insert(key);
  }
  selection_ = std::move(kept);
  Refresh();
}

}  // namespace ixo_client

// --- Layout and hit rectangles.

namespace ixo_client {

int IxoHistoryPage::ListTop() const {
  RECT c{};
  if (Hwnd()) GetClientRect(Hwnd(), &c);
  return c.top + Scale(56) + Scale(40) + (message_.empty() ? 0 : Scale(26));
}

void IxoHistoryPage::Layout() {
  if (!Hwnd()) return;
  RECT c{};
  GetClientRect(Hwnd(), &c);
  HDC dc = GetDC(nullptr);
  auto width = [&](const std::wstring& text, int size) {
    return dc ? TextSize(dc, fonts().GetUiFont(size, 400), text).cx : 0;
  };
  const int pad = Scale(24);
  const int y1 = c.top + Scale(56) / 2;
  const int y2 = c.top + Scale(56) + Scale(40) / 2;
  const int ch = Scale(26) / 2;
  const int fh = Scale(28) / 2;
  auto control = [&](int left, int w, int y) { return RECT{left, y - ch, left + w, y + ch}; };

  int x = c.left + pad + Scale(110);
  visitsTabRect_ = control(x, width(I18nString("history.tab.visits"), 13) + Scale(24), y1);
  archivesTabRect_ = control(visitsTabRect_.right,
                             width(I18nString("history.tab.archives"), 13) + Scale(24), y1);
  int limit = c.right - pad;
  clearRect_ = RECT{};
  if (tab_ == 0 && Usable()) {
    const int w = width(I18nString("history.clearHistory.openButton"), 13) + Scale(24);
    clearRect_ = control(limit - w, w, y1);
    limit = clearRect_.left - Scale(10);
  }
  search_.rect = RECT{std::max<LONG>(limit - Scale(240), archivesTabRect_.right + Scale(12)), y1 - fh,
                      limit, y1 + fh};
  refreshRect_ = RECT{};
  if (newActivity_ && tab_ == 0) {
    const int w = width(I18nString("history.refreshSuggestion"), 12) + Scale(20);
    const int right = search_.rect.left - Scale(10);
    if (right - w >= archivesTabRect_.right + Scale(8)) refreshRect_ = control(right - w, w, y1);
  }

  x = c.left + pad;
  for (int i = 0; i < 5; ++i) {
    std::wstring label = I18nString(kRangeKeys[i]);
    if (i == 4 && range_ == 4) {
      label = LocalDateText(customBegin_, DATE_SHORTDATE) + L" \u2013 " +
              LocalDateText(customEnd_, DATE_SHORTDATE);
    }
    rangeRects_[i] = control(x, width(label, 12) + Scale(20), y2);
    x = rangeRects_[i].right + Scale(6);
  }
  website_.rect = RECT{rangeRects_[4].right + Scale(12), y2 - fh,
                       rangeRects_[4].right + Scale(12) + Scale(170), y2 + fh};
  x = website_.rect.right + Scale(10);
  groupRect_ = sourceRect_ = RECT{};
  if (tab_ == 0) {
    groupRect_ = control(x, width(I18nString("history.options.groupVisits"), 12) + Scale(20), y2);
  } else {
    std::wstring label = I18nString("history.archiveFilter.all");
    if (source_ == "kiosk") {
      label = I18nString("history.archiveFilter.kiosk");
    } else if (!source_.empty()) {
      if (IxoTabArchiveAccess* archive = CurrentTabArchive()) {
        for (const IxoTabArchiveSpace& s : archive->RestoreTargets(CurrentProfileId())) {
          if (s.id == source_) label = Wide(s.name);
        }
      }
    }
    label += L" \u25BE";
    sourceRect_ = control(x, width(label, 12) + Scale(20), y2);
  }
  openRect_ = deleteRect_ = dismissRect_ = RECT{};
  if (!selection_.empty()) {
    dismissRect_ = control(c.right - pad - Scale(28), Scale(28), y2);
    const int dw = width(I18nString("history.delete.confirmButton"), 12) + Scale(20);
    deleteRect_ = control(dismissRect_.left - Scale(6) - dw, dw, y2);
    const int ow = width(I18nString(tab_ == 0 ? "history.selection.open"
                                              : "history.selection.restore"), 12) + Scale(20);
    openRect_ = control(deleteRect_.left - Scale(6) - ow, ow, y2);
  }
  if (dc) ReleaseDC(nullptr, dc);

  for (Edit* e : {&search_, &website_}) {
    if (!e->hwnd) continue;
    ShowWindow(e->hwnd, Usable() ? SW_SHOWNA : SW_HIDE);
    int h = Scale(16);
    if (HDC sdc = GetDC(nullptr)) {
      HGDIOBJ old = SelectObject(sdc, reinterpret_cast<HFONT>(SendMessageW(e->hwnd, WM_GETFONT, 0, 0)));
      TEXTMETRICW tm{};
      if (GetTextMetricsW(sdc, &tm)) h = tm.tmHeight;
      SelectObject(sdc, old);
      ReleaseDC(nullptr, sdc);
    }
    const int inset = Scale(8);
    SetWindowPos(e->hwnd, nullptr, e->rect.left + inset, (e->rect.top + e->rect.bottom) / 2 - h / 2,
                 std::max(0, static_cast<int>(e->rect.right - e->rect.left) - 2 * inset), h,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void IxoHistoryPage::ClampScroll() {
  RECT c{};
  if (Hwnd()) GetClientRect(Hwnd(), &c);
  // Day and visit rows each have one height: count them instead of walking.
  const int visitH = Scale(34), dayH = Scale(30);
  int64_t content = 0;
  for (const IxoHistoryRow& r : rows_) content += r.kind == kHistoryRowDay ? dayH : visitH;
  const int64_t max = std::max<int64_t>(0, ListTop() + content - c.bottom);
  scroll_ = static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(scroll_, max)));
}

void IxoHistoryPage::LayoutRows() {
  if (!Hwnd()) return;
  ClampScroll();
  RECT c{};
  GetClientRect(Hwnd(), &c);
  const int pad = Scale(24);
  const int box = Scale(14);
  int y = ListTop() - scroll_;
  for (IxoHistoryRow& row : rows_) {
    const int h = row.kind == kHistoryRowDay ? Scale(30) : Scale(34);
    row.rowRect = RECT{c.left + pad, y, c.right - pad, y + h};
    const int indent = row.kind == kHistoryRowGroupVisit ? Scale(24) : 0;
    const int left = row.rowRect.left + indent + Scale(8);
    row.checkRect = RECT{left, y + h / 2 - box / 2, left + box, y + h / 2 + box / 2};
    row.expandRect = RECT{};
    y += h;
  }
  BuildHitRects();
  if (!rows_.empty() && !nextCursor_.empty() && !loading_ &&
      rows_.back().rowRect.top < c.bottom + 6 * Scale(34)) {
    LoadMore();
  }
}

int IxoHistoryPage::RowAtPoint(POINT p) const {
  if (!Hwnd()) return -1;
  RECT list{};
  GetClientRect(Hwnd(), &list);
  list.top = ListTop();
  if (!Contains(list, p)) return -1;
  // Rows are placed top to bottom: find the first whose bottom lies below p.
  auto it = std::upper_bound(rows_.begin(), rows_.end(), p.y,
                             [](int y, const IxoHistoryRow& r) { return y < r.rowRect.bottom; });
  if (it == rows_.end() || !Contains(it->rowRect, p)) return -1;
  return static_cast<int>(it - rows_.begin());
}

void IxoHistoryPage::BuildHitRects() {
  ClearHitRects();
  if (!Hwnd()) return;
  RECT list{};
  GetClientRect(Hwnd(), &list);
  list.top = ListTop();
  if (!contextOpen_) {
    auto first = std::upper_bound(rows_.begin(), rows_.end(), list.top,
                                  [](int y, const IxoHistoryRow& r) { return y < r.rowRect.bottom; });
    for (auto it = first; it != rows_.end() && it->rowRect.top < list.bottom; ++it) {
      if (it->kind == kHistoryRowDay) continue;
      RECT hit{};
      if (!IntersectRect(&hit, &it->rowRect, &list)) continue;
      std::string title;
      if (it->kind == kHistoryRowArchive) {
        if (!it->archive.members.empty()) title = it->archive.members.front().title;
      } else {
        title = it->visit.title;
      }
      AddHitRect(hit, static_cast<int>(it - rows_.begin()), Wide(title), 3,
                 selection_.count(it->Key()) > 0, true, false);
    }
  }
  if (!Usable()) return;
  auto add = [&](const RECT& r, int id, const char* key, int role, bool on) {
    AddHitRect(r, id, I18nString(key), role, on, true, false);
  };
  add(visitsTabRect_, -10, "history.tab.visits", 4, tab_ == 0);
  add(archivesTabRect_, -11, "history.tab.archives", 4, tab_ == 1);
  if (!Empty(clearRect_)) add(clearRect_, -12, "history.clearHistory.openButton", 1, false);
  if (!Empty(refreshRect_)) add(refreshRect_, -13, "history.refreshSuggestion", 1, false);
  for (int i = 0; i < 5; ++i) add(rangeRects_[i], -20 - i, kRangeKeys[i], 2, range_ == i);
  if (!Empty(groupRect_)) add(groupRect_, -25, "history.options.groupVisits", 2, grouped_);
  if (!Empty(sourceRect_)) add(sourceRect_, -26, "history.tabPicker.label", 1, false);
  if (!selection_.empty()) {
    add(openRect_, -30, tab_ == 0 ? "history.selection.open" : "history.selection.restore", 1,
        false);
    add(deleteRect_, -31, "history.delete.confirmButton", 1, false);
    add(dismissRect_, -32, "history.message.dismiss", 1, false);
  }
  if (contextOpen_) {
    add(contextCloseRect_, -42, "history.message.dismiss", 1, false);
    if (!newerCursor_.empty()) add(showLaterRect_, -41, "history.context.showLater", 1, false);
    if (!olderCursor_.empty()) add(showEarlierRect_, -40, "history.context.showEarlier", 1, false);
    for (size_t i = 0; i < contextRows_.size(); ++i) {
      AddHitRect(contextRows_[i].rect, 100000 + static_cast<int>(i), Wide(contextRows_[i].url), 3,
                 false, true, false);
    }
  }
}

// --- Selection and opening.

void IxoHistoryPage::ToggleSelection(const std::string& id) {
  if (id.empty()) return;
  if (selection_.erase(id)) {
    selectionAnchor_ = id;
    return;
  }
  if (selection_.size() >= kSelectionLimit) {
    SetMessage(I18nString("history.message.selectionLimited"));
    return;
  }
  selection_.insert(id);
  selectionAnchor_ = id;
}

void IxoHistoryPage::SelectAll() {
  selection_.clear();
  for (const IxoHistoryRow& row : rows_) {
    if (row.kind != kHistoryRowVisit && row.kind != kHistoryRowGroupVisit &&
        row.kind != kHistoryRowArchive)
      continue;
    if (selection_.size() >= kSelectionLimit) {
      message_ = I18nString("history.message.selectionLimited");
      break;
    }
    selection_.insert(row.Key());
  }
  Refresh();
}

void IxoHistoryPage::ClickRow(int index, POINT point, bool ctrl, bool shift) {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return;
  const IxoHistoryRow row = rows_[index];
  if (row.kind == kHistoryRowDay) return;
  if (row.kind == kHistoryRowGroup) {
    if (Contains(row.checkRect, point) || Contains(row.expandRect, point)) {
      ExpandGroup(row.group.id);
    } else {
      OpenUrl(row.group.latest.url, ctrl);
    }
    return;
  }
  RECT check = row.checkRect;
  check.left -= Scale(6);
  check.right += Scale(6);
  check.top = row.rowRect.top;
  check.bottom = row.rowRect.bottom;
  if (ctrl || Contains(check, point)) {
    ToggleSelection(row.Key());
  } else if (shift && !selectionAnchor_.empty()) {
    int anchor = -1;
    for (int i = 0; i < static_cast<int>(rows_.size()); ++i) {
      if (rows_[i].Key() == selectionAnchor_) anchor = i;
    }
    if (anchor >= 0) {
      for (int i = std::min(anchor, index); i <= std::max(anchor, index); ++i) {
        const IxoHistoryRowKind k = rows_[i].kind;
        if ((k == kHistoryRowVisit || k == kHistoryRowGroupVisit || k == kHistoryRowArchive) &&
            selection_.size() < kSelectionLimit) {
          selection_.insert(rows_[i].Key());
        }
      }
    }
  } else if (!selection_.empty() || row.kind == kHistoryRowArchive) {
    ToggleSelection(row.Key());
  } else {
    OpenUrl(row.Url(), false);
    return;
  }
  Layout();
  BuildHitRects();
  Invalidate();
}

void IxoHistoryPage::OpenUrl(const std::string& url, bool newTab) {
  ixo_framework::IxoFramework* fw = Framework();
  const int64_t window = ActiveWindowId();
  if (!fw || window <= 0 || url.empty()) return;
  if (!IsOpenableHistoryUrl(url)) {
    SetMessage(I18nString("history.error.unsafeURL"));
    return;
  }
  if (newTab) {
    fw->OpenUrlInNewTab(window, url.c_str());
  } else {
    fw->NavigateWindow(window, url.c_str());
  }
}

void IxoHistoryPage::OpenSelection() {
  if (tab_ == 1) {
    RestoreSelection("");
    return;
  }
  ixo_framework::IxoFramework* fw = Framework();
  const int64_t window = ActiveWindowId();
  if (!fw || window <= 0) return;
  base::ListValue tabs;
  int count = 0;
  for (const IxoHistoryRow& row : rows_) {
    if (row.kind == kHistoryRowDay || row.kind == kHistoryRowArchive) continue;
    if (!selection_.count(row.Key()) || !IsOpenableHistoryUrl(row.Url())) continue;
    base::DictValue entry;
    entry.Set("key", "h" + std::to_string(count));
    entry.Set("url", row.Url());
    entry.Set("title", row.kind == kHistoryRowGroup ? row.group.latest.title : row.visit.title);
    tabs.Append(std::move(entry));
    ++count;
  }
  if (count == 0) return;
  if (count > kOpenLimit) {
    SetMessage(I18nString("history.error.tooMany"));
    return;
  }
  std::string json;
  if (!WriteJson(base::ValueView(tabs), &json)) return;
  const char* answer = fw->RestoreTabsJson(window, json.c_str(), "[]", "[]");
  if (!answer || std::string(answer) == "{}") {
    SetMessage(I18nString("history.openFailure.message"));
    return;
  }
  selection_.clear();
  Refresh();
}

const uint32_t* IxoHistoryPage::FaviconFor(const std::string& url, int* width, int* height) {
  const std::string host = HistoryUrlHost(url);
  if (host.empty()) return nullptr;
  auto it = faviconCache_.find(host);
  if (it != faviconCache_.end()) {
    *width = it->second.width;
    *height = it->second.height;
    return it->second.pixels.data();
  }
  if (failedFavicons_.count(host)) return nullptr;
  ixo_framework::IxoFramework* fw = Framework();
  const int64_t window = ActiveWindowId();
  if (!fw || window <= 0) return nullptr;
  int32_t w = 0, h = 0;
  const uint32_t* pixels = fw->GetFaviconPixels(window, url.c_str(), &w, &h);
  if (!pixels || w <= 0 || h <= 0 || w > 1024 || h > 1024) {
    failedFavicons_.insert(host);
    return nullptr;
  }
  Favicon& f = faviconCache_[host];
  f.pixels.assign(pixels, pixels + static_cast<size_t>(w) * h);
  f.width = *width = w;
  f.height = *height = h;
  return f.pixels.data();
}

}  // namespace ixo_client

// --- Deletion, restore and clearing.

namespace ixo_client {

void IxoHistoryPage::DeleteSelection(bool confirm) {
  std::vector<std::string> ids;
  for (const IxoHistoryRow& row : rows_) {
    if (row.kind == kHistoryRowDay || row.kind == kHistoryRowGroup) continue;
    const std::string key = row.Key();
    if (selection_.count(key) && std::find(ids.begin(), ids.end(), key) == ids.end()) {
      ids.push_back(key);
    }
  }
  if (ids.empty()) return;
  if (confirm) {
    if (!shell_) return;
    const std::wstring title =
        I18nFormat(tab_ == 1 ? "history.delete.confirmTitle.archives"
                             : "history.delete.confirmTitle.visits",
                   {I18nFormatInteger(static_cast<int64_t>(ids.size()))});
    std::weak_ptr<bool> alive = alive_;
    const bool yes = ConfirmPrompt(shell_->window_handle(), title.c_str(),
                                   I18nString("history.delete.confirmMessage"),
                                   I18nString("history.delete.confirmButton"), true);
    if (alive.expired() || !yes) return;
  }
  if (tab_ == 1) {
    if (IxoTabArchiveAccess* archive = CurrentTabArchive()) archive->Remove(ids);
    selection_.clear();
    LoadArchives();
    return;
  }
  const uint64_t generation = generation_;
  SetMessage(I18nString("history.selection.deleting"));
  std::weak_ptr<bool> alive = alive_;
  IxoHistoryService::Instance().Delete(
      CurrentProfileId(), ids, [this, alive, generation](const IxoHistoryDeletion& d) {
        if (alive.expired()) return;
        if (d.status != kHistoryStatusOk) {
          SetMessage(I18nFormat("history.message.deleteFailed", {StatusText(d.status)}));
          return;
        }
        selection_.clear();
        message_.clear();
        if (shell_) {
          IxoPalette p;
          ResolvePalette(&p);
          ShowToast(shell_->window_handle(), &p,
                    I18nFormat("history.message.deletedCount",
                               {I18nFormatInteger(static_cast<int64_t>(d.deleted.size()))}),
                    L"", 3000);
        }
        if (generation == generation_) {
          Reload();
        } else {
          Refresh();
        }
      });
}

void IxoHistoryPage::RestoreSelection(const std::string& spaceId) {
  IxoTabArchiveAccess* archive = CurrentTabArchive();
  if (!archive) return;
  std::vector<std::string> ids;
  std::string firstSpace;
  for (const IxoHistoryRow& row : rows_) {
    if (row.kind != kHistoryRowArchive || !selection_.count(row.Key())) continue;
    ids.push_back(row.Key());
    if (firstSpace.empty()) firstSpace = row.archive.spaceId;
  }
  if (ids.empty()) return;
  std::string target = spaceId.empty() ? firstSpace : spaceId;
  const std::string profile = CurrentProfileId();
  std::weak_ptr<bool> alive = alive_;
  auto done = [this, alive](const std::set<std::string>& restored, const std::string& errorKey) {
    if (alive.expired()) return;
    for (const std::string& id : restored) selection_.erase(id);
    if (!errorKey.empty()) SetMessage(I18nString(errorKey.c_str()));
    if (IsVisible() && tab_ == 1) LoadArchives();
  };
  if (!archive->IsRestoreTarget(target, profile)) {
    const std::vector<IxoTabArchiveSpace> spaces = archive->RestoreTargets(profile);
    if (spaces.empty()) {
      SetMessage(I18nString("history.error.archiveSpaceMissing"));
      return;
    }
    if (!shell_) return;
    std::vector<std::wstring> names;
    for (const IxoTabArchiveSpace& s : spaces) names.push_back(Wide(s.name));
    const int chosen = PromptOpenOrKeepHere(
        shell_->window_handle(), I18nString("history.restore.chooseSpaceTitle"),
        I18nString("history.error.archiveSpaceMissing"), names, 0,
        I18nString("history.restore.confirmButton"), I18nString("history.restore.cancelButton"),
        false, false);
    if (alive.expired() || chosen < 0 || chosen >= static_cast<int>(spaces.size())) return;
    target = spaces[chosen].id;
  }
  archive->Restore(ids, target, done);
}

void IxoHistoryPage::ShowClearHistoryDialog() {
  if (!shell_) return;
  std::vector<std::wstring> periods;
  for (const char* key : kClearKeys) periods.push_back(I18nString(key));
  std::weak_ptr<bool> alive = alive_;
  const int period = PromptOpenOrKeepHere(
      shell_->window_handle(), I18nString("history.clearHistory.title"),
      I18nString("history.clearHistory.timeRange"), periods, 0,
      I18nString("history.clearHistory.confirmButton"),
      I18nString("history.clearHistory.cancelButton"), false, false);
  if (alive.expired() || period < 0 || period > 4) return;
  const std::wstring text = periods[period] + L"\n" + I18nString("history.delete.confirmMessage") +
                            L"\n" + I18nString("history.clearHistory.includeSiteDataHint");
  bool siteData = false;
  const int button = ShowPromptWithCheckbox(
      shell_->window_handle(), I18nString("history.clearHistory.title"), text.c_str(),
      {{I18nString("history.clearHistory.cancelButton"), kPromptButtonSecondary},
       {I18nString("history.clearHistory.confirmButton"), kPromptButtonDestructive}},
      I18nString("history.clearHistory.includeSiteData"), &siteData, -1, 0);
  if (alive.expired() || button != 1) return;
  ClearHistory(period, siteData);
}

void IxoHistoryPage::ClearHistory(int period, bool includeSiteData) {
  std::weak_ptr<bool> alive = alive_;
  IxoHistoryService::Instance().Clear(CurrentProfileId(), period, includeSiteData,
                                      [this, alive](int status) {
    if (alive.expired()) return;
    if (status != kHistoryStatusOk) {
      SetMessage(I18nFormat("history.message.clearFailed", {StatusText(status)}));
      return;
    }
    if (shell_) {
      IxoPalette p;
      ResolvePalette(&p);
      ShowToast(shell_->window_handle(), &p, I18nString("history.message.cleared"), L"", 3000);
    }
    Reload();
  });
}

// --- Dates and context.

void IxoHistoryPage::ShowDateRangePrompt() {
  if (!shell_) return;
  const double today = LocalMidnight(NowSeconds());
  auto dateText = [](double t) {
    SYSTEMTIME local{};
    if (!LocalDate(t, &local)) return std::wstring();
    wchar_t buffer[32] = {};
    swprintf(buffer, 32, L"%04d-%02d-%02d", local.wYear, local.wMonth, local.wDay);
    return std::wstring(buffer);
  };
  std::weak_ptr<bool> alive = alive_;
  std::wstring start = dateText(range_ == 4 ? customBegin_ : today);
  if (!PromptText(shell_->window_handle(), I18nString("history.calendar.title.visits"),
                  I18nString("history.calendar.startDate"), &start, nullptr) ||
      alive.expired())
    return;
  std::wstring end = dateText(range_ == 4 ? customEnd_ : today);
  if (!PromptText(shell_->window_handle(), I18nString("history.calendar.title.visits"),
                  I18nString("history.calendar.endDate"), &end, nullptr) ||
      alive.expired())
    return;
  double b = 0, e = 0;
  if (!ParseHistoryDate(TrimWhitespace(start), &b) || !ParseHistoryDate(TrimWhitespace(end), &e) ||
      e < b) {
    SetMessage(I18nString("history.error.invalidDates"));
    return;
  }
  customBegin_ = b;
  customEnd_ = e;
  range_ = 4;
  selection_.clear();
  Reload();
}

void IxoHistoryPage::OpenContext(const IxoHistoryVisit& visit) {
  contextOpen_ = true;
  contextAnchor_ = visit;
  newerVisits_.clear();
  olderVisits_.clear();
  newerCursor_.clear();
  olderCursor_.clear();
  LoadContext(true);
  LoadContext(false);
  BuildHitRects();
  Invalidate();
}

void IxoHistoryPage::LoadContext(bool older) {
  IxoHistoryQuery q;
  q.kind = "context";
  q.anchorVisitId = contextAnchor_.id;
  q.older = older;
  q.end = queryEnd_ > 0 ? queryEnd_ : NowSeconds();
  q.cursor = older ? olderCursor_ : newerCursor_;
  q.limit = 20;
  std::weak_ptr<bool> alive = alive_;
  const std::string anchor = contextAnchor_.id;
  IxoHistoryService::Instance().Query(
      CurrentProfileId(), q, [this, alive, older, anchor](const IxoHistoryResults& r) {
        if (alive.expired() || !contextOpen_ || contextAnchor_.id != anchor) return;
        if (r.status != kHistoryStatusOk) {
          SetMessage(StatusText(r.status));
          return;
        }
        std::vector<IxoHistoryVisit>& list = older ? olderVisits_ : newerVisits_;
        list.insert(list.end(), r.visits.begin(), r.visits.end());
        (older ? olderCursor_ : newerCursor_) = r.nextCursor;
        Invalidate();
      });
}

// --- Input.

void IxoHistoryPage::SwitchTab(int tab) {
  ixo_framework::IxoFramework* fw = Framework();
  const int64_t window = ActiveWindowId();
  if (!fw || window <= 0 || tab == tab_) return;
  fw->NavigateWindow(window, tab == 1 ? "chrome://history/archived" : "chrome://history/");
  tab_ = tab;
  selection_.clear();
  Reload();
}

void IxoHistoryPage::OnLButtonDown(int hitIndex, POINT point) {
  if (Hwnd()) SetFocus(Hwnd());
  const bool ctrl = GetKeyState(VK_CONTROL) < 0;
  const bool shift = GetKeyState(VK_SHIFT) < 0;
  int id = -1;
  const std::vector<HitRect>& hits = HitRects();
  if (hitIndex >= 0 && hitIndex < static_cast<int>(hits.size())) {
    id = hits[hitIndex].id;
  } else {
    id = RowAtPoint(point);
  }
  if (contextOpen_) {
    if (id == -42 || !Contains(contextPanelRect_, point)) {
      CloseContext();
    } else if (id == -41) {
      LoadContext(false);
    } else if (id == -40) {
      LoadContext(true);
    } else if (id >= 100000 && id - 100000 < static_cast<int>(contextRows_.size())) {
      const std::string url = contextRows_[id - 100000].url;
      CloseContext();
      OpenUrl(url, ctrl);
    }
    return;
  }
  switch (id) {
    case -10: SwitchTab(0); return;
    case -11: SwitchTab(1); return;
    case -12: ShowClearHistoryDialog(); return;
    case -13: Reload(); return;
    case -20: case -21: case -22: case -23:
      range_ = -id - 20;
      selection_.clear();
      Reload();
      return;
    case -24: ShowDateRangePrompt(); return;
    case -25:
      grouped_ = !grouped_;
      selection_.clear();
      Reload();
      return;
    case -26: {
      // The archive source menu.
      IxoTabArchiveAccess* archive = CurrentTabArchive();
      if (!archive) return;
      HMENU menu = CreatePopupMenu();
      if (!menu) return;
      AppendMenuW(menu, MF_STRING | (source_.empty() ? MF_CHECKED : 0), 1,
                  I18nString("history.archiveFilter.all"));
      AppendMenuW(menu, MF_STRING | (source_ == "kiosk" ? MF_CHECKED : 0), 2,
                  I18nString("history.archiveFilter.kiosk"));
      const std::vector<IxoTabArchiveSpace> spaces = archive->RestoreTargets(CurrentProfileId());
      if (!spaces.empty()) AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
      for (size_t i = 0; i < spaces.size(); ++i) {
        AppendMenuW(menu, MF_STRING | (source_ == spaces[i].id ? MF_CHECKED : 0), 10 + i,
                    Wide(spaces[i].name).c_str());
      }
      POINT at{sourceRect_.left, sourceRect_.bottom};
      ClientToScreen(Hwnd(), &at);
      std::weak_ptr<bool> alive = alive_;
      const int cmd = TrackThemedPopupMenu(menu, TPM_RETURNCMD, at.x, at.y, 0, Hwnd(), nullptr);
      DestroyMenu(menu);
      if (alive.expired() || cmd <= 0) return;
      if (cmd == 1) source_.clear();
      if (cmd == 2) source_ = "kiosk";
      if (cmd >= 10 && cmd - 10 < static_cast<int>(spaces.size())) source_ = spaces[cmd - 10].id;
      selection_.clear();
      Layout();
      LoadArchives();
      return;
    }
    case -30: OpenSelection(); return;
    case -31: DeleteSelection(true); return;
    case -32:
      selection_.clear();
      Refresh();
      return;
    default: break;
  }
  const int row = RowAtPoint(point);
  if (row >= 0 && rows_[row].kind != kHistoryRowDay) ClickRow(row, point, ctrl, shift);
}

void IxoHistoryPage::OnMouseWheel(int delta, POINT) {
  const int before = scroll_;
  scroll_ -= delta / 2;
  ClampScroll();
  if (scroll_ == before) return;
  LayoutRows();
  Invalidate();
}

bool IxoHistoryPage::OnKeyDown(UINT key) {
  if (key == VK_F5) {
    Reload();
    return true;
  }
  if (key == 'A' && GetKeyState(VK_CONTROL) < 0) {
    SelectAll();
    return true;
  }
  if (key == VK_DELETE && !selection_.empty()) {
    DeleteSelection(true);
    return true;
  }
  return IxoLayerWindow::OnKeyDown(key);
}

void IxoHistoryPage::OnEscape() {
  if (contextOpen_) {
    contextOpen_ = false;
    contextRows_.clear();
  } else if (!selection_.empty()) {
    selection_.clear();
    Layout();
  } else {
    return;
  }
  BuildHitRects();
  Invalidate();
}

void IxoHistoryPage::OnTimerFired(UINT_PTR id) {
  if (id != debounceTimerId_ || !debounceTimerId_) return;
  KillTimer(debounceTimerId_);
  CommitFields();
}

LRESULT IxoHistoryPage::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool* handled) {
  switch (message) {
    case WM_COMMAND: {
      const int id = LOWORD(wParam);
      if (HIWORD(wParam) == EN_CHANGE && (id == kSearchId || id == kWebsiteId)) {
        SetTimer(debounceTimerId_, 350, false);
        *handled = true;
        return 0;
      }
      break;
    }
    case WM_CTLCOLOREDIT: {
      if (!shell_) break;
      IxoPalette p;
      ResolvePalette(&p);
      HDC dc = reinterpret_cast<HDC>(wParam);
      SetTextColor(dc, p.text);
      SetBkColor(dc, p.pressed);
      if (!editBrush_ || editBrushColour_ != p.pressed) {
        if (editBrush_) DeleteObject(editBrush_);
        editBrush_ = CreateSolidBrush(p.pressed);
        editBrushColour_ = p.pressed;
      }
      *handled = true;
      return reinterpret_cast<LRESULT>(editBrush_);
    }
    case WM_RBUTTONUP: {
      *handled = true;
      if (contextOpen_) return 0;
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const int row = RowAtPoint(p);
      if (row >= 0 && rows_[row].kind != kHistoryRowDay) ShowRowMenu(row, p);
      return 0;
    }
    case WM_MBUTTONUP: {
      *handled = true;
      if (contextOpen_) return 0;
      const POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
      const int row = RowAtPoint(p);
      if (row >= 0 && rows_[row].kind != kHistoryRowDay && rows_[row].kind != kHistoryRowArchive) {
        OpenUrl(rows_[row].Url(), true);
      }
      return 0;
    }
    default: break;
  }
  return IxoLayerWindow::OnMessage(message, wParam, lParam, handled);
}

void IxoHistoryPage::ShowRowMenu(int index, POINT point) {
  if (index < 0 || index >= static_cast<int>(rows_.size())) return;
  const IxoHistoryRow row = rows_[index];
  const std::string key = row.Key();
  if (!key.empty() && !selection_.count(key)) {
    selection_.clear();
    if (row.kind != kHistoryRowGroup) selection_.insert(key);
    selectionAnchor_ = key;
    Layout();
    BuildHitRects();
    Invalidate();
  }
  const size_t n = selection_.size();
  HMENU menu = CreatePopupMenu();
  if (!menu) return;
  const std::string host = HistoryUrlHost(row.Url());
  if (row.kind == kHistoryRowArchive) {
    AppendMenuW(menu, MF_STRING, 8, I18nString("history.menu.restore"));
    if (n < 2) AppendMenuW(menu, MF_STRING, 3, I18nString("history.menu.copyLink"));
  } else if (n < 2) {
    AppendMenuW(menu, MF_STRING, 1, I18nString("history.menu.openInNewTab"));
    AppendMenuW(menu, MF_STRING, 3, I18nString("history.menu.copyLink"));
    if (!host.empty()) {
      AppendMenuW(menu, MF_STRING, 4, I18nFormat("history.menu.showOnlyHost", {Wide(host)}).c_str());
    }
    if (row.kind == kHistoryRowGroup) {
      const std::wstring label =
          expandedGroups_.count(row.group.id)
              ? std::wstring(I18nString("history.menu.hideVisits"))
              : I18nFormat("history.menu.showAllVisits", {I18nFormatInteger(row.group.count)});
      AppendMenuW(menu, MF_STRING, 6, label.c_str());
    } else {
      AppendMenuW(menu, MF_STRING, 5, I18nString("history.menu.showVisitsAround"));
    }
  } else {
    AppendMenuW(menu, MF_STRING, 2,
                I18nFormat("history.menu.openSelectedInNewTabs",
                           {I18nFormatInteger(static_cast<int64_t>(n))}).c_str());
  }
  if (n > 1 || row.kind != kHistoryRowGroup) {
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenuW(menu, MF_STRING, 7, I18nString("history.menu.delete"));
  }
  POINT at = point;
  ClientToScreen(Hwnd(), &at);
  std::weak_ptr<bool> alive = alive_;
  const int cmd = TrackThemedPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0,
                                       Hwnd(), nullptr);
  DestroyMenu(menu);
  if (alive.expired()) return;
  switch (cmd) {
    case 1: OpenUrl(row.Url(), true); break;
    case 2: OpenSelection(); break;
    case 3: {
      const std::wstring text = Wide(row.Url());
      if (!OpenClipboard(Hwnd())) break;
      EmptyClipboard();
      HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
      if (block) {
        if (void* data = GlobalLock(block)) {
          memcpy(data, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
          GlobalUnlock(block);
          if (!SetClipboardData(CF_UNICODETEXT, block)) GlobalFree(block);
        } else {
          GlobalFree(block);
        }
      }
      CloseClipboard();
      break;
    }
    case 4:
      websiteText_ = Wide(host);
      host_ = host;
      hostInvalid_ = false;
      if (website_.hwnd) SetWindowTextW(website_.hwnd, websiteText_.c_str());
      KillTimer(debounceTimerId_);
      selection_.clear();
      Reload();
      break;
    case 5: OpenContext(row.visit); break;
    case 6: ExpandGroup(row.group.id); break;
    case 7: DeleteSelection(true); break;
    case 8: RestoreSelection(""); break;
    default: break;
  }
}

}  // namespace ixo_client

// --- Painting.

namespace ixo_client {

void IxoHistoryPage::DrawPill(HDC dc, const RECT& r, const std::wstring& text, bool active,
                              const IxoPalette& p) {
  if (Empty(r)) return;
  RoundFill(dc, &r, 6, active ? p.pressed : p.hover);
  RoundStroke(dc, &r, 6, active ? p.accent : p.border, 1);
  DrawLine(dc, fonts().GetUiFont(12, 400), active ? p.text : p.textSecondary, text, r,
           kCentredLine | DT_END_ELLIPSIS);
}

void IxoHistoryPage::Paint(HDC dc, const RECT&) {
  if (!shell_) return;
  IxoPalette p;
  ResolvePalette(&p);
  RECT c{};
  GetClientRect(Hwnd(), &c);
  FillSolidRect(dc, &c, p.surface);
  SetBkMode(dc, TRANSPARENT);
  PaintHeader(dc, p, c);
  // Locales with longer times than "12:00" widen the time column instead of
  // running the time into the favicon.
  {
    const double evening = LocalMidnight(NowSeconds()) + 23 * 3600 + 58 * 60;
    timeColumn_ = std::max<int>(56, TextSize(dc, fonts().GetUiFont(12, 400),
                                             LocalTimeText(evening)).cx + 6);
  }
  const int listTop = ListTop();
  if (!rows_.empty()) {
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, c.left, listTop, c.right, c.bottom);
    auto first = std::upper_bound(rows_.begin(), rows_.end(), listTop,
                                  [](int y, const IxoHistoryRow& r) { return y < r.rowRect.bottom; });
    for (auto it = first; it != rows_.end() && it->rowRect.top <= c.bottom; ++it) {
      PaintRow(dc, *it, p);
    }
    RestoreDC(dc, saved);
    if (contextOpen_) {
      PaintContextCard(dc, p, c);
      BuildHitRects();
    }
    return;
  }
  const char* title = nullptr;
  const char* body = nullptr;
  if (!Usable()) {
    title = "history.unavailable.title";
    body = "history.unavailable.message";
  } else if (loading_) {
    return;
  } else if (loadFailed_) {
    title = "history.loadError.title";
  } else if (!TrimWhitespace(keyword_).empty() || !host_.empty() || hostInvalid_ || range_ != 0 ||
             (tab_ == 1 && !source_.empty())) {
    title = "history.noResults.title";
    if (!host_.empty()) body = "history.noResults.websiteFilterHint";
  } else if (tab_ == 0) {
    title = "history.empty.title.visits";
    body = "history.empty.message.visits";
  } else {
    title = "history.empty.title.archives";
    body = "history.empty.message.archives";
  }
  const int mid = (listTop + c.bottom) / 2;
  DrawLine(dc, fonts().GetUiFont(15, 600), p.textSecondary, I18nString(title),
           RECT{c.left, mid - 24, c.right, mid}, DT_CENTER | DT_BOTTOM | DT_SINGLELINE | DT_NOPREFIX);
  if (body) {
    DrawLine(dc, fonts().GetUiFont(12, 400), p.textTertiary, I18nString(body),
             RECT{c.left, mid + 4, c.right, mid + 28}, DT_CENTER | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
  }
}

void IxoHistoryPage::PaintHeader(HDC dc, const IxoPalette& p, const RECT& c) {
  DrawLine(dc, fonts().GetUiFont(20, 600), p.text, I18nString("history.title"),
           RECT{c.left + 24, c.top, c.left + 24 + 110, c.top + 56}, kLeftLine | DT_END_ELLIPSIS);
  if (!Usable()) return;
  const RECT strip{visitsTabRect_.left, visitsTabRect_.top, archivesTabRect_.right,
                   visitsTabRect_.bottom};
  RoundFill(dc, &strip, 6, p.hover);
  RoundStroke(dc, &strip, 6, p.border, 1);
  const RECT* tabs[2] = {&visitsTabRect_, &archivesTabRect_};
  const char* tabKeys[2] = {"history.tab.visits", "history.tab.archives"};
  for (int i = 0; i < 2; ++i) {
    const bool active = tab_ == i;
    if (active) {
      RECT inner = *tabs[i];
      InflateRect(&inner, -2, -2);
      RoundFill(dc, &inner, 5, p.surface);
      RoundStroke(dc, &inner, 5, p.border, 1);
    }
    DrawLine(dc, fonts().GetUiFont(13, active ? 600 : 400), active ? p.text : p.textSecondary,
             I18nString(tabKeys[i]), *tabs[i], kCentredLine);
  }
  DrawPill(dc, clearRect_, I18nString("history.clearHistory.openButton"), false, p);
  if (!Empty(refreshRect_)) DrawPill(dc, refreshRect_, I18nString("history.refreshSuggestion"), true, p);
  for (Edit* e : {&search_, &website_}) {
    if (!e->hwnd) continue;
    RoundFill(dc, &e->rect, 6, p.pressed);
    RoundStroke(dc, &e->rect, 6, e == &website_ && hostInvalid_ ? RGB(215, 58, 58) : p.border,
                    1);
    if (e->lastBackground != static_cast<COLORREF>(-1) && e->lastBackground != p.pressed) {
      ::InvalidateRect(e->hwnd, nullptr, FALSE);
    }
  }
  for (int i = 0; i < 5; ++i) {
    std::wstring label = I18nString(kRangeKeys[i]);
    if (i == 4 && range_ == 4) {
      label = LocalDateText(customBegin_, DATE_SHORTDATE) + L" \u2013 " +
              LocalDateText(customEnd_, DATE_SHORTDATE);
    }
    DrawPill(dc, rangeRects_[i], label, range_ == i, p);
  }
  DrawPill(dc, groupRect_, I18nString("history.options.groupVisits"), grouped_, p);
  if (!Empty(sourceRect_)) {
    std::wstring label = I18nString("history.archiveFilter.all");
    if (source_ == "kiosk") {
      label = I18nString("history.archiveFilter.kiosk");
    } else if (IxoTabArchiveAccess* archive = CurrentTabArchive()) {
      for (const IxoTabArchiveSpace& s : archive->RestoreTargets(CurrentProfileId())) {
        if (s.id == source_) label = Wide(s.name);
      }
    }
    DrawPill(dc, sourceRect_, label + L" \u25BE", !source_.empty(), p);
  }
  if (!selection_.empty()) {
    // The count gives way to the filter controls rather than overlap them.
    const RECT& lastFilter = Empty(groupRect_) ? sourceRect_ : groupRect_;
    const LONG countLeft = std::max<LONG>(openRect_.left - 160, lastFilter.right + 8);
    if (countLeft < openRect_.left - 8) {
      DrawLine(dc, fonts().GetUiFont(12, 600), p.text,
               I18nFormat("history.selection.count",
                          {I18nFormatInteger(static_cast<int64_t>(selection_.size()))}),
               RECT{countLeft, openRect_.top, openRect_.left - 8, openRect_.bottom},
               kRightLine | DT_END_ELLIPSIS);
    }
    DrawPill(dc, openRect_,
             I18nString(tab_ == 1 ? "history.selection.restore" : "history.selection.open"), true, p);
    DrawPill(dc, deleteRect_, I18nString("history.delete.confirmButton"), false, p);
    DrawPill(dc, dismissRect_, L"\u2715", false, p);
  }
  const RECT divider{c.left + 24, c.top + 56 + 40 - 1, c.right - 24, c.top + 56 + 40};
  FillSolidRect(dc, &divider, p.divider);
  if (!message_.empty()) {
    DrawLine(dc, fonts().GetUiFont(12, 400), p.textSecondary, message_,
             RECT{c.left + 24, c.top + 56 + 40, c.right - 24, c.top + 56 + 40 + 26},
             kLeftLine | DT_END_ELLIPSIS);
  }
}

void IxoHistoryPage::PaintRow(HDC dc, const IxoHistoryRow& row, const IxoPalette& p) {
  const RECT& b = row.rowRect;
  const RECT& x = row.checkRect;
  const int mid = (b.top + b.bottom) / 2;
  if (row.kind == kHistoryRowDay) {
    DrawLine(dc, fonts().GetUiFont(12, 600), p.textSecondary, row.dayLabel,
             RECT{b.left + 4, b.top + 6, b.right, b.bottom}, kLeftLine);
    return;
  }
  const bool selected = selection_.count(row.Key()) > 0;
  if (selected) RoundFill(dc, &b, 6, p.pressed);
  if (row.kind == kHistoryRowGroup) {
    DrawLine(dc, fonts().GetUiFont(13, 400), p.textSecondary,
             expandedGroups_.count(row.group.id) ? L"\u25BE" : L"\u25B8", x, kCentredLine);
  } else {
    RoundFill(dc, &x, 3, selected ? p.accent : p.surface);
    RoundStroke(dc, &x, 3, selected ? p.accent : p.border, 1);
    if (selected) DrawLine(dc, fonts().GetUiFont(12, 600), RGB(255, 255, 255), L"\u2713", x, kCentredLine);
  }
  double t = row.visit.time;
  if (row.kind == kHistoryRowGroup) t = row.group.latest.time;
  if (row.kind == kHistoryRowArchive) t = static_cast<double>(row.archive.archivedAt) / 1000.0;
  DrawLine(dc, fonts().GetUiFont(12, 400), p.textTertiary, LocalTimeText(t),
           RECT{x.right + 12, b.top, x.right + 12 + timeColumn_, b.bottom}, kLeftLine);
  std::vector<std::string> icons;
  std::wstring title;
  std::wstring right;
  if (row.kind == kHistoryRowArchive) {
    for (const IxoTabArchiveMember& m : row.archive.members) {
      icons.push_back(m.url);
      if (!title.empty()) title += L"  |  ";
      title += Wide(m.title.empty() ? m.url : m.title);
    }
    right = Wide(row.archive.spaceName);
    IxoTabArchiveAccess* archive = CurrentTabArchive();
    if (archive && !archive->IsRestoreTarget(row.archive.spaceId, CurrentProfileId())) {
      right = I18nFormat("history.archive.deletedSpaceName", {right});
    }
    if (row.archive.fromKiosk) {
      right = std::wstring(I18nString("history.archiveFilter.kiosk")) + L" \u00B7 " + right;
    }
  } else {
    const IxoHistoryVisit& v = row.kind == kHistoryRowGroup ? row.group.latest : row.visit;
    icons.push_back(v.url);
    title = Wide(v.title.empty() ? v.url : v.title);
    right = Wide(HistoryUrlHost(v.url));
  }
  int fx = x.right + 12 + timeColumn_;
  for (const std::string& url : icons) {
    const RECT square{fx, mid - 8, fx + 16, mid + 8};
    int w = 0, h = 0;
    if (const uint32_t* pixels = FaviconFor(url, &w, &h)) {
      BlendPixels(dc, &square, pixels, w, h);
    } else {
      RoundFill(dc, &square, 4, p.hover);
    }
    fx = square.right + 6;
  }
  const int column = std::min(static_cast<int>((b.right - (fx + 4)) / 3), 240);
  const int badge = row.kind == kHistoryRowGroup && row.group.count >= 2 ? 84 : 0;
  const RECT titleRect{fx + 4, b.top, b.right - (12 + badge + column), b.bottom};
  DrawLine(dc, fonts().GetUiFont(13, 400), p.text, title, titleRect, kLeftLine | DT_END_ELLIPSIS);
  if (badge) {
    const RECT pill{titleRect.right + 6, mid - 10, titleRect.right + 84 + 6 - 12, mid + 10};
    RoundFill(dc, &pill, 10, p.hover);
    DrawLine(dc, fonts().GetUiFont(12, 400), p.textSecondary,
             I18nFormat("history.list.visitCount", {I18nFormatInteger(row.group.count)}), pill,
             kCentredLine);
  }
  DrawLine(dc, fonts().GetUiFont(12, 400), p.textSecondary, right,
           RECT{b.right - column, b.top, b.right - 8, b.bottom}, kRightLine | DT_END_ELLIPSIS);
}

void IxoHistoryPage::PaintContextCard(HDC dc, const IxoPalette& p, const RECT& c) {
  const int listTop = ListTop();
  const int width = std::min(static_cast<int>((c.right - c.left) * 9 / 10), 600);
  const int height = std::min(static_cast<int>(c.bottom - listTop - 20), 520);
  const int left = (c.left + c.right - width) / 2;
  contextPanelRect_ = RECT{left, listTop + 10, left + width, listTop + 10 + height};
  const RECT& card = contextPanelRect_;
  RoundFill(dc, &card, 10, p.surface);
  RoundStroke(dc, &card, 10, p.border, 1);
  const RECT title{card.left + 16, card.top + 8, card.right - 40, card.top + 32};
  DrawLine(dc, fonts().GetUiFont(13, 600), p.text, I18nString("history.context.title"), title,
           kLeftLine);
  const RECT subtitle{title.left, title.bottom, title.right, title.bottom + 18};
  DrawLine(dc, fonts().GetUiFont(12, 400), p.textSecondary, I18nString("history.context.subtitle"),
           subtitle, kLeftLine | DT_END_ELLIPSIS);
  contextCloseRect_ = RECT{card.right - 34, card.top + 10, card.right - 10, card.top + 34};
  DrawLine(dc, fonts().GetUiFont(12, 400), p.textSecondary, L"\u2715", contextCloseRect_,
           kCentredLine);
  int y = subtitle.bottom + 6;
  showLaterRect_ = RECT{card.left + 16, y, card.right - 16, y + 26};
  if (!newerCursor_.empty()) {
    DrawLine(dc, fonts().GetUiFont(12, 400), p.accent, I18nString("history.context.showLater"),
             showLaterRect_, kCentredLine);
    y += 26;
  } else {
    showLaterRect_ = RECT{};
  }
  std::vector<std::pair<const IxoHistoryVisit*, bool>> order;
  for (auto it = newerVisits_.rbegin(); it != newerVisits_.rend(); ++it) order.push_back({&*it, false});
  order.push_back({&contextAnchor_, true});
  for (const IxoHistoryVisit& v : olderVisits_) order.push_back({&v, false});
  contextRows_.clear();
  for (const auto& [v, anchor] : order) {
    if (y + 26 > card.bottom - 8 - 26) break;
    const RECT r{card.left + 8, y, card.right - 8, y + 26};
    if (anchor) RoundFill(dc, &r, 5, p.pressed);
    DrawLine(dc, fonts().GetUiFont(12, 400), p.textTertiary, LocalTimeText(v->time),
             RECT{r.left + 8, y, r.left + 8 + timeColumn_, y + 26}, kLeftLine);
    DrawLine(dc, fonts().GetUiFont(12, 400), p.text,
             Wide(v->title.empty() ? v->url : v->title) + L"  \u00B7  " + Wide(HistoryUrlHost(v->url)),
             RECT{r.left + 8 + timeColumn_, y, r.right - 8, y + 26}, kLeftLine | DT_END_ELLIPSIS);
    contextRows_.push_back({r, v->url});
    y += 26;
  }
  showEarlierRect_ = RECT{card.left + 16, y, card.right - 16, y + 26};
  if (!olderCursor_.empty()) {
    DrawLine(dc, fonts().GetUiFont(12, 400), p.accent, I18nString("history.context.showEarlier"),
             showEarlierRect_, kCentredLine);
  } else {
    showEarlierRect_ = RECT{};
  }
}

// --- Automation.

base::DictValue IxoHistoryPage::AutomationState() const {
  base::DictValue s;
  s.Set("mounted", Hwnd() != nullptr && IsVisible());
  s.Set("hwnd", static_cast<double>(reinterpret_cast<uintptr_t>(Hwnd())));
  s.Set("tab", tab_ == 1 ? "archives" : "visits");
  s.Set("profileId", CurrentProfileId());
  s.Set("unavailable", !Usable());
  s.Set("keyword", Narrow(keyword_));
  s.Set("host", host_);
  s.Set("hostInvalid", hostInvalid_);
  s.Set("range", kRangeNames[std::clamp(range_, 0, 4)]);
  s.Set("grouped", grouped_);
  s.Set("source", source_);
  s.Set("loading", loading_);
  s.Set("loadFailed", loadFailed_);
  s.Set("nextCursor", nextCursor_);
  s.Set("queryBegin", queryBegin_);
  s.Set("queryEnd", queryEnd_);
  s.Set("message", Narrow(message_));
  s.Set("newActivity", newActivity_);
  base::ListValue rows;
  int counts[5] = {};
  for (const IxoHistoryRow& row : rows_) {
    if (row.kind < 0 || row.kind > 4) continue;
    base::DictValue r;
    r.Set("kind", kKindNames[row.kind]);
    r.Set("selected", selection_.count(row.Key()) > 0);
    switch (row.kind) {
      case kHistoryRowDay:
        r.Set("label", Narrow(row.dayLabel));
        r.Set("day", row.day);
        break;
      case kHistoryRowVisit:
      case kHistoryRowGroupVisit:
        r.Set("id", row.visit.id);
        r.Set("url", row.visit.url);
        r.Set("title", row.visit.title);
        r.Set("time", row.visit.time);
        break;
      case kHistoryRowGroup:
        r.Set("id", row.group.id);
        r.Set("url", row.group.latest.url);
        r.Set("count", row.group.count);
        break;
      case kHistoryRowArchive: {
        r.Set("id", row.archive.id);
        r.Set("spaceId", row.archive.spaceId);
        r.Set("fromKiosk", row.archive.fromKiosk);
        base::ListValue urls;
        for (const IxoTabArchiveMember& m : row.archive.members) urls.Append(m.url);
        r.Set("urls", std::move(urls));
        r.Set("splitLayout", row.archive.splitLayout);
        break;
      }
    }
    ++counts[row.kind];
    rows.Append(std::move(r));
  }
  s.Set("rows", std::move(rows));
  s.Set("visitRows", counts[kHistoryRowVisit] + counts[kHistoryRowGroupVisit]);
  s.Set("groupRows", counts[kHistoryRowGroup]);
  s.Set("archiveRows", counts[kHistoryRowArchive]);
  s.Set("dayRows", counts[kHistoryRowDay]);
  s.Set("selectedCount", static_cast<int>(selection_.size()));
  base::DictValue context;
  context.Set("open", contextOpen_);
  context.Set("anchor", contextAnchor_.id);
  context.Set("newer", static_cast<int>(newerVisits_.size()));
  context.Set("older", static_cast<int>(olderVisits_.size()));
  s.Set("context", std::move(context));
  return s;
}

bool IxoHistoryPage::RunAutomationAction(const std::string& action, const base::DictValue& payload,
                                         std::string* error) {
  auto fail = [error](const char* code) {
    if (error) *error = code;
    return false;
  };
  auto text = [&payload](const char* key) {
    const std::string* s = payload.FindString(key);
    return s ? *s : std::string();
  };
  if (action == "open") {
    OpenSelection();
  } else if (action == "refresh") {
    Reload();
  } else if (action == "restore") {
    RestoreSelection(text("spaceId"));
  } else if (action == "filter") {
    if (const std::string* k = payload.FindString("keyword")) {
      keyword_ = Wide(*k);
      if (search_.hwnd) SetWindowTextW(search_.hwnd, keyword_.c_str());
    }
    if (const std::string* h = payload.FindString("host")) {
      websiteText_ = Wide(*h);
      if (website_.hwnd) SetWindowTextW(website_.hwnd, websiteText_.c_str());
      host_ = websiteText_.empty() ? std::string() : IxoHistoryService::Instance().NormalizeHost(*h);
      hostInvalid_ = !websiteText_.empty() && host_.empty();
    }
    if (const std::string* r = payload.FindString("range")) {
      int value = -1;
      for (int i = 0; i < 4; ++i) {
        if (*r == kRangeNames[i]) value = i;
      }
      if (*r == "custom") {
        double b = 0, e = 0;
        if (!ParseHistoryDate(Wide(text("begin")), &b)) return fail("invalid_payload");
        customBegin_ = b;
        if (!ParseHistoryDate(Wide(text("end")), &e)) return fail("invalid_payload");
        customEnd_ = e;
        value = 4;
      }
      if (value < 0) return fail("invalid_payload");
      range_ = value;
    }
    if (const std::optional<bool> g = payload.FindBool("grouped")) grouped_ = *g;
    if (const std::string* s = payload.FindString("source")) source_ = *s;
    KillTimer(debounceTimerId_);
    selection_.clear();
    Layout();
    Reload();
  } else if (action == "select") {
    const std::optional<bool> all = payload.FindBool("all");
    if (all && *all) {
      SelectAll();
      return true;
    }
    selection_.clear();
    if (const base::ListValue* ids = payload.FindList("ids")) {
      for (const base::Value& v : *ids) {
        const std::string* id = v.GetIfString();
        if (id && selection_.size() < kSelectionLimit) selection_.insert(*id);
      }
    }
    Layout();
    BuildHitRects();
    Invalidate();
  } else if (action == "delete") {
    DeleteSelection(false);
  } else if (action == "clear") {
    const std::optional<int> period = payload.FindInt("period");
    const std::optional<bool> siteData = payload.FindBool("includeSiteData");
    ClearHistory(period ? *period : 0, siteData && *siteData);
  } else if (action == "expand") {
    ExpandGroup(text("groupId"));
  } else if (action == "context") {
    const std::string id = text("visitId");
    for (const IxoHistoryRow& row : rows_) {
      if (row.kind == kHistoryRowArchive || row.kind == kHistoryRowDay || row.Key() != id) continue;
      OpenContext(row.visit);
      return true;
    }
    return fail("unknown_visit");
  } else if (action == "closeContext") {
    CloseContext();
  } else {
    return fail("invalid_payload");
  }
  return true;
}

}  // namespace ixo_client
