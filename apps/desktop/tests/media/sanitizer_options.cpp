// AddressSanitizer's defaults for the media tests; the environment's options
// come on top of these.
//
// GStreamer's plugins are loaded at run time and some keep thread-local
// variables, which the sanitizer follows through each call to
// __tls_get_addr. Now and then it records a block there with an address that
// is not memory at all, and the leak check at exit, reading every recorded
// block of every thread, crashes on it ("Tracer caught signal 11", after a
// "DTLS ... at" line with that address) and fails a run that passed. Those
// blocks are left unrecorded here: a pointer kept only in one of them would
// then be reported as a leak, never hidden.
extern "C" const char* __asan_default_options() {
  return "intercept_tls_get_addr=0";
}
