#include "ixo_cert_trust.h"

#include <windows.h>
#include <wincrypt.h>

#include <string_view>

namespace ixo_tools {
namespace {

constexpr std::string_view kPemBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kPemEnd = "-----END CERTIFICATE-----";
// Far above any authority certificate; a bigger file is not one.
constexpr LONGLONG kMaxFileBytes = 1 << 20;

// The current user's root store as programs see it (`kSystem`), or only its
// registry part (`kRegistry`). Wine's system root store is a collection, and
// a certificate deleted through it stays in the registry, so removal goes to
// the registry part, where an added certificate is kept.
enum class StoreView { kSystem, kRegistry };

class ScopedStore {
 public:
  explicit ScopedStore(StoreView view)
      : store_(CertOpenStore(view == StoreView::kSystem ? CERT_STORE_PROV_SYSTEM_W
                                                        : CERT_STORE_PROV_SYSTEM_REGISTRY_W,
                             0, 0, CERT_SYSTEM_STORE_CURRENT_USER, L"ROOT")) {}
  ~ScopedStore() {
    if (store_) CertCloseStore(store_, 0);
  }
  ScopedStore(const ScopedStore&) = delete;
  ScopedStore& operator=(const ScopedStore&) = delete;
  HCERTSTORE get() const { return store_; }

 private:
  HCERTSTORE store_;
};

class ScopedContext {
 public:
  explicit ScopedContext(PCCERT_CONTEXT context) : context_(context) {}
  ~ScopedContext() {
    if (context_) CertFreeCertificateContext(context_);
  }
  ScopedContext(const ScopedContext&) = delete;
  ScopedContext& operator=(const ScopedContext&) = delete;
  PCCERT_CONTEXT get() const { return context_; }
  // Hands the context to a call that frees it (CertDeleteCertificateFromStore).
  PCCERT_CONTEXT release() {
    PCCERT_CONTEXT out = context_;
    context_ = nullptr;
    return out;
  }

 private:
  PCCERT_CONTEXT context_;
};

PCCERT_CONTEXT ParseDer(const std::string& der) {
  return CertCreateCertificateContext(X509_ASN_ENCODING,
                                      reinterpret_cast<const BYTE*>(der.data()),
                                      static_cast<DWORD>(der.size()));
}

std::string SystemMessage(DWORD code) {
  char* text = nullptr;
  const DWORD n = FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string out = n && text ? std::string(text, n) : std::string();
  if (text) LocalFree(text);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' ')) {
    out.pop_back();
  }
  return out + " (error " + std::to_string(code) + ")";
}

// The length of the DER element that starts `bytes` (tag, length, content),
// or 0 when its length field is malformed. Wine's parser takes a certificate
// followed by more bytes as a whole, so trailing bytes are found here.
size_t DerElementSize(const std::string& bytes) {
  if (bytes.size() < 2) return 0;
  const unsigned char first = static_cast<unsigned char>(bytes[1]);
  if (first < 0x80) return 2 + first;
  const size_t count = first & 0x7F;
  if (count == 0 || count > 4 || bytes.size() < 2 + count) return 0;
  size_t length = 0;
  for (size_t i = 0; i < count; ++i) {
    length = length << 8 | static_cast<unsigned char>(bytes[2 + i]);
  }
  return 2 + count + length;
}

bool DecodePem(const std::string& bytes, std::string* der, std::string* error) {
  const size_t begin = bytes.find(kPemBegin);
  const size_t end = bytes.find(kPemEnd, begin);
  if (end == std::string::npos) {
    *error = "the PEM certificate block has no end line";
    return false;
  }
  if (bytes.find(kPemBegin, begin + kPemBegin.size()) != std::string::npos) {
    *error = "the file holds more than one certificate; give one authority per file";
    return false;
  }
  const std::string body = bytes.substr(begin + kPemBegin.size(), end - begin - kPemBegin.size());
  DWORD size = 0;
  if (!CryptStringToBinaryA(body.data(), static_cast<DWORD>(body.size()), CRYPT_STRING_BASE64,
                            nullptr, &size, nullptr, nullptr) ||
      size == 0) {
    *error = "the PEM certificate block is not valid base64";
    return false;
  }
  der->assign(size, '\0');
  if (!CryptStringToBinaryA(body.data(), static_cast<DWORD>(body.size()), CRYPT_STRING_BASE64,
                            reinterpret_cast<BYTE*>(der->data()), &size, nullptr, nullptr)) {
    *error = "the PEM certificate block is not valid base64";
    return false;
  }
  der->resize(size);
  return true;
}

}  // namespace

