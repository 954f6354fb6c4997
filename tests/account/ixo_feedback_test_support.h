// Test support of the feedback outbox: the test feedback service (presign,
// upload, submit; feedback/ixo_feedback_service.py) with scripted failures and
// its request log, a session signed in at the test identity provider whose
// tokens deliver reports, scratch folders that Linux tools can read, and the
// Linux unzip and Python zipfile checks of an archive.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ixo_auth.h"
#include "ixo_json_value.h"

namespace ixo_feedback_test {

// One request the feedback service received.
struct ServiceRequest {
  std::string step;  // "presign", "upload" or "submit"
  std::string path;
  std::string authorization;
  std::string content_type;
  int status = 0;          // 0: the scripted fault gave no answer
  std::string fault;       // "", "500", "drop", ...
  std::string upload_file; // a Windows path to the bytes of an upload
  std::string header_trace;  // the x-amz-meta-trace header of an upload
  base::DictValue json;    // the parsed body of presign and submit
};

class FeedbackService {
 public:
  // The service started for this area; fails the test when it is not running.
  static FeedbackService& Get();
  bool ok() const { return port_ != 0; }
  uint16_t port() const { return port_; }
  void Reset();
  // The next `count` requests of `step` fail as `mode` says ("500", "401",
  // "drop" for a closed connection, "stall" for no answer after `ms`).
  void Fail(const std::string& step, const std::string& mode, int count, int ms = 0);
  void SetProfile(const std::string& json);
  std::vector<ServiceRequest> Requests();
  // Requests of one step that got a 2xx answer.
  std::vector<ServiceRequest> Answered(const std::string& step);

 private:
  FeedbackService();
  std::string Call(const wchar_t* method, const std::string& target, const std::string& body);
  uint16_t port_ = 0;
};

// The identity provider and the feedback service are up, the test CA is
// trusted, and the service answers the profile of "hana" with a fresh log.
// Fails the test (false) when a server is missing.
bool ReadyForHana();

// Writes dir\ixo_services.json naming the identity provider and the feedback
// service as the account host.
bool UseFeedbackService(const std::wstring& dir);

// An IxoAuth of `dir` signed in at the provider as "hana", kept for the
// caller; null (with a failure) when the sign-in did not work. The hosts
// are the ones UseFeedbackService set.
std::unique_ptr<ixo_client::IxoAuth> SignInHana(const std::wstring& dir);

// A new empty folder under Linux /tmp, reachable from Windows as Z:\tmp\...,
// removed with its content at the end.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::wstring& path() const { return path_; }
  std::wstring Child(const std::wstring& name) const { return path_ + L"\\" + name; }
  // The Linux form of a path below this folder.
  std::wstring Unix(const std::wstring& windows_path) const;

 private:
  std::wstring path_;
};

// What two tools that did not write an archive make of it.
struct ArchiveCheck {
  bool unzip_ok = false;   // `unzip -t` exit status 0
  std::string unzip_output;
  bool python_ok = false;  // zipfile opened it and testzip() found nothing bad
  std::string python_output;
  // The members as Python read them, in order: name (UTF-8), flag bits,
  // and the bytes.
  struct Member {
    std::string name;
    int flags = 0;
    std::string bytes;
  };
  std::vector<Member> members;
};
ArchiveCheck CheckArchive(const ScratchDir& scratch, const std::wstring& archive);

// A PNG of w x h: the left half red, the right half blue; with noise it does
// not compress to nothing. Needs COM on the calling thread.
std::string MakePng(unsigned w, unsigned h, bool noise);

}  // namespace ixo_feedback_test
