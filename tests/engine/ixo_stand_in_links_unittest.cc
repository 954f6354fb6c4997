// The stand-in engine's side of links from other applications: the scripted
// link decision, kiosks opened over a window, and links handed to the client.
#include "ixo_stand_in_framework.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ixo_engine_test_delegate.h"
#include "ixo_stand_in_singleton.h"

namespace ixo_engine {
namespace {

using ixo_engine_test::RecordingEngineDelegate;

// Drains the calling thread's message queue without waiting, so work the engine has posted gets to
// run. Dispatching a message can post further ones, so a round that handled something is followed
// by another, up to 20, and the first empty round ends the loop. A timer that is not yet due is
// not waited for.
void PumpPending() {
  MSG msg;
  for (int round = 0; round < 20; ++round) {
    bool any = false;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      any = true;
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
    if (!any) return;
  }
}

// Looks for a fragment inside each recorded event, so a needle carries its JSON quotes and colon,
// such as "handled":false.
bool HasEvent(const IxoStandInFramework& fw, const std::string& needle) {
  for (const std::string& e : fw.events())
    if (e.find(needle) != std::string::npos) return true;
  return false;
}

class IxoStandInLinksTest : public ::testing::Test {
 protected:
  IxoStandInLinksTest() : fw_(MakeOptions(), &delegate_) {}
  static IxoStandInFramework::Options MakeOptions() {
    IxoStandInFramework::Options o;
    o.show_windows = false;
    return o;
  }
  void SetUp() override { ASSERT_TRUE(fw_.Start()); }

  // Turns a command's outcome into one comparable string: empty for success, otherwise the error
  // text. A failure that gave no text becomes "?", so it cannot be mistaken for success.
  std::string Run(const std::string& line) {
    std::string error;
    return fw_.RunControlCommand(line, &error) ? "" : (error.empty() ? "?" : error);
  }

