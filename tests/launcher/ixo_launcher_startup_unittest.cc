// Ixo.exe's start-up in the browser process and its children, run as a
// child process in temporary installation trees.
#include <gtest/gtest.h>

#include "ixo_launcher_harness.h"

namespace ixo_launcher_test {
namespace {

const std::wstring kMissingHead = L"Ixo cannot start because a file it needs is missing:\n\n";
// The full path of the missing file goes between head and tail. Box texts are compared whole, so a
// change of wording or blank lines in the launcher needs the same change here.
const std::wstring kMissingTail = L"\n\nPlease download and reinstall Ixo.";
// Expected for an absent client, a file that is not a library and a client without its initialise
// export alike; the box alone does not tell these cases apart.
const std::wstring kLoadFailure = L"Ixo could not load ixo_client.dll. Please reinstall Ixo.";
const std::wstring kMismatch =
    L"This Ixo client was built for a different Ixo framework. Download the framework release it "
    L"names, then rebuild.";

// One error box with only an OK button and no owner, then exit code 1 and
// no engine.
void ExpectSingleErrorBox(const LaunchResult& run, const std::wstring& text,
                          const std::wstring& caption) {
  ASSERT_FALSE(run.timed_out);
  // A failed ASSERT leaves only this helper, and the calling test goes on with its own checks. The
  // count has to be tested before run.boxes[0] is read, since an empty vector has no first
  // element.
  ASSERT_EQ(run.boxes.size(), 1u) << "one message box expected";
  const MessageBoxSeen& box = run.boxes[0];
  EXPECT_EQ(Utf8(box.text), Utf8(text));
  EXPECT_EQ(Utf8(box.caption), Utf8(caption));
  EXPECT_FALSE(box.has_owner);
  EXPECT_TRUE(box.has_icon);
  // The braces make a vector with IDOK as its one element, so a further button such as Cancel
  // fails the comparison.
  EXPECT_EQ(box.buttons, std::vector<int>{IDOK});
  EXPECT_EQ(run.exit_code, 1u);
  EXPECT_FALSE(run.engine_ran());
}

// One damaged tree and the file the launcher must name for it. Files in `remove` are deleted
// before those in `add` are written, and `expected_missing` is joined to the tree's root because
// the box shows a full path.
struct MissingFileCase {
  const char* name;
  Layout layout;
  std::vector<std::wstring> remove;
  std::vector<std::wstring> add;  // placeholder files written before the run
  std::wstring expected_missing;  // relative to the tree
};

TEST(IxoLauncherInstallCheckTest, FirstMissingEngineFileIsNamedInBoxAndLog) {
  const MissingFileCase cases[] = {
      {"framework without icudtl", Layout::kFramework, {L"framework\\icudtl.dat"}, {},
       L"framework\\icudtl.dat"},
      {"framework without two files names only the first", Layout::kFramework,
       {L"framework\\resources.pak", L"framework\\locales\\en-US.pak"}, {},
       L"framework\\resources.pak"},
      {"framework without locale", Layout::kFramework, {L"framework\\locales\\en-US.pak"}, {},
       L"framework\\locales\\en-US.pak"},
      {"framework chrome.dll present, data only beside the exe", Layout::kFramework,
       {L"framework\\icudtl.dat", L"framework\\resources.pak", L"framework\\locales\\en-US.pak"},
       {L"icudtl.dat", L"resources.pak", L"locales\\en-US.pak"}, L"framework\\icudtl.dat"},
      {"framework data without its chrome.dll tests beside the exe", Layout::kFramework,
       {L"framework\\chrome.dll"}, {}, L"chrome.dll"},
      {"flat layout without resources", Layout::kFlat, {L"resources.pak"}, {}, L"resources.pak"},
  };
  for (const MissingFileCase& c : cases) {
    SCOPED_TRACE(c.name);
    InstallTree tree(c.layout);
    // A client that other tests load successfully, so the error box can come only from the engine
    // files.
    tree.AddStub(L"ixo_stub_client_abi19.dll", L"ixo_client.dll");
    for (const std::wstring& file : c.remove) tree.Remove(file);
    for (const std::wstring& file : c.add) tree.WriteText(file, "data\n");
    LaunchResult run = tree.Run(L"");
    const std::wstring missing = tree.Path(c.expected_missing);
    ExpectSingleErrorBox(run, kMissingHead + missing + kMissingTail, L"Ixo");
    // The newline is part of the search so that the path has to end the message; a longer path
    // with the same beginning would not match.
    EXPECT_NE(run.stderr_text.find("Ixo is missing " + Utf8(missing) + "\n"), std::string::npos)
        << run.stderr_text;
    EXPECT_EQ(LogLineOrigin(run.stderr_text, "Ixo is missing "),
              std::string("ERROR:") + kStartupSource);
    // The client is loaded only after the files are found.
    EXPECT_EQ(run.Client("loaded"), "<missing>");
  }
}

// Both failures give the same box, and only the log tells them apart: Windows answers 126 when the
// module is not found and 193 when the file is not a valid executable image.
TEST(IxoLauncherClientLoadTest, MissingOrBrokenClientShowsLoadFailureBox) {
  for (bool broken : {false, true}) {
    SCOPED_TRACE(broken ? "not a library" : "no library");
    InstallTree tree;
    if (broken) tree.WriteText(L"ixo_client.dll", "this is not a library");
    LaunchResult run = tree.Run(L"");
    ExpectSingleErrorBox(run, kLoadFailure, L"Ixo");
    // The system's own error code, in decimal.
    const std::string line = std::string("Could not load ixo_client.dll, error ") +
                             (broken ? "193" : "126") + "\n";
    EXPECT_NE(run.stderr_text.find(line), std::string::npos) << run.stderr_text;
    EXPECT_EQ(LogLineOrigin(run.stderr_text, line), std::string("ERROR:") + kStartupSource);
  }
}

// The only client in this tree is in framework\, so the result has to be the same as with no
// client at all. A "loaded" record would show that the library search had reached the engine's
// directory.
TEST(IxoLauncherClientLoadTest, ClientIsLoadedFromExeDirectoryNotEngineDirectory) {
  InstallTree tree;
  // A client beside the engine must not be picked up.
  tree.AddStub(L"ixo_stub_client_abi19.dll", L"framework\\ixo_client.dll");
  LaunchResult run = tree.Run(L"");
  ExpectSingleErrorBox(run, kLoadFailure, L"Ixo");
  EXPECT_EQ(run.Client("loaded"), "<missing>");
}

// The version can be asked only once the library is in the process, so "loaded" is 1 while "init"
// must stay missing. The 18 and 20 stubs lie on both sides of the accepted abi19 stub, so neither
// an older nor a newer client passes; one without the version export gets the same mismatch box.
TEST(IxoLauncherClientLoadTest, ClientOfAnotherInterfaceVersionIsRefusedUninitialised) {
  for (const wchar_t* stub :
       {L"ixo_stub_client_abi18.dll", L"ixo_stub_client_abi20.dll", L"ixo_stub_client_no_abi.dll"}) {
    SCOPED_TRACE(Utf8(stub));
    InstallTree tree;
    tree.AddStub(stub, L"ixo_client.dll");
    LaunchResult run = tree.Run(L"");
    ExpectSingleErrorBox(run, kMismatch, L"Ixo framework mismatch");
    EXPECT_EQ(run.Client("loaded"), "1");
    EXPECT_EQ(run.Client("init"), "<missing>");
    EXPECT_EQ(LogLineOrigin(run.stderr_text, "ixo_client.dll does not match this framework\n"),
              std::string("ERROR:") + kStartupSource)
        << run.stderr_text;
  }
}

// This client gets past the version check, or the mismatch box would appear. The absent export is
// then reported like a failed load, before the engine starts.
TEST(IxoLauncherClientLoadTest, ClientWithoutInitializeStopsBeforeEngine) {
  InstallTree tree;
  tree.AddStub(L"ixo_stub_client_no_init.dll", L"ixo_client.dll");
  LaunchResult run = tree.Run(L"");
  ExpectSingleErrorBox(run, kLoadFailure, L"Ixo");
}

// Uses the product's own library in place of a stub. An empty startup_profile is a real answer:
// the engine wrote the line with no value, whereas a line it never wrote would read "<missing>".
TEST(IxoLauncherClientLoadTest, ProductClientIsInitialisedAndEngineRuns) {
  InstallTree tree;
  tree.AddProductClient();
  LaunchResult run = tree.Run(L"");
  ASSERT_FALSE(run.timed_out);
  EXPECT_TRUE(run.boxes.empty());
  EXPECT_EQ(run.exit_code, 0u);
  EXPECT_EQ(run.Engine("client_loaded"), "1");
  // The product client has no start-up profile yet.
  EXPECT_EQ(run.Engine("startup_profile"), "");
  EXPECT_NE(std::find(run.EngineArgs().begin(), run.EngineArgs().end(),
                      "--profile-directory=Default"),
            run.EngineArgs().end());
}

TEST(IxoLauncherClientLoadTest, ProductClientReadsStartupProfileFromSwitchedUserDataDir) {
  struct Case {
    const char* stored;
    const char* profile_directory;
  };
  // "Work." and "Work " would open "Work" on Windows; they are refused like
  // any bad name, so the launcher falls back to "Default".
  const Case cases[] = {
      {"Work", "Work"}, {"Work.", "Default"}, {"Work ", "Default"}, {"...", "Default"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    InstallTree tree;
    tree.AddProductClient();
    // The marker makes ud\Work a real directory. "Work." and "Work " are therefore refused for the
    // name itself and not because no directory could be found for them.
    tree.WriteText(L"ud\\Work\\marker", "x");
    tree.WriteText(L"ud\\IxoStartupProfile", c.stored);
    // After a plain argument and with the "/" prefix, as the engine reads it.
    LaunchResult run = tree.Run(L"https://a.example/ \"/user-data-dir=" + tree.Path(L"ud") + L"\"");
    ASSERT_TRUE(run.engine_ran()) << run.stderr_text;
    // EngineArgs() returns a new vector on each call, so one copy is kept for both iterators to
    // point into.
    const std::vector<std::string> args = run.EngineArgs();
    EXPECT_NE(std::find(args.begin(), args.end(),
                        std::string("--profile-directory=") + c.profile_directory),
              args.end());
  }
}

// Follows values from the client through the exe to the engine: the profile "Work" is given to the
// stub in its environment, and the engine must read the same text back.
TEST(IxoLauncherForwardingTest, EngineReachesClientExportsThroughExe) {
  InstallTree tree;
  tree.AddStub(L"ixo_stub_client_abi19.dll", L"ixo_client.dll");
  tree.SetEnv(L"IXO_STUB_CLIENT_PROFILE", L"Work");
  LaunchResult run = tree.Run(L"");
  ASSERT_TRUE(run.engine_ran()) << run.stderr_text;
  EXPECT_EQ(run.Engine("delegate"), "set");
  EXPECT_EQ(run.Engine("sync_url"), "https://sync.stub.test/");
  EXPECT_EQ(run.Engine("startup_profile"), "Work");
  EXPECT_EQ(run.Engine("handle_verifier_export"), "1");
  EXPECT_EQ(run.Engine("is_sandboxed_export"), "1");
}

// A command line, the profile the client offers, and the complete list of arguments the engine
// must receive, in order.
struct SwitchCase {
  const char* name;
  std::wstring arguments;
  std::wstring client_profile;
  std::vector<std::string> expected_args;
};

// Given switches stay first, the added ones follow in a fixed order, and plain arguments come
// last. The two logging switches are not treated alike: --enable-logging=stderr also keeps
// --log-level=1 from being added, while --log-level=2 still gets --enable-logging after it.
TEST(IxoLauncherSwitchTest, BrowserCommandLineIsCompletedForEngine) {
  const SwitchCase cases[] = {
      {"bare line gets every switch", L"", L"",
       {"--profile-directory=Default", "--no-first-run", "--no-default-browser-check",
        "--enable-logging", "--log-level=1"}},
      {"client profile is used", L"", L"Person 3",
       {"--profile-directory=Person 3", "--no-first-run", "--no-default-browser-check",
        "--enable-logging", "--log-level=1"}},
      {"given profile is kept over the client's", L"--profile-directory=Work", L"Person 3",
       {"--profile-directory=Work", "--no-first-run", "--no-default-browser-check",
        "--enable-logging", "--log-level=1"}},
      {"given empty profile is kept", L"--profile-directory=", L"",
       {"--profile-directory=", "--no-first-run", "--no-default-browser-check", "--enable-logging",
        "--log-level=1"}},
      {"enable-logging present: no log-level added", L"--enable-logging=stderr", L"",
       {"--enable-logging=stderr", "--profile-directory=Default", "--no-first-run",
        "--no-default-browser-check"}},
      {"log-level present: only enable-logging added", L"--log-level=2", L"",
       {"--log-level=2", "--profile-directory=Default", "--no-first-run",
        "--no-default-browser-check", "--enable-logging"}},
      {"switches go before plain arguments", L"https://example.test/", L"",
       {"--profile-directory=Default", "--no-first-run", "--no-default-browser-check",
        "--enable-logging", "--log-level=1", "https://example.test/"}},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    InstallTree tree;
    tree.AddStub(L"ixo_stub_client_abi19.dll", L"ixo_client.dll");
    // An empty value stands for a client with no profile to offer, in which case the launcher uses
    // "Default".
    tree.SetEnv(L"IXO_STUB_CLIENT_PROFILE", c.client_profile);
    LaunchResult run = tree.Run(c.arguments);
    ASSERT_TRUE(run.engine_ran()) << run.stderr_text;
    EXPECT_EQ(run.EngineArgs(), c.expected_args);
    // An empty type marks the browser process; child processes record the value of their --type
    // switch here.
    EXPECT_EQ(run.Engine("type"), "");
  }
}

// Both runs use the same tree and differ only in --v=1, so the switch alone accounts for the extra
// line.
TEST(IxoLauncherSwitchTest, VerboseLineBeforeEngineShowsOnlyAtVerboseLevel1) {
  InstallTree tree;
  tree.AddStub(L"ixo_stub_client_abi19.dll", L"ixo_client.dll");
  LaunchResult quiet = tree.Run(L"");
  LaunchResult verbose = tree.Run(L"--v=1");
  ASSERT_TRUE(quiet.engine_ran() && verbose.engine_ran());
  EXPECT_EQ(quiet.stderr_text.find("About to load main DLL."), std::string::npos);
  EXPECT_EQ(LogLineOrigin(verbose.stderr_text, "About to load main DLL.\n"),
            std::string("VERBOSE1:") + kStartupSource)
      << verbose.stderr_text;
}

TEST(IxoLauncherChildProcessTest, ChildProcessesSkipInstallCheckAndClient) {
  for (const wchar_t* type : {L"renderer", L"utility", L"gpu-process"}) {
    SCOPED_TRACE(Utf8(type));
    InstallTree tree;
    // A client that would record being loaded, and no engine data files.
    tree.AddStub(L"ixo_stub_client_abi19.dll", L"ixo_client.dll");
    // In the browser process any one of these removals would end in an error box, as the install
    // check tests show. The engine running here proves that the check was passed over; chrome.dll
    // stays because the engine itself is still needed.
    tree.Remove(L"framework\\icudtl.dat");
    tree.Remove(L"framework\\resources.pak");
    tree.Remove(L"framework\\locales\\en-US.pak");
    const std::wstring arguments = std::wstring(L"--type=") + type;
    LaunchResult run = tree.Run(arguments);
    ASSERT_FALSE(run.timed_out);
    EXPECT_TRUE(run.boxes.empty());
    ASSERT_TRUE(run.engine_ran()) << run.stderr_text;
    EXPECT_EQ(run.Engine("type"), Utf8(type));
    EXPECT_EQ(run.Client("loaded"), "<missing>");
    EXPECT_EQ(run.Engine("client_loaded"), "0");
    // The engine still asks the exe for the client's answers in a child. With no client loaded it
    // must get a null delegate and empty strings, which are recorded values and not "<missing>".
    EXPECT_EQ(run.Engine("delegate"), "null");
    EXPECT_EQ(run.Engine("sync_url"), "");
    EXPECT_EQ(run.Engine("startup_profile"), "");
    // No browser switches are added in a child.
    EXPECT_EQ(run.EngineArgs(), std::vector<std::string>{Utf8(arguments)});
  }
}

// Each handler type ends with exit code 0 and leaves no engine record. Nothing creates crash-data
// beforehand, since Path() only forms a name, so finding Crashpad below it shows that the handler
// made both directories.
TEST(IxoLauncherChildProcessTest, CrashHandlerProcessesRunOwnHandlersNotEngine) {
  InstallTree tree;
  const std::wstring data_dir = tree.Path(L"crash-data");
  LaunchResult crashpad = tree.Run(L"--type=crashpad-handler --no-periodic-tasks \"--user-data-dir=" +
                                   data_dir + L"\"");
  ASSERT_FALSE(crashpad.timed_out);
  EXPECT_EQ(crashpad.exit_code, 0u);
  EXPECT_FALSE(crashpad.engine_ran());
  EXPECT_TRUE(ixo_test::FileExists(data_dir + L"\\Crashpad"));

  LaunchResult fallback = tree.Run(L"--type=fallback-handler");
  ASSERT_FALSE(fallback.timed_out);
  EXPECT_EQ(fallback.exit_code, 0u);
  EXPECT_FALSE(fallback.engine_ran());
  // The product name comes from the executable's version details.
  EXPECT_NE(fallback.stderr_text.find("Fallback crash handler for Ixo 1.0.0.0"), std::string::npos)
      << fallback.stderr_text;
}

TEST(IxoLauncherChildProcessTest, CrashHandlerServesItsClientUntilClientEnds) {
  InstallTree tree;
  // A client process that runs (the stand-in engine's window) until it is
  // ended; its handle is inherited by the handler, which finds it through
  // initial-client-data. (A suspended client cannot be ended under Wine.)
  SECURITY_ATTRIBUTES inheritable = {sizeof(inheritable), nullptr, TRUE};
  // The first member of STARTUPINFOW is its own size, which CreateProcessW requires; the rest are
  // set to zero.
  STARTUPINFOW si = {sizeof(si)};
  PROCESS_INFORMATION client = {};
  // CreateProcessW may write into the command line buffer, so it has to be a modifiable string and
  // not a literal.
  std::wstring client_command = L"\"" + tree.Path(L"Ixo.exe") + L"\" --type=renderer";
  // Started directly and not through Run(), which would wait for this process to end before the
  // handler could be started.
  ASSERT_TRUE(CreateProcessW(nullptr, client_command.data(), &inheritable, nullptr, FALSE, 0,
                             nullptr, tree.root().c_str(), &si, &client));
  CloseHandle(client.hThread);
  // Wine does not make the returned handle inheritable from
  // lpProcessAttributes; set the flag directly.
  ASSERT_TRUE(SetHandleInformation(client.hProcess, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT));
  // An inherited handle has the same value in the child, so the number written here is valid in
  // the handler too. That is why the handle has to be inheritable before Run() starts the handler.
  const std::wstring arguments =
      L"--type=crashpad-handler --initial-client-data=" +
      std::to_wstring(reinterpret_cast<uintptr_t>(client.hProcess)) + L",0x10,0x20 \"--user-data-dir=" +
      tree.Path(L"crash-data") + L"\"";
  bool ran_while_client_lived = false;
  // Called right after the handler starts. A timeout after 500 ms means the handler is still
  // waiting on its client; only then is the client ended, with exit code 5, the number looked for
  // in the log below.
  LaunchResult run = tree.Run(arguments, [&](HANDLE handler) {
    ran_while_client_lived = WaitForSingleObject(handler, 500) == WAIT_TIMEOUT;
    TerminateProcess(client.hProcess, 5);
  });
  // Closed only after Run() returns, because the callback still uses the handle, and before the
  // ASSERT, which would leave the test with it open.
  CloseHandle(client.hProcess);
  ASSERT_FALSE(run.timed_out) << run.stderr_text;
  EXPECT_TRUE(ran_while_client_lived) << run.stderr_text;
  EXPECT_EQ(run.exit_code, 0u);
  EXPECT_FALSE(run.engine_ran());
  EXPECT_NE(run.stderr_text.find("Client process ended with exit code 5"), std::string::npos)
      << run.stderr_text;
}

// Here a-file is an ordinary file, so no directory can be made below it. The handler must report
// this through exit code 1 and not fall through to the engine.
TEST(IxoLauncherChildProcessTest, CrashHandlerWhoseReportsDirectoryCannotBeMadeFails) {
  InstallTree tree;
  tree.WriteText(L"a-file", "x");
  LaunchResult run = tree.Run(L"--type=crashpad-handler --no-periodic-tasks \"--user-data-dir=" +
                              tree.Path(L"a-file") + L"\"");
  ASSERT_FALSE(run.timed_out);
  EXPECT_EQ(run.exit_code, 1u);
  EXPECT_FALSE(run.engine_ran());
}

}  // namespace
}  // namespace ixo_launcher_test
