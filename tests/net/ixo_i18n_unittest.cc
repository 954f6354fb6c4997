/*
 * Checks how the client picks a language, looks up texts and formats numbers, plurals and dates.
 * The fixture feeds in a small JSON catalogue and a list of system languages. The active language
 * is then the user's choice if there is one, otherwise the first system language the catalogue can
 * serve, otherwise English. Lookups and formatters read that shared state, so the fixture sets it
 * before each test and drops it afterwards; the IxoFormatTest cases take everything as arguments.
 */
#include "ixo_i18n.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_logging.h"

namespace ixo_client {
namespace {

constexpr char kCatalog[] = R"({
  "locales": ["en", "de", "fr", "pt-BR", "zh-Hans", "zh-Hant", 7],
  "strings": {
    "both": {"en": "Both", "de": "Beide"},
    "englishOnly": {"en": "English only"},
    "germanOnly": {"de": "Nur Deutsch"},
    "broken": "not an object",
    "numberText": {"en": 5, "de": "F\u00fcnf"},
    "items.one": {"en": "{0} item", "de": "{0} Eintrag", "fr": "{0} \u00e9l\u00e9ment"},
    "items.other": {"en": "{0} items in {1}", "de": "{0} Eintr\u00e4ge", "fr": "{0} \u00e9l\u00e9ments"}
  }
})";

class IxoI18nTest : public testing::Test {
 protected:
  void SetUp() override { Load(kCatalog, {"en-US"}); }
  void TearDown() override {
    I18nSetSystemLanguagesForTesting(std::nullopt);
    I18nLoadCatalogTextForTesting(std::nullopt);
  }
  static void Load(const std::optional<std::string>& json, std::vector<std::string> system) {
    I18nSetSystemLanguagesForTesting(std::move(system));
    I18nLoadCatalogTextForTesting(json);
  }
};

TEST_F(IxoI18nTest, LookupFallsBackFromActiveToEnglishToTheKey) {
  ASSERT_TRUE(I18nSetUserLocale("de"));
  EXPECT_STREQ(I18nString("both"), L"Beide");
  EXPECT_STREQ(I18nString("englishOnly"), L"English only");
  EXPECT_STREQ(I18nString("germanOnly"), L"Nur Deutsch");
  EXPECT_STREQ(I18nString("numberText"), L"F\u00FCnf");
  EXPECT_STREQ(I18nString("nowhere.at.all"), L"nowhere.at.all");
  EXPECT_STREQ(I18nString("broken"), L"broken");
  ASSERT_TRUE(I18nSetUserLocale("en"));
  EXPECT_STREQ(I18nString("both"), L"Both");
  // No English text: never another language's.
  EXPECT_STREQ(I18nString("germanOnly"), L"germanOnly");
  EXPECT_STREQ(I18nString("numberText"), L"numberText");
}

TEST_F(IxoI18nTest, MissingKeyWarnsOnceAndKeepsOneStableText) {
  ixo_test::TempDir dir;
  const std::wstring log = dir.Child(L"log.txt");
  LoggingSettings settings;
  settings.destinations = kLogToFile;
  settings.log_file_path = log;
  ASSERT_TRUE(InitLogging(settings));
  const wchar_t* first = I18nString("missing.key.once");
  const wchar_t* second = I18nString("missing.key.once");
  const wchar_t* empty = I18nString("");
  const wchar_t* null_key = I18nString(nullptr);
  InitLogging(LoggingSettings{});
  // Compares pointers, not text: a missing key must give the same storage on both calls. A null
  // key likewise shares the pointer of the empty one.
  EXPECT_EQ(first, second);
  EXPECT_STREQ(empty, L"");
  EXPECT_EQ(empty, null_key);
  const std::string text = ixo_test::ReadFileBytes(log);
  const std::string line = "[IxoClient] no string for key: missing.key.once";
  const size_t at = text.find(line);
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.find(line, at + 1), std::string::npos) << text;
  // The line end is needed, because the text without it also matches the line for
  // missing.key.once. A single hit proves that the empty and the null key share one warning.
  const std::string empty_line = "[IxoClient] no string for key: \n";
  const size_t empty_at = text.find(empty_line);
  ASSERT_NE(empty_at, std::string::npos) << text;
  EXPECT_EQ(text.find(empty_line, empty_at + 1), std::string::npos) << text;
}

