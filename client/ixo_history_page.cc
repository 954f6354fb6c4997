// The history page: its addresses, window, fields and the two observers;
// loading and rows; applying the layout and hit rectangles; selection,
// opening and changes. Layout, painting, input and automation live in their
// own files (ixo_history_page_layout, _paint, _input, _automation).
#include "ixo_history_page.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cwctype>
#include <utility>

#include "ixo_engine_window_cache.h"
#include "ixo_history_page_internal.h"
#include "ixo_i18n.h"
#include "ixo_json_writer.h"
#include "ixo_local_store.h"
#include "ixo_prompt_variants.h"
#include "ixo_shell_window.h"
#include "ixo_text_conversion.h"
#include "ixo_toast.h"
#include "ixo_window_effects.h"

namespace ixo_client {

namespace {

// FILETIME counts 100 ns ticks from 1601; this is its value at the start of 1970, 11644473600
// seconds times 1e7.
constexpr double kEpochTicks = 116444736000000000.0;
// The most tabs OpenSelection opens in one go. A larger selection is refused as a whole, not
// shortened.
constexpr int kOpenLimit = 50;
// The position in this list is the period number that ShowClearHistoryDialog hands to
// ClearHistory, so the order is part of the contract with the history service.
constexpr const char* kClearKeys[5] = {"history.clear.lastHour", "history.clear.lastDay",
                                       "history.clear.lastWeek", "history.clear.fourWeeks",
                                       "history.clear.allTime"};

// compare stops at the end of s, so a string shorter than the prefix simply compares unequal and
// needs no length check.
bool StartsWith(const std::string& s, const char* prefix) {
  return s.compare(0, strlen(prefix), prefix) == 0;
}

// Takes Unix seconds in UTC; 0 gives 1 January 1970. The negated test also rejects NaN, and the
// upper bound keeps the value within a signed 64-bit integer, so the cast that follows is well
// defined.
bool ToSystemTime(double t, SYSTEMTIME* out) {
  const double ticks = t * 1e7 + kEpochTicks;
  if (!(ticks >= 0) || ticks > 9.2e18) return false;
  const uint64_t v = static_cast<uint64_t>(ticks);
  FILETIME ft{static_cast<DWORD>(v & 0xffffffffu), static_cast<DWORD>(v >> 32)};
  return FileTimeToSystemTime(&ft, out) != FALSE;
}

// The inverse of ToSystemTime. A date that can't be converted gives 0, which callers can't tell
// from the start of 1970.
double FromSystemTime(const SYSTEMTIME& st) {
  FILETIME ft{};
  if (!SystemTimeToFileTime(&st, &ft)) return 0;
  const uint64_t v = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return (static_cast<double>(v) - kEpochTicks) / 1e7;
}

// The local calendar date of t.
bool LocalDate(double t, SYSTEMTIME* local) {
  // The null zone means the system's current one, with daylight saving applied as it holds for the
  // converted date, not for today.
  SYSTEMTIME utc{};
  return ToSystemTime(t, &utc) && SystemTimeToTzSpecificLocalTime(nullptr, &utc, local);
}

// CharLowerBuffW rewrites the characters in place and keeps the length, so the string can be
// passed by its own buffer.
std::wstring LowerCase(std::wstring s) {
  if (!s.empty()) {
    CharLowerBuffW(s.data(), static_cast<DWORD>(s.size()));
  }
  return s;
}

}  // namespace

namespace history_page {

// Page times are Unix seconds as doubles, while the clock and the archive's time stamps are in
// milliseconds.
double NowSeconds() { return static_cast<double>(UnixTimeMs()) / 1000.0; }

std::wstring Wide(const std::string& s) { return Utf8ToWide(s); }
std::string Narrow(const std::wstring& s) { return WideToUtf8(s); }

// Uses the user's own locale format without seconds. A time that can't be converted gives an empty
// text, not an error.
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

SIZE TextSize(HDC dc, HFONT font, const std::wstring& text) {
  SIZE size{};
  HGDIOBJ old = SelectObject(dc, font);
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, old);
  return size;
}

// An empty rectangle in the layout stands for a control that isn't there at the moment;
// BuildHitRects tests with this before it adds the optional ones.
bool Empty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// The left and top edges count as inside, the right and bottom ones don't, so two adjoining
// rectangles never both contain a point.
bool Contains(const RECT& r, POINT p) { return PtInRect(&r, p) != FALSE; }

}  // namespace history_page

using namespace history_page;

namespace {
// Not owned here, and null until someone sets it, so the users in this file test it before each
// use.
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
  // A bracketed IPv6 literal keeps its colons, and with them its port.
  const size_t colon = host.rfind(':');
  if (host.find(']') == std::string::npos && colon != std::string::npos) host.resize(colon);
  for (char& c : host) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return host;
}

