/*
 * Checks how SwitchMap turns a Windows command line into a map from UTF-8 names to wide values,
 * and how lookups and later additions behave. The first three tests fill maps of their own with
 * ParseCommandLine. The last uses the map shared by the whole process, which ParseProcessSwitches
 * sets up before GetProcessSwitches hands it out, and leaves a marker switch in it.
 */
#include "ixo_switches.h"

#include "ixo_windows.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace ixo_client {
namespace {

using Switches = std::map<std::string, std::wstring, std::less<>>;

struct SwitchCase {
  const char* name;
  const wchar_t* command_line;
  Switches expected;
};

// One prefix is removed and the rest splits at the first '=', so "--a=b=c" gives "a" the value
// "b=c". Only ASCII letters of a name are lowered. The expected name "\xC3\x84" "b" is written as
// two literals because 'b' is a hex digit and would join the escape.
TEST(IxoSwitchMapTest, ParsingFollowsPrefixEqualsCaseAndStopRules) {
  const SwitchCase cases[] = {
      {"no arguments", L"Ixo.exe", {}},
      {"lower-cased name, value keeps case", L"Ixo.exe --Enable-Logging=STDERR",
       {{"enable-logging", L"STDERR"}}},
      {"single dash", L"Ixo.exe -log-level=2", {{"log-level", L"2"}}},
      {"slash", L"Ixo.exe /log-level=2", {{"log-level", L"2"}}},
      {"last wins", L"Ixo.exe --skip-onboarding --skip-onboarding=no",
       {{"skip-onboarding", L"no"}}},
      {"value with equals", L"Ixo.exe --a=b=c", {{"a", L"b=c"}}},
      {"empty value", L"Ixo.exe --a=", {{"a", L""}}},
      {"skipped forms", L"Ixo.exe --=x - / https://example.com/ plain", {}},
      {"bare double dash stops", L"Ixo.exe --x -- --y", {{"x", L""}}},
      {"quoted value with blanks", L"Ixo.exe \"--log-file=C:\\My Logs\\a.log\"",
       {{"log-file", L"C:\\My Logs\\a.log"}}},
      {"program path is not a switch", L"--first.exe --b", {{"b", L""}}},
      {"non-ASCII name letters stay", L"Ixo.exe --\u00C4B=1", {{"\xC3\x84" "b", L"1"}}},
      {"non-ASCII value", L"Ixo.exe --p=\u00E9\U0001F600", {{"p", L"\u00E9\U0001F600"}}},
      {"triple dash keeps one dash", L"Ixo.exe ---x", {{"-x", L""}}},
  };
  for (const SwitchCase& c : cases) {
    SwitchMap map;
    map.ParseCommandLine(c.command_line);
    // Comparing the whole map also catches switches that should have been skipped.
    EXPECT_EQ(map.switches(), c.expected) << c.name;
  }
}

TEST(IxoSwitchMapTest, LookupsAreExactAndAbsentSwitchesGiveEmptyValues) {
  SwitchMap map;
  map.ParseCommandLine(L"Ixo.exe --enable-logging --log-file=C:\\x\\\u00E9.log");
  EXPECT_TRUE(map.HasSwitch("enable-logging"));
  EXPECT_FALSE(map.HasSwitch("Enable-Logging"));
  EXPECT_FALSE(map.HasSwitch("enable"));
  // A switch without a value and an absent one both read as empty; only HasSwitch tells them
  // apart.
  EXPECT_EQ(map.GetSwitchValueNative("enable-logging"), L"");
  EXPECT_EQ(map.GetSwitchValueNative("missing"), L"");
  EXPECT_EQ(map.GetSwitchValueNative("log-file"), L"C:\\x\\\u00E9.log");
  EXPECT_EQ(map.GetSwitchValueUtf8("log-file"), "C:\\x\\\xC3\xA9.log");
}

TEST(IxoSwitchMapTest, AppendInsertsOrReplacesAndKeepsTheNameAsGiven) {
  SwitchMap map;
  map.ParseCommandLine(L"Ixo.exe --log-level=3");
  // Appending does not lower the name, unlike parsing, so "Mixed" is stored as it stands.
  map.AppendSwitchUtf8("log-level", "1");
  map.AppendSwitch("enable-logging");
  map.AppendSwitchUtf8("Mixed", "\xC3\xA9");
  EXPECT_EQ(map.switches(),
            (Switches{{"Mixed", L"\u00E9"}, {"enable-logging", L""}, {"log-level", L"1"}}));
  // Appending without a value replaces the earlier "1" with an empty one.
  map.AppendSwitch("log-level");
  EXPECT_TRUE(map.HasSwitch("log-level"));
  EXPECT_EQ(map.GetSwitchValueNative("log-level"), L"");
}

TEST(IxoSwitchMapTest, ProcessMapIsBuiltOnceFromTheRealCommandLine) {
  ParseProcessSwitches();
  SwitchMap* map = GetProcessSwitches();
  ASSERT_NE(map, nullptr);
  SwitchMap expected;
  expected.ParseCommandLine(GetCommandLineW());
  // The marker shows a rebuild in place, which would keep the pointer the same but lose the added
  // switch.
  map->AppendSwitch("ixo-test-marker");
  ParseProcessSwitches();  // a second call neither rebuilds nor replaces the map
  EXPECT_EQ(GetProcessSwitches(), map);
  EXPECT_TRUE(map->HasSwitch("ixo-test-marker"));
  // Goes through the expected switches only, because the shared map holds the marker as well.
  for (const auto& [name, value] : expected.switches()) {
    EXPECT_EQ(map->GetSwitchValueNative(name), value) << name;
  }
}

}  // namespace
}  // namespace ixo_client
