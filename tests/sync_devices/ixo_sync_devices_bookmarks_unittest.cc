// A bookmark made on one program the way a person makes one (Ctrl+D on a
// page in a Space) reaches the other program's database and its sidebar for
// that Space; deleted there from the row's menu, it leaves the first. Then
// the second device is revoked at the key server: the first's settings stop
// listing it, and the second program, started again, offers to set sync up
// anew. Screenshots land beside the test program as sync-devices-*.png.
#include "ixo_sync_devices_fixture.h"

#include <optional>

#include "ixo_json_reader.h"
#include "ixo_json_value.h"
#include "ixo_key_server_client.h"
#include "ixo_key_status.h"

namespace ixo_sync_devices_test {
namespace {

// The first object anywhere in `value` with the string `member` equal to
// `text`.
const base::DictValue* FindObject(const base::Value& value, const std::string& member,
                                  const std::string& text) {
  if (const base::DictValue* dict = value.GetIfDict()) {
    if (const std::string* found = dict->FindString(member); found && *found == text) return dict;
    for (const auto& entry : *dict) {
      if (const base::DictValue* inner = FindObject(entry.second, member, text)) return inner;
    }
  } else if (const base::ListValue* list = value.GetIfList()) {
    for (const base::Value& element : *list) {
      if (const base::DictValue* inner = FindObject(element, member, text)) return inner;
    }
  }
  return nullptr;
}

// The id of the program's Space named `name` ("" when it has none).
std::string SpaceId(const Device& device, const std::string& name) {
  const std::optional<base::Value> list =
      ixo_client::ParseJson(device.Agent("agentSpace.spaces.list", "{}"), 0, ixo_client::kJsonDepthLimit);
  const base::DictValue* space = list ? FindObject(*list, "name", name) : nullptr;
  const std::string* id = space ? space->FindString("id") : nullptr;
  return id ? *id : std::string();
}

// One bookmark as the program's database holds it.
struct Stored {
  std::string guid;
  std::string title;
  std::string space;  // the name of its Space
};

// The bookmark of that address in the program's database, if there is one.
std::optional<Stored> StoredBookmark(const Device& device, const std::string& url,
                                     std::string* rows) {
  // A bookmark names its Space directly or sits under the Space's root.
  const std::vector<std::string> lines = LocalStoreRows(
      device, "SELECT t.guid, t.title, COALESCE(s.name, r.name, '') FROM tab t "
              "LEFT JOIN space s ON s.spaceId = t.spaceId "
              "LEFT JOIN space r ON r.bookmarkRootGuid = t.parentGuid "
              "WHERE t.type = 2 AND t.url = '" + url + "';");
  rows->clear();
  for (const std::string& line : lines) *rows += line + "\n";
  if (lines.size() != 1) return std::nullopt;
  const size_t bar = lines[0].find('|');
  const size_t second = bar == std::string::npos ? bar : lines[0].find('|', bar + 1);
  if (second == std::string::npos) return std::nullopt;
  return Stored{lines[0].substr(0, bar), lines[0].substr(bar + 1, second - bar - 1),
                lines[0].substr(second + 1)};
}

class SyncDevicesBookmarksTest : public SyncDevicesTest {
 protected:
  // Two programs set up for sync with each other from their windows.
  void JoinTwo() {
    sync_->Control("POST", "/control/stream-on-commit", "1");
    first_ = SignedInDevice(L"keeper");
    ASSERT_FALSE(HasFailure());
    std::wstring code;
    Bootstrap(*first_, &code, L"keeper");
    ASSERT_FALSE(HasFailure());
    second_ = SignedInDevice(L"reader");
    ASSERT_FALSE(HasFailure());
    JoinWithCode(*second_, code, L"reader");
  }

  std::string Logs() const {
    return "\nserver: " + sync_->Control("GET", "/control/entities") + "\nkeeper:\n" +
           SyncLines(first_->Log()) + "\nreader:\n" + SyncLines(second_->Log());
  }

  // Shows the Space in the browser window, in the foreground.
  static void ShowSpace(Device& device, HWND browser, const std::string& space_id) {
    ASSERT_TRUE(BringToView(browser));
    const std::string shown =
        device.Agent("agentSpace.spaces.activate", "{\"spaceId\":" + JsonString(space_id) + "}");
    ASSERT_NE(shown.find("\"ok\":true"), std::string::npos) << shown;
    const std::string focus = device.Agent("agentSpace.spaces.focus", "{}");
    ASSERT_NE(focus.find(space_id), std::string::npos) << focus;
  }

  // Shows the browser window and saves it once it holds still.
  static void ShowBrowser(Device& device, const std::wstring& shot) {
    HWND browser = device.Window(L"IxoClientShell");
    ASSERT_NE(browser, nullptr) << device.Log();
    ASSERT_TRUE(BringToView(browser));
    WaitForStill(browser);
    Shot(browser, shot);
  }