// The gate for addresses taken from history: http and https need a host, "file:" passes on its
// prefix alone, and other schemes are refused. The prefixes are matched in lower case only.
bool IsOpenableHistoryUrl(const std::string& url) {
  if (url.size() >= 5 && StartsWith(url, "file:")) return true;
  if (url.size() < 7) return false;
  if (StartsWith(url, "http://") || (url.size() >= 8 && StartsWith(url, "https://"))) {
    return !HistoryUrlHost(url).empty();
  }
  return false;
}

// Goes through the local calendar instead of rounding seconds, because days are 23 or 25 hours
// long when the clocks change. Returns 0 when the time can't be converted.
double LocalMidnight(double t) {
  SYSTEMTIME local{};
  if (!LocalDate(t, &local)) return 0;
  local.wHour = local.wMinute = local.wSecond = local.wMilliseconds = 0;
  SYSTEMTIME utc{};
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc)) return 0;
  return FromSystemTime(utc);
}

// t must be a local midnight. The extra half day aims at the middle of the wanted date: one day on
// from the start of a 23-hour day is 36 hours, 13:00 the next day, and from a 25-hour day 11:00,
// both of which round down to the right midnight.
double ShiftLocalMidnight(double t, int days) {
  return LocalMidnight(t + 43200.0 + days * 86400.0);
}

// The first entry is the midnight at or before begin; end itself is excluded. From Monday 10:00 to
// Wednesday 09:00 the result holds the midnights of Monday, Tuesday and Wednesday. The size limit
// bounds the work for very long ranges.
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

// Reads year-month-day as local midnight, with or without leading zeros. On failure out keeps its
// old value. The year limit stays within what SYSTEMTIME and ToSystemTime can represent.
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

// x is expected to be a local midnight. Doubles are compared with a tolerance of under a second,
// far less than the distance between two days.
std::wstring HistoryDayLabel(double x) {
  const double today = LocalMidnight(NowSeconds());
  if (std::fabs(x - today) < 1) return I18nString("history.list.today");
  // Twelve hours back from today's midnight is around noon yesterday, whatever the clocks did in
  // between, and rounds down to yesterday's midnight.
  const double yesterday = LocalMidnight(today + 43200.0 - 86400.0);
  if (std::fabs(x - yesterday) < 1) return I18nString("history.list.yesterday");
  return LocalDateText(x, DATE_LONGDATE);
}

// --- Rows.

std::string IxoHistoryRow::Key() const {
  // The key is what the selection stores, so it survives a rebuild of the rows. The prefix keeps a
  // group apart from a visit with the same id. Day headers have an empty key, which
  // ToggleSelection refuses.
  switch (kind) {
    case kHistoryRowGroup: return "group:" + group.id;
    case kHistoryRowArchive: return archive.id;
    case kHistoryRowVisit:
    case kHistoryRowGroupVisit: return visit.id;
    default: return {};
  }
}

// An archive entry can hold several tabs; its first member stands for it. An entry without members
// has no address.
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

// lastDay carries the previous header's day between calls and starts at -1, so the first row gets
// a header even for day 0. Rows must come sorted by day, or a day would get its header more than
// once.
void IxoHistoryPage::AddDayHeaderIfNew(double& lastDay, double day) {
  if (std::fabs(day - lastDay) < 1) return;
  lastDay = day;
  IxoHistoryRow row;
  row.kind = kHistoryRowDay;
  row.day = day;
  row.dayLabel = HistoryDayLabel(day);
  rows_.push_back(std::move(row));
}

// Builds the whole list anew from the data loaded so far each time a page arrives or a group opens
// or closes. Row indexes are therefore valid only until the next call; keys are what lasts.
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
    // The latest visit is copied so that code reading row.visit, such as the title in
    // BuildHitRects, works for group rows too.
    row.visit = g.latest;
    rows_.push_back(std::move(row));
    // Expanded visits are kept by group id apart from groups_, so an open group stays open when
    // further pages arrive.
    auto it = expandedGroups_.find(g.id);
    if (it == expandedGroups_.end()) continue;
    for (const IxoHistoryVisit& v : it->second) AppendVisitRow(v, kHistoryRowGroupVisit);
  }
}

}  // namespace ixo_client

// --- The page object and its window.

