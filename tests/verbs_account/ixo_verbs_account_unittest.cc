// The account, kiosk and first-run verbs through the coordinator's own
// dispatcher over the stand-in engine: a sign-in the verb starts and the
// provider completes, the first-run window driven page by page to the
// browser, sign-out back to the gate, the kiosk table, and every verb refused
// to an agent. Screenshots land beside the test program as verbs-account-*.png.
#include <objbase.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/ixo_state_waits.h"
#include "account/ixo_account_test_support.h"
#include "common/ixo_screen_capture.h"
#include "control_dispatch/ixo_control_dispatch_fixture.h"
#include "control_peers/ixo_control_peers_test_util.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_control_server_holder.h"
#include "ixo_identity.h"
#include "ixo_onboarding_access.h"
#include "ixo_onboarding_window.h"
#include "ixo_preferences.h"
#include "ixo_shell_window.h"
#include "ixo_verbs_account_peers.h"

namespace ixo_client {
namespace {

using ixo_verbs_account_test::Verb;
using ixo_verbs_account_test::Screenshot;
using ixo_verbs_account_test::Text;

// Joins the error's name and message with a slash so one comparison covers both. A missing part
// becomes "-": a refusal with a name alone reads "unknown_layout/-", and a reply without any error
// reads "-/-", which matches no expected refusal.
std::string ErrorOf(const base::DictValue& reply) {
  const std::string* name = reply.FindStringByDottedPath("error.error");
  const std::string* message = reply.FindStringByDottedPath("error.message");
  return (name ? *name : "-") + "/" + (message ? *message : "-");
}

// An absent field and a field that is not a boolean both give nullopt. Comparing nullopt with
// false is itself false, so a check for false cannot pass just because the field is missing.
std::optional<bool> BoolAt(const base::DictValue& reply, const char* path) {
  const base::Value* value = reply.FindByDottedPath(path);
  return value ? value->GetIfBool() : std::nullopt;
}

// Reads a number under the same rule as BoolAt: nullopt when it is absent or of another type, so a
// comparison fails instead of dereferencing null.
std::optional<double> DoubleAt(const base::DictValue& reply, const char* path) {
  const base::Value* value = reply.FindByDottedPath(path);
  return value ? value->GetIfDouble() : std::nullopt;
}

// A reply without a page, such as a refused drive or the status of a closed window, gives "-".
// That equals no page name, so the polling lambdas simply keep waiting on it.
std::string PageOf(const base::DictValue& reply) {
  const std::string* page = reply.FindStringByDottedPath("result.page");
  return page ? *page : "-";
}

// Each test builds its coordinator as a local of the test body, so it is destroyed before TearDown
// runs. The COM apartment opened in SetUp therefore spans the coordinator's whole life.
class AccountVerbsTest : public testing::Test {
 protected:
  void SetUp() override { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
  void TearDown() override {
    // The hosts are set outside any one coordinator, so they are put back here; otherwise a later
    // test in the same process would start with this test's hosts.
    SetServiceHosts(BuiltInServiceHosts());
    CoUninitialize();
  }
};

// Wrong actions and wrong pages change nothing; a bad payload answers its
// validation sentence before the window is asked.
void ExpectRefusedDrives(IxoCoordinator& coordinator, const char* page) {
  struct Case {
    const char* payload;
    const char* error;
  };
  // The first three rows fail on the payload's shape and carry a sentence; the others carry only a
  // name, hence the trailing "/-". "Next" shows that action names are case-sensitive. The two
  // layout rows expect unknown_layout on the login page as well as on the layout page, so the
  // value must be judged before the page is.
  const Case cases[] = {
      {R"({})", "invalid_payload/missing required field `action`"},
      {R"({"action":5})", "invalid_payload/field `action` must be a string"},
      {R"({"action":""})", "invalid_payload/field `action` must not be empty"},
      {R"({"action":"layout","value":"Balanced"})", "unknown_layout/-"},
      {R"({"action":"layout"})", "unknown_layout/-"},
      {R"({"action":"Next"})", "unknown_action/-"},
      {R"({"action":"launch","value":"x"})", "unknown_action/-"},
  };
  // The whole status is kept as text, so a change in any field it reports shows up in the
  // comparison after the loop, not only a change of page.
  const std::string before = Text(Verb(coordinator, "agentSpace.onboarding.status"));
  for (const Case& c : cases) {
    const base::DictValue reply = Verb(coordinator, "agentSpace.onboarding.drive", c.payload);
    EXPECT_EQ(reply.FindBool("ok"), false) << c.payload;
    EXPECT_EQ(ErrorOf(reply), c.error) << c.payload << " -> " << Text(reply);
  }
  const std::string after = Text(Verb(coordinator, "agentSpace.onboarding.status"));
  EXPECT_EQ(after, before) << "a refused action changed the window on " << page;
}

// One long pass in which each step starts from the state the step before it left: login,
// signingIn, setName, welcome, layout, nextSteps, then the browser, then sign-out to login again.
// Steps cannot be reordered or dropped alone. Access mode 0 is behind the gate and 2 is signed in;
// the guest tests below see 1.
TEST_F(AccountVerbsTest, SignInDrivesTheFirstRunToTheBrowserAndSignOutReturnsToTheGate) {
  bool prepared = false;
  // The preparation callback has no way to return its result, so it sets this flag by reference.
  // The flag is declared before the coordinator so that it outlives the callback that refers to
  // it.
  BuiltInCoordinator built(
      [&](const std::wstring& dir) { prepared = ixo_verbs_account_test::ServePeers(dir); });
  built.KeepSignInGate();
  ASSERT_TRUE(prepared);
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  ASSERT_TRUE(ixo_verbs_account_test::WaitForTheGate(coordinator));
  const std::string tenant =
      "https://127.0.0.1:" + std::to_string(ixo_account_test::ProviderPort()) + "/";

  // Behind the gate: nobody signed in, the first-run window on its login page.
  base::DictValue status = Verb(coordinator, "agentSpace.account.status");
  ASSERT_EQ(status.FindBool("ok"), true) << Text(status);
  // This points into `status` and is good only while that reply is unchanged, which is why it is
  // fetched again after `status` is reassigned further down.
  const base::DictValue* account = status.FindDict("result");
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(account->FindBool("signedIn"), false);
  EXPECT_EQ(account->FindBool("signingIn"), false);
  EXPECT_EQ(*account->FindString("tenantOrigin"), tenant);
  // Signed out, these fields are left out of the reply altogether rather than sent empty, so a
  // null lookup is the right check.
  EXPECT_EQ(account->Find("user"), nullptr);
  EXPECT_EQ(account->Find("displayName"), nullptr);
  EXPECT_EQ(account->Find("profile"), nullptr);
  base::DictValue onboarding = Verb(coordinator, "agentSpace.onboarding.status");
  EXPECT_EQ(*onboarding.FindStringByDottedPath("result.access"), "loginRequired");
  EXPECT_EQ(BoolAt(onboarding, "result.open"), true);
  EXPECT_EQ(PageOf(onboarding), "login");
  IxoOnboardingAccess* window = coordinator.services().onboarding();
  ASSERT_NE(window, nullptr);
  HWND gate = window->window_handle();
  // The handle travels as a JSON number. A double holds whole numbers exactly up to 2 to the 53rd,
  // and window handles have 32 significant bits, so nothing is lost and exact comparison works.
  EXPECT_EQ(DoubleAt(onboarding, "result.hwnd"),
            static_cast<double>(reinterpret_cast<intptr_t>(gate)));
  ExpectRefusedDrives(coordinator, "login");
  // These are real actions of other pages: name is taken on setName and swatch on welcome. They
  // must answer wrong_page rather than unknown_action, and each is given a value so that a missing
  // one cannot be the reason.
  for (const char* action : {"name", "swatch", "randomize"}) {
    const base::DictValue reply = Verb(coordinator, "agentSpace.onboarding.drive",
                                      std::string(R"({"action":")") + action + R"(","value":"x"})");
    EXPECT_EQ(ErrorOf(reply), "wrong_page/-") << action;
  }
  // Back on the login page is taken and changes nothing.
  EXPECT_EQ(PageOf(Verb(coordinator, "agentSpace.onboarding.drive", R"({"action":"back"})")), "login");
  // The expected state is the opposite of what the first status reported, so the test does not
  // assume how the box starts. That older reading still holds because the drives in between
  // changed nothing.
  const base::DictValue legal = Verb(coordinator, "agentSpace.onboarding.drive", R"({"action":"legal"})");
  EXPECT_EQ(BoolAt(legal, "result.legal"), !BoolAt(onboarding, "result.legal").value_or(true))
      << "the legal-terms box toggles";
  Screenshot(gate, L"verbs-account-login.png");

  // The verb starts the hosted sign-in; asking again while it runs still
  // answers that it runs.
  base::DictValue started = Verb(coordinator, "agentSpace.account.signIn");
  ASSERT_EQ(started.FindBool("ok"), true) << Text(started);
  // Comparing the full text also fails when the reply gains a field, which checks on single fields
  // would miss.
  EXPECT_EQ(Text(*started.FindDict("result")),
            R"({"signingIn":true,"tenantOrigin":")" + tenant + R"("})");
  started = Verb(coordinator, "agentSpace.account.signIn");
  EXPECT_EQ(BoolAt(started, "result.signingIn"), true);
  EXPECT_EQ(PageOf(Verb(coordinator, "agentSpace.onboarding.status")), "signingIn");
  // This has to follow the signIn verb, since it logs in on the page the coordinator opened in the
  // login browser.
  ASSERT_TRUE(ixo_verbs_account_test::CompleteSignInAtProvider(built));

  // Signed in: the session's claims and the account service's profile.
  ASSERT_TRUE(ixo_account_test::PumpUntil(
      [&] {
        // The session alone is not enough here: the profile comes from the account service and can
        // arrive later. Both the profile and a settled busy flag are waited for, so the reads
        // below see final values.
        const base::DictValue s = Verb(coordinator, "agentSpace.account.status");
        return s.FindDictByDottedPath("result.profile") != nullptr &&
               BoolAt(s, "result.busy") == false;
      },
      15000))
      << Text(Verb(coordinator, "agentSpace.account.status"));
  status = Verb(coordinator, "agentSpace.account.status");
  // Fetched anew because the earlier pointer referred to the signed-out reply that was just
  // replaced.
  account = status.FindDict("result");
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(account->FindBool("signedIn"), true) << Text(status);
  EXPECT_EQ(account->FindBool("signingIn"), false);
  EXPECT_EQ(account->FindBool("reauthRequired"), false);
  EXPECT_EQ(*account->FindStringByDottedPath("user.sub"), ixo_verbs_account_test::kLogin);
  EXPECT_EQ(*account->FindStringByDottedPath("user.email"), "hana@example.test");
  EXPECT_EQ(*account->FindString("displayEmail"), "hana@example.test");
  // The display name carries the same text as the name in the profile below, so this check depends
  // on the wait for the profile above.
  EXPECT_EQ(*account->FindString("displayName"), "Hana Profile");
  EXPECT_EQ(Text(*account->FindDict("profile")),
            R"({"auth0Id":"hana","email":"hana@example.test","id":7,"name":"Hana Profile","picture":""})");
  ixo_account_test::AddSecret("hana@example.test");

  // The first-run pages after the sign-in, driven as a person would.
  ASSERT_TRUE(ixo_account_test::PumpUntil(
      [&] { return PageOf(Verb(coordinator, "agentSpace.onboarding.status")) == "setName"; }, 10000))
      << Text(Verb(coordinator, "agentSpace.onboarding.status"));
  // Being signed in does not open the gate yet. Access stays loginRequired through the remaining
  // pages and changes only when the last one is finished.
  EXPECT_EQ(*Verb(coordinator, "agentSpace.onboarding.status").FindStringByDottedPath("result.access"),
            "loginRequired");
  // signIn belongs to the login page, so it is refused once that page has been left.
  EXPECT_EQ(ErrorOf(Verb(coordinator, "agentSpace.onboarding.drive", R"({"action":"signIn"})")),
            "wrong_page/-");
  EXPECT_EQ(PageOf(Verb(coordinator, "agentSpace.onboarding.drive",
                       R"({"action":"name","value":"Hana Verb"})")),
            "setName");
  wchar_t typed[64] = {};
  // The text is read back from the edit control itself, which proves the verb filled the control a
  // person types into. The cast is needed to reach name_edit(), and the 64 characters include the
  // terminator.
  GetWindowTextW(dynamic_cast<IxoOnboardingWindow*>(window)->name_edit(), typed, 64);
  EXPECT_EQ(std::wstring(typed), L"Hana Verb");
  Screenshot(gate, L"verbs-account-name.png");
  ASSERT_EQ(Verb(coordinator, "agentSpace.onboarding.drive", R"({"action":"next"})").FindBool("ok"), true);
  // Leaving the name page is waited for rather than read from the reply, because the welcome page
  // may appear some time after Next is taken.
  ASSERT_TRUE(ixo_account_test::PumpUntil(
      [&] { return PageOf(Verb(coordinator, "agentSpace.onboarding.status")) == "welcome"; }, 15000))
      << Text(Verb(coordinator, "agentSpace.onboarding.status"));
  // On its own page a swatch is judged by its value, so the answer is unknown_theme here and not
  // wrong_page as on the login page.
  EXPECT_EQ(ErrorOf(Verb(coordinator, "agentSpace.onboarding.drive",
                        R"({"action":"swatch","value":"no-such-theme"})")),
            "unknown_theme/-");
  const std::string theme_before = coordinator.preferences().CurrentThemeId();
  // The theme picked must differ from the current one, or the checks below would pass without any
  // change: coral becomes mint, and any other theme becomes coral.
  const std::string theme = theme_before == "coral" ? "mint" : "coral";
  base::DictValue swatch = Verb(coordinator, "agentSpace.onboarding.drive",
                               R"({"action":"swatch","value":")" + theme + R"("})");
  EXPECT_EQ(swatch.FindBool("ok"), true) << Text(swatch);
  EXPECT_EQ(*swatch.FindStringByDottedPath("result.theme"), theme);
  EXPECT_EQ(coordinator.preferences().CurrentThemeId(), theme) << "the theme is the user's now";
  Screenshot(gate, L"verbs-account-welcome.png");
  ASSERT_EQ(Verb(coordinator, "agentSpace.onboarding.drive", R"({"action":"next"})").FindBool("ok"), true);
  // This page change is expected as soon as Next has been answered, so there is no wait, unlike
  // the step from setName to welcome.
  EXPECT_EQ(PageOf(Verb(coordinator, "agentSpace.onboarding.status")), "layout");
  const base::DictValue comfortable = Verb(coordinator, "agentSpace.onboarding.drive",
                                          R"({"action":"layout","value":"comfortable"})");
  EXPECT_EQ(*comfortable.FindStringByDottedPath("result.layout"), "comfortable") << Text(comfortable);
  // The same refusals are repeated on the page that does take a layout. "Balanced" and a missing
  // value must still be refused, and the status must stay as it was after "comfortable" was
  // chosen.
  ExpectRefusedDrives(coordinator, "layout");
  Screenshot(gate, L"verbs-account-layout.png");
  // Back goes one page back and Next forward again.
  EXPECT_EQ(PageOf(Verb(coordinator, "agentSpace.onboarding.drive", R"({"action":"back"})")), "welcome");
  // The first Next goes from welcome to layout again and the second from layout to nextSteps.
  ASSERT_EQ(Verb(coordinator, "agentSpace.onboarding.drive", R"({"action":"next"})").FindBool("ok"), true);
  ASSERT_EQ(Verb(coordinator, "agentSpace.onboarding.drive", R"({"action":"next"})").FindBool("ok"), true);
  EXPECT_EQ(PageOf(Verb(coordinator, "agentSpace.onboarding.status")), "nextSteps");
  // Without the agreement ticked the last page stays; ticked, it finishes.
  if (BoolAt(Verb(coordinator, "agentSpace.onboarding.status"), "result.legal") == true) {
    // The box was toggled on the login page, so it may be ticked by now. It is cleared only when
    // ticked, because the action toggles: sent to an unticked box it would tick it and spoil the
    // next check.
    ASSERT_EQ(BoolAt(Verb(coordinator, "agentSpace.onboarding.drive", R"({"action":"legal"})"),
                     "result.legal"),
              false);
  }
  // Next is answered with the same page, since the agreement is not ticked; the access mode is
  // then still 0.
  EXPECT_EQ(PageOf(Verb(coordinator, "agentSpace.onboarding.drive", R"({"action":"next"})")),
            "nextSteps");
  EXPECT_EQ(coordinator.access_mode(), 0);
  EXPECT_EQ(BoolAt(Verb(coordinator, "agentSpace.onboarding.drive", R"({"action":"legal"})"),
                   "result.legal"),
            true);
  Screenshot(gate, L"verbs-account-next-steps.png");
  ASSERT_EQ(Verb(coordinator, "agentSpace.onboarding.drive", R"({"action":"next"})").FindBool("ok"), true);
  // Finishing lets the user in after the reply, so the mode is polled until it reaches 2.
  ASSERT_TRUE(ixo_account_test::PumpUntil([&] { return coordinator.access_mode() == 2; }, 10000))
      << Text(Verb(coordinator, "agentSpace.onboarding.status"));
  onboarding = Verb(coordinator, "agentSpace.onboarding.status");
  // With the window closed the status shrinks to these two fields. There is no page or handle in
  // it, and PageOf would give "-".
  EXPECT_EQ(Text(*onboarding.FindDict("result")), R"({"access":"signedIn","open":false})");
  // An action that was valid a moment ago now answers not_open, because there is no window to
  // drive.
  EXPECT_EQ(ErrorOf(Verb(coordinator, "agentSpace.onboarding.drive", R"({"action":"next"})")),
            "not_open/-");
  EXPECT_EQ(coordinator.preferences().LayoutMode(), kIxoShellLayoutComfortable) << "the chosen layout is kept";

  // Signing out without a prompt: back behind the gate, on its login page.
  const base::DictValue out = Verb(coordinator, "agentSpace.account.signOut");
  EXPECT_EQ(Text(out), R"({"ok":true,"result":{"signedIn":false}})");
  // The reply above already says signed out, but the gate and its window come back through posted
  // work, so they are waited for before the state is read.
  ASSERT_TRUE(ixo_verbs_account_test::WaitForTheGate(coordinator));
  EXPECT_EQ(coordinator.access_mode(), 0);
  onboarding = Verb(coordinator, "agentSpace.onboarding.status");
  EXPECT_EQ(*onboarding.FindStringByDottedPath("result.access"), "loginRequired");
  EXPECT_EQ(PageOf(onboarding), "login");
  status = Verb(coordinator, "agentSpace.account.status");
  EXPECT_EQ(BoolAt(status, "result.signedIn"), false);
  // The user fields are gone from the reply again, just as before the sign-in.
  EXPECT_EQ(status.FindDictByDottedPath("result.user"), nullptr);
  EXPECT_EQ(status.FindStringByDottedPath("result.displayEmail"), nullptr);
  // The window is asked for anew: `window` and `gate` belong to the first-run window that closed
  // when the last page was finished.
  Screenshot(coordinator.services().onboarding()->window_handle(), L"verbs-account-signed-out.png");
}

// A sign-in ended before the engine brought its login browser, then started
// again: the first browser arrives for the new first-run window, the second
// one too, and only one may stay. Each one left over was an engine
// window nobody showed or closed, one more per cycle.
TEST_F(AccountVerbsTest, SignInsEndedBeforeTheirLoginBrowserCameLeaveOneLoginBrowser) {
  BuiltInCoordinator built;
  built.KeepSignInGate();
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  // As a guest the coordinator is past the gate, so the sign-ins below open and close a first-run
  // window of their own.
  coordinator.account().ContinueAsGuest(false);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_EQ(coordinator.access_mode(), 1);
  // Taken once the guest's start has settled, so that any window id found later and missing here
  // was left by the sign-ins.
  const std::vector<ixo_framework::WindowId> before = coordinator.window_cache().WindowIds();

  // No message runs between the calls, so no login browser comes in between.
  for (int cycle = 0; cycle < 4; ++cycle) {
    // Each round starts a sign-in and ends it before the engine can deliver its browser. After
    // four rounds and the sign-in that follows, up to five browsers may be on their way, and one
    // may remain.
    EXPECT_EQ(BoolAt(Verb(coordinator, "agentSpace.account.signIn"), "result.signingIn"), true)
        << cycle;
    // A guest's sign-out ends the sign-in and closes its first-run window,
    // as closing that window would.
    EXPECT_EQ(Text(Verb(coordinator, "agentSpace.account.signOut")),
              R"({"ok":true,"result":{"signedIn":false}})")
        << cycle;
    // The window must be gone as soon as the sign-out returns, with no messages run, or the next
    // round would not get a new one.
    EXPECT_EQ(coordinator.services().onboarding(), nullptr) << cycle;
  }
  EXPECT_EQ(BoolAt(Verb(coordinator, "agentSpace.account.signIn"), "result.signingIn"), true);
  // The id is above zero only while the account has a login browser; the cancel at the end waits
  // for it to return to 0.
  ASSERT_TRUE(ixo_test::PumpUntil([&] { return coordinator.account().login_browser_window() > 0; }, 10000));
  // The engine posts each window's arrival: any other login browser is in by now.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const ixo_framework::WindowId login = coordinator.account().login_browser_window();
  ASSERT_GT(login, 0);
  std::vector<ixo_framework::WindowId> added;
  // Collects the ids that are new since the snapshot. If that held 1 and 2 and the cache now holds
  // 1, 2 and 7, `added` is 7 alone, and it must be the login browser.
  for (const ixo_framework::WindowId id : coordinator.window_cache().WindowIds()) {
    if (std::find(before.begin(), before.end(), id) == before.end()) added.push_back(id);
  }
  EXPECT_EQ(added, std::vector<ixo_framework::WindowId>{login})
      << "the engine windows the sign-ins left: only the login browser shown";
  ASSERT_NE(coordinator.services().onboarding(), nullptr);
  EXPECT_EQ(PageOf(Verb(coordinator, "agentSpace.onboarding.status")), "signingIn");
  const ixo_framework::EngineWindowRecord* shown = built.engine().GetWindowSnapshot(login, true);
  ASSERT_NE(shown, nullptr);
  // rfind with position 0 looks for the prefix only at the start, so it gives 0 on a match and
  // npos otherwise.
  EXPECT_EQ(std::string(shown->url).rfind("https://" + IdentityHost() + "/authorize?", 0), 0u)
      << "the browser kept shows the provider's page: " << shown->url;
  Screenshot(coordinator.services().onboarding()->window_handle(), L"verbs-account-signing-in-again.png");

  // The last cancel takes the first-run window and its browser.
  EXPECT_EQ(Text(Verb(coordinator, "agentSpace.account.cancelSignIn")), R"({"ok":true,"result":{}})");
  ASSERT_TRUE(ixo_test::PumpUntil([&] { return coordinator.account().login_browser_window() == 0; }, 5000));
  // The account can drop its id before the engine's notices have been handled, so these are run
  // before the cache is checked.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages()) << "the engine's closing notices";
  for (const ixo_framework::WindowId id : added) {
    // Both sides are checked: the coordinator's cache must have forgotten the window and the
    // engine must have closed it. Either one alone could hide a leftover.
    EXPECT_FALSE(coordinator.window_cache().Contains(id)) << id;
    EXPECT_EQ(built.engine().GetWindowSnapshot(id, true), nullptr) << id;
  }
}

// The cast is unchecked, so the coordinator's control server service must really be an
// IxoControlServerHolder. The reference is borrowed and ends with the coordinator.
IxoControlServer& ServerOf(IxoCoordinator& coordinator) {
  return static_cast<IxoControlServerHolder&>(coordinator.services().control_server()).server();
}

// As Guest: the gate is gone, a sign-in can be cancelled, the kiosk table is
// read in window order; an agent is refused every test-rig verb.
TEST_F(AccountVerbsTest, GuestKiosksAndAgentsRefused) {
  BuiltInCoordinator built;
  built.KeepSignInGate();
  ASSERT_TRUE(built.started());
  IxoCoordinator& coordinator = built.coordinator();
  coordinator.account().ContinueAsGuest(false);
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  ASSERT_EQ(coordinator.access_mode(), 1);
  EXPECT_EQ(Text(Verb(coordinator, "agentSpace.onboarding.status")),
            R"({"ok":true,"result":{"access":"guest","open":false}})");
  EXPECT_EQ(Text(Verb(coordinator, "agentSpace.kiosk.list")), R"({"ok":true,"result":{"kiosks":[]}})");
  // No sign-in is running here; a cancel with nothing to cancel still answers ok with an empty
  // result.
  EXPECT_EQ(Text(Verb(coordinator, "agentSpace.account.cancelSignIn")), R"({"ok":true,"result":{}})");

  // An ordinary user window is opened first because the first kiosk needs an existing Space to be
  // opened for.
  const ixo_framework::WindowId window = built.engine().OpenWindowForTesting(
      ixo_framework::kUser, "Default", "Page", "https://page.test/");
  ASSERT_TRUE(ixo_test::PumpUntil([&] { return coordinator.shell_table().FindByKey(window); }));
  const std::string space = coordinator.shell_table().FindByKey(window)->CurrentSpaceId();
  ASSERT_FALSE(space.empty());
  coordinator.window_lifecycle().OpenLinkInKiosk("https://kiosk-one.test/", space);
  // The kiosks are opened one at a time, so the one opened for the Space takes the lower window id
  // and comes first in the list, which the check on the first entry relies on.
  ASSERT_TRUE(ixo_test::PumpUntil([&] { return coordinator.shell_table().kiosks().size() == 1; }));
  coordinator.window_lifecycle().OpenLinkInKiosk("https://kiosk-two.test/", "");
  ASSERT_TRUE(ixo_test::PumpUntil([&] { return coordinator.shell_table().kiosks().size() == 2; }));
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  std::string expected = R"({"ok":true,"result":{"kiosks":[)";
  bool first = true;
  // The expected text is built from the shell table in its own order, so the verb must list the
  // same kiosks in that order. Window ids are written as doubles: id 7 appears as 7.0.
  for (const auto& [id, kiosk] : coordinator.shell_table().kiosks()) {
    expected += std::string(first ? "" : ",") + R"({"preferredSpaceId":")" +
                kiosk->PreferredSpaceId() + R"(","targetSpaceId":")" + kiosk->TargetSpaceId() +
                R"(","windowId":)" + std::to_string(id) + ".0}";
    first = false;
  }
  expected += "]}}";
  const base::DictValue kiosks = Verb(coordinator, "agentSpace.kiosk.list");
  EXPECT_EQ(Text(kiosks), expected);
  const base::ListValue* list = kiosks.FindListByDottedPath("result.kiosks");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->size(), 2u);
  EXPECT_EQ(*(*list)[0].GetIfDict()->FindString("targetSpaceId"), space)
      << "the first kiosk offers the Space it was opened for";
  EXPECT_LT(*(*list)[0].GetIfDict()->FindDouble("windowId"),
            *(*list)[1].GetIfDict()->FindDouble("windowId"));
  const auto& table = coordinator.shell_table().kiosks();
  Screenshot(table.begin()->second->window_handle(), L"verbs-account-kiosk.png");

