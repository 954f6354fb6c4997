// A job's material becomes at most five prepared attachments: the log
// archive with its secrets and user names masked, the images (zipped when
// there are too many, re-encoded when too large) and the other files.
#include <objbase.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ixo_test_util.h"
#include "ixo_feedback_files.h"
#include "ixo_feedback_job.h"
#include "ixo_feedback_prepare.h"
#include "ixo_feedback_test_support.h"
#include "ixo_system_helpers.h"

namespace ixo_client {
namespace {

using ixo_feedback_test::ArchiveCheck;
using ixo_feedback_test::CheckArchive;
using ixo_feedback_test::ScratchDir;

class FeedbackPrepareTest : public testing::Test {
 protected:
  void SetUp() override {
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    job_dir_ = scratch_.Child(L"job");
    base_dir_ = scratch_.Child(L"base");
    ASSERT_TRUE(CreateDirectoryTree(JoinPath(job_dir_, L"images")));
    ASSERT_TRUE(CreateDirectoryTree(JoinPath(job_dir_, L"files")));
    ASSERT_TRUE(CreateDirectoryTree(JoinPath(job_dir_, L"logs")));
    ASSERT_TRUE(CreateDirectoryTree(base_dir_));
  }
  void TearDown() override { CoUninitialize(); }

  FeedbackSourceAttachment Add(const char* folder, const std::string& name,
                               const std::string& bytes, int64_t size = -1) {
    const std::string relative = std::string(folder) + "/" + name;
    ixo_test::WriteFileBytes(JobFilePath(job_dir_, relative), bytes);
    FeedbackSourceAttachment source;
    source.relativePath = relative;
    source.filename = name;
    source.mimeType = std::string(folder) == "images" ? "image/png" : "text/plain";
    source.size = size >= 0 ? size : static_cast<int64_t>(bytes.size());
    return source;
  }

  std::vector<FeedbackPreparedAttachment> Prepare(const FeedbackJob& job) {
    std::string error = "stale";
    std::vector<FeedbackPreparedAttachment> prepared;
    PrepareAttachments(&error, job_dir_, job, base_dir_, &prepared);
    EXPECT_EQ(error, "");
    return prepared;
  }