bool DecodeCertificate(const std::string& bytes, std::string* der, std::string* error) {
  std::string decoded;
  if (bytes.empty()) {
    *error = "the file is empty";
    return false;
  }
  if (bytes.find(kPemBegin) != std::string::npos) {
    if (!DecodePem(bytes, &decoded, error)) return false;
  } else if (bytes.find("-----BEGIN") != std::string::npos) {
    *error = "the PEM file holds no CERTIFICATE block (a key or a request?)";
    return false;
  } else {
    decoded = bytes;
  }
  ScopedContext context(ParseDer(decoded));
  if (!context.get()) {
    *error = "the file is not an X.509 certificate (DER or PEM)";
    return false;
  }
  if (DerElementSize(decoded) != decoded.size()) {
    *error = "the file holds more than one certificate's bytes";
    return false;
  }
  *der = std::move(decoded);
  return true;
}

bool ReadCertificateFile(const std::wstring& path, std::string* der, std::string* error) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    *error = code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND
                 ? std::string("no such file")
                 : "cannot open the file: " + SystemMessage(code);
    return false;
  }
  LARGE_INTEGER size{};
  std::string bytes;
  bool ok = GetFileSizeEx(file, &size) != FALSE;
  if (ok && size.QuadPart > kMaxFileBytes) {
    CloseHandle(file);
    *error = "the file is too big to be a certificate";
    return false;
  }
  if (ok) {
    bytes.resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    ok = bytes.empty() ||
         (ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) &&
          got == bytes.size());
  }
  const DWORD code = GetLastError();
  CloseHandle(file);
  if (!ok) {
    *error = "cannot read the file: " + SystemMessage(code);
    return false;
  }
  return DecodeCertificate(bytes, der, error);
}

std::string CertificateSubject(const std::string& der) {
  ScopedContext context(ParseDer(der));
  if (!context.get()) return {};
  char name[512] = {};
  CertNameToStrA(X509_ASN_ENCODING, &context.get()->pCertInfo->Subject, CERT_X500_NAME_STR, name,
                 sizeof(name));
  return name;
}

bool TrustCertificate(const std::string& der, std::string* error) {
  ScopedStore store(StoreView::kSystem);
  if (!store.get()) {
    *error = "cannot open the current user's root store: " + SystemMessage(GetLastError());
    return false;
  }
  if (!CertAddEncodedCertificateToStore(store.get(), X509_ASN_ENCODING,
                                        reinterpret_cast<const BYTE*>(der.data()),
                                        static_cast<DWORD>(der.size()),
                                        CERT_STORE_ADD_REPLACE_EXISTING, nullptr)) {
    *error = "the root store refused the certificate: " + SystemMessage(GetLastError());
    return false;
  }
  return true;
}

bool UntrustCertificate(const std::string& der, bool* was_trusted, std::string* error) {
  *was_trusted = false;
  ScopedContext wanted(ParseDer(der));
  if (!wanted.get()) {
    *error = "not an X.509 certificate";
    return false;
  }
  {
    ScopedStore store(StoreView::kRegistry);
    if (!store.get()) {
      *error = "cannot open the current user's root store: " + SystemMessage(GetLastError());
      return false;
    }
    // Every copy goes.
    for (;;) {
      ScopedContext found(CertFindCertificateInStore(store.get(), X509_ASN_ENCODING, 0,
                                                     CERT_FIND_EXISTING, wanted.get(), nullptr));
      if (!found.get()) break;
      *was_trusted = true;
      if (!CertDeleteCertificateFromStore(found.release())) {
        *error = "the root store kept the certificate: " + SystemMessage(GetLastError());
        return false;
      }
    }
  }
  if (IsCertificateTrusted(der)) {
    *error = "the certificate is still trusted (it is not the current user's own)";
    return false;
  }
  return true;
}

bool IsCertificateTrusted(const std::string& der) {
  ScopedContext wanted(ParseDer(der));
  if (!wanted.get()) return false;
  ScopedStore store(StoreView::kSystem);
  if (!store.get()) return false;
  ScopedContext found(CertFindCertificateInStore(store.get(), X509_ASN_ENCODING, 0,
                                                 CERT_FIND_EXISTING, wanted.get(), nullptr));
  return found.get() != nullptr;
}

}  // namespace ixo_tools
