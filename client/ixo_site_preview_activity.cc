/*
 * Reads ISO 8601 times into Unix milliseconds and derives two things from them: a bookmark's
 * activity count with its label, and the lane layout of a calendar day. Both take the current time
 * as a parameter, so one value of now can serve a whole pass. Text that doesn't parse yields an
 * empty optional, and the callers here leave such an entry out of counts and layout. The Windows
 * time zone functions handle the local day, while parsing uses plain calendar arithmetic.
 */
#include "ixo_site_preview_activity.h"

#include <algorithm>
#include <set>

#include "ixo_i18n.h"
#include "ixo_windows.h"

namespace ixo_client {
namespace {

constexpr int64_t kHourMs = 3'600'000;
constexpr int64_t kDayMs = 86'400'000;
constexpr int64_t kMinimumEventMs = 1'800'000;
// 100 ns units between 1601-01-01 and 1970-01-01.
constexpr int64_t kFileTimeTo1970 = 116'444'736'000'000'000;

bool Digit(char c) { return c >= '0' && c <= '9'; }

// Two or four digits at `at`; -1 when any is not a digit.
int64_t Number(std::string_view t, size_t at, size_t n) {
  // Reads without a bounds check: the caller must have made sure that n characters exist at `at`,
  // as ParseIsoTime does with its length tests.
  int64_t v = 0;
  for (size_t i = 0; i < n; ++i) {
    if (!Digit(t[at + i])) return -1;
    v = v * 10 + (t[at + i] - '0');
  }
  return v;
}

bool Ok(const SitePreviewStatus& status) { return status.state == SitePreviewStatusState::kOk; }

bool AtOrAfter(const std::string& time, int64_t bound) {
  // An unparsable time counts as not reached. There is no upper bound, so a time later than now
  // passes too.
  const std::optional<int64_t> t = ParseIsoTime(time);
  return t && *t >= bound;
}

std::optional<int64_t> FileTimeToMs(const FILETIME& ft) {
  const int64_t v = (static_cast<int64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  return (v - kFileTimeTo1970) / 10'000;
}

FILETIME MsToFileTime(int64_t ms) {
  const int64_t v = ms * 10'000 + kFileTimeTo1970;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(v & 0xFFFFFFFF);
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(v) >> 32);
  return ft;
}

bool ToLocal(int64_t ms, SYSTEMTIME* local) {
  const FILETIME ft = MsToFileTime(ms);
  SYSTEMTIME utc;
  return FileTimeToSystemTime(&ft, &utc) && SystemTimeToTzSpecificLocalTime(nullptr, &utc, local);
}

// A local time back to UTC milliseconds; 0 when the conversion fails.
int64_t LocalToMs(const SYSTEMTIME& local) {
  SYSTEMTIME utc;
  FILETIME ft;
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc) || !SystemTimeToFileTime(&utc, &ft)) {
    return 0;
  }
  return FileTimeToMs(ft).value_or(0);
}

SYSTEMTIME AtHour(SYSTEMTIME day, int hour) {
  day.wHour = static_cast<WORD>(hour);
  day.wMinute = day.wSecond = day.wMilliseconds = 0;
  return day;
}

}  // namespace

// Counts years from March, so a leap day falls at the end of its year and needs no special case.
// For 1970-01-01: y is 1969, era 4, yoe 369, m 10 and doy 306, which sum to 719,468 before the
// last subtraction and so give 0.
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
  const int64_t y = month <= 2 ? year - 1 : year;
  // Division truncates toward zero, so negative years are shifted by 399 first to round down.
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t m = month > 2 ? month - 3 : month + 9;
  const int64_t doy = (153 * m + 2) / 5 + day - 1;
  return era * 146'097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719'468;
}

