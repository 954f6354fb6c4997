// The user-data directory that Ixo.exe hands to the client, driven through
// the switch, registry values and environment of a child process.
#include <gtest/gtest.h>

#include <functional>
#include <span>

#include "ixo_launcher_harness.h"

namespace ixo_launcher_test {
namespace {

// Checks which user-data directory the launcher chooses by placing values in the registry, the
// environment and the command line, then reading back the path the stub client recorded when it
// was initialised. Tables of ChainCase go through ExpectEachResolved, which clears, arranges, runs
// and compares row by row; other tests call ResolvedFor themselves. The registry keys are the real
// ones of the user and the machine, not part of the temporary tree, so the fixture clears them
// before and after each test. Setting the machine values needs write access to HKEY_LOCAL_MACHINE,
// and two runs at the same time would disturb each other.
struct RegistrySlot {
  HKEY root;
  const wchar_t* subkey;
  REGSAM view;
};

const RegistrySlot kMachinePolicy = {HKEY_LOCAL_MACHINE, L"SOFTWARE\\Policies\\Ixo", 0};
const RegistrySlot kUserPolicy = {HKEY_CURRENT_USER, L"SOFTWARE\\Policies\\Ixo", 0};
const RegistrySlot kUserProduct32 = {HKEY_CURRENT_USER, L"Software\\Ixo", KEY_WOW64_32KEY};
const RegistrySlot kMachineProduct32 = {HKEY_LOCAL_MACHINE, L"Software\\Ixo", KEY_WOW64_32KEY};
// The same subkey as kMachineProduct32, but on 64-bit Windows a separate key. It is there to show
// that a value in this view has no effect.
const RegistrySlot kMachineProduct64 = {HKEY_LOCAL_MACHINE, L"Software\\Ixo", KEY_WOW64_64KEY};
// SetUp and TearDown clear just the slots in this list. A slot left out of it would carry its
// value into the next case.
const RegistrySlot kAllSlots[] = {kMachinePolicy, kUserPolicy, kUserProduct32, kMachineProduct32,
                                  kMachineProduct64};

// Creates the key if it does not exist. A failed ASSERT, for example when access is denied, fails
// the test but returns only from this function. Pass REG_EXPAND_SZ for a value with %variables% in
// it.
void SetValue(const RegistrySlot& slot, const std::wstring& value, DWORD type = REG_SZ) {
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(slot.root, slot.subkey, 0, nullptr, 0, KEY_SET_VALUE | slot.view,
                            nullptr, &key, nullptr),
            ERROR_SUCCESS);
  // The size is in bytes and includes the terminating null: a path of 10 characters gives (10 + 1)
  // * 2 = 22.
  EXPECT_EQ(RegSetValueExW(key, L"UserDataDir", 0, type,
                           reinterpret_cast<const BYTE*>(value.c_str()),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))),
            ERROR_SUCCESS);
  RegCloseKey(key);
}

// An absent key or value is the normal case, so neither is reported as a failure. Only the value
// is removed; the key stays.
void DeleteValue(const RegistrySlot& slot) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(slot.root, slot.subkey, 0, KEY_SET_VALUE | slot.view, &key) == ERROR_SUCCESS) {
    RegDeleteValueW(key, L"UserDataDir");
    RegCloseKey(key);
  }
}

void ExpectSamePath(const std::wstring& actual, const std::wstring& expected) {
  EXPECT_TRUE(EqualsIgnoringCase(actual, expected))
      << "actual " << Utf8(actual) << "\nexpected " << Utf8(expected);
}

// `arrange` is a function and not a plain string because its paths depend on the tree, which is
// created anew for each row.
struct ChainCase {
  const char* name;
  // Sets registry values and environment; answers the arguments.
  std::function<std::wstring(InstallTree&)> arrange;
  // The expected directory, relative to the tree.
  std::wstring expected;
};

class IxoUserDataDirTest : public testing::Test {
 protected:
  // ExpectEachResolved calls this again for every row, so it has to stay repeatable within one
  // test.
  void SetUp() override {
    for (const RegistrySlot& slot : kAllSlots) DeleteValue(slot);
  }
  void TearDown() override {
    for (const RegistrySlot& slot : kAllSlots) DeleteValue(slot);
  }

