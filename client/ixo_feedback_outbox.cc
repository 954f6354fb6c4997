/*
 * Keeps feedback reports on disk as one directory per job and sends them from a background thread
 * until they are submitted or given up. Enqueue copies the inputs into a job directory under the
 * current account, writes the manifest and wakes the worker. The worker runs queued purges, then
 * takes each job of the signed-in account through preparing, uploading and submitting, saving the
 * manifest between steps so that a later run can resume. The public object and the thread share
 * one State through a shared_ptr, with a mutex for the fields that change and an event for waking.
 * Start creates the thread, and SetAccount must name an account before jobs are accepted or sent.
 */
#include "ixo_feedback_outbox.h"

#include <objbase.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "ixo_account_storage.h"
#include "ixo_auth.h"
#include "ixo_encoding.h"
#include "ixo_feedback_files.h"
#include "ixo_feedback_prepare.h"
#include "ixo_feedback_service.h"
#include "ixo_json_writer.h"
#include "ixo_logging.h"
#include "ixo_text_conversion.h"

namespace ixo_client {
namespace {

// Seven days are 604800000 ms, so with the >= test in RetryLimitReached a job has to be more than
// seven days old.
constexpr int64_t kRetryAgeLimitMs = 604800001;
constexpr int kRetryCountLimit = 5;
// Wait between passes while a job is still pending, so a job may start up to a minute after its
// nextAttemptAtMs.
constexpr DWORD kPendingWaitMs = 60000;
constexpr DWORD kStopWaitMs = 2000;
constexpr char kAccountChanged[] = "A required feedback attachment failed to upload: account changed.";
// Beside an account's outbox: jobs on their way out, never listed as jobs.
constexpr wchar_t kRemovedJobs[] = L"feedbackOutbox.removed";

using Step = std::function<std::string()>;

}  // namespace

// Shared by the public object and the worker thread, each holding a shared_ptr. It is destroyed,
// and the event closed, only when both have let go, which lets a busy worker outlive the outbox
// object.
struct IxoFeedbackOutbox::State {
  explicit State(Timing t) : timing(std::move(t)) {
    // Auto-reset: one SetEvent releases one wait and stays pending if nobody is waiting yet. A
    // wake during a pass, or before the thread exists, is therefore not lost, and several wakes in
    // a row merge into one.
    wake = CreateEventW(nullptr, /*bManualReset=*/FALSE, /*bInitialState=*/FALSE, nullptr);
  }
  ~State() {
    if (wake) CloseHandle(wake);
  }

  int64_t Now() const { return timing.now_ms ? timing.now_ms() : FeedbackNowMs(); }
  void Pause(DWORD ms) const {
    if (timing.pause_ms) {
      timing.pause_ms(ms);
    } else {
      Sleep(ms);
    }
  }
  void Wake() {
    if (wake) SetEvent(wake);
  }
  std::string CurrentAccount() const {
    std::lock_guard<std::mutex> guard(lock);
    return account_id;
  }
  // Gives root\<account directory>\feedbackOutbox. RemoveJob and SweepRemovedJobs count on this
  // depth, because the removed-jobs directory is its sibling.
  std::wstring OutboxDirectory(const std::wstring& root, const std::string& id) const {
    return JoinPath(JoinPath(root, Utf8ToWide(AccountDirectoryName(id))), L"feedbackOutbox");
  }
  bool StopRequested() const {
    std::lock_guard<std::mutex> guard(lock);
    return stop;
  }
  // The job leaves the outbox in one rename, so a kill leaves it whole or
  // gone; its files are deleted after, outside the outbox.
  void RemoveJob(const std::wstring& job_directory);
  // What a killed removal left behind, in every account.
  void SweepRemovedJobs(const std::wstring& root);

  void WorkerMain();
  bool RunPass();
  void ProcessPurges();
  bool ProcessJob(const std::wstring& job_directory, const std::string& account);
  void NotifyAbandoned();
  std::string Attempt(const Step& step, int calls) const;
  // Both limits must be met. A job that fails five times on its first day keeps retrying, and an
  // eight-day-old job with two failures does too.
  bool RetryLimitReached(const FeedbackJob& job) const {
    return job.retryCount >= kRetryCountLimit && Now() - job.createdAtMs >= kRetryAgeLimitMs;
  }
  bool Fail(FeedbackJob* job, const std::wstring& job_directory, const std::string& error);
  bool UploadPhase(FeedbackJob* job, const std::wstring& job_directory, const std::string& account,
                   bool required, std::string* error);

