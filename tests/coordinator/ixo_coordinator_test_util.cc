#include "ixo_coordinator_test_util.h"

namespace ixo_client {

ScopedLogCapture::ScopedLogCapture() : path_(dir_.Child(L"capture.log")) {
  LoggingSettings settings;
  settings.destinations = kLogToFile;
  settings.log_file_path = path_;
  InitLogging(settings);
  SetMinLogLevel(kLogInfo);
}

ScopedLogCapture::~ScopedLogCapture() { RestoreTestLogging(); }

std::string ScopedLogCapture::Text() const {
  if (!ixo_test::FileExists(path_)) return std::string();
  return ixo_test::ReadFileBytes(path_);
}

void RestoreTestLogging() {
  LoggingSettings settings;
  settings.destinations = kLogToStderr;
  InitLogging(settings);
  SetMinLogLevel(kLogInfo);
  SetLogItems(false, false, false);
}

}  // namespace ixo_client
