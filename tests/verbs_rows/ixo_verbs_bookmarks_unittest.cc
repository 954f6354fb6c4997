// The bookmark verbs over the coordinator's own store and its real shell
// window: both dialects of list and add, folders, edits, moves and removal,
// each effect read back from the database file and the window's sidebar, and
// the same verbs made by a real agent through the relay.
#include <algorithm>

#include "common/ixo_state_waits.h"
#include "ixo_agent_connections.h"
#include "ixo_agent_space_manager.h"
#include "ixo_control_dispatcher_holder.h"
#include "ixo_preferences.h"
#include "ixo_tab_rows.h"
#include "verbs_rows/ixo_verbs_rows_test_util.h"

namespace ixo_client {
namespace {

// Compares what a bookmark verb answers with the row stored under the returned guid, so a reply
// that claims a change without making it is caught. The first test is one long story on a single
// tree: guids made at its start feed the later lists, refusals, updates, moves and removals, so an
// added or moved step changes the title strings expected further down. The second sends the same
// verbs from an agent, first with the user-space setting off and then on, over rows made
// in-process beforehand.
bool Has(const std::vector<std::string>& list, const std::string& item) {
  return std::find(list.begin(), list.end(), item) != list.end();
}

// The guid and title of every entry of a list reply, in order, "/" between.
std::string Titles(const base::ListValue* list) {
  // Each title is followed by a slash, the last one too, so C and Docs give "C/Docs/". Nested
  // "children" are not entered; a caller passes that list on its own.
  std::string out;
  // Keeps a missing list apart from an empty one, which gives an empty string, so a reply without
  // the list cannot pass for a folder with nothing in it.
  if (!list) return "(no list)";
  for (const base::Value& v : *list) {
    const base::DictValue* d = v.GetIfDict();
    const std::string* title = d ? d->FindString("title") : nullptr;
    out += (title ? *title : "?") + "/";
  }
  return out;
}

TEST_F(VerbsRowsTest, BookmarkVerbsChangeTheStoreAndTheSidebar) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // A second Space is needed for the refusals below: a folder that exists, but in another Space
  // than the bookmark, must not be accepted as a parent.
  const base::DictValue other = Call("agentSpace.spaces.create", R"({"name":"Elsewhere"})");
  const std::string other_space = Str(other, "spaceId");
  ASSERT_NE(other_space, "(none)") << Json(other);

