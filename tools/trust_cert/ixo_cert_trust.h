// Trusts one certificate authority for the current user of this Windows (or
// Wine) session: adds a DER or PEM certificate to the current user's root
// store, finds it there, or removes it again. Used by the developer tool
// ixo_trust_cert.exe and its tests; never linked into the product. Every
// call answers false with a readable `error` and leaves the store untouched
// when the file is missing, unreadable or holds no single certificate.
#pragma once

#include <string>

namespace ixo_tools {

// The DER bytes of the one certificate in `bytes` (DER, or PEM with exactly
// one "CERTIFICATE" block).
[[nodiscard]] bool DecodeCertificate(const std::string& bytes, std::string* der,
                                     std::string* error);

// Reads `path` and decodes it as above.
[[nodiscard]] bool ReadCertificateFile(const std::wstring& path, std::string* der,
                                       std::string* error);

// The certificate's subject, for messages ("CN=Ixo Test CA").
std::string CertificateSubject(const std::string& der);

// Adds the certificate to the current user's root store (an existing copy is
// replaced).
[[nodiscard]] bool TrustCertificate(const std::string& der, std::string* error);

// Removes it again; `*was_trusted` says whether it was there at all (not
// being there is no error).
[[nodiscard]] bool UntrustCertificate(const std::string& der, bool* was_trusted,
                                      std::string* error);

// Whether the current user's root store holds exactly this certificate.
[[nodiscard]] bool IsCertificateTrusted(const std::string& der);

}  // namespace ixo_tools