namespace ixo_client {

IxoHistoryPage::IxoHistoryPage(IxoShellWindow* shell) : shell_(shell) {
  // The callbacks hold only a weak pointer. Once the page is gone it has expired, and they return
  // before they touch this.
  std::weak_ptr<bool> alive = alive_;
  serviceObserverId_ =
      IxoHistoryService::Instance().AddObserver([this, alive](const std::string& profile, int kind) {
        // Changes for another profile, the other tab or a hidden page are ignored; Show loads
        // afresh when the page comes back.
        if (alive.expired() || !IsVisible() || tab_ != 0 || profile != CurrentProfileId()) return;
        if (kind == 1) {
          Reload();
          return;
        }
        // Other kinds of change only offer a refresh, so the list doesn't move while the user is
        // reading it. The offer needs room and a hit rectangle, hence the new layout.
        newActivity_ = true;
        Layout();
        BuildHitRects();
        Invalidate();
      });
  if (IxoTabArchiveAccess* archive = CurrentTabArchive()) {
    archiveListenerId_ = archive->AddListener([this, alive] {
      // LoadArchives rather than Reload: the message is kept, and so is the selection of entries
      // that are still listed.
      if (!alive.expired() && IsVisible() && tab_ == 1) LoadArchives();
    });
  }
}

IxoHistoryPage::~IxoHistoryPage() {
  *alive_ = false;
  IxoHistoryService::Instance().RemoveObserver(serviceObserverId_);
  if (IxoTabArchiveAccess* archive = CurrentTabArchive()) archive->RemoveListener(archiveListenerId_);
  if (pendingRequestId_ != 0) {
    // Cancelled under the profile the query was sent for, which needn't be the one active now.
    IxoHistoryService::Instance().Cancel(queryProfileId_, pendingRequestId_);
  }
  // The window goes while the members still exist, because its edit controls hold a pointer to
  // this page. The brush and the edit canvases are freed only after that.
  Destroy();
  if (editBrush_) DeleteObject(editBrush_);
  ReleaseEditCanvas(&search_.canvas);
  ReleaseEditCanvas(&website_.canvas);
}

ixo_framework::IxoFramework* IxoHistoryPage::Framework() const {
  return shell_ ? shell_->params().framework : nullptr;
}

// Incognito windows get no history at all. Loading, the edit fields and the controls' hit
// rectangles depend on this test.
bool IxoHistoryPage::Usable() const {
  return shell_ && !shell_->IsIncognito() && IxoHistoryService::Instance().IsAvailable();
}

// Negative ids are turned into 0, so callers need only one test for "no window".
int64_t IxoHistoryPage::ActiveWindowId() const {
  return shell_ ? std::max<int64_t>(0, shell_->ActiveBrowserId()) : 0;
}

// Empty when there is no shell, no cache or no snapshot of the active window. The profile is
// looked up anew each time, as it can change with the active window.
std::string IxoHistoryPage::CurrentProfileId() const {
  if (!shell_ || !shell_->params().cache) return {};
  const ixo_framework::WindowSnapshot* record = shell_->params().cache->Find(ActiveWindowId());
  return record ? record->profile : std::string();
}

// The window is made on first use. Calling this again is harmless, and if the shell had no window
// yet, the next Show tries again.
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
  // The page pointer is stored before the window procedure is replaced, so it is in place when
  // EditProc gets its first message. The old procedure is kept in previous.
  SetWindowLongPtrW(edit.hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  edit.previous = reinterpret_cast<WNDPROC>(SetWindowLongPtrW(
      edit.hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&IxoHistoryPage::EditProc)));
}

// A page already showing the same owner, tab and profile is only put back in place, so its list
// and scroll position stay. A new owner or profile also resets the filters. In the remaining
// cases, such as a change of tab, the filters stay and the list is loaded again.
void IxoHistoryPage::Show(bool archived, int ownerKey) {
  EnsureCreated();
  if (!Hwnd()) return;
  const bool wasVisible = IsVisible();
  const bool sameKey = ownerKey == ownerKey_;
  ownerKey_ = ownerKey;
  const int wanted = archived ? 1 : 0;
  // queryProfileId_ is the profile of the last Reload, so this tells whether the rows on hand
  // belong to the active profile.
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
    // Setting the text makes an edit control report a change, so the timer is stopped after both
    // calls; otherwise a delayed commit could follow the reset.
    StopFieldsTimer();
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

// The bounds come before the layout, which reads the client rectangle. Layout moves the edit
// controls, and LayoutRows renews the hit rectangles and may fetch a further page.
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
  // Hosts that had no icon are asked again after a theme change; icons already cached are kept.
  failedFavicons_.clear();
  RefreshWindowPalette(this);
}

void IxoHistoryPage::OnSize(int, int) {
  Layout();
  LayoutRows();
  Invalidate();
}