std::optional<int64_t> ParseIsoTime(std::string_view t) {
  if (t.size() < 19 || t[4] != '-' || t[7] != '-' || t[13] != ':' || t[16] != ':') return std::nullopt;
  if (t[10] != 'T' && t[10] != 't' && t[10] != ' ') return std::nullopt;
  const int64_t year = Number(t, 0, 4), month = Number(t, 5, 2), day = Number(t, 8, 2);
  const int64_t hour = Number(t, 11, 2), minute = Number(t, 14, 2), second = Number(t, 17, 2);
  // Number's -1 for a non-digit fails these tests as well, so it needs no check of its own.
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || minute < 0 ||
      second < 0) {
    return std::nullopt;
  }
  size_t at = 19;
  int64_t millis = 0;
  if (at < t.size() && t[at] == '.') {
    ++at;
    int digits = 0;
    while (at < t.size() && Digit(t[at])) {
      // Digits past the third are skipped, not rounded: ".123456" gives 123, and the padding below
      // turns ".5" into 500.
      if (digits < 3) millis = millis * 10 + (t[at] - '0');
      ++digits;
      ++at;
    }
    for (int d = std::min(digits, 3); d < 3 && digits > 0; ++d) millis *= 10;
  }
  // A time without a zone is refused, as it would not name one instant.
  if (at >= t.size()) return std::nullopt;
  int64_t offset = 0;
  if (t[at] == 'Z' || t[at] == 'z') {
    offset = 0;
  } else if (t[at] == '+' || t[at] == '-') {
    if (t.size() - at < 6 || t[at + 3] != ':') return std::nullopt;
    const int64_t oh = Number(t, at + 1, 2), om = Number(t, at + 4, 2);
    if (oh < 0 || om < 0) return std::nullopt;
    // The offset is subtracted below to reach UTC: 12:00:00+02:00 has an offset of 7,200 seconds
    // and becomes 10:00:00.
    offset = (oh * 3600 + om * 60) * (t[at] == '+' ? 1 : -1);
  } else {
    return std::nullopt;
  }
  return (DaysFromCivil(year, month, day) * 86'400 + hour * 3'600 + minute * 60 + second - offset) *
             1'000 +
         millis;
}

int64_t NowUnixMs() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return FileTimeToMs(ft).value_or(0);
}

SitePreviewActivity ComputeSiteActivity(const SitePreview* preview, int64_t now) {
  if (!preview) return {};
  switch (preview->service) {
    case SitePreviewServiceKind::kGmail: {
      int32_t recent = 0;
      bool unread = false;
      for (const GmailPreviewAccount& a : preview->gmailAccounts) {
        if (!Ok(a.status)) continue;
        for (const GmailPreviewMessage& m : a.messages) recent += AtOrAfter(m.receivedAt, now - kHourMs);
        unread = unread || a.unreadCount > 0;
      }
      // Recent messages win over older unread ones, whose label carries no number; hence the count
      // 0 there.
      if (recent > 0) return {SitePreviewActivityKind::kGmailRecent, recent};
      if (unread) return {SitePreviewActivityKind::kGmailOlder, 0};
      return {};
    }
    case SitePreviewServiceKind::kLinear: {
      // One issue can be both assigned and created, so ids are gathered in a set and it counts
      // once.
      std::set<std::string> ids;
      for (const LinearPreviewWorkspace& w : preview->linearWorkspaces) {
        if (!Ok(w.status)) continue;
        for (const LinearIssueList* list : {&w.assigned, &w.created}) {
          for (const LinearPreviewIssue& i : list->issues) {
            if (AtOrAfter(i.updatedAt, now - kHourMs)) ids.insert(i.id);
          }
        }
      }
      if (ids.empty()) return {};
      return {SitePreviewActivityKind::kLinear, static_cast<int32_t>(ids.size())};
    }
    case SitePreviewServiceKind::kGoogleCalendar: {
      int32_t soon = 0;
      for (const CalendarPreviewAccount& a : preview->calendarAccounts) {
        if (!Ok(a.status)) continue;
        for (const CalendarPreviewEvent& e : a.events) {
          const std::optional<int64_t> start = ParseIsoTime(e.start);
          // Covers now up to, but not including, one hour later; an event already running is not
          // counted.
          soon += start && *start >= now && *start < now + kHourMs;
        }
      }
      if (soon > 0) return {SitePreviewActivityKind::kCalendar, soon};
      return {};
    }
    case SitePreviewServiceKind::kNotion:
      return {};
  }
  return {};
}

