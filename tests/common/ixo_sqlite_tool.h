// Reads an SQLite database file back with the sqlite3 tool of the machine, so
// a test sees what really reached the file, not what the product's own reader
// makes of it. A database still open in write-ahead mode is read with its log.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_test_util.h"

namespace ixo_test {

// Runs `sql` on a copy of the database at `database` (a Windows path): one
// line per result row, columns split by "|", NULL as "<null>", errors as the
// tool prints them.
inline std::vector<std::string> SqliteQuery(const std::wstring& database, const std::string& sql) {
  static int runs = 0;
  const std::wstring base = L"/tmp/ixo-sqlite-" + ixo_test::ProcessTag() + L"-" +
                            std::to_wstring(++runs);
  auto windows = [](std::wstring path) {
    for (wchar_t& c : path) {
      if (c == L'/') c = L'\\';
    }
    return L"Z:" + path;
  };
  const std::wstring copy = base + L".sqlite", script = base + L".sql", out = base + L".out";
  std::vector<std::string> lines;
  if (!CopyFileW(database.c_str(), windows(copy).c_str(), FALSE)) {
    ADD_FAILURE() << "the database file could not be copied";
    return lines;
  }
  // An open database's last writes may still be only in its log; the tool
  // replays a log lying beside the copy.
  const std::wstring log = database + L"-wal";
  const bool with_log = CopyFileW(log.c_str(), windows(copy + L"-wal").c_str(), FALSE) != FALSE;
  WriteFileBytes(windows(script), ".nullvalue <null>\n" + sql + "\n");
  EXPECT_TRUE(RunUnixShell(L"/usr/bin/sqlite3 -bail -separator '|' " + copy + L" < " + script +
                           L" > " + out + L" 2>&1"));
  const std::string text = ReadFileBytes(windows(out));
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  for (const std::wstring& file : {copy, script, out}) DeleteFileW(windows(file).c_str());
  if (with_log) {
    DeleteFileW(windows(copy + L"-wal").c_str());
    DeleteFileW(windows(copy + L"-shm").c_str());
  }
  return lines;
}

}  // namespace ixo_test
