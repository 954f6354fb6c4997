// The agent skill installer on the real file system of a scratch profile and
// program folder: where links go, what it asks before replacing a real
// folder, and what a link that cannot be made leaves behind.
#include "ixo_agent_skill_installer.h"

#include <gtest/gtest.h>

#include <shlobj.h>

#include "common/ixo_test_util.h"
#include "ixo_i18n.h"

namespace ixo_client {
namespace {

class IxoAgentSkillInstallerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    profile_ = dir_.Child(L"profile");
    program_ = dir_.Child(L"program");
    CreateDirectoryW(profile_.c_str(), nullptr);
    CreateDirectoryW(program_.c_str(), nullptr);
    SetSkillDirsForTesting(profile_, program_);
  }
  void TearDown() override { SetSkillDirsForTesting(L"", L""); }

  void ShipSkill() {
    CreateDirectoryW((program_ + L"\\resources").c_str(), nullptr);
    CreateDirectoryW(SkillResourceDir().c_str(), nullptr);
    ixo_test::WriteFileBytes(SkillResourceDir() + L"\\SKILL.md", "# skill\n");
  }

  static const IxoSkillTarget& Target(const std::string& id) {
    for (const IxoSkillTarget& t : SkillTargets()) {
      if (t.id == id) return t;
    }
    static IxoSkillTarget none;
    ADD_FAILURE() << id;
    return none;
  }

  static bool Exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  ixo_test::TempDir dir_;
  std::wstring profile_;
  std::wstring program_;
};

TEST_F(IxoAgentSkillInstallerTest, LinksGoIntoEachAgentsSkillsFolder) {
  EXPECT_EQ(SkillLinkPath(Target("claude")), profile_ + L"\\.claude\\skills\\ixo-browser");
  EXPECT_EQ(SkillLinkPath(Target("pi")), profile_ + L"\\.pi\\agent\\skills\\ixo-browser");
  EXPECT_EQ(SkillLinkPath(Target("opencode")),
            profile_ + L"\\.config\\opencode\\skills\\ixo-browser");
  EXPECT_EQ(SkillLinkPath(Target("grokbot")), SkillLinkPath(Target("agents")));
  EXPECT_EQ(SkillDisplayPath(Target("codex")), L"~\\.codex\\skills");
  EXPECT_EQ(SkillResourceDir(), program_ + L"\\resources\\ixo-browser-skill");
  EXPECT_EQ(Target("codex").markId, "openai");
  EXPECT_EQ(Target("agents").markId, "generic");
  EXPECT_EQ(SkillTargets().front().id, "claude");
  EXPECT_EQ(SkillTargets().back().id, "agents");
}

TEST_F(IxoAgentSkillInstallerTest, WithoutTheShippedFolderEveryInstallFailsAndNoneIsInstalled) {
  for (const IxoSkillTarget& target : SkillTargets()) {
    const SkillInstallResult result = InstallSkill(target, [](const std::wstring&) {
      ADD_FAILURE() << "nothing to confirm";
      return true;
    });
    EXPECT_EQ(result.status, 2) << target.id;
    EXPECT_EQ(result.message, I18nString("settings.developer.skillInstall.missingResourcesError"));
    EXPECT_FALSE(Exists(SkillLinkPath(target)));
  }
  EXPECT_TRUE(InstalledSkillTargets().empty());
}

TEST_F(IxoAgentSkillInstallerTest, ARealFolderOfTheLinksNameIsReplacedOnlyAfterTheUserAgrees) {
  ShipSkill();
  const std::wstring link = SkillLinkPath(Target("cursor"));
  ASSERT_EQ(SHCreateDirectoryExW(nullptr, link.c_str(), nullptr), ERROR_SUCCESS);
  ixo_test::WriteFileBytes(link + L"\\mine.txt", "the user's own file");
  std::vector<std::wstring> asked;
  const SkillInstallResult kept = InstallSkill(Target("cursor"), [&](const std::wstring& path) {
    asked.push_back(path);
    return false;
  });
  EXPECT_EQ(kept.status, 1);
  EXPECT_TRUE(kept.message.empty());
  EXPECT_EQ(asked, std::vector<std::wstring>{link});
  EXPECT_EQ(ixo_test::ReadIfThere(link + L"\\mine.txt"), "the user's own file");
  EXPECT_TRUE(InstalledSkillTargets().empty());
}

TEST_F(IxoAgentSkillInstallerTest, AJunctionLinksTheShippedFolderOrFailsWithoutLeavingAFolder) {
  ShipSkill();
  const std::wstring link = SkillLinkPath(Target("claude"));
  const SkillInstallResult result =
      InstallSkill(Target("claude"), [](const std::wstring&) { return false; });
  // The skills folder is made whatever happens to the link.
  EXPECT_TRUE(Exists(profile_ + L"\\.claude\\skills"));
  if (result.status == 0) {
    EXPECT_EQ(ResolveFinalPath(link), ResolveFinalPath(SkillResourceDir()));
    EXPECT_EQ(ixo_test::ReadIfThere(link + L"\\SKILL.md"), "# skill\n");
    EXPECT_EQ(InstalledSkillTargets(), std::set<std::string>{"claude"});
    // Again over its own link: replaced without asking.
    EXPECT_EQ(InstallSkill(Target("claude"), nullptr).status, 0);
    // The shipped folder stays when the link goes.
    unsigned long error = 0;
    EXPECT_TRUE(RemovePath(link, &error));
    EXPECT_TRUE(Exists(SkillResourceDir() + L"\\SKILL.md"));
  } else {
    // A file system without mount points (Wine's): a failure naming the link.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.message.find(L"Could not link the skill into " + link + L": "), 0u)
        << std::string(result.message.begin(), result.message.end());
    EXPECT_FALSE(Exists(link));
    EXPECT_TRUE(InstalledSkillTargets().empty());
  }
}

TEST_F(IxoAgentSkillInstallerTest, RemovingAPathTakesFoldersFilesAndNothing) {
  const std::wstring folder = dir_.Child(L"folder");
  ASSERT_EQ(SHCreateDirectoryExW(nullptr, (folder + L"\\deeper").c_str(), nullptr), ERROR_SUCCESS);
  ixo_test::WriteFileBytes(folder + L"\\deeper\\a.txt", "a");
  const std::wstring file = dir_.Child(L"read-only.txt");
  ixo_test::WriteFileBytes(file, "r");
  SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
  unsigned long error = 1;
  for (const std::wstring& path : {folder, file, dir_.Child(L"missing")}) {
    EXPECT_TRUE(RemovePath(path, &error));
    EXPECT_EQ(error, 0u);
    EXPECT_FALSE(Exists(path));
  }
}

TEST(IxoAgentSkillErrorTextTest, SystemMessagesAreTrimmedAndUnknownCodesNumbered) {
  const std::wstring denied = Win32ErrorText(ERROR_ACCESS_DENIED);
  ASSERT_FALSE(denied.empty());
  EXPECT_NE(denied.back(), L'\n');
  EXPECT_NE(denied.back(), L'\r');
  EXPECT_NE(denied.front(), L' ');
  EXPECT_EQ(Win32ErrorText(0x2FFFFFFF), L"error 805306367");
}

}  // namespace
}  // namespace ixo_client
