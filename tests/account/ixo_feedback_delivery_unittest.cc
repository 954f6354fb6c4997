// Delivering queued reports to the account service's feedback API (the test
// feedback service over HTTPS, with hana signed in at the test identity
// provider): presign, upload, submit, and what a failing service does to a
// job across restarts of the outbox. Nothing is ever sent twice once the
// service took it.
#include <objbase.h>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_account_test_support.h"
#include "ixo_auth.h"
#include "ixo_feedback_files.h"
#include "ixo_feedback_job.h"
#include "ixo_feedback_outbox.h"
#include "ixo_feedback_service.h"
#include "ixo_feedback_test_support.h"
#include "ixo_identity.h"
#include "ixo_json_reader.h"
#include "ixo_json_writer.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

using ixo_feedback_test::FeedbackService;
using ixo_feedback_test::ServiceRequest;

// Start value of the clock that the tests hand to the outbox, in milliseconds; due times below are
// written as offsets from it.
constexpr int64_t kStart = 1767000000000;

// Drives the outbox by hand: it has no worker thread, so a delivery pass runs when a test calls
// RunPassForTesting(). Time comes from now_, and pauses are recorded in pauses_ instead of being
// slept through, so minutes and weeks pass by assigning a number.
class FeedbackDeliveryTest : public testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ASSERT_NE(ixo_account_test::ProviderPort(), 0) << "the identity provider is not running";
    ASSERT_TRUE(ixo_feedback_test::UseFeedbackService(temp_.path()));
    auth_ = ixo_feedback_test::SignInHana(temp_.path());
    ASSERT_TRUE(auth_);
    account_ = auth_->user().sub;
    FeedbackService::Get().Reset();
    Restart();
  }
  void TearDown() override {
    // The outbox was started with a reference to the IxoAuth, so it goes first. googletest calls
    // TearDown even after a failed ASSERT in SetUp, and resetting an empty pointer is harmless
    // then.
    outbox_.reset();
    auth_.reset();
    SetServiceHosts(BuiltInServiceHosts());
    CoUninitialize();
  }

  // A new outbox object over the same directory, as after a restart.
  void Restart() {
    // The old object must let go of the directory before a new one starts on it. The clock and the
    // recorded pauses belong to the fixture, so they carry on across the restart.
    outbox_.reset();
    IxoFeedbackOutbox::Timing timing;
    timing.worker = false;
    timing.now_ms = [this] { return now_; };
    timing.pause_ms = [this](DWORD ms) { pauses_.push_back(ms); };
    outbox_ = std::make_unique<IxoFeedbackOutbox>(timing);
    outbox_->Start(temp_.path(), *auth_);
    outbox_->SetAccount(account_, "hana@example.test");
  }

  // Queues a report with an image, a text file and system logs, and returns its job directory. It
  // expects that job to be the only one of the account, so call it once while a job is pending.
  std::wstring EnqueueReport() {
    FeedbackRequest request;
    request.description = "The video stutters.";
    request.page_url = "https://video.test/watch";
    request.system_logs = "engine: GPU process restarted\n";
    const std::wstring shot = temp_.Child(L"shot.png");
    ixo_test::WriteFileBytes(shot, ixo_feedback_test::MakePng(32, 16, /*noise=*/true));
    const std::wstring notes = temp_.Child(L"notes.txt");
    ixo_test::WriteFileBytes(notes, "what I saw");
    FeedbackAttachmentInput image;
    image.source_path = shot;
    FeedbackAttachmentInput file;
    file.source_path = notes;
    request.attachments = {image, file};
    std::string error;
    EXPECT_TRUE(outbox_->Enqueue(request, &error)) << error;
    const std::vector<std::wstring> jobs =
        ListDirectoryEntries(outbox_->AccountOutboxDirectory(account_), true);
    EXPECT_EQ(jobs.size(), 1u);
    return jobs.empty() ? std::wstring()
                        : JoinPath(outbox_->AccountOutboxDirectory(account_), jobs.front());
  }

  FeedbackJob Manifest(const std::wstring& job_dir) {
    std::optional<FeedbackJob> job = ReadJobManifest(job_dir);
    EXPECT_TRUE(job) << "no readable manifest";
    // A missing manifest is recorded as a failure, and the test goes on with an empty job instead
    // of reading through an empty optional.
    return job ? std::move(*job) : FeedbackJob();
  }

  // Declared first and so destroyed last: the directory outlives the objects that keep files in
  // it.
  ixo_test::TempDir temp_;
  std::unique_ptr<IxoAuth> auth_;
  std::string account_;
  int64_t now_ = kStart;
  std::vector<DWORD> pauses_;
  std::unique_ptr<IxoFeedbackOutbox> outbox_;
};

