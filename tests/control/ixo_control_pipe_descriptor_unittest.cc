// The security descriptors of the control pipe and the pointer file, read
// back entry by entry: who is granted what, and the pipe's integrity label.
// Wine does not enforce them, so their text is what can be checked here.
#include <gtest/gtest.h>

#include "ixo_windows.h"

#include <sddl.h>

#include <vector>

#include "ixo_control_server.h"

namespace ixo_client {
namespace {

struct Entry {
  BYTE type;
  ACCESS_MASK mask;
  WELL_KNOWN_SID_TYPE sid;
};

bool SidIs(PSID sid, WELL_KNOWN_SID_TYPE type) {
  BYTE buffer[SECURITY_MAX_SID_SIZE];
  DWORD size = sizeof(buffer);
  return CreateWellKnownSid(type, nullptr, buffer, &size) && EqualSid(sid, buffer);
}

void ExpectAcl(PACL acl, const std::vector<Entry>& want) {
  ASSERT_TRUE(acl);
  ACL_SIZE_INFORMATION info{};
  ASSERT_TRUE(GetAclInformation(acl, &info, sizeof(info), AclSizeInformation));
  ASSERT_EQ(info.AceCount, want.size());
  for (DWORD i = 0; i < info.AceCount; ++i) {
    SCOPED_TRACE(i);
    void* ace = nullptr;
    ASSERT_TRUE(GetAce(acl, i, &ace));
    const auto* header = static_cast<ACE_HEADER*>(ace);
    EXPECT_EQ(header->AceType, want[i].type);
    // Allowed and label entries share the layout: header, mask, SID.
    const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(ace);
    EXPECT_EQ(allowed->Mask, want[i].mask);
    EXPECT_TRUE(SidIs(const_cast<DWORD*>(&allowed->SidStart), want[i].sid));
  }
}

TEST(IxoControlPipeDescriptorTest, EntriesGrantOnlySystemAdministratorsAndTheOwner) {
  const struct {
    const wchar_t* sddl;
    std::vector<Entry> dacl;
    std::vector<Entry> sacl;
  } cases[] = {
      {kControlPipeSddl,
       {{ACCESS_ALLOWED_ACE_TYPE, GENERIC_ALL, WinLocalSystemSid},
        {ACCESS_ALLOWED_ACE_TYPE, GENERIC_ALL, WinBuiltinAdministratorsSid},
        {ACCESS_ALLOWED_ACE_TYPE, GENERIC_ALL, WinCreatorOwnerRightsSid}},
       // Medium integrity, no write up: lower-integrity processes cannot connect.
       {{SYSTEM_MANDATORY_LABEL_ACE_TYPE, SYSTEM_MANDATORY_LABEL_NO_WRITE_UP,
         WinMediumLabelSid}}},
      {kControlPointerFileSddl,
       {{ACCESS_ALLOWED_ACE_TYPE, GENERIC_ALL, WinLocalSystemSid},
        {ACCESS_ALLOWED_ACE_TYPE, GENERIC_ALL, WinCreatorOwnerRightsSid}},
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<const void*>(c.sddl));
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(c.sddl, SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted));
    EXPECT_TRUE(present);
    ExpectAcl(dacl, c.dacl);
    PACL sacl = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorSacl(descriptor, &present, &sacl, &defaulted));
    EXPECT_EQ(present != FALSE, !c.sacl.empty());
    if (!c.sacl.empty()) ExpectAcl(sacl, c.sacl);
    LocalFree(descriptor);
  }
}

}  // namespace
}  // namespace ixo_client
