#include "ixo_account_storage.h"

#include <gtest/gtest.h>

#include <set>

#include "common/ixo_test_util.h"

namespace ixo_client {
namespace {

TEST(AccountDirectoryTest, IdsKeepTheirNameWithRefusedCharactersReplaced) {
  const struct {
    std::string id;
    std::string component;
  } cases[] = {
      {"", "default-account-id"},
      {"default-account-id", "default-account-id"},
      {"5f1c-ab_9.x", "5f1c-ab_9.x"},
      {"auth0|5f1c", "auth0_5f1c"},
      {"User", "User"},
      {"name.", "name_"},
      {"name..", "name._"},
      {" ", "_"},
      {"a. ", "a._"},
      {"\xC3\xA9", "\xC3\xA9"},
      {"a\"*/:<>?\\|b", "a_________b"},
      {std::string("x\x01\x1F", 3), "x__"},
      {"..\\..\\evil", ".._.._evil"},
  };
  for (const auto& c : cases) EXPECT_EQ(SanitizePathComponent(c.id), c.component) << c.id;
}

TEST(AccountDirectoryTest, NoIdLeavesTheUsersDirectory) {
  for (const std::string id : {"..", ".", "../x", "..\\..", "a/../../b", "C:\\evil"}) {
    const std::wstring dir = AccountDirectoryPath(L"U", id);
    const std::wstring name = dir.substr(std::wstring(L"U\\Ixo\\users\\").size());
    EXPECT_EQ(name.find_first_of(L"\\/:"), std::wstring::npos) << id;
    EXPECT_NE(name, L"..") << id;
    EXPECT_NE(name, L".") << id;
  }
}

TEST(AccountDirectoryTest, ActiveAccountIsTheSubjectUnlessGuestModeHoldsTheDataBeforeOnboardingEnds) {
  const struct {
    uint8_t session;
    std::string subject;
    int phase;
    bool guest;
    std::string active;
  } cases[] = {
      {1, "alice", 3, true, "default-account-id"},
      {1, "alice", 6, true, "alice"},
      {1, "alice", 0, false, "alice"},
      {0, "alice", 9, false, "default-account-id"},
      {2, "", 9, false, "default-account-id"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ActiveAccountId(c.session, c.subject, c.phase, c.guest), c.active)
        << int{c.session} << c.subject << c.phase << c.guest;
  }
}

// The names stored directories already carry: a subject's vertical bar is "_".
TEST(AccountDirectoryTest, SubjectsGetTheDirectoriesEarlierRunsMade) {
  ixo_test::TempDir base;
  const struct {
    std::string id;
    std::wstring name;
  } cases[] = {{"auth0|a", L"auth0_a"}, {"google-oauth2|123", L"google-oauth2_123"},
               {"default-account-id", L"default-account-id"}};
  for (const auto& c : cases) {
    const std::wstring dir = EnsureAccountDirectory(base.path(), c.id);
    ASSERT_EQ(dir, base.path() + L"\\Ixo\\users\\" + c.name) << c.id;
    ixo_test::WriteFileBytes(dir + L"\\defaults\\owner", c.id);
    EXPECT_EQ(ixo_test::ReadFileBytes(base.path() + L"\\Ixo\\users\\" + c.name +
                                      L"\\defaults\\owner"),
              c.id);
  }
}

}  // namespace
}  // namespace ixo_client