  // The directory the client was handed, or "(null)".
  std::wstring ResolvedFor(InstallTree& tree, const std::wstring& arguments) {
    tree.AddStub(L"ixo_stub_client_abi19.dll", L"ixo_client.dll");
    LaunchResult run = tree.Run(arguments);
    // These are EXPECTs because ASSERT cannot be used in a function that returns a value. After a
    // failure the text returned may be "<missing>", which then fails the caller's path comparison
    // as well.
    EXPECT_FALSE(run.timed_out);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_TRUE(run.engine_ran()) << run.stderr_text;
    return Wide(run.Client("init"));
  }

  // Each case in a fresh tree with a clean registry.
  void ExpectEachResolved(std::span<const ChainCase> cases) {
    for (const ChainCase& c : cases) {
      SCOPED_TRACE(c.name);
      // The test framework calls SetUp once per test, not per row. Without this call a policy
      // value from one row would win over the sources set in the next.
      SetUp();
      InstallTree tree;
      std::wstring arguments = c.arrange(tree);
      std::wstring resolved = ResolvedFor(tree, arguments);
      ExpectSamePath(resolved, tree.Path(c.expected));
      // Nothing in the test creates the expected directory, so it exists only if the start-up made
      // it.
      DWORD attributes = GetFileAttributesW(resolved.c_str());
      EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES &&
                  (attributes & FILE_ATTRIBUTE_DIRECTORY))
          << "the directory is created";
    }
  }
};

TEST_F(IxoUserDataDirTest, EachSourceWinsOverTheOnesAfterIt) {
  const ChainCase cases[] = {
      {"switch over machine policy",
       [](InstallTree& t) {
         SetValue(kMachinePolicy, t.Path(L"policy-m"));
         return L"\"--user-data-dir=" + t.Path(L"from-switch") + L"\"";
       },
       L"from-switch"},
      {"machine policy over user policy",
       [](InstallTree& t) {
         SetValue(kMachinePolicy, t.Path(L"policy-m"));
         SetValue(kUserPolicy, t.Path(L"policy-u"));
         return std::wstring();
       },
       L"policy-m"},
      {"user policy over product value",
       [](InstallTree& t) {
         SetValue(kUserPolicy, t.Path(L"policy-u"));
         SetValue(kUserProduct32, t.Path(L"product-u"));
         return std::wstring();
       },
       L"policy-u"},
      {"user product value over machine product value",
       [](InstallTree& t) {
         SetValue(kUserProduct32, t.Path(L"product-u"));
         SetValue(kMachineProduct32, t.Path(L"product-m"));
         return std::wstring();
       },
       L"product-u"},
      {"machine product value in the 32-bit view",
       [](InstallTree& t) {
         SetValue(kMachineProduct32, t.Path(L"product-m"));
         return std::wstring();
       },
       L"product-m"},
      {"product value in the 64-bit view only is not read",
       [](InstallTree& t) {
         SetValue(kMachineProduct64, t.Path(L"product-64"));
         return std::wstring();
       },
       L"localappdata\\Ixo\\User Data"},
      {"policy path variables are expanded",
       [](InstallTree& t) {
         // The variable is set only for the launcher's run, so the expansion has to happen in that
         // process.
         t.SetEnv(L"IXO_TEST_POLICY_BASE", t.root());
         SetValue(kMachinePolicy, L"%IXO_TEST_POLICY_BASE%\\expanded", REG_EXPAND_SZ);
         return std::wstring();
       },
       L"expanded"},
      {"product value over headless",
       [](InstallTree& t) {
         SetValue(kUserProduct32, t.Path(L"product-u"));
         return std::wstring(L"--headless");
       },
       L"product-u"},
      {"default under LOCALAPPDATA", [](InstallTree&) { return std::wstring(); },
       L"localappdata\\Ixo\\User Data"},
      {"default carries the install suffix",
       [](InstallTree& t) {
         // The suffix brings its own leading space: "Ixo" and " Beta" give "Ixo Beta".
         t.SetEnv(L"IXO_STANDIN_INSTALL_SUFFIX", L" Beta");
         return std::wstring();
       },
       L"localappdata\\Ixo Beta\\User Data"},
      {"trailing separators removed, parents created",
       [](InstallTree& t) { return L"\"--user-data-dir=" + t.Path(L"a\\b\\c") + L"\\/\\\\\""; },
       L"a\\b\\c"},
      {"a relative switch is taken from the executable's directory",
       [](InstallTree&) { return std::wstring(L"--user-data-dir=relative\\dir"); },
       L"relative\\dir"},
      {"a path naming a file falls back to the default",
       [](InstallTree& t) {
         t.WriteText(L"plain-file", "x");
         return L"\"--user-data-dir=" + t.Path(L"plain-file") + L"\"";
       },
       L"localappdata\\Ixo\\User Data"},
      {"a path that cannot be created falls back to the default",
       [](InstallTree& t) {
         t.WriteText(L"plain-file", "x");
         // A file stands where a parent directory would be needed, so creation fails. No other
         // source is set, which leaves the default.
         SetValue(kMachinePolicy, t.Path(L"plain-file\\below"));
         return std::wstring();
       },
       L"localappdata\\Ixo\\User Data"},
  };
  ExpectEachResolved(cases);
}

