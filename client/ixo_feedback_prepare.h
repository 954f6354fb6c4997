// Turns a queued job's logs, images and files into at most five prepared
// attachments of at most 20 MiB each, written into the job's "prepared"
// directory: a log archive, images (re-encoded when too large, zipped when
// too many) and archives of the other files. The logs are copied with
// tokens, codes, keys and user paths masked before they are packed.
// Outbox worker thread only; no state between calls.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "ixo_feedback_job.h"
#include "ixo_feedback_zip.h"

namespace ixo_client {

inline constexpr int64_t kPreparedAttachmentLimitBytes = 20971520;
inline constexpr int64_t kLogTailLimitBytes = 20447232;
inline constexpr int kSubmitSlots = 5;

// On success replaces `prepared` and clears `error`; on failure leaves
// `prepared` as it was and says why.
void PrepareAttachments(std::string* error, const std::wstring& job_directory,
                        const FeedbackJob& job, const std::wstring& base_directory,
                        std::vector<FeedbackPreparedAttachment>* prepared);
FeedbackPreparedAttachment MakePreparedAttachment(const std::wstring& path,
                                                  const std::wstring& job_directory,
                                                  const std::string& filename,
                                                  const std::string& mime_type, int64_t size,
                                                  const std::string& attachment_type,
                                                  bool required);
std::vector<FeedbackPreparedAttachment> BuildAttachmentZips(
    const std::vector<ZipEntry>& members, const std::wstring& prepared_directory,
    const std::wstring& job_directory, const std::string& archive_name, const std::string& stem,
    const std::string& attachment_type, bool required, std::string* error);
std::vector<FeedbackPreparedAttachment> TrimToSubmitSlots(
    std::vector<FeedbackPreparedAttachment> records, int keep, const std::wstring& job_directory,
    const std::string& label);
// One line of log text with bearer tokens, JWTs, secret-named parameters and
// members, and user directories masked. `user_profile` is the current user's
// profile directory (may be empty).
std::string MaskLogLine(std::string_view line, std::string_view user_profile);

}  // namespace ixo_client
