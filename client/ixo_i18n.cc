/*
 * Reads a JSON string table once, chooses the interface locale and produces localised texts,
 * plurals, numbers and dates from it. All state sits in one catalogue object that the public
 * lookups share, and they trigger the one-time load before reading it. Loading runs from the file
 * through the JSON parser into per-locale maps, then resolves the active locale from the user's
 * choice or the system's language list. Plural and number formatting build on that active locale,
 * so a language switch affects the next call without a reload. The test hooks replace the same
 * object and use up the one-time load.
 */
#include "ixo_i18n.h"

#include "ixo_windows.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_log_redaction.h"
#include "ixo_logging.h"
#include "ixo_system_helpers.h"
#include "ixo_text_conversion.h"
#include "ixo_text_util.h"

namespace ixo_client {
namespace {

// The maps hand out pointers into their values. A std::map node does not move when other entries
// are added, so those pointers survive later inserts. std::less<> lets lookups use a string_view
// without building a std::string.
struct I18nCatalog {
  bool loaded = false;
  std::vector<std::string> available_locales{"en"};
  // Locale tag first, then key, so one lookup selects a language and the second the text. Tags are
  // stored as the catalogue spells them.
  std::map<std::string, std::map<std::string, std::wstring, std::less<>>, std::less<>> texts;
  std::string user_choice;
  std::string active_locale = "en";
  // Keys that had no text, widened once. Keeping them gives the caller a lasting pointer and
  // limits the warning to the first miss of a key.
  std::map<std::string, std::wstring, std::less<>> missing_keys;
  std::map<std::string, std::wstring, std::less<>> display_names;
  // Replaced system languages; nullopt asks Windows.
  std::optional<std::vector<std::string>> system_languages_for_testing;
};

// Allocated on first use and not deleted, so no destructor at process exit can pull the texts from
// under code that still holds pointers.
I18nCatalog& Catalog() {
  static I18nCatalog* catalog = new I18nCatalog();
  return *catalog;
}

// Expects a lower-case tag: "pt-br" gives "pt". Without a hyphen find returns npos, and substr
// then keeps the whole tag.
std::string PrimaryLanguage(std::string_view lower_tag) {
  return std::string(lower_tag.substr(0, lower_tag.find('-')));
}

std::vector<std::string> SystemLanguages() {
  I18nCatalog& c = Catalog();
  if (c.system_languages_for_testing) return *c.system_languages_for_testing;
  std::vector<std::string> out;
  ULONG count = 0;
  ULONG size = 0;
  // First call of two: a null buffer makes Windows report the needed size in characters. A failure
  // gives an empty list, which sends I18nResolveLocale to "en".
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, nullptr, &size) || size == 0) {
    return out;
  }
  std::wstring buffer(size, L'\0');
  if (!GetUserPreferredUILanguages(MUI_LANGUAGE_NAME, &count, buffer.data(), &size)) return out;
  // The buffer holds names that each end in a null, with one more null after the last. For
  // "de-DE\0en-US\0\0" the names start at 0 and 6, and the null at 12 ends the loop.
  for (size_t at = 0; at < buffer.size() && buffer[at] != L'\0';) {
    const size_t end = buffer.find(L'\0', at);
    out.push_back(WideToUtf8(std::wstring_view(buffer).substr(at, end - at)));
    // Without this break, npos + 1 would wrap to 0 and the walk would start over without end.
    if (end == std::wstring::npos) break;
    at = end + 1;
  }
  return out;
}