TEST_F(FeedbackDeliveryTest, AReportIsPresignedUploadedAndSubmittedOnceThenItsJobIsGone) {
  const std::wstring job_dir = EnqueueReport();
  // Read before the pass, because delivery deletes the job directory and the id is compared with
  // the submitted trace id further down.
  const FeedbackJob queued = Manifest(job_dir);
  // The pass answers whether the current account still has a job waiting, so false after a
  // delivery means that the queue is empty.
  EXPECT_FALSE(outbox_->RunPassForTesting()) << "nothing should be left pending";
  EXPECT_FALSE(ixo_test::FileExists(job_dir));

  FeedbackService& service = FeedbackService::Get();
  const std::vector<ServiceRequest> presigns = service.Answered("presign");
  const std::vector<ServiceRequest> uploads = service.Answered("upload");
  const std::vector<ServiceRequest> submits = service.Answered("submit");
  // The screenshot alone first (required), then the log and file archives.
  ASSERT_EQ(presigns.size(), 2u);
  const base::ListValue* first = presigns[0].json.FindList("attachments");
  ASSERT_TRUE(first);
  ASSERT_EQ(first->size(), 1u);
  EXPECT_EQ(*(*first)[0].GetDict().FindString("filename"), "shot.png");
  EXPECT_EQ(*(*first)[0].GetDict().FindString("attachment_type"), "screenshot");
  const base::ListValue* second = presigns[1].json.FindList("attachments");
  ASSERT_TRUE(second);
  ASSERT_EQ(second->size(), 2u);
  EXPECT_EQ(*(*second)[0].GetDict().FindString("filename"), "logs.zip");
  EXPECT_EQ(*(*second)[1].GetDict().FindString("filename"), "others.zip");
  for (const ServiceRequest& presign : presigns) {
    EXPECT_EQ(presign.authorization.rfind("Bearer ", 0), 0u);
    // The prefix takes 7 characters, so more than 20 in all means that a token of at least 14
    // follows it.
    EXPECT_GT(presign.authorization.size(), 20u);
  }

  // Three uploads, each to its own presigned address, with the presigned
  // header and no account token.
  ASSERT_EQ(uploads.size(), 3u);
  std::set<std::string> targets;
  for (const ServiceRequest& upload : uploads) {
    targets.insert(upload.path);
    EXPECT_EQ(upload.authorization, "");
    EXPECT_FALSE(upload.header_trace.empty());
  }
  EXPECT_EQ(targets.size(), 3u);
  EXPECT_EQ(uploads[0].content_type, "image/png");
  // The image is sent byte for byte as it was on disk; the log and the text file travel inside the
  // two archives.
  EXPECT_EQ(ixo_test::ReadFileBytes(ixo_client::Utf8ToWide(uploads[0].upload_file)),
            ixo_test::ReadFileBytes(temp_.Child(L"shot.png")));
  EXPECT_EQ(uploads[1].content_type, "application/zip");

  ASSERT_EQ(submits.size(), 1u);
  const base::DictValue& report = submits[0].json;
  // The service receives the description with a platform prefix; the job itself keeps the user's
  // words alone.
  EXPECT_EQ(*report.FindString("description"), "[Windows] The video stutters.");
  EXPECT_EQ(*report.FindString("contact_email"), "hana@example.test");
  EXPECT_EQ(*report.FindStringByDottedPath("metadata.client_context.trace_id"), queued.id);
  EXPECT_EQ(*report.FindStringByDottedPath("metadata.page.url"), "https://video.test/watch");
  const base::ListValue* sent = report.FindList("attachments");
  ASSERT_TRUE(sent);
  ASSERT_EQ(sent->size(), 3u);
  // The number in the key counts presigned attachments across both calls: 1 for the screenshot,
  // then 2 and 3 for the archives.
  EXPECT_EQ(*(*sent)[0].GetDict().FindString("object_key"), "feedback/1/shot.png");
  EXPECT_EQ(*(*sent)[1].GetDict().FindString("object_key"), "feedback/2/logs.zip");
  EXPECT_EQ(*(*sent)[2].GetDict().FindString("object_key"), "feedback/3/others.zip");

  // Later passes and restarts send nothing more.
  Restart();
  now_ += 3600 * 1000;
  EXPECT_FALSE(outbox_->RunPassForTesting());
  // Two presigns, three uploads and one submit make 6 requests in all. The equality also shows
  // that none of them needed a second try.
  EXPECT_EQ(service.Requests().size(), presigns.size() + uploads.size() + submits.size());
}

