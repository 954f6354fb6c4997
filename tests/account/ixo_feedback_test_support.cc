#include "ixo_feedback_test_support.h"

#include <objbase.h>
#include <wincodec.h>
#include <winhttp.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstdio>
#include <random>

#include "common/ixo_test_util.h"
#include "ixo_account_test_support.h"
#include "ixo_com_ptr.h"
#include "ixo_feedback_media.h"
#include "ixo_identity.h"
#include "ixo_json_reader.h"
#include "ixo_text_conversion.h"
#include "server/ixo_test_server_client.h"

namespace ixo_feedback_test {
namespace {

std::wstring ServerDir() {
  if (const char* env = std::getenv("IXO_TEST_SERVER_DIR"); env && *env) {
    std::wstring out = env[0] == '/' ? L"Z:" : L"";
    for (const char* p = env; *p; ++p) out.push_back(*p == '/' ? L'\\' : static_cast<wchar_t>(*p));
    return out;
  }
  return ixo_test::ExeDir() + L"\\server";
}

std::wstring LinuxToWindows(const std::string& path) {
  std::wstring out = !path.empty() && path[0] == '/' ? L"Z:" : L"";
  const std::wstring wide = ixo_client::Utf8ToWide(path);
  for (wchar_t c : wide) out.push_back(c == L'/' ? L'\\' : c);
  return out;
}

std::string Member(const base::DictValue& object, const char* key) {
  const std::string* value = object.FindString(key);
  return value ? *value : std::string();
}

constexpr char kZipCheckScript[] = R"PY(
import sys, zipfile
archive, out = sys.argv[1], sys.argv[2]
report = open(out + "/report.txt", "w")
try:
    with zipfile.ZipFile(archive) as z:
        bad = z.testzip()
        report.write("testzip " + ("ok" if bad is None else "bad " + bad) + "\n")
        for i, info in enumerate(z.infolist()):
            with open(out + "/member-%d.bin" % i, "wb") as f:
                f.write(z.read(info))
            report.write("member %d %d %s\n" % (i, info.flag_bits, info.filename.encode("utf-8").hex()))
except Exception as e:
    report.write("error " + repr(e) + "\n")
report.close()
)PY";

std::string FromHex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

}  // namespace

FeedbackService& FeedbackService::Get() {
  static FeedbackService* service = new FeedbackService();
  EXPECT_TRUE(service->ok()) << "the feedback service is not running";
  return *service;
}

FeedbackService::FeedbackService() {
  std::string text;
  if (ixo_test::TryReadFile(ServerDir() + L"\\feedback-port", &text)) {
    port_ = static_cast<uint16_t>(std::atoi(text.c_str()));
  }
}

std::string FeedbackService::Call(const wchar_t* method, const std::string& target,
                                  const std::string& body) {
  std::string answer;
  HINTERNET session = WinHttpOpen(L"IxoFeedbackTests", WINHTTP_ACCESS_TYPE_NO_PROXY,
                                  WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0);
  HINTERNET connection = session ? WinHttpConnect(session, L"127.0.0.1", port_, 0) : nullptr;
  const std::wstring object = ixo_client::Utf8ToWide(target);
  HINTERNET request = connection ? WinHttpOpenRequest(connection, method, object.c_str(), nullptr,
                                                      WINHTTP_NO_REFERER,
                                                      WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                      WINHTTP_FLAG_SECURE)
                                 : nullptr;
  bool ok = request && WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0,
                                          const_cast<char*>(body.data()),
                                          static_cast<DWORD>(body.size()),
                                          static_cast<DWORD>(body.size()), 0) &&
            WinHttpReceiveResponse(request, nullptr);
  while (ok) {
    char buffer[16384];
    DWORD read = 0;
    if (!WinHttpReadData(request, buffer, sizeof(buffer), &read) || read == 0) break;
    answer.append(buffer, read);
  }
  EXPECT_TRUE(ok) << "feedback service control request failed: " << target;
  if (request) WinHttpCloseHandle(request);
  if (connection) WinHttpCloseHandle(connection);
  if (session) WinHttpCloseHandle(session);
  return answer;
}

void FeedbackService::Reset() { Call(L"POST", "/_feedback/reset", ""); }

void FeedbackService::Fail(const std::string& step, const std::string& mode, int count, int ms) {
  Call(L"POST", "/_feedback/fail?step=" + step + "&mode=" + mode + "&count=" +
                    std::to_string(count) + "&ms=" + std::to_string(ms),
       "");
}