  // Folders and bookmarks of the window's Space, in the skill dialect.
  base::DictValue docs = Call("agentSpace.bookmarks.addFolder", R"({"title":"Docs"})");
  ASSERT_EQ(docs.FindBool("ok"), true) << Json(docs);
  const std::string folder = Str(docs, "guid");
  EXPECT_EQ(Str(docs, "spaceId"), space_) << "no spaceId: the window's default Space";
  const std::string a = Str(Call("agentSpace.bookmarks.add",
                                 R"({"url":"https://a.test/","title":"A","parentGuid":")" +
                                     folder + R"("})"),
                            "guid");
  const std::string b =
      Str(Call("agentSpace.bookmarks.add", R"({"url":"https://b.test/","title":"B"})"), "guid");
  // Index 0 moves the others back. The root held Docs and B, so C in front gives C, Docs, B, and
  // Empty, added next without an index, goes last: "C/Docs/B/Empty/". A is not in that string
  // because it was put inside Docs. This payload names the Space under "space", others here use
  // "spaceId".
  const base::DictValue c_reply = Call(
      "agentSpace.bookmarks.add",
      R"({"url":"https://c.test/","title":"C","index":0,"space":")" + space_ + R"("})");
  const std::string c = Str(c_reply, "guid");
  const std::string empty =
      Str(Call("agentSpace.bookmarks.addFolder", R"({"title":"Empty"})"), "guid");
  const std::string elsewhere_folder = Str(
      Call("agentSpace.bookmarks.addFolder",
           R"({"title":"Far","spaceId":")" + other_space + R"("})"),
      "guid");
  // These guids are pasted into later payloads, so a failed call has to stop the test here;
  // otherwise "(none)" would travel on as a guid and make later refusals look right for the wrong
  // reason.
  for (const std::string* guid : {&a, &b, &c, &empty, &elsewhere_folder}) {
    ASSERT_NE(*guid, "(none)");
    ASSERT_FALSE(guid->empty());
  }
  const DbRow stored_a = Row(a);
  EXPECT_TRUE(stored_a.found);
  EXPECT_EQ(stored_a.type, kItemBookmark);
  EXPECT_EQ(stored_a.url, "https://a.test/");
  EXPECT_EQ(stored_a.parent, folder);
  EXPECT_EQ(stored_a.space, space_);
  EXPECT_EQ(Row(folder).type, kItemFolder);
  EXPECT_EQ(Row(elsewhere_folder).space, other_space);
  EXPECT_EQ(Row(c).index, 0) << "index 0 puts the bookmark first";

  // The whole tree, nested; an empty folder has an empty "children" and no url.
  base::DictValue tree = Call("agentSpace.bookmarks.list", "{}");
  ASSERT_EQ(tree.FindBool("ok"), true) << Json(tree);
  EXPECT_EQ(Str(tree, "spaceId"), space_);
  const base::ListValue* roots = tree.FindList("bookmarks");
  EXPECT_EQ(Titles(roots), "C/Docs/B/Empty/");
  // Fatal, because the entries are indexed directly below and the title check before it would let
  // the test run on with a shorter list.
  ASSERT_TRUE(roots && roots->size() == 4);
  const base::DictValue& docs_entry = (*roots)[1].GetDict();
  EXPECT_EQ(Titles(docs_entry.FindList("children")), "A/");
  EXPECT_EQ(docs_entry.FindString("url"), nullptr);
  const base::DictValue& empty_entry = (*roots)[3].GetDict();
  ASSERT_NE(empty_entry.FindList("children"), nullptr);
  EXPECT_TRUE(empty_entry.FindList("children")->empty());
  EXPECT_EQ(empty_entry.FindString("url"), nullptr);
  EXPECT_EQ(Str((*roots)[0].GetDict(), "url"), "https://c.test/");
  EXPECT_EQ(Titles(Call("agentSpace.bookmarks.list",
                        R"({"spaceId":")" + other_space + R"("})")
                       .FindList("bookmarks")),
            "Far/");

  // The window dialect: one folder's flat rows, and the live page filled in.
  const int64_t shell = ShellId();
  ASSERT_NE(shell, 0);
  // Left without its closing brace on purpose of use: a call appends either "}" or further fields
  // first, so 5 would become {"windowId":5} or {"windowId":5,"parentGuid":"..."}.
  const std::string by_window = R"({"windowId":)" + std::to_string(shell);
  base::DictValue flat = Call("agentSpace.bookmarks.list", by_window + "}");
  ASSERT_EQ(flat.FindBool("ok"), true) << Json(flat);
  EXPECT_EQ(Titles(flat.FindList("bookmarks")), "C/Docs/B/Empty/");
  // In this dialect a folder is marked by "folder" and has no "children", so its content takes a
  // second call with its guid as "parentGuid". The index is its place among its siblings: Docs
  // stands behind C, hence 1.
  const base::DictValue& flat_docs = (*flat.FindList("bookmarks"))[1].GetDict();
  EXPECT_EQ(flat_docs.FindBool("folder"), true);
  EXPECT_EQ(flat_docs.FindList("children"), nullptr);
  EXPECT_EQ(flat_docs.FindInt("index"), 1);
  EXPECT_EQ(Titles(Call("agentSpace.bookmarks.list",
                        by_window + R"(,"parentGuid":")" + folder + R"("})")
                       .FindList("bookmarks")),
            "A/");
  // Neither url nor title is given. With a "windowId" they are taken from the page the window
  // shows, while the same verb without one is refused for the missing url in the table below. The
  // new row goes to the end of the root, which adds "Page/" to later lists.
  const base::DictValue live = Call("agentSpace.bookmarks.add", by_window + "}");
  ASSERT_EQ(live.FindBool("ok"), true) << Json(live);
  const DbRow live_row = Row(Str(live, "guid"));
  EXPECT_EQ(live_row.url, "https://page.test/") << "the window's page was not taken";
  EXPECT_EQ(live_row.title, "Page");
  // The add verb makes a folder when "folder" is true. It is placed inside Docs, so the root lists
  // expected below do not change.
  const DbRow made_folder = Row(Str(
      Call("agentSpace.bookmarks.add",
           by_window + R"(,"folder":true,"title":"Sub","parentGuid":")" + folder + R"("})"),
      "guid"));
  EXPECT_EQ(made_folder.type, kItemFolder);
  EXPECT_EQ(made_folder.parent, folder);

  // A pinned tab is no bookmark for the edits.
  const std::string pin = AddPinnedRow(coordinator().local_store(), "Default", space_, "Pin",
                                       "https://pin.test/", "", 0, 0);
  // The pin is written to the store directly and has a guid like other rows. The edit verbs must
  // still answer unknown_bookmark for it, and the list further down must not show it.
  ASSERT_FALSE(pin.empty());

  // Refusals: each answers its code, reason and sentence and stores nothing.
  const struct {
    const char* verb;
    // A std::string, unlike the other members, because many payloads are joined from guids that
    // exist at run time alone.
    std::string payload;
    const char* error;
    // Null means that just the error code is compared for this case.
    const char* message;
  } refused[] = {
      {"agentSpace.bookmarks.addFolder", "{}", "invalid_payload",
       "missing required field `title`"},
      {"agentSpace.bookmarks.addFolder", R"({"title":""})", "invalid_payload",
       "field `title` must not be empty"},
      {"agentSpace.bookmarks.add", R"({"title":"x"})", "invalid_payload",
       "missing required field `url`"},
      {"agentSpace.bookmarks.add", R"({"url":7})", "invalid_payload",
       "field `url` must be a string"},
      {"agentSpace.bookmarks.add", R"({"url":"https://x.test/","index":"first"})",
       "invalid_payload", "field `index` must be an integer"},
      {"agentSpace.bookmarks.add", R"({"url":"https://x.test/","spaceId":"no-such"})",
       "unknown_space", nullptr},
      {"agentSpace.bookmarks.list", R"({"spaceId":"no-such"})", "unknown_space", nullptr},
      {"agentSpace.bookmarks.add",
       R"({"url":"https://x.test/","parentGuid":")" + elsewhere_folder + R"("})",
       "unknown_folder", nullptr},
      {"agentSpace.bookmarks.add", R"({"url":"https://x.test/","parentGuid":")" + b + R"("})",
       "unknown_folder", nullptr},
      {"agentSpace.bookmarks.addFolder", R"({"title":"x","parentGuid":""})", "unknown_folder",
       nullptr},
      {"agentSpace.bookmarks.list", R"({"windowId":987654})", "window_not_open", nullptr},
      {"agentSpace.bookmarks.list", R"({"windowId":"one"})", "invalid_payload",
       "field `windowId` must be an integer"},
      {"agentSpace.bookmarks.update", R"({"title":"x"})", "invalid_payload",
       "missing required field `guid`"},
      {"agentSpace.bookmarks.update", R"({"guid":")" + pin + R"(","title":"x"})",
       "unknown_bookmark", nullptr},
      {"agentSpace.bookmarks.move", R"({"guid":"no-such-row"})", "unknown_bookmark", nullptr},
      {"agentSpace.bookmarks.move", R"({"guid":")" + a + R"(","index":"1"})",
       "invalid_payload", "field `index` must be an integer"},
      {"agentSpace.bookmarks.move",
       R"({"guid":")" + a + R"(","parentGuid":")" + elsewhere_folder + R"("})",
       "invalid_payload", nullptr},
      {"agentSpace.bookmarks.remove", "{}", "invalid_payload", nullptr},
      {"agentSpace.bookmarks.remove", R"({"guid":"no-such-row"})", "invalid_payload", nullptr},
  };
  // Some neighbouring cases differ on purpose and should stay apart. An empty "parentGuid" is an
  // unknown folder, while a missing one means the root. A bookmark as parent is unknown_folder,
  // like a folder of another Space. Yet moving a row under that same foreign folder is
  // invalid_payload, and an unknown guid is unknown_bookmark for move but invalid_payload for
  // remove.
  for (const auto& r : refused) {
    SCOPED_TRACE(std::string(r.verb) + " " + r.payload);
    const base::DictValue reply = Call(r.verb, r.payload);
    EXPECT_EQ(reply.FindBool("ok"), false) << Json(reply);
    EXPECT_EQ(Str(reply, "error"), r.error) << Json(reply);
    if (r.message) {
      EXPECT_EQ(Str(reply, "message"), r.message);
    }
  }
  EXPECT_EQ(Row(pin).title, "Pin");
  EXPECT_EQ(Row(a).parent, folder) << "a refused move moved the row";
  // The five titles are the four from before and the live page. An extra "x" would mean that a
  // refused add had stored its row after all.
  EXPECT_EQ(Titles(Call("agentSpace.bookmarks.list", "{}").FindList("bookmarks")),
            "C/Docs/B/Empty/Page/");

  // Updates apply every field given, even after one was refused.
  const struct {
    std::string payload;
    // The answer for the whole call: one refused field makes it false, even though the other
    // fields of the same payload are stored.
    bool ok;
  } updates[] = {
      {R"({"guid":")" + a + R"(","title":"A2","icon":"github"})", false},
      {R"({"guid":")" + folder + R"(","title":"Docs2","layout":"diagonal"})", false},
      {R"({"guid":")" + folder + R"(","icon":"github"})", true},
      {R"({"guid":")" + b + R"(","url":"https://b2.test/"})", true},
      {R"({"guid":")" + b + R"("})", true},
  };
  // The icon is refused on the bookmark and accepted on the folder, so that rule depends on the
  // row's type. The last case names a row and no field to change, which counts as success.
  for (const auto& u : updates) {
    SCOPED_TRACE(u.payload);
    const base::DictValue reply = Call("agentSpace.bookmarks.update", u.payload);
    EXPECT_EQ(reply.FindBool("ok"), u.ok) << Json(reply);
    // Checked for the failed updates as well: the reply names the row's Space whether or not a
    // field was refused.
    EXPECT_EQ(Str(reply, "spaceId"), space_);
  }
  EXPECT_EQ(Row(a).title, "A2") << "the title before the refused icon was dropped";
  EXPECT_EQ(Row(folder).title, "Docs2") << "the title beside the refused layout was dropped";
  EXPECT_EQ(Row(folder).icon, "github");
  EXPECT_EQ(Row(b).url, "https://b2.test/");

  // Moves: into a folder at a place, and back to the root without parentGuid.
  EXPECT_EQ(Call("agentSpace.bookmarks.move",
                 R"({"guid":")" + b + R"(","parentGuid":")" + folder + R"(","index":0})")
                .FindBool("ok"),
            true);
  EXPECT_EQ(Row(b).parent, folder);
  // Docs already held A and Sub, so index 0 shows that the place given is used and the row is not
  // simply added at the end.
  EXPECT_EQ(Row(b).index, 0);
  // With neither parent nor index the row leaves its folder and lands behind the last root entry,
  // so A, by now titled A2, comes after Page in the final list.
  EXPECT_EQ(Call("agentSpace.bookmarks.move", R"({"guid":")" + a + R"("})").FindBool("ok"),
            true);
  EXPECT_EQ(Row(a).parent, SpaceRoot(space_)) << "no parentGuid: the Space's root";

  // Removal: a bookmark, then a folder with what is inside it.
  const base::DictValue removed = Call("agentSpace.bookmarks.remove", R"({"guid":")" + c + R"("})");
  EXPECT_EQ(removed.FindBool("ok"), true) << Json(removed);
  EXPECT_EQ(Str(removed, "spaceId"), space_);
  EXPECT_FALSE(Row(c).found);
  EXPECT_EQ(Call("agentSpace.bookmarks.remove", R"({"guid":")" + empty + R"("})").FindBool("ok"),
            true);
  EXPECT_FALSE(Row(empty).found);

  // What the store holds now is what the window's sidebar shows.
  shell_->InvalidateModel();
  ASSERT_TRUE(ixo_test::WaitForPostedMessages());
  const std::vector<std::string> shown = SidebarGuids();
  EXPECT_TRUE(Has(shown, folder)) << "the folder is not in the sidebar";
  EXPECT_TRUE(Has(shown, a));
  EXPECT_FALSE(Has(shown, c)) << "a removed bookmark is still shown";
  EXPECT_FALSE(Has(shown, empty));
  // Before the removals the root held C, Docs2, Empty, Page and A2. C and Empty are gone, and B
  // now sits inside Docs2, which leaves these three.
  EXPECT_EQ(Titles(Call("agentSpace.bookmarks.list", "{}").FindList("bookmarks")),
            "Docs2/Page/A2/");
  Screenshot(L"verbs-bookmarks-sidebar.png");
}

// A real agent: the user-space setting first, then its calls on the user's
// rows, a folder's removal that needs the destructive class, and a task the
// client made in-process that is not the agent's.
TEST_F(VerbsRowsTest, AnAgentsBookmarkCallsPassTheAccessCheckInOrder) {
  ASSERT_NO_FATAL_FAILURE(Start());
  coordinator().preferences().SetCdpAgentAccessEnabled(true);
  // The client's task has to exist before the agent names one that is not its own; the not_owner
  // answer below is meant for a task that is there but belongs to someone else.
  ASSERT_NE(ixo_test::StartClientTask(coordinator()), nullptr);

  // Both rows are made in-process before the user-space setting is switched on, which shows that
  // these calls do not depend on it. They give the agent something real to be kept from.
  const std::string folder =
      Str(Call("agentSpace.bookmarks.addFolder", R"({"title":"Kept"})"), "guid");
  const std::string doomed = Str(
      Call("agentSpace.bookmarks.add", R"({"url":"https://doomed.test/","title":"D"})"), "guid");
  ASSERT_TRUE(Row(folder).found);
  ASSERT_TRUE(Row(doomed).found);

  // Off: the user's rows are out of reach, also through the agent's own
  // task with the user's Space beside it.
  const std::string user_space = R"("spaceId":")" + space_ + R"(")";
  // The first call gives the agent a task of its own. The next two name no task and so aim at the
  // user's rows; the last two name the task together with the user's Space, which must not widen
  // the task's reach and therefore gets a different code.
  base::DictValue off = AgentCalls(
      R"([{"type":"agentSpace.create","payload":{"taskId":"own","profileId":"Default"}},)"
      R"({"type":"agentSpace.bookmarks.list"},)"
      R"({"type":"agentSpace.bookmarks.add","payload":{"url":"https://off.test/"}},)"
      R"({"type":"agentSpace.bookmarks.list","payload":{"taskId":"own",)" + user_space + R"(}},)"
      R"({"type":"agentSpace.bookmarks.add","payload":{"taskId":"own",)" + user_space +
      R"(,"url":"https://off.test/"}}])");
  const base::ListValue* off_replies = off.FindList("replies");
  ASSERT_TRUE(off_replies && off_replies->size() == 5) << Json(off);
  const char* const off_codes[] = {"(none)", "user_space_operations_disabled",
                                   "user_space_operations_disabled", "scope_not_allowed",
                                   "scope_not_allowed"};
  // The first expected value, "(none)", means the reply has no error code at all: creating its own
  // task is allowed while the setting is off.
  for (size_t i = 0; i < off_replies->size(); ++i) {
    EXPECT_EQ(Str((*off_replies)[i].GetDict(), "error.code"), off_codes[i]) << Json(off);
  }
  // An error code alone would not show that nothing leaked, so the whole output is searched for
  // the folder's title, quotes included.
  EXPECT_EQ(Json(off).find("\"Kept\""), std::string::npos) << "the agent read the user's rows";

  coordinator().preferences().SetAgentUserSpaceOperationsEnabled(true);
  const std::string shell = std::to_string(ShellId());
  // The order matters in two places. The list runs before the bookmark is removed, so it still
  // shows it, and the folder is renamed after its removal was refused, which works because the row
  // is still there.
  base::DictValue on = AgentCalls(
      R"([{"type":"agentSpace.bookmarks.add","payload":{"url":"https://agent.test/","title":"Ag","parentGuid":")" +
      folder + R"("}},)"
      R"({"type":"agentSpace.bookmarks.list","payload":{"windowId":)" + shell + R"(}},)"
      R"({"type":"agentSpace.bookmarks.remove","payload":{"guid":")" + doomed + R"("}},)"
      R"({"type":"agentSpace.bookmarks.remove","payload":{"guid":")" + folder + R"("}},)"
      R"({"type":"agentSpace.bookmarks.list","payload":{"taskId":"rig-task"}},)"
      R"({"type":"agentSpace.bookmarks.update","payload":{"guid":")" + folder +
      R"(","title":"Renamed"}}])");
  SCOPED_TRACE(Json(on));
  const base::ListValue* replies = on.FindList("replies");
  ASSERT_TRUE(replies && replies->size() == 6);
  const auto reply = [&](size_t i) -> const base::DictValue& { return (*replies)[i].GetDict(); };
  EXPECT_EQ(reply(0).FindBool("ok"), true);
  // The guid in the agent's reply is looked up in the database, so the check covers the stored row
  // and its parent and not just the answer.
  const DbRow added = Row(Str(reply(0), "result.guid"));
  EXPECT_EQ(added.url, "https://agent.test/");
  EXPECT_EQ(added.parent, folder);
  EXPECT_EQ(reply(1).FindBool("ok"), true);
  // The flat rows of the root: the agent's new bookmark went into Kept and is not listed, and D is
  // still there because its removal is the next call.
  EXPECT_EQ(Titles(reply(1).FindListByDottedPath("result.bookmarks")), "Kept/D/");
  EXPECT_EQ(reply(2).FindBool("ok"), true) << "a plain bookmark needs only userSpaceWrite";
  EXPECT_FALSE(Row(doomed).found);
  // The setting opens writing to the user's rows but not this removal. The refusal belongs to
  // removing a folder and not to the row itself, as the rename of the same folder in the last call
  // goes through.
  EXPECT_EQ(Str(reply(3), "error.code"), "test_rig_only") << "a folder needs destructive";
  EXPECT_TRUE(Row(folder).found) << "the refused removal took the folder";
  // The user-space setting does not help here: a task made by the client stays closed to the agent
  // even while the user's own rows are open to it.
  EXPECT_EQ(Str(reply(4), "error.code"), "not_owner");
  EXPECT_EQ(reply(5).FindBool("ok"), true);
  EXPECT_EQ(Row(folder).title, "Renamed");
}

}  // namespace
}  // namespace ixo_client
