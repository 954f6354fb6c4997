/*
 * Turns archive records into the JSON payload kept for them and back, and decides by URL which
 * tabs may be archived. Times are milliseconds in memory but fractional seconds in the payload, so
 * both directions convert. The URL checks share SplitArchiveUrl, whose lowercased parts let them
 * compare with plain lowercase names.
 */
#include "ixo_tab_archive_record.h"

#include <cmath>
#include <optional>

#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_json_writer.h"

namespace ixo_client {
namespace {

// Changes A to Z only, whatever the locale; bytes of UTF-8 sequences pass through unchanged.
std::string AsciiLower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return text;
}

int64_t SecondsToMs(std::optional<double> seconds) {
  if (!seconds || !std::isfinite(*seconds)) return 0;
  // Rounds rather than truncates: a time such as 1.001 s may be held as slightly less, and
  // truncation would then lose a millisecond.
  return static_cast<int64_t>(std::llround(*seconds * 1000.0));
}

std::string StringOr(const base::DictValue& dict, const char* key) {
  const std::string* value = dict.FindString(key);
  return value ? *value : std::string();
}

}  // namespace

// isPending is not part of the payload, so it has to be kept elsewhere. Optional parts are left
// out rather than written empty, and FromPayloadJson fills in their defaults.
std::string IxoTabArchiveRecord::ToPayloadJson() const {
  base::DictValue payload;
  payload.Set("id", id);
  payload.Set("archivedAt", static_cast<double>(archivedAt) / 1000.0);
  if (lastActiveAt > 0) payload.Set("lastActiveAt", static_cast<double>(lastActiveAt) / 1000.0);
  payload.Set("sourceProfileId", profileId);
  payload.Set("sourceSpaceId", spaceId);
  payload.Set("sourceSpaceName", spaceName);
  payload.Set("fromKiosk", fromKiosk);
  base::ListValue list;
  for (const IxoTabArchiveMember& member : members) {
    base::DictValue entry;
    entry.Set("url", member.url);
    entry.Set("title", member.title);
    list.Append(std::move(entry));
  }
  payload.Set("members", std::move(list));
  // The ratio goes out only with a layout; without one, a reader gets 0.5 whatever the record
  // held.
  if (!splitLayout.empty()) {
    payload.Set("splitLayout", splitLayout);
    payload.Set("splitRatio", splitRatio);
  }
  if (!splitFractions.empty()) {
    base::ListValue fractions;
    for (double fraction : splitFractions) fractions.Append(fraction);
    payload.Set("splitFractions", std::move(fractions));
  }
  std::string json;
  (void)WriteJson(payload, &json);
  return json;
}

// Text that does not parse leaves the record untouched. A payload without an id or members also
// answers false, but by then the fields have been overwritten, so the record should not be used
// after a failure.
bool IxoTabArchiveRecord::FromPayloadJson(const std::string& text) {
  std::optional<base::DictValue> parsed = ParseJsonDict(text, 0, kJsonDepthLimit);
  if (!parsed) return false;
  const base::DictValue& payload = *parsed;
  id = StringOr(payload, "id");
  archivedAt = SecondsToMs(payload.FindDouble("archivedAt"));
  lastActiveAt = SecondsToMs(payload.FindDouble("lastActiveAt"));
  profileId = StringOr(payload, "sourceProfileId");
  spaceId = StringOr(payload, "sourceSpaceId");
  spaceName = StringOr(payload, "sourceSpaceName");
  fromKiosk = payload.FindBool("fromKiosk").value_or(false);
  members.clear();
  if (const base::ListValue* list = payload.FindList("members")) {
    for (const base::Value& element : *list) {
      const base::DictValue* entry = base::GetIfDict(&element);
      if (!entry) continue;
      // A member without a url is still added, with an empty string, and counts towards the check
      // at the end.
      members.push_back({StringOr(*entry, "url"), StringOr(*entry, "title")});
    }
  }
  splitLayout = StringOr(payload, "splitLayout");
  splitRatio = payload.FindDouble("splitRatio").value_or(0.5);
  splitFractions.clear();
  if (const base::ListValue* list = payload.FindList("splitFractions")) {
    for (const base::Value& element : *list) {
      if (std::optional<double> number = element.GetIfDouble()) splitFractions.push_back(*number);
    }
  }
  return !id.empty() && !members.empty();
}

std::vector<double> IxoTabArchiveRecord::EffectiveSplitFractions() const {
  if (!splitFractions.empty()) return splitFractions;
  // Records without stored fractions describe two panes by one ratio: 0.3 becomes 0.3 and 0.7.
  return {splitRatio, 1.0 - splitRatio};
}

bool SplitArchiveUrl(const std::string& url, std::string* scheme, std::string* host,
                     std::string* segment) {
  scheme->clear();
  host->clear();
  segment->clear();
  const size_t colon = url.find(':');
  if (url.empty() || colon == std::string::npos || colon == 0) return false;
  *scheme = AsciiLower(url.substr(0, colon));
  if (url.compare(colon + 1, 2, "//") != 0) return true;
  const size_t start = colon + 3;
  const size_t end = url.find_first_of("/?#", start);
  std::string authority = url.substr(start, end == std::string::npos ? end : end - start);
  // Cuts at the last @, so that one inside the user name or password does not end up in the host.
  if (const size_t at = authority.rfind('@'); at != std::string::npos) {
    authority.erase(0, at + 1);
  }
  // The colons of a bracketed IPv6 address would be mistaken for a port separator, so such an
  // authority is kept whole, along with any port.
  if (authority.find(']') == std::string::npos) {
    if (const size_t port = authority.rfind(':'); port != std::string::npos) {
      authority.erase(port);
    }
  }
  *host = AsciiLower(authority);
  if (end != std::string::npos && url[end] == '/') {
    const size_t seg_end = url.find_first_of("/?#", end + 1);
    *segment = AsciiLower(
        url.substr(end + 1, seg_end == std::string::npos ? seg_end : seg_end - end - 1));
  }
  return true;
}

// False does not mean the URL can be archived: text without a scheme also answers false, and
// IsArchivableUrl turns it down itself.
bool IsArchiveExcludedUrl(const std::string& url) {
  std::string scheme, host, segment;
  if (!SplitArchiveUrl(url, &scheme, &host, &segment)) return false;
  if (scheme == "blob" || scheme == "data" || scheme == "about" || scheme == "javascript") {
    return true;
  }
  if (scheme != "chrome" && scheme != "ixo") return false;
  static const char* const kHosts[] = {
      "newtab", "quit", "restart", "hang", "kill", "crash", "checkcrash", "badcastcrash",
      "crashdump", "gpucrash", "gpuclean", "gpuhang", "shorthang", "uithreadhang",
      "delayeduithreadhang", "blink-oom", "v8-oom", "memory-exhaust",
      "memory-pressure-critical", "memory-pressure-moderate", "webuijserror",
      "inducebrowsercrashforrealz", "inducebrowserdcheckforrealz", "conversation"};
  for (const char* excluded : kHosts) {
    if (host == excluded) return true;
  }
  return host == "settings" &&
         (segment == "clearbrowserdata" || segment == "resetprofilesettings" ||
          segment == "triggeredresetprofilesettings");
}

bool IsArchivableUrl(const std::string& url) {
  if (IsArchiveExcludedUrl(url)) return false;
  std::string scheme, host, segment;
  if (!SplitArchiveUrl(url, &scheme, &host, &segment)) return false;
  if (scheme == "http" || scheme == "https") return !host.empty();
  return true;
}

}  // namespace ixo_client