void IxoHistoryPage::OnDpiChanged(int) {
  // The edit controls keep the font handle they were given, so they get the new size before Layout
  // measures that font to centre them.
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

// Uses Relayout, not LayoutRows, so closing the card never starts a page load. BuildHitRects then
// brings back the rows, which it leaves out while the card is open.
void IxoHistoryPage::CloseContext() {
  if (!contextOpen_) return;
  contextOpen_ = false;
  Relayout();
  BuildHitRects();
  Invalidate();
}

// Whether there is a message is an input of the layout, so the rows below may move and a repaint
// alone isn't enough.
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
  // A begin of 0 means no lower limit. Range 2 runs from yesterday's midnight to today's; range 3
  // starts six midnights back, which makes seven days with today.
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
      // The custom end date is included: 3 to 5 May gives an end of 6 May 00:00, but never later
      // than now. An end date before the start date makes the range invalid.
      const double d = ShiftLocalMidnight(customEnd_, 1);
      if (!(d > customBegin_)) return false;
      end = std::min(d, now);
      break;
    }
    default: break;
  }
  return true;
}

void IxoHistoryPage::StopFieldsTimer() {
  KillTimer(debounceTimerId_);
  fieldsPending_ = false;
}

// Takes over what was typed and loads anew. A website text that can't be normalised sets
// hostInvalid_, and Reload then shows an error instead of querying without the filter.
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
  // Raised first, so that an answer to an older query no longer matches and is dropped, even if
  // cancelling it comes too late.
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
  // Changed only after the cancel above, which still needs the old profile.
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
    // Groups are built on explicit day starts, so an open beginning must be made finite. A span of
    // 90 gives an offset of -89, which is today and the 89 days before. With no span the offset is
    // -3649, or 3650 days, still within the limit in DayStarts.
    if (grouped_ && begin == 0) {
      ixo_framework::IxoFramework* fw = Framework();
      const int n = fw ? fw->HistoryDaySpan() : 0;
      const int offset = n >= 1 ? 1 - n : -3649;
      begin = ShiftLocalMidnight(LocalMidnight(end), offset);
    }
    // The bounds are fixed here for the later pages as well. Computing now again for each page
    // would shift the range between one cursor and the next.
    queryBegin_ = begin;
    queryEnd_ = end;
    dayStarts_ = grouped_ ? DayStarts(begin, end) : std::vector<double>();
    Layout();
    LoadMore();
    return;
  }
  Refresh();
}

// Shared by the list and by opened groups, so a group's visits obey the same words, host and dates
// as the list around it.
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
  // Rows without a cursor mean the end is reached. With no rows an empty cursor is let through,
  // since that is the first page.
  if (!rows_.empty() && nextCursor_.empty()) return;
  IxoHistoryQuery q = ListQuery(grouped_ ? "groups" : "visits", 100);
  q.cursor = nextCursor_;
  // Set before the call because the answer may arrive inside Query. OnVisitsResult then clears it,
  // and the id returned afterwards must not be kept as pending.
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
  // Tested before anything is changed: loading_ and pendingRequestId_ may by now belong to a newer
  // request.
  if (generation != generation_) return;
  pendingRequestId_ = 0;
  loading_ = false;
  if (r.status == kHistoryStatusCancelled) return;
  if (r.status != kHistoryStatusOk) {
    loadFailed_ = true;
    // Pages already loaded stay on screen. The cursor is dropped so that LayoutRows doesn't ask
    // again at once and repeat the failure.
    nextCursor_.clear();
    message_ = StatusText(r.status);
    Layout();
  } else {
    nextCursor_ = r.nextCursor;
    // Pages are appended, then the rows are rebuilt. LayoutRows below may fetch the next page
    // straight away, until the rows reach far enough past the window.
    visits_.insert(visits_.end(), r.visits.begin(), r.visits.end());
    groups_.insert(groups_.end(), r.groups.begin(), r.groups.end());
    RebuildVisitRows();
  }
  LayoutRows();
  Invalidate();
}

