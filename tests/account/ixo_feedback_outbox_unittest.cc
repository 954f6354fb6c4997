// Queued feedback reports on disk: Enqueue checks the report and writes a
// job directory with copies of its attachments and its manifest; the
// manifest reads back tolerantly; a job left half-written by a killed
// process is never sent; a purge killed at any step leaves each job whole
// or gone.
#include <objbase.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/ixo_kill_at_step.h"
#include "common/ixo_test_util.h"
#include "ixo_auth.h"
#include "ixo_feedback_files.h"
#include "ixo_feedback_job.h"
#include "ixo_feedback_outbox.h"
#include "ixo_json_reader.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

// Runs the outbox with its background worker switched off, so jobs are processed only where a test
// calls RunPassForTesting, and then checks the job directories and manifests left on disk. The
// fixture starts an outbox on a temporary folder and sets an account, though its IxoAuth never
// signs in, so an attempt to send ends in a recorded failure. The purge test uses two processes: a
// child queues two reports and is killed at a chosen step of the purge, and the parent opens a new
// outbox on the same folder to judge what remains.
constexpr char kAccount[] = "auth0|hana";

class FeedbackOutboxTest : public testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IxoFeedbackOutbox::Timing timing;
    timing.worker = false;
    // The clock reads a fixture member, so creation times can be compared exactly. The lambda
    // holds `this`, which stays valid because TearDown destroys the outbox before the fixture goes
    // away.
    timing.now_ms = [this] { return now_ms_; };
    // Waits return at once, so no test sleeps through a pause of the outbox.
    timing.pause_ms = [](DWORD) {};
    outbox_ = std::make_unique<IxoFeedbackOutbox>(timing);
    outbox_->Start(temp_.path(), auth_);
    outbox_->SetAccount(kAccount, "hana@example.test");
  }
  void TearDown() override {
    // The outbox goes first, while COM is still initialised and `auth_`, which it was started
    // with, still exists.
    outbox_.reset();
    CoUninitialize();
  }

  // The account id contains "|", which Windows does not allow in file names, so tests ask the
  // outbox for the directory instead of building the path from the id.
  std::wstring OutboxDir() const { return outbox_->AccountOutboxDirectory(kAccount); }
  std::vector<std::wstring> Jobs() const { return ListDirectoryEntries(OutboxDir(), true); }
  // A wrong count is recorded as a failure but does not stop the test: with no job the result is
  // an empty path, with several it is the first one listed.
  std::wstring OnlyJob() const {
    const std::vector<std::wstring> jobs = Jobs();
    EXPECT_EQ(jobs.size(), 1u);
    return jobs.empty() ? std::wstring() : JoinPath(OutboxDir(), jobs.front());
  }
  // The sources lie in the same temporary folder that the outbox was started on. The "src-" prefix
  // carries through to the job, so shot.png is stored as images/src-shot.png.
  std::wstring Source(const std::wstring& name, const std::string& bytes) {
    const std::wstring path = temp_.Child(L"src-" + name);
    ixo_test::WriteFileBytes(path, bytes);
    return path;
  }
  static FeedbackAttachmentInput ByPath(const std::wstring& path, bool image = false) {
    FeedbackAttachmentInput input;
    input.source_path = path;
    input.is_image = image;
    return input;
  }

  ixo_test::TempDir temp_;
  IxoAuth auth_;
  // A round number of milliseconds, which the manifest can write in the short form 1.767e+12.
  int64_t now_ms_ = 1767000000000;
  std::unique_ptr<IxoFeedbackOutbox> outbox_;
};

