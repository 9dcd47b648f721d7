#pragma once

// GCC 12 under AddressSanitizer reports two false positives in Asio and Beast
// code: the sized operator delete of a coroutine frame as mismatched, and a
// field of Beast's HTTP parser as maybe uninitialized. Only sanitizer builds
// silence them, so ordinary builds keep both checks.
#if defined(__GNUC__) && !defined(__clang__) && defined(__SANITIZE_ADDRESS__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