// One system language is tried in full before the next, so pt-PT settles for pt-BR although en-US
// is listed too. For Chinese the region outweighs the script: zh-Hans-HK gives zh-Hant.
TEST_F(IxoI18nTest, SystemLanguagesResolveByTheMatchingRules) {
  struct Case {
    std::vector<std::string> system;
    const char* active;
  } const kCases[] = {
      {{"pt-PT", "en-US"}, "pt-BR"},
      {{"zh-HK"}, "zh-Hant"},
      {{"zh-SG"}, "zh-Hans"},
      {{"zh-Hant-TW"}, "zh-Hant"},
      {{"zh-Hans-HK"}, "zh-Hant"},
      {{"zh-MO"}, "zh-Hant"},
      {{"ZH-cn"}, "zh-Hans"},
      {{"DE-at"}, "de"},
      {{"ja-JP", "fr-CA"}, "fr"},
      {{"ja-JP"}, "en"},
      {{}, "en"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.active);
    Load(kCatalog, c.system);
    EXPECT_EQ(I18nActiveLocale(), c.active);
  }
}

TEST_F(IxoI18nTest, ChineseWithoutTheChosenScriptFallsThroughToTheNextLanguage) {
  // zh-TW calls for zh-Hant, which this catalogue lacks. zh-Hans is not taken as a substitute, so
  // fr-FR wins. An empty string from I18nMatchLocale means no match, and bare zh means zh-Hans.
  Load(R"({"locales":["en","zh-Hans","fr"],"strings":{}})", {"zh-TW", "fr-FR"});
  EXPECT_EQ(I18nActiveLocale(), "fr");
  EXPECT_EQ(I18nMatchLocale("zh-Hant"), "");
  EXPECT_EQ(I18nMatchLocale("zh"), "zh-Hans");
}

TEST_F(IxoI18nTest, UserChoiceWinsAndAnUnservedChoiceMeansEnglish) {
  Load(kCatalog, {"fr-FR"});
  EXPECT_EQ(I18nActiveLocale(), "fr");
  EXPECT_TRUE(I18nSetUserLocale("DE"));
  EXPECT_EQ(I18nActiveLocale(), "de");
  // The choice is kept as the caller spelled it, while the active locale has the catalogue's
  // spelling. An unserved ko still overrides the system and gives en, not fr; an empty string
  // removes the choice.
  EXPECT_EQ(I18nUserLocale(), "DE");
  EXPECT_TRUE(I18nSetUserLocale("ko"));
  EXPECT_EQ(I18nActiveLocale(), "en");
  EXPECT_TRUE(I18nSetUserLocale(""));
  EXPECT_EQ(I18nActiveLocale(), "fr");
}

TEST_F(IxoI18nTest, ChoosingTheActiveLanguageAgainReportsNoChange) {
  Load(kCatalog, {"fr-FR"});
  // The result tells whether the active language changed, not whether a choice was made: fr was
  // already active through the system.
  EXPECT_FALSE(I18nSetUserLocale("fr"));
  EXPECT_FALSE(I18nSetUserLocale(""));
  EXPECT_TRUE(I18nSetUserLocale("pt"));
  EXPECT_EQ(I18nActiveLocale(), "pt-BR");
  EXPECT_FALSE(I18nSetUserLocale("pt-br"));
}

// English is offered even when the list is missing or holds no usable tag. With kCatalog the order
// is kept and the 7 is dropped.
TEST_F(IxoI18nTest, LocalesListWithoutStringsIsEnglishOnly) {
  for (const char* json : {R"({"locales":[],"strings":{}})", R"({"locales":[1,2],"strings":{}})",
                           R"({"strings":{}})"}) {
    Load(json, {"de-DE"});
    EXPECT_EQ(I18nAvailableLocales(), std::vector<std::string>{"en"});
    EXPECT_EQ(I18nActiveLocale(), "en");
  }
  Load(kCatalog, {"en"});
  EXPECT_EQ(I18nAvailableLocales(),
            (std::vector<std::string>{"en", "de", "fr", "pt-BR", "zh-Hans", "zh-Hant"}));
}

TEST_F(IxoI18nTest, MissingOrInvalidCatalogLeavesEnglishAndShowsKeys) {
  for (const std::optional<std::string>& json :
       {std::optional<std::string>(), std::optional<std::string>("{not json"),
        std::optional<std::string>("[1,2]")}) {
    Load(json, {"de-DE"});
    EXPECT_EQ(I18nActiveLocale(), "en");
    EXPECT_EQ(I18nAvailableLocales(), std::vector<std::string>{"en"});
    EXPECT_STREQ(I18nString("both"), L"both");
  }
}