// Acts as a switch: a group that is open is closed without a query, one that is closed is fetched
// first. Both ways reuse OnVisitsResult with an empty result to rebuild the rows.
void IxoHistoryPage::ExpandGroup(const std::string& groupId) {
  IxoHistoryResults none;
  // OnVisitsResult overwrites the cursor with the one in the result, so the current one is passed
  // through; otherwise paging would end here.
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
  // The id of this request isn't kept, so Reload can't cancel it. The generation test discards its
  // answer instead.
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

// Archived tabs are filtered here, in one go, not by the history service. The scroll position
// isn't reset; the layout limits it to the new length.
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
  // Invalid dates show the error, but the entries from the start date up to now are still listed.
  if (!ComputeRange(begin, end)) {
    message_ = I18nString("history.error.invalidDates");
    begin = customBegin_;
    end = NowSeconds();
  }
  std::vector<std::wstring> words;
  {
    const std::wstring lowered = LowerCase(TrimWhitespace(keyword_));
    size_t i = 0;
    // Splits at blanks and tabs. In "foo  bar" the second blank gives an empty piece, which is
    // skipped, so the words are "foo" and "bar".
    while (i < lowered.size()) {
      const size_t j = lowered.find_first_of(L" \t", i);
      const size_t stop = j == std::wstring::npos ? lowered.size() : j;
      if (stop > i) words.push_back(lowered.substr(i, stop - i));
      i = stop + 1;
    }
  }
  for (const IxoTabArchiveRecord& entry : archive->List(CurrentProfileId())) {
    const double t = static_cast<double>(entry.archivedAt) / 1000.0;
    // The upper bound has one second of slack, so an entry stamped at about the current time isn't
    // lost.
    if (!((begin <= 0 || t >= begin) && t < end + 1)) continue;
    // "kiosk" is a filter value of its own that tests a flag; anything else not empty is compared
    // with the Space id.
    if (source_ == "kiosk" ? !entry.fromKiosk : (!source_.empty() && entry.spaceId != source_))
      continue;
    bool match = false;
    // One member must satisfy the host and contain all the words; they can't be spread over
    // several tabs. A single matching member brings in the whole entry, and an entry without
    // members is never listed.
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
  // Entries that were removed or filtered out leave the selection too, so the selection buttons
  // don't appear for rows that aren't shown.
  std::set<std::string> kept;
  for (const IxoHistoryRow& row : rows_) {
    const std::string key = row.Key();
    if (!key.empty() && selection_.count(key)) kept.insert(key);
  }
  selection_ = std::move(kept);
  Refresh();
}

}  // namespace ixo_client

// --- Applying the layout, and hit rectangles.