// Steps after the file was read: parse, keep locales and texts, resolve.
void LoadCatalogText(std::string_view text) {
  I18nCatalog& c = Catalog();
  std::optional<base::DictValue> root = ParseJsonDict(text, 0, kJsonDepthLimit);
  // A parse failure leaves the catalogue as it was, so after a first load "en" stays the single
  // locale and lookups return their keys.
  if (!root) {
    LOG(ERROR) << "[IxoClient] string catalog is not valid JSON";
    return;
  }
  // A missing "locales" list keeps the present locales. A list that holds no strings is replaced
  // by "en", so matching has at least one locale to look at.
  if (const base::ListValue* locales = root->FindList("locales")) {
    c.available_locales.clear();
    for (const base::Value& v : *locales) {
      if (const std::string* s = v.GetIfString()) c.available_locales.push_back(*s);
    }
    if (c.available_locales.empty()) c.available_locales = {"en"};
  }
  size_t keys = 0;
  if (const base::DictValue* strings = root->FindDict("strings")) {
    keys = strings->size();
    for (const auto& [key, value] : *strings) {
      const base::DictValue* by_tag = value.GetIfDict();
      if (!by_tag) continue;
      for (const auto& [tag, text_value] : *by_tag) {
        // The file nests key, then tag, while the catalogue nests tag, then key, so the order is
        // swapped here. Values that are not strings are skipped, which makes the key fall back to
        // English for that tag.
        if (const std::string* s = text_value.GetIfString()) c.texts[tag][key] = Utf8ToWide(*s);
      }
    }
  }
  // Must follow the filling of available_locales, because the resolver matches against that list.
  c.active_locale = I18nResolveLocale();
  LOG(INFO) << "[IxoClient] strings: " << keys << " keys, " << c.available_locales.size()
            << " locales, active " << c.active_locale;
}

// Appends to `out` without clearing it. An empty file counts as a success and adds nothing; false
// means the file could not be opened.
bool ReadWholeFile(const std::wstring& path, std::string* out) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char chunk[16384];
  DWORD got = 0;
  while (ReadFile(file, chunk, sizeof(chunk), &got, nullptr) && got > 0) out->append(chunk, got);
  CloseHandle(file);
  return true;
}

void LoadCatalogFile() {
  std::wstring dir;
  if (!GetExecutableDirectory(&dir)) return;
  const std::wstring path = PathAppend(PathAppend(dir, std::wstring_view(L"resources")),
                                       std::wstring_view(L"strings.json"));
  std::string text;
  if (!ReadWholeFile(path, &text)) {
    // Paths are logged redacted: the full one carries the user's name.
    LOG(ERROR) << "[IxoClient] string catalog missing: " << RedactPathForLog(path)
               << " \u2014 the UI stays English";
    return;
  }
  LoadCatalogText(text);
}

// Shared by the normal load and the test reset, so whichever runs first decides whether the file
// is read automatically.
std::once_flag& LoadOnce() {
  static std::once_flag* once = new std::once_flag();
  return *once;
}

struct NativeName {
  const char* tag;
  const wchar_t* name;
};
// Tags here are compared exactly, including case, by I18nLocaleDisplayName. A catalogue locale
// without a row is shown by its tag.
constexpr NativeName kNativeNames[] = {
    {"en", L"English"},
    {"de", L"Deutsch"},
    {"es", L"Espa\u00F1ol"},
    {"fr", L"Fran\u00E7ais"},
    {"ja", L"\u65E5\u672C\u8A9E"},
    {"ko", L"\uD55C\uAD6D\uC5B4"},
    {"nl", L"Nederlands"},
    {"pt-BR", L"Portugu\u00EAs (Brasil)"},
    {"zh-Hans", L"\u7B80\u4F53\u4E2D\u6587"},
    {"zh-Hant", L"\u7E41\u9AD4\u4E2D\u6587"},
};

// A locale setting, or the fallback when Windows has none.
std::wstring LocaleSetting(const std::wstring& locale, LCTYPE type, const wchar_t* fallback) {
  wchar_t buf[32] = {};
  const int n = GetLocaleInfoEx(locale.c_str(), type, buf, 32);
  // The returned length includes the ending null: 0 is a failure, 1 an empty setting, and a
  // one-character separator gives 2. The first two take the fallback.
  if (n < 2) return fallback;
  return std::wstring(buf);
}

// Pads but does not cut: 7 with width 2 becomes "07", while 2024 with width 2 stays "2024".
std::wstring PadNumber(int value, size_t width) {
  std::wstring s = std::to_wstring(value);
  if (s.size() < width) s.insert(0, width - s.size(), L'0');
  return s;
}

}  // namespace

void I18nLoadCatalog() {
  // Loading resolves the locale through the public lookups, which call this
  // again; re-entering call_once on the same thread never returns.
  static thread_local bool loading = false;
  // Reached while the load below is still running, through LoadCatalogText and I18nResolveLocale.
  // The resolver then works on the locales already stored. The flag is per thread, so another
  // thread still waits in call_once.
  if (loading) return;
  std::call_once(LoadOnce(), [] {
    loading = true;
    I18nCatalog& c = Catalog();
    c.loaded = true;
    c.available_locales = {"en"};
    LoadCatalogFile();
    loading = false;
  });
}