// Returns what body logs, read before the temporary directory is destroyed. It uses EXPECT because
// a fatal ASSERT needs a function returning void, so body runs even if logging could not start.
std::string CaptureLog(const std::function<void()>& body) {
  ixo_test::TempDir dir;
  const std::wstring log = dir.Child(L"log.txt");
  LoggingSettings settings;
  settings.destinations = kLogToFile;
  settings.log_file_path = log;
  EXPECT_TRUE(InitLogging(settings));
  body();
  InitLogging(LoggingSettings{});
  return ixo_test::ReadFileBytes(log);
}

TEST_F(IxoI18nTest, ProductCatalogueBesideTheProgramLoads) {
  // The en in the log line comes from the en-US that SetUp put in, which outlasts the change of
  // catalogue.
  const std::string log = CaptureLog([] { I18nLoadCatalogFileForTesting(); });
  EXPECT_NE(log.find("[IxoClient] strings: "), std::string::npos) << log;
  EXPECT_NE(log.find(" locales, active en"), std::string::npos) << log;
  EXPECT_STREQ(I18nString("prompt.ok"), L"OK");
  EXPECT_STREQ(I18nString("downloads.item.completedTime.justNow"), L"Just now");
  EXPECT_EQ(I18nPlural("downloads.item.completedTime.minutesAgo", 5), L"5 minutes ago");
}

TEST_F(IxoI18nTest, MissingCatalogueFileIsReportedAndTheUiStaysEnglish) {
  const std::wstring dir = ixo_test::ExeDir() + L"\\resources";
  const std::wstring aside = ixo_test::ExeDir() + L"\\resources-aside";
  // The directory is moved back before anything is checked, so a failed check cannot leave it
  // aside. Another copy of the tests run from the same directory meanwhile would miss its
  // catalogue.
  ASSERT_TRUE(MoveFileW(dir.c_str(), aside.c_str()));
  const std::string log = CaptureLog([] { I18nLoadCatalogFileForTesting(); });
  ASSERT_TRUE(MoveFileW(aside.c_str(), dir.c_str()));
  EXPECT_NE(log.find("[IxoClient] string catalog missing: "), std::string::npos) << log;
  EXPECT_NE(log.find("strings.json \xE2\x80\x94 the UI stays English"), std::string::npos) << log;
  EXPECT_EQ(I18nActiveLocale(), "en");
  EXPECT_STREQ(I18nString("prompt.ok"), L"prompt.ok");
}

TEST_F(IxoI18nTest, InvalidCatalogueIsReported) {
  const std::string log = CaptureLog([] { I18nLoadCatalogTextForTesting("{\"locales\":"); });
  EXPECT_NE(log.find("[IxoClient] string catalog is not valid JSON"), std::string::npos) << log;
}

TEST_F(IxoI18nTest, LanguageSwitchIsLogged) {
  Load(kCatalog, {"fr-FR"});
  const std::string log = CaptureLog([] {
    I18nSetUserLocale("de");
    I18nSetUserLocale("");
  });
  // The line end shows that an explicit choice is logged without the remark added when the system
  // decides.
  EXPECT_NE(log.find("[IxoClient] language switched to de\n"), std::string::npos) << log;
  EXPECT_NE(log.find("[IxoClient] language switched to fr (following the system)\n"),
            std::string::npos)
      << log;
}

TEST_F(IxoI18nTest, DisplayNamesAreNativeOrTheTag) {
  EXPECT_STREQ(I18nLocaleDisplayName("de"), L"Deutsch");
  EXPECT_STREQ(I18nLocaleDisplayName("pt-BR"), L"Portugu\u00EAs (Brasil)");
  EXPECT_STREQ(I18nLocaleDisplayName("zh-Hant"), L"\u7E41\u9AD4\u4E2D\u6587");
  // The tag has to match exactly, so pt-br comes back as it is. The last check compares pointers:
  // an unknown tag's text must be kept between calls.
  EXPECT_STREQ(I18nLocaleDisplayName("pt-br"), L"pt-br");
  EXPECT_STREQ(I18nLocaleDisplayName("sv"), L"sv");
  EXPECT_EQ(I18nLocaleDisplayName("sv"), I18nLocaleDisplayName("sv"));
}