// Arguments `before`, then the switch with `prefix` naming `relative` in the
// tree, quoted.
std::function<std::wstring(InstallTree&)> SwitchAfter(std::wstring before, std::wstring prefix,
                                                      std::wstring relative) {
  return [=](InstallTree& t) {
    return before + L"\"" + prefix + L"user-data-dir=" + t.Path(relative) + L"\"";
  };
}

TEST_F(IxoUserDataDirTest, SwitchIsReadAnywhereBeforeTerminatorWithEveryPrefix) {
  const ChainCase cases[] = {
      {"after a plain argument", SwitchAfter(L"https://a.example/ ", L"--", L"after-url"),
       L"after-url"},
      {"slash prefix after a plain argument, value with a space",
       SwitchAfter(L"https://a.example/ ", L"/", L"slash dir"), L"slash dir"},
      {"single-dash prefix", SwitchAfter(L"", L"-", L"dash"), L"dash"},
      {"over a policy value when given after a plain argument",
       [](InstallTree& t) {
         // This row also has to set a registry value, so it calls the function from SwitchAfter at
         // once instead of storing it.
         SetValue(kMachinePolicy, t.Path(L"policy-m"));
         return SwitchAfter(L"https://a.example/ ", L"/", L"from-switch")(t);
       },
       L"from-switch"},
      {"after a bare double dash it is an argument",
       SwitchAfter(L"https://a.example/ -- ", L"--", L"after-terminator"),
       L"localappdata\\Ixo\\User Data"},
  };
  ExpectEachResolved(cases);
}

TEST_F(IxoUserDataDirTest, HeadlessGetsNewDirectoryInTemporaryFolder) {
  // Both runs share one tree, so a difference between the two paths can only come from the
  // launcher.
  InstallTree tree;
  std::wstring first = ResolvedFor(tree, L"--headless");
  std::wstring second = ResolvedFor(tree, L"--headless");
  // The separator at the end keeps a sibling such as tmp2 from passing as the temporary folder.
  const std::wstring temp = tree.Path(L"tmp\\");
  ASSERT_GT(first.size(), temp.size());
  EXPECT_TRUE(EqualsIgnoringCase(first.substr(0, temp.size()), temp)) << Utf8(first);
  EXPECT_NE(first.find(L"Headless"), std::wstring::npos) << Utf8(first);
  EXPECT_NE(first.find(L"Ixo"), std::wstring::npos) << Utf8(first);
  EXPECT_FALSE(EqualsIgnoringCase(first, second)) << "every headless run gets its own directory";
  EXPECT_TRUE(ixo_test::FileExists(first));
}

// "D:" alone names the drive's current directory, which the start makes the
// executable's: a drive's root must stay the root.
TEST_F(IxoUserDataDirTest, DriveRootKeepsItsSeparator) {
  InstallTree tree;
  const std::wstring drive = tree.root().substr(0, 2);
  // A root given as a network path has no drive letter, and the rest of the test would make no
  // sense for it.
  ASSERT_EQ(drive[1], L':') << Utf8(tree.root());
  for (const wchar_t* tail : {L"\\", L"/", L"\\\\/"}) {
    SCOPED_TRACE(Utf8(tail));
    // Cutting every trailing separator, as is right for other paths, would turn D:\\/ into D: and
    // so name a different directory. One backslash has to remain.
    const std::wstring resolved = ResolvedFor(tree, L"--user-data-dir=" + drive + tail);
    ExpectSamePath(resolved, drive + L"\\");
  }
}

// The default would lie below an ordinary file, so it cannot be created, and nothing comes after
// it in the chain. The start must still go on: ResolvedFor also expects no message box and a
// running engine.
TEST_F(IxoUserDataDirTest, ClientGetsNullWhenNotEvenDefaultCanBeCreated) {
  InstallTree tree;
  tree.WriteText(L"plain-file", "x");
  tree.SetEnv(L"LOCALAPPDATA", tree.Path(L"plain-file"));
  EXPECT_EQ(ResolvedFor(tree, L""), L"(null)");
}

}  // namespace
}  // namespace ixo_launcher_test
