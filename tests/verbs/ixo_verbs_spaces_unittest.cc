// The Space verbs against the real Space manager over a temporary database:
// listing, creating (in-process and from an agent), renaming, deleting,
// reordering, themes, icons and updates, and the Space window verbs. The
// coordinator's side is a recording host; the coordinator's own tests run
// the same verbs through the product.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "ixo_emoji.h"
#include "ixo_theme.h"
#include "ixo_verbs_spaces.h"
#include "spaces/ixo_space_manager_test_util.h"
#include "verbs/ixo_verbs_test_util.h"

namespace ixo_client {
namespace {

using Handler = IxoVerbResult (IxoSpaceVerbs::*)(const IxoVerbContext&);

// Pairs each verb name the tests use with the member function behind it. Call() looks names up
// with at(), which throws for a name that is not listed, so a test of a further verb needs an
// entry here first.
const std::map<std::string, Handler>& Handlers() {
  // Built on the first call and then shared by the tests. It holds member pointers, not bound
  // objects, so no state of one fixture is carried into the next.
  static const std::map<std::string, Handler> handlers = {
      {"agentSpace.spaces.list", &IxoSpaceVerbs::VerbSpacesList},
      {"agentSpace.spaces.create", &IxoSpaceVerbs::VerbSpacesCreate},
      {"agentSpace.spaces.rename", &IxoSpaceVerbs::VerbSpacesRename},
      {"agentSpace.spaces.delete", &IxoSpaceVerbs::VerbSpacesDelete},
      {"agentSpace.spaces.reorder", &IxoSpaceVerbs::VerbSpacesReorder},
      {"agentSpace.spaces.setTheme", &IxoSpaceVerbs::VerbSpacesSetTheme},
      {"agentSpace.spaces.setIcon", &IxoSpaceVerbs::VerbSpacesSetIcon},
      {"agentSpace.spaces.update", &IxoSpaceVerbs::VerbSpacesUpdate},
      {"agentSpace.spaces.switch", &IxoSpaceVerbs::VerbSpacesSwitch},
      {"agentSpace.spaces.activate", &IxoSpaceVerbs::VerbSpacesActivate},
      {"agentSpace.spaces.focus", &IxoSpaceVerbs::VerbSpacesFocus},
      {"agentSpace.spaces.listTabs", &IxoSpaceVerbs::VerbSpacesListTabs},
      {"agentSpace.spaces.openTab", &IxoSpaceVerbs::VerbSpacesOpenTab},
  };
  return handlers;
}

// The fixture is itself the host: verbs_ is constructed with *this, so what a verb asks of its
// host comes back to the overrides below. Some forward to the real manager and are checked through
// its state. Others append a line to calls_, which the tests compare as a whole, so an extra,
// missing or reordered host call fails them.
class IxoSpaceVerbsTest : public SpaceManagerTestBase, public IxoSpaceVerbHost {
 protected:
  void SetUp() override {
    SpaceManagerTestBase::SetUp();
    // Gives a Space without a theme of its own a known answer: the tests that expect "coral" rely
    // on this line.
    preferences_.SetCurrentThemeId("coral");
  }

  // Runs the verb as the dispatcher would after its access check.
  IxoVerbResult Call(const std::string& verb, const char* payload_json, int origin = 0,
                     uint32_t access = ixo_access::kAll) {
    // ASSERT_ macros cannot be used in a function that returns a value, so a bad payload is
    // recorded with EXPECT_ and then left by an explicit return. The missing spec below is handled
    // in the same way.
    std::optional<base::DictValue> payload = ParseJsonDict(payload_json, 0, kJsonDepthLimit);
    EXPECT_TRUE(payload) << payload_json;
    if (!payload) return IxoVerbResult::Error(IxoVerbErrorCode::kInternal);
    // The registry is asked with the payload as well as the name, so the payload has to be parsed
    // first.
    const IxoVerbSpec* spec = FindVerb(verb, *payload);
    EXPECT_NE(spec, nullptr) << verb;
    if (!spec) return IxoVerbResult::Error(IxoVerbErrorCode::kUnknownVerb);
    IxoAgentConnection connection;
    // Origin 0 is the in-process caller and gets connection 0; any other origin gets connection 1.
    connection.connectionId = origin ? 1 : 0;
    connection.access = access;
    const Handler handler = Handlers().at(verb);
    // The lambda binds the member pointer to this fixture's verbs_. The target goes in as the test
    // left it, since Call() resolves no window from the payload; that is how the tab test can hand
    // a verb a failed target directly.
    return RunRegistryVerb(
        *spec, [&](const IxoVerbContext& c) { return (verbs_.*handler)(c); }, connection, target_,
        *payload, origin, 1);
  }
  // An agent is a non-zero origin with three access bits instead of kAll. They are enough to
  // create a Space, but not to close an incognito one or switch to it.
  IxoVerbResult FromAgent(const std::string& verb, const char* payload_json) {
    return Call(verb, payload_json, 1,
                ixo_access::kAgentSpace | ixo_access::kUserSpaceRead |
                    ixo_access::kUserSpaceWrite);
  }
  const IxoSpace* Space(const std::string& id) { return manager_->FindSpace(id); }

