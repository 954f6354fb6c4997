// Helpers the history page's source files share: its labels, local times and
// rectangle tests. Internal to the page; UI thread.
#pragma once

#include "ixo_windows.h"

#include <string>

namespace ixo_client::history_page {

inline constexpr const char* kRangeKeys[5] = {
    "history.dateRange.all", "history.dateRange.today", "history.dateRange.yesterday",
    "history.dateRange.week", "history.dateRange.custom"};
inline constexpr const char* kRangeNames[5] = {"all", "today", "yesterday", "week", "custom"};

// Hit rectangle ids of the header and the card; rows use their index, the
// card's visits kFirstCardRowId and up.
inline constexpr int kVisitsTabId = -10;
inline constexpr int kArchivesTabId = -11;
inline constexpr int kClearId = -12;
inline constexpr int kRefreshId = -13;
inline constexpr int kFirstRangeId = -20;  // The five date chips count down from it.
inline constexpr int kCustomRangeId = -24;
inline constexpr int kGroupId = -25;
inline constexpr int kSourceId = -26;
inline constexpr int kOpenId = -30;
inline constexpr int kDeleteId = -31;
inline constexpr int kDismissId = -32;
inline constexpr int kShowEarlierId = -40;
inline constexpr int kShowLaterId = -41;
inline constexpr int kCloseCardId = -42;
inline constexpr int kFirstCardRowId = 100000;

double NowSeconds();
// Empty when t has no local time.
std::wstring LocalTimeText(double t);
std::wstring LocalDateText(double t, DWORD flags);
std::wstring StatusText(int status);
std::wstring Wide(const std::string& s);
std::string Narrow(const std::wstring& s);
SIZE TextSize(HDC dc, HFONT font, const std::wstring& text);
bool Empty(const RECT& r);
bool Contains(const RECT& r, POINT p);

}  // namespace ixo_client::history_page