namespace {

void ResetCatalogForTesting() {
  // Uses up the one-time load with an empty function. Otherwise the next public lookup would read
  // the real file over the test's catalogue.
  std::call_once(LoadOnce(), [] {});
  I18nCatalog& c = Catalog();
  // The replaced system languages are carried across the reset, so a test may set them before it
  // loads its catalogue. Assigning a new object frees the old texts; pointers taken earlier must
  // not be used afterwards.
  auto languages = std::move(c.system_languages_for_testing);
  c = I18nCatalog();
  c.system_languages_for_testing = std::move(languages);
  c.loaded = true;
}

}  // namespace

void I18nLoadCatalogTextForTesting(const std::optional<std::string>& json) {
  ResetCatalogForTesting();
  // With nullopt nothing is parsed and no locale is resolved: "en" stays active without texts, and
  // I18nString returns keys.
  if (json) LoadCatalogText(*json);
}

void I18nLoadCatalogFileForTesting() {
  ResetCatalogForTesting();
  LoadCatalogFile();
}

void I18nSetSystemLanguagesForTesting(std::optional<std::vector<std::string>> languages) {
  // Changes only the source list. The active locale follows at the next resolve, for example
  // through I18nSetUserLocale or another test load.
  Catalog().system_languages_for_testing = std::move(languages);
}

// Tries the full tag without regard to case, then the script for Chinese, then the primary
// language. The result keeps the catalogue's spelling because it serves as a key into the texts,
// where case matters.
std::string I18nMatchLocale(const std::string& tag) {
  I18nLoadCatalog();
  const I18nCatalog& c = Catalog();
  const std::string lower = AsciiLowerCopy(tag);
  for (const std::string& locale : c.available_locales) {
    if (AsciiLowerCopy(locale) == lower) return locale;
  }
  const std::string primary = PrimaryLanguage(lower);
  // Chinese is matched by script, since the primary language alone cannot tell the two apart.
  // "zh-TW" looks for "zh-hant" and "zh-CN" for "zh-hans"; if that script is absent the result is
  // empty, not the other script.
  if (primary == "zh") {
    const bool hant = lower.find("hant") != std::string::npos ||
                      lower.find("-tw") != std::string::npos ||
                      lower.find("-hk") != std::string::npos ||
                      lower.find("-mo") != std::string::npos;
    const std::string want = hant ? "zh-hant" : "zh-hans";
    for (const std::string& locale : c.available_locales) {
      if (AsciiLowerCopy(locale) == want) return locale;
    }
    return {};
  }
  // The first locale with the same primary language wins, so the catalogue's order matters.
  // "de-AT" finds "de", and "pt-PT" finds "pt-BR" when that is the first Portuguese entry.
  for (const std::string& locale : c.available_locales) {
    if (PrimaryLanguage(AsciiLowerCopy(locale)) == primary) return locale;
  }
  return {};
}

std::string I18nResolveLocale() {
  I18nLoadCatalog();
  const I18nCatalog& c = Catalog();
  // An explicit choice that matches nothing gives "en" straight away; the system's languages are
  // not consulted for it.
  if (!c.user_choice.empty()) {
    std::string matched = I18nMatchLocale(c.user_choice);
    return matched.empty() ? "en" : matched;
  }
  // The order of the list is the order of preference. With "sv-SE", "de-DE" and a catalogue of
  // "en" and "de", the first finds nothing and the second gives "de".
  for (const std::string& language : SystemLanguages()) {
    std::string matched = I18nMatchLocale(language);
    if (!matched.empty()) return matched;
  }
  return "en";
}

const wchar_t* I18nString(const char* key) {
  I18nLoadCatalog();
  I18nCatalog& c = Catalog();
  // A string_view must not be built from a null pointer, so null becomes an empty key here.
  const std::string_view k = key ? std::string_view(key) : std::string_view();
  if (auto tag = c.texts.find(c.active_locale); tag != c.texts.end()) {
    if (auto it = tag->second.find(k); it != tag->second.end()) return it->second.c_str();
  }
  if (c.active_locale != "en") {
    if (auto en = c.texts.find("en"); en != c.texts.end()) {
      if (auto it = en->second.find(k); it != en->second.end()) return it->second.c_str();
    }
  }
  if (auto it = c.missing_keys.find(k); it != c.missing_keys.end()) return it->second.c_str();
  LOG(WARNING) << "[IxoClient] no string for key: " << k;
  // The key itself becomes the text. It is stored first, because the returned pointer has to
  // outlive this call.
  return c.missing_keys.emplace(std::string(k), Utf8ToWide(k)).first->second.c_str();
}

