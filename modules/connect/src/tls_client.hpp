#pragma once

// The TLS client side shared by managed connections and managed HTTP requests:
// a configuration made for one connection, the server name it must prove, and
// the words of a failed handshake.

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/ssl/context.hpp>
#include <boost/system/error_code.hpp>
#include <string>
#include <string_view>

#include "corvalen/connect/resolver.hpp"
#include "corvalen/connect/trust_roots.hpp"
#include "openssl_text.hpp"

namespace corvalen::connect {

// The TLS library's words for a failed handshake, with the certificate check's
// own reason when that was what failed.
inline std::string handshake_error(SSL* ssl, const boost::system::error_code& error) {
  std::string text = "TLS: " + error.message();
  long verify = SSL_get_verify_result(ssl);
  if (verify != X509_V_OK) text += std::string(": ") + X509_verify_cert_error_string(verify);
  return text;
}

// A client configuration of its own for every connection, so no session of an
// earlier open is resumed: TLS 1.2 at least, the peer verified against `roots`.
inline Result<boost::asio::ssl::context> client_tls(const SharedRoots& roots) {
  boost::asio::ssl::context tls(boost::asio::ssl::context::tls_client);
  SSL_CTX* context = tls.native_handle();
  SSL_CTX_set_min_proto_version(context, TLS1_2_VERSION);
  SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
  if (auto applied = roots->apply(context); !applied) return std::unexpected(applied.error());
  return tls;
}

// The name the certificate must be valid for: sent as SNI and checked as a
// host name, or checked as an address for a literal.
inline Result<void> set_server_name(SSL* ssl, std::string_view name) {
  std::string host(name);
  bool ok;
  if (is_ip_literal(name)) {
    ok = X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl), host.c_str()) == 1;
  } else {
    SSL_set_hostflags(ssl, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    // SSL_set_tlsext_host_name, without the macro's C cast.
    ok = SSL_ctrl(ssl, SSL_CTRL_SET_TLSEXT_HOSTNAME, TLSEXT_NAMETYPE_host_name, host.data()) == 1 &&
         SSL_set1_host(ssl, host.c_str()) == 1;
  }
  if (!ok) return fail(ErrorCode::Internal, "TLS: " + take_openssl_error("no server name"));
  return {};
}

}  // namespace corvalen::connect