  // IxoSpaceVerbHost over the fixture's real manager, tables and stores.
  IxoSpaceManager* SpaceManager() override { return manager_.get(); }
  ShellTable& Shells() override { return shells_; }
  EngineWindowCache& WindowCache() override { return windows_; }
  LocalStore* Store() override { return store_.get(); }
  // Null until a test points it at an engine, which the tab test alone does.
  ixo_framework::IxoFramework* Framework() override { return framework_; }
  // Leaves no line in calls_, like MoveSpace() and SetSpaceTheme(). A successful rename, move or
  // theme change shows in the manager, while the recorded calls stay as they were.
  bool RenameSpace(const std::string& id, const std::string& name) override {
    return manager_->RenameSpace(id, name);
  }
  void MoveSpace(const std::string& id, int index) override { manager_->MoveSpace(id, index); }
  void SetSpaceTheme(const std::string& id, const std::string& theme) override {
    manager_->SetSpaceThemeId(id, theme);
  }
  std::string SpaceThemeId(const std::string& id) override { return manager_->SpaceThemeId(id); }
  std::string DefaultSpaceId() override { return manager_->DefaultSpaceId(); }
  std::string CurrentThemeId() override { return preferences_.CurrentThemeId(); }
  // The line is written before the manager is asked, so the attempt is visible even for an id the
  // manager does not hold.
  void CloseIncognitoSpace(const std::string& id) override {
    calls_.push_back("close-incognito " + id);
    manager_->CloseIncognitoSpace(id);
  }
  void ScheduleSpacesSave() override { calls_.push_back("save-later"); }
  // Really writes the database, whereas ScheduleSpacesSave() just leaves its line. The creating
  // test depends on this when it loads a second manager.
  void SaveSpacesNow() override {
    calls_.push_back("save-now");
    EXPECT_TRUE(manager_->Save());
  }
  void RebuildSpacePalettes() override { manager_->RebuildPalettes(); }
  void NotifySpacesChanged(unsigned event) override { manager_->Notify(event); }
  void RecordFirstTimeAction(const std::string& action) override {
    calls_.push_back("first " + action);
  }
  void Track(const std::string& module, const std::string& event,
             base::DictValue properties) override {
    calls_.push_back(module + "/" + event + " " + Text(properties));
  }
  bool IsAgentOnlyProfile(const std::string& id) override { return agent_only_.count(id) != 0; }
  int64_t ForegroundShellId() override { return foreground_; }
  // Shows nothing. The test picks the answer through show_result_, and request_browser_ sets both
  // outputs together, so a refusal with a pending browser is show_result_ false and
  // request_browser_ true.
  bool ShowSpaceInWindow(int64_t shell, const std::string& space, bool* pending,
                         bool* requested) override {
    calls_.push_back("show " + std::to_string(shell) + " " + space);
    *requested = request_browser_;
    *pending = request_browser_;
    return show_result_;
  }
  void PublishSpaceState() override { calls_.push_back("publish"); }
  // A made-up number that cannot be mistaken for the browsers the tests use: shell 4 gives 400,
  // while the focus test expects browser 41 in the reply.
  ixo_framework::WindowId EngineWindowOfShell(int64_t shell) override { return shell * 100; }
  std::string AgentSpaceOfShell(int64_t shell) override {
    auto it = agent_spaces_.find(shell);
    return it == agent_spaces_.end() ? std::string() : it->second;
  }
  ixo_framework::TabId ActiveTabOfWindow(ixo_framework::WindowId) override { return 0; }
  // A fixed number, so the same 7 can be recognised in the verb's pendingReplyId and at the end of
  // the "open-window" line.
  int64_t BeginPendingReply() override { return 7; }
  void OpenUserSpaceWindow(const std::string& space, const std::string& url, bool activate,
                           int64_t reply) override {
    calls_.push_back("open-window " + space + " " + url + (activate ? " front " : " back ") +
                     std::to_string(reply));
  }