  std::unique_ptr<Device> first_;
  std::unique_ptr<Device> second_;
};

TEST_F(SyncDevicesBookmarksTest, ABookmarkMadeWithCtrlDFollowsUntilTheDeviceIsRemoved) {
  JoinTwo();
  ASSERT_FALSE(HasFailure());

  // On the first, a Space of its own shown in the window, a page opened in
  // it, and Ctrl+D pressed on the window.
  ixo_test::TestServer& web = ixo_test::TestServer::Get();
  web.SetRoute("/trip-notes", "",
               "<html><head><title>Trip notes</title></head><body><h1>Trip notes</h1></body></html>");
  const std::string url = web.HttpUrl("/trip-notes");
  const std::string made =
      first_->Agent("agentSpace.spaces.create", "{\"name\":\"Weekend trip\"}");
  ASSERT_NE(made.find("\"ok\":true"), std::string::npos) << made;
  const std::string space = SpaceId(*first_, "Weekend trip");
  ASSERT_FALSE(space.empty()) << first_->Agent("agentSpace.spaces.list", "{}");
  HWND browser = first_->Window(L"IxoClientShell");
  ASSERT_NE(browser, nullptr);
  ShowSpace(*first_, browser, space);
  const std::string opened = first_->Agent(
      "agentSpace.spaces.openTab",
      "{\"spaceId\":" + JsonString(space) + ",\"url\":" + JsonString(url) + "}");
  ASSERT_NE(opened.find("\"ok\":true"), std::string::npos) << opened;
  const std::string tabs_query = "{\"spaceId\":" + JsonString(space) + "}";
  ASSERT_TRUE(WaitFor(
      [&] {
        return first_->Agent("agentSpace.spaces.listTabs", tabs_query).find(url) !=
               std::string::npos;
      },
      20000))
      << first_->Agent("agentSpace.spaces.listTabs", tabs_query);
  ASSERT_TRUE(BringToView(browser));
  WaitForStill(browser);
  std::string rows;
  ASSERT_FALSE(StoredBookmark(*first_, url, &rows)) << rows;
  ASSERT_TRUE(Keys(L"ctrl+d"));
  std::optional<Stored> here;
  const bool saved =
      WaitFor([&] { return (here = StoredBookmark(*first_, url, &rows)).has_value(); }, 10000);
  if (!saved) Shot(browser, L"keeper-ctrl-d-stuck");
  ASSERT_TRUE(saved) << rows << "\n" << first_->Log();
  EXPECT_EQ(here->space, "Weekend trip") << rows;
  WaitForStill(browser);
  Shot(browser, L"keeper-bookmarked-with-ctrl-d");

  // The second has the Space and the bookmark in it, and shows it there.
  std::optional<Stored> there;
  EXPECT_TRUE(WaitFor([&] { return (there = StoredBookmark(*second_, url, &rows)).has_value(); },
                      60000, 1000))
      << rows << Logs();
  ASSERT_TRUE(there.has_value());
  EXPECT_EQ(there->title, here->title);
  EXPECT_EQ(there->space, "Weekend trip") << rows;
  const std::string there_space = SpaceId(*second_, "Weekend trip");
  ASSERT_FALSE(there_space.empty()) << second_->Agent("agentSpace.spaces.list", "{}");
  HWND reader = second_->Window(L"IxoClientShell");
  ASSERT_NE(reader, nullptr);
  ShowSpace(*second_, reader, there_space);
  ShowBrowser(*second_, L"reader-sidebar-with-bookmark");

  // Deleted on the second from its sidebar row's menu (right click, its
  // last item), it leaves the first as well.
  RECT client{};
  GetClientRect(reader, &client);
  HDC dc = GetDC(reader);
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
  if (dc) ReleaseDC(reader, dc);
  // The Space's first bookmark row sits under its heading near the top of
  // the sidebar.
  POINT row{MulDiv(120, dpi, 96), MulDiv(144, dpi, 96)};
  ClientToScreen(reader, &row);
  ASSERT_TRUE(ixo_test::RunXdotool(L"mousemove " + std::to_wstring(row.x) + L" " +
                                   std::to_wstring(row.y) + L" click 3"));
  HWND menu = second_->WaitForWindow(L"#32768", 10000);
  ASSERT_NE(menu, nullptr) << second_->Log();
  WaitForStill(menu, 5000);
  Shot(menu, L"reader-bookmark-menu");
  ASSERT_TRUE(Keys(L"Up Return"));  // Delete
  EXPECT_TRUE(WaitFor([&] { return !StoredBookmark(*second_, url, &rows); }, 10000)) << rows;
  ShowBrowser(*second_, L"reader-sidebar-bookmark-deleted");
  EXPECT_TRUE(WaitFor([&] { return !StoredBookmark(*first_, url, &rows); }, 60000, 1000))
      << rows << Logs();
  ShowBrowser(*first_, L"keeper-sidebar-bookmark-deleted");

  // The first's settings list both devices; the Remove button below them.
  HWND settings = first_->Window(L"IxoSettingsWindow");
  if (!settings) settings = OpenSettings(*first_, L"keeper");
  ASSERT_NE(settings, nullptr) << first_->Log();
  ASSERT_TRUE(BringToView(settings));
  WaitForStill(settings);
  const std::vector<POINT> with_both = SettingsButtons(settings);
  ASSERT_FALSE(with_both.empty());
  Shot(settings, L"keeper-settings-two-devices");
  // The second's settings, still open from its setup, list both as well.
  HWND own = second_->Window(L"IxoSettingsWindow");
  ASSERT_NE(own, nullptr) << second_->Log();
  ASSERT_TRUE(BringToView(own));
  WaitForStill(own);
  const std::vector<POINT> own_before = SettingsButtons(own);
  ASSERT_FALSE(own_before.empty());

  // The second device is revoked at the key server, with the same request
  // the product sends (the account's web page or another party would).
  std::optional<base::DictValue> keys =
      ixo_client::ParseJsonDict(KeyState(), 0, ixo_client::kJsonDepthLimit);
  const base::ListValue* devices = keys ? keys->FindList("devices") : nullptr;
  ASSERT_TRUE(devices && devices->size() == 2) << KeyState();
  // The server lists devices in the order they registered: the second joined last.
  const std::string* second_key = (*devices)[1].GetDict().FindString("device_key_id");
  ASSERT_NE(second_key, nullptr) << KeyState();
  const std::string revoked_key = *second_key;
  sync_->Control("POST", "/control/tokens", "account-owner");
  ixo_client::keys::KeyServerClient owner(
      sync_->TlsBaseUrl(), [] { return std::string("account-owner"); }, [] {});
  const ixo_client::keys::KeyStatus revoked = owner.RevokeDevice(revoked_key);
  ASSERT_TRUE(revoked.ok()) << ixo_client::keys::KeyStatusCodeName(revoked) << "\n" << KeyState();
  const std::optional<base::Value> after =
      ixo_client::ParseJson(KeyState(), 0, ixo_client::kJsonDepthLimit);
  const base::DictValue* record = after ? FindObject(*after, "device_key_id", revoked_key) : nullptr;
  ASSERT_NE(record, nullptr) << KeyState();
  EXPECT_EQ(record->FindString("status") ? *record->FindString("status") : "", "revoked");

  // The first's list loses the second's row at its next refresh: the
  // Remove button moves up.
  std::vector<POINT> with_one;
  EXPECT_TRUE(WaitFor(
      [&] {
        with_one = SettingsButtons(settings);
        return !with_one.empty() && with_one.back().y < with_both.back().y;
      },
      20000, 500))
      << with_both.back().y << "\n" << SyncLines(first_->Log());
  WaitForStill(settings);
  Shot(settings, L"keeper-settings-after-removal");
  // The second, still running, drops its own row as well (it stays
  // unlocked until its next start).
  ASSERT_TRUE(BringToView(own));
  std::vector<POINT> own_after;
  EXPECT_TRUE(WaitFor(
      [&] {
        own_after = SettingsButtons(own);
        return !own_after.empty() && own_after.back().y < own_before.back().y;
      },
      20000, 500));
  WaitForStill(own);
  Shot(own, L"reader-settings-while-revoked");

  // Started again, the second cannot unlock: its settings offer to set sync
  // up, and that button opens the setup at the choice of how to join.
  ASSERT_TRUE(second_->Quit()) << second_->Log();
  ASSERT_TRUE(second_->Start());
  ASSERT_NE(second_->WaitForWindow(L"IxoClientShell"), nullptr) << second_->Log();
  HWND setup = OpenSetupFromSettings(*second_, L"reader-removed");
  ASSERT_NE(setup, nullptr) << SyncLines(second_->Log());
  Raise(setup);
  EXPECT_TRUE(WaitFor([&] { return TitleShown(setup); }, 30000)) << SyncLines(second_->Log());
  WaitForStill(setup);
  Shot(setup, L"reader-removed-setup-join-method");
  EXPECT_TRUE(first_->Quit());
  EXPECT_TRUE(second_->Quit());
  ExpectNoSecretLogged(*first_);
  ExpectNoSecretLogged(*second_);
}

}  // namespace
}  // namespace ixo_sync_devices_test
