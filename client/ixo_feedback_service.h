// The feedback API of the account service: presign upload addresses for a
// job's prepared attachments, upload each with one PUT, submit the report.
// Every call is synchronous on the outbox worker thread, takes the account's
// current access token, never retries, and reports failure as an English
// text (empty for success). The token never reaches a log line.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "ixo_auth.h"
#include "ixo_feedback_job.h"
#include "ixo_json_value.h"

namespace ixo_client {

inline constexpr size_t kFeedbackBatchLimit = 5;

struct PresignedUpload {
  std::string filename;
  std::string objectKey;
  std::string uploadUrl;
  std::map<std::string, std::string> headers;
};

// POSTs `request` to AccountWebUrl() + `path` with the bearer token; on
// success moves the answer's "data" object (when there is one) into `data`.
void PostAccountServiceJson(std::string* error, const IxoAuth::TokenHandle& auth,
                            const std::string& path, const base::DictValue& request,
                            base::DictValue* data);
// Refills `uploads` whenever the service answered with success.
void PresignAttachments(std::string* error, const IxoAuth::TokenHandle& auth,
                        const std::vector<FeedbackPreparedAttachment>& batch,
                        std::vector<PresignedUpload>* uploads);
void UploadPreparedAttachment(std::string* error, const FeedbackPreparedAttachment& attachment,
                              const PresignedUpload& upload, const std::wstring& job_directory);
// Sets `feedback_id` only on success.
void SubmitFeedback(std::string* error, const IxoAuth::TokenHandle& auth, const FeedbackJob& job,
                    std::string* feedback_id);

}  // namespace ixo_client