  // Initialised before calls_ and the other members below it, so while verbs_ is being constructed
  // its host is not yet ready to be called.
  IxoSpaceVerbs verbs_{*this};
  IxoVerbTarget target_;
  ixo_framework::IxoFramework* framework_ = nullptr;
  std::vector<std::string> calls_;
  std::set<std::string> agent_only_;
  std::map<int64_t, std::string> agent_spaces_;
  // Zero means that no shell is in front. Activating then fails with "no_focused_window", while
  // switching passes the 0 on as the shell number.
  int64_t foreground_ = 0;
  bool show_result_ = true;
  bool request_browser_ = false;
};

// Whether a Space is active depends on one reference window, while "open" and windowIds are
// gathered from the plain windows together. The three shells are laid out so that the two would
// differ if they were mixed up.
TEST_F(IxoSpaceVerbsTest, ListReportsEverySpaceAgainstTheReferenceWindow) {
  AddSpace("b");
  AddSpace("c");
  manager_->SetSpaceThemeId("b", "mint");
  // The agent's shell comes first and also shows b, so a search that did not skip it would add
  // browser 11 to the windowIds checked below.
  SpaceTestShell* agent = AddShell(1, {{"b", 11}}, /*shadow=*/true);
  agent->current_space = "b";
  // The first plain shell, hence the reference. Its browser number for c is 0, meaning that c has
  // a place in the window but no browser yet.
  SpaceTestShell* user = AddShell(2, {{"b", 21}, {"c", 0}});
  user->current_space = "b";
  SpaceTestShell* other = AddShell(3, {{"default-space", 31}, {"b", 32}});
  other->current_space = "default-space";

  IxoVerbResult result = Call("agentSpace.spaces.list", "{}");
  ASSERT_TRUE(result.ok);
  const base::ListValue* spaces = result.data.FindList("spaces");
  ASSERT_NE(spaces, nullptr);
  ASSERT_EQ(spaces->size(), 3u);
  // Space b is active because shell 2 shows it, and open because browsers 21 and 32 host it, from
  // shells 2 and 3. The ids are written as 21.0 and 32.0 because the reply holds them as
  // floating-point numbers. The theme is b's own pin, not "coral".
  EXPECT_EQ(Text((*spaces)[1].GetDict()),
            R"({"active":true,"colorHex":"","icon":"ixo:ixo-icon-view-grid-add",)"
            R"("iconName":"ixo:ixo-icon-view-grid-add","iconText":")" +
                IconRefText(kDefaultSpaceIcon) +
                R"(","id":"b","isActive":true,"isDefault":false,"name":"Space b",)"
                R"("open":true,"profileId":"Default","sortOrder":1,"spaceId":"b",)"
                R"("themeId":"mint","windowIds":[21.0,32.0]})")
      << "the first plain window is the reference; agent windows are skipped";
  const base::DictValue& first = (*spaces)[0].GetDict();
  EXPECT_EQ(*first.FindString("themeId"), "coral") << "no pin shows the app-wide theme";
  EXPECT_EQ(first.FindBool("isDefault"), true);
  EXPECT_EQ(first.FindBool("active"), false);
  const base::DictValue& third = (*spaces)[2].GetDict();
  EXPECT_EQ(third.FindBool("open"), false) << "a Space without a browser is not open";
  EXPECT_EQ(third.FindInt("sortOrder"), 2);

  // By engine window: the window hosting browser 31.
  shells_.Link(31, 3);
  // Browser 31 now belongs to shell 3, which shows default-space. The reference therefore moves
  // away from shell 2, and the first entry, inactive a moment ago, becomes active.
  result = Call("agentSpace.spaces.list", R"({"windowId":31})");
  EXPECT_EQ((*result.data.FindList("spaces"))[0].GetDict().FindBool("isActive"), true);

  shells_.Remove(1);
  shells_.Remove(2);
  shells_.Remove(3);
  // With no shell left there is no reference window. The verb still succeeds in giving a list, but
  // its entries must be neither active nor open, and windowIds must be an empty list and not an
  // absent one.
  result = Call("agentSpace.spaces.list", "{}");
  for (const base::Value& space : *result.data.FindList("spaces")) {
    EXPECT_EQ(space.GetDict().FindBool("active"), false);
    EXPECT_EQ(space.GetDict().FindBool("open"), false);
    EXPECT_TRUE(space.GetDict().FindList("windowIds")->empty());
  }
}

