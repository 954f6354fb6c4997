// The feedback form, shortcut and emoji verbs over the coordinator's own
// neighbours: the real feedback window opened for a shell window's page,
// filled and sent; a shortcut rebound in the stored shortcuts and pressed as
// a person would; the emoji catalogue walked as the file holds it; and what a
// real agent may and may not call of these.
#include <atomic>
#include <filesystem>
#include <set>

#include <shlobj.h>

#include "common/ixo_state_waits.h"
#include "common/ixo_when_window_shows.h"
#include "ixo_account_storage.h"
#include "ixo_emoji.h"
#include "ixo_feedback_outbox.h"
#include "ixo_preferences.h"
#include "ixo_text_conversion.h"
#include "verbs_rows/ixo_verbs_rows_test_util.h"

namespace ixo_client {
namespace {

// A path as a JSON string's contents.
std::string JsonPath(const std::wstring& path) {
  // Only backslashes need doubling, because a Windows path cannot contain a quote or a control
  // character. `C:\a.txt` becomes `C:\\a.txt`. Going byte by byte is fine for UTF-8, as no byte of
  // a multi-byte character equals a backslash.
  std::string out;
  for (char c : WideToUtf8(path)) {
    if (c == '\\') out += '\\';
    out += c;
  }
  return out;
}

std::string Lower(std::string text) {
  // tolower has undefined behaviour for a negative char, so each byte goes through unsigned char
  // first.
  for (char& c : text) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
  return text;
}

std::string StoredKeys(const IxoPreferences& preferences, const std::string& name) {
  // Reads the live preferences object directly, without a verb, so it can confirm what a refused
  // agent call left behind. A missing row gives "(no row)", which differs from a row whose
  // shortcut text is empty.
  for (const IxoShortcutRow& row : preferences.ShortcutRows()) {
    if (row.command_name == name) return row.shortcut_text;
  }
  return "(no row)";
}

TEST_F(VerbsRowsTest, FeedbackVerbsOpenFillAndSendTheRealForm) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // The form is cloned because `status` owns it and dies when the lambda returns. Without a form
  // the result is an empty dictionary, so a later Str() yields "(none)" and the expectation fails
  // readably instead of crashing.
  const auto FormState = [this](VerbsRowsTest&) {
    base::DictValue status = Call("agentSpace.feedback.status", "{}");
    const base::DictValue* form = status.FindDict("form");
    return form ? form->Clone() : base::DictValue();
  };
  // The payload is well formed, so the only thing left to refuse is that no form is open yet. This
  // has to run before the first successful open below.
  const base::DictValue closed = Call("agentSpace.feedback.form", R"({"description":"x"})");
  EXPECT_EQ(Str(closed, "error"), "not_open") << Json(closed);
  EXPECT_EQ(Str(Call("agentSpace.feedback.open", R"({"windowId":987654})"), "error"),
            "window_not_open");

  // `windowId` is the shell table's key as found by ShellId(), not the HWND.
  const base::DictValue opened =
      Call("agentSpace.feedback.open", R"({"windowId":)" + std::to_string(ShellId()) + "}");
  ASSERT_EQ(opened.FindBool("ok"), true) << Json(opened);
  const HWND form = coordinator().services().feedback_window().Handle();
  ASSERT_NE(form, nullptr);
  // The handle travels as a JSON number, so both sides are compared as doubles after the pointer
  // is turned into an integer.
  EXPECT_EQ(opened.FindDouble("hwnd").value_or(0),
            static_cast<double>(reinterpret_cast<intptr_t>(form)));
  base::DictValue state = FormState(*this);
  EXPECT_EQ(state.FindBool("open"), true) << Json(state);
  // OpenWindow() opened the window on this address with the title "Page"; nothing has been typed
  // into the form yet.
  EXPECT_EQ(Str(state, "url"), "https://page.test/") << "the window's page was not taken";
  EXPECT_EQ(Str(state, "title"), "Page");

