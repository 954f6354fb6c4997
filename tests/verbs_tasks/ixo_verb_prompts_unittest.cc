// Verbs whose effect asks the person (a name, a choice): a menu click runs
// its prompt inside the call, the other verbs answer at once and the prompt
// comes after; either way it shows over the window it belongs to, and what
// the person answers there takes effect. Driven through the
// coordinator's own dispatcher over the stand-in engine, with real typing
// into the prompt; screenshots land beside the test program.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "common/ixo_late_prompt.h"
#include "common/ixo_state_waits.h"
#include "control_peers/ixo_control_peers_test_util.h"
#include "import/ixo_import_disk.h"
#include "ixo_i18n.h"
#include "ixo_text_conversion.h"
#include "verbs_windows/ixo_verbs_windows_fixture.h"

namespace ixo_client {
namespace {

std::string JsonList(const std::vector<std::string>& texts) {
  base::ListValue list;
  for (const std::string& text : texts) list.Append(text);
  return WriteJsonToString(base::Value(std::move(list)), kJsonDepthLimit).value_or("[]");
}

class VerbPromptsTest : public VerbsWindowsTest {};

// The application menu's New Profile item asks for the name. Clicked by the
// verb, the item runs in the call: the prompt shows over the window, and the
// click is answered once the name typed into it has made the profile.
TEST_F(VerbPromptsTest, AMenuItemThatAsksANameAnswersTheClickOnceItsPromptIsAnswered) {
  OpenShell();
  const VerbReply listed = Call("agentSpace.menu.list", R"({"windowId":)" + Id() + "}");
  ASSERT_TRUE(listed.ok) << listed.text;
  const base::ListValue* menus = listed.data.FindList("menus");
  ASSERT_NE(menus, nullptr);
  std::vector<std::string> path;
  const base::DictValue* item = ixo_test::FindMenuItem(*menus, 1069, &path);
  ASSERT_NE(item, nullptr) << "no New Profile item";
  ASSERT_NE(item->FindBool("enabled"), false);

  LatePrompt prompt(L"verb-prompt-new-profile.png", 0, L"Fieldnotes");
  const VerbReply clicked = Call("agentSpace.menu.click",
                                 R"({"windowId":)" + Id() + R"(,"path":)" + JsonList(path) + "}");
  EXPECT_TRUE(clicked.ok) << clicked.text;
  // The call ran the prompt's loop: it was shown and gone before the reply.
  ASSERT_NE(prompt.shown(), nullptr) << "the click came back before any prompt";
  EXPECT_FALSE(IsWindow(prompt.shown()));

  EXPECT_TRUE(PumpUntil(
      [&] {
        return prompt.typed() &&
               Call("agentSpace.listProfiles").text.find("\"Fieldnotes\"") != std::string::npos;
      },
      25000))
      << Call("agentSpace.listProfiles").text;
  EXPECT_EQ(prompt.owner(), shell_->window_handle());
  EXPECT_EQ(prompt.title(), I18nString("settings.profiles.createDialog.title"));
  EXPECT_TRUE(prompt.pictured());
}

// "Migrate from Arc" on a computer without Arc tells the person so: the
// rig's open answers without a window at once, and the notice comes after it
// and is answered there.
TEST_F(VerbPromptsTest, AMigrationWithNothingToMigrateAnswersTheOpenAtOnceAndTheNoticeFollows) {
  const std::wstring base = LocalAppData();
  ASSERT_FALSE(base.empty());
  RemoveImportSources(base);
  OpenShell();
  co().account().ContinueAsGuest(false);
  ASSERT_TRUE(PumpUntil([&] { return co().access_mode() != 0; }));
  SetForegroundWindow(shell_->window_handle());
  Sync();

  LatePrompt notice(L"verb-prompt-nothing-to-migrate.png", 8000, L"");
  const ULONGLONG before = GetTickCount64();
  const VerbReply opened = Call("agentSpace.migration.open");
  EXPECT_LT(GetTickCount64() - before, 4000u) << "the open waited on the notice";
  EXPECT_TRUE(opened.ok) << opened.text;
  EXPECT_EQ(opened.data.FindBool("open"), false) << opened.text;

  EXPECT_TRUE(PumpUntil([&] { return notice.typed() && !IsWindow(notice.shown()); }, 25000))
      << "no notice followed, or Enter did not answer it";
  ASSERT_NE(notice.shown(), nullptr);
  EXPECT_EQ(notice.owner(), shell_->window_handle());
  EXPECT_EQ(notice.title(), I18nString("app.browserMigration.title"));
  EXPECT_TRUE(notice.pictured());
  EXPECT_EQ(Call("agentSpace.migration.status").data.FindBool("open"), false);
}

}  // namespace
}  // namespace ixo_client