  // Both agent switches are turned on so that the refusals below come from the test-rig rule and
  // not from agents being shut out in general.
  coordinator.preferences().SetCdpAgentAccessEnabled(true);
  coordinator.preferences().SetAgentUserSpaceOperationsEnabled(true);
  IxoControlServer& server = ServerOf(coordinator);
  // The relay writes its port file as it starts; a read that meets the file
  // still open finds no port, and a fresh relay is tried.
  std::unique_ptr<ixo_test::ControlRelay> relay;
  // Runs until a relay reports a port, at most three times. The first round always runs because no
  // relay exists yet, so the pointer is set when the port is checked below.
  for (int attempt = 0; attempt < 3 && (!relay || relay->port() == 0); ++attempt) {
    relay = std::make_unique<ixo_test::ControlRelay>(server.pipe_name());
  }
  ASSERT_NE(relay->port(), 0);
  // Fourteen calls go out as one JSON array: thirteen test-rig verbs and, last,
  // agentSpace.spaces.list, which agents may use. That last one shows that the refusals are not a
  // broken channel.
  std::optional<base::DictValue> agent = ixo_test::RunAgentCalls(
      relay->port(), server.token_for_testing(),
      R"([{"type":"agentSpace.account.status"},{"type":"agentSpace.account.signIn"},)"
      R"({"type":"agentSpace.account.cancelSignIn"},{"type":"agentSpace.account.signOut"},)"
      R"({"type":"agentSpace.kiosk.list"},{"type":"agentSpace.onboarding.status"},)"
      R"({"type":"agentSpace.onboarding.drive","payload":{"action":"next"}},)"
      R"({"type":"agentSpace.sync.status"},)"
      R"({"type":"agentSpace.sync.setProfileKey","payload":{"profileId":"Default","uuid":"u"}},)"
      R"({"type":"agentSpace.sync.keyOp","payload":{"op":"syncNow"}},)"
      R"({"type":"agentSpace.sync.setup.open"},{"type":"agentSpace.sync.setup.status"},)"
      R"({"type":"agentSpace.sync.setup.drive","payload":{"action":"continue"}},)"
      R"({"type":"agentSpace.spaces.list"}])");
  ASSERT_TRUE(agent);
  SCOPED_TRACE(Text(*agent));
  const base::ListValue* replies = agent->FindList("replies");
  ASSERT_NE(replies, nullptr);
  // Everything but the last reply must be a refusal. An empty list would wrap this to a huge
  // number, and the check for 13 stops the test before the loop indexes it. A verb added to the
  // array means raising that count.
  const size_t refused = replies->size() - 1;
  ASSERT_EQ(refused, 13u);
  for (size_t i = 0; i < refused; ++i) {
    const base::DictValue* reply = (*replies)[i].GetIfDict();
    ASSERT_NE(reply, nullptr) << i;
    EXPECT_EQ(reply->FindBool("ok"), false) << i;
    // Over the agent channel the refusal stands under error.code, whereas the in-process replies
    // that ErrorOf reads keep the name under error.error.
    EXPECT_EQ(*reply->FindStringByDottedPath("error.code"), "test_rig_only") << i;
  }
  EXPECT_EQ((*replies)[refused].GetIfDict()->FindBool("ok"), true) << "the channel itself works";
  // The array held a signOut and a signIn. Still being a guest and not signing in shows that
  // neither one took effect behind its refusal.
  EXPECT_EQ(coordinator.access_mode(), 1) << "the refused sign-out changed nothing";
  EXPECT_FALSE(coordinator.services().account().IsSigningIn());
}

}  // namespace
}  // namespace ixo_client