namespace ixo_client {

std::wstring IxoHistoryPage::RangeLabel(int range) const {
  // The dates appear only while the custom range is active; before that the button carries its
  // general label. The text changes the button's width, so LayoutInput measures this result.
  if (range == 4 && range_ == 4) {
    return LocalDateText(customBegin_, DATE_SHORTDATE) + L" \u2013 " +
           LocalDateText(customEnd_, DATE_SHORTDATE);
  }
  return I18nString(kRangeKeys[range]);
}

std::wstring IxoHistoryPage::SourceLabel() const {
  // Starts as the label for all sources, which therefore remains when the chosen Space is no
  // longer among the restore targets.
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
  return label + L" \u25BE";
}

// Both lists are stored outwards from the anchor, so the newer one is reversed: newer a, b and
// older c, d give b, a, anchor, c, d. The pointers lead into the members and hold only until those
// lists change.
std::vector<const IxoHistoryVisit*> IxoHistoryPage::ContextOrder() const {
  std::vector<const IxoHistoryVisit*> order;
  for (auto it = newerVisits_.rbegin(); it != newerVisits_.rend(); ++it) order.push_back(&*it);
  order.push_back(&contextAnchor_);
  for (const IxoHistoryVisit& v : olderVisits_) order.push_back(&v);
  return order;
}

// The part of the input that needs no text measuring, which is all ClampScroll uses.
IxoHistoryLayoutInput IxoHistoryPage::ListInput() const {
  IxoHistoryLayoutInput in;
  if (Hwnd()) GetClientRect(Hwnd(), &in.client);
  in.dpi = dpi();
  in.hasMessage = !message_.empty();
  in.rowKinds.reserve(rows_.size());
  for (const IxoHistoryRow& row : rows_) in.rowKinds.push_back(row.kind);
  in.scroll = scroll_;
  return in;
}

IxoHistoryLayoutInput IxoHistoryPage::LayoutInput() {
  IxoHistoryLayoutInput in = ListInput();
  // Labels are measured with a screen DC because their widths depend on language and font. Without
  // a DC the widths keep their initial values.
  if (HDC dc = GetDC(nullptr)) {
    auto width = [&](const std::wstring& text, int size) {
      return static_cast<int>(TextSize(dc, fonts().GetUiFont(size, 400), text).cx);
    };
    IxoHistoryLabelWidths& w = in.widths;
    w.visitsTab = width(I18nString("history.tab.visits"), 13);
    w.archivesTab = width(I18nString("history.tab.archives"), 13);
    w.clear = width(I18nString("history.clearHistory.openButton"), 13);
    w.refresh = width(I18nString("history.refreshSuggestion"), 12);
    for (int i = 0; i < 5; ++i) w.ranges[i] = width(RangeLabel(i), 12);
    w.group = width(I18nString("history.options.groupVisits"), 12);
    if (tab_ != 0) w.source = width(SourceLabel(), 12);
    w.open = width(I18nString(tab_ == 0 ? "history.selection.open" : "history.selection.restore"), 12);
    w.remove = width(I18nString("history.delete.confirmButton"), 12);
    // Locales with longer times than "12:00" widen the time column instead of
    // running the time into the favicon.
    const double evening = LocalMidnight(NowSeconds()) + 23 * 3600 + 58 * 60;
    // 23:58 has a two-digit hour in both the 24-hour and the 12-hour clock, and in the latter an
    // evening marker too.
    in.timeText = width(LocalTimeText(evening), 12);
    ReleaseDC(nullptr, dc);
  }
  in.tab = tab_;
  in.usable = Usable();
  in.newActivity = newActivity_;
  in.hasSelection = !selection_.empty();
  in.contextOpen = contextOpen_;
  // The 1 is the anchor, so the count equals the length of ContextOrder, whose entries are later
  // matched to the laid-out rows by index.
  in.contextVisits = newerVisits_.size() + 1 + olderVisits_.size();
  in.contextLater = !newerCursor_.empty();
  in.contextEarlier = !olderCursor_.empty();
  return in;
}

void IxoHistoryPage::Relayout() {
  if (!Hwnd()) return;
  layout_ = LayoutHistoryPage(LayoutInput());
  // The layout limits the scroll position to the content, and it is taken back here so that rows,
  // painting and later scrolling agree.
  scroll_ = layout_.scroll;
}

void IxoHistoryPage::Layout() {
  if (!Hwnd()) return;
  Relayout();
  for (Edit* e : {&search_, &website_}) {
    if (!e->hwnd) continue;
    // The fields are real child windows, so they must be hidden and moved separately. SW_SHOWNA
    // shows them without taking the focus.
    ShowWindow(e->hwnd, Usable() ? SW_SHOWNA : SW_HIDE);
    int h = Scale(16);
    if (HDC sdc = GetDC(nullptr)) {
      HGDIOBJ old = SelectObject(sdc, reinterpret_cast<HFONT>(SendMessageW(e->hwnd, WM_GETFONT, 0, 0)));
      TEXTMETRICW tm{};
      if (GetTextMetricsW(sdc, &tm)) h = tm.tmHeight;
      SelectObject(sdc, old);
      ReleaseDC(nullptr, sdc);
    }
    const RECT& r = e == &search_ ? layout_.search : layout_.website;
    const int inset = Scale(8);
    // A single-line edit control puts its text at the top, so the control is made as high as the
    // font and centred in its box: a box from 100 to 132 with a font height of 16 puts it at 108.
    SetWindowPos(e->hwnd, nullptr, r.left + inset, (r.top + r.bottom) / 2 - h / 2,
                 std::max(0, static_cast<int>(r.right - r.left) - 2 * inset), h,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

void IxoHistoryPage::ClampScroll() { scroll_ = ClampHistoryScroll(ListInput()); }

void IxoHistoryPage::LayoutRows() {
  if (!Hwnd()) return;
  Relayout();
  BuildHitRects();
  RECT c{};
  GetClientRect(Hwnd(), &c);
  // Fetches ahead once the last row starts less than six row heights of 34 DIPs below the window.
  // At 96 dpi and a height of 800 that is any position above 1004. loading_ prevents a second
  // request meanwhile.
  if (!rows_.empty() && !nextCursor_.empty() && !loading_ && !layout_.rows.empty() &&
      layout_.rows.back().row.top < c.bottom + 6 * Scale(34)) {
    LoadMore();
  }
}

// rows_ can change before the next Relayout. The smaller of the two counts keeps an index valid
// for both vectors.
size_t IxoHistoryPage::LaidOutRows() const { return std::min(rows_.size(), layout_.rows.size()); }

int IxoHistoryPage::RowAtPoint(POINT p) const {
  if (!Hwnd()) return -1;
  RECT list{};
  GetClientRect(Hwnd(), &list);
  // Rows scrolled up under the header still have boxes there; starting the area at listTop keeps
  // them from being hit.
  list.top = layout_.listTop;
  if (!Contains(list, p)) return -1;
  // Rows are placed top to bottom: find the first whose bottom lies below p.
  const auto begin = layout_.rows.begin();
  const auto end = begin + LaidOutRows();
  auto it = std::upper_bound(begin, end, p.y,
                             [](int y, const IxoHistoryRowBoxes& b) { return y < b.row.bottom; });
  if (it == end || !Contains(it->row, p)) return -1;
  return static_cast<int>(it - begin);
}

void IxoHistoryPage::BuildHitRects() {
  ClearHitRects();
  if (!Hwnd()) return;
  RECT list{};
  GetClientRect(Hwnd(), &list);
  list.top = layout_.listTop;
  // While the context card is open the rows get no hit rectangles, so they can't be clicked behind
  // it.
  if (!contextOpen_) {
    const auto begin = layout_.rows.begin();
    const auto end = begin + LaidOutRows();
    auto first = std::upper_bound(begin, end, list.top,
                                  [](int y, const IxoHistoryRowBoxes& b) { return y < b.row.bottom; });
    for (auto it = first; it != end && it->row.top < list.bottom; ++it) {
      const IxoHistoryRow& row = rows_[it - begin];
      if (row.kind == kHistoryRowDay) continue;
      RECT hit{};
      // Clipped to the list, so a row partly under the header doesn't take clicks meant for the
      // controls there. The row's index serves as its id.
      if (!IntersectRect(&hit, &it->row, &list)) continue;
      std::string title;
      if (row.kind == kHistoryRowArchive) {
        if (!row.archive.members.empty()) title = row.archive.members.front().title;
      } else {
        title = row.visit.title;
      }
      AddHitRect(hit, static_cast<int>(it - begin), Wide(title), 3, selection_.count(row.Key()) > 0,
                 true, false);
    }
  }
  if (!Usable()) return;
  auto add = [&](const RECT& r, int id, const char* key, int role, bool on) {
    AddHitRect(r, id, I18nString(key), role, on, true, false);
  };
  const IxoHistoryLayout& l = layout_;
  add(l.visitsTab, kVisitsTabId, "history.tab.visits", 4, tab_ == 0);
  add(l.archivesTab, kArchivesTabId, "history.tab.archives", 4, tab_ == 1);
  if (!Empty(l.clear)) add(l.clear, kClearId, "history.clearHistory.openButton", 1, false);
  if (!Empty(l.refresh)) add(l.refresh, kRefreshId, "history.refreshSuggestion", 1, false);
  // Range ids count downwards from kFirstRangeId, while the card's row ids below count upwards;
  // code that reads an id back must follow the same direction.
  for (int i = 0; i < 5; ++i) add(l.ranges[i], kFirstRangeId - i, kRangeKeys[i], 2, range_ == i);
  if (!Empty(l.group)) add(l.group, kGroupId, "history.options.groupVisits", 2, grouped_);
  if (!Empty(l.source)) add(l.source, kSourceId, "history.tabPicker.label", 1, false);
  if (!selection_.empty()) {
    add(l.open, kOpenId, tab_ == 0 ? "history.selection.open" : "history.selection.restore", 1,
        false);
    add(l.remove, kDeleteId, "history.delete.confirmButton", 1, false);
    add(l.dismiss, kDismissId, "history.message.dismiss", 1, false);
  }
  if (contextOpen_) {
    add(l.contextClose, kCloseCardId, "history.message.dismiss", 1, false);
    if (!newerCursor_.empty()) add(l.contextLater, kShowLaterId, "history.context.showLater", 1, false);
    if (!olderCursor_.empty()) add(l.contextEarlier, kShowEarlierId, "history.context.showEarlier", 1, false);
    const std::vector<const IxoHistoryVisit*> order = ContextOrder();
    for (size_t i = 0; i < l.contextRows.size() && i < order.size(); ++i) {
      AddHitRect(l.contextRows[i], kFirstCardRowId + static_cast<int>(i), Wide(order[i]->url), 3, false,
                 true, false);
    }
  }
}

// --- Selection and opening.

void IxoHistoryPage::ToggleSelection(const std::string& id) {
  // Removing an id also moves the anchor to it. At the limit the selection and the anchor stay as
  // they are and only a message appears. A successful change doesn't repaint here.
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
    // Day headers and groups are left out: a group's key names no visit, and DeleteSelection skips
    // it as well.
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

// Does nothing without a framework or an active window, but tells the user when the address itself
// is refused.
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
    // Selected addresses that may not be opened are passed over silently, and they don't count
    // towards the limit.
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
  // Null or an empty JSON object counts as failure. The selection is then kept, so the user can
  // try again.
  if (!answer || std::string(answer) == "{}") {
    SetMessage(I18nString("history.openFailure.message"));
    return;
  }
  selection_.clear();
  Refresh();
}

// Icons are cached by host, so the first one fetched serves all pages of that host. The returned
// pointer leads into the cache and isn't the caller's to free.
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
  // Having no window isn't recorded as a failure, so the icon is asked for again later.
  if (!fw || window <= 0) return nullptr;
  int32_t w = 0, h = 0;
  const uint32_t* pixels = fw->GetFaviconPixels(window, url.c_str(), &w, &h);
  // The limit on both sides bounds the copy below. A host that fails is remembered, so repeated
  // painting doesn't ask for it each time.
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
    // The same key can belong to more than one row, so it is added once, keeping the count in the
    // prompt right.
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
    // The page may be destroyed while the prompt is open, so the weak pointer is tested before any
    // member is used.
    if (alive.expired() || !yes) return;
  }
  if (tab_ == 1) {
    if (IxoTabArchiveAccess* archive = CurrentTabArchive()) archive->Remove(ids);
    selection_.clear();
    LoadArchives();
    return;
  }
  const uint64_t generation = generation_;
  // A progress note until the answer comes: success clears it, failure replaces it.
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
        if (ToastShown()) {
          IxoPalette p;
          ResolvePalette(&p);
          ShowToast(shell_->window_handle(), &p,
                    I18nFormat("history.message.deletedCount",
                               {I18nFormatInteger(static_cast<int64_t>(d.deleted.size()))}),
                    L"", 3000);
        }
        // If the list was reloaded meanwhile, the newer load is left alone and only the layout is
        // renewed.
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
  // Without a chosen Space, the one of the first selected entry is the target for the whole
  // selection.
  std::string target = spaceId.empty() ? firstSpace : spaceId;
  const std::string profile = CurrentProfileId();
  std::weak_ptr<bool> alive = alive_;
  auto done = [this, alive](const std::set<std::string>& restored, const std::string& errorKey) {
    if (alive.expired()) return;
    // Only what was really restored leaves the selection; entries that failed stay selected, next
    // to the error message.
    for (const std::string& id : restored) selection_.erase(id);
    if (!errorKey.empty()) SetMessage(I18nString(errorKey.c_str()));
    if (IsVisible() && tab_ == 1) LoadArchives();
  };
  // When the target can't take the tabs, for instance because that Space is gone, the user picks
  // another. Cancelling restores nothing.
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

// Asks twice, first for the period and then for a confirmation with the site data option. Nothing
// is cleared unless both are accepted, and each prompt is followed by a test that the page still
// exists.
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
  // Buttons are numbered in the order given: 0 cancels, 1 confirms.
  if (alive.expired() || button != 1) return;
  ClearHistory(period, siteData);
}

bool IxoHistoryPage::ToastShown() const {
  // An answer landing once the window went behind the sign-in gate tells no
  // one: the topmost toast would stand alone over the gate.
  return shell_ && shell_->window_handle() && IsWindowVisible(shell_->window_handle());
}

// Clears without asking; the confirmation belongs to the dialog above. On failure the list stays
// and the message gives the reason.
void IxoHistoryPage::ClearHistory(int period, bool includeSiteData) {
  std::weak_ptr<bool> alive = alive_;
  IxoHistoryService::Instance().Clear(CurrentProfileId(), period, includeSiteData,
                                      [this, alive](int status) {
    if (alive.expired()) return;
    if (status != kHistoryStatusOk) {
      SetMessage(I18nFormat("history.message.clearFailed", {StatusText(status)}));
      return;
    }
    if (ToastShown()) {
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
  // Writes the same year-month-day form that ParseHistoryDate reads, so an unchanged suggestion is
  // valid input.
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
  // Equal dates are allowed and mean that one day. The range members are set only after both dates
  // have passed, so cancelling or a mistake leaves the current filter untouched.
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
  // The flag and the anchor are set before the two loads, because their answers are tested against
  // both and may arrive during the call.
  contextOpen_ = true;
  contextAnchor_ = visit;
  newerVisits_.clear();
  olderVisits_.clear();
  newerCursor_.clear();
  olderCursor_.clear();
  LoadContext(true);
  LoadContext(false);
  Relayout();
  BuildHitRects();
  Invalidate();
}

// Serves the first load, where the cursor is empty, and each further page in one direction. The
// end of the list's own query also limits the visits shown around the anchor.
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
        // Drops the answer when the card was closed or now belongs to another visit; otherwise
        // visits around the old anchor would mix into the new card.
        if (alive.expired() || !contextOpen_ || contextAnchor_.id != anchor) return;
        if (r.status != kHistoryStatusOk) {
          SetMessage(StatusText(r.status));
          return;
        }
        std::vector<IxoHistoryVisit>& list = older ? olderVisits_ : newerVisits_;
        list.insert(list.end(), r.visits.begin(), r.visits.end());
        (older ? olderCursor_ : newerCursor_) = r.nextCursor;
        Relayout();
        BuildHitRects();
        Invalidate();
      });
}

}  // namespace ixo_client