// Refers to the live value, which I18nSetUserLocale overwrites. A caller that wants to compare
// before and after a switch needs a copy.
const std::string& I18nActiveLocale() {
  I18nLoadCatalog();
  return Catalog().active_locale;
}

const std::vector<std::string>& I18nAvailableLocales() {
  I18nLoadCatalog();
  return Catalog().available_locales;
}

const std::string& I18nUserLocale() {
  I18nLoadCatalog();
  return Catalog().user_choice;
}

bool I18nSetUserLocale(const std::string& choice) {
  I18nLoadCatalog();
  I18nCatalog& c = Catalog();
  // Stored before resolving, because I18nResolveLocale reads it from the catalogue. It stays
  // stored when the function returns false, as when "de" is chosen while the system already led to
  // "de".
  c.user_choice = choice;
  std::string resolved = I18nResolveLocale();
  if (resolved == c.active_locale) return false;
  c.active_locale = std::move(resolved);
  LOG(INFO) << "[IxoClient] language switched to " << c.active_locale
            << (choice.empty() ? " (following the system)" : "");
  return true;
}

const wchar_t* I18nLocaleDisplayName(const std::string& tag) {
  for (const NativeName& n : kNativeNames) {
    if (tag == n.tag) return n.name;
  }
  I18nCatalog& c = Catalog();
  auto it = c.display_names.find(tag);
  // Unknown tags are widened once and kept, so the returned pointer stays usable like those to the
  // constant names.
  if (it == c.display_names.end()) it = c.display_names.emplace(tag, Utf8ToWide(tag)).first;
  return it->second.c_str();
}

// ---------------------------------------------------------------------------
// Formatting.

std::wstring FormatPlaceholders(std::wstring_view templ, const std::vector<std::wstring>& args) {
  // Replaces "{digits}" in a single pass. Inserted arguments are not scanned again, so an argument
  // that contains "{0}" appears as written.
  std::wstring out;
  out.reserve(templ.size() + 16);
  size_t i = 0;
  while (i < templ.size()) {
    const wchar_t c = templ[i];
    if (c != L'{') {
      out.push_back(c);
      ++i;
      continue;
    }
    size_t j = i + 1;
    uint64_t index = 0;
    bool overflow = false;
    while (j < templ.size() && templ[j] >= L'0' && templ[j] <= L'9') {
      // Checked before the multiplication, and the flag stays set. An index that later wraps to a
      // small number therefore still cannot select an argument.
      if (index > 100000000) overflow = true;
      index = index * 10 + static_cast<uint64_t>(templ[j] - L'0');
      ++j;
    }
    // Needs at least one digit, a closing brace and an existing argument. "{}", "{x}" and "{5}"
    // with two arguments stay in the text as they are.
    if (j > i + 1 && j < templ.size() && templ[j] == L'}' && !overflow && index < args.size()) {
      out += args[static_cast<size_t>(index)];
      i = j + 1;
    } else {
      // Only the brace is consumed and scanning resumes right after it, so "{{0}" yields "{"
      // followed by argument 0.
      out.push_back(L'{');
      ++i;
    }
  }
  return out;
}

const char* PluralCategory(std::string_view locale, int64_t count) {
  const std::string lower = AsciiLowerCopy(locale);
  const std::string primary = PrimaryLanguage(lower);
  // As an unsigned number a negative count becomes very large, so -1 gives "other" in every branch
  // below.
  const uint64_t n = static_cast<uint64_t>(count);
  if (primary == "ja" || primary == "ko" || primary == "zh") return "other";
  // French takes "one" for 0 as well as 1. Portuguese does too, except "pt-pt", where 0 gives
  // "other".
  if (primary == "fr") return n <= 1 ? "one" : "other";
  if (primary == "pt") {
    if (lower == "pt-pt") return n == 1 ? "one" : "other";
    return n <= 1 ? "one" : "other";
  }
  return n == 1 ? "one" : "other";
}