TEST_F(FeedbackDeliveryTest, FailuresAreRetriedWithBackOffAcrossRestartsAndNothingIsSentTwice) {
  FeedbackService& service = FeedbackService::Get();
  const std::wstring job_dir = EnqueueReport();
  // Attempt 1: the service answers 500 to every presign call.
  service.Fail("presign", "500", 3);
  EXPECT_TRUE(outbox_->RunPassForTesting());
  FeedbackJob job = Manifest(job_dir);
  EXPECT_EQ(job.status, "failedWaitingRetry");
  EXPECT_EQ(job.retryCount, 1);
  EXPECT_EQ(job.lastError, "HTTP error 500.");
  EXPECT_EQ(job.nextAttemptAtMs, kStart + 60000);
  // One pass makes three presign calls with pauses of 2000 and 4000 ms between them and none after
  // the last. Only then is the job put off by 60000 ms, and that counts as a single retry.
  EXPECT_EQ(pauses_, (std::vector<DWORD>{2000, 4000}));
  EXPECT_TRUE(service.Answered("upload").empty());

  // Restarted 30 s later: too early, nothing is tried.
  Restart();
  now_ = kStart + 30000;
  const size_t before = service.Requests().size();
  // True although nothing was sent: a job that is not yet due still counts as waiting.
  EXPECT_TRUE(outbox_->RunPassForTesting());
  EXPECT_EQ(service.Requests().size(), before);

  // After the back-off: the screenshot's upload gets no answer twice, so it
  // is presigned again and sent to the new address; the first submit call
  // stalls without an answer; the second is taken.
  now_ = kStart + 60001;
  // Cleared so that the comparison below sees the pauses of this pass alone.
  pauses_.clear();
  service.Fail("upload", "drop", 2);
  service.Fail("submit", "stall", 1, /*ms=*/1500);
  EXPECT_FALSE(outbox_->RunPassForTesting());
  EXPECT_FALSE(ixo_test::FileExists(job_dir));
  // Two equal pauses, not 2000 and 4000 as in the first attempt: the wait does not keep growing
  // from one step of the delivery to the next.
  EXPECT_EQ(pauses_, (std::vector<DWORD>{2000, 2000}));

  const std::vector<ServiceRequest> uploads = service.Answered("upload");
  std::map<std::string, int> per_target;
  for (const ServiceRequest& upload : uploads) per_target[upload.path]++;
  // The two dropped uploads are not among the answered ones, so 3 is one accepted upload for each
  // attachment.
  ASSERT_EQ(uploads.size(), 3u) << "every attachment is taken exactly once";
  EXPECT_EQ(per_target.size(), 3u);
  const std::vector<ServiceRequest> submits = service.Answered("submit");
  ASSERT_EQ(submits.size(), 1u);
  const base::ListValue* sent = submits[0].json.FindList("attachments");
  ASSERT_TRUE(sent);
  ASSERT_EQ(sent->size(), 3u);
  // The screenshot went to the address of its second presign.
  EXPECT_EQ(*(*sent)[0].GetDict().FindString("object_key"), "feedback/2/shot.png");

  Restart();
  now_ += 3600 * 1000;
  const size_t total = service.Requests().size();
  EXPECT_FALSE(outbox_->RunPassForTesting());
  EXPECT_EQ(service.Requests().size(), total);
}

