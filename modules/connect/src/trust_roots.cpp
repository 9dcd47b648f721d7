/*
 * Supplies the trust anchors a client SSL_CTX verifies its peer against: OpenSSL's default paths,
 * or the certificates found in a PEM text. The PEM text is parsed completely before a store is
 * filled, so one bad certificate section fails the whole call and no partial set comes out. The
 * finished object is shared and applied to each new context.
 */
#include "corvalen/connect/trust_roots.hpp"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <openssl/x509_vfy.h>

#include <cstring>
#include <vector>

#include "openssl_text.hpp"

namespace corvalen::connect {
namespace {

struct X509Free {
  void operator()(X509* cert) const { X509_free(cert); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

struct StoreFree {
  void operator()(X509_STORE* store) const { X509_STORE_free(store); }
};
using StorePtr = std::unique_ptr<X509_STORE, StoreFree>;

class PublicRoots final : public TrustRoots {
 public:
  Result<void> apply(SSL_CTX* context) const override {
    if (SSL_CTX_set_default_verify_paths(context) != 1)
      return fail(ErrorCode::Internal, "TLS: " + take_openssl_error("no default trust roots"));
    return {};
  }
};

// The zone's certificates in one store; each context takes a reference to it.
class AuthorityRoots final : public TrustRoots {
 public:
  explicit AuthorityRoots(StorePtr store) : store_(std::move(store)) {}

  Result<void> apply(SSL_CTX* context) const override {
    SSL_CTX_set1_cert_store(context, store_.get());
    // Lets a chain end at any certificate in the store, self-signed or not. Without it an
    // intermediate given as the authority would fail for want of its own root.
    X509_VERIFY_PARAM_set_flags(SSL_CTX_get0_param(context), X509_V_FLAG_PARTIAL_CHAIN);
    return {};
  }

 private:
  StorePtr store_;
};

bool is_certificate_section(const char* name) {
  return std::strcmp(name, PEM_STRING_X509) == 0 || std::strcmp(name, PEM_STRING_X509_OLD) == 0;
}

}  // namespace

SharedRoots public_roots() {
  static const SharedRoots roots = std::make_shared<PublicRoots>();
  return roots;
}

Result<SharedRoots> authority_roots(std::string_view pem) {
  // take_openssl_error reports the oldest queued error, so one left on this thread by earlier work
  // would be told as the cause here.
  ERR_clear_error();
  // The BIO reads the caller's bytes in place, so `pem` must stay alive until the loop is done.
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(
      BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  if (!bio) return fail(ErrorCode::Internal, "authority: " + take_openssl_error("out of memory"));

  std::vector<X509Ptr> certificates;
  while (true) {
    char* name = nullptr;
    char* header = nullptr;
    unsigned char* data = nullptr;
    long length = 0;
    if (PEM_read_bio(bio.get(), &name, &header, &data, &length) != 1) {
      // Running out of sections is the normal end of the text.
      unsigned long code = ERR_peek_last_error();
      // A text without any section ends here too, on the first pass, and is then caught by the
      // empty check below the loop.
      if (ERR_GET_LIB(code) == ERR_LIB_PEM && ERR_GET_REASON(code) == PEM_R_NO_START_LINE) {
        ERR_clear_error();
        break;
      }
      return fail(ErrorCode::Invalid, "authority: " + take_openssl_error("unreadable PEM"));
    }
    X509Ptr certificate;
    std::string section = name;
    if (is_certificate_section(name)) {
      // d2i_X509 moves the pointer it is given, so it gets a copy and `data` still holds the
      // address to free.
      const unsigned char* cursor = data;
      certificate.reset(d2i_X509(nullptr, &cursor, length));
    }
    OPENSSL_free(name);
    OPENSSL_free(header);
    OPENSSL_free(data);
    // Sections of another kind, such as a private key, are passed over; only a certificate section
    // that does not parse is an error.
    if (!is_certificate_section(section.c_str())) continue;
    if (!certificate)
      return fail(ErrorCode::Invalid, "authority: " + take_openssl_error("unreadable certificate"));
    certificates.push_back(std::move(certificate));
  }
  if (certificates.empty()) return fail(ErrorCode::Invalid, "that is not a certificate");

  StorePtr store(X509_STORE_new());
  if (!store) return fail(ErrorCode::Internal, "authority: " + take_openssl_error("out of memory"));
  for (const auto& certificate : certificates)
    if (X509_STORE_add_cert(store.get(), certificate.get()) != 1)
      return fail(ErrorCode::Invalid,
                  "authority: " + take_openssl_error("the certificate was refused"));
  return std::make_shared<AuthorityRoots>(std::move(store));
}

}  // namespace corvalen::connect