  ScratchDir scratch_;
  std::wstring job_dir_;
  std::wstring base_dir_;
};

TEST_F(FeedbackPrepareTest, AttachedLogsCarryNoTokensCodesKeysOrUserPaths) {
  const std::string profile = GetEnvironmentVariableUtf8("USERPROFILE").value_or("C:\\users\\hana");
  const std::vector<std::string> secrets = {
      "eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJoYW5hIn0.c2lnbmF0dXJlLXBhcnQ",
      "rt-7Hq2LmZ9", "at-Secret77", "AUTHCODE42", "xyzSTATE", "KEY-0123", "pw-hunter2",
      "hana.private", "sig-AMZ123", "cookie-val-9",
  };
  const std::string system_logs =
      "[12:00] engine started\n"
      "[12:01] GET https://id.test/authorize?client_id=abc&code=AUTHCODE42&state=xyzSTATE\n"
      "[12:02] Authorization: Bearer eyJhbGciOiJSUzI1NiJ9.eyJzdWIiOiJoYW5hIn0.c2lnbmF0dXJlLXBhcnQ\n"
      "[12:03] token answer {\"refresh_token\":\"rt-7Hq2LmZ9\", \"access_token\": \"at-Secret77\","
      " \"expires_in\":3600}\n"
      "[12:04] config api_key=KEY-0123; password=pw-hunter2\n"
      "[12:05] opened C:\\Users\\hana.private\\Documents\\report.pdf\n"
      "[12:06] json path \"C:\\\\Users\\\\hana.private\\\\AppData\\\\x.json\"\n"
      "[12:07] upload https://s3.test/o?X-Amz-Signature=sig-AMZ123&X-Amz-Expires=60\n"
      "[12:08] Cookie: session=cookie-val-9\n"
      "[12:09] profile " + profile + "\\Desktop\\a.txt\n";
  FeedbackJob job;
  job.chromiumSystemLogs = Add("logs", "system_logs.txt", system_logs);
  ixo_test::WriteFileBytes(JoinPath(base_dir_, L"chrome_debug.log"),
                           "[0101/120000:INFO] Bearer rt-7Hq2LmZ9 refresh\n"
                           "[0101/120001:INFO] /home/hana.private/.config done\n" +
                               std::string(3000, 'L') + "\nlast line without break code=AUTHCODE42");
  const std::vector<FeedbackPreparedAttachment> prepared = Prepare(job);
  ASSERT_EQ(prepared.size(), 1u);
  EXPECT_EQ(prepared[0].filename, "logs.zip");
  EXPECT_EQ(prepared[0].attachmentType, "log");
  EXPECT_FALSE(prepared[0].required);

  const ArchiveCheck check = CheckArchive(scratch_, JobFilePath(job_dir_, prepared[0].relativePath));
  EXPECT_TRUE(check.unzip_ok) << check.unzip_output;
  ASSERT_EQ(check.members.size(), 2u) << check.python_output;
  EXPECT_EQ(check.members[0].name, "system_logs.txt");
  EXPECT_EQ(check.members[1].name, "IxoLogs/chrome_debug.log");
  for (const ArchiveCheck::Member& member : check.members) {
    for (const std::string& secret : secrets) {
      EXPECT_EQ(member.bytes.find(secret), std::string::npos)
          << member.name << " still holds " << secret << ":\n" << member.bytes;
    }
    EXPECT_EQ(member.bytes.find(profile), std::string::npos) << member.bytes;
  }
  // What is no secret stays readable.
  const std::string& logs = check.members[0].bytes;
  EXPECT_NE(logs.find("[12:00] engine started\n"), std::string::npos);
  EXPECT_NE(logs.find("client_id=abc&code=<redacted>&state=<redacted>"), std::string::npos) << logs;
  EXPECT_NE(logs.find("\"expires_in\":3600"), std::string::npos) << logs;
  EXPECT_NE(logs.find("C:\\Users\\~\\Documents\\report.pdf"), std::string::npos) << logs;
  EXPECT_NE(logs.find("X-Amz-Expires=60"), std::string::npos) << logs;
  EXPECT_NE(logs.find("~\\Desktop\\a.txt"), std::string::npos) << logs;
  EXPECT_NE(check.members[1].bytes.find(std::string(3000, 'L')), std::string::npos);
  // The masked copies are gone; only the archive stays.
  EXPECT_EQ(ListDirectoryEntries(JoinPath(job_dir_, L"prepared"), false),
            (std::vector<std::wstring>{L"logs.zip"}));
}

TEST_F(FeedbackPrepareTest, AJobWithoutMaterialStillSendsTheMissingLogNotice) {
  const std::vector<FeedbackPreparedAttachment> prepared = Prepare(FeedbackJob());
  ASSERT_EQ(prepared.size(), 1u);
  const ArchiveCheck check = CheckArchive(scratch_, JobFilePath(job_dir_, prepared[0].relativePath));
  ASSERT_EQ(check.members.size(), 1u);
  EXPECT_EQ(check.members[0].name, "IxoLogs/missing.txt");
  EXPECT_EQ(check.members[0].bytes,
            "IxoLogs directory was not found at feedback submission time.\n");
  EXPECT_EQ(prepared[0].size,
            static_cast<int64_t>(ixo_test::ReadFileBytes(
                                     JobFilePath(job_dir_, prepared[0].relativePath))
                                     .size()));
}

// An engine log that is there but cannot be read for masking is left out of
// the archive; nothing in it says the log was not found.
TEST_F(FeedbackPrepareTest, AnEngineLogThatCannotBeMaskedIsLeftOutNotCalledMissing) {
  FeedbackJob job;
  job.chromiumSystemLogs = Add("logs", "system_logs.txt", "[12:00] engine started\n");
  const std::wstring log = JoinPath(base_dir_, L"chrome_debug.log");
  ixo_test::WriteFileBytes(log, "[0101/120000:INFO] held open\n");
  // Held with no sharing, as a writer that locks it does.
  HANDLE held = CreateFileW(log.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const std::vector<FeedbackPreparedAttachment> prepared = Prepare(job);
  CloseHandle(held);
  ASSERT_EQ(prepared.size(), 1u);
  const ArchiveCheck check = CheckArchive(scratch_, JobFilePath(job_dir_, prepared[0].relativePath));
  ASSERT_EQ(check.members.size(), 1u) << check.python_output;
  EXPECT_EQ(check.members[0].name, "system_logs.txt");
}

TEST_F(FeedbackPrepareTest, SlotsGoToImagesFirstThenTheLogsThenTheFiles) {
  struct Case {
    int images;
    int files;
    std::vector<std::string> names;
    std::vector<std::string> images_zip;  // members of images.zip
  };
  const std::vector<Case> cases = {
      {4, 0, {"i0.png", "i1.png", "i2.png", "i3.png", "logs.zip"}, {}},
      {6, 0, {"i0.png", "i1.png", "i2.png", "images.zip", "logs.zip"},
       {"images/i3.png", "images/i4.png", "images/i5.png"}},
      {5, 2, {"i0.png", "i1.png", "images.zip", "logs.zip", "others.zip"},
       {"images/i2.png", "images/i3.png", "images/i4.png"}},
      {1, 1, {"i0.png", "logs.zip", "others.zip"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.images) + " images, " + std::to_string(c.files) + " files");
    DeleteDirectoryTree(JoinPath(job_dir_, L"prepared"));
    FeedbackJob job;
    for (int i = 0; i < c.images; ++i) {
      job.sourceImages.push_back(Add("images", "i" + std::to_string(i) + ".png", "img" + std::to_string(i)));
    }
    for (int i = 0; i < c.files; ++i) {
      job.sourceFiles.push_back(Add("files", "f" + std::to_string(i) + ".txt", "file" + std::to_string(i)));
    }
    const std::vector<FeedbackPreparedAttachment> prepared = Prepare(job);
    std::vector<std::string> names;
    for (const FeedbackPreparedAttachment& item : prepared) {
      names.push_back(item.filename);
      const bool image = item.filename[0] == 'i';
      EXPECT_EQ(item.required, image) << item.filename;
      EXPECT_EQ(item.attachmentType, image ? "screenshot"
                                           : item.filename == "logs.zip" ? "log" : "other")
          << item.filename;
      EXPECT_EQ(item.status, "queued");
      EXPECT_EQ(item.id.size(), 36u);
      EXPECT_TRUE(ixo_test::FileExists(JobFilePath(job_dir_, item.relativePath)));
      if (item.filename == "i0.png") {
        EXPECT_EQ(item.relativePath, "images/i0.png");
      }
      if (item.filename == "images.zip") {
        const ArchiveCheck check = CheckArchive(scratch_, JobFilePath(job_dir_, item.relativePath));
        std::vector<std::string> members;
        for (const ArchiveCheck::Member& m : check.members) members.push_back(m.name);
        EXPECT_EQ(members, c.images_zip);
      }
      if (item.filename == "others.zip") {
        const ArchiveCheck check = CheckArchive(scratch_, JobFilePath(job_dir_, item.relativePath));
        ASSERT_EQ(check.members.size(), static_cast<size_t>(c.files));
        EXPECT_EQ(check.members[0].name, "f0.txt");
        EXPECT_EQ(check.members[0].bytes, "file0");
      }
    }
    EXPECT_EQ(names, c.names);
  }
}

TEST_F(FeedbackPrepareTest, OversizedImagesAreReencodedAndOversizedFilesLeftOut) {
  // Sizes are the ones recorded at enqueue; the files themselves stay small.
  FeedbackJob job;
  const std::string png = ixo_feedback_test::MakePng(40, 30, /*noise=*/false);
  job.sourceImages.push_back(Add("images", "exact.png", png, kPreparedAttachmentLimitBytes));
  job.sourceImages.push_back(Add("images", "big.png", png, kPreparedAttachmentLimitBytes + 1));
  job.sourceFiles.push_back(Add("files", "exact.txt", "e", kPreparedAttachmentLimitBytes));
  job.sourceFiles.push_back(Add("files", "over.txt", "o", kPreparedAttachmentLimitBytes + 1));
  const std::vector<FeedbackPreparedAttachment> prepared = Prepare(job);
  ASSERT_EQ(prepared.size(), 4u);
  EXPECT_EQ(prepared[0].filename, "exact.png");
  EXPECT_EQ(prepared[0].relativePath, "images/exact.png");
  EXPECT_EQ(prepared[1].filename, "big.jpg");
  EXPECT_EQ(prepared[1].relativePath, "prepared/big.jpg");
  EXPECT_EQ(prepared[1].mimeType, "image/jpeg");
  const std::string jpeg = ixo_test::ReadFileBytes(JobFilePath(job_dir_, "prepared/big.jpg"));
  EXPECT_EQ(jpeg.substr(0, 2), "\xff\xd8");
  EXPECT_EQ(prepared[1].size, static_cast<int64_t>(jpeg.size()));
  EXPECT_EQ(prepared[2].filename, "logs.zip");
  EXPECT_EQ(prepared[3].filename, "others.zip");
  const ArchiveCheck check = CheckArchive(scratch_, JobFilePath(job_dir_, prepared[3].relativePath));
  ASSERT_EQ(check.members.size(), 1u);
  EXPECT_EQ(check.members[0].name, "exact.txt");

  // An image that cannot be decoded fails the whole preparation.
  FeedbackJob broken;
  broken.sourceImages.push_back(Add("images", "broken.png", "not a png", kPreparedAttachmentLimitBytes + 1));
  std::string error;
  std::vector<FeedbackPreparedAttachment> untouched(1);
  PrepareAttachments(&error, job_dir_, broken, base_dir_, &untouched);
  EXPECT_EQ(error, "The image attachment could not be prepared: broken.png.");
  EXPECT_EQ(untouched.size(), 1u);
}

}  // namespace
}  // namespace ixo_client
