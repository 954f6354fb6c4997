// Reading the previews' ISO 8601 times, a bookmark's recent activity with its
// sidebar text, and one calendar account's events laid out in lanes over the
// next hours of the local day. Pure computations; UI thread (the label reads
// the string catalogue).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ixo_site_preview_records.h"

namespace ixo_client {

enum class SitePreviewActivityKind : int32_t {
  kNone = 0,
  kGmailRecent = 1,
  kGmailOlder = 2,
  kLinear = 3,
  kCalendar = 4,
};

struct SitePreviewActivity {
  SitePreviewActivityKind kind = SitePreviewActivityKind::kNone;
  int32_t count = 0;
};

struct CalendarLayoutItem {
  size_t eventIndex = 0;
  int64_t startMs = 0;  // displayed span, clamped to the window
  int64_t endMs = 0;
  int32_t lane = 0;
};

struct CalendarDayLayout {
  int64_t windowStartMs = 0;
  int32_t hours = 0;
  std::vector<CalendarLayoutItem> items;
  int32_t laneCount = 1;
};

// Milliseconds since 1970 UTC; empty unless the text is
// "YYYY-MM-DD(T|t| )hh:mm:ss[.fff…](Z|z|±hh:mm)…".
std::optional<int64_t> ParseIsoTime(std::string_view text);
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day);
int64_t NowUnixMs();

SitePreviewActivity ComputeSiteActivity(const SitePreview* preview, int64_t now_ms);
// Empty for none.
std::wstring SiteActivityLabel(SitePreviewActivity activity);
CalendarDayLayout BuildCalendarDayLayout(const std::vector<CalendarPreviewEvent>& events,
                                         int64_t now_ms, int32_t hours);

}  // namespace ixo_client
