#include "ixo_cert_trust.h"

#include <gtest/gtest.h>

#include <string>

#include "common/ixo_test_util.h"

namespace {

// Certificates made by openssl on the Linux side, read through drive Z:.
class CertTrustTest : public testing::Test {
 protected:
  void SetUp() override {
    unix_dir_ = "/tmp/ixo-trust-cert-" + ixo_test::ProcessTagUtf8();
    dir_ = L"Z:" + Windows(unix_dir_);
    ASSERT_TRUE(Shell("rm -rf " + unix_dir_ + " && mkdir -p " + unix_dir_));
  }
  void TearDown() override {
    for (const std::string& der : made_) {
      bool was = false;
      std::string error;
      (void)ixo_tools::UntrustCertificate(der, &was, &error);
    }
    Shell("rm -rf " + unix_dir_);
  }

  static std::wstring Windows(const std::string& path) {
    std::wstring out;
    for (char c : path) out.push_back(c == '/' ? L'\\' : static_cast<wchar_t>(c));
    return out;
  }
  static bool Shell(const std::string& command) {
    return ixo_test::RunUnixShell(std::wstring(command.begin(), command.end()));
  }

  // A fresh authority NAME: NAME.pem, NAME.der and its key NAME-key.pem.
  std::string MakeCa(const std::string& name) {
    const std::string base = unix_dir_ + "/" + name;
    EXPECT_TRUE(Shell("cd " + unix_dir_ + " && openssl req -x509 -newkey rsa:2048 -nodes -days 1 "
                      "-keyout " + name + "-key.pem -out " + name + ".pem -subj '/CN=Ixo trust " +
                      name + "' >/dev/null 2>&1 && openssl x509 -in " + name +
                      ".pem -outform DER -out " + name + ".der"));
    const std::string der = ixo_test::ReadIfThere(Path(name + ".der"));
    EXPECT_FALSE(der.empty()) << "openssl made no certificate";
    made_.push_back(der);
    return der;
  }

  std::wstring Path(const std::string& name) const {
    return dir_ + L"\\" + std::wstring(name.begin(), name.end());
  }
  void Write(const std::string& name, const std::string& bytes) {
    ixo_test::WriteFileBytes(Path(name), bytes);
  }

  // Runs the program with `arguments`; its exit code, or -1.
  static int RunTool(const std::wstring& arguments) {
    const std::wstring exe = ixo_test::ExeDir() + L"\\..\\..\\tools\\ixo_trust_cert.exe";
    std::wstring command = L"\"" + exe + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(exe.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
      return -1;
    }
    DWORD code = static_cast<DWORD>(-1);
    if (WaitForSingleObject(process.hProcess, 30000) == WAIT_OBJECT_0) {
      GetExitCodeProcess(process.hProcess, &code);
    }
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return static_cast<int>(code);
  }

