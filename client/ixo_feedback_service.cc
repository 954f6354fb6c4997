/*
 * Carries out the three network steps of delivering a report: asking for upload addresses, sending
 * the bytes of one attachment, and submitting the report that refers to them. The two
 * account-service calls share PostAccountServiceJson, while the upload goes straight to the
 * address it was given. A step reports failure as text in error and success as an empty string, so
 * callers test the string after each call. The caller links the steps: SubmitFeedback includes
 * just those attachments of the job that carry an object key and the status "uploaded", and
 * nothing here sets either. No state is kept between calls.
 */
#include "ixo_feedback_service.h"

#include "ixo_windows.h"

#include <algorithm>

#include "ixo_http.h"
#include "ixo_identity.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"
#include "ixo_string_util.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

constexpr size_t kJsonDepth = 200;
constexpr char kPresignPath[] = "/api/auth/feedback/v2/attachments/presign";
constexpr char kSubmitPath[] = "/api/auth/feedback/v2/submit";
constexpr char kNoAccount[] = "No account is available for feedback submission.";
constexpr int64_t kMaxAnnouncedSize = 2147483647;

// The size is sent as an int, so larger values are held at its maximum and negative ones become 0
// instead of wrapping.
int CappedSize(int64_t size) {
  return static_cast<int>(std::clamp<int64_t>(size, 0, kMaxAnnouncedSize));
}

// A missing member and one of another type both give an empty string, which PresignAttachments
// treats as an incomplete entry.
std::string StringMember(const base::DictValue& object, std::string_view key) {
  const std::string* value = object.FindString(key);
  return value ? *value : std::string();
}

// Shared by presign and submit, so both requests describe an attachment with the same values.
void AppendAttachmentFields(const FeedbackPreparedAttachment& attachment, base::DictValue* out) {
  out->Set("filename", attachment.filename);
  out->Set("mime_type", attachment.mimeType);
  out->Set("size", CappedSize(attachment.size));
  out->Set("attachment_type", attachment.attachmentType);
}

// Appends to out, so it must be passed in empty. The whole content is held in memory.
bool ReadWholeFile(const std::wstring& path, std::string* out) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  char buffer[65536];
  DWORD read = 0;
  while (ReadFile(file, buffer, sizeof(buffer), &read, nullptr) && read > 0) out->append(buffer, read);
  CloseHandle(file);
  return true;
}

}  // namespace

// On success data is replaced only if the answer holds a "data" object; otherwise it stays as
// passed in. Each failure path leaves a non-empty error.
void PostAccountServiceJson(std::string* error, const IxoAuth::TokenHandle& auth,
                            const std::string& path, const base::DictValue& request,
                            base::DictValue* data) {
  const std::string token = auth.AccessToken();
  if (token.empty()) {
    *error = kNoAccount;
    return;
  }
  std::optional<std::string> body = WriteJsonToString(request, kJsonDepth);
  if (!body) {
    *error = "The request could not be encoded.";
    return;
  }
  const std::wstring headers =
      L"Content-Type: application/json\r\nAccept: application/json\r\nAuthorization: Bearer " +
      Utf8ToWide(token);
  const HttpResponse response =
      HttpRequest(L"POST", AccountWebUrl() + path, headers, *body, kHttpJsonBodyLimit);
  if (!response.ok) {
    *error = "The account service could not be reached.";
    return;
  }
  // Drops the refused token but does not repeat the request; the 401 is reported below like other
  // HTTP errors, and trying again is up to the caller.
  if (response.status == 401) auth.InvalidateAccessToken();
  if (response.status < 200 || response.status > 299) {
    // At most 600 characters of the answer go to the log; the error text carries just the status.
    LOG(ERROR) << "[Feedback] " << path << " -> HTTP " << response.status << ": "
               << response.body.substr(0, 600);
    *error = "HTTP error " + std::to_string(response.status) + ".";
    return;
  }
  std::optional<base::DictValue> answer = ParseJsonDict(response.body, 0, kJsonDepth);
  if (!answer) {
    *error = "The account service returned an unreadable response.";
    return;
  }
  const base::Value* code = answer->Find("code");
  // A 2xx status alone is not success. {"code":0} is accepted, while a missing code, another
  // number or the string "0" counts as a refusal.
  if (code && code->kind() == base::Value::Kind::kInt && code->GetInt() == 0) {
    if (base::DictValue* payload = answer->FindDict("data")) *data = std::move(*payload);
    error->clear();
    return;
  }
  const std::string* message = answer->FindString("message");
  *error = message && !message->empty() ? *message : "The account service refused the request.";
}

