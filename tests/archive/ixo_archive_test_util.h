// A scratch directory the Linux side can read too (under /tmp), and the
// sqlite3 command-line tool reading a database file there.
#pragma once

#include "ixo_windows.h"

#include <string>

#include "common/ixo_test_util.h"
#include "ixo_text_conversion.h"

namespace ixo_client {

class UnixScratchDir {
 public:
  UnixScratchDir() {
    static int count = 0;
    unix_ = "/tmp/ixo-archive-" + ixo_test::ProcessTagUtf8() + "-" +
            std::to_string(++count);
    (void)ixo_test::RunUnixShell(L"rm -rf " + Utf8ToWide(unix_) + L"; mkdir -p " +
                                 Utf8ToWide(unix_));
  }
  ~UnixScratchDir() { (void)ixo_test::RunUnixShell(L"rm -rf " + Utf8ToWide(unix_)); }
  UnixScratchDir(const UnixScratchDir&) = delete;
  UnixScratchDir& operator=(const UnixScratchDir&) = delete;

  // The directory as the Windows side names it.
  std::wstring path() const { return Windows(unix_); }
  const std::string& unix_path() const { return unix_; }

  static std::wstring Windows(const std::string& unix_path) {
    std::wstring path = L"Z:" + Utf8ToWide(unix_path);
    for (wchar_t& c : path) {
      if (c == L'/') c = L'\\';
    }
    return path;
  }

  // The rows the sqlite3 tool prints for `sql` on the file (one line each,
  // columns joined by "|"); "" when it printed nothing.
  std::string Sqlite(const std::string& file, const std::string& sql) const {
    const std::string script = unix_ + "/query.sql";
    const std::string out = unix_ + "/query.out";
    ixo_test::WriteFileBytes(Windows(script), sql + "\n");
    DeleteFileW(Windows(out).c_str());
    if (!ixo_test::RunUnixShell(L"/usr/bin/sqlite3 " + Utf8ToWide(unix_ + "/" + file) + L" < " +
                                Utf8ToWide(script) + L" > " + Utf8ToWide(out) + L" 2>&1")) {
      return "(sqlite3 did not start)";
    }
    return ixo_test::ReadFileBytes(Windows(out));
  }

 private:
  std::string unix_;
};

}  // namespace ixo_client
