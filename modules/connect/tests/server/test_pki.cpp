/*
 * Makes throwaway certificate authorities and server certificates in memory with OpenSSL and hands
 * them out as PEM text. Both kinds take the same path: a new key, an unsigned certificate for it,
 * the issuer's name, the extensions, and the signature last, because it covers everything set
 * before it. An authority keeps its key and certificate as objects so that it can sign others,
 * while a server's credentials leave as text only.
 */
#include "test_pki.hpp"

#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <stdexcept>

namespace corvalen::connect::testing {
namespace {

KeyPtr new_key() {
  KeyPtr key(EVP_EC_gen("P-256"));
  if (!key) throw std::runtime_error("could not make a key");
  return key;
}

// The memory BIO owns the bytes that data points to, so they are copied into the string before the
// BIO is freed on return.
std::string pem_of(X509* cert) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  PEM_write_bio_X509(bio.get(), cert);
  char* data = nullptr;
  long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

std::string pem_of(EVP_PKEY* key) {
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
  // The null cipher and passphrase arguments make this an unencrypted PEM key, readable without a
  // password.
  PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

// The context gives OpenSSL both certificates, from which it computes values such as "hash" (the
// subject's key) and "keyid" (the issuer's key identifier). The subject's public key must
// therefore be set already, and the issuer needs its own key identifier first.
void add_extension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value.c_str());
  if (extension == nullptr) throw std::runtime_error("bad extension " + value);
  X509_add_ext(cert, extension, -1);
  // X509_add_ext stores a copy, so the extension made here still has to be freed.
  X509_EXTENSION_free(extension);
}

// The result has no issuer, extensions or signature yet; the caller adds them. The validity bounds
// are offsets in seconds from now, so a negative one lies in the past.
CertPtr new_cert(EVP_PKEY* key, const std::string& common_name, const Validity& validity) {
  // Counts across all calls, so two certificates of one issuer do not share a serial number.
  static long serial = 1;
  CertPtr cert(X509_new());
  // The field counts from zero: 2 means X.509 version 3, the version that allows extensions.
  X509_set_version(cert.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), serial++);
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), static_cast<long>(validity.not_before.count()));
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), static_cast<long>(validity.not_after.count()));
  X509_set_pubkey(cert.get(), key);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name.c_str()), -1, -1,
                             0);
  return cert;
}

}  // namespace

std::string Authority::cert_pem() const {
  return pem_of(cert.get());
}

Authority make_authority(const std::string& common_name, const Authority* issuer) {
  Authority authority{new_key(), nullptr};
  authority.cert = new_cert(authority.key.get(), common_name, {});
  // Without an issuer the authority signs itself: its own name becomes the issuer name and its own
  // key makes the signature.
  X509* signer = issuer ? issuer->cert.get() : authority.cert.get();
  X509_set_issuer_name(authority.cert.get(), X509_get_subject_name(signer));
  add_extension(authority.cert.get(), signer, NID_basic_constraints, "critical,CA:TRUE");
  add_extension(authority.cert.get(), signer, NID_key_usage, "critical,keyCertSign,cRLSign");
  add_extension(authority.cert.get(), signer, NID_subject_key_identifier, "hash");
  if (issuer) add_extension(authority.cert.get(), signer, NID_authority_key_identifier, "keyid");
  X509_sign(authority.cert.get(), issuer ? issuer->key.get() : authority.key.get(), EVP_sha256());
  return authority;
}

ServerCredentials issue_server(const Authority& issuer, const std::vector<std::string>& dns_names,
                               const std::vector<std::string>& ip_addresses, Validity validity,
                               const std::vector<const Authority*>& chain) {
  KeyPtr key = new_key();
  CertPtr cert = new_cert(key.get(), dns_names.empty() ? "server" : dns_names.front(), validity);
  X509_set_issuer_name(cert.get(), X509_get_subject_name(issuer.cert.get()));
  std::string alt;
  for (const auto& name : dns_names) alt += (alt.empty() ? "DNS:" : ",DNS:") + name;
  for (const auto& ip : ip_addresses) alt += (alt.empty() ? "IP:" : ",IP:") + ip;
  if (!alt.empty()) add_extension(cert.get(), issuer.cert.get(), NID_subject_alt_name, alt);
  add_extension(cert.get(), issuer.cert.get(), NID_basic_constraints, "CA:FALSE");
  add_extension(cert.get(), issuer.cert.get(), NID_ext_key_usage, "serverAuth");
  add_extension(cert.get(), issuer.cert.get(), NID_authority_key_identifier, "keyid");
  X509_sign(cert.get(), issuer.key.get(), EVP_sha256());

  ServerCredentials out{pem_of(cert.get()), pem_of(key.get())};
  // The server's own certificate stays first and the links follow in the caller's order, as a TLS
  // chain file expects.
  for (const Authority* link : chain) out.cert_pem += link->cert_pem();
  return out;
}

}  // namespace corvalen::connect::testing