void PresignAttachments(std::string* error, const IxoAuth::TokenHandle& auth,
                        const std::vector<FeedbackPreparedAttachment>& batch,
                        std::vector<PresignedUpload>* uploads) {
  // Checked before sending, so too large a batch costs no request.
  if (batch.size() > kFeedbackBatchLimit) {
    *error = "Feedback V2 presign supports at most five attachments per request";
    return;
  }
  base::ListValue attachments;
  for (const FeedbackPreparedAttachment& attachment : batch) {
    base::DictValue entry;
    AppendAttachmentFields(attachment, &entry);
    attachments.Append(std::move(entry));
  }
  base::DictValue request;
  request.Set("attachments", std::move(attachments));
  base::DictValue data;
  PostAccountServiceJson(error, auth, kPresignPath, request, &data);
  if (!error->empty()) return;
  // Cleared only after the request succeeded, so a failed request leaves the caller's earlier
  // entries in place.
  uploads->clear();
  if (const base::ListValue* answered = data.FindList("attachments")) {
    for (const base::Value& element : *answered) {
      const base::DictValue* object = element.GetIfDict();
      if (!object) continue;
      PresignedUpload upload;
      upload.filename = StringMember(*object, "filename");
      upload.objectKey = StringMember(*object, "object_key");
      upload.uploadUrl = StringMember(*object, "upload_url");
      if (const base::DictValue* headers = object->FindDict("headers")) {
        for (const auto& [name, value] : *headers) {
          if (const std::string* text = value.GetIfString()) upload.headers[std::string(name)] = *text;
        }
      }
      // An entry without a key or an address cannot be used. Leaving it out makes the count below
      // differ, which fails the batch: 3 requested and 2 usable is an error. Since uploads may
      // then be partly filled, error must be checked before using it.
      if (!upload.objectKey.empty() && !upload.uploadUrl.empty()) {
        uploads->push_back(std::move(upload));
      }
    }
  }
  if (uploads->size() != batch.size()) {
    *error = "The presign response did not cover every attachment.";
    return;
  }
  error->clear();
}

// No access token is sent: a presigned address carries its own authorisation.
void UploadPreparedAttachment(std::string* error, const FeedbackPreparedAttachment& attachment,
                              const PresignedUpload& upload, const std::wstring& job_directory) {
  std::string body;
  if (!ReadWholeFile(JobFilePath(job_directory, attachment.relativePath), &body)) {
    *error = "The prepared attachment could not be read: " + attachment.filename;
    return;
  }
  std::wstring headers;
  bool has_type = false;
  // The headers from the presign answer are passed on as given, because a presigned address can be
  // bound to them.
  for (const auto& [name, value] : upload.headers) {
    headers += Utf8ToWide(name) + L": " + Utf8ToWide(value) + L"\r\n";
    // Header names ignore case, so "content-type" counts too and the header is not sent twice.
    if (CompareCaseInsensitiveAscii(name, "Content-Type") == 0) has_type = true;
  }
  if (!has_type) headers += L"Content-Type: " + Utf8ToWide(attachment.mimeType) + L"\r\n";
  const HttpResponse response =
      HttpRequest(L"PUT", upload.uploadUrl, headers, body, kHttpJsonBodyLimit);
  if (!response.ok) {
    *error = "The upload could not be sent: " + attachment.filename;
    return;
  }
  if (response.status >= 200 && response.status <= 299) {
    error->clear();
    return;
  }
  *error = "The upload was refused (HTTP " + std::to_string(response.status) +
           "): " + attachment.filename;
}

void SubmitFeedback(std::string* error, const IxoAuth::TokenHandle& auth, const FeedbackJob& job,
                    std::string* feedback_id) {
  base::ListValue attachments;
  size_t count = 0;
  for (const FeedbackPreparedAttachment& attachment : job.preparedAttachments) {
    // Attachments that were not uploaded are left out silently; the report is sent without them.
    if (attachment.status != "uploaded" || attachment.objectKey.empty()) continue;
    base::DictValue entry;
    entry.Set("object_key", attachment.objectKey);
    AppendAttachmentFields(attachment, &entry);
    attachments.Append(std::move(entry));
    ++count;
  }
  if (count > kFeedbackBatchLimit) {
    *error = "Feedback V2 submit supports at most five attachments";
    return;
  }
  base::DictValue request;
  request.Set("description", "[Windows] " + job.description);
  if (!job.contactEmail.empty()) request.Set("contact_email", job.contactEmail);
  // The job is read-only here and the request takes ownership of its members, so the metadata is
  // copied.
  request.Set("metadata", job.metadata.Clone());
  request.Set("attachments", std::move(attachments));
  base::DictValue data;
  PostAccountServiceJson(error, auth, kSubmitPath, request, &data);
  if (!error->empty()) return;
  const base::Value* id = data.Find("feedback_id");
  *feedback_id = id && id->kind() == base::Value::Kind::kInt ? std::to_string(id->GetInt()) : "0";
  error->clear();
}

}  // namespace ixo_client
