#include "ixo_site_preview_records.h"

namespace ixo_client {

const char* SitePreviewServiceName(SitePreviewServiceKind kind) {
  switch (kind) {
    case SitePreviewServiceKind::kGmail: return "gmail";
    case SitePreviewServiceKind::kNotion: return "notion";
    case SitePreviewServiceKind::kLinear: return "linear";
    case SitePreviewServiceKind::kGoogleCalendar: return "googleCalendar";
  }
  return "";
}

std::optional<SitePreviewServiceKind> ParseSitePreviewServiceKind(std::string_view text) {
  for (int32_t k = 0; k <= 3; ++k) {
    const auto kind = static_cast<SitePreviewServiceKind>(k);
    if (text == SitePreviewServiceName(kind)) return kind;
  }
  return std::nullopt;
}

bool SitePreviewServiceEnabled(const SitePreviewSettings& settings, SitePreviewServiceKind kind) {
  switch (kind) {
    case SitePreviewServiceKind::kGmail: return settings.gmail;
    case SitePreviewServiceKind::kNotion: return settings.notion;
    case SitePreviewServiceKind::kLinear: return settings.linear;
    case SitePreviewServiceKind::kGoogleCalendar: return settings.google_calendar;
  }
  return false;
}

bool SitePreviewAnyServiceEnabled(const SitePreviewSettings& settings) {
  return settings.enabled && !SitePreviewNoServiceSelected(settings);
}

bool SitePreviewNoServiceSelected(const SitePreviewSettings& settings) {
  return !settings.gmail && !settings.notion && !settings.linear && !settings.google_calendar;
}

}  // namespace ixo_client
