// Helpers of the coordinator tests: logging captured into a file, and the
// default test logging put back afterwards.
#pragma once

#include <string>

#include "common/ixo_test_util.h"
#include "ixo_logging.h"

namespace ixo_client {

// Sends every log line from INFO up to a file while it lives.
class ScopedLogCapture {
 public:
  ScopedLogCapture();
  ~ScopedLogCapture();
  ScopedLogCapture(const ScopedLogCapture&) = delete;
  ScopedLogCapture& operator=(const ScopedLogCapture&) = delete;

  std::string Text() const;

 private:
  ixo_test::TempDir dir_;
  std::wstring path_;
};

// Standard error only, everything from INFO, no prefix items.
void RestoreTestLogging();

}  // namespace ixo_client