  // The engine holds a pointer to the delegate, so the delegate is declared first: it is built
  // before fw_ and destroyed after it.
  RecordingEngineDelegate delegate_;
  IxoStandInFramework fw_;
};

TEST_F(IxoStandInLinksTest, LinkDecisionIsRefusedUntilScriptedThenAnswered) {
  EXPECT_EQ(fw_.ResolveExternalLinkTarget("https://a.example/"), nullptr);
  EXPECT_TRUE(HasEvent(fw_, "\"op\":\"ResolveExternalLinkTarget\""));

  fw_.SetExternalLinkDecisionForTesting(R"({"kind":"space","spaceId":"s1"})");
  const char* answer = fw_.ResolveExternalLinkTarget("https://a.example/");
  ASSERT_NE(answer, nullptr);
  EXPECT_STREQ(answer, R"({"kind":"space","spaceId":"s1"})");

  // The control channel scripts the same answer, and an empty text refuses again.
  EXPECT_EQ(Run(R"({"cmd":"linkDecision","json":"{\"kind\":\"kiosk\"}"})"), "");
  ASSERT_NE(fw_.ResolveExternalLinkTarget("https://b.example/"), nullptr);
  EXPECT_STREQ(fw_.ResolveExternalLinkTarget("https://b.example/"), R"({"kind":"kiosk"})");
  EXPECT_EQ(Run(R"({"cmd":"linkDecision","json":""})"), "");
  EXPECT_EQ(fw_.ResolveExternalLinkTarget("https://b.example/"), nullptr);
}

TEST_F(IxoStandInLinksTest, ExternalUrlOpensAKioskOverTheWindowInItsProfile) {
  fw_.RunControlCommand(R"({"cmd":"addProfile","id":"Profile 2"})", nullptr);
  // A profile other than "Default" lets the check on the kiosk's profile tell a profile taken from
  // the window below from a mere fallback.
  const WindowId over = fw_.OpenWindowForTesting(0, "Profile 2", "Home", "https://home.example/");
  PumpPending();
  // The pump above delivered the arrival of the window itself. Dropping it leaves the kiosk as the
  // one arrival counted below.
  delegate_.arrivals.clear();

  ASSERT_TRUE(fw_.OpenExternalUrl(over, "https://link.example/"));
  EXPECT_TRUE(delegate_.arrivals.empty()) << "the kiosk arrives after the call";
  PumpPending();
  ASSERT_EQ(delegate_.arrivals.size(), 1u);
  const auto& kiosk = delegate_.arrivals[0];
  EXPECT_EQ(kiosk.kind, ixo_framework::kKiosk);
  EXPECT_EQ(kiosk.profile, "Profile 2");
  const IxoStandInFramework::WindowModel* model = fw_.FindWindow(kiosk.window);
  ASSERT_NE(model, nullptr);
  EXPECT_EQ(model->opened_over, over);
  ASSERT_EQ(model->tabs.size(), 1u);
  EXPECT_EQ(model->tabs[0].url, "https://link.example/");
  EXPECT_EQ(fw_.FindWindow(over)->tabs.size(), 1u) << "the window under it keeps its tabs";
}

TEST_F(IxoStandInLinksTest, ExternalUrlIsRefusedForAnUnknownWindowAnEmptyUrlOrWhenScripted) {
  const WindowId over = fw_.OpenWindowForTesting(0, "Default", "", "");
  PumpPending();
  // Counted before the refused calls, so a window opened by any of them would show up in the
  // comparison.
  const size_t windows = fw_.window_ids().size();
  // Only one window has been opened here, so an id 100 above it names none.
  EXPECT_FALSE(fw_.OpenExternalUrl(over + 100, "https://link.example/"));
  EXPECT_FALSE(fw_.OpenExternalUrl(over, ""));
  EXPECT_FALSE(fw_.OpenExternalUrl(over, nullptr));
  // The window is known and the URL is not empty in the next call, so the scripted refusal alone
  // makes it fail.
  fw_.SetRefuseExternalUrlsForTesting(true);
  EXPECT_FALSE(fw_.OpenExternalUrl(over, "https://link.example/"));
  EXPECT_EQ(fw_.window_ids().size(), windows);
  EXPECT_TRUE(HasEvent(fw_, "\"op\":\"OpenExternalUrl\""));

  EXPECT_EQ(Run(R"({"cmd":"refuseExternalUrls","refuse":false})"), "");
  EXPECT_TRUE(fw_.OpenExternalUrl(over, "https://link.example/"));
  // The count rises without a pump: the kiosk is in the model as soon as the call returns, while
  // its arrival reaches the delegate later.
  EXPECT_EQ(fw_.window_ids().size(), windows + 1);
}

TEST_F(IxoStandInLinksTest, LinksTheClientTakesStayWithItOthersOpenInANewWindow) {
  delegate_.take_external_links = true;
  EXPECT_EQ(Run(R"({"cmd":"externalLink","url":"https://a.example/","coldStart":true})"), "");
  EXPECT_EQ(delegate_.external_links, std::vector<std::string>{"https://a.example/"});
  EXPECT_TRUE(delegate_.external_links_cold);
  // A link the client took must not open a window as well.
  EXPECT_TRUE(fw_.window_ids().empty());

  delegate_.take_external_links = false;
  // False reports that the client did not take the links; the engine has then opened the window
  // itself.
  EXPECT_FALSE(fw_.DeliverExternalLinks({"https://b.example/"}, false));
  ASSERT_EQ(fw_.window_ids().size(), 1u);
  EXPECT_EQ(fw_.FindWindow(fw_.window_ids()[0])->tabs[0].url, "https://b.example/");
  EXPECT_TRUE(HasEvent(fw_, "\"handled\":false"));

  EXPECT_EQ(Run(R"({"cmd":"externalLink"})"), "missing \"url\"");
}

TEST(IxoStandInCommandLineLinksTest, PlainArgumentsAreTheLinksSwitchesAreNot) {
  struct Case {
    const wchar_t* command_line;
    std::vector<std::string> links;
  };
  // The program name is never a link. "-x" and "/y" are switches, but a lone "-" or "/" is kept. A
  // word after "--flag" is a link, not the switch's value. "--" itself is dropped and ends the
  // switches, so "--b" and "/c" after it count as links. An empty quoted argument is skipped,
  // quotes keep a space inside one link, and U+00E9 comes out as the UTF-8 bytes C3 A9.
  const Case kCases[] = {
      {L"Ixo.exe", {}},
      {L"Ixo.exe --user-data-dir=C:\\d https://a.example/", {"https://a.example/"}},
      {L"Ixo.exe https://a.example/ --flag b.example", {"https://a.example/", "b.example"}},
      {L"Ixo.exe -x /y - / https://a.example/", {"-", "/", "https://a.example/"}},
      {L"Ixo.exe --a -- --b /c", {"--b", "/c"}},
      {L"Ixo.exe \"\" \"https://a.example/a b\"", {"https://a.example/a b"}},
      {L"Ixo.exe https://\u00e9.example/", {"https://\xc3\xa9.example/"}},
  };
  for (const Case& c : kCases) {
    EXPECT_EQ(LinksOnCommandLine(c.command_line), c.links) << c.command_line;
  }
}

TEST_F(IxoStandInLinksTest, ALaterClaimOnTheFolderHandsItsLinksToTheFirstClaimsClient) {
  delegate_.take_external_links = true;
  const std::string folder = "C:\\ixo-links-test-folder";
  StandInSingleton first;
  ASSERT_EQ(first.ClaimOrHandOver(folder, {}), StandInSingleton::Claim::kFirst);

  // Another spelling of the folder is the same browser; until the engine is
  // there its links wait.
  StandInSingleton later;
  ASSERT_EQ(later.ClaimOrHandOver(folder + "\\", {"https://a.example/", "https://b.example/"}),
            StandInSingleton::Claim::kHandedOver);
  PumpPending();
  EXPECT_TRUE(delegate_.external_links.empty());
  // Attaching the engine releases the links that waited, in the order they were given.
  first.Attach(&fw_);
  PumpPending();
  EXPECT_EQ(delegate_.external_links,
            (std::vector<std::string>{"https://a.example/", "https://b.example/"}));
  EXPECT_FALSE(delegate_.external_links_cold);
  EXPECT_TRUE(fw_.window_ids().empty());

  // A plain later start opens a new window instead.
  StandInSingleton plain;
  // Lower-case drive, forward slash and different letter case still name the same folder, so this
  // claim is handed over too. With no links to pass on, it leads to one new window.
  ASSERT_EQ(plain.ClaimOrHandOver("c:/IXO-links-test-folder", {}),
            StandInSingleton::Claim::kHandedOver);
  PumpPending();
  EXPECT_EQ(fw_.window_ids().size(), 1u);

  StandInSingleton elsewhere;
  // The folder's name merely begins like the claimed one, so a comparison by prefix would wrongly
  // hand this claim over.
  EXPECT_EQ(elsewhere.ClaimOrHandOver(folder + "-other", {"https://c.example/"}),
            StandInSingleton::Claim::kFirst);
  // The claim lets go of the engine before either of them is destroyed.
  first.Attach(nullptr);
}

}  // namespace
}  // namespace ixo_engine