TEST_F(FeedbackDeliveryTest, ARestartAfterTheUploadsOnlySubmitsAgain) {
  FeedbackService& service = FeedbackService::Get();
  const std::wstring job_dir = EnqueueReport();
  // Three errors use up the three tries that one pass gives to a step, so the pass ends with the
  // uploads done and the submit still open.
  service.Fail("submit", "500", 3);
  EXPECT_TRUE(outbox_->RunPassForTesting());
  FeedbackJob job = Manifest(job_dir);
  EXPECT_EQ(job.status, "failedWaitingRetry");
  ASSERT_EQ(job.preparedAttachments.size(), 3u);
  // These marks on disk are what the restarted outbox goes by: an attachment that is uploaded and
  // has its object key needs neither a presign nor an upload.
  for (const FeedbackPreparedAttachment& item : job.preparedAttachments) {
    EXPECT_EQ(item.status, "uploaded") << item.filename;
    EXPECT_FALSE(item.objectKey.empty());
  }
  const size_t uploads = service.Answered("upload").size();
  const size_t presigns = service.Answered("presign").size();
  EXPECT_EQ(uploads, 3u);
  // The status report tells the same.
  std::optional<base::DictValue> status = ParseJsonDict(outbox_->StatusJson(), 0, 200);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status->FindString("account"), account_);
  const base::ListValue* jobs = status->FindList("jobs");
  ASSERT_TRUE(jobs && jobs->size() == 1u);
  const base::DictValue& entry = (*jobs)[0].GetDict();
  EXPECT_EQ(*entry.FindString("id"), job.id);
  EXPECT_EQ(*entry.FindString("status"), "failedWaitingRetry");
  EXPECT_EQ(*entry.FindString("lastError"), "HTTP error 500.");
  EXPECT_EQ(entry.FindInt("retryCount"), 1);
  EXPECT_EQ(entry.FindInt("prepared"), 3);
  EXPECT_EQ(entry.FindInt("uploaded"), 3);
  EXPECT_EQ(entry.FindInt("sourceImages"), 1);
  EXPECT_EQ(entry.FindInt("sourceFiles"), 1);
  EXPECT_EQ(entry.FindBool("hasSystemLogs"), true);
  EXPECT_EQ(*entry.FindString("description"), "The video stutters.");
  // Read as a double because the value, near 1767000000000, does not fit the 32-bit integer of a
  // base::Value.
  EXPECT_EQ(entry.FindDouble("nextAttemptAtMs"), static_cast<double>(job.nextAttemptAtMs));
  EXPECT_EQ(*entry.FindStringByDottedPath("metadata.client_context.trace_id"), job.id);

  Restart();
  // Exactly the due time, not one millisecond later: a job is due as soon as the clock reaches it.
  now_ = job.nextAttemptAtMs;
  EXPECT_FALSE(outbox_->RunPassForTesting());
  EXPECT_FALSE(ixo_test::FileExists(job_dir));
  // Both counts are unchanged after the second pass, so the delivery resumed at the submit.
  EXPECT_EQ(service.Answered("upload").size(), uploads);
  EXPECT_EQ(service.Answered("presign").size(), presigns);
  EXPECT_EQ(service.Answered("submit").size(), 1u);
}

TEST_F(FeedbackDeliveryTest, AJobFailingForMoreThanAWeekIsGivenUpAndTheUserTold) {
  FeedbackService& service = FeedbackService::Get();
  HWND notice = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                                nullptr);
  outbox_->SetNotifyTarget(notice, WM_APP + 3);
  const std::wstring job_dir = EnqueueReport();
  // Far more errors than the test can use up. At three calls a pass the five passes take 15, so no
  // attempt succeeds by chance.
  service.Fail("presign", "500", 1000);
  // The wait doubles after each failed pass. The five add up to 1860000 ms, or 31 minutes, which
  // leaves the job much younger than a week when the loop ends.
  const std::vector<int64_t> delays = {60000, 120000, 240000, 480000, 960000};
  for (size_t i = 0; i < delays.size(); ++i) {
    EXPECT_TRUE(outbox_->RunPassForTesting());
    const FeedbackJob job = Manifest(job_dir);
    EXPECT_EQ(job.retryCount, static_cast<int>(i + 1));
    EXPECT_EQ(job.nextAttemptAtMs, now_ + delays[i]);
    // Moving the clock to the due time makes the next pass a real attempt instead of an early one
    // that changes nothing.
    now_ = job.nextAttemptAtMs;
  }
  // Five failures but younger than a week: still kept.
  EXPECT_TRUE(ixo_test::FileExists(JoinPath(job_dir, L"manifest.json")));
  EXPECT_EQ(outbox_->TakeAbandonedCount(), 0);

  Restart();
  // The target belongs to the outbox object, so the new one has to be told again or no message
  // would reach the window.
  outbox_->SetNotifyTarget(notice, WM_APP + 3);
  // A week is 7 * 24 * 3600 * 1000 = 604800000 ms, and this is one millisecond more, counted from
  // the moment the report was queued. By now the job is also long past its due time.
  now_ = kStart + 604800001;
  const size_t before = service.Requests().size();
  EXPECT_FALSE(outbox_->RunPassForTesting());
  EXPECT_FALSE(ixo_test::FileExists(job_dir));
  EXPECT_EQ(service.Requests().size(), before) << "a given-up job is not tried again";
  MSG message = {};
  // The message is posted, so it waits in this thread's queue and can be taken from there without
  // being dispatched.
  EXPECT_TRUE(PeekMessageW(&message, notice, WM_APP + 3, WM_APP + 3, PM_REMOVE));
  EXPECT_EQ(outbox_->TakeAbandonedCount(), 1);
  // Taking the count resets it, so the user is told once about each job that was given up.
  EXPECT_EQ(outbox_->TakeAbandonedCount(), 0);
  DestroyWindow(notice);
}

