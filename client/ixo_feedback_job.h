// A queued feedback report as its job directory holds it: the job record,
// its "manifest.json" (written whole through a replacing move, read back
// tolerantly), the request the form hands in, the attachment check and the
// report's metadata. Any thread; no locks; failures come back as results.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "ixo_json_value.h"

namespace ixo_client {

inline constexpr int kFeedbackArchiveStrategyVersion = 6;
inline constexpr int64_t kFeedbackAttachmentLimitBytes = 10485760;

struct FeedbackSourceAttachment {
  std::string relativePath;
  std::string filename;
  std::string mimeType;
  int64_t size = 0;
};

struct FeedbackPreparedAttachment {
  std::string id;
  std::string relativePath;
  std::string filename;
  std::string mimeType;
  int64_t size = 0;
  std::string attachmentType;  // "log", "screenshot" or "other"
  bool required = false;
  std::string status;  // "queued", "uploaded" or "failed"
  int32_t retryCount = 0;
  std::string objectKey;
};

struct FeedbackJob {
  std::string id;
  int64_t createdAtMs = 0;
  std::string description;
  std::string contactEmail;
  base::DictValue metadata;
  std::vector<FeedbackSourceAttachment> sourceImages;
  std::vector<FeedbackSourceAttachment> sourceFiles;
  std::optional<FeedbackSourceAttachment> chromiumSystemLogs;
  std::vector<FeedbackPreparedAttachment> preparedAttachments;
  int32_t archiveStrategyVersion = 0;
  std::string status;
  int32_t retryCount = 0;
  int64_t nextAttemptAtMs = 0;
  std::string lastError;
};

struct FeedbackAttachmentInput {
  std::wstring display_name;  // the proposed name of a pasted image
  bool is_image = false;
  std::wstring source_path;  // empty for a pasted image
  std::string image_bytes;   // PNG of a pasted image
};

struct FeedbackRequest {
  std::string description;
  std::string page_url;
  std::string page_title;
  std::map<std::string, std::string> extensions;  // name -> version
  std::map<std::string, std::string> extra;
  std::optional<std::string> system_logs;
  std::vector<FeedbackAttachmentInput> attachments;
};

// Milliseconds since 1970 from the system clock.
int64_t FeedbackNowMs();

// Whether the file may be attached: a regular file of at most 10 MiB. On
// false `error` says why (replaced, not appended).
[[nodiscard]] bool CheckAttachmentFile(const std::wstring& path, int64_t* size,
                                       std::string* mime_type, bool* is_image,
                                       std::string* error);
FeedbackSourceAttachment MakeSourceAttachment(const std::wstring& job_directory,
                                              const std::wstring& path,
                                              const std::string& mime_type);
[[nodiscard]] bool WriteJobManifest(const FeedbackJob& job, const std::wstring& job_directory);
// Nothing when the manifest is missing, not an object, or lacks id or status.
std::optional<FeedbackJob> ReadJobManifest(const std::wstring& job_directory);
std::optional<FeedbackSourceAttachment> ReadSourceAttachment(const base::DictValue& object);
// The metadata object of a new job.
base::DictValue BuildFeedbackMetadata(const FeedbackRequest& request, const std::string& job_id);
// `relative_path` ("a/b") below the job directory.
std::wstring JobFilePath(const std::wstring& job_directory, const std::string& relative_path);

}  // namespace ixo_client