  // Filled field by field; an attachment by its path.
  const std::wstring note = ixo_test::ExeDir() + L"\\verbs-feedback-note.txt";
  ixo_test::WriteFileBytes(note, "what happened, step by step\n");
  // This fragment starts with a comma and closes the object, which is why the payload literal it
  // is appended to below has no closing brace.
  const std::string paths = R"(,"attachFiles":[")" + JsonPath(note) + R"("]})";
  const base::DictValue filled = Call(
      "agentSpace.feedback.form",
      R"({"description":"The sidebar forgot my folder","url":"https://other.test/x")" + paths);
  ASSERT_EQ(filled.FindBool("ok"), true) << Json(filled);
  state = FormState(*this);
  EXPECT_EQ(Str(state, "description"), "The sidebar forgot my folder");
  EXPECT_EQ(Str(state, "url"), "https://other.test/x");
  // `attached` points into `state`, so it must not be used after `state` is assigned again further
  // down.
  const base::ListValue* attached = state.FindList("attachments");
  ASSERT_TRUE(attached && attached->size() == 1) << Json(state);
  // The call passed a full path, while the form reports just the file name.
  EXPECT_EQ(Str((*attached)[0].GetDict(), "filename"), "verbs-feedback-note.txt");
  // The capture copies pixels from the screen, so the form has to have painted first or the
  // picture could show stale content.
  ASSERT_TRUE(ixo_test::WaitForPainted(form));
  RECT area{};
  GetWindowRect(form, &area);
  EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr,
                                          ixo_test::ExeDir() + L"\\verbs-feedback-form.png"));

  // A description longer than the field holds is cut to the field's limit,
  // as a paste would be, and at once.
  const ULONGLONG before = GetTickCount64();
  const base::DictValue huge = Call("agentSpace.feedback.form",
                                    R"({"description":")" + std::string(300'000, 'g') + R"("})");
  EXPECT_LT(GetTickCount64() - before, 5000u);
  // The printed reply is cut to 300 characters so that a failure cannot flood the log with the
  // long description.
  ASSERT_EQ(huge.FindBool("ok"), true) << Json(huge).substr(0, 300);
  // Of the 300,000 characters sent, exactly the first 4096 stay, and the call still counts as a
  // success.
  EXPECT_EQ(Str(FormState(*this), "description"), std::string(4096, 'g'));

