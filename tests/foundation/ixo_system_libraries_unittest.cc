#include "ixo_system_libraries.h"

#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "gtest/gtest.h"

namespace ixo_client {
namespace {

// The check the client library runs at load for the libraries it binds at
// first call: the first one without a file is named, so the load stops as a
// missing import stopped it.
TEST(IxoSystemLibrariesTest, TheFirstLibraryWithoutAFileIsNamed) {
  ixo_test::TempDir dir;
  ixo_test::WriteFileBytes(dir.Child(L"a.dll"), "x");
  ixo_test::WriteFileBytes(dir.Child(L"c.dll"), "x");
  // A folder of the library's name is no library.
  ASSERT_TRUE(CreateDirectoryW(dir.Child(L"d.dll").c_str(), nullptr));
  struct Case {
    std::vector<const wchar_t*> names;
    const wchar_t* missing;
  };
  const Case cases[] = {
      {{L"a.dll", L"c.dll"}, L""},
      {{L"a.dll", L"b.dll", L"c.dll"}, L"b.dll"},
      {{L"b.dll", L"e.dll"}, L"b.dll"},
      {{L"a.dll", L"d.dll"}, L"d.dll"},
      {{}, L""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FirstMissingLibrary(dir.path(), c.names.data(), c.names.size()), c.missing)
        << (c.names.empty() ? L"" : c.names.back());
  }
}

}  // namespace
}  // namespace ixo_client