TEST_F(FeedbackOutboxTest, AReportBecomesAJobWithCopiesAndAManifest) {
  FeedbackRequest request;
  // Whitespace of all four kinds surrounds the text, with a blank line inside. Only the ends may
  // be trimmed.
  request.description = "  \r\nThe page froze.\n\nThen it crashed.\t \n";
  request.page_url = "https://page.test/a";
  request.page_title = "A page";
  // Deliberately out of order: the manifest must list them sorted by id.
  request.extensions = {{"zeta", "1.0"}, {"Alpha", "2.1"}, {"beta", "0.3"}};
  request.extra = {{"sync_phase", "upToDate"}, {"os_version", "Custom OS"}};
  request.system_logs = "engine log line\n";
  request.attachments.push_back(ByPath(Source(L"shot.png", "PNG1")));
  request.attachments.push_back(ByPath(Source(L"notes.txt", "notes")));
  request.attachments.push_back(ByPath(Source(L"raw.bin", "raw"), /*image=*/true));
  FeedbackAttachmentInput pasted;
  // The same name the first attachment is stored under, which forces a numbered name in the images
  // folder.
  pasted.display_name = L"src-shot.png";
  pasted.image_bytes = "PASTED";
  request.attachments.push_back(pasted);
  std::string error = "stale";
  ASSERT_TRUE(outbox_->Enqueue(request, &error)) << error;

  const std::wstring job_dir = OnlyJob();
  std::optional<FeedbackJob> job = ReadJobManifest(job_dir);
  ASSERT_TRUE(job);
  // The job's id is also the name of its directory, so either one leads to the other.
  EXPECT_EQ(Utf8ToWide(job->id), job_dir.substr(job_dir.rfind(L'\\') + 1));
  // The text form of a UUID: 32 hex digits and four hyphens.
  EXPECT_EQ(job->id.size(), 36u);
  EXPECT_EQ(job->description, "The page froze.\n\nThen it crashed.");
  EXPECT_EQ(job->contactEmail, "hana@example.test");
  EXPECT_EQ(job->createdAtMs, now_ms_);
  EXPECT_EQ(job->status, "queued");
  EXPECT_EQ(job->archiveStrategyVersion, 6);
  // shot.png counts as an image by its type, raw.bin by its flag, and the pasted one arrives as
  // image bytes; notes.txt goes to the files instead. The list keeps the order of the attachments.
  ASSERT_EQ(job->sourceImages.size(), 3u);
  EXPECT_EQ(job->sourceImages[0].relativePath, "images/src-shot.png");
  EXPECT_EQ(job->sourceImages[0].mimeType, "image/png");
  EXPECT_EQ(job->sourceImages[0].size, 4);
  // Marked as an image by the form: into images whatever its type.
  EXPECT_EQ(job->sourceImages[1].relativePath, "images/src-raw.bin");
  EXPECT_EQ(job->sourceImages[1].mimeType, "application/octet-stream");
  // The pasted image took the next free name.
  EXPECT_EQ(job->sourceImages[2].relativePath, "images/src-shot-2.png");
  EXPECT_EQ(ixo_test::ReadFileBytes(JobFilePath(job_dir, job->sourceImages[2].relativePath)),
            "PASTED");
  ASSERT_EQ(job->sourceFiles.size(), 1u);
  EXPECT_EQ(job->sourceFiles[0].relativePath, "files/src-notes.txt");
  EXPECT_EQ(ixo_test::ReadFileBytes(JobFilePath(job_dir, "files/src-notes.txt")), "notes");
  ASSERT_TRUE(job->chromiumSystemLogs);
  EXPECT_EQ(job->chromiumSystemLogs->relativePath, "logs/system_logs.txt");
  EXPECT_EQ(job->chromiumSystemLogs->mimeType, "text/plain");

  const base::DictValue& metadata = job->metadata;
  EXPECT_EQ(*metadata.FindStringByDottedPath("browser.name"), "Ixo Browser");
  EXPECT_EQ(*metadata.FindStringByDottedPath("browser.version"), "0.12.0.39");
  EXPECT_EQ(*metadata.FindStringByDottedPath("browser.channel"), "stable");
  EXPECT_EQ(*metadata.FindStringByDottedPath("page.url"), "https://page.test/a");
  // The trace id sent with the report is the job's own id, so a submitted report can be matched to
  // its directory.
  EXPECT_EQ(*metadata.FindStringByDottedPath("client_context.trace_id"), job->id);
  EXPECT_EQ(*metadata.FindStringByDottedPath("client_context.category"), "issue-report");
  EXPECT_EQ(*metadata.FindStringByDottedPath("extra.sync_phase"), "upToDate");
  EXPECT_EQ(*metadata.FindStringByDottedPath("extra.os_version"), "Custom OS");
  const base::ListValue* components = metadata.FindList("components");
  ASSERT_TRUE(components);
  std::vector<std::string> order;
  for (const base::Value& c : *components) order.push_back(*c.GetDict().FindString("id"));
  EXPECT_EQ(order, (std::vector<std::string>{"Alpha", "beta", "zeta"}));

  // The manifest on disk: keys sorted, optional members only when set.
  const std::string text = ixo_test::ReadFileBytes(JoinPath(job_dir, L"manifest.json"));
  EXPECT_EQ(text.find("nextAttemptAtMs"), std::string::npos);
  EXPECT_EQ(text.find("lastError"), std::string::npos);
  EXPECT_LT(text.find("\"archiveStrategyVersion\""), text.find("\"chromiumSystemLogs\""));
  // base::Value integers have 32 bits, so this time is stored as a double and printed with an
  // exponent. The reader must therefore accept that form, or the job would lose its creation time.
  EXPECT_NE(text.find("\"createdAtMs\": 1.767e+12"), std::string::npos) << text;
}

