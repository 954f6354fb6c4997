// The screenshot verbs drive the product's page capture of a real page (the
// local web server's, shown by a headless Chromium of this test's own behind
// the stand-in engine) in the shell window the coordinator made: the capture
// opens the screenshot editor over the window, whose picture the export verb
// writes and ImageMagick reads back.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "ixo_page_screenshot.h"
#include "ixo_screenshot_editor.h"
#include "ixo_text_conversion.h"
#include "server/ixo_test_server_client.h"
#include "verbs_spaces/ixo_verbs_spaces_test_util.h"

namespace ixo_client {
namespace {

using verbs_spaces::Parsed;
using verbs_spaces::PumpUntil;
using verbs_spaces::Text;

// The shell commands here take Unix paths while the file helpers take DOS ones, so each path a
// command writes is turned before it is read: "/tmp/a/out.txt" becomes "Z:\tmp\a\out.txt". The
// path must be absolute, since without a leading slash "Z:x" would mean a place relative to the
// drive's current directory.
std::wstring DosPath(const std::wstring& unix_path) {
  std::wstring dos = L"Z:" + unix_path;
  for (wchar_t& c : dos) {
    if (c == L'/') c = L'\\';
  }
  return dos;
}

// A state with no editor dictionary, or with one that lacks the flag, counts as closed: an empty
// optional never equals true.
bool EditorOpen(const base::DictValue& state) {
  const base::DictValue* editor = state.FindDict("editor");
  return editor && editor->FindBool("open") == true;
}

// The checkout: the peers script lives at tests/control_peers/peers/.
std::wstring SourceDir() {
  std::string script = IXO_PEERS_SCRIPT;
  // The tail is cut off by its length alone, without a comparison, so the script's path has to end
  // in exactly this text: "/src/tests/control_peers/peers/ixo_control_peers.mjs" gives "/src".
  const std::string tail = "/tests/control_peers/peers/ixo_control_peers.mjs";
  return Utf8ToWide(script.substr(0, script.size() - tail.size()));
}

// The browser is shared by the suite, while the coordinator, the shell window and the scratch
// directory belong to one test. All that passes from the suite to a test is the browser's address.
class IxoScreenshotVerbsTest : public ::testing::Test {
 protected:
  // One headless Chromium for the suite, as the engine's page renderer.
  static void SetUpTestSuite() {
    chromium_dir_ = L"/tmp/ixo-verbs-spaces-chromium-" + ixo_test::ProcessTag();
    // In the background: starting may outlast the shell helper's wait.
    ixo_test::RunUnixShell(L"(python3 " + SourceDir() + L"/tools/ixo_chromium.py start --dir " +
                           chromium_dir_ + L" > /dev/null 2>&1 &)");
    // The address file is the sign that the browser is up. The wait's result is not looked at
    // here: after a timeout the address stays empty, and SetUp fails on that with a readable
    // message.
    const std::wstring address = DosPath(chromium_dir_ + L"/address");
    PumpUntil([&] { return ixo_test::FileExists(address); }, 60000);
    address_ = ixo_test::ReadIfThere(address);
    // A line break at the file's end would otherwise become part of the address given to the
    // engine. The empty check comes first because back() on an empty string is undefined.
    while (!address_.empty() && (address_.back() == '\n' || address_.back() == '\r')) {
      address_.pop_back();
    }
  }
  static void TearDownTestSuite() {
    // Unlike the start, this runs in the foreground, so the directory goes only after the stop
    // command has returned. The semicolon has it removed even when the stop fails.
    ixo_test::RunUnixShell(L"python3 " + SourceDir() + L"/tools/ixo_chromium.py stop --dir " +
                           chromium_dir_ + L" > /dev/null 2>&1; rm -rf " + chromium_dir_);
  }
  void SetUp() override {
    ASSERT_FALSE(address_.empty()) << "Chromium did not start";
    ixo_engine::IxoStandInFramework::Options options = BuiltInCoordinator::HiddenEngineWindows();
    // The address must be in the options before the coordinator is built from them. The chromium()
    // check below then stops a test that would otherwise run on plain pages, and prints the
    // engine's reason.
    options.chromium_address = address_;
    built_ = std::make_unique<BuiltInCoordinator>(options);
    ASSERT_TRUE(built_->started());
    ASSERT_NE(built_->engine().chromium(), nullptr) << built_->engine().plain_pages_reason();
    unix_dir_ = L"/tmp/ixo-verbs-screenshot-" + ixo_test::ProcessTag();
    // Removing the directory first keeps a picture left under the same name from being read as
    // this test's export.
    ASSERT_TRUE(ixo_test::RunUnixShell(L"rm -rf " + unix_dir_ + L"; mkdir -p " + unix_dir_));
  }
  // This also runs after a failed ASSERT, when the editor may still be open. The editor is closed
  // while the coordinator and its window still exist, and the directory its exports went to is
  // removed last.
  void TearDown() override {
    (void)CloseScreenshotEditor(/*discard=*/true);
    built_.reset();
    ixo_test::RunUnixShell(L"rm -rf " + unix_dir_);
  }
  IxoCoordinator& coordinator() { return built_->coordinator(); }
  std::string Run(const std::string& verb, const std::string& payload) {
    return verbs_spaces::Run(coordinator(), verb, payload);
  }
  // The braces group the command so that the redirection catches the output of all its parts.
  // Error output is merged in, so a failing tool's message shows up in the caller's comparison
  // instead of an empty string.
  std::string Unix(const std::wstring& command) {
    const std::wstring out = unix_dir_ + L"/out.txt";
    EXPECT_TRUE(ixo_test::RunUnixShell(L"rm -f " + out + L"; { " + command + L"; } > " + out +
                                       L" 2>&1"));
    return ixo_test::ReadIfThere(DosPath(out));
  }
  // The state once a capture started after `since` ended.
  base::DictValue WaitForCapture(double since_age_ms) {
    // The verb reports how long ago the last capture was, not when, so the caller gives the
    // greatest age it accepts. A missing age counts as 1e12 ms and is thus too old. The editor
    // must be open as well, because callers go on to export from it.
    PumpUntil(
        [&] {
          base::DictValue s = Parsed(Run("agentSpace.screenshot.state", "{}"));
          const base::DictValue* last = s.FindDict("last");
          return s.FindBool("busy") == false && last && last->FindBool("ran") == true &&
                 last->FindDouble("ageMs").value_or(1e12) <= since_age_ms &&
                 EditorOpen(s);
        },
        40000);
    // The polled states live only inside the lambda, so the state is read once more. After a
    // timeout this returns whatever stands then, and the callers' check of "ok" decides.
    return Parsed(Run("agentSpace.screenshot.state", "{}"));
  }
  // Needs shell_ to be set. The rectangle is in screen coordinates and the picture is taken from
  // the screen, so an editor lying over the window is in it. A failed ASSERT here leaves only this
  // helper, not the test.
  void Screenshot(const wchar_t* name) {
    ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
    RECT area{};
    GetWindowRect(shell_->window_handle(), &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }

  // Static because gtest builds a new fixture object for each test, while the browser is started
  // once.
  static inline std::wstring chromium_dir_;
  static inline std::string address_;
  std::unique_ptr<BuiltInCoordinator> built_;
  IxoShellWindow* shell_ = nullptr;
  std::wstring unix_dir_;
};

// The order matters: the "no_editor" reply holds only before the first capture, "busy" only while
// one is running, and both exports need the editor that the capture before them opened.
TEST_F(IxoScreenshotVerbsTest, CaptureOpensTheEditorWhosePictureTheExportWrites) {
  ixo_test::TestServer& server = ixo_test::TestServer::Get();
  ASSERT_TRUE(server.ok());
  server.Reset();
  // With no margin, red covers page rows 0 to 300 and blue 300 to 600, both 600 wide. The pixel
  // checks below rest on these numbers.
  server.SetRoute("/bands",
                  "header=" + ixo_test::QueryEscape("Content-Type:text/html; charset=utf-8"),
                  "<!doctype html><title>Bands</title><style>html,body{margin:0;background:#fff}"
                  "div{width:600px;height:300px}</style><div style='background:#f00'></div>"
                  "<div style='background:#00f'></div>");
  ixo_framework::WindowId window = 0;
  shell_ = verbs_spaces::OpenUserWindow(*built_, "Default", server.HttpUrl("/bands"), &window);
  ASSERT_NE(shell_, nullptr);
  // The title comes from the page itself, so it shows that the tab has loaded the bands and not
  // just that the window exists.
  ASSERT_TRUE(PumpUntil([&] { return built_->engine().FindWindow(window)->tabs[0].title == "Bands"; },
                        40000));
  ASSERT_TRUE(PumpUntil([&] { return CanCapturePage(shell_); }, 5000));
  const std::string w = std::to_string(window);

  struct Case {
    const char* verb;
    std::string payload;
    const char* reply;
  };
  const std::wstring out_dos = DosPath(unix_dir_);
  std::string out_json;
  // The path goes into JSON text, so each backslash is doubled: "Z:\tmp" becomes "Z:\\tmp". Each
  // wide character is cut to one char, which holds for ASCII paths.
  for (wchar_t c : out_dos) out_json += c == L'\\' ? std::string("\\\\") : std::string(1, char(c));
  // Replies are compared as whole text, key order included. "Full" is refused although "full" is
  // the mode's name, so case counts. The last row is no refusal: closing with no editor open
  // succeeds.
  const Case refused[] = {
      {"agentSpace.screenshot.capture", R"({"mode":"Full"})", R"({"error":"invalid_payload","ok":false})"},
      {"agentSpace.screenshot.capture", R"({"mode":"page"})", R"({"error":"invalid_payload","ok":false})"},
      {"agentSpace.screenshot.capture", R"({"mode":5})",
       R"({"error":"invalid_payload","message":"field `mode` must be a string","ok":false})"},
      {"agentSpace.screenshot.capture", R"({"rect":[1,2]})",
       R"({"error":"invalid_payload","message":"field `rect` must be an object","ok":false})"},
      {"agentSpace.screenshot.capture", R"({"windowId":987654})",
       R"({"error":"window_not_open","ok":false})"},
      {"agentSpace.screenshot.export", R"({"format":"png"})",
       R"({"error":"invalid_payload","message":"missing required field `path`","ok":false})"},
      {"agentSpace.screenshot.export", R"({"format":"gif","path":")" + out_json + R"(\\x.gif"})",
       R"({"error":"no_editor","ok":false})"},
      {"agentSpace.screenshot.close", R"({})", R"({"closed":true,"ok":true})"},
  };
  for (const Case& c : refused) EXPECT_EQ(Run(c.verb, c.payload), c.reply) << c.verb << " " << c.payload;
  // A refused request must not have started anything, or the capture below would be answered with
  // "busy".
  EXPECT_EQ(Parsed(Run("agentSpace.screenshot.state", "{}")).FindBool("busy"), false);

  // The whole page, as the menu's Capture Full Page; one capture at a time.
  EXPECT_EQ(Run("agentSpace.screenshot.capture", R"({"windowId":)" + w + "}"),
            R"({"ok":true,"started":true})");
  EXPECT_EQ(Run("agentSpace.screenshot.capture", R"({"windowId":)" + w + "}"),
            R"({"error":"busy","ok":false})");
  // No capture came before this one, so the age limit can be as long as the wait itself.
  base::DictValue state = WaitForCapture(40000);
  SCOPED_TRACE(Text(state));
  // This points into `state`, so it has to be fetched again whenever `state` is assigned.
  const base::DictValue* last = state.FindDict("last");
  ASSERT_EQ(last->FindBool("ok"), true);
  EXPECT_EQ(*last->FindString("mode"), "full");
  // Two bands of 300 make 600; a viewport taller than that may add more, hence "at least".
  EXPECT_GE(last->FindDouble("cssHeight").value_or(0), 600) << "the whole page";
  ASSERT_TRUE(IsScreenshotEditorOpenFor(shell_));
  Screenshot(L"screenshot-verb-editor.png");

  const std::string path = out_json + "\\\\full.png";
  // With the editor open, the format is now what gets refused. The refusal leaves the editor
  // usable, as the png export right after it shows.
  EXPECT_EQ(Run("agentSpace.screenshot.export", R"({"format":"bmp","path":")" + path + R"("})"),
            R"({"error":"bad_format","ok":false})");
  base::DictValue exported = Parsed(
      Run("agentSpace.screenshot.export", R"({"format":"png","path":")" + path + R"("})"));
  ASSERT_EQ(exported.FindBool("ok"), true) << Text(exported);
  const int width = exported.FindInt("width").value_or(0);
  const int height = exported.FindInt("height").value_or(0);
  EXPECT_EQ(width, last->FindInt("width"));
  EXPECT_EQ(height, last->FindInt("height"));
  // Page positions times this ratio give picture positions. The samples are page points (100,100)
  // in red and (100,400) in blue; at a ratio of 1.5 they are read at (150,150) and (150,600).
  const double dpr = last->FindDouble("dpr").value_or(1);
  EXPECT_EQ(Unix(L"convert " + unix_dir_ + L"/full.png -format '%w %h %[pixel:p{" +
                 std::to_wstring(int(100 * dpr)) + L"," + std::to_wstring(int(100 * dpr)) +
                 L"}] %[pixel:p{" + std::to_wstring(int(100 * dpr)) + L"," +
                 std::to_wstring(int(400 * dpr)) + L"}]' info:"),
            std::to_string(width) + " " + std::to_string(height) + " srgb(255,0,0) srgb(0,0,255)")
      << "the page's own bands";

  // An area given as a rectangle skips the overlay and is captured exactly.
  const double before = GetTickCount64();
  // The rectangle covers page rows 250 to 350, so the edge at 300 falls halfway down. The samples
  // at rows 25 and 75 of the picture are page rows 275, red, and 325, blue.
  EXPECT_EQ(Run("agentSpace.screenshot.capture",
                R"({"windowId":)" + w + R"(,"mode":"area","rect":{"x":50,"y":250,"width":200,"height":100}})"),
            R"({"ok":true,"started":true})");
  // The time since `before` is worked out once, here, and becomes the age limit. The full-page
  // capture ended before that moment, so it is older than the limit and cannot pass for this one.
  state = WaitForCapture(GetTickCount64() - before);
  last = state.FindDict("last");
  ASSERT_EQ(last->FindBool("ok"), true) << Text(state);
  EXPECT_EQ(*last->FindString("mode"), "area");
  // These sizes are in CSS pixels and so do not change with the ratio.
  EXPECT_EQ(last->FindDouble("cssWidth"), 200);
  EXPECT_EQ(last->FindDouble("cssHeight"), 100);
  const std::string area_path = out_json + "\\\\area.png";
  exported = Parsed(
      Run("agentSpace.screenshot.export", R"({"format":"png","path":")" + area_path + R"("})"));
  ASSERT_EQ(exported.FindBool("ok"), true) << Text(exported);
  // The top half is the red band's end, the bottom half the blue band's start.
  EXPECT_EQ(Unix(L"convert " + unix_dir_ + L"/area.png -format '%[pixel:p{" +
                 std::to_wstring(int(100 * dpr)) + L"," + std::to_wstring(int(25 * dpr)) +
                 L"}] %[pixel:p{" + std::to_wstring(int(100 * dpr)) + L"," +
                 std::to_wstring(int(75 * dpr)) + L"}]' info:"),
            "srgb(255,0,0) srgb(0,0,255)");
  Screenshot(L"screenshot-verb-area-editor.png");

  EXPECT_EQ(Run("agentSpace.screenshot.close", R"({"discard":true})"), R"({"closed":true,"ok":true})");
  EXPECT_FALSE(IsScreenshotEditorOpenFor(shell_));
  EXPECT_FALSE(EditorOpen(Parsed(Run("agentSpace.screenshot.state", "{}"))));
}

}  // namespace
}  // namespace ixo_client