void FeedbackService::SetProfile(const std::string& json) { Call(L"PUT", "/_feedback/profile", json); }

std::vector<ServiceRequest> FeedbackService::Requests() {
  std::vector<ServiceRequest> requests;
  std::optional<base::Value> log = ixo_client::ParseJson(Call(L"GET", "/_feedback/log", ""), 0, 200);
  EXPECT_TRUE(log && log->GetIfList()) << "unreadable feedback service log";
  if (!log || !log->GetIfList()) return requests;
  for (const base::Value& element : log->GetList()) {
    const base::DictValue* object = element.GetIfDict();
    if (!object) continue;
    ServiceRequest request;
    request.step = Member(*object, "step");
    request.path = Member(*object, "path");
    request.authorization = Member(*object, "authorization");
    request.content_type = Member(*object, "contentType");
    request.status = object->FindInt("status").value_or(-1);
    request.fault = Member(*object, "fault");
    request.upload_file = ixo_client::WideToUtf8(LinuxToWindows(Member(*object, "file")));
    if (const base::DictValue* headers = object->FindDict("headers")) {
      request.header_trace = Member(*headers, "x-amz-meta-trace");
    }
    if (const base::DictValue* json = object->FindDict("json")) request.json = json->Clone();
    requests.push_back(std::move(request));
  }
  return requests;
}

std::vector<ServiceRequest> FeedbackService::Answered(const std::string& step) {
  std::vector<ServiceRequest> out;
  for (ServiceRequest& request : Requests()) {
    if (request.step == step && request.status >= 200 && request.status < 300) {
      out.push_back(std::move(request));
    }
  }
  return out;
}

bool ReadyForHana() {
  EXPECT_NE(ixo_account_test::ProviderPort(), 0) << "the identity provider is not running";
  if (ixo_account_test::ProviderPort() == 0 || !ixo_test::TestServer::Get().TrustTestCa()) {
    return false;
  }
  FeedbackService::Get().Reset();
  FeedbackService::Get().SetProfile(
      "{\"code\":0,\"data\":{\"id\":1,\"auth0_id\":\"hana\",\"name\":\"Hana\","
      "\"email\":\"hana@example.test\",\"created_at\":\"2024-05-01T12:00:00\"}}");
  return FeedbackService::Get().ok();
}

bool UseFeedbackService(const std::wstring& dir) {
  FeedbackService& service = FeedbackService::Get();
  if (!service.ok() || ixo_account_test::ProviderPort() == 0) return false;
  if (!ixo_test::TestServer::Get().TrustTestCa()) return false;
  const std::string services = "{\"identityHost\":\"127.0.0.1:" +
                               std::to_string(ixo_account_test::ProviderPort()) +
                               "\",\"accountHost\":\"127.0.0.1:" + std::to_string(service.port()) +
                               "\"}";
  ixo_test::WriteFileBytes(dir + L"\\ixo_services.json", services);
  return ixo_client::LoadServiceHosts(dir);
}

std::unique_ptr<ixo_client::IxoAuth> SignInHana(const std::wstring& dir) {
  HWND owner = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                               nullptr);
  auto auth = std::make_unique<ixo_client::IxoAuth>();
  auth->Init(dir, owner, WM_APP + 3);
  std::string authorize;
  auth->BeginSignIn([&](const std::string& url) { authorize = url; });
  std::string error;
  const std::string redirect = ixo_account_test::ScriptedLogin(authorize, "hana", "secret", &error);
  EXPECT_FALSE(redirect.empty()) << error;
  if (std::optional<ixo_client::ParsedUrl> parsed = ixo_client::ParseUrl(redirect)) {
    ixo_account_test::AddSecret(parsed->code);
  }
  if (!redirect.empty()) auth->HandleCallback(redirect);
  ixo_account_test::PumpUntil([&] { return !auth->signing_in(); }, 15000);
  if (!auth->signed_in()) {
    ADD_FAILURE() << "hana could not sign in at the provider";
    return nullptr;
  }
  ixo_account_test::AddSecret(auth->AccessTokenNoWait());
  return auth;
}

ScratchDir::ScratchDir() {
  static int count = 0;
  path_ = L"Z:\\tmp\\ixo-feedback-" + ixo_test::ProcessTag() + L"-" + std::to_wstring(++count);
  ixo_test::RunUnixShell(L"rm -rf " + Unix(path_));
  CreateDirectoryW(path_.c_str(), nullptr);
}