TEST_F(FeedbackOutboxTest, RefusedReportsSayWhyAndLeaveNoJob) {
  // The limit is inclusive: 10 * 1024 * 1024 = 10485760 bytes pass, and one byte more is refused.
  ixo_test::WriteFileBytes(temp_.Child(L"exact.bin"), std::string(10485760, 'a'));
  ixo_test::WriteFileBytes(temp_.Child(L"over.bin"), std::string(10485761, 'a'));
  CreateDirectoryW(temp_.Child(L"folder").c_str(), nullptr);
  struct Case {
    std::string description;
    std::vector<std::wstring> paths;
    std::string error;
  };
  // In the third row the first attachment is acceptable and the second is a folder. One bad
  // attachment refuses the whole report, and nothing of the good one may stay behind as a job.
  const std::vector<Case> cases = {
      {" \t\r\n ", {}, "Feedback description is empty."},
      {"x", {temp_.Child(L"over.bin")}, "over.bin is larger than 10 MB."},
      {"x", {temp_.Child(L"exact.bin"), temp_.Child(L"folder")}, "Only regular files can be attached."},
      {"x", {temp_.Child(L"absent.txt")}, "Only regular files can be attached."},
  };
  for (const Case& c : cases) {
    FeedbackRequest request;
    request.description = c.description;
    for (const std::wstring& path : c.paths) request.attachments.push_back(ByPath(path));
    std::string error;
    EXPECT_FALSE(outbox_->Enqueue(request, &error));
    EXPECT_EQ(error, c.error);
    // Checked after each row, so a leftover job is blamed on the report that caused it.
    EXPECT_TRUE(Jobs().empty()) << c.error;
  }
  FeedbackRequest exact;
  exact.description = "x";
  exact.attachments.push_back(ByPath(temp_.Child(L"exact.bin")));
  std::string error;
  EXPECT_TRUE(outbox_->Enqueue(exact, &error)) << error;

  // An empty subject means signed out. The request is the one just accepted, so the missing
  // account alone causes the refusal.
  outbox_->SetAccount("", "");
  EXPECT_FALSE(outbox_->Enqueue(exact, &error));
  EXPECT_EQ(error, "No account is available for feedback submission.");
  // Signed out, the status report lists nothing but still names the root.
  std::optional<base::DictValue> status = ParseJsonDict(outbox_->StatusJson(), 0, 200);
  ASSERT_TRUE(status);
  EXPECT_EQ(*status->FindString("account"), "");
  EXPECT_EQ(*status->FindString("root"), WideToUtf8(temp_.path()) + "\\Ixo\\users");
  ASSERT_TRUE(status->FindList("jobs"));
  // The job queued a moment ago was never removed, so the list is empty because no account is set,
  // not because the disk is.
  EXPECT_TRUE(status->FindList("jobs")->empty());
}