std::wstring FormatGroupedInteger(int64_t value, std::wstring_view separator, int32_t first,
                                  int32_t next) {
  // Negating in unsigned arithmetic also works for INT64_MIN, whose magnitude 2^63 does not fit in
  // int64_t.
  uint64_t magnitude =
      value < 0 ? static_cast<uint64_t>(0) - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  const int32_t following = next > 0 ? next : first;
  // Digits are produced from the right and the whole text is turned round at the end, so a
  // separator of several characters has to go in backwards.
  std::wstring reversed_sep(separator.rbegin(), separator.rend());
  std::wstring out;
  int32_t in_group = 0;
  int32_t group_size = first;
  do {
    // The separator goes in before the next digit, so none ends up in front of the number. 1234567
    // with sizes 3 and 2 becomes "12,34,567". A `first` of 0 or less turns grouping off, and a
    // `next` of 0 or less repeats `first`.
    if (first > 0 && in_group == group_size) {
      out += reversed_sep;
      in_group = 0;
      group_size = following;
    }
    out.push_back(static_cast<wchar_t>(L'0' + magnitude % 10));
    magnitude /= 10;
    ++in_group;
  } while (magnitude != 0);
  if (value < 0) out.push_back(L'-');
  return std::wstring(out.rbegin(), out.rend());
}

// Works on elapsed time, not on calendar days: 7199 gives 1 hour, and from 12 hours up to 24 the
// bucket is 3. Kind 5 covers only the third day, hence its fixed count of 2. Negative input falls
// into the first bucket.
ElapsedBucket BucketElapsedSeconds(int64_t s) {
  if (s < 60) return {0, 0};
  if (s < 3600) return {1, static_cast<int32_t>(s / 60)};
  if (s < 43200) return {2, static_cast<int32_t>(s / 3600)};
  if (s < 86400) return {3, 0};
  if (s < 172800) return {4, 0};
  if (s < 259200) return {5, 2};
  return {6, 0};
}

std::wstring I18nFormat(const char* key, const std::vector<std::wstring>& args) {
  return FormatPlaceholders(I18nString(key), args);
}

std::wstring I18nPlural(const char* base_key, int64_t count, const std::vector<std::wstring>& args) {
  const std::string key =
      std::string(base_key ? base_key : "") + "." + PluralCategory(I18nActiveLocale(), count);
  std::vector<std::wstring> all;
  all.reserve(args.size() + 1);
  // The count takes position 0, which moves the caller's first argument to "{1}".
  all.push_back(I18nFormatInteger(count));
  all.insert(all.end(), args.begin(), args.end());
  return FormatPlaceholders(I18nString(key.c_str()), all);
}

std::wstring I18nFormatInteger(int64_t value) {
  return I18nFormatNumber(Int64ToWide(value), 0);
}