// An index without an argument stays as text, and so does one too large for an integer. Leading
// zeros do not count, so {01} picks b. Braces have no escape: in {{0}} the inner {0} is replaced
// and the outer pair remains.
TEST(IxoFormatTest, PlaceholdersTable) {
  struct Case {
    const wchar_t* templ;
    std::vector<std::wstring> args;
    const wchar_t* result;
  } const kCases[] = {
      {L"{0} and {1}", {L"a"}, L"a and {1}"},
      {L"{0}{0}", {L"x"}, L"xx"},
      {L"{a} {} {", {L"x"}, L"{a} {} {"},
      {L"{0", {L"x"}, L"{0"},
      {L"{01}", {L"a", L"b"}, L"b"},
      {L"{10}", {L"0", L"1", L"2", L"3", L"4", L"5", L"6", L"7", L"8", L"9", L"ten"}, L"ten"},
      {L"{99999999999999999999}", {L"x"}, L"{99999999999999999999}"},
      {L"{{0}}", {L"x"}, L"{x}"},
      {L"none", {}, L"none"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << std::string(c.templ, c.templ + wcslen(c.templ)));
    EXPECT_EQ(FormatPlaceholders(c.templ, c.args), c.result);
  }
}

// English counts 1 as one; French also counts 0, and Portuguese follows French except in pt-PT.
// Japanese, Korean and Chinese use other even for 1.
TEST(IxoFormatTest, PluralCategoryTable) {
  struct Case {
    const char* locale;
    int64_t count;
    const char* category;
  } const kCases[] = {
      {"en", 1, "one"},     {"en", 0, "other"},    {"en", 2, "other"},   {"en", -1, "other"},
      {"fr", 0, "one"},     {"fr", 1, "one"},      {"fr", 2, "other"},   {"fr-CA", 0, "one"},
      {"ja", 1, "other"},   {"ko", 1, "other"},    {"zh-Hant", 1, "other"},
      {"pt-PT", 0, "other"}, {"PT-pt", 1, "one"},  {"pt-BR", 0, "one"},  {"pt", 0, "one"},
      {"de", 1, "one"},     {"fr", -1, "other"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.locale << " " << c.count);
    EXPECT_STREQ(PluralCategory(c.locale, c.count), c.category);
  }
}

TEST_F(IxoI18nTest, PluralPicksTheKeyAndFormatsTheCount) {
  // The key is items plus the category, and the formatted count becomes {0}, ahead of the extra
  // arguments: 12345 selects items.other, whose {1} is Spaces.
  EXPECT_EQ(I18nPlural("items", 12345, {L"Spaces"}), L"12,345 items in Spaces");
  EXPECT_EQ(I18nPlural("items", 1), L"1 item");
  EXPECT_EQ(I18nPlural("items", 0, {L"x"}), L"0 items in x");
  ASSERT_TRUE(I18nSetUserLocale("fr"));
  EXPECT_EQ(I18nPlural("items", 0), L"0 \u00E9l\u00E9ment");
  // No fallback between categories: a missing form shows its key.
  EXPECT_EQ(I18nPlural("lonely", 3), L"lonely.other");
}