TEST_F(FeedbackOutboxTest, ManifestsReadBackByTheirOwnRules) {
  const std::wstring dir = temp_.Child(L"job");
  CreateDirectoryW(dir.c_str(), nullptr);
  struct Case {
    const char* manifest;
    bool job;
    int retry_count;
    int64_t created;
    size_t prepared;
  };
  // A retryCount of 2.0 is a double, not an integer, and reads as 0, while createdAtMs is accepted
  // both in full and with an exponent. A missing status, an empty id or a manifest that is not an
  // object gives no job at all. A bad prepared attachment costs only itself: of the four entries,
  // the one without a filename and the plain string are dropped, leaving two.
  const std::vector<Case> cases = {
      {R"({"id":"j","status":"queued","retryCount":2.0,"createdAtMs":1767000000123})", true, 0,
       1767000000123, 0},
      {R"({"id":"j","status":"queued","retryCount":3,"createdAtMs":1.767e+12})", true, 3,
       1767000000000, 0},
      {R"({"id":"j","retryCount":3})", false, 0, 0, 0},
      {R"({"id":"","status":"queued"})", false, 0, 0, 0},
      {R"([1,2])", false, 0, 0, 0},
      {R"({"id":"j","status":"uploading","preparedAttachments":[
           {"relativePath":"prepared/logs.zip","filename":"logs.zip","required":1},
           {"relativePath":"prepared/x.zip"},
           "not an object",
           {"relativePath":"images/a.png","filename":"a.png","required":true,"size":"9"}]})",
       true, 0, 0, 2},
  };
  for (const Case& c : cases) {
    ixo_test::WriteFileBytes(JoinPath(dir, L"manifest.json"), c.manifest);
    std::optional<FeedbackJob> job = ReadJobManifest(dir);
    EXPECT_EQ(job.has_value(), c.job) << c.manifest;
    if (!job) continue;
    EXPECT_EQ(job->retryCount, c.retry_count) << c.manifest;
    EXPECT_EQ(job->createdAtMs, c.created) << c.manifest;
    EXPECT_EQ(job->preparedAttachments.size(), c.prepared) << c.manifest;
    if (c.prepared == 2) {
      EXPECT_FALSE(job->preparedAttachments[0].required);  // only a JSON bool counts
      EXPECT_TRUE(job->preparedAttachments[1].required);
      // The size was the string "9"; a value of the wrong type reads as 0 and the entry is kept.
      EXPECT_EQ(job->preparedAttachments[1].size, 0);
    }
  }
  // A round trip keeps every field.
  FeedbackJob job;
  job.id = "7b0c1c3e-0000-4000-8000-000000000001";
  // The last digits are not zero, so any rounding on the way through a double and its text would
  // show. Values this size are below 2^53 and fit a double exactly.
  job.createdAtMs = 1767000000456;
  job.description = "d";
  job.status = "failedWaitingRetry";
  job.retryCount = 4;
  job.nextAttemptAtMs = 1767000060456;
  job.lastError = "HTTP error 500.";
  job.archiveStrategyVersion = 6;
  FeedbackPreparedAttachment item;
  item.id = "i";
  item.relativePath = "prepared/logs.zip";
  item.filename = "logs.zip";
  // Larger than 2147483647, so the size must survive as more than a 32-bit integer.
  item.size = 3000000000LL;
  item.status = "uploaded";
  item.objectKey = "k/1";
  job.preparedAttachments.push_back(item);
  ASSERT_TRUE(WriteJobManifest(job, dir));
  std::optional<FeedbackJob> back = ReadJobManifest(dir);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->createdAtMs, job.createdAtMs);
  EXPECT_EQ(back->nextAttemptAtMs, job.nextAttemptAtMs);
  EXPECT_EQ(back->lastError, job.lastError);
  EXPECT_EQ(back->retryCount, 4);
  ASSERT_EQ(back->preparedAttachments.size(), 1u);
  EXPECT_EQ(back->preparedAttachments[0].size, 3000000000LL);
  EXPECT_EQ(back->preparedAttachments[0].objectKey, "k/1");
}

// What a process killed while enqueueing leaves behind: copied attachments
// and at most a half-written temporary manifest. The worker must not send
// that (it has no manifest), and must not delete it either.
TEST_F(FeedbackOutboxTest, AJobKilledBeforeItsManifestLandedIsNeverSent) {
  FeedbackRequest request;
  request.description = "complete";
  std::string error;
  // The complete job is the control: the pass below must pick it up while leaving its neighbour
  // alone.
  ASSERT_TRUE(outbox_->Enqueue(request, &error)) << error;
  const std::wstring complete = OnlyJob();
  // The killed one.
  const std::wstring half = JoinPath(OutboxDir(), L"00000000-dead-4000-8000-000000000000");
  // The leading zeros put this directory ahead of the generated id in the listing, which is why
  // the status report below has it at index 0.
  ASSERT_TRUE(CreateDirectoryTree(JoinPath(half, L"images")));
  ixo_test::WriteFileBytes(JoinPath(half, L"images\\shot.png"), "PNG");
  // Cut off inside a string and still under its temporary name: a manifest counts only once it is
  // called manifest.json.
  ixo_test::WriteFileBytes(JoinPath(half, L"manifest.json.tmp"), "{\"id\":\"00000000-dead");

  const std::string status = outbox_->StatusJson();
  std::optional<base::DictValue> report = ParseJsonDict(status, 0, 200);
  ASSERT_TRUE(report) << status;
  EXPECT_EQ(*report->FindString("account"), kAccount);
  const base::ListValue* jobs = report->FindList("jobs");
  ASSERT_TRUE(jobs);
  ASSERT_EQ(jobs->size(), 2u);
  EXPECT_EQ(*(*jobs)[0].GetDict().FindString("id"), "00000000-dead-4000-8000-000000000000");
  // The status report shows a directory without a manifest instead of hiding it, so it remains
  // visible to whoever reads the report.
  EXPECT_EQ(*(*jobs)[0].GetDict().FindString("status"), "unreadable");
  EXPECT_EQ(*(*jobs)[1].GetDict().FindString("status"), "queued");

  // Signed out of this account's token, the complete job fails its attempt;
  // the half one is not even tried.
  EXPECT_TRUE(outbox_->RunPassForTesting());
  EXPECT_TRUE(ixo_test::FileExists(JoinPath(half, L"images\\shot.png")));
  EXPECT_FALSE(ixo_test::FileExists(JoinPath(half, L"manifest.json")));
  // No prepared folder means that no attempt on this job got as far as packing its attachments.
  EXPECT_FALSE(ixo_test::FileExists(JoinPath(half, L"prepared")));
  std::optional<FeedbackJob> tried = ReadJobManifest(complete);
  ASSERT_TRUE(tried);
  // The failed attempt is written to the manifest and the job is kept for a later retry, not
  // dropped.
  EXPECT_EQ(tried->status, "failedWaitingRetry");
  EXPECT_EQ(tried->lastError, "No account is available for feedback submission.");
}

