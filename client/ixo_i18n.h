// The string catalogue (resources/strings.json beside the program), the
// interface language and localised formatting of placeholders, plurals,
// numbers and dates. Catalogue and I18n* formatters run on the UI thread
// only and take no locks; the catalogue is loaded once and never freed, so
// returned text pointers stay valid for the process. Nothing fails towards
// the caller: a missing text yields English, else the key itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ixo_client {

// The text of `key` in the active language, else English, else the key.
// Never null. A null key counts as "".
const wchar_t* I18nString(const char* key);
const std::string& I18nActiveLocale();
const std::vector<std::string>& I18nAvailableLocales();
const std::string& I18nUserLocale();
// Stores the choice ("" follows the system); true when the active language changed.
bool I18nSetUserLocale(const std::string& choice);
// Native name of a catalogue tag ("Deutsch"), else the tag itself.
const wchar_t* I18nLocaleDisplayName(const std::string& tag);

void I18nLoadCatalog();
std::string I18nResolveLocale();
// The catalogue tag that serves `tag`, as the catalogue writes it, or "".
std::string I18nMatchLocale(const std::string& tag);

// Localised formatting.
struct ElapsedBucket {
  int32_t kind = 0;   // 0 just now, 1 minutes, 2 hours, 3 today, 4 yesterday, 5 days, 6 date
  int32_t count = 0;  // the number the text shows; 0 where it shows none
};

std::wstring I18nFormat(const char* key, const std::vector<std::wstring>& args);
// Key + ".one" / ".other"; "{0}" is the formatted count, "{1}".. `args`.
std::wstring I18nPlural(const char* base_key, int64_t count,
                        const std::vector<std::wstring>& args = {});
std::wstring I18nFormatInteger(int64_t value);
// `number`: plain decimal text, optional "-", optional "." fraction.
std::wstring I18nFormatNumber(const std::wstring& number, int32_t decimals);
// Style 0 short date, 1 long date, 2 time without seconds, 3 hour only.
// Empty when the time cannot be converted.
std::wstring I18nFormatDate(int64_t time_ms, int32_t style);

std::wstring FormatPlaceholders(std::wstring_view templ, const std::vector<std::wstring>& args);
// "one" or "other".
const char* PluralCategory(std::string_view locale, int64_t count);
std::wstring FormatGroupedInteger(int64_t value, std::wstring_view separator, int32_t first,
                                  int32_t next);
ElapsedBucket BucketElapsedSeconds(int64_t seconds);

// Test hooks: replace the catalogue by `json` (loaded as if read from the
// file; nullopt behaves as a missing file) and forget the user choice and
// the missing keys; optionally replace the system's preferred languages.
void I18nLoadCatalogTextForTesting(const std::optional<std::string>& json);
// Forgets the catalogue and reads resources\strings.json beside the program again.
void I18nLoadCatalogFileForTesting();
void I18nSetSystemLanguagesForTesting(std::optional<std::vector<std::string>> languages);

}  // namespace ixo_client