  // Sending: a blank description is refused after the other fields landed;
  // without an account nothing can go.
  const base::DictValue blank = Call(
      "agentSpace.feedback.form", R"({"description":" \n\t \r\n","url":"https://third.test/","send":true})");
  // Inside the raw string the \n, \t and \r are JSON escapes, so the verb receives real white
  // space. A description made up only of white space counts as empty.
  EXPECT_EQ(Str(blank, "error"), "empty_description") << Json(blank);
  EXPECT_EQ(Str(FormState(*this), "url"), "https://third.test/");
  // Real words get past the blank check, so the missing account is what stops this send. The words
  // stay in the form and are what the later send without a description delivers.
  const base::DictValue nobody =
      Call("agentSpace.feedback.form", R"({"description":"Real words","send":true})");
  EXPECT_EQ(Str(nobody, "error"), "no_account") << Json(nobody);
  EXPECT_EQ(FormState(*this).FindBool("sent"), false);

  const base::DictValue substitute = Call(
      "agentSpace.feedback.setAccount", R"({"userId":"rig-user","email":"rig@example.test"})");
  ASSERT_EQ(substitute.FindBool("ok"), true) << Json(substitute);
  // The two flags differ on purpose: the verb's own answer still says nobody is signed in, while
  // the form, already open, takes up the substitute identity without being reopened.
  EXPECT_EQ(substitute.FindBool("signedIn"), false);
  EXPECT_EQ(FormState(*this).FindBool("signedIn"), true)
      << "the open form does not offer the substitute identity";
  // No description is given here; the send uses "Real words" and the other fields left in the form
  // by the earlier calls.
  const base::DictValue sent = Call("agentSpace.feedback.form", R"({"send":true})");
  EXPECT_EQ(sent.FindBool("ok"), true) << Json(sent);
  state = FormState(*this);
  // The status may be read while the send is still under way or after it has finished, so either
  // flag is accepted.
  EXPECT_TRUE(state.FindBool("sent").value_or(false) ||
              state.FindBool("submitting").value_or(false))
      << Json(state);
  const base::DictValue refused = Call("agentSpace.feedback.form", R"({"attachFiles":5})");
  EXPECT_EQ(Str(refused, "message"), "field `attachFiles` must be a list");
}

// A send the outbox refuses answers the verb at once; the person is told in
// a prompt shown after it, and what was typed stays.
TEST_F(VerbsRowsTest, ARefusedSendAnswersAtOnceAndThePromptFollows) {
  ASSERT_NO_FATAL_FAILURE(Start());
  ASSERT_EQ(Call("agentSpace.feedback.open", R"({"windowId":)" + std::to_string(ShellId()) + "}")
                .FindBool("ok"),
            true);
  ASSERT_EQ(Call("agentSpace.feedback.setAccount",
                 R"({"userId":"rig-user","email":"rig@example.test"})")
                .FindBool("ok"),
            true);
  // A file where the account's outbox folder belongs: no job can be stored.
  auto* outboxes = dynamic_cast<IxoFeedbackOutbox*>(&coordinator().services().feedback_outbox());
  // AccountOutboxDirectory() is called on the concrete outbox class, hence the cast from the
  // service's type; a different implementation would stop the test here.
  ASSERT_NE(outboxes, nullptr);
  const std::wstring outbox = outboxes->AccountOutboxDirectory("rig-user");
  // This must hold before the path is used, since the next steps delete whatever is at that path
  // and cut it at its last backslash.
  ASSERT_FALSE(outbox.empty());
  std::error_code ignored;
  // The folder may not exist yet, so the error code is ignored. Anything already there has to go,
  // or the file below could not take its name.
  std::filesystem::remove_all(outbox, ignored);
  // Only the parent is created: for `X\Y` that is `X`, leaving `Y` free for the file. The result
  // is ignored because the parent may already exist.
  SHCreateDirectoryExW(nullptr, outbox.substr(0, outbox.find_last_of(L'\\')).c_str(), nullptr);
  ixo_test::WriteFileBytes(outbox, "not a folder");

  // The prompt is answered only once the send has returned (or long after),
  // so a send that waits on it shows.
  std::atomic<bool> returned{false};
  // The callback holds a reference to `returned`, which is therefore declared before `prompt` and
  // outlives it.
  WhenWindowShows prompt(L"IxoPrompt", std::wstring(), [&returned](HWND window) {
    // The deadline means that a send which does wait on the prompt is released in the end and
    // fails the timing check, rather than hanging the test.
    const ULONGLONG until = GetTickCount64() + ixo_test::kStateWaitMs;
    while (!returned && GetTickCount64() < until) Sleep(20);
    // Posting returns at once, whereas SendMessage would block here until the window's thread had
    // handled the close.
    PostMessageW(window, WM_CLOSE, 0, 0);
  });
  const ULONGLONG before = GetTickCount64();
  const base::DictValue sent =
      Call("agentSpace.feedback.form", R"({"description":"Kept words","send":true})");
  // Set straight after the call and before any expectation, since the callback is holding the
  // prompt open until it sees this.
  returned = true;
  EXPECT_LT(GetTickCount64() - before, 4000u) << "the send waited on the prompt";
  // The verb answers ok although the outbox cannot store the job; the failure shows only in the
  // prompt and in the form's `sent` flag.
  EXPECT_EQ(sent.FindBool("ok"), true) << Json(sent);
  // The prompt comes after the verb has returned, so messages have to be pumped for it to appear.
  ASSERT_TRUE(ixo_test::PumpMessagesUntil([&] { return prompt.shown(); }, 15000));
  const base::DictValue status = Call("agentSpace.feedback.status", "{}");
  const base::DictValue* form = status.FindDict("form");
  ASSERT_NE(form, nullptr) << Json(status);
  EXPECT_EQ(Str(*form, "description"), "Kept words");
  EXPECT_EQ(form->FindBool("sent"), false);
  // Frees the name again, since no outbox folder can be created while a file holds it.
  DeleteFileW(outbox.c_str());
}

TEST_F(VerbsRowsTest, ShortcutRebindIsStoredAndTheNewChordOpensATab) {
  ASSERT_NO_FATAL_FAILURE(Start());
  // The row is cloned because callers often pass a temporary reply that is gone after the
  // statement. An unknown name gives an empty dictionary, which Str() reads as "(none)".
  const auto row_of = [](const base::DictValue& answer, const std::string& name) {
    const base::ListValue* rows = answer.FindList("rows");
    if (rows) {
      for (const base::Value& r : *rows) {
        if (Str(r.GetDict(), "name") == name) return r.GetDict().Clone();
      }
    }
    return base::DictValue();
  };
  const base::DictValue listed = Call("agentSpace.shortcuts.list", "{}");
  const base::DictValue new_tab = row_of(listed, "newTab");
  EXPECT_EQ(Str(new_tab, "keys"), "Ctrl+T") << Json(listed);
  EXPECT_EQ(Str(new_tab, "group"), "File");
  EXPECT_EQ(new_tab.FindBool("customized"), false);

  // 89 is the virtual-key code of Y, the same as the letter's ASCII value. Each entry spoils one
  // thing: the name is missing or unknown, the key is out of range, or a field has the wrong type.
  // Where `message` is null, only the error code is checked.
  const struct {
    std::string payload;
    const char* message;  // nullptr: no validation sentence
  } refused[] = {
      {R"({"vk":89})", "missing required field `name`"},
      {R"({"name":"noSuchCommand","vk":89})", nullptr},
      {R"({"name":"newTab","vk":255})", nullptr},
      {R"({"name":"newTab","vk":-1})", nullptr},
      {R"({"name":"newTab","vk":"Y"})", "field `vk` must be an integer"},
      {R"({"name":"newTab","vk":89,"ctrl":"yes"})", "field `ctrl` must be a boolean"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.payload);
    const base::DictValue reply = Call("agentSpace.shortcuts.rebind", r.payload);
    EXPECT_EQ(reply.FindBool("ok"), false) << Json(reply);
    EXPECT_EQ(Str(reply, "error"), "invalid_payload");
    if (r.message) {
      EXPECT_EQ(Str(reply, "message"), r.message);
    }
  }
  // One look after the whole table is enough, as any refused entry that had taken effect would
  // show in this row.
  EXPECT_EQ(Str(row_of(Call("agentSpace.shortcuts.list", "{}"), "newTab"), "keys"), "Ctrl+T")
      << "a refused rebind changed the row";

  // Ctrl+Shift+Y opens tabs now, and the stored shortcuts say so.
  const base::DictValue rebound =
      Call("agentSpace.shortcuts.rebind", R"({"name":"newTab","vk":89,"ctrl":true,"shift":true})");
  ASSERT_EQ(rebound.FindBool("ok"), true) << Json(rebound);
  // The rebind's reply carries the full row list, so it is read just like the answer of the list
  // verb.
  EXPECT_EQ(Str(row_of(rebound, "newTab"), "keys"), "Ctrl+Shift+Y");
  EXPECT_EQ(row_of(rebound, "newTab").FindBool("customized"), true);
  {
    // The account's own shortcut file, as the next start reads it.
    std::string account_dir = coordinator().local_store().directory();
    // The local store's directory lies one level below the account's, so the last component is cut
    // off: `A\B` becomes `A`. The path must contain a backslash, or rfind would return npos, which
    // is no usable length.
    account_dir.resize(account_dir.rfind('\\'));
    // Fresh storage and preferences objects are loaded from disk, so a rebind that had changed
    // only the coordinator's memory would fail here.
    IxoAccountStorage storage;
    storage.Load(Utf8ToWide(account_dir));
    IxoPreferences stored(nullptr);
    stored.LoadAccountScoped(&storage);
    // Without this flag a file lacking the row would pass, because the expectations in the loop
    // would never run.
    bool seen = false;
    for (const IxoShortcutRow& row : stored.ShortcutRows()) {
      if (row.command_name != "newTab") continue;
      seen = true;
      EXPECT_EQ(row.shortcut_text, "Ctrl+Shift+Y") << "the rebind was not stored";
      EXPECT_TRUE(row.customised);
    }
    EXPECT_TRUE(seen);
  }
  // The ids come from the engine rather than from the window's drawing, and comparing whole sets
  // notices a tab opened as well as one closed.
  const auto tab_ids = [&] {
    std::set<ixo_framework::TabId> ids;
    for (const auto& tab : built_->engine().FindWindow(window_)->tabs) ids.insert(tab.id);
    return ids;
  };
  // Simulated key presses go to the foreground window, so the shell has to be in front before any
  // chord is sent.
  SetForegroundWindow(shell_->window_handle());
  EXPECT_TRUE(ixo_test::WaitForForeground(shell_->window_handle()));
  const std::set<ixo_framework::TabId> before = tab_ids();
  // The old chord is pressed with the helper that waits, because finding no new tab proves nothing
  // until the key has been handled. The new chord needs no such wait: the loop below pumps until
  // the tab appears.
  ASSERT_TRUE(ixo_test::SendInputAndWait(L"key ctrl+t"));
  EXPECT_EQ(tab_ids(), before) << "the old chord still opens a tab";
  ASSERT_TRUE(ixo_test::RunXdotool(L"key ctrl+shift+y"));
  EXPECT_TRUE(ixo_test::PumpMessagesUntil([&] { return tab_ids() != before; }, 4000))
      << "the new chord opened no tab";

  // Restoring ignores the key; vk 0 unbinds without modifiers.
  const base::DictValue restored =
      Call("agentSpace.shortcuts.rebind", R"({"name":"newTab","restore":true,"vk":999})");
  EXPECT_EQ(restored.FindBool("ok"), true) << Json(restored);
  EXPECT_EQ(Str(row_of(restored, "newTab"), "keys"), "Ctrl+T");
  // Going back to "Ctrl+T" by restoring clears the customised mark, so it is not the same as
  // rebinding to the default keys.
  EXPECT_EQ(row_of(restored, "newTab").FindBool("customized"), false);
  const base::DictValue unbound =
      Call("agentSpace.shortcuts.rebind", R"({"name":"reload","vk":0,"ctrl":true})");
  EXPECT_EQ(unbound.FindBool("ok"), true);
  // Unbinding counts as a customisation too. The text shown for an unbound row is left open below;
  // it just must not be the old chord.
  EXPECT_EQ(row_of(unbound, "reload").FindBool("customized"), true);
  EXPECT_NE(Str(row_of(unbound, "reload"), "keys"), "Ctrl+R");
}

// The emoji verbs against the catalogue file as a plain JSON reader sees it,
// then the same verbs and the rig's own ones from a real agent.
TEST_F(VerbsRowsTest, EmojiVerbsWalkTheCatalogueAndAgentsReachOnlyTheirs) {
  ASSERT_NO_FATAL_FAILURE(Start());
  const std::string bytes =
      ixo_test::ReadFileBytes(ixo_test::ExeDir() + L"\\resources\\emoji-catalog.json");
  std::optional<base::DictValue> file = ParseJsonDict(bytes, 0, kJsonDepthLimit);
  ASSERT_TRUE(file);
  const base::ListValue* file_groups = file->FindList("groups");
  // At least two groups are needed, since later steps count across the border between the first
  // and the second.
  ASSERT_TRUE(file_groups && file_groups->size() >= 2);
  // Every item of the file in order, as "group|id|text|name".
  std::vector<std::string> items;
  std::vector<std::string> groups;
  for (const base::Value& g : *file_groups) {
    const std::string name = Str(g.GetDict(), "name");
    const base::ListValue* list = g.GetDict().FindList("items");
    // Each group becomes "name=count", the same form the verb's answer is put into below, so that
    // one comparison covers names, counts and order.
    groups.push_back(name + "=" + std::to_string(list ? list->size() : 0));
    for (const base::Value& i : *list) {
      items.push_back(name + "|" + Str(i.GetDict(), "id") + "|" + Str(i.GetDict(), "text") + "|" +
                      Str(i.GetDict(), "name"));
    }
  }
  // The caller supplies the group label, since it is not read from the reply's items. A reply
  // without a list gives the single entry "(no list)", so it cannot pass for an empty result.
  const auto listed = [&](const base::DictValue& reply, const std::string& group) {
    std::vector<std::string> out;
    const base::ListValue* list = reply.FindList("emoji");
    if (!list) return std::vector<std::string>{"(no list)"};
    for (const base::Value& i : *list) {
      out.push_back(group + "|" + Str(i.GetDict(), "id") + "|" + Str(i.GetDict(), "text") + "|" +
                    Str(i.GetDict(), "name"));
    }
    return out;
  };
  std::vector<std::string> answered_groups;
  const base::DictValue group_reply = Call("agentSpace.emoji.groups", "{}");
  for (const base::Value& g : *group_reply.FindList("groups")) {
    // A missing count becomes -1, which no real list size can equal.
    answered_groups.push_back(Str(g.GetDict(), "name") + "=" +
                              std::to_string(g.GetDict().FindInt("count").value_or(-1)));
  }
  EXPECT_EQ(answered_groups, groups);

  const std::string first = Str((*file_groups)[0].GetDict(), "name");
  const std::string second = Str((*file_groups)[1].GetDict(), "name");
  const size_t first_size = (*file_groups)[0].GetDict().FindList("items")->size();
  // The default answer holds 64 items. With more than that in the first group, all of them come
  // from it, and labelling them with its name is right.
  ASSERT_GT(first_size, 64u);
  // Group names are compared exactly; a limit runs across groups.
  std::vector<std::string> default_64(items.begin(), items.begin() + 64);
  for (std::string& s : default_64) s = first + s.substr(s.find('|'));
  EXPECT_EQ(listed(Call("agentSpace.emoji.list", "{}"), first), default_64);
  // Asking for one item more than the first group holds forces the list over the border. With 100
  // items in that group the limit is 101, and the last answer is items[100].
  const base::DictValue across = Call("agentSpace.emoji.list",
                                      R"({"limit":)" + std::to_string(first_size + 1) + "}");
  const std::vector<std::string> across_items = listed(across, "?");
  ASSERT_EQ(across_items.size(), first_size + 1);
  // The last one is the second group's first item.
  EXPECT_EQ(second + across_items.back().substr(1), items[first_size]);
  const base::DictValue three =
      Call("agentSpace.emoji.list", R"({"group":")" + second + R"(","limit":3})");
  // The second group starts at items[first_size], so its first three are the next three entries;
  // the group must hold at least that many.
  EXPECT_EQ(listed(three, second),
            std::vector<std::string>(items.begin() + first_size, items.begin() + first_size + 3));
  for (const std::string& payload :
       {std::string(R"({"limit":0})"), std::string(R"({"limit":-4})"),
        R"({"group":")" + Lower(second) + R"("})", std::string(R"({"group":"Nope"})")}) {
    SCOPED_TRACE(payload);
    const base::DictValue reply = Call("agentSpace.emoji.list", payload);
    // A limit of zero or less and a group name that matches nothing are valid questions with an
    // empty answer, not errors. The lower-cased name tests case only if the real one contains a
    // capital.
    ASSERT_EQ(reply.FindBool("ok"), true) << Json(reply);
    EXPECT_TRUE(reply.FindList("emoji")->empty());
  }
  EXPECT_EQ(Str(Call("agentSpace.emoji.list", R"({"limit":"3"})"), "message"),
            "field `limit` must be a number");

  // Agents are let in first while user-space operations stay off, so the refusals below come from
  // the individual verbs' rules and not from a closed door.
  coordinator().preferences().SetCdpAgentAccessEnabled(true);
  base::DictValue out = AgentCalls(
      R"([{"type":"agentSpace.emoji.groups"},)"
      R"({"type":"agentSpace.shortcuts.list"},)"
      R"({"type":"agentSpace.shortcuts.rebind","payload":{"name":"newTab","vk":89}},)"
      R"({"type":"agentSpace.feedback.setAccount","payload":{"userId":"a","email":"a@b.test"}},)"
      R"({"type":"agentSpace.feedback.form","payload":{"description":"x"}}])");
  SCOPED_TRACE(Json(out));
  const base::ListValue* replies = out.FindList("replies");
  ASSERT_TRUE(replies && replies->size() == 5);
  // Through the relay the error is a nested object with a `code`, unlike the in-process replies,
  // where `error` is itself the code. The replies stand in the order of the calls.
  const auto code = [&](size_t i) { return Str((*replies)[i].GetDict(), "error.code"); };
  EXPECT_EQ(code(0), "user_space_operations_disabled");
  EXPECT_EQ(code(1), "test_rig_only");
  EXPECT_EQ(code(2), "test_rig_only");
  EXPECT_EQ(code(3), "test_rig_only");
  EXPECT_EQ(code(4), "capability_required");
  // The agent's rebind would have put plain Y on this command; the unchanged row shows that it was
  // stopped before it acted.
  EXPECT_EQ(StoredKeys(coordinator().preferences(), "newTab"), "Ctrl+T");

  // This setting is the one thing changed before the emoji verb is tried again, so it accounts for
  // the different answer.
  coordinator().preferences().SetAgentUserSpaceOperationsEnabled(true);
  base::DictValue on = AgentCalls(
      R"([{"type":"agentSpace.emoji.list","payload":{"group":")" + second + R"(","limit":3}}])");
  // The pointer refers into `on`, which therefore has to stay alive and unchanged for the checks
  // below.
  const base::DictValue* reply = on.FindList("replies") ? (*on.FindList("replies"))[0].GetIfDict()
                                                        : nullptr;
  ASSERT_NE(reply, nullptr) << Json(on);
  EXPECT_EQ(reply->FindBool("ok"), true) << Json(on);
  const base::DictValue* result = reply->FindDict("result");
  ASSERT_NE(result, nullptr);
  // An agent's answer sits under `result`; apart from that it must match the in-process answer to
  // the same question.
  EXPECT_EQ(listed(*result, second), listed(three, second));
}

}  // namespace
}  // namespace ixo_client