// ---- A sign-out's purge killed at each of its steps.

// A report of many files: two pictures, a copied file, a pasted image and
// the engine's logs.
FeedbackRequest ReportWithFiles(const std::wstring& dir, int n) {
  FeedbackRequest request;
  request.description = "report " + std::to_string(n);
  request.system_logs = "engine log line\n";
  for (const wchar_t* name : {L"a.png", L"b.png", L"notes.txt"}) {
    // The report's number goes into the file name, giving 0-a.png and 1-a.png, so the two reports
    // do not share sources.
    const std::wstring path = JoinPath(dir, std::to_wstring(n) + L"-" + name);
    // Each file contains its own name as text, which gives it a known, non-zero size.
    ixo_test::WriteFileBytes(path, WideToUtf8(name));
    FeedbackAttachmentInput input;
    input.source_path = path;
    request.attachments.push_back(input);
  }
  FeedbackAttachmentInput pasted;
  pasted.display_name = L"pasted.png";
  pasted.image_bytes = "PASTED";
  request.attachments.push_back(pasted);
  return request;
}

// Not a test of its own: the child of the test below. It queues two reports,
// signs out, and purges the account's outbox, killed where it was told.
TEST(FeedbackOutboxKillChild, DISABLED_SignsOutAndPurges) {
  // The DISABLED_ prefix keeps this out of ordinary runs. If disabled tests are run as well, it
  // still skips itself, since only the parent test supplies a step and a folder.
  if (ixo_test::KillStepOfThisChild() < 0) GTEST_SKIP() << "runs only as the kill test's child";
  const std::wstring base = ixo_test::KillFolderOfThisChild();
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  IxoFeedbackOutbox::Timing timing;
  timing.worker = false;
  timing.pause_ms = [](DWORD) {};
  IxoAuth auth;
  IxoFeedbackOutbox outbox(timing);
  outbox.Start(base, auth);
  outbox.SetAccount(kAccount, "hana@example.test");
  const std::wstring sources = JoinPath(base, L"sources");
  ASSERT_TRUE(CreateDirectoryTree(sources));
  for (int n = 0; n < 2; ++n) {
    std::string error;
    ASSERT_TRUE(outbox.Enqueue(ReportWithFiles(sources, n), &error)) << error;
  }
  outbox.SetAccount("", "");
  outbox.PurgeAccount(kAccount);
  // Armed only after both reports are queued and the purge is requested, so the steps count
  // changes made by the pass below and no kill can cut the setup short.
  ixo_test::ArmKillAtStep(base);
  (void)outbox.RunPassForTesting();
  // Reached only if the requested step lies beyond the last change of the pass. The parent takes
  // this as the sign to stop.
  ixo_test::EndChildRun();
}