std::wstring SiteActivityLabel(SitePreviewActivity activity) {
  switch (activity.kind) {
    case SitePreviewActivityKind::kGmailRecent:
      return I18nFormat("sidebar.bookmarkCell.siteActivity.gmail",
                        {I18nFormatInteger(activity.count)});
    case SitePreviewActivityKind::kGmailOlder:
      return I18nString("sidebar.bookmarkCell.siteActivity.gmailOlder");
    case SitePreviewActivityKind::kLinear:
      return I18nPlural("sidebar.bookmarkCell.siteActivity.linear", activity.count);
    case SitePreviewActivityKind::kCalendar:
      return I18nPlural("sidebar.bookmarkCell.siteActivity.calendar", activity.count);
    case SitePreviewActivityKind::kNone:
      break;
  }
  return {};
}

CalendarDayLayout BuildCalendarDayLayout(const std::vector<CalendarPreviewEvent>& events,
                                         int64_t now, int32_t hours) {
  CalendarDayLayout layout;
  layout.hours = hours;
  SYSTEMTIME local;
  if (!ToLocal(std::max<int64_t>(now, 0), &local)) return layout;
  const int64_t dayStart = LocalToMs(AtHour(local, 0));
  int64_t dayEnd = 0;
  SYSTEMTIME next;
  if (!ToLocal(dayStart + kDayMs, &next)) {
    dayEnd = dayStart + kDayMs;
  } else {
    dayEnd = LocalToMs(AtHour(next, 0));
  }
  // Starts at the current full hour, but early enough for the window to end with the day. With 6
  // hours, 09:40 gives 09:00 to 15:00, and 21:40 gives 18:00 to midnight.
  layout.windowStartMs = LocalToMs(AtHour(local, std::min<int>(local.wHour, 24 - hours)));
  const int64_t windowEnd = layout.windowStartMs + static_cast<int64_t>(hours) * kHourMs;
  if (events.empty()) return layout;
  struct Candidate {
    size_t index;
    int64_t start;
    int64_t end;
  };
  std::vector<Candidate> candidates;
  for (size_t i = 0; i < events.size(); ++i) {
    const std::optional<int64_t> start = ParseIsoTime(events[i].start);
    const std::optional<int64_t> end = ParseIsoTime(events[i].end);
    if (start && end && *end > now && *end > *start && *start < dayEnd) {
      candidates.push_back({i, *start, *end});
    }
  }
  // The lane search below relies on ascending starts; a stable sort keeps events with equal starts
  // in their given order.
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.start < b.start; });
  std::vector<int64_t> laneEnds;
  for (const Candidate& c : candidates) {
    if (c.start >= windowEnd || c.end <= layout.windowStartMs) continue;
    const int64_t shownStart = std::max(c.start, layout.windowStartMs);
    // Short events are stretched to half an hour so that they stay visible, then cut at the
    // window's end.
    const int64_t shownEnd = std::min(std::max(c.end, shownStart + kMinimumEventMs), windowEnd);
    int32_t lane = -1;
    for (size_t l = 0; l < laneEnds.size(); ++l) {
      // Takes the first lane that is free, judged by displayed ends so that stretched blocks don't
      // overlap. An event from 10:00 to 10:05 holds lane 0 until 10:30: one at 10:15 goes to lane
      // 1, one at 10:30 back to lane 0.
      if (laneEnds[l] <= shownStart) {
        lane = static_cast<int32_t>(l);
        laneEnds[l] = shownEnd;
        break;
      }
    }
    if (lane < 0) {
      lane = static_cast<int32_t>(laneEnds.size());
      laneEnds.push_back(shownEnd);
    }
    layout.items.push_back({c.index, shownStart, shownEnd, lane});
  }
  // At least one lane even when nothing is shown, so the width can be divided by it.
  layout.laneCount = std::max<int32_t>(1, static_cast<int32_t>(laneEnds.size()));
  return layout;
}

}  // namespace ixo_client