// first is the size of the rightmost group and next that of the groups further left: 12345678 with
// 3 and 2 gives 1,23,45,678. A next of 0 repeats first, and a first of 0 turns grouping off.
// INT64_MIN has no positive counterpart in int64_t, so plain negation would overflow.
TEST(IxoFormatTest, GroupedIntegerTable) {
  struct Case {
    int64_t value;
    const wchar_t* sep;
    int first, next;
    const wchar_t* result;
  } const kCases[] = {
      {1234567, L",", 3, 3, L"1,234,567"},
      {-1000, L",", 3, 3, L"-1,000"},
      {999, L",", 3, 3, L"999"},
      {0, L",", 3, 3, L"0"},
      {12345678, L",", 3, 2, L"1,23,45,678"},
      {12345678, L".", 3, 0, L"12.345.678"},
      {12345678, L",", 0, 3, L"12345678"},
      {12345678, L"", 3, 3, L"12345678"},
      {1234567, L"\u202F", 3, 3, L"1\u202F234\u202F567"},
      {INT64_MIN, L",", 3, 3, L"-9,223,372,036,854,775,808"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(FormatGroupedInteger(c.value, c.sep, c.first, c.next), c.result);
  }
}

TEST_F(IxoI18nTest, NumbersFollowTheLocaleOrTheHandBuiltForm) {
  EXPECT_EQ(I18nFormatInteger(12345), L"12,345");
  EXPECT_EQ(I18nFormatInteger(-1000), L"-1,000");
  EXPECT_EQ(I18nFormatNumber(L"1234.5678", 2), L"1,234.57");
  // More than 9 decimals are formatted with 9.
  EXPECT_EQ(I18nFormatNumber(L"0.123456789012", 12), L"0.123456789");
  // A tag Windows does not know: the hand-built form, fraction unchanged.
  Load(R"({"locales":["qqq"],"strings":{}})", {"qqq"});
  ASSERT_EQ(I18nActiveLocale(), "qqq");
  EXPECT_EQ(I18nFormatInteger(12345), L"12,345");
  EXPECT_EQ(I18nFormatInteger(-9876543), L"-9,876,543");
  EXPECT_EQ(I18nFormatInteger(INT64_MIN), L"-9,223,372,036,854,775,808");
  EXPECT_EQ(I18nFormatInteger(INT64_MAX), L"9,223,372,036,854,775,807");
  // The hand-built form does not round: asking for 2 decimals leaves all four, and asking for 0
  // cuts the fraction off, giving 1,234 and not 1,235.
  EXPECT_EQ(I18nFormatNumber(L"1234.5678", 2), L"1,234.5678");
  EXPECT_EQ(I18nFormatNumber(L"1234.5678", 0), L"1,234");
}

TEST_F(IxoI18nTest, DatesUseThePlatformFormatsOfTheActiveLocale) {
  // 2021-03-04 09:05:06 UTC; the tests run with TZ=UTC.
  const int64_t t = 1614848706000LL;
  // SYSTEMTIME holds the weekday before the day, so the first 4 is Thursday and the second the day
  // of the month.
  SYSTEMTIME st = {2021, 3, 4, 4, 9, 5, 6, 0};
  const struct {
    int style;
    DWORD flags;
    bool date;
  } kStyles[] = {{0, DATE_SHORTDATE, true}, {1, DATE_LONGDATE, true}, {2, TIME_NOSECONDS, false},
                 {3, TIME_NOMINUTESORSECONDS, false}, {42, DATE_SHORTDATE, true}};
  for (const auto& s : kStyles) {
    wchar_t want[96] = {};
    if (s.date) {
      GetDateFormatEx(L"en", s.flags, &st, nullptr, want, 96, nullptr);
    } else {
      GetTimeFormatEx(L"en", s.flags, &st, nullptr, want, 96);
    }
    // Without this check, two failed calls would leave both texts empty and pass.
    ASSERT_NE(want[0], L'\0');
    EXPECT_EQ(I18nFormatDate(t, s.style), want) << s.style;
  }
}

TEST_F(IxoI18nTest, DatesFallBackToHandBuiltFormsAndRefuseTimesBefore1601) {
  Load(R"({"locales":["qqq"],"strings":{}})", {"qqq"});
  const int64_t t = 1614848706000LL;  // 2021-03-04 09:05:06 UTC
  EXPECT_EQ(I18nFormatDate(t, 0), L"2021-03-04");
  EXPECT_EQ(I18nFormatDate(t, 1), L"2021-03-04");
  EXPECT_EQ(I18nFormatDate(t, 2), L"09:05");
  EXPECT_EQ(I18nFormatDate(t, 3), L"09:00");
  EXPECT_EQ(I18nFormatDate(-1, 0), L"1969-12-31");
  // -11644473600000 is midnight UTC on 1601-01-01, where Windows file time starts. One millisecond
  // earlier gives an empty string.
  EXPECT_EQ(I18nFormatDate(-11644473600001LL, 0), L"");
  EXPECT_EQ(I18nFormatDate(-11644473600000LL, 0), L"1601-01-01");
  EXPECT_EQ(I18nFormatDate(INT64_MIN, 0), L"");
}

// count is filled for minutes, hours and the two-day kind, and is 0 otherwise: 3599 s gives 59 and
// 43199 s gives 11. Kind 3 starts at 12 hours, 4 at one day, 5 at two and 6 at three. Negative
// times fall in kind 0.
TEST(IxoFormatTest, ElapsedBucketsAtEveryEdge) {
  struct Case {
    int64_t seconds;
    int kind, count;
  } const kCases[] = {
      {-5, 0, 0},    {59, 0, 0},      {60, 1, 1},      {3599, 1, 59},    {3600, 2, 1},
      {43199, 2, 11}, {43200, 3, 0},  {86399, 3, 0},   {86400, 4, 0},    {172799, 4, 0},
      {172800, 5, 2}, {259199, 5, 2}, {259200, 6, 0},  {INT64_MAX, 6, 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.seconds);
    const ElapsedBucket b = BucketElapsedSeconds(c.seconds);
    EXPECT_EQ(b.kind, c.kind);
    EXPECT_EQ(b.count, c.count);
  }
}

}  // namespace
}  // namespace ixo_client
