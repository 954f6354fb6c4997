#include "ixo_first_time_actions.h"

#include "ixo_analytics_properties.h"
#include "ixo_file_io.h"
#include "ixo_product_version.h"
#include "ixo_string_util.h"

#include <algorithm>

namespace ixo_client {

InstallEvent BuildInstallEvent(const std::wstring& dir) {
  InstallEvent result;
  if (dir.empty()) return result;
  const std::wstring path = dir + L"\\ixo_last_version";
  std::string text;
  if (ReadFileToString(path, &text) == FileReadStatus::kError) return result;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) {
    text.pop_back();
  }
  if (text == kIxoProductVersion) return result;
  (void)WriteFileAtomic(path, kIxoProductVersion);
  result.properties.Set("version", kIxoProductVersion);
  result.properties.Set("build", kIxoBuildNumber);
  if (text.empty()) {
    result.event = "Application Installed";
  } else {
    result.event = "Application Updated";
    result.properties.Set("previous_version", text);
  }
  return result;
}

void FirstTimeActions::Load(const std::wstring& dir, int64_t now_ms) {
  if (dir.empty()) return;
  path_ = dir + L"\\ixo_first_time_actions";
  actions_.clear();
  install_time_ = 0;
  std::string text;
  if (ReadFileToString(path_, &text) == FileReadStatus::kError) {
    path_.clear();
    return;
  }
  const std::vector<std::string_view> lines =
      SplitStringPieces(text, "\r\n", SplitWhitespace::kTrimWhitespace,
                        SplitResult::kSplitWantNonEmpty);
  // A first line such as "12abc" is not an install time: the record starts
  // afresh rather than keep a stray number and lose the actions after it.
  int64_t install = 0;
  if (!lines.empty() && StringToInt64(lines.front(), &install) && install > 0) {
    install_time_ = install;
    for (size_t i = 1; i < lines.size(); ++i) actions_.emplace_back(lines[i]);
    return;
  }
  install_time_ = now_ms;
  actions_.clear();
  Write();
}

bool FirstTimeActions::Record(std::string_view action, int64_t now_ms,
                              base::DictValue* properties) {
  if (action.empty() || path_.empty()) return false;
  if (std::find(actions_.begin(), actions_.end(), action) != actions_.end()) return false;
  actions_.emplace_back(action);
  Write();
  const int64_t seconds = (now_ms - install_time_) / 1000;
  *properties = AnalyticsActionProps(action);
  properties->Set("seconds_since_install", seconds < 1 ? 0 : static_cast<int>(seconds));
  return true;
}

void FirstTimeActions::Write() const {
  std::string text = std::to_string(install_time_) + "\n";
  for (const std::string& action : actions_) text += action + "\n";
  (void)WriteFileAtomic(path_, text);
}

}  // namespace ixo_client