std::wstring I18nFormatNumber(const std::wstring& number, int32_t decimals) {
  const std::wstring locale = Utf8ToWide(I18nActiveLocale());
  const std::wstring decimal_sep = LocaleSetting(locale, LOCALE_SDECIMAL, L".");
  const std::wstring thousand_sep = LocaleSetting(locale, LOCALE_STHOUSAND, L",");
  const std::wstring leading_zero = LocaleSetting(locale, LOCALE_ILZERO, L"1");
  const std::wstring grouping = LocaleSetting(locale, LOCALE_SGROUPING, L"3;0");
  const std::wstring negative = LocaleSetting(locale, LOCALE_INEGNUMBER, L"1");

  NUMBERFMTW fmt = {};
  // GetNumberFormatEx accepts at most 9 fraction digits, so the request is limited to 0 through 9.
  fmt.NumDigits = static_cast<UINT>(decimals < 0 ? 0 : (decimals > 9 ? 9 : decimals));
  fmt.LeadingZero = leading_zero == L"0" ? 0 : 1;
  UINT group = 0;
  for (wchar_t c : grouping) {
    // Turns the setting's text into the number NUMBERFMTW expects by joining its non-zero digits:
    // "3;0" becomes 3 and "3;2;0" becomes 32.
    if (c >= L'1' && c <= L'9') group = group * 10 + static_cast<UINT>(c - L'0');
  }
  fmt.Grouping = group == 0 ? 3 : group;
  // The structure takes non-const pointers into these local strings, so both must stay alive and
  // unchanged until the call below returns.
  fmt.lpDecimalSep = const_cast<wchar_t*>(decimal_sep.c_str());
  fmt.lpThousandSep = const_cast<wchar_t*>(thousand_sep.c_str());
  fmt.NegativeOrder =
      (negative[0] >= L'0' && negative[0] <= L'9') ? static_cast<UINT>(negative[0] - L'0') : 1;
  wchar_t out[64] = {};
  // The length includes the ending null, so 2 means at least one character. Text too long for the
  // buffer makes the call fail and leads to the manual formatting below.
  if (GetNumberFormatEx(locale.c_str(), 0, number.c_str(), &fmt, out, 64) >= 2) return out;

  const size_t dot = number.find(L'.');
  std::wstring integer = number.substr(0, dot);
  bool negative_value = false;
  if (!integer.empty() && integer[0] == L'-') {
    negative_value = true;
    integer.erase(0, 1);
  }
  uint64_t value = 0;
  for (wchar_t c : integer) {
    if (c >= L'0' && c <= L'9') value = value * 10 + static_cast<uint64_t>(c - L'0');
  }
  // Larger magnitudes cannot come from I18nFormatInteger; clamp them to the
  // range of its values, whose most negative one lies one beyond INT64_MAX.
  const uint64_t most = static_cast<uint64_t>(INT64_MAX) + (negative_value ? 1 : 0);
  // 2^63 cannot be passed as a positive int64_t, so that case formats INT64_MIN and drops its
  // minus sign. The sign is then put back for all negative values in one place.
  std::wstring result =
      value >= most && negative_value
          ? FormatGroupedInteger(INT64_MIN, thousand_sep, 3, 3).substr(1)
          : FormatGroupedInteger(static_cast<int64_t>(std::min(value, most)), thousand_sep, 3, 3);
  if (negative_value) result.insert(0, L"-");
  if (decimals > 0 && dot != std::wstring::npos) result += decimal_sep + number.substr(dot + 1);
  return result;
}

std::wstring I18nFormatDate(int64_t time_ms, int32_t style) {
  const std::string& tag = I18nActiveLocale();
  // Milliseconds since 1970 to 100 ns ticks since 1601.
  if (time_ms < -11644473600000LL || time_ms > (INT64_MAX - 116444736000000000LL) / 10000) return {};
  // Time 0 gives 116444736000000000 ticks, and the lowest accepted time, -11644473600000, gives
  // exactly 0. The range check above keeps both the product and the sum within int64_t.
  const int64_t ticks = time_ms * 10000 + 116444736000000000LL;
  if (ticks < 0) return {};
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) & 0xFFFFFFFFu);
  ft.dwHighDateTime = static_cast<DWORD>(static_cast<uint64_t>(ticks) >> 32);
  SYSTEMTIME utc = {}, local = {};
  // A null time zone means the machine's current one, so the same time_ms can show different hours
  // on different machines.
  if (!FileTimeToSystemTime(&ft, &utc) || !SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
    return {};
  }
  const std::wstring locale = Utf8ToWide(tag);
  wchar_t buf[96] = {};
  int n = 0;
  switch (style) {
    case 1:
      n = GetDateFormatEx(locale.c_str(), DATE_LONGDATE, &local, nullptr, buf, 96, nullptr);
      break;
    case 2:
      n = GetTimeFormatEx(locale.c_str(), TIME_NOSECONDS, &local, nullptr, buf, 96);
      break;
    case 3:
      n = GetTimeFormatEx(locale.c_str(), TIME_NOMINUTESORSECONDS, &local, nullptr, buf, 96);
      break;
    default:
      n = GetDateFormatEx(locale.c_str(), DATE_SHORTDATE, &local, nullptr, buf, 96, nullptr);
      break;
  }
  // Both format calls count the ending null, so less than 2 is a failure or an empty text. The
  // fallback below ignores the locale: "14:05" for style 2, "14:00" for style 3 and "2024-03-07"
  // for dates.
  if (n >= 2) return buf;
  LOG(WARNING) << "[IxoClient] no date format for locale " << tag;
  if (style == 2 || style == 3) {
    return PadNumber(local.wHour, 2) + L":" + (style == 3 ? L"00" : PadNumber(local.wMinute, 2));
  }
  return PadNumber(local.wYear, 4) + L"-" + PadNumber(local.wMonth, 2) + L"-" +
         PadNumber(local.wDay, 2);
}

}  // namespace ixo_client