ScratchDir::~ScratchDir() { ixo_test::RunUnixShell(L"rm -rf " + Unix(path_)); }

std::wstring ScratchDir::Unix(const std::wstring& windows_path) const {
  std::wstring out = windows_path.substr(2);  // "Z:"
  for (wchar_t& c : out) {
    if (c == L'\\') c = L'/';
  }
  return out;
}

ArchiveCheck CheckArchive(const ScratchDir& scratch, const std::wstring& archive) {
  ArchiveCheck check;
  static int count = 0;
  const std::wstring out = scratch.Child(L"check-" + std::to_wstring(++count));
  CreateDirectoryW(out.c_str(), nullptr);
  ixo_test::WriteFileBytes(out + L"\\check.py", kZipCheckScript);
  ixo_test::RunUnixShell(L"/usr/bin/unzip -t " + scratch.Unix(archive) + L" > " +
                         scratch.Unix(out) + L"/unzip.txt 2>&1; echo $? > " + scratch.Unix(out) +
                         L"/unzip.rc");
  ixo_test::RunUnixShell(L"/usr/bin/python3 " + scratch.Unix(out) + L"/check.py " +
                         scratch.Unix(archive) + L" " + scratch.Unix(out) + L" > " +
                         scratch.Unix(out) + L"/python.txt 2>&1");
  check.unzip_output = ixo_test::ReadIfThere(out + L"\\unzip.txt");
  check.unzip_ok = ixo_test::ReadIfThere(out + L"\\unzip.rc").rfind("0", 0) == 0;
  const std::string report = ixo_test::ReadIfThere(out + L"\\report.txt");
  check.python_output = report + ixo_test::ReadIfThere(out + L"\\python.txt");
  check.python_ok = report.rfind("testzip ok\n", 0) == 0;
  size_t at = 0;
  while ((at = report.find("member ", at)) != std::string::npos) {
    const size_t end = report.find('\n', at);
    const std::string line = report.substr(at, end - at);
    at = end;
    int index = 0;
    int flags = 0;
    char hex[4096] = {};
    if (sscanf(line.c_str(), "member %d %d %4095s", &index, &flags, hex) < 2) continue;
    ArchiveCheck::Member member;
    member.name = FromHex(hex);
    member.flags = flags;
    member.bytes = ixo_test::ReadIfThere(out + L"\\member-" + std::to_wstring(index) + L".bin");
    check.members.push_back(std::move(member));
  }
  return check;
}

std::string MakePng(unsigned w, unsigned h, bool noise) {
  ixo_client::ComPtr<IWICImagingFactory> factory;
  if (FAILED(CoCreateInstance(CLSID_WICImagingFactory1, nullptr, CLSCTX_INPROC_SERVER,
                              IID_IWICImagingFactory, reinterpret_cast<void**>(factory.put())))) {
    ADD_FAILURE() << "no imaging factory";
    return std::string();
  }
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
  std::mt19937 random(3);
  for (unsigned y = 0; y < h; ++y) {
    for (unsigned x = 0; x < w; ++x) {
      uint8_t* p = &pixels[(static_cast<size_t>(y) * w + x) * 4];
      const uint8_t jitter = noise ? static_cast<uint8_t>(random() & 0x3f) : 0;
      p[0] = x < w / 2 ? jitter : static_cast<uint8_t>(255 - jitter);
      p[1] = jitter;
      p[2] = x < w / 2 ? static_cast<uint8_t>(255 - jitter) : jitter;
      p[3] = 255;
    }
  }
  ixo_client::ComPtr<IWICBitmap> bitmap;
  IStream* stream = nullptr;
  std::string bytes;
  if (FAILED(factory->CreateBitmapFromMemory(w, h, GUID_WICPixelFormat32bppBGRA, w * 4,
                                             static_cast<UINT>(pixels.size()), pixels.data(),
                                             bitmap.put())) ||
      FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &stream)) ||
      !ixo_client::EncodeWicImage(factory.get(), bitmap.get(), GUID_ContainerFormatPng, 0, stream) ||
      !ixo_client::ReadStreamToString(stream, &bytes)) {
    ADD_FAILURE() << "the test picture could not be made";
  }
  if (stream) stream->Release();
  return bytes;
}

}  // namespace ixo_feedback_test
