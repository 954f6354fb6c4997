// What the tests of the sync state files share: a file held open the way
// another process would hold it, reads that do not pause between their
// retries, and the files a folder holds.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ixo_file_io.h"

namespace ixo_sync_test {

// Opens the file with no sharing, so every read of it fails until the
// object goes away.
class HeldOpenFile {
 public:
  explicit HeldOpenFile(const std::wstring& path)
      : handle_(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE);
  }
  ~HeldOpenFile() { Release(); }
  HeldOpenFile(const HeldOpenFile&) = delete;
  HeldOpenFile& operator=(const HeldOpenFile&) = delete;
  void Release() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_;
};

// Read retries of a held file go by without their 100 ms pauses.
class NoRetryPause {
 public:
  NoRetryPause() {
    hooks_.sleep_ms = [](unsigned) {};
    ixo_client::SetFileIoHooksForTesting(&hooks_);
  }
  ~NoRetryPause() { ixo_client::SetFileIoHooksForTesting(nullptr); }
  NoRetryPause(const NoRetryPause&) = delete;
  NoRetryPause& operator=(const NoRetryPause&) = delete;

 private:
  ixo_client::FileIoHooksForTesting hooks_;
};

// The names in a folder, without "." and "..".
inline std::vector<std::wstring> FolderNames(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

// Whether a name in the folder begins with `prefix`.
inline bool FolderHoldsNameStartingWith(const std::wstring& folder, const std::wstring& prefix) {
  for (const std::wstring& name : FolderNames(folder)) {
    if (name.rfind(prefix, 0) == 0) return true;
  }
  return false;
}

// Two writer threads put `values` into one file in turn while two reader
// threads read it back: every write must succeed and every read must give
// one of the values whole.
template <typename T>
void ExpectReadersSeeOnlyWholeValues(const std::vector<T>& values,
                                     const std::function<bool(const T&)>& write,
                                     const std::function<T()>& read, int rounds) {
  ASSERT_TRUE(write(values[0]));
  std::atomic<int> torn{0};
  std::atomic<int> failed_writes{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < rounds; ++i) {
        if (t % 2 == 0) {
          if (!write(values[(t + i) % values.size()])) ++failed_writes;
        } else {
          const T seen = read();
          bool whole = false;
          for (const T& value : values) whole |= seen == value;
          if (!whole) ++torn;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(torn.load(), 0);
  EXPECT_EQ(failed_writes.load(), 0);
}

}  // namespace ixo_sync_test
