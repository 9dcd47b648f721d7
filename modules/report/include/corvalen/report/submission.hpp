#pragma once

// Sending one report to the reporting destination: the stored report is put
// back into the page's envelope after checking that it is still the approved,
// queued report the envelope names, then the envelope is posted as key-sorted
// compact JSON to the destination + "/report". Destinations are https, or
// plain http only to this computer (a local receiver, tests); redirects are
// not followed.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "corvalen/base/error.hpp"
#include "corvalen/json/json.hpp"
#include "corvalen/report/records.hpp"

namespace corvalen::report {

struct ReportSubmitReply {
  std::uint16_t status = 0;
  json::Value json;  // the answer's body as JSON, null when it is not JSON

  friend bool operator==(const ReportSubmitReply&, const ReportSubmitReply&) = default;
};

struct SubmitTimings {
  std::chrono::milliseconds connect{10'000};
  std::chrono::milliseconds total{30'000};
};

// Where a destination posts to.
struct Destination {
  bool tls = false;
  std::string host;  // without brackets
  std::string port;
  std::string target;  // path ending in "/report"
};

// The destination's form: empty, not http(s), plain http to another
// computer, or no host each give their sentence.
Result<Destination> parse_destination(std::string_view destination);

// The envelope to send: its report replaced by the stored one once the stored
// draft is found by submission id, is approved and queued, and still hashes to
// the envelope's payload hash. Nothing else is sent, so what leaves the
// machine is what the user approved.
Result<ReportEnvelope> prepare_submission(const std::filesystem::path& queue_dir,
                                          ReportEnvelope envelope);

// The HTTP exchange, blocking the calling thread for at most `timings.total`.
Result<ReportSubmitReply> post_report(std::string_view destination, const ReportEnvelope& envelope,
                                      const SubmitTimings& timings = {});

}  // namespace corvalen::report

namespace corvalen::json {

template <>
struct Record<report::ReportSubmitReply> {
  using R = report::ReportSubmitReply;
  static constexpr std::string_view name = "ReportSubmitReply";
  static constexpr auto fields = std::tuple{
      required("status", &R::status),
      required("json", &R::json),
  };
};

}  // namespace corvalen::json
