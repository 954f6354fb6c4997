// A Space deleted on one program the way a person deletes one (the
// application menu's Spaces > Delete Space, confirmed in the prompt) leaves
// the other program's window, and stays away on both after both programs
// are quit and started again. Screenshots land beside the test program as
// sync-devices-*.png.
#include "ixo_sync_devices_fixture.h"

#include <optional>

#include "ixo_json_reader.h"
#include "ixo_json_value.h"

namespace ixo_sync_devices_test {
namespace {

// The ids of the program's Spaces named `name`, as its own list shows them.
std::vector<std::string> SpaceIds(const Device& device, const std::string& name) {
  std::vector<std::string> ids;
  const std::optional<base::Value> list = ixo_client::ParseJson(
      device.Agent("agentSpace.spaces.list", "{}"), 0, ixo_client::kJsonDepthLimit);
  const base::DictValue* reply = list ? list->GetIfDict() : nullptr;
  const base::DictValue* result = reply ? reply->FindDict("result") : nullptr;
  const base::ListValue* spaces = result ? result->FindList("spaces") : nullptr;
  if (!spaces) return ids;
  for (const base::Value& entry : *spaces) {
    const base::DictValue* space = entry.GetIfDict();
    const std::string* text = space ? space->FindString("name") : nullptr;
    const std::string* id = space ? space->FindString("id") : nullptr;
    if (text && id && *text == name) ids.push_back(*id);
  }
  return ids;
}

// How many menus of the program are on screen (the menu bar's popup and
// each submenu opened from it).
int OpenMenus(const Device& device) {
  struct Count {
    DWORD process;
    int menus;
  } count{device.process_id(), 0};
  EnumWindows(
      [](HWND hwnd, LPARAM data) -> BOOL {
        auto* c = reinterpret_cast<Count*>(data);
        DWORD owner = 0;
        GetWindowThreadProcessId(hwnd, &owner);
        wchar_t name[16] = {};
        if (owner == c->process && IsWindowVisible(hwnd) && GetClassNameW(hwnd, name, 16) &&
            wcscmp(name, L"#32768") == 0) {
          ++c->menus;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&count));
  return count.menus;
}

// Whether the program answered a list of Spaces at all.
bool Listed(const Device& device) {
  return device.Agent("agentSpace.spaces.list", "{}").find("\"name\"") != std::string::npos;
}

class SyncDevicesSpacesTest : public SyncDevicesTest {
 protected:
  void JoinTwo() {
    sync_->Control("POST", "/control/stream-on-commit", "1");
    first_ = SignedInDevice(L"gardener");
    ASSERT_FALSE(HasFailure());
    std::wstring code;
    Bootstrap(*first_, &code, L"gardener");
    ASSERT_FALSE(HasFailure());
    second_ = SignedInDevice(L"visitor");
    ASSERT_FALSE(HasFailure());
    JoinWithCode(*second_, code, L"visitor");
  }

  std::string Logs() const {
    return "\ngardener:\n" + SyncLines(first_->Log()) + "\nvisitor:\n" + SyncLines(second_->Log());
  }

  // Starts the program again and waits until its sync has caught up with
  // the server: a round ran after its stream of changes connected.
  void Restart(Device& device, const std::wstring& shot) {
    ASSERT_TRUE(device.Quit()) << device.Log();
    const std::string before = device.Log();
    ASSERT_TRUE(device.Start());
    HWND browser = device.WaitForWindow(L"IxoClientShell");
    ASSERT_NE(browser, nullptr) << device.Log();
    // This run's lines: after the earlier ones, or the whole log when the
    // program began a new one.
    const auto this_run = [&] {
      const std::string log = device.Log();
      const bool appended =
          log.size() >= before.size() && log.compare(0, before.size(), before) == 0;
      return appended ? log.substr(before.size()) : log;
    };
    const bool caught_up = WaitFor(
        [&] {
          const std::string lines = this_run();
          const size_t ready = lines.find("[IxoSync] invalidation stream ready");
          return lines.find("[IxoSync] engine started") != std::string::npos &&
                 ready != std::string::npos &&
                 lines.find("[IxoSync] round outcome=", ready) != std::string::npos;
        },
        60000, 200);
    EXPECT_TRUE(caught_up) << SyncLines(this_run());
    ASSERT_TRUE(WaitFor([&] { return Listed(device); }, 30000));
    ASSERT_TRUE(BringToView(browser));
    WaitForStill(browser);
    Shot(browser, shot);
  }

  std::unique_ptr<Device> first_;
  std::unique_ptr<Device> second_;
};

TEST_F(SyncDevicesSpacesTest, ASpaceDeletedOnOneStaysAwayOnBothAcrossARestart) {
  JoinTwo();
  ASSERT_FALSE(HasFailure());

  // A Space made on the first reaches the second.
  const std::string made = first_->Agent("agentSpace.spaces.create", "{\"name\":\"Garden\"}");
  ASSERT_NE(made.find("\"ok\":true"), std::string::npos) << made;
  ASSERT_EQ(SpaceIds(*first_, "Garden").size(), 1u) << first_->Agent("agentSpace.spaces.list", "{}");
  const std::string space = SpaceIds(*first_, "Garden").front();
  EXPECT_TRUE(WaitFor([&] { return SpaceIds(*second_, "Garden").size() == 1; }, 90000, 1000))
      << second_->Agent("agentSpace.spaces.list", "{}") << Logs();
  ASSERT_FALSE(HasFailure());

  // On the first, the Space is shown and deleted from the application
  // menu: Spaces (the ninth row), its Delete Space row, and the prompt's
  // Delete button.
  HWND browser = first_->Window(L"IxoClientShell");
  ASSERT_NE(browser, nullptr);
  ASSERT_TRUE(BringToView(browser));
  const std::string shown =
      first_->Agent("agentSpace.spaces.activate", "{\"spaceId\":" + JsonString(space) + "}");
  ASSERT_NE(shown.find("\"ok\":true"), std::string::npos) << shown;
  WaitForStill(browser);
  Raise(browser);
  ASSERT_TRUE(Keys(L"F10"));
  HWND menu = first_->WaitForWindow(L"#32768", 10000);
  ASSERT_NE(menu, nullptr) << "no application menu";
  WaitForStill(menu, 5000);
  ASSERT_TRUE(Keys(L"Down Down Down Down Down Down Down Down Down Right"));
  // The Spaces submenu takes the next keys only once it is open.
  ASSERT_TRUE(WaitFor([&] { return OpenMenus(*first_) >= 2; }, 10000)) << "no Spaces submenu";
  ASSERT_TRUE(Keys(L"Down Down Down Down Down"));
  Shot(browser, L"gardener-delete-space-menu");
  ASSERT_TRUE(Keys(L"Return"));
  HWND prompt = first_->WaitForWindow(L"IxoPrompt", 10000);
  ASSERT_NE(prompt, nullptr) << "no confirmation";
  WaitForStill(prompt, 5000);
  // Shown at once on this display, it takes clicks only once revealed.
  ASSERT_TRUE(WaitFor([&] { return FullyShown(prompt); }, 10000)) << "the prompt never showed";
  Shot(prompt, L"gardener-delete-space-prompt");
  // The prompt's first button is its confirming one.
  HWND confirm = FindWindowExW(prompt, nullptr, L"Button", nullptr);
  ASSERT_NE(confirm, nullptr);
  RECT box{};
  GetWindowRect(confirm, &box);
  POINT centre{(box.left + box.right) / 2, (box.top + box.bottom) / 2};
  ScreenToClient(prompt, &centre);
  ASSERT_TRUE(ClickClient(prompt, centre));
  // While the prompt is open the program holds agent calls back.
  const bool closed =
      WaitFor([&] { return !IsWindow(prompt) || !IsWindowVisible(prompt); }, 10000);
  if (!closed) Shot(prompt, L"gardener-delete-space-prompt-stayed");
  ASSERT_TRUE(closed) << "the prompt stayed after the click on its Delete Space button";
  EXPECT_TRUE(WaitFor([&] { return SpaceIds(*first_, "Garden").empty(); }, 10000))
      << first_->Agent("agentSpace.spaces.list", "{}");

  // The second hides it.
  EXPECT_TRUE(WaitFor([&] { return SpaceIds(*second_, "Garden").empty(); }, 90000, 1000))
      << second_->Agent("agentSpace.spaces.list", "{}") << Logs();
  ASSERT_FALSE(HasFailure());

  // Both programs quit and start again: the Space stays away on both, also
  // once their sync has caught up.
  Restart(*first_, L"gardener-after-restart");
  Restart(*second_, L"visitor-after-restart");
  ASSERT_FALSE(HasFailure());
  EXPECT_TRUE(SpaceIds(*first_, "Garden").empty()) << first_->Agent("agentSpace.spaces.list", "{}");
  EXPECT_TRUE(SpaceIds(*second_, "Garden").empty())
      << second_->Agent("agentSpace.spaces.list", "{}") << Logs();
  EXPECT_TRUE(first_->Quit());
  EXPECT_TRUE(second_->Quit());
}

}  // namespace
}  // namespace ixo_sync_devices_test