  std::string unix_dir_;
  std::wstring dir_;
  std::vector<std::string> made_;
};

TEST_F(CertTrustTest, PemAndDerOfOneAuthorityAreTrustedAndRemovedAlike) {
  const std::string der = MakeCa("ca");
  ASSERT_FALSE(der.empty());
  EXPECT_FALSE(ixo_tools::IsCertificateTrusted(der));

  std::string from_pem;
  std::string from_der;
  std::string error;
  ASSERT_TRUE(ixo_tools::ReadCertificateFile(Path("ca.pem"), &from_pem, &error)) << error;
  ASSERT_TRUE(ixo_tools::ReadCertificateFile(Path("ca.der"), &from_der, &error)) << error;
  EXPECT_EQ(from_pem, der);
  EXPECT_EQ(from_der, der);
  EXPECT_EQ(ixo_tools::CertificateSubject(der), "CN=Ixo trust ca");

  ASSERT_TRUE(ixo_tools::TrustCertificate(from_pem, &error)) << error;
  EXPECT_TRUE(ixo_tools::IsCertificateTrusted(der));
  // Trusting again replaces the copy instead of failing.
  ASSERT_TRUE(ixo_tools::TrustCertificate(from_der, &error)) << error;

  bool was_trusted = false;
  ASSERT_TRUE(ixo_tools::UntrustCertificate(from_der, &was_trusted, &error)) << error;
  EXPECT_TRUE(was_trusted);
  EXPECT_FALSE(ixo_tools::IsCertificateTrusted(der));
  ASSERT_TRUE(ixo_tools::UntrustCertificate(from_der, &was_trusted, &error)) << error;
  EXPECT_FALSE(was_trusted);
}

TEST_F(CertTrustTest, RemovingOneAuthorityKeepsAnother) {
  const std::string first = MakeCa("first");
  const std::string second = MakeCa("second");
  std::string error;
  ASSERT_TRUE(ixo_tools::TrustCertificate(first, &error)) << error;
  ASSERT_TRUE(ixo_tools::TrustCertificate(second, &error)) << error;
  bool was_trusted = false;
  ASSERT_TRUE(ixo_tools::UntrustCertificate(first, &was_trusted, &error)) << error;
  EXPECT_FALSE(ixo_tools::IsCertificateTrusted(first));
  EXPECT_TRUE(ixo_tools::IsCertificateTrusted(second));
}

TEST_F(CertTrustTest, FilesHoldingNoSingleCertificateAreRefusedWithAReason) {
  const std::string der = MakeCa("ca");
  ASSERT_FALSE(der.empty());
  const std::string pem = ixo_test::ReadFileBytes(Path("ca.pem"));
  const std::string key = ixo_test::ReadFileBytes(Path("ca-key.pem"));
  MakeCa("other");
  const std::string other_pem = ixo_test::ReadFileBytes(Path("other.pem"));
  const std::string begin = "-----BEGIN CERTIFICATE-----";
  std::string bad_base64 = pem;
  bad_base64.replace(begin.size() + 5, 4, "*#!*");
  Write("empty.pem", "");
  Write("text.txt", "not a certificate at all\n");
  Write("key.pem", key);
  Write("cut.pem", pem.substr(0, pem.size() / 2));
  Write("two.pem", pem + other_pem);
  Write("junk.der", der + "trailing");
  Write("half.der", der.substr(0, der.size() / 2));
  Write("base64.pem", bad_base64);
  const struct {
    const char* file;
    const char* reason;
  } cases[] = {
      {"missing.pem", "no such file"},
      {"empty.pem", "empty"},
      {"text.txt", "not an X.509 certificate"},
      {"key.pem", "no CERTIFICATE block"},
      {"cut.pem", "no end line"},
      {"two.pem", "more than one certificate"},
      {"junk.der", "more than one certificate"},
      {"half.der", "not an X.509 certificate"},
      {"base64.pem", "base64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::string out = "untouched";
    std::string error;
    EXPECT_FALSE(ixo_tools::ReadCertificateFile(Path(c.file), &out, &error));
    EXPECT_NE(error.find(c.reason), std::string::npos) << error;
    EXPECT_EQ(out, "untouched");
  }
  // A directory is no file either.
  std::string out;
  std::string error;
  EXPECT_FALSE(ixo_tools::ReadCertificateFile(dir_, &out, &error));
  EXPECT_FALSE(error.empty());
}

TEST_F(CertTrustTest, ProgramTrustsChecksAndRemovesAndRefusesBadFiles) {
  const std::string der = MakeCa("ca");
  ASSERT_FALSE(der.empty());
  Write("text.txt", "not a certificate\n");
  const std::wstring pem = L"\"" + Path("ca.pem") + L"\"";

  EXPECT_EQ(RunTool(L"\"" + Path("text.txt") + L"\""), 3);
  EXPECT_EQ(RunTool(L"\"" + Path("missing.der") + L"\""), 3);
  EXPECT_EQ(RunTool(L""), 2);
  EXPECT_EQ(RunTool(L"--remove --check " + pem), 2);
  EXPECT_EQ(RunTool(L"--disable-checks " + pem), 2);
  EXPECT_FALSE(ixo_tools::IsCertificateTrusted(der));

  EXPECT_EQ(RunTool(L"--check " + pem), 1);
  EXPECT_EQ(RunTool(pem), 0);
  EXPECT_TRUE(ixo_tools::IsCertificateTrusted(der));
  EXPECT_EQ(RunTool(L"--check \"" + Path("ca.der") + L"\""), 0);
  EXPECT_EQ(RunTool(L"--remove " + pem), 0);
  EXPECT_FALSE(ixo_tools::IsCertificateTrusted(der));
  EXPECT_EQ(RunTool(L"--check " + pem), 1);
}

}  // namespace