TEST_F(IxoSpaceVerbsTest, CreatingInProcessAppendsSavesAndReports) {
  AddSpace("b");
  // No name or profile is sent, so both are filled in. Two Spaces exist already, which makes this
  // one "Space 3".
  IxoVerbResult result = Call("agentSpace.spaces.create",
                              R"({"colorHex":"#112233","iconName":"mail","surface":"sidebar"})");
  ASSERT_TRUE(result.ok) << result.reason;
  const std::string id = *result.data.FindString("id");
  EXPECT_EQ(id.size(), 36u);
  EXPECT_EQ(*result.data.FindString("spaceId"), id);
  EXPECT_EQ(*result.data.FindString("name"), "Space 3");
  EXPECT_EQ(*result.data.FindString("profileId"), "Default");
  EXPECT_EQ(result.data.Find("themeId"), nullptr) << "in-process answers carry no theme";
  EXPECT_EQ(Ids(), (std::vector<std::string>{"default-space", "b", id}));
  const IxoSpace* space = Space(id);
  ASSERT_NE(space, nullptr);
  // An in-process caller's colour is kept as sent and no theme is pinned. An agent's colour, in
  // the next test, is turned into a theme instead.
  EXPECT_EQ(space->colorHex, "#112233");
  EXPECT_TRUE(space->themeId.empty());
  // The glyph differs from run to run, so only its "ixo:" prefix and its validity can be checked.
  EXPECT_EQ(space->iconName.rfind("ixo:", 0), 0u) << "a bare name is drawn at random";
  EXPECT_TRUE(IsValidIconRef(space->iconName));
  // The order matters: the Space is saved before it is reported. The total of 3 already counts the
  // new Space.
  EXPECT_EQ(calls_, (std::vector<std::string>{
                        "save-now",
                        R"(spaces/space_created {"non_default_profile":false,)"
                        R"("surface":"sidebar","total_spaces":3})",
                        "first space_created"}));
  EXPECT_EQ(events.back(), 0u) << "the list changed";

  // It is in the database: a new manager loads it.
  MakeManager();
  // The new manager knows just what the database holds, so finding the id proves the save. Later
  // calls reach this manager too, because SpaceManager() reads manager_ each time it is asked.
  manager_->Load();
  EXPECT_NE(manager_->FindSpace(id), nullptr);

  calls_.clear();
  // displayName and profileName are accepted in place of name and profileId. A full icon reference
  // is kept as it is, where the bare "mail" above was replaced.
  result = Call("agentSpace.spaces.create",
                R"({"displayName":"Work","profileName":"Profile 2","surface":"undo",)"
                R"("iconName":"emoji:1F977","activate":true})");
  ASSERT_TRUE(result.ok);
  const std::string second = *result.data.FindString("id");
  EXPECT_EQ(Space(second)->name, "Work");
  EXPECT_EQ(Space(second)->profileId, "Profile 2");
  EXPECT_EQ(Space(second)->iconName, "emoji:1F977");
  // foreground_ is still 0, hence "show 0". With the surface "undo" neither the event nor the
  // first-time action appears between the save and the show.
  EXPECT_EQ(calls_, (std::vector<std::string>{"save-now", "show 0 " + second}))
      << "an undo reports nothing; activate shows it in the foreground window";

  agent_only_.insert("Agents");
  // Taken before the refused call, to show that the profile is checked before a Space is added.
  const size_t before = manager_->spaces.size();
  result = Call("agentSpace.spaces.create", R"({"profileId":"Agents"})");
  EXPECT_EQ(result.reason, "profile_agent_only");
  EXPECT_EQ(result.code, IxoVerbErrorCode::kInvalidPayload);
  EXPECT_EQ(manager_->spaces.size(), before);
}

TEST_F(IxoSpaceVerbsTest, CreatingFromAnAgentResolvesThemeAndIconFirst) {
  // For a refused row, theme is not looked at. Row B shows that a theme's display name is accepted
  // with spaces round it, and row C that a valid theme wins over a colour that would fail by
  // itself. In row G a blank icon counts as none, while in row H an unknown one is an error.
  struct Case {
    const char* payload;
    const char* error;  // empty: created
    const char* theme;
    const char* icon;  // empty: any random glyph
  } cases[] = {
      {R"({"name":"A"})", "", "coral", ""},
      {R"({"name":"B","themeId":" Mist "})", "", "mist", ""},
      {R"({"name":"C","themeId":"mint","colorHex":"zz"})", "", "mint", ""},
      {R"({"name":"D","colorHex":"#12345"})", "invalid_color", "", ""},
      {R"({"name":"E","colorHex":"GGGGGG"})", "invalid_color", "", ""},
      {R"({"name":"F","themeId":"plaid"})", "unknown_theme", "", ""},
      {R"({"name":"G","iconName":"   "})", "", "coral", ""},
      {R"({"name":"H","iconName":"no-such-thing"})", "invalid_icon", "", ""},
      {R"({"name":"I","iconName":"mail","themeId":"amber"})", "", "amber", "ixo:ixo-icon-mail"},
  };
  for (const Case& c : cases) {
    // Measured again for each row, because the rows that succeed add Spaces to the same manager.
    const size_t before = manager_->spaces.size();
    IxoVerbResult result = FromAgent("agentSpace.spaces.create", c.payload);
    if (*c.error) {
      EXPECT_FALSE(result.ok) << c.payload;
      EXPECT_EQ(result.reason, c.error) << c.payload;
      EXPECT_EQ(manager_->spaces.size(), before) << "nothing created: " << c.payload;
      // A refusal has no id, so the checks below would read fields that are not there.
      continue;
    }
    ASSERT_TRUE(result.ok) << c.payload << " " << result.reason;
    const std::string id = *result.data.FindString("id");
    EXPECT_EQ(*result.data.FindString("themeId"), c.theme) << c.payload;
    EXPECT_EQ(Space(id)->themeId, c.theme) << "the theme is pinned: " << c.payload;
    // The stored colour is the accent of the chosen theme, not what was sent: row C sends "zz" and
    // still ends with mint's accent.
    EXPECT_EQ(Space(id)->colorHex, ThemeAccentHex(c.theme)) << c.payload;
    const std::string icon = *result.data.FindString("iconName");
    EXPECT_EQ(Space(id)->iconName, icon);
    if (*c.icon) {
      EXPECT_EQ(icon, c.icon) << c.payload;
    } else {
      EXPECT_EQ(icon.rfind("ixo:", 0), 0u) << c.payload;
    }
  }
  // A colour is snapped to a theme, never stored as such.
  IxoVerbResult snapped = FromAgent("agentSpace.spaces.create", R"({"colorHex":"3A6FF8"})");
  ASSERT_TRUE(snapped.ok);
  COLORREF blue = 0;
  // The verb gets the digits without "#", the parser here with it. The expected theme is worked
  // out by NearestThemeId() instead of being written down, so a change to the themes does not
  // break the test.
  ASSERT_TRUE(ParseHexColor("#3A6FF8", &blue));
  EXPECT_EQ(*snapped.data.FindString("themeId"), NearestThemeId(blue));
}

TEST_F(IxoSpaceVerbsTest, RenameReorderDeleteAndTheirRefusals) {
  AddSpace("b");
  AddSpace("c");
  struct Case {
    const char* verb;
    const char* payload;
    bool ok;
    const char* reason;
  } cases[] = {
      {"agentSpace.spaces.rename", R"({"spaceId":"zz","name":"X"})", false, "unknown_space"},
      {"agentSpace.spaces.rename", R"({"space":"b","name":""})", false, "invalid_payload"},
      {"agentSpace.spaces.rename", R"({"spaceId":"b","displayName":" Work "})", true, ""},
      {"agentSpace.spaces.reorder", R"({"spaceId":"c"})", false, "invalid_payload"},
      {"agentSpace.spaces.reorder", R"({"spaceId":"c","index":-2})", false, "invalid_payload"},
      {"agentSpace.spaces.reorder", R"({"spaceId":"c","index":0})", true, ""},
      {"agentSpace.spaces.reorder", R"({"spaceId":"zz","index":0})", false, "unknown_space"},
      {"agentSpace.spaces.delete", R"({"spaceId":"zz"})", false, "unknown_space"},
      {"agentSpace.spaces.delete", R"({"spaceId":"b"})", true, ""},
      {"agentSpace.spaces.delete", R"({"spaceId":"space.incognito.9"})", false,
       "invalid_payload"},
  };
  // The rows build on each other and must keep their order. From default-space, b, c, moving c to
  // index 0 gives c, default-space, b; deleting b then leaves c, default-space, the list checked
  // after the loop.
  for (const Case& c : cases) {
    IxoVerbResult result = Call(c.verb, c.payload);
    EXPECT_EQ(result.ok, c.ok) << c.verb << " " << c.payload;
    EXPECT_EQ(result.reason, c.reason) << c.verb << " " << c.payload;
  }
  EXPECT_EQ(Ids(), (std::vector<std::string>{"c", "default-space"}));
  // The one line comes from the last row, although that row is answered with an error. The rename,
  // the move and the deletion of b go unrecorded.
  EXPECT_EQ(calls_, std::vector<std::string>{"close-incognito space.incognito.9"})
      << "an unknown incognito Space is still closed";

  // The only Space is never deleted.
  ASSERT_TRUE(Call("agentSpace.spaces.delete", R"({"spaceId":"c"})").ok);
  EXPECT_EQ(Call("agentSpace.spaces.delete", R"({"spaceId":"default-space"})").reason,
            "invalid_payload");
  EXPECT_EQ(Ids(), std::vector<std::string>{"default-space"});

  // Incognito Spaces are closed only for callers with host access.
  const std::string incognito = manager_->CreateIncognitoSpace();
  // An empty id would turn the payload below into a different case, so the test stops here.
  ASSERT_FALSE(incognito.empty());
  const std::string payload = R"({"spaceId":")" + incognito + R"("})";
  // The agent's attempt has to come first, while the Space still exists; the lookup after it
  // proves that the refusal changed nothing. The same payload then succeeds in-process.
  EXPECT_EQ(FromAgent("agentSpace.spaces.delete", payload.c_str()).reason, "scope_not_allowed");
  EXPECT_NE(manager_->FindSpace(incognito), nullptr);
  EXPECT_TRUE(Call("agentSpace.spaces.delete", payload.c_str()).ok);
  EXPECT_EQ(manager_->FindSpace(incognito), nullptr);
}

// Spaces round the name survive a rename. Only an empty name is refused, in the table above;
// compare the update verb, where a blank name leaves the old one in place.
TEST_F(IxoSpaceVerbsTest, RenameStoresTheNameAsSent) {
  AddSpace("b");
  ASSERT_TRUE(Call("agentSpace.spaces.rename", R"({"spaceId":"b","name":"  Spaced  "})").ok);
  EXPECT_EQ(Space("b")->name, "  Spaced  ");
}

TEST_F(IxoSpaceVerbsTest, ThemesAndIconsTakeOnlyExactReferences) {
  AddSpace("b");
  int notified = 0;
  // The shell is put into the table directly, with a callback that counts how often it is told to
  // refresh.
  shells_.Add(1, std::make_unique<SpaceTestShell>(),
              [&notified](IxoHostedShell*) { ++notified; }, false, false);

  // Creating from an agent and updating both accept a display name, but this verb wants the exact
  // id. The refusal still reports a themeId, here empty because b has no pin.
  IxoVerbResult result = Call("agentSpace.spaces.setTheme", R"({"spaceId":"b","themeId":"Mist"})");
  EXPECT_FALSE(result.ok) << "a display name is refused";
  EXPECT_EQ(Text(result.data), R"({"themeId":""})");
  result = Call("agentSpace.spaces.setTheme", R"({"spaceId":"b","themeId":"mist"})");
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(Text(result.data), R"({"themeId":"mist"})");
  EXPECT_EQ(Space("b")->themeId, "mist");
  // An empty id is a valid request that removes the pin, so the same reply text now comes with
  // success.
  result = Call("agentSpace.spaces.setTheme", R"({"spaceId":"b","themeId":""})");
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(Text(result.data), R"({"themeId":""})");
  EXPECT_TRUE(Space("b")->themeId.empty());
  EXPECT_EQ(Call("agentSpace.spaces.setTheme", R"({"spaceId":"q"})").reason, "unknown_space");

  // The refused icon is echoed as it was sent. Creating and updating would turn "mail" into
  // "ixo:ixo-icon-mail".
  result = Call("agentSpace.spaces.setIcon", R"({"spaceId":"b","icon":"mail"})");
  EXPECT_FALSE(result.ok) << "the icon is not normalised here";
  EXPECT_EQ(Text(result.data), R"({"icon":"mail"})");
  EXPECT_EQ(Space("b")->iconName, kDefaultSpaceIcon);
  // Covers the calls so far: neither the theme changes nor the refused icon asked the host for a
  // save or refreshed a shell.
  EXPECT_TRUE(calls_.empty());
  EXPECT_EQ(notified, 0);
  result = Call("agentSpace.spaces.setIcon", R"({"spaceId":"b","icon":"emoji:1F977"})");
  EXPECT_TRUE(result.ok);
  EXPECT_EQ(Space("b")->iconName, "emoji:1F977");
  EXPECT_EQ(calls_, std::vector<std::string>{"save-later"});
  EXPECT_EQ(notified, 1) << "every shell window refreshes";
}

TEST_F(IxoSpaceVerbsTest, UpdateValidatesEveryFieldBeforeWritingAny) {
  AddSpace("b");
  SpaceTestShell* shell = AddShell(1, {{"b", 11}});
  // The faulty colour comes with a good name and a good icon. If fields were written as they were
  // checked, those two would already have changed.
  IxoVerbResult result =
      Call("agentSpace.spaces.update",
           R"({"spaceId":"b","name":"New","iconName":"mail","colorHex":"#nothex"})");
  EXPECT_EQ(result.reason, "invalid_color");
  EXPECT_EQ(Space("b")->name, "Space b");
  EXPECT_EQ(Space("b")->iconName, kDefaultSpaceIcon);
  EXPECT_TRUE(calls_.empty());

  result = Call("agentSpace.spaces.update", R"({"spaceId":"b","name":"   "})");
  EXPECT_TRUE(result.ok) << "a blank name keeps the old one";
  EXPECT_EQ(Space("b")->name, "Space b");
  // The reply has no iconName because none was sent. With no pin on b, themeId is the app-wide
  // theme.
  EXPECT_EQ(Text(result.data), R"({"spaceId":"b","themeId":"coral"})");

  // Unlike setTheme and setIcon, this verb normalises: "mail" and "Petal" are stored as the full
  // reference and the theme's id.
  result = Call("agentSpace.spaces.update",
                R"({"spaceId":"b","displayName":"Home","iconName":"mail","themeId":"Petal"})");
  ASSERT_TRUE(result.ok) << result.reason;
  EXPECT_EQ(Text(result.data),
            R"({"iconName":"ixo:ixo-icon-mail","spaceId":"b","themeId":"petal"})");
  EXPECT_EQ(Space("b")->name, "Home");
  EXPECT_EQ(Space("b")->iconName, "ixo:ixo-icon-mail");
  EXPECT_EQ(Space("b")->themeId, "petal");
  EXPECT_EQ(Space("b")->colorHex, ThemeAccentHex("petal"));
  // One layout for the three updates so far, so the refused one caused none.
  EXPECT_EQ(shell->calls, std::vector<std::string>{"layout"});

  // A missing spaceId is told apart from an unknown one: the first is named in the message, the
  // second in the reason.
  EXPECT_EQ(Call("agentSpace.spaces.update", R"({"name":"x"})").message,
            "missing required field `spaceId`");
  EXPECT_EQ(Call("agentSpace.spaces.update", R"({"spaceId":"q"})").reason, "unknown_space");
}

TEST_F(IxoSpaceVerbsTest, SwitchRefusesWindowsAndSpacesOutsideTheCallersScope) {
  AddShell(1, {}, /*shadow=*/true);
  AddShell(2, {{"default-space", 21}});
  // The rows cover two limits. An agent's window is refused even in-process, and an incognito
  // Space is refused to an agent but passed on for an in-process caller. That Space was never
  // created, so the id alone decides. Without a windowId the foreground shell is used, here 0.
  struct Case {
    const char* payload;
    bool agent;
    bool ok;
    const char* reason;
    const char* call;  // empty: nothing shown
  } cases[] = {
      {R"({"windowId":1,"spaceId":"default-space"})", false, false, "scope_not_allowed", ""},
      {R"({"windowId":2,"space":"default-space"})", false, true, "", "show 2 default-space"},
      {R"({"windowId":21,"spaceId":"default-space"})", true, true, "", "show 21 default-space"},
      {R"({"spaceId":"space.incognito.3"})", true, false, "scope_not_allowed", ""},
      {R"({"spaceId":"space.incognito.3"})", false, true, "", "show 0 space.incognito.3"},
  };
  for (const Case& c : cases) {
    // The rows share calls_, so a line left by one would be counted against the next.
    calls_.clear();
    IxoVerbResult result = c.agent ? FromAgent("agentSpace.spaces.switch", c.payload)
                                   : Call("agentSpace.spaces.switch", c.payload);
    EXPECT_EQ(result.ok, c.ok) << c.payload;
    EXPECT_EQ(result.reason, c.reason) << c.payload;
    EXPECT_EQ(calls_, *c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{})
        << c.payload;
  }
  // The host refuses but reports a browser on its way. The reply is then not a success, yet its
  // data tells the caller that the switch is pending.
  request_browser_ = true;
  show_result_ = false;
  IxoVerbResult result = Call("agentSpace.spaces.switch", R"({"spaceId":"default-space"})");
  EXPECT_FALSE(result.ok);
  EXPECT_EQ(Text(result.data), R"({"pending":true})");
}

TEST_F(IxoSpaceVerbsTest, ActivatePrefersAWindowThatHostsTheSpace) {
  AddSpace("b");
  AddShell(1, {{"b", 11}}, /*shadow=*/true);
  SpaceTestShell* host = AddShell(2, {{"b", 21}});
  AddShell(3, {{"b", 31}});
  // Shell 3 is in front and hosts b as well, yet shell 2 is expected: the first plain window that
  // hosts the Space wins over the foreground one, and the agent's shell 1 is passed over.
  foreground_ = 3;
  ASSERT_TRUE(Call("agentSpace.spaces.activate", R"({"spaceId":"b"})").ok);
  EXPECT_EQ(host->calls, std::vector<std::string>{"present b"});
  EXPECT_EQ(calls_, std::vector<std::string>{"publish"});
  // The hosting window could not present it: a failure, nothing published.
  calls_.clear();
  host->presents = false;
  const IxoVerbResult refused = Call("agentSpace.spaces.activate", R"({"spaceId":"b"})");
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(refused.code, IxoVerbErrorCode::kInvalidPayload);
  EXPECT_TRUE(calls_.empty());
  host->presents = true;

  calls_.clear();
  // No shell hosts default-space, so the foreground shell 3 is asked through the host. On this
  // path the verb itself publishes nothing.
  ASSERT_TRUE(Call("agentSpace.spaces.activate", R"({"spaceId":"default-space"})").ok);
  EXPECT_EQ(calls_, std::vector<std::string>{"show 3 default-space"});
  show_result_ = false;
  EXPECT_EQ(Call("agentSpace.spaces.activate", R"({"spaceId":"zz"})").reason, "unknown_space");
  // The same unknown Space now gives another reason: without a foreground window the search for
  // the Space is not what fails.
  foreground_ = 0;
  EXPECT_EQ(Call("agentSpace.spaces.activate", R"({"spaceId":"zz"})").reason,
            "no_focused_window");
  EXPECT_EQ(Call("agentSpace.spaces.activate", "{}").message, "missing required field `spaceId`");
}

TEST_F(IxoSpaceVerbsTest, FocusDescribesTheForegroundWindowsSpace) {
  EXPECT_EQ(Call("agentSpace.spaces.focus", "{}").reason, "no_window");
  AddSpace("b");
  // Only b has a browser, so the windowId of 41 expected below must come from the Space being
  // shown.
  SpaceTestShell* shell = AddShell(4, {{"default-space", 0}, {"b", 41}});
  shell->current_space = "b";
  foreground_ = 4;
  IxoVerbResult result = Call("agentSpace.spaces.focus", "{}");
  ASSERT_TRUE(result.ok);
  EXPECT_EQ(Text(result.data),
            R"({"isAgentSpace":false,"isIncognito":false,"spaceId":"b","spaceName":"Space b",)"
            R"("windowId":41.0})");
  // The manager has no such Space and the shell no browser for it. The id then serves as the name
  // too, and windowId is left out of the reply.
  shell->current_space = "space.incognito.2";
  result = Call("agentSpace.spaces.focus", "{}");
  EXPECT_EQ(Text(result.data),
            R"({"isAgentSpace":false,"isIncognito":true,"spaceId":"space.incognito.2",)"
            R"("spaceName":"space.incognito.2"})")
      << "an incognito Space shows no window";
}

TEST_F(IxoSpaceVerbsTest, TabVerbsAnswerTheTargetsErrorOrAPendingWindow) {
  // The verbs read the target's error and do not look for the Space themselves, so b need not
  // exist.
  target_.spaceId = "b";
  target_.error = "space_not_open";
  EXPECT_EQ(Call("agentSpace.spaces.listTabs", R"({"spaceId":"b"})").reason, "space_not_open");
  ixo_engine::IxoStandInFramework::Options options;
  options.show_windows = false;
  ixo_engine::IxoStandInFramework engine(options, nullptr);
  // With an engine present, "space_not_open" is no longer final for openTab: a window is asked for
  // and the answer is left pending under reply 7. The payload has no "activate", which counts as
  // true, hence "front".
  framework_ = &engine;
  IxoVerbResult result =
      Call("agentSpace.spaces.openTab", R"({"spaceId":"b","url":"https://a.example/"})");
  EXPECT_EQ(result.pendingReplyId, 7);
  EXPECT_EQ(calls_, std::vector<std::string>{"open-window b https://a.example/ front 7"});
  calls_.clear();
  result = Call("agentSpace.spaces.openTab",
                R"({"spaceId":"b","windowId":5,"url":"https://a.example/","activate":false})");
  EXPECT_EQ(result.reason, "space_not_open") << "a call naming a window never opens one";
  EXPECT_TRUE(calls_.empty());
  target_.error = "window_not_open";
  // Only "space_not_open" leads to a new window; a target window that is gone stays an error.
  EXPECT_EQ(Call("agentSpace.spaces.openTab", R"({"url":"https://a.example/"})").reason,
            "window_not_open");
  target_.error.clear();
  // The target now resolves to browser 12, but nothing has put that window into windows_.
  target_.browserId = 12;
  EXPECT_EQ(Call("agentSpace.spaces.listTabs", R"({"spaceId":"b"})").reason, "window_not_ready")
      << "the window is not in the cache";
  // Without an engine the answer is "space_not_open" again, even though the target still names a
  // browser.
  framework_ = nullptr;
  EXPECT_EQ(Call("agentSpace.spaces.listTabs", R"({"spaceId":"b"})").reason, "space_not_open");
}

}  // namespace
}  // namespace ixo_client
