// The companion extension's site-preview answers read into records, and the
// rule that matches a bookmark URL to a described service. Pure functions of
// their input; any thread. A false result or an empty preview is the whole
// report: nothing here logs.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "ixo_json_value.h"
#include "ixo_site_preview_records.h"

namespace ixo_client {

// False, `out` untouched, unless the text is an object with string
// "requestId" and "capabilitiesVersion" and an array "services".
bool ParseSitePreviewDescribeResult(std::string_view json, SitePreviewDescribeResult* out);
// False, `out` untouched, unless the text is an object with a string "requestId".
bool ParseSitePreviewQueryResult(std::string_view json, SitePreviewQueryResult* out);
// Empty unless "service" names one of the four services.
std::optional<SitePreview> ParseSitePreview(const base::DictValue& preview);
std::optional<SitePreview> ParseSitePreviewJson(std::string_view json);
SitePreviewStatus ParseSitePreviewStatus(const base::DictValue* status);
LinearIssueList ParseLinearIssueList(const base::DictValue* list);
// The first described service that claims the URL, or null; valid while
// `capabilities` is unchanged.
const SitePreviewServiceSpec* MatchSitePreviewService(const SitePreviewCapabilities& capabilities,
                                                      std::string_view url);

}  // namespace ixo_client