  const Timing timing;
  // Not recursive: CurrentAccount, StopRequested and NotifyAbandoned take it themselves, so they
  // must not be called while it is held. It is held for copying fields, not for file or network
  // work.
  mutable std::mutex lock;
  HANDLE wake = nullptr;
  HANDLE thread = nullptr;
  bool stop = false;
  bool started = false;
  std::wstring users_root;
  std::wstring user_data_dir;
  // Like user_data_dir, written once in Start before the thread is created, which is why the
  // worker reads both without the lock.
  IxoAuth::TokenHandle tokens;
  std::string account_id;
  std::string account_email;
  // Ids waiting for ProcessPurges, which takes the whole list at once.
  std::vector<std::string> purge_queue;
  bool swept = false;  // worker thread only
  // Jobs given up since the last TakeAbandonedCount.
  int abandoned = 0;
  HWND notify_window = nullptr;
  UINT notify_message = 0;
};

namespace {

// The parameter is a heap-allocated shared_ptr that this thread owns. Its reference moves to the
// stack and the heap cell is freed before work starts, so State lives until the thread returns.
// Exceptions are stopped here because one leaving a noexcept function would end the process.
DWORD WINAPI OutboxThread(void* parameter) noexcept {
  auto* owned = static_cast<std::shared_ptr<IxoFeedbackOutbox::State>*>(parameter);
  std::shared_ptr<IxoFeedbackOutbox::State> state = std::move(*owned);
  delete owned;
  try {
    state->WorkerMain();
  } catch (...) {
    LOG(ERROR) << "[Feedback] outbox worker ended by an exception";
  }
  return 0;
}

// Doubles from a base of 30 s and stops at one hour: retry 1 waits 60 s, retry 2 waits 120 s,
// retry 6 waits 1920 s, and retry 7 would give 3840 s but is cut to 3600 s. Capping the shift at 7
// keeps large counts from overflowing.
int64_t BackOffMs(int retry_count) {
  const int shift = std::min(retry_count, 7);
  const int64_t seconds = std::min<int64_t>(static_cast<int64_t>(30) << shift, 3600);
  return seconds * 1000;
}

bool PathExists(const std::wstring& path) {
  return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

}  // namespace

// Sleeps until the first wake, then alternates purges and passes. Purges run right after each wait
// and before the stop check, so one queued just before Stop is still carried out if the worker
// gets that far.
void IxoFeedbackOutbox::State::WorkerMain() {
  // S_FALSE also counts as success and needs its own CoUninitialize; a failed call must not be
  // balanced, hence the flag.
  const bool com = SUCCEEDED(CoInitializeEx(nullptr, COINIT_MULTITHREADED));
  WaitForSingleObject(wake, INFINITE);
  ProcessPurges();
  while (!StopRequested()) {
    const bool pending = RunPass();
    // With nothing pending there is no timer at all; only Enqueue, an account change, a purge or
    // Stop brings the worker back.
    WaitForSingleObject(wake, pending ? kPendingWaitMs : INFINITE);
    ProcessPurges();
  }
  if (com) CoUninitialize();
}

// Returns whether to look again after kPendingWaitMs. False with no account is enough, since
// SetAccount wakes the worker once there is one.
bool IxoFeedbackOutbox::State::RunPass() {
  const std::string account = CurrentAccount();
  if (account.empty()) return false;
  std::wstring root;
  {
    std::lock_guard<std::mutex> guard(lock);
    root = users_root;
  }
  if (root.empty()) return false;
  const std::wstring directory = OutboxDirectory(root, account);
  if (!CreateDirectoryTree(directory)) {
    LOG(ERROR) << "[Feedback] outbox root could not be created";
    // Counts as pending so that creating the directory is tried again after the timed wait.
    return true;
  }
  bool pending = false;
  for (const std::wstring& name : ListDirectoryEntries(directory, /*directories=*/true)) {
    // Checked before every job. Leaving early needs no pending result, because both SetAccount and
    // Stop set the event and the next wait returns at once.
    if (CurrentAccount() != account || StopRequested()) break;
    if (ProcessJob(JoinPath(directory, name), account)) pending = true;
  }
  return pending;
}

// Moves ...\feedbackOutbox\J to ...\feedbackOutbox.removed\J and then deletes the latter's parent.
// The two directories are siblings, so the move is a rename and not a copy.
void IxoFeedbackOutbox::State::RemoveJob(const std::wstring& job_directory) {
  const size_t slash = job_directory.find_last_of(L'\\');
  if (slash == std::wstring::npos) return;
  const std::wstring outbox = job_directory.substr(0, slash);
  const size_t parent = outbox.find_last_of(L'\\');
  if (parent == std::wstring::npos) return;
  const std::wstring removed = JoinPath(outbox.substr(0, parent), kRemovedJobs);
  const std::wstring aside = JoinPath(removed, job_directory.substr(slash + 1));
  // The move does not replace an existing directory, so a leftover of the same name has to go
  // first.
  DeleteDirectoryTree(aside);
  if (!CreateDirectoryTree(removed) ||
      !MoveFileExW(job_directory.c_str(), aside.c_str(), MOVEFILE_WRITE_THROUGH)) {
    LOG(WARNING) << "[Feedback] job could not be moved out of the outbox; left whole: "
                 << WideToUtf8(job_directory);
    return;
  }
  // Takes the whole directory, including leftovers of earlier removals.
  DeleteDirectoryTree(removed);
}

void IxoFeedbackOutbox::State::SweepRemovedJobs(const std::wstring& root) {
  for (const std::wstring& account : ListDirectoryEntries(root, /*directories=*/true)) {
    const std::wstring removed = JoinPath(JoinPath(root, account), kRemovedJobs);
    if (PathExists(removed)) DeleteDirectoryTree(removed);
  }
}

void IxoFeedbackOutbox::State::ProcessPurges() {
  std::vector<std::string> ids;
  std::string current;
  std::wstring root;
  {
    std::lock_guard<std::mutex> guard(lock);
    // Swapped out under the lock so that the slow deletions below do not block callers of
    // SetAccount or Enqueue.
    ids.swap(purge_queue);
    current = account_id;
    root = users_root;
  }
  if (root.empty()) return;
  // Once per State, at the first call with a root, which comes before the first pass.
  if (!swept) {
    swept = true;
    SweepRemovedJobs(root);
  }
  for (const std::string& id : ids) {
    // The account signed in again before the purge ran, so its jobs stay. The id has already left
    // the queue and is not looked at again.
    if (id == current) continue;
    LOG(INFO) << "[Feedback] signed out; outbox purged";
    const std::wstring outbox = OutboxDirectory(root, id);
    for (const std::wstring& name : ListDirectoryEntries(outbox, /*directories=*/true)) {
      RemoveJob(JoinPath(outbox, name));
    }
    // Only stray files are left, never part of a job.
    DeleteDirectoryTree(outbox);
  }
}

// The message carries no data; its receiver fetches the number with TakeAbandonedCount. Posting
// happens after the lock is released and does not wait for the window.
void IxoFeedbackOutbox::State::NotifyAbandoned() {
  HWND window = nullptr;
  UINT message = 0;
  {
    std::lock_guard<std::mutex> guard(lock);
    ++abandoned;
    window = notify_window;
    message = notify_message;
  }
  if (window && message) PostMessageW(window, message, 0, 0);
}

// Runs the step up to `calls` times and returns the last error, or "" as soon as one try succeeds.
// With calls = 3 the order is try, 2 s, try, 4 s, try. `calls` must not exceed 3, as kPauses has
// two entries.
std::string IxoFeedbackOutbox::State::Attempt(const Step& step, int calls) const {
  static constexpr DWORD kPauses[] = {2000, 4000};
  std::string error = step();
  for (int call = 1; call < calls && !error.empty(); ++call) {
    Pause(kPauses[call - 1]);
    error = step();
  }
  return error;
}

// Records a failed pass and returns what ProcessJob should return: true when the job waits for a
// retry, false when it was discarded. The count goes up before the limit test and the back-off, so
// a first failure has retryCount 1 and waits 60 s.
bool IxoFeedbackOutbox::State::Fail(FeedbackJob* job, const std::wstring& job_directory,
                                    const std::string& error) {
  job->status = "failedWaitingRetry";
  ++job->retryCount;
  job->lastError = error;
  if (RetryLimitReached(*job)) {
    LOG(ERROR) << "[Feedback] job discarded after retry limit: job=" << job->id
               << " retryCount=" << job->retryCount << " error=" << error;
    RemoveJob(job_directory);
    NotifyAbandoned();
    return false;
  }
  // Saved in the manifest with the count, so back-off and limit carry over a restart.
  job->nextAttemptAtMs = Now() + BackOffMs(job->retryCount);
  (void)WriteJobManifest(*job, job_directory);
  LOG(ERROR) << "[Feedback] job failed and will retry: job=" << job->id << " error=" << error;
  return true;
}

// Uploads the attachments of one kind that are not yet "uploaded", batch by batch. A required one
// that fails ends the phase with false and *error; an optional one is marked "failed" and passed
// over. An account change ends either kind with false.
bool IxoFeedbackOutbox::State::UploadPhase(FeedbackJob* job, const std::wstring& job_directory,
                                           const std::string& account, bool required,
                                           std::string* error) {
  // Indexes into preparedAttachments, so results are written to the job itself and not to the
  // copies in `batch`. Items uploaded by an earlier pass are left out, while "failed" ones get
  // another try.
  std::vector<size_t> todo;
  for (size_t i = 0; i < job->preparedAttachments.size(); ++i) {
    const FeedbackPreparedAttachment& item = job->preparedAttachments[i];
    if (item.required == required && item.status != "uploaded") todo.push_back(i);
  }
  for (size_t start = 0; start < todo.size(); start += kFeedbackBatchLimit) {
    // Checked once per batch; a batch already begun is finished even if the account changes
    // meanwhile.
    if (CurrentAccount() != account) {
      *error = kAccountChanged;
      return false;
    }
    const size_t end = std::min(todo.size(), start + kFeedbackBatchLimit);
    std::vector<FeedbackPreparedAttachment> batch;
    for (size_t k = start; k < end; ++k) batch.push_back(job->preparedAttachments[todo[k]]);
    std::vector<PresignedUpload> uploads;
    const std::string presign_error = Attempt(
        [&] {
          // Starts empty on every try, so an error from the try before cannot be taken for this
          // one's.
          std::string e;
          PresignAttachments(&e, tokens, batch, &uploads);
          return e;
        },
        3);
    if (!presign_error.empty()) {
      if (required) {
        *error = presign_error;
        return false;
      }
      // Without presigned uploads nothing in this batch can be sent, so all its items are marked
      // and the next batch goes on.
      for (size_t k = start; k < end; ++k) {
        FeedbackPreparedAttachment& item = job->preparedAttachments[todo[k]];
        ++item.retryCount;
        item.status = "failed";
      }
      (void)WriteJobManifest(*job, job_directory);
      LOG(WARNING) << "[Feedback] optional attachment batch skipped after presign retry: "
                   << presign_error;
      continue;
    }
    for (size_t k = start; k < end; ++k) {
      FeedbackPreparedAttachment& item = job->preparedAttachments[todo[k]];
      // Matched by position: PresignAttachments has to give one upload per batch item, in the same
      // order.
      const PresignedUpload& upload = uploads[k - start];
      std::string object_key = upload.objectKey;
      std::string upload_error = Attempt(
          [&] {
            std::string e;
            UploadPreparedAttachment(&e, item, upload, job_directory);
            return e;
          },
          2);
      // Two failed tries may mean the presigned upload itself is no longer usable, so a new one is
      // requested for this item alone and tried twice more. An item thus gets at most four upload
      // tries per pass.
      if (!upload_error.empty()) {
        std::vector<PresignedUpload> fresh;
        const std::vector<FeedbackPreparedAttachment> one = {item};
        upload_error = Attempt(
            [&] {
              std::string e;
              PresignAttachments(&e, tokens, one, &fresh);
              return e;
            },
            3);
        if (upload_error.empty()) {
          upload_error = Attempt(
              [&] {
                std::string e;
                UploadPreparedAttachment(&e, item, fresh.front(), job_directory);
                return e;
              },
              2);
          // The key must belong to the upload that was used last, since it is what the job keeps
          // for submission.
          object_key = fresh.front().objectKey;
        }
      }
      if (!upload_error.empty()) {
        ++item.retryCount;
        item.status = "failed";
        (void)WriteJobManifest(*job, job_directory);
        if (required) {
          *error = "A required feedback attachment failed to upload: " + item.filename + " (" +
                   upload_error + ")";
          return false;
        }
        LOG(WARNING) << "[Feedback] optional attachment skipped after upload retry: "
                     << item.filename;
        continue;
      }
      // Saved after each item, so a pass cut short later does not have to send this one again.
      item.status = "uploaded";
      item.objectKey = object_key;
      item.retryCount = 0;
      (void)WriteJobManifest(*job, job_directory);
    }
  }
  return true;
}

// Takes one job as far as it will go in this pass. True means it is still waiting for a later try;
// false means it is finished, discarded, unreadable or no longer the current account's.
bool IxoFeedbackOutbox::State::ProcessJob(const std::wstring& job_directory,
                                          const std::string& account) {
  std::optional<FeedbackJob> read = ReadJobManifest(job_directory);
  if (!read) {
    LOG(ERROR) << "[Feedback] job ignored because manifest is unreadable: "
               << WideToUtf8(job_directory);
    // Not pending: a job that Enqueue is still filling has no manifest yet, and Enqueue wakes the
    // worker when it is complete.
    return false;
  }
  FeedbackJob& job = *read;
  // Sent already, but its removal did not finish; sending it again would duplicate the report.
  if (job.status == "submitted") return false;
  if (job.nextAttemptAtMs > Now()) return true;
  // Fail tests the limit only at the moment of a failure. A job whose fifth failure came on day
  // six is kept there, and is discarded here if its next turn comes after day seven.
  if (RetryLimitReached(job)) {
    LOG(ERROR) << "[Feedback] job discarded because retry limit was already exceeded: job="
               << job.id << " retryCount=" << job.retryCount;
    RemoveJob(job_directory);
    NotifyAbandoned();
    return false;
  }
  // Jobs stored with a required log are relaxed, so a log that cannot be uploaded does not hold
  // back the report.
  for (FeedbackPreparedAttachment& item : job.preparedAttachments) {
    if (item.attachmentType == "log") item.required = false;
  }
  // Leaves without counting a failure; an account change found later in this method goes through
  // Fail and does count.
  if (CurrentAccount() != account) return false;

  const std::wstring prepared_directory = JoinPath(job_directory, L"prepared");
  bool prepare = false;
  // Archives made under another strategy version are thrown away with their upload state and built
  // again from the job's own source files.
  if (job.archiveStrategyVersion != kFeedbackArchiveStrategyVersion) {
    LOG(INFO) << "[Feedback] archive strategy changed; preparing job again: " << job.id;
    DeleteDirectoryTree(prepared_directory);
    job.preparedAttachments.clear();
    job.archiveStrategyVersion = kFeedbackArchiveStrategyVersion;
    prepare = true;
  } else if (job.preparedAttachments.empty()) {
    prepare = true;
  } else {
    // One missing file is enough to rebuild the whole set, including items already uploaded, as
    // the list is cleared as a unit.
    for (const FeedbackPreparedAttachment& item : job.preparedAttachments) {
      if (!PathExists(JobFilePath(job_directory, item.relativePath))) {
        LOG(WARNING) << "[Feedback] prepared files are incomplete; preparing job again: "
                     << job.id;
        DeleteDirectoryTree(prepared_directory);
        job.preparedAttachments.clear();
        prepare = true;
        break;
      }
    }
  }
  if (prepare) {
    // Saved with an empty attachment list before the work starts. If preparation is cut short, the
    // next pass finds the list empty and prepares again.
    job.status = "preparing";
    job.lastError.clear();
    (void)WriteJobManifest(job, job_directory);
    std::string error;
    std::vector<FeedbackPreparedAttachment> made;
    PrepareAttachments(&error, job_directory, job, user_data_dir, &made);
    if (!error.empty()) return Fail(&job, job_directory, error);
    job.preparedAttachments = std::move(made);
    job.archiveStrategyVersion = kFeedbackArchiveStrategyVersion;
    (void)WriteJobManifest(job, job_directory);
  }

  job.status = "uploading";
  job.lastError.clear();
  (void)WriteJobManifest(job, job_directory);
  // Required attachments go first, so no time is spent on optional ones when the job is going to
  // fail.
  for (bool required : {true, false}) {
    std::string error;
    if (!UploadPhase(&job, job_directory, account, required, &error)) {
      return Fail(&job, job_directory, error);
    }
  }
  // Optional items may still be "failed" at this point; only required ones hold back submission.
  for (const FeedbackPreparedAttachment& item : job.preparedAttachments) {
    if (item.required && item.status != "uploaded") {
      return Fail(&job, job_directory,
                  "A required feedback attachment failed to upload: required attachments.");
    }
  }
  // Uploads can take long, so the account is compared once more before the report goes out.
  if (CurrentAccount() != account) return Fail(&job, job_directory, kAccountChanged);

  job.status = "submitting";
  (void)WriteJobManifest(job, job_directory);
  std::string feedback_id;
  const std::string submit_error = Attempt(
      [&] {
        std::string e;
        SubmitFeedback(&e, tokens, job, &feedback_id);
        return e;
      },
      3);
  if (!submit_error.empty()) return Fail(&job, job_directory, submit_error);
  LOG(INFO) << "[Feedback] submitted: job=" << job.id << " feedbackID=" << feedback_id;
  // Written before the removal: if the directory cannot be moved or the process ends here, the
  // next pass sees "submitted" and skips the job.
  job.status = "submitted";
  job.nextAttemptAtMs = 0;
  job.lastError.clear();
  (void)WriteJobManifest(job, job_directory);
  RemoveJob(job_directory);
  return false;
}

IxoFeedbackOutbox::IxoFeedbackOutbox() : IxoFeedbackOutbox(Timing()) {}

IxoFeedbackOutbox::IxoFeedbackOutbox(Timing timing)
    : state_(std::make_shared<State>(std::move(timing))) {}

IxoFeedbackOutbox::~IxoFeedbackOutbox() { Stop(); }

// Takes effect once; later calls return at once. Without a user data directory users_root stays
// empty, and Enqueue then refuses jobs. With timing.worker off the fields are set but no thread
// runs, which leaves passes to RunPassForTesting.
void IxoFeedbackOutbox::Start(const std::wstring& user_data_dir, IxoAuth& auth) {
  std::lock_guard<std::mutex> guard(state_->lock);
  if (state_->started) return;
  state_->started = true;
  state_->user_data_dir = user_data_dir;
  state_->tokens = auth.tokens();
  if (!user_data_dir.empty()) {
    state_->users_root = JoinPath(JoinPath(user_data_dir, L"Ixo"), L"users");
  }
  if (user_data_dir.empty() || !state_->timing.worker || state_->stop) return;
  // The new thread takes over this heap copy and deletes it; it is deleted here only when no
  // thread was created.
  auto* parameter = new std::shared_ptr<State>(state_);
  state_->thread = CreateThread(nullptr, 0, &OutboxThread, parameter, 0, nullptr);
  if (!state_->thread) {
    delete parameter;
    LOG(ERROR) << "[Feedback] outbox worker could not be started";
  }
}

void IxoFeedbackOutbox::SetNotifyTarget(HWND window, UINT message) {
  std::lock_guard<std::mutex> guard(state_->lock);
  state_->notify_window = window;
  state_->notify_message = message;
}

// An empty id means signed out: passes stop, but the stored jobs stay until PurgeAccount. A change
// of email alone does not wake the worker, and jobs already queued keep the address they were
// created with.
void IxoFeedbackOutbox::SetAccount(const std::string& account_id, const std::string& email) {
  bool changed = false;
  {
    std::lock_guard<std::mutex> guard(state_->lock);
    changed = state_->account_id != account_id;
    state_->account_id = account_id;
    state_->account_email = email;
  }
  if (changed) state_->Wake();
}

// Reads and resets in one locked step, so each abandoned job is reported once. When several
// messages were posted, the first call may take the full count and the next ones get 0.
int IxoFeedbackOutbox::TakeAbandonedCount() {
  std::lock_guard<std::mutex> guard(state_->lock);
  const int count = state_->abandoned;
  state_->abandoned = 0;
  return count;
}

// Only queues the id; the worker deletes. An id that is still current when the worker gets to it
// is skipped, so the account has to be changed with SetAccount first.
void IxoFeedbackOutbox::PurgeAccount(const std::string& account_id) {
  if (account_id.empty()) return;
  {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->purge_queue.push_back(account_id);
  }
  state_->Wake();
}

std::string IxoFeedbackOutbox::CurrentAccount() const { return state_->CurrentAccount(); }

// May be called more than once: the handle is taken out under the lock, so one caller waits on it
// and closes it. The worker looks at `stop` between jobs and not inside one, so the wait is
// bounded. After a timeout the thread runs on with its own reference to State, as closing the
// handle does not end it.
void IxoFeedbackOutbox::Stop() {
  HANDLE thread = nullptr;
  {
    std::lock_guard<std::mutex> guard(state_->lock);
    state_->stop = true;
    thread = state_->thread;
    state_->thread = nullptr;
  }
  state_->Wake();
  if (!thread) return;
  if (WaitForSingleObject(thread, kStopWaitMs) != WAIT_OBJECT_0) {
    LOG(WARNING) << "[Feedback] outbox worker still busy at shutdown";
  }
  CloseHandle(thread);
}

std::wstring IxoFeedbackOutbox::AccountOutboxDirectory(const std::string& account_id) const {
  std::wstring root;
  {
    std::lock_guard<std::mutex> guard(state_->lock);
    root = state_->users_root;
  }
  return state_->OutboxDirectory(root, account_id);
}

// Builds the job on the caller's thread. Each failure after the directories exist deletes the job
// directory, so no half-built job stays behind. `error` may be null.
bool IxoFeedbackOutbox::Enqueue(const FeedbackRequest& request, std::string* error) {
  std::string ignored;
  if (!error) error = &ignored;
  std::string account;
  std::string email;
  std::wstring root;
  {
    // One snapshot of account, email and root, so the job belongs wholly to the account current at
    // this moment even if it changes during the copying.
    std::lock_guard<std::mutex> guard(state_->lock);
    account = state_->account_id;
    email = state_->account_email;
    root = state_->users_root;
  }
  if (account.empty() || root.empty()) {
    *error = "No account is available for feedback submission.";
    return false;
  }
  const std::string description = TrimSpacesAndNewlines(request.description);
  if (description.empty()) {
    *error = "Feedback description is empty.";
    return false;
  }
  FeedbackJob job;
  job.id = GenerateRandomUuid();
  const std::wstring job_directory = JoinPath(state_->OutboxDirectory(root, account), Utf8ToWide(job.id));
  const std::wstring images = JoinPath(job_directory, L"images");
  const std::wstring files = JoinPath(job_directory, L"files");
  const std::wstring logs = JoinPath(job_directory, L"logs");
  if (!CreateDirectoryTree(images) || !CreateDirectoryTree(files) || !CreateDirectoryTree(logs) ||
      !CreateDirectoryTree(JoinPath(job_directory, L"prepared"))) {
    *error = "The feedback outbox directory could not be created.";
    return false;
  }
  // The age limit for retries counts from here, not from the first attempt.
  job.createdAtMs = state_->Now();
  job.description = description;
  job.contactEmail = email;
  job.metadata = BuildFeedbackMetadata(request, job.id);
  job.status = "queued";
  job.archiveStrategyVersion = kFeedbackArchiveStrategyVersion;

  for (const FeedbackAttachmentInput& input : request.attachments) {
    if (!input.source_path.empty()) {
      int64_t size = 0;
      std::string mime_type;
      bool is_image = false;
      if (!CheckAttachmentFile(input.source_path, &size, &mime_type, &is_image, error)) {
        DeleteDirectoryTree(job_directory);
        return false;
      }
      // Either the file check or the caller's flag is enough to file it as an image. The reference
      // is compared with `images` again below to pick the matching list.
      const std::wstring& target_directory = is_image || input.is_image ? images : files;
      const std::wstring base_name = PathBaseName(input.source_path);
      const std::wstring target =
          JoinPath(target_directory, MakeUniqueFileName(base_name, target_directory));
      // Copied so that the job does not depend on the original, which may change or vanish before
      // the upload. The name was chosen as unused; TRUE makes the copy fail instead of overwriting
      // if that is no longer so.
      if (!CopyFileW(input.source_path.c_str(), target.c_str(), /*bFailIfExists=*/TRUE)) {
        *error = "The attachment could not be copied: " + WideToUtf8(base_name);
        DeleteDirectoryTree(job_directory);
        return false;
      }
      FeedbackSourceAttachment source = MakeSourceAttachment(job_directory, target, mime_type);
      (target_directory == images ? job.sourceImages : job.sourceFiles).push_back(std::move(source));
    } else {
      const std::wstring target = JoinPath(images, MakeUniqueFileName(input.display_name, images));
      if (!WriteFileReplacing(target, input.image_bytes)) {
        *error = "The pasted image could not be saved.";
        DeleteDirectoryTree(job_directory);
        return false;
      }
      job.sourceImages.push_back(MakeSourceAttachment(job_directory, target, "image/png"));
    }
  }
  // The logs are an extra: if they cannot be written the job goes out without them.
  if (request.system_logs) {
    const std::wstring target = JoinPath(logs, L"system_logs.txt");
    if (WriteFileReplacing(target, *request.system_logs)) {
      job.chromiumSystemLogs = MakeSourceAttachment(job_directory, target, "text/plain");
    }
  }
  // The manifest comes last and lands by a replacing move: a job killed
  // before this has no manifest, which the worker never sends.
  if (!WriteJobManifest(job, job_directory)) {
    *error = "The feedback job could not be written.";
    DeleteDirectoryTree(job_directory);
    return false;
  }
  LOG(INFO) << "[Feedback] outbox job enqueued: " << job.id << " images=" << job.sourceImages.size()
            << " files=" << job.sourceFiles.size() << " systemLogs=" << (job.chromiumSystemLogs ? 1 : 0);
  // The worker may be in an endless wait, or may have passed over this directory while it had no
  // manifest.
  state_->Wake();
  return true;
}

// Built from the manifests on disk, so it shows the state each job last saved, not the step the
// worker is in. Only the current account's jobs are listed.
std::string IxoFeedbackOutbox::StatusJson() const {
  std::string account;
  std::wstring root;
  {
    std::lock_guard<std::mutex> guard(state_->lock);
    account = state_->account_id;
    root = state_->users_root;
  }
  base::DictValue report;
  report.Set("account", account);
  report.Set("root", WideToUtf8(root));
  base::ListValue jobs;
  if (!account.empty() && !root.empty()) {
    const std::wstring directory = state_->OutboxDirectory(root, account);
    for (const std::wstring& name : ListDirectoryEntries(directory, /*directories=*/true)) {
      base::DictValue entry;
      entry.Set("id", WideToUtf8(name));
      std::optional<FeedbackJob> job = ReadJobManifest(JoinPath(directory, name));
      if (!job) {
        // Also what a job looks like while Enqueue is still copying its files.
        entry.Set("status", "unreadable");
        jobs.Append(std::move(entry));
        continue;
      }
      entry.Set("status", job->status);
      entry.Set("retryCount", static_cast<int>(job->retryCount));
      entry.Set("lastError", job->lastError);
      // As a double because base::Value has no 64-bit integer; millisecond times are far below
      // 2^53 and stay exact.
      entry.Set("nextAttemptAtMs", static_cast<double>(job->nextAttemptAtMs));
      entry.Set("sourceImages", static_cast<int>(job->sourceImages.size()));
      entry.Set("sourceFiles", static_cast<int>(job->sourceFiles.size()));
      entry.Set("hasSystemLogs", job->chromiumSystemLogs.has_value());
      entry.Set("prepared", static_cast<int>(job->preparedAttachments.size()));
      base::ListValue prepared;
      int uploaded = 0;
      for (const FeedbackPreparedAttachment& item : job->preparedAttachments) {
        base::DictValue object;
        object.Set("filename", item.filename);
        object.Set("type", item.attachmentType);
        object.Set("required", item.required);
        object.Set("status", item.status);
        object.Set("size", static_cast<double>(item.size));
        prepared.Append(std::move(object));
        if (item.status == "uploaded") ++uploaded;
      }
      entry.Set("preparedAttachments", std::move(prepared));
      entry.Set("uploaded", uploaded);
      entry.Set("description", job->description);
      entry.Set("metadata", job->metadata.Clone());
      jobs.Append(std::move(entry));
    }
  }
  report.Set("jobs", std::move(jobs));
  std::optional<std::string> text = WriteJsonToString(report, 200);
  return text ? *text : "{}";
}

// Does one worker round, purges first, on the caller's thread. It must not run beside a live
// worker, since `swept` is not guarded by the lock.
bool IxoFeedbackOutbox::RunPassForTesting() {
  state_->ProcessPurges();
  return state_->RunPass();
}

void IxoFeedbackOutbox::WakeForTesting() { state_->Wake(); }

}  // namespace ixo_client