TEST_F(FeedbackDeliveryTest, AnotherAccountsJobsWaitAndASignedOutAccountsOutboxIsPurged) {
  const std::wstring job_dir = EnqueueReport();
  outbox_->SetAccount("someone-else", "");
  // False because a pass looks at the current account alone; the other account's job stays on disk
  // and nothing is sent for it.
  EXPECT_FALSE(outbox_->RunPassForTesting());
  EXPECT_TRUE(ixo_test::FileExists(JoinPath(job_dir, L"manifest.json")));
  EXPECT_TRUE(FeedbackService::Get().Requests().empty());
  // A purge of the account that is current again keeps its jobs.
  outbox_->SetAccount(account_, "hana@example.test");
  outbox_->PurgeAccount(account_);
  outbox_->SetAccount(account_, "hana@example.test");
  // The errors keep the job from being delivered in this pass. Otherwise it would be gone for a
  // good reason, and the manifest check could not tell that from a purge.
  FeedbackService::Get().Fail("presign", "500", 3);
  EXPECT_TRUE(outbox_->RunPassForTesting());
  EXPECT_TRUE(ixo_test::FileExists(JoinPath(job_dir, L"manifest.json")));
  // Signed out: the purge deletes the pending report.
  outbox_->SetAccount("", "");
  // The account must no longer be the current one when the purge takes effect, as the case above
  // shows. The directory is looked at only after a pass has run.
  outbox_->PurgeAccount(account_);
  EXPECT_FALSE(outbox_->RunPassForTesting());
  EXPECT_FALSE(ixo_test::FileExists(outbox_->AccountOutboxDirectory(account_)));
}

// A manifest changed on disk to name files outside its job directory (the
// user's other files, system files) must not get any of them sent.
TEST_F(FeedbackDeliveryTest, AManifestNamingFilesOutsideItsJobSendsNoneOfThem) {
  const std::wstring job_dir = EnqueueReport();
  // A text that occurs nowhere else in the report, so finding it in an uploaded body would prove
  // that the outside file was read.
  const std::string secret = "private bytes of another file";
  ixo_test::WriteFileBytes(temp_.Child(L"outside.txt"), secret);
  std::optional<base::DictValue> manifest =
      ParseJsonDict(ixo_test::ReadFileBytes(JoinPath(job_dir, L"manifest.json")), 0, 200);
  ASSERT_TRUE(manifest);
  base::ListValue* files = manifest->FindList("sourceFiles");
  ASSERT_TRUE(files && files->size() == 1u);
  // The outbox lies five levels below the user-data directory.
  (*files)[0].GetDict().Set("relativePath", "../../../../../outside.txt");
  base::ListValue prepared;
  // Four forms of path that must be refused: one with a drive, one that climbs out after a proper
  // first folder, one that starts at the root, and one that uses backslashes.
  for (const char* path : {"C:/outside.txt", "prepared/../../../../../../outside.txt",
                           "/outside.txt", "prepared\\..\\x"}) {
    base::DictValue item;
    item.Set("id", "x");
    item.Set("relativePath", path);
    item.Set("filename", "a.txt");
    item.Set("required", true);
    item.Set("status", "queued");
    prepared.Append(std::move(item));
  }
  manifest->Set("preparedAttachments", std::move(prepared));
  std::optional<std::string> text = WriteJsonToString(*manifest, 200);
  ASSERT_TRUE(text);
  ixo_test::WriteFileBytes(JoinPath(job_dir, L"manifest.json"), *text);

  // Reading drops the entries with such paths and keeps the rest, so the manifest stays readable
  // and the job can go on.
  const FeedbackJob job = Manifest(job_dir);
  EXPECT_TRUE(job.sourceFiles.empty());
  EXPECT_TRUE(job.preparedAttachments.empty());
  EXPECT_FALSE(outbox_->RunPassForTesting());
  const std::vector<ServiceRequest> uploads = FeedbackService::Get().Answered("upload");
  // Without any upload the loop below would check nothing. The screenshot was not changed in the
  // manifest and is still sent.
  ASSERT_FALSE(uploads.empty());
  for (const ServiceRequest& upload : uploads) {
    const std::string bytes = ixo_test::ReadFileBytes(ixo_client::Utf8ToWide(upload.upload_file));
    EXPECT_EQ(bytes.find(secret), std::string::npos) << upload.path;
  }
  for (const ServiceRequest& presign : FeedbackService::Get().Answered("presign")) {
    // The archive others.zip is where the attached text file would go; with its entry dropped
    // there is nothing to pack, so it is not announced either.
    for (const base::Value& item : *presign.json.FindList("attachments")) {
      EXPECT_NE(*item.GetDict().FindString("filename"), "others.zip");
    }
  }
}

