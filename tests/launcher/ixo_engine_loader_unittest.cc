// The engine loader as the stand-in engine saw it: which module, which
// current directory, the clock readings, the sandbox flags and exit codes.
#include <gtest/gtest.h>

#include <cstring>

#include "ixo_launcher_harness.h"

namespace ixo_launcher_test {
namespace {

// The key must be in the engine's record: for an absent one Engine returns "<missing>", on which
// std::stoll throws, so the callers assert engine_ran() first.
int64_t Ticks(const LaunchResult& run, const char* key) {
  return std::stoll(run.Engine(key));
}

TEST(IxoEngineLoaderTest, FrameworkEngineIsLoadedWithFrameworkAsCurrentDirectory) {
  InstallTree tree(Layout::kFramework);
  // A second engine beside the exe must not be taken over the framework one.
  tree.AddStub(L"ixo_stub_engine_no_entry.dll", L"chrome.dll");
  tree.AddStub(L"ixo_stub_client_abi19.dll", L"ixo_client.dll");
  LaunchResult run = tree.Run(L"");
  ASSERT_TRUE(run.engine_ran()) << run.stderr_text;
  EXPECT_EQ(run.exit_code, 0u);
  EXPECT_EQ(run.Engine("entry"), "ChromeMain");
  EXPECT_TRUE(EqualsIgnoringCase(Wide(run.Engine("module")), tree.Path(L"framework\\chrome.dll")));
  // Run starts the process in the tree's tmp folder, so a match here means that the start-up
  // changed the directory itself.
  EXPECT_TRUE(EqualsIgnoringCase(Wide(run.Engine("cwd")), tree.Path(L"framework")))
      << run.Engine("cwd");
}

TEST(IxoEngineLoaderTest, FlatEngineIsLoadedWithExeDirectoryAsCurrentDirectory) {
  InstallTree tree(Layout::kFlat);
  tree.AddStub(L"ixo_stub_client_abi19.dll", L"ixo_client.dll");
  // The empty string is the browser, which is started without a --type switch.
  for (const wchar_t* type : {L"", L"--type=renderer"}) {
    SCOPED_TRACE(Utf8(type));
    LaunchResult run = tree.Run(type);
    ASSERT_TRUE(run.engine_ran()) << run.stderr_text;
    EXPECT_TRUE(EqualsIgnoringCase(Wide(run.Engine("module")), tree.Path(L"chrome.dll")));
    EXPECT_TRUE(EqualsIgnoringCase(Wide(run.Engine("cwd")), tree.root())) << run.Engine("cwd");
  }
}

// This tree gets no ixo_client.dll. The child must still reach ChromeMain in the framework engine,
// even with a module version on its command line.
TEST(IxoEngineLoaderTest, RendererWithoutChildModuleRunsChromeMain) {
  InstallTree tree;
  LaunchResult run = tree.Run(L"--type=renderer --child-module-version=1.2.3.4");
  ASSERT_TRUE(run.engine_ran()) << run.stderr_text;
  EXPECT_EQ(run.Engine("entry"), "ChromeMain");
  EXPECT_TRUE(EqualsIgnoringCase(Wide(run.Engine("module")), tree.Path(L"framework\\chrome.dll")));
}

struct PreReadCase {
  const char* name;
  std::wstring arguments;
  // When false, both pre-read readings must be zero.
  bool pre_read;
};

TEST(IxoEngineLoaderTest, PreReadIsSkippedOnlyInChildrenAskingForIt) {
  const PreReadCase cases[] = {
      {"browser", L"", true},
      {"browser ignores the switch", L"--no-pre-read-main-dll", true},
      {"renderer", L"--type=renderer", true},
      {"renderer with the switch", L"--type=renderer --no-pre-read-main-dll", false},
      {"utility with the switch", L"--type=utility --no-pre-read-main-dll", false},
  };
  InstallTree tree;
  tree.AddStub(L"ixo_stub_client_abi19.dll", L"ixo_client.dll");
  for (const PreReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    LaunchResult run = tree.Run(c.arguments);
    ASSERT_TRUE(run.engine_ran()) << run.stderr_text;
    const int64_t entry = Ticks(run, "entry_ticks");
    const int64_t begin = Ticks(run, "preread_begin");
    const int64_t end = Ticks(run, "preread_end");
    EXPECT_GT(entry, 0);
    if (c.pre_read) {
      // The readings must be in the order entry, begin, end. Equal values pass, since two steps
      // can fall on the same clock reading.
      EXPECT_GE(begin, entry);
      EXPECT_GE(end, begin);
    } else {
      // A skipped pre-read is recorded as zero and not left out; an absent key would make Ticks
      // throw.
      EXPECT_EQ(begin, 0);
      EXPECT_EQ(end, 0);
    }
  }
}

TEST(IxoEngineLoaderTest, ExtensionPointMitigationFollowsChromeElf) {
  InstallTree tree;
  tree.AddStub(L"ixo_stub_client_abi19.dll", L"ixo_client.dll");
  for (bool disable : {false, true}) {
    // An empty value makes BuildEnvironment leave the variable out altogether, even if the test
    // process has it set, so the first pass runs without it.
    tree.SetEnv(L"IXO_STANDIN_EXTENSION_POINT_DISABLE", disable ? L"1" : L"");
    for (const wchar_t* type : {L"", L"--type=renderer"}) {
      SCOPED_TRACE(std::string(disable ? "set " : "unset ") + Utf8(type));
      LaunchResult run = tree.Run(type);
      ASSERT_TRUE(run.engine_ran()) << run.stderr_text;
      // The flags are compared as text and as a whole, so a further flag beside the expected one
      // fails the test too.
      EXPECT_EQ(run.Engine("mitigations"), disable ? "4096" : "0");
    }
  }
}

TEST(IxoEngineLoaderTest, EngineResultIsExitCodeAndUtilityIsTerminated) {
  InstallTree tree;
  tree.AddStub(L"ixo_stub_client_abi19.dll", L"ixo_client.dll");
  // 42 differs both from the 0 of a plain run and from the 7 that a failed engine load gives, so
  // it can only pass if the engine's own result is handed on.
  tree.SetEnv(L"IXO_STANDIN_EXIT_CODE", L"42");
  for (const wchar_t* type : {L"", L"--type=renderer", L"--type=utility"}) {
    SCOPED_TRACE(Utf8(type));
    LaunchResult run = tree.Run(type);
    ASSERT_TRUE(run.engine_ran()) << run.stderr_text;
    EXPECT_EQ(run.exit_code, 42u);
    // A normal exit detaches the engine library; termination does not.
    const bool utility = std::wstring(type) == L"--type=utility";
    // "<missing>" is what Engine returns for a key without a record, so for the utility process
    // this checks that the engine wrote no detach line.
    EXPECT_EQ(run.Engine("detached"), utility ? "<missing>" : "1");
  }
}

TEST(IxoEngineLoaderTest, EngineWithoutEntryPointGivesExitCode7) {
  for (const wchar_t* type : {L"", L"--type=renderer"}) {
    SCOPED_TRACE(Utf8(type));
    InstallTree tree;
    tree.AddStub(L"ixo_stub_client_abi19.dll", L"ixo_client.dll");
    // The copy overwrites the working engine that the tree's constructor put there.
    tree.AddStub(L"ixo_stub_engine_no_entry.dll", L"framework\\chrome.dll");
    LaunchResult run = tree.Run(type);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 7u);
    // The failure goes to the log alone; a message box would have been recorded here by Run.
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_EQ(LogLineOrigin(run.stderr_text, "Cannot find entry point ChromeMain in "),
              std::string("ERROR:") + kStartupSource);
    EXPECT_NE(run.stderr_text.find("Cannot find entry point ChromeMain in " +
                                   Utf8(tree.Path(L"framework\\chrome.dll"))),
              std::string::npos)
        << run.stderr_text;
  }
}

TEST(IxoEngineLoaderTest, EngineThatCannotBeLoadedGivesExitCode7NamingItsPath) {
  struct Case {
    const char* name;
    std::wstring arguments;
    bool remove_engine;  // else the engine file is not a library
    // Relative to the tree. With no engine in either place the log names the one beside the exe,
    // not the framework one.
    std::wstring expected_path;
    const char* expected_error;  // the system error the line carries
  };
  // 0xC1 is the Windows error for a file that is not a valid executable image, 0x7E the one for a
  // module that was not found.
  const Case cases[] = {
      {"browser, broken engine", L"", false, L"framework\\chrome.dll", "(0xC1)"},
      {"renderer, broken engine", L"--type=renderer", false, L"framework\\chrome.dll", "(0xC1)"},
      {"renderer, no engine anywhere", L"--type=renderer", true, L"chrome.dll", "(0x7E)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages the engine file, so each one starts from a fresh tree.
    InstallTree tree;
    tree.AddStub(L"ixo_stub_client_abi19.dll", L"ixo_client.dll");
    if (c.remove_engine) {
      tree.Remove(L"framework\\chrome.dll");
    } else {
      tree.WriteText(L"framework\\chrome.dll", "not a library");
    }
    LaunchResult run = tree.Run(c.arguments);
    ASSERT_FALSE(run.timed_out);
    EXPECT_EQ(run.exit_code, 7u);
    EXPECT_FALSE(run.engine_ran());
    const std::string line = "Failed to load Chrome DLL from " + Utf8(tree.Path(c.expected_path));
    const size_t at = run.stderr_text.find(line);
    EXPECT_NE(at, std::string::npos) << run.stderr_text;
    // The search goes on one character after the first hit, so a second copy of the message
    // anywhere later in the log fails.
    EXPECT_EQ(run.stderr_text.find(line, at + 1), std::string::npos) << "logged once";
    EXPECT_EQ(LogLineOrigin(run.stderr_text, line), std::string("ERROR:") + kStartupSource);
    const size_t end = run.stderr_text.find('\n', at);
    // The error must be the last thing on the line: for "(0xC1)" these are the six characters
    // before the line break.
    EXPECT_EQ(run.stderr_text.substr(0, end).substr(end - std::strlen(c.expected_error)),
              c.expected_error)
        << run.stderr_text;
  }
}

}  // namespace
}  // namespace ixo_launcher_test
