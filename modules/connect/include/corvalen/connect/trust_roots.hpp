#pragma once

// The certificate authorities a connection trusts: either the public web roots
// the system's TLS library ships, or only the certificates of a managed zone's
// authority. Shared read-only between the connections built on it.

#include <memory>
#include <string_view>

#include "corvalen/base/error.hpp"

typedef struct ssl_ctx_st SSL_CTX;

namespace corvalen::connect {

class TrustRoots {
 public:
  virtual ~TrustRoots() = default;
  // Sets the context's verification roots. Fails when the TLS library refuses.
  virtual Result<void> apply(SSL_CTX* context) const = 0;
};

using SharedRoots = std::shared_ptr<const TrustRoots>;

// The TLS library's built-in public web roots.
SharedRoots public_roots();

// Every certificate section of a PEM text, in order (other sections are
// skipped). A certificate that is not self-signed still anchors a chain, so a
// zone may name an intermediate authority. Fails with "authority: " and the
// reader's description, or "that is not a certificate" when none is there.
Result<SharedRoots> authority_roots(std::string_view pem);

}  // namespace corvalen::connect
