// The pinned item verbs over the coordinator's own local store and a real
// shell window: the scope, pins added from the live page or by url, listed,
// opened into a bound tab and removed, each seen in the window's sidebar and
// in the database a fresh store reads.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "ixo_local_store.h"
#include "ixo_shell_window_hosts.h"
#include "ixo_sidebar_view_access.h"
#include "ixo_tab_rows.h"
#include "verbs_spaces/ixo_verbs_spaces_test_util.h"

namespace ixo_client {
namespace {

using verbs_spaces::AgentErrorCode;
using verbs_spaces::AgentReplies;
using verbs_spaces::Parsed;
using verbs_spaces::PumpUntil;
using verbs_spaces::Text;

// Drives the pinned verbs the way a client would: a test sends JSON text through Run, compares the
// reply, then looks for the effect in places that do not rely on the reply, namely the sidebar's
// layout snapshot, the engine's tabs and the database. SetUp opens one user window and keeps it
// under three handles: shell_ for the sidebar, shell_id_ for the windowId of payloads,
// engine_window_ for the engine's model. The steps of a test share this window and store, so later
// steps build on the pins that earlier ones left.
class IxoPinnedVerbsTest : public ::testing::Test {
 protected:
  // The asserts matter here: after a fatal failure in SetUp gtest skips the test body, so no test
  // runs with a null shell_ or an unset id.
  void SetUp() override {
    ASSERT_TRUE(built_.started());
    shell_ = verbs_spaces::OpenUserWindow(built_, "Default", "https://live.example/page",
                                          &engine_window_);
    ASSERT_NE(shell_, nullptr);
    // Payloads take the shell table's id, not the engine's. The lookup needs engine_window_, which
    // OpenUserWindow has just filled in.
    shell_id_ = *coordinator().shell_table().IdForKey(engine_window_);
    // Fills both strings that StoredPins later filters by; space_ is also the spaceId expected in
    // the removal replies.
    ASSERT_TRUE(coordinator().windows().SpaceAndProfileOfWindow(shell_id_, &profile_, &space_));
  }
  IxoCoordinator& coordinator() { return built_.coordinator(); }
  std::string Run(const std::string& verb, const std::string& payload) {
    return verbs_spaces::Run(coordinator(), verb, payload);
  }
  // Spliced into payloads without quotes, since windowId has to be a JSON integer: the string "x"
  // is refused with "must be an integer".
  std::string Window() { return std::to_string(shell_id_); }
  // The guids of the pins the window's sidebar lays out, in order.
  std::vector<std::string> SidebarPins() {
    std::vector<std::string> guids;
    // A window without a sidebar view gives an empty list, so a PumpUntil that polls this simply
    // tries again.
    IxoSidebarViewAccess* view = shell_->hosts()->sidebar_view();
    if (!view) return guids;
    for (const base::Value& row : view->LayoutSnapshotJson()) {
      const base::DictValue& dict = row.GetDict();
      // The band is tested first, so guid is dereferenced on pinned rows and a row of another band
      // may lack it.
      if (*dict.FindString("band") == "pinned") guids.push_back(*dict.FindString("guid"));
    }
    return guids;
  }
  std::optional<base::DictValue> SidebarCell(const std::string& guid) {
    for (const base::Value& row : shell_->hosts()->sidebar_view()->LayoutSnapshotJson()) {
      const base::DictValue& dict = row.GetDict();
      if (*dict.FindString("band") == "pinned" && *dict.FindString("guid") == guid) {
        // base::DictValue has no implicit copy. Clone gives the caller a cell that outlives the
        // snapshot it was found in.
        return dict.Clone();
      }
    }
    return std::nullopt;
  }
  // The window's pins as a fresh store reads them from the database file.
  std::vector<LocalStoreTabRow> StoredPins(PinnedScope* scope = nullptr) {
    // A second store on the coordinator's directory has none of the first one's state in memory,
    // so what it returns must have been saved.
    LocalStore store(LocalStoreHooks{UnixTimeMs, nullptr});
    // An EXPECT, because gtest's ASSERT macros return void and cannot be used in a function that
    // returns a value. Zero is the success code.
    EXPECT_EQ(store.Open(coordinator().local_store().directory()), 0);
    if (scope) *scope = store.pinnedTabScope();
    return ListPinnedRows(store, profile_, space_, RowFaviconForm::kText);
  }
  // Keeps the order of the stored rows. Tests compare the whole vector, so a wrong order or an
  // extra pin fails as well as a lost one.
  std::vector<std::string> StoredGuids() {
    std::vector<std::string> guids;
    for (const LocalStoreTabRow& row : StoredPins()) guids.push_back(row.id);
    return guids;
  }
  // Waits for the paint before the grab, or the image could show the window's earlier state. The
  // image is compared with nothing; a failed ASSERT here ends this helper but not the calling
  // test.
  void Screenshot(const wchar_t* name) {
    ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
    RECT area{};
    GetWindowRect(shell_->window_handle(), &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }

  BuiltInCoordinator built_;
  IxoShellWindow* shell_ = nullptr;
  // The key for the engine's FindWindow and for the window cache. It is a different number space
  // from shell_id_, which goes into payloads.
  ixo_framework::WindowId engine_window_ = 0;
  int64_t shell_id_ = 0;
  std::string profile_;
  std::string space_;
};

// First shows that a refused name leaves the scope alone, then sets each name and looks for it in
// four places: the live store, the preferences, a fresh store and the get verb.
TEST_F(IxoPinnedVerbsTest, TheScopeIsReadAndChangedOnlyToOneOfItsNames) {
  LocalStore& store = coordinator().local_store();
  // The refusals below expect "profile" in their replies, so the starting scope has to be known
  // first.
  ASSERT_EQ(store.pinnedTabScope(), PinnedScope::kProfile) << "a new store's scope";
  EXPECT_EQ(Run("agentSpace.pinned.scope.get", "{}"), R"({"ok":true,"scope":"profile"})");
  struct Case {
    const char* payload;
    const char* reply;
  };
  // Names match exactly: a capital letter, a leading space and an empty string are all refused.
  // These replies carry the scope still in force, while a value of the wrong type gets a message
  // naming the field and no scope.
  const Case refused[] = {
      {R"({})", R"({"error":"invalid_payload","ok":false,"scope":"profile"})"},
      {R"({"scope":"App"})", R"({"error":"invalid_payload","ok":false,"scope":"profile"})"},
      {R"({"scope":" app"})", R"({"error":"invalid_payload","ok":false,"scope":"profile"})"},
      {R"({"scope":""})", R"({"error":"invalid_payload","ok":false,"scope":"profile"})"},
      {R"({"scope":2})",
       R"({"error":"invalid_payload","message":"field `scope` must be a string","ok":false})"},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(Run("agentSpace.pinned.scope.set", c.payload), c.reply) << c.payload;
    // Checked inside the loop, so a payload that changed the scope despite its refusal is named in
    // the failure.
    EXPECT_EQ(store.pinnedTabScope(), PinnedScope::kProfile) << c.payload;
  }
  // "app" comes twice because setting the scope already in force must succeed too. "profile" comes
  // last, after "app", so going back to the starting value is a real change that must be saved.
  for (const char* name : {"space", "app", "app", "profile"}) {
    EXPECT_EQ(Run("agentSpace.pinned.scope.set", std::string(R"({"scope":")") + name + R"("})"),
              std::string(R"({"ok":true,"scope":")") + name + R"("})");
    PinnedScope scope = PinnedScope::kProfile;
    // Turns the name into the enum value that the next checks compare with. The result is tested,
    // as an unparsed name could leave the initial kProfile in place.
    EXPECT_TRUE(ParsePinnedScope(name, scope));
    EXPECT_EQ(store.pinnedTabScope(), scope) << name;
    // The preferences hold the scope as a plain int, hence the cast. It has to follow the store on
    // every change.
    EXPECT_EQ(coordinator().preferences().data().pinned_tab_scope, static_cast<int>(scope))
        << "the mirror";
    PinnedScope stored = PinnedScope::kSpace;
    // Called for its out parameter; the rows it returns are not needed.
    StoredPins(&stored);
    EXPECT_EQ(stored, scope) << "saved: " << name;
    EXPECT_EQ(Run("agentSpace.pinned.scope.get", "{}"),
              std::string(R"({"ok":true,"scope":")") + name + R"("})");
  }
}

// One story in which the order counts: two pins are added, the second is opened into a tab, bad
// calls are refused while that tab is open, and the open pin is removed last so that its unbinding
// can be seen.
TEST_F(IxoPinnedVerbsTest, PinsAreAddedListedOpenedAndRemovedInTheWindowsSidebar) {
  // The live page carries a favicon of 2 x 2 pixels.
  const auto& model = *built_.engine().FindWindow(engine_window_);
  // The window's active tab is the page that an add without url pins, so its id and title are kept
  // for comparison.
  const ixo_framework::TabId live_tab = model.tabs[model.active].id;
  const std::string live_title = model.tabs[model.active].title;
  ASSERT_FALSE(live_title.empty());
  // Four colour values for 2 x 2 pixels. The size comes back as faviconWidth and faviconHeight in
  // the add reply.
  ASSERT_TRUE(built_.engine().SetTabFaviconForTesting(engine_window_, live_tab, 2, 2,
                                                      {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFFFFFFFF}));
  // The favicon was put straight into the engine, so the coordinator's cached picture of the
  // window is renewed before the pin is added.
  coordinator().window_cache().Refresh(&built_.engine(), engine_window_);

  // Without url: the live page, its title and its favicon.
  base::DictValue live = Parsed(Run("agentSpace.pinned.add", R"({"windowId":)" + Window() + "}"));
  ASSERT_EQ(live.FindBool("ok"), true) << Text(live);
  const std::string live_guid = *live.FindString("guid");
  EXPECT_EQ(*live.FindString("liveUrl"), "https://live.example/page");
  EXPECT_EQ(live.FindInt("faviconWidth"), 2);
  EXPECT_EQ(live.FindInt("faviconHeight"), 2);
  // Another url: no favicon of the live page.
  base::DictValue other = Parsed(Run(
      "agentSpace.pinned.add",
      R"({"windowId":)" + Window() + R"(,"title":"Docs","url":"https://docs.example/"})"));
  ASSERT_EQ(other.FindBool("ok"), true) << Text(other);
  const std::string docs_guid = *other.FindString("guid");
  EXPECT_EQ(other.FindInt("faviconWidth"), 0);

  base::DictValue listed = Parsed(Run("agentSpace.pinned.list", R"({"windowId":)" + Window() + "}"));
  ASSERT_EQ(listed.FindBool("ok"), true) << Text(listed);
  EXPECT_EQ(*listed.FindString("scope"), "profile");
  const base::ListValue& pins = *listed.FindList("pinned");
  // Fatal, because the lines below index pins[0] and pins[1].
  ASSERT_EQ(pins.size(), 2u) << Text(listed);
  const base::DictValue& first = pins[0].GetDict();
  EXPECT_EQ(*first.FindString("guid"), live_guid);
  EXPECT_EQ(*first.FindString("url"), "https://live.example/page");
  // The payload of the first pin had no title, so the live tab's title was taken; the second pin
  // keeps the "Docs" it was given.
  EXPECT_EQ(*first.FindString("title"), live_title);
  EXPECT_EQ(first.FindInt("faviconWidth"), 2);
  EXPECT_FALSE(first.FindString("favicon")->empty());
  EXPECT_EQ(first.FindInt("index"), 0);
  EXPECT_NE(first.FindString("layout"), nullptr) << "always present";
  EXPECT_EQ(first.Find("icon"), nullptr) << "only with an icon";
  EXPECT_EQ(first.Find("extraPaneUrls"), nullptr) << "only for split rows";
  const base::DictValue& second = pins[1].GetDict();
  EXPECT_EQ(*second.FindString("guid"), docs_guid);
  EXPECT_EQ(*second.FindString("title"), "Docs");
  // A pin without an icon still has the favicon key, with an empty string. The icon key above
  // behaves differently and is left out altogether.
  EXPECT_EQ(*second.FindString("favicon"), "");
  EXPECT_EQ(second.FindInt("index"), 1);

  // The window's sidebar shows both, and the database holds them.
  EXPECT_TRUE(PumpUntil([&] { return SidebarPins() == std::vector<std::string>{live_guid, docs_guid}; }))
      << ::testing::PrintToString(SidebarPins());
  // Same guids in the same order as the sidebar, now read back from disk.
  EXPECT_EQ(StoredGuids(), (std::vector<std::string>{live_guid, docs_guid}));
  Screenshot(L"pinned-added.png");

  // Opening a pin with no live tab opens one bound to it, in this window.
  const size_t tabs_before = model.tabs.size();
  EXPECT_EQ(Run("agentSpace.pinned.open", R"({"windowId":)" + Window() + R"(,"guid":")" + docs_guid + R"("})"),
            R"({"ok":true})");
  // The ok reply says that the opening was accepted; the work itself is posted, so the queue must
  // run before tabs are counted.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const auto& after = *built_.engine().FindWindow(engine_window_);
  ASSERT_EQ(after.tabs.size(), tabs_before + 1);
  // Stays false both when no tab has the url and when the tab carries another tag, so one check
  // covers both.
  bool bound = false;
  for (const auto& tab : after.tabs) {
    if (tab.url == "https://docs.example/") bound = tab.tag == docs_guid;
  }
  EXPECT_TRUE(bound) << "the new tab is bound to the pin";
  // The cache is renewed before the shell's model is invalidated, so a rebuild that follows can
  // find the new tab there.
  coordinator().window_cache().Refresh(&built_.engine(), engine_window_);
  shell_->InvalidateModel();
  EXPECT_TRUE(PumpUntil([&] {
    std::optional<base::DictValue> cell = SidebarCell(docs_guid);
    // The cell may not be laid out yet, so the optional is tested before it is read.
    return cell && cell->FindBool("open") == true;
  })) << "the sidebar shows the pin open";
  // Again: the bound tab comes forward, no second tab.
  EXPECT_EQ(Run("agentSpace.pinned.open", R"({"windowId":)" + Window() + R"(,"guid":")" + docs_guid + R"("})"),
            R"({"ok":true})");
  // What it would have done was posted before this.
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  // With one tab at the start there were two after the first opening; an opening that ignored the
  // binding would make three here.
  EXPECT_EQ(built_.engine().FindWindow(engine_window_)->tabs.size(), tabs_before + 1);
  Screenshot(L"pinned-opened.png");

  // A folder and a bookmark of the Space.
  const std::string folder = AddBookmarkRow(coordinator().local_store(), profile_, space_, "",
                                            "Folder", "", /*isFolder=*/true, "", 0, 0);
  const std::string bookmark = AddBookmarkRow(coordinator().local_store(), profile_, space_, "",
                                              "Mark", "https://mark.example/", false, "", 0, 0);
  // An empty id means the row was not stored, and the refusals and removals below would then prove
  // nothing.
  ASSERT_FALSE(folder.empty());
  ASSERT_FALSE(bookmark.empty());
  // The payloads and replies are std::string since several are put together at run time from the
  // window id and guids.
  struct Case {
    const char* verb;
    std::string payload;
    std::string reply;
  };
  const std::string w = Window();
  // An opening answers unknown_pin for a guid with no row, for a folder's guid and for no guid at
  // all. A wrong type is invalid_payload with the field's name. Window 987654 is not open, and
  // that is reported even with a valid pin guid. Removal answers invalid_payload for an unknown
  // guid, not unknown_pin.
  const Case refused[] = {
      {"agentSpace.pinned.open", R"({"windowId":)" + w + R"(,"guid":"NO-SUCH-ROW"})",
       R"({"error":"unknown_pin","ok":false})"},
      {"agentSpace.pinned.open", R"({"windowId":)" + w + R"(,"guid":")" + folder + R"("})",
       R"({"error":"unknown_pin","ok":false})"},
      {"agentSpace.pinned.open", R"({"windowId":)" + w + R"(})", R"({"error":"unknown_pin","ok":false})"},
      {"agentSpace.pinned.open", R"({"windowId":)" + w + R"(,"guid":7})",
       R"({"error":"invalid_payload","message":"field `guid` must be a string","ok":false})"},
      {"agentSpace.pinned.open", R"({"windowId":987654,"guid":")" + docs_guid + R"("})",
       R"({"error":"window_not_open","ok":false})"},
      {"agentSpace.pinned.list", R"({"windowId":"x"})",
       R"({"error":"invalid_payload","message":"field `windowId` must be an integer","ok":false})"},
      {"agentSpace.pinned.list", R"({"windowId":987654})", R"({"error":"window_not_open","ok":false})"},
      {"agentSpace.pinned.add", R"({"windowId":)" + w + R"(,"url":["x"]})",
       R"({"error":"invalid_payload","message":"field `url` must be a string","ok":false})"},
      {"agentSpace.pinned.remove", R"({})", R"({"error":"invalid_payload","ok":false})"},
      {"agentSpace.pinned.remove", R"({"guid":"NO-SUCH-ROW"})", R"({"error":"invalid_payload","ok":false})"},
  };
  for (const Case& c : refused) {
    EXPECT_EQ(Run(c.verb, c.payload), c.reply) << c.verb << " " << c.payload;
  }
  // The folder and the bookmark are in the store by now, yet they are not pins and so do not
  // appear in this list.
  EXPECT_EQ(StoredGuids(), (std::vector<std::string>{live_guid, docs_guid})) << "nothing changed";
  EXPECT_EQ(built_.engine().FindWindow(engine_window_)->tabs.size(), tabs_before + 1);

  // Removal takes any stored row and answers its Space.
  EXPECT_EQ(Run("agentSpace.pinned.remove", R"({"guid":")" + bookmark + R"("})"),
            R"({"ok":true,"spaceId":")" + space_ + R"("})");
  EXPECT_FALSE(GetRow(coordinator().local_store(), bookmark));
  EXPECT_EQ(Run("agentSpace.bookmarks.remove", R"({"guid":")" + folder + R"("})"),
            R"({"ok":true,"spaceId":")" + space_ + R"("})");
  EXPECT_FALSE(GetRow(coordinator().local_store(), folder));
  // The open pin (of the profile's list: no Space): gone from the sidebar
  // and the database, its tab unbound.
  EXPECT_EQ(Run("agentSpace.pinned.remove", R"({"guid":")" + docs_guid + R"("})"),
            R"({"ok":true,"spaceId":""})");
  EXPECT_TRUE(PumpUntil([&] { return SidebarPins() == std::vector<std::string>{live_guid}; }))
      << ::testing::PrintToString(SidebarPins());
  EXPECT_EQ(StoredGuids(), (std::vector<std::string>{live_guid}));
  // The tag is the field that tied the tab to the pin when it opened. It is read after the pump
  // above, once the sidebar has dropped the pin.
  for (const auto& tab : built_.engine().FindWindow(engine_window_)->tabs) {
    EXPECT_NE(tab.tag, docs_guid) << "no tab stays bound to the removed pin";
  }
  Screenshot(L"pinned-removed.png");
}

// An agent with the user's Spaces open to it pins and lists in the user's
// window; removing a folder needs the destructive right it lacks.
TEST_F(IxoPinnedVerbsTest, AnAgentPinsInTheUsersWindow) {
  // Both settings are needed. With the first alone the pinned verbs answer
  // user_space_operations_disabled to an agent.
  coordinator().preferences().SetCdpAgentAccessEnabled(true);
  coordinator().preferences().SetAgentUserSpaceOperationsEnabled(true);
  const std::string folder = AddBookmarkRow(coordinator().local_store(), profile_, space_, "",
                                            "Folder", "", /*isFolder=*/true, "", 0, 0);
  // Differs from the folder in kind and goes through the same verb in the same batch, so the two
  // outcomes show that the kind of row decides.
  const std::string bookmark = AddBookmarkRow(coordinator().local_store(), profile_, space_, "",
                                              "Mark", "https://mark.example/", false, "", 0, 0);
  const std::string w = Window();
  // The replies stand in the order of the calls, and later calls see what earlier ones did: the
  // list in third place already holds the pin added in second.
  const base::ListValue replies = AgentReplies(
      coordinator(),
      R"([{"type":"agentSpace.pinned.scope.get"},)"
      R"({"type":"agentSpace.pinned.add","payload":{"windowId":)" + w +
          R"(,"title":"Agent pin","url":"https://agent.example/"}},)"
      R"({"type":"agentSpace.pinned.list","payload":{"windowId":)" + w + R"(}},)"
      R"({"type":"agentSpace.pinned.scope.set","payload":{"scope":"Space"}},)"
      R"({"type":"agentSpace.bookmarks.remove","payload":{"guid":")" + folder + R"("}},)"
      R"({"type":"agentSpace.bookmarks.remove","payload":{"guid":")" + bookmark + R"("}},)"
      R"({"type":"agentSpace.pinned.open","payload":{"windowId":987654,"guid":"x"}}])");
  ASSERT_EQ(replies.size(), 7u);
  // AgentErrorCode gives an empty string for a success.
  EXPECT_EQ(AgentErrorCode(replies[0]), "");
  EXPECT_EQ(*replies[0].GetDict().FindStringByDottedPath("result.scope"), "profile");
  EXPECT_EQ(AgentErrorCode(replies[1]), "") << Text(replies[1].GetDict());
  // Points into replies, which therefore has to stay alive to the end of the test.
  const std::string* guid = replies[1].GetDict().FindStringByDottedPath("result.guid");
  ASSERT_NE(guid, nullptr);
  EXPECT_EQ(AgentErrorCode(replies[2]), "");
  const base::ListValue* pins = replies[2].GetDict().FindListByDottedPath("result.pinned");
  ASSERT_NE(pins, nullptr);
  // One entry: the new pin alone, without the folder or the bookmark.
  ASSERT_EQ(pins->size(), 1u);
  EXPECT_EQ(*(*pins)[0].GetDict().FindString("guid"), *guid);
  // The batch sent "Space" with a capital; an agent's names are matched as strictly as the user's.
  EXPECT_EQ(AgentErrorCode(replies[3]), "invalid_payload");
  EXPECT_EQ(AgentErrorCode(replies[4]), "test_rig_only") << "a folder needs the destructive right";
  EXPECT_EQ(AgentErrorCode(replies[5]), "") << "a plain bookmark does not";
  EXPECT_EQ(AgentErrorCode(replies[6]), "window_not_open");

  EXPECT_TRUE(GetRow(coordinator().local_store(), folder)) << "the refused removal kept it";
  EXPECT_FALSE(GetRow(coordinator().local_store(), bookmark));
  // The failed calls later in the batch did not undo the pin that was added before them.
  EXPECT_EQ(StoredGuids(), (std::vector<std::string>{*guid}));
  EXPECT_TRUE(PumpUntil([&] { return SidebarPins() == std::vector<std::string>{*guid}; }));
}

}  // namespace
}  // namespace ixo_client