// A job is one manifest and the files it names; the outbox holds each job
// whole or not at all.
std::string JobIsWhole(const std::wstring& job_directory) {
  // Returns an empty string for a whole job and otherwise the reason, so the caller's comparison
  // with "" prints what is wrong.
  std::optional<FeedbackJob> job = ReadJobManifest(job_directory);
  if (!job) return "no manifest";
  std::vector<FeedbackSourceAttachment> files = job->sourceImages;
  files.insert(files.end(), job->sourceFiles.begin(), job->sourceFiles.end());
  if (job->chromiumSystemLogs) files.push_back(*job->chromiumSystemLogs);
  // ReportWithFiles gives five: a.png, b.png and the pasted picture as images, notes.txt as a
  // file, and the engine's logs. A manifest that lost an entry fails here, even if every file it
  // still names exists.
  if (files.size() != 5) return "the manifest names " + std::to_string(files.size()) + " files";
  for (const FeedbackSourceAttachment& file : files) {
    const std::wstring path = JobFilePath(job_directory, file.relativePath);
    if (!ixo_test::FileExists(path)) return file.relativePath + " is gone";
    // Comparing sizes also catches a file that exists but was cut short.
    if (static_cast<int64_t>(ixo_test::ReadFileBytes(path).size()) != file.size) {
      return file.relativePath + " changed";
    }
  }
  return "";
}

// Raises the kill step by one each round, every time on a new folder, until a child finishes
// unharmed. If the pass makes 12 changes, for example, rounds 1 to 12 are killed, each just before
// that change, and round 13 runs to the end and sets `steps`, which stops the loop.
TEST(FeedbackOutboxKillTest, APurgeKilledAtEachStepLeavesEveryJobWholeOrGone) {
  std::set<size_t> jobs_left;
  int steps = -1;
  // The bound of 400 keeps the loop finite. If no child survives by then, `steps` is still -1 and
  // the check after the loop fails.
  for (int step = 1; step < 400 && steps < 0; ++step) {
    SCOPED_TRACE("killed before change " + std::to_string(step));
    ixo_test::TempDir base;
    const ixo_test::KilledChild child = ixo_test::RunChildKilledAt(
        L"FeedbackOutboxKillChild.DISABLED_SignsOutAndPurges", step, base.path());
    ASSERT_TRUE(child.started);
    // The first child to survive must have passed by itself and counted at least one change;
    // otherwise a child that failed early would look like a finished purge.
    if (!child.killed) {
      ASSERT_EQ(child.exit_code, 0u) << child.output;
      ASSERT_GT(child.steps, 0) << child.output;
      ASSERT_FALSE(child.failed) << child.output;
      steps = child.steps;
    }
    // The next start, signed in to another account: the purged account's
    // outbox is as the kill left it, less what the start cleans up.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    IxoFeedbackOutbox::Timing timing;
    timing.worker = false;
    timing.pause_ms = [](DWORD) {};
    IxoAuth auth;
    IxoFeedbackOutbox next(timing);
    next.Start(base.path(), auth);
    // With another account set, this outbox has no reason to queue or send anything for the purged
    // one, so what is left there comes from the child and the clean-up.
    next.SetAccount("auth0|other", "other@example.test");
    (void)next.RunPassForTesting();
    const std::wstring outbox = next.AccountOutboxDirectory(kAccount);
    const std::vector<std::wstring> jobs = ListDirectoryEntries(outbox, /*directories=*/true);
    // Zero jobs also pass here, since a job may be gone. What fails is a job directory that lacks
    // its manifest or one of the files it names.
    for (const std::wstring& job : jobs) {
      EXPECT_EQ(JobIsWhole(JoinPath(outbox, job)), "") << WideToUtf8(job);
    }
    // The account's own directory, one level above its outbox. Anything there besides
    // feedbackOutbox would be a remnant of the interrupted purge that the new start did not clear.
    const std::wstring account = outbox.substr(0, outbox.find_last_of(L'\\'));
    for (const std::wstring& entry : ListDirectoryEntries(account, /*directories=*/true)) {
      EXPECT_EQ(WideToUtf8(entry), "feedbackOutbox") << "the start swept what the purge set aside";
    }
    jobs_left.insert(jobs.size());
    if (!child.killed) {
      EXPECT_TRUE(jobs.empty()) << "a whole purge leaves no job";
    }
    CoUninitialize();
  }
  ASSERT_GT(steps, 0) << "the child ran to the end";
  // The set gathers the job counts of all rounds. The 1 matters most: it shows that some kill fell
  // after one job was gone and before the other was, the case in which a half-deleted job could
  // appear.
  EXPECT_EQ(jobs_left, (std::set<size_t>{0, 1, 2})) << "kills fell before, inside and after the purge";
}

}  // namespace
}  // namespace ixo_client
