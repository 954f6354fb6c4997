// What the coordinator makes of a finished Arc migration: the report's text,
// the record's line and how the record is read back, and the progress text.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "ixo_coordinator_arc_migration.h"
#include "ixo_i18n.h"
#include "ixo_json_writer.h"

namespace ixo_client {
namespace {

using Report = IxoArcMigration::Report;
using ProfileReport = IxoArcMigration::ProfileReport;
using SpaceReport = IxoArcMigration::SpaceReport;

// Expected texts are built from the same string keys the product uses, so a changed wording moves
// both sides together. The few literals below, such as "Created 1 profile and 2 Spaces.", pin the
// wording itself.
std::wstring Text(const char* key) { return I18nString(key); }

// Label first, then text. Notices about a profile or Space have this shape, while those about the
// whole run, such as journalFailed, stand without a label.
std::wstring Line(const std::wstring& label, const std::wstring& text) {
  return I18nFormat("app.browserMigration.win.listLine", {label, text});
}

// Other fields keep their defaults. An empty target stands for a profile that was not created and
// earns a notice; "P1" alone earns none.
ProfileReport Profile(const std::string& name, const std::string& target) {
  ProfileReport profile;
  profile.name = name;
  profile.target = target;
  return profile;
}

// An empty id stands for an Arc Space that has no client Space. The arc id is the one the record
// line writes after "space:".
SpaceReport Space(const std::string& name, const std::string& arc, const std::string& id,
                  int bookmarks, int written, int not_written) {
  SpaceReport space;
  space.name = name;
  space.arcSpaceId = arc;
  space.spaceId = id;
  space.bookmarks = bookmarks;
  space.bookmarksWritten = written;
  space.bookmarksNotWritten = not_written;
  return space;
}

TEST(IxoArcMigrationReportTest, TheSummarySaysWhatWasCreatedAddedOrAlreadyThere) {
  Report created;
  created.profilesCreated = 1;
  created.spacesCreated = 2;
  EXPECT_EQ(ArcMigrationReportText(created),
            I18nFormat("app.browserMigration.report.summaryCreated",
                       {I18nPlural("app.browserMigration.report.profileCount", 1),
                        I18nPlural("app.browserMigration.report.spaceCount", 2)}));
  EXPECT_EQ(ArcMigrationReportText(created), L"Created 1 profile and 2 Spaces.");

  // Nothing new, but 3 bookmarks and 2 pinned tabs were missing and added.
  Report added;
  ProfileReport p = Profile("Work", "P1");
  // With nothing created, the summary counts what was added: 2 pinned tabs plus 3 bookmarks give
  // the 5 expected below.
  p.pinsWritten = 2;
  p.spaces.push_back(Space("Docs", "A", "S1", 3, 3, 0));
  added.profiles.push_back(p);
  added.alreadyPresent = 4;
  added.removedSince = 1;
  EXPECT_EQ(ArcMigrationReportText(added),
            I18nPlural("app.browserMigration.report.summaryAddedMissing", 5) + L"\n" +
                I18nFormat("app.browserMigration.report.alreadyPresent", {L"4"}) + L"\n" +
                I18nFormat("app.browserMigration.report.removedSince", {L"1"}));

  // A profile that has a target but no counts is no problem either, so the text is the summary
  // alone, with no blank line or notices after it.
  Report nothing;
  nothing.profiles.push_back(Profile("Work", "P1"));
  EXPECT_EQ(ArcMigrationReportText(nothing), Text("app.browserMigration.report.summaryNothingCreated"));
}

TEST(IxoArcMigrationReportTest, EachProfileAndSpaceProblemGetsItsOneLine) {
  Report report;
  report.profilesCreated = 1;
  // The summary prints this field as it is given and does not count the notices: 3 here, though
  // eight notice lines follow.
  report.problems = 3;
  ProfileReport both = Profile("Gone", "P9");
  both.lost = true;
  both.reassigned = true;  // the lost line wins
  report.profiles.push_back(both);
  report.profiles.push_back(Profile("Never", ""));
  ProfileReport work = Profile("Work", "P1");
  work.spaces.push_back(Space("Empty", "A", "S1", 5, 0, 5));
  // The line for a partly filled Space gives the bookmarks that were written, 3, not the 2 that
  // were missed. With none written, as in "Empty", another text replaces the count.
  work.spaces.push_back(Space("Half", "B", "S2", 5, 3, 2));
  work.spaces.push_back(Space("Fine", "C", "S3", 5, 5, 0));
  SpaceReport removed = Space("Removed", "D", "", 4, 0, 0);
  removed.removedByUser = true;  // no line, though it has no Space
  work.spaces.push_back(removed);
  // Same empty id as "Removed" but without removedByUser, so it gets the not-created line. Its one
  // planned bookmark adds no second line.
  work.spaces.push_back(Space("Failed", "E", "", 1, 0, 0));
  work.pinsPlanned = 4;
  work.pinsNotWritten = 1;
  work.cookiesSkipped = true;
  work.data = ArcDataOutcome::kFailed;
  report.profiles.push_back(work);

  const std::wstring dot = L" \u00B7 ";
  // Notices follow the order of the profiles. Within one profile the Spaces come first, then
  // pinned tabs, cookies and browser data. Comparing the whole string also proves that "Fine" and
  // "Removed" add nothing.
  const std::wstring expected =
      I18nFormat("app.browserMigration.report.summaryCreated",
                 {I18nPlural("app.browserMigration.report.profileCount", 1),
                  I18nPlural("app.browserMigration.report.spaceCount", 0)}) +
      L"\n" + I18nPlural("app.browserMigration.report.summaryProblems", 3) + L"\n\n" +
      Line(L"Gone", Text("app.browserMigration.report.profileLost")) + L"\n" +
      Line(L"Never", Text("app.browserMigration.report.profileNotCreated")) + L"\n" +
      Line(L"Work" + dot + L"Empty", Text("app.browserMigration.report.bookmarksNoneSaved")) + L"\n" +
      Line(L"Work" + dot + L"Half", I18nPlural("app.browserMigration.report.bookmarkCount", 3)) +
      L"\n" + Line(L"Work" + dot + L"Failed", Text("app.browserMigration.report.spaceNotCreated")) +
      L"\n" +
      Line(L"Work" + dot + Text("app.browserMigration.report.labelPinnedTabs"),
           I18nFormat("app.browserMigration.report.pinnedTabsDropped", {L"1", L"4"})) +
      L"\n" + Line(L"Work", Text("app.browserMigration.win.report.cookiesSkipped")) + L"\n" +
      Line(L"Work" + dot + Text("app.browserMigration.report.labelBrowserDataAndExtensions"),
           Text("app.browserMigration.report.browserDataFailed"));
  EXPECT_EQ(ArcMigrationReportText(report), expected);
}

TEST(IxoArcMigrationReportTest, TwelveNoticesShowTheFirstTenThenAnEllipsis) {
  Report report;
  report.journalFailed = true;
  report.pinScopeChanged = true;
  // Each empty target yields one notice, so these ten and the two flags above make twelve.
  for (int i = 0; i < 10; ++i) report.profiles.push_back(Profile("P" + std::to_string(i), ""));
  const std::wstring text = ArcMigrationReportText(report);
  const size_t blank = text.find(L"\n\n");
  // Must stop the test here: npos + 2 would wrap round to 1 and the loop would split the summary
  // as well.
  ASSERT_NE(blank, std::wstring::npos);
  std::vector<std::wstring> lines;
  // The last line has no newline, so end becomes the text's size and start passes it, which ends
  // the loop. Because of <=, a trailing newline would add an empty line and break the count of 11.
  for (size_t start = blank + 2; start <= text.size();) {
    size_t end = text.find(L'\n', start);
    if (end == std::wstring::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines[0], Text("app.browserMigration.report.journalFailed"));
  EXPECT_EQ(lines[1], Text("app.browserMigration.report.pinScopeChanged"));
  // The two flag notices take places 0 and 1, so P0 to P7 fill 2 to 9. P8 and P9 are cut, and the
  // ellipsis takes place 10.
  EXPECT_EQ(lines[9], Line(L"P7", Text("app.browserMigration.report.profileNotCreated")));
  EXPECT_EQ(lines[10], L"\u2026");
}

TEST(IxoArcMigrationRecordTest, TheLineNamesTargetsAndLandedSpacesOnly) {
  Report report;
  ProfileReport none = Profile("Lost", "");
  // A landed Space is recorded even when its profile has no target: "space:K" appears below with
  // no target field before it.
  none.spaces.push_back(Space("Kept", "K", "S-kept", 0, 0, 0));
  report.profiles.push_back(none);
  ProfileReport work = Profile("Work", "Profile 3");
  work.spaces.push_back(Space("Landed", "L", "S-l", 0, 0, 0));
  work.spaces.push_back(Space("Missing", "M", "", 0, 0, 0));
  // Without an Arc id there is nothing to recognise the Space by later, so it is left out rather
  // than written as a bare "space:".
  work.spaces.push_back(Space("No arc id", "", "S-n", 0, 0, 0));
  report.profiles.push_back(work);
  EXPECT_EQ(ArcMigrationRecordLine(report, 1700000000123),
            "arc\t1700000000123\tv2\tspace:K\tProfile 3\tspace:L\n");
}

TEST(IxoArcMigrationRecordTest, OlderLinesMarkEverySpaceAndV2LinesOnlyTheirOwn) {
  // These are the Arc Spaces known at reading time. A line that doesn't list its own Spaces is
  // taken to cover all three.
  std::vector<ArcSpace> spaces(3);
  spaces[0].id = "A";
  spaces[1].id = "B";
  spaces[2].id = "C";
  struct Case {
    const char* text;
    std::set<std::string> ids;
  };
  // The result is the union over all lines. Blanks around fields and empty lines are ignored, and
  // the last line needs no newline. One older line is enough to mark everything, even after a v2
  // line that names only A.
  const Case cases[] = {
      {"arc\t1\tv2\tP1\tspace:A\n", {"A"}},
      {"arc\t1\tv2\tP1\tspace:\tspace:B", {"B"}},  // a bare "space:" adds nothing
      {" arc \t 1 \t v2 \t space:C \n\narc\t2\tv2\tspace:A\n", {"A", "C"}},
      {"arc\t1\tP1\n", {"A", "B", "C"}},                    // an older format
      {"arc\t1\tv2\tspace:A\narc\t5\n", {"A", "B", "C"}},  // too few fields
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ArcSpacesInRecord(c.text, spaces), c.ids);
  }
}

TEST(IxoArcMigrationRecordTest, ANumberedClientProfileStandsForItsArcLabel) {
  struct Case {
    const char* client;
    const char* label;
    bool match;
  };
  // A match is the label itself, or the label, a space and digits only, without regard to case.
  // "Work12" lacks the space, "Work 1a" has a letter, and "Work " has no digits.
  const Case cases[] = {
      {"Work 12", "work", true}, {"work", "Work", true},    {"Work12", "Work", false},
      {"Work 1a", "Work", false}, {"Work ", "Work", false}, {"Works 2", "Work", false},
      {"Home 2", "Work", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ClientNameMatchesLabel(c.client, c.label), c.match) << c.client << " / " << c.label;
  }
}

TEST(IxoArcMigrationProgressTest, TheToastNamesTheUnitAndItsPosition) {
  // The first value picks the wording, 0 for creating and 1 for importing; then come the name, its
  // position and the total.
  IxoArcMigration::Progress creating{0, "Work", 2, 3};
  EXPECT_EQ(ArcMigrationProgressText(creating),
            I18nFormat("app.browserMigration.run.creatingUnit", {L"Work"}) + L" \u00B7 " +
                I18nFormat("app.browserMigration.run.unitPositionProfile", {L"2", L"3"}));
  EXPECT_EQ(ArcMigrationProgressText(creating), L"Creating Work \u00B7 profile 2 of 3");
  IxoArcMigration::Progress importing{1, "Studio", 1, 2};
  EXPECT_EQ(ArcMigrationProgressText(importing), L"Importing from Arc \u00B7 Studio \u00B7 profile 1 of 2");
}

TEST(IxoArcMigrationTelemetryTest, TheFinishedEventAndTheLastReportCarryTheCounts) {
  Report report;
  report.profilesCreated = 0;
  report.spacesCreated = 4;
  // The reused, problem and journal values appear only in the last report's counts, not in the
  // finished event.
  report.spacesReused = 1;
  report.problems = 2;
  report.journalFailed = true;
  std::string event;
  ASSERT_TRUE(WriteJson(BrowserMigrationFinishedProps(report), &event));
  EXPECT_EQ(event, R"({"profiles_created":0,"source_browser":"arc","spaces_created":4})");
  std::string counts;
  ASSERT_TRUE(WriteJson(ArcMigrationReportCounts(report), &counts));
  // Zero and false values are written too, so a reader finds the same keys after each run. The
  // comparison is on exact text, so a renamed, added or reordered key fails here.
  EXPECT_EQ(counts,
            R"({"alreadyPresent":0,"journalFailed":true,"pinScopeChanged":false,"problems":2,)"
            R"("profilesCreated":0,"profilesReused":0,"removedSince":0,"spacesCreated":4,)"
            R"("spacesReused":1})");
}

}  // namespace
}  // namespace ixo_client