TEST_F(FeedbackDeliveryTest, TheServiceClientReadsTheEnvelopeAndRenewsARefusedToken) {
  FeedbackService& service = FeedbackService::Get();
  // Taken before the sign-out at the end and used again after it, where the call through this
  // handle has to find no account.
  const IxoAuth::TokenHandle tokens = auth_->tokens();
  FeedbackPreparedAttachment item;
  item.filename = "huge.zip";
  item.mimeType = "application/zip";
  // Larger than a 32-bit integer can hold. The announced size is capped at 2147483647 and does not
  // wrap to a negative number.
  item.size = 3000000000LL;
  item.attachmentType = "other";
  std::vector<PresignedUpload> uploads;
  std::string error;
  PresignAttachments(&error, tokens, {item}, &uploads);
  ASSERT_EQ(error, "");
  ASSERT_EQ(uploads.size(), 1u);
  // A header of another type than text is dropped.
  EXPECT_EQ(uploads[0].headers.count("x-number"), 0u);
  EXPECT_EQ(uploads[0].headers.count("x-amz-meta-trace"), 1u);
  std::vector<ServiceRequest> log = service.Requests();
  ASSERT_EQ(log.size(), 1u);
  const base::ListValue* announced = log[0].json.FindList("attachments");
  ASSERT_TRUE(announced);
  EXPECT_EQ((*announced)[0].GetDict().FindInt("size"), 2147483647);

  // Six at once are refused before anything is sent.
  PresignAttachments(&error, tokens, std::vector<FeedbackPreparedAttachment>(6, item), &uploads);
  EXPECT_EQ(error, "Feedback V2 presign supports at most five attachments per request");
  EXPECT_EQ(service.Requests().size(), 1u);

  // A 401 throws the cached token away; the next call carries a fresh one.
  service.Fail("presign", "401", 1);
  PresignAttachments(&error, tokens, {item}, &uploads);
  // The refused call reports the 401 and does not try again by itself; the new token serves the
  // next call.
  EXPECT_EQ(error, "HTTP error 401.");
  PresignAttachments(&error, tokens, {item}, &uploads);
  EXPECT_EQ(error, "");
  log = service.Requests();
  // The accepted call, the refused one and the one after it; the group of six left no entry. This
  // list includes refused requests.
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[1].authorization, log[0].authorization);
  EXPECT_NE(log[2].authorization, log[1].authorization);
  // Dropping the 7 characters of the Bearer prefix leaves the token itself, which must not show up
  // in the log.
  ixo_account_test::AddSecret(log[2].authorization.substr(7));

  // No answer at all.
  service.Fail("presign", "drop", 1);
  // A single dropped request is enough for the error, so the client makes one try per call and
  // leaves repeating to the outbox.
  PresignAttachments(&error, tokens, {item}, &uploads);
  EXPECT_EQ(error, "The account service could not be reached.");

  // Signed out: refused without touching the network.
  auth_->SignOut();
  const size_t before = service.Requests().size();
  FeedbackJob job;
  // Filled beforehand so that the test can see that a refused submit does not write to the output.
  std::string id = "untouched";
  SubmitFeedback(&error, tokens, job, &id);
  EXPECT_EQ(error, "No account is available for feedback submission.");
  EXPECT_EQ(id, "untouched");
  EXPECT_EQ(service.Requests().size(), before);
}

}  // namespace
}  // namespace ixo_client
