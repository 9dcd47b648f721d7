#pragma once

// Certificates and keys made at test time: an authority, intermediates and
// server certificates for chosen names and validity, all as PEM text. Nothing
// of this is ever written to the repository.

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace corvalen::connect::testing {

struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct CertFree {
  void operator()(X509* cert) const { X509_free(cert); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

// A certificate authority that can sign further certificates.
struct Authority {
  KeyPtr key;
  CertPtr cert;
  std::string cert_pem() const;
};

struct ServerCredentials {
  std::string cert_pem;  // the server certificate, then its intermediates
  std::string key_pem;
};

struct Validity {
  std::chrono::seconds not_before = std::chrono::hours(-1);
  std::chrono::seconds not_after = std::chrono::hours(24);
};

// A self-signed root, or an intermediate signed by `issuer`.
Authority make_authority(const std::string& common_name, const Authority* issuer = nullptr);

// A server certificate for these DNS names and IP addresses, signed by
// `issuer`; `chain` is appended after it.
ServerCredentials issue_server(const Authority& issuer, const std::vector<std::string>& dns_names,
                               const std::vector<std::string>& ip_addresses = {},
                               Validity validity = {},
                               const std::vector<const Authority*>& chain = {});

}  // namespace corvalen::connect::testing
