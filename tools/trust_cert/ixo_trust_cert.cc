// ixo_trust_cert.exe: makes the Wine prefix (or Windows session) it runs in
// trust one local certificate authority for the current user, or forget it.
//   ixo_trust_cert.exe FILE            trust the DER or PEM certificate in FILE
//   ixo_trust_cert.exe --remove FILE   trust it no longer
//   ixo_trust_cert.exe --check FILE    exit 0 when it is trusted, else 1
// Exit codes: 0 done, 1 not trusted (--check), 2 bad use, 3 bad file, 4 store.
#include <windows.h>

#include <cstdio>
#include <string>

#include "ixo_cert_trust.h"

namespace {

std::string Narrow(const std::wstring& text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                    nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(), n,
                      nullptr, nullptr);
  return out;
}

int Usage() {
  std::fputs("usage: ixo_trust_cert.exe [--remove | --check] CERTIFICATE-FILE\n", stderr);
  return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring mode;
  std::wstring path;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--remove" || arg == L"--check") {
      if (!mode.empty()) return Usage();
      mode = arg;
    } else if (arg.rfind(L"--", 0) == 0 || !path.empty()) {
      return Usage();
    } else {
      path = arg;
    }
  }
  if (path.empty()) return Usage();
  std::string der;
  std::string error;
  if (!ixo_tools::ReadCertificateFile(path, &der, &error)) {
    std::fprintf(stderr, "ixo_trust_cert: %s: %s\n", Narrow(path).c_str(), error.c_str());
    return 3;
  }
  const std::string subject = ixo_tools::CertificateSubject(der);
  if (mode == L"--check") {
    const bool trusted = ixo_tools::IsCertificateTrusted(der);
    std::printf("%s is %strusted\n", subject.c_str(), trusted ? "" : "not ");
    return trusted ? 0 : 1;
  }
  if (mode == L"--remove") {
    bool was_trusted = false;
    if (!ixo_tools::UntrustCertificate(der, &was_trusted, &error)) {
      std::fprintf(stderr, "ixo_trust_cert: %s\n", error.c_str());
      return 4;
    }
    std::printf("%s %s\n", subject.c_str(),
                was_trusted ? "is no longer trusted" : "was not trusted");
    return 0;
  }
  if (!ixo_tools::TrustCertificate(der, &error)) {
    std::fprintf(stderr, "ixo_trust_cert: %s\n", error.c_str());
    return 4;
  }
  std::printf("%s is trusted for the current user\n", subject.c_str());
  return 0;
}
