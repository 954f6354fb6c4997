// The row verbs' tests: the coordinator with its own neighbours over the
// stand-in engine and one real shell window, verbs called in-process through
// the control dispatcher, and the rows read back from the local store's
// database file with sqlite3 as another reader sees them.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "common/ixo_screen_capture.h"
#include "common/ixo_state_waits.h"
#include "common/ixo_test_util.h"
#include "control_peers/ixo_control_peers_test_util.h"
#include "coordinator/ixo_built_in_coordinator.h"
#include "ixo_control_dispatcher.h"
#include "ixo_control_server_holder.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_shell_window.h"

namespace ixo_client {

inline std::string Json(const base::DictValue& dict) {
  return WriteJsonToString(dict, kJsonDepthLimit).value_or("?");
}

// One stored row as the database holds it; `found` false when no such row.
struct DbRow {
  bool found = false;
  int type = 0;
  std::string title, url, parent, space, profile, icon, layout;
  int index = 0;
};

class VerbsRowsTest : public ::testing::Test {
 protected:
  // A user window of the "Default" profile on screen, hosted by the
  // coordinator in its real shell window.
  void Start() {
    ASSERT_NO_FATAL_FAILURE(Boot());
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
  }
  // The coordinator alone, before any window.
  void Boot() {
    built_ = std::make_unique<BuiltInCoordinator>();
    ASSERT_TRUE(built_->started());
    coordinator().set_access_mode_for_testing(2);
  }
  void OpenWindow() {
    window_ = built_->engine().OpenWindowForTesting(ixo_framework::kUser, "Default", "Page",
                                                    "https://page.test/");
    ASSERT_TRUE(ixo_test::PumpMessagesUntil(
        [&] { return coordinator().shell_table().FindByKey(window_) != nullptr; }, 10000));
    shell_ = dynamic_cast<IxoShellWindow*>(coordinator().shell_table().FindByKey(window_));
    ASSERT_NE(shell_, nullptr);
    SetWindowPos(shell_->window_handle(), HWND_TOP, 20, 20, 1100, 700, SWP_SHOWWINDOW);
    SetForegroundWindow(shell_->window_handle());
    EXPECT_TRUE(ixo_test::WaitForForeground(shell_->window_handle()));
    space_ = shell_->CurrentSpaceId();
    ASSERT_FALSE(space_.empty());
  }
  IxoCoordinator& coordinator() { return built_->coordinator(); }
  int64_t ShellId() {
    for (const auto& [id, entry] : coordinator().shell_table().shells()) {
      if (entry.shell.get() == shell_) return id;
    }
    return 0;
  }
  // The flat reply of an in-process call.
  base::DictValue Call(const std::string& name, const std::string& payload) {
    const std::string text = coordinator().services().control_dispatcher().RunVerbText(
        name, payload, 0, 0);
    std::optional<base::DictValue> reply = ParseJsonDict(text, 0, kJsonDepthLimit);
    EXPECT_TRUE(reply) << name << " " << text;
    return reply ? std::move(*reply) : base::DictValue();
  }
  static std::string Str(const base::DictValue& d, const char* path) {
    const std::string* s = d.FindStringByDottedPath(path);
    return s ? *s : "(none)";
  }
  DbRow Row(const std::string& guid) {
    DbRow row;
    sqlite3* db = nullptr;
    const std::string path = coordinator().local_store().directory() + "\\LocalStore.sqlite";
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK)
        << path;
    sqlite3_stmt* st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db,
                                 "SELECT type, title, url, COALESCE(parentGuid,''), "
                                 "COALESCE(spaceId,''), COALESCE(profileId,''), icon, "
                                 "COALESCE(layout,''), idx FROM tab WHERE guid = ?",
                                 -1, &st, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_bind_text(st, 1, guid.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW) {
      auto text = [&](int i) {
        const unsigned char* t = sqlite3_column_text(st, i);
        return t ? std::string(reinterpret_cast<const char*>(t)) : std::string();
      };
      row.found = true;
      row.type = sqlite3_column_int(st, 0);
      row.title = text(1);
      row.url = text(2);
      row.parent = text(3);
      row.space = text(4);
      row.profile = text(5);
      row.icon = text(6);
      row.layout = text(7);
      row.index = sqlite3_column_int(st, 8);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return row;
  }
  // The database's root folder of the Space's bookmarks.
  std::string SpaceRoot(const std::string& space) {
    sqlite3* db = nullptr;
    const std::string path = coordinator().local_store().directory() + "\\LocalStore.sqlite";
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    std::string root = "(no root)";
    if (sqlite3_prepare_v2(db, "SELECT bookmarkRootGuid FROM space WHERE spaceId = ?", -1, &st,
                           nullptr) == SQLITE_OK) {
      sqlite3_bind_text(st, 1, space.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(st) == SQLITE_ROW && sqlite3_column_text(st, 0)) {
        root = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return root;
  }
  // The guids of the sidebar's rows as the shell window laid them out.
  std::vector<std::string> SidebarGuids() {
    std::vector<std::string> guids;
    for (const base::Value& row : shell_->SidebarRowsJson()) {
      const base::DictValue* dict = row.GetIfDict();
      const std::string* guid = dict ? dict->FindString("guid") : nullptr;
      if (guid && !guid->empty()) guids.push_back(*guid);
    }
    return guids;
  }
  void Screenshot(const wchar_t* name) {
    shell_->InvalidateModel();
    ASSERT_TRUE(ixo_test::WaitForPainted(shell_->window_handle()));
    RECT area{};
    GetWindowRect(shell_->window_handle(), &area);
    EXPECT_TRUE(ixo_test::SaveScreenAreaPng(area, nullptr, ixo_test::ExeDir() + L"\\" + name));
  }
  // Calls made by a real agent program through the relay, on one channel.
  base::DictValue AgentCalls(const std::string& calls) {
    IxoControlServer& server =
        static_cast<IxoControlServerHolder&>(coordinator().services().control_server()).server();
    ixo_test::ControlRelay relay(server.pipe_name());
    std::optional<base::DictValue> out =
        ixo_test::RunAgentCalls(relay.port(), server.token_for_testing(), calls);
    EXPECT_TRUE(out) << "the agent program gave no answer";
    return out ? std::move(*out) : base::DictValue();
  }

  std::unique_ptr<BuiltInCoordinator> built_;
  ixo_framework::WindowId window_ = 0;
  IxoShellWindow* shell_ = nullptr;  // Owned by the coordinator.
  std::string space_;
};

}  // namespace ixo_client
