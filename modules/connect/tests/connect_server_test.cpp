// The secure connect client against the loopback test server: every scenario's
// outcome and text, on both TLS versions where the exporter differs, and what
// the server received (the hello at most, and no farewell of either protocol).
#include <gtest/gtest.h>

#include <chrono>

#include "corvalen/connect/envelope.hpp"
#include "corvalen/connect/managed.hpp"
#include "test_support.hpp"

using namespace corvalen;
using namespace corvalen::connect;
using namespace corvalen::connect::testing;
using namespace std::chrono_literals;
namespace si = corvalen::server_identity;

namespace {

// Expected when no pin is given although the proof itself checks out, so the honest server and the
// one with another key both end here.
const std::string kNeverSeenServer =
    "Corvalen has never seen this server before and has nothing to check it against. Use an "
    "invite from whoever runs it.";
// Expected when a pin is given and the proof does not fit it, whether the key, the name, the nonce
// or the exporter is the part that differs. Without a pin, a proof that fails has a text of its
// own.
const std::string kWrongIdentity =
    "This server is answering to the right name with the wrong identity. That is what a "
    "redirected name looks like. Nothing was sent, and your saved sign-in was not used.";

// One runtime for all tests, built on first use and destroyed at process exit, so it outlives the
// connections each test opens on it.
NetRuntime& runtime() {
  static NetRuntime rt(2);
  return rt;
}

// Sets the version text and the deadline for the identity answer; what follows in ConnectOptions
// keeps its default.
ConnectOptions options(std::chrono::milliseconds deadline = 5000ms) {
  return {"0.1.0", deadline};
}

// An open, waited for.
Result<ConnectedServer> connect_now(std::string_view name, const ServerResolver& resolver,
                                    const SharedRoots& roots, const ConnectOptions& options) {
  // Turns the callback form of connect_server into a returned Result, so the tests can read top to
  // bottom.
  return wait_for_outcome<ConnectedServer>([&](ConnectDone done) {
    connect_server(runtime(), name, resolver, roots, options, std::move(done));
  });
}

// The usual set-up: a zone that points `name` at the test server and the test root as the only
// authority. What the tests vary is the server's behaviour, its certificate or the deadline.
Result<ConnectedServer> open(const TestServer& server, std::chrono::milliseconds deadline = 5000ms,
                             const std::string& name = kName) {
  ZoneResolver resolver(zone_for(server.address(), name));
  auto roots = authority_roots(Pki::get().root.cert_pem());
  return connect_now(name, resolver, *roots, options(deadline));
}

// What a managed open makes of a connected server: "verified" or the refusal's
// text. The connection is dropped either way, as a refused open drops it.
std::string verdict(Result<ConnectedServer> connected, const std::optional<si::Pin>& pin) {
  // connect_server only fetches the proof; judging it happens here. A server with the wrong
  // identity therefore still gives a connected Result, and is refused by the verification below.
  if (!connected) return connected.error().message;
  auto outcome = si::verify_identity_proof(kName, {connected->name, connected->nonce},
                                           connected->exporter, connected->proof, pin);
  // Dropping the channel ends the connection, which the server has to see before a test's
  // wait_for_ended can find the record complete.
  connected->channel.reset();
  if (std::holds_alternative<si::Verified>(outcome)) return "verified";
  return si::verdict_text(std::get<si::Refused>(outcome).verdict);
}

// A max_tls of 0 means the row expects no particular version. `code` is compared only when
// connecting fails, so rows that connect leave it at its default.
struct ScenarioCase {
  const char* label;
  Scenario scenario;
  int max_tls;
  bool pinned;
  std::string outcome;  // "verified", or the text the user sees (a prefix for "...")
  ErrorCode code = ErrorCode::Internal;  // for connect failures
};

TEST(ConnectServer, EveryScenarioGivesItsOutcomeAndSendsNothingMore) {
  const auto pin = pin_of(rfc8032_test1_key());
  // Rows without a code get through connect_server and are decided by verdict(); rows with one
  // fail while connecting, before there is a proof to judge. WrongNonce appears twice because the
  // pin changes the answer: wrong identity with it, a proof that does not check out without it.
  const std::vector<ScenarioCase> cases = {
      {"honest", Scenario::Honest, 0, true, "verified"},
      {"honest over TLS 1.2", Scenario::Honest, TLS1_2_VERSION, true, "verified"},
      {"honest without a pin", Scenario::Honest, 0, false, kNeverSeenServer},
      {"another self-consistent key", Scenario::OtherKey, 0, true, kWrongIdentity},
      {"another key, no pin", Scenario::OtherKey, 0, false, kNeverSeenServer},
      // An empty context gives another exporter under TLS 1.2 only.
      {"empty-context exporter, TLS 1.2", Scenario::EmptyContext, TLS1_2_VERSION, true,
       kWrongIdentity},
      {"empty-context exporter, TLS 1.3", Scenario::EmptyContext, TLS1_3_VERSION, true, "verified"},
      {"wrong name signed", Scenario::WrongName, 0, true, kWrongIdentity},
      {"wrong nonce signed", Scenario::WrongNonce, 0, true, kWrongIdentity},
      {"wrong nonce, no pin", Scenario::WrongNonce, 0, false,
       "This server's proof of identity does not check out. Nothing was sent."},
      {"ping and binary first", Scenario::PingBinaryFirst, 0, true, "verified"},
      {"unreadable proof", Scenario::UnreadableProof, 0, true,
       "This server's answer could not be read: missing field `keyId`. Nothing was sent.",
       ErrorCode::Protocol},
      {"welcome first", Scenario::WelcomeFirst, 0, true, no_proof_text(), ErrorCode::Unauthorized},
      {"close after hello", Scenario::CloseAfterHello, 0, true, no_proof_text(),
       ErrorCode::Unauthorized},
      {"not JSON", Scenario::NotJson, 0, true,
       unreachable("unreadable frame: expected ident at line 1 column 2"), ErrorCode::Protocol},
      {"TCP drop", Scenario::TcpDrop, 0, true, unreachable("stream truncated"),
       ErrorCode::Unavailable},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh server for each row, so records[0] belongs to this row and to no earlier one.
    TestServer server(config_for(Pki::get().alpha, c.scenario, c.max_tls));
    auto connected = open(server);
    if (connected) {
      // The challenge handed back is the one that was sent, byte for byte.
      auto hello = write_envelope(hello_envelope("0.1.0", kName, connected->nonce));
      EXPECT_EQ(connected->name, kName);
      // The connection is still open at this point, so the records are read as they stand; waiting
      // for an ended one would have to come after verdict() has dropped the channel.
      auto records = server.records();
      ASSERT_EQ(records.size(), 1u);
      ASSERT_FALSE(records[0].messages.empty());
      EXPECT_EQ(records[0].messages[0], hello);
    } else {
      EXPECT_EQ(connected.error().code, c.code);
    }
    // Must come before wait_for_ended: `connected` is moved in, and its channel is closed inside.
    EXPECT_EQ(verdict(std::move(connected), c.pinned ? std::optional(pin) : std::nullopt),
              c.outcome);

    auto records = server.wait_for_ended(1);
    ASSERT_EQ(records.size(), 1u);
    const auto& record = records[0];
    // Holds for the failing rows as well: whatever the server answers, the client sends nothing
    // after its hello.
    ASSERT_EQ(record.messages.size(), 1u) << "only the hello";
    EXPECT_TRUE(record.messages[0].starts_with(R"({"v":1,"kind":"hello","payload":)"));
    // Shows that the cap took effect. Without this the rows on the empty-context exporter could
    // give their outcomes under another version than their labels say.
    if (c.max_tls == TLS1_2_VERSION) {
      EXPECT_EQ(record.tls_version, "TLSv1.2");
    } else if (c.max_tls == TLS1_3_VERSION) {
      EXPECT_EQ(record.tls_version, "TLSv1.3");
    }
    // The client's side ends with the connection cut: no close frame and no
    // TLS close notice. A server that closes first gets only the automatic
    // answer to its close frame.
    if (c.scenario != Scenario::CloseAfterHello && c.scenario != Scenario::TcpDrop) {
      EXPECT_EQ(record.ending, "cut");
    }
    // The opening carries only the standard headers.
    EXPECT_TRUE(record.request.starts_with("GET /ws HTTP/1.1\r\n")) << record.request;
    EXPECT_NE(record.request.find("Host: alpha.test\r\n"), std::string::npos) << record.request;
    // Header names that could tell the server about the program or the user, or ask for a protocol
    // or extension; none may appear in the upgrade request.
    for (const char* header : {"User-Agent", "Sec-WebSocket-Protocol", "Sec-WebSocket-Extensions",
                               "Origin", "Cookie", "Authorization"})
      EXPECT_EQ(record.request.find(header), std::string::npos) << header;
  }
}

// A proof is bound to the nonce and the exporter of its own TLS session, so one that verified once
// must fail on the next. The honest open comes first and shows that the same server and pin do
// verify. The replay is then judged twice, since the text depends on whether a pin is given.
TEST(ConnectServer, AReplayedProofDoesNotVerifyOnANewSession) {
  TestServer server(config_for(Pki::get().alpha));
  const auto pin = pin_of(rfc8032_test1_key());
  EXPECT_EQ(verdict(open(server), pin), "verified");
  server.set_scenario(Scenario::Replayed);
  EXPECT_EQ(verdict(open(server), pin), kWrongIdentity);
  server.set_scenario(Scenario::Replayed);
  EXPECT_EQ(verdict(open(server), std::nullopt),
            "This server's proof of identity does not check out. Nothing was sent.");
}

TEST(ConnectServer, ASilentServerTimesOutAfterTheShortenedDeadline) {
  TestServer server(config_for(Pki::get().alpha, Scenario::Silent));
  // Long enough for the server to have read the hello before the cut, however
  // busy the machine.
  auto started = std::chrono::steady_clock::now();
  auto connected = open(server, 2s);
  auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(connected);
  EXPECT_EQ(connected.error().code, ErrorCode::Timeout);
  EXPECT_EQ(connected.error().message, unreachable("the server did not answer in time"));
  // Only a lower bound: the client may not give up early, while an upper bound would hang on how
  // busy the machine is.
  EXPECT_GE(took, 2s);
  auto records = server.wait_for_ended(1);
  EXPECT_EQ(records[0].messages.size(), 1u);
  EXPECT_EQ(records[0].ending, "cut");
}

TEST(ConnectServer, BinaryFramesDoNotPutOffTheDeadlineOfTheIdentityAnswer) {
  // Binary frames keep coming for 10 s; the answer's deadline is 500 ms.
  TestServer server(config_for(Pki::get().alpha, Scenario::BinaryOnly));
  auto started = std::chrono::steady_clock::now();
  auto connected = open(server, 500ms);
  auto took = std::chrono::steady_clock::now() - started;
  ASSERT_FALSE(connected);
  EXPECT_EQ(connected.error().code, ErrorCode::Timeout);
  EXPECT_GE(took, 500ms);
  // A timer restarted by each binary frame would run for as long as the frames do, about 10 s.
  // Ending between 500 ms and 5 s shows that the deadline counts from one fixed start.
  EXPECT_LT(took, 5s) << "the binary frames put the deadline off";
}

// Compares the default values alone, so the test does not have to sit through twenty seconds.
TEST(ConnectServer, TheServerHasTwentySecondsToProveItsIdentity) {
  // What the program opens with; the tests above hold that the deadline given
  // is the one kept.
  EXPECT_EQ(ManagedOptions{}.answer_deadline, 20s);
  EXPECT_EQ(ConnectOptions{}.answer_deadline, 20s);
}

// Two servers stall in different phases: one accepts TCP and leaves the TLS handshake hanging, the
// other finishes TLS and never answers the upgrade. Both must end in the same Timeout and text.
TEST(ConnectServer, EveryPhaseOfReachingTheServerFallsUnderItsDeadline) {
  SilentListener no_tls;  // takes TCP, never speaks TLS
  TestServer no_upgrade(config_for(Pki::get().alpha, Scenario::SilentUpgrade));
  auto roots = *authority_roots(Pki::get().root.cert_pem());
  // The deadline is far beyond what the TCP connection and the TLS handshake
  // take on loopback, even instrumented on a busy machine: the phase that
  // never ends is the one the deadline cuts.
  for (const auto& address : {no_tls.address(), no_upgrade.address()}) {
    SCOPED_TRACE(address);
    ZoneResolver resolver(zone_for(address));
    // Built by hand because options() leaves the third value at its default, and this test needs a
    // short one.
    auto connected = connect_now(kName, resolver, roots, {"0.1.0", 5s, 3s});
    ASSERT_FALSE(connected);
    EXPECT_EQ(connected.error().code, ErrorCode::Timeout);
    EXPECT_EQ(connected.error().message, unreachable("the server did not answer in time"));
  }
  // The upgrade was asked for and the connection then cut.
  auto records = no_upgrade.wait_for_ended(1);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_TRUE(records[0].request.starts_with("GET /ws HTTP/1.1\r\n"));
  // The hello travels as a WebSocket message, so none can have been sent while the upgrade was
  // unanswered.
  EXPECT_TRUE(records[0].messages.empty());
}

// The refusal comes from connect_server itself as a Protocol error, so an oversized answer never
// reaches the identity check.
TEST(ConnectServer, AnIdentityAnswerOverTheFrameLimitIsRefused) {
  TestServer server(config_for(Pki::get().alpha, Scenario::OversizedAnswer));
  auto connected = open(server);
  ASSERT_FALSE(connected);
  EXPECT_EQ(connected.error().code, ErrorCode::Protocol);
  EXPECT_EQ(connected.error().message, unreachable(frame_over_limit_text(std::nullopt)));
}

// `detail` is the certificate check's own reason, which handshake_error appends after the general
// TLS message. It is searched for and not compared whole, so the wording around it may change.
struct CertificateCase {
  const char* label;
  ServerCredentials credentials;
  std::string detail;  // found in the text after "TLS: "
};

TEST(ConnectServer, RefusedCertificatesFailTheHandshakeWithNothingSent) {
  const auto& pki = Pki::get();
  // Each row breaks one thing only, the name, the issuer or the validity period, so the reason
  // found in the text can be traced to it. The expired certificate's period ended a day ago.
  const std::vector<CertificateCase> cases = {
      // Valid for the connected address, not for the name.
      {"another name", issue_server(pki.root, {"beta.test"}, {"127.0.0.1"}), "hostname mismatch"},
      {"another authority", issue_server(pki.stranger, {kName}), "unable to get local issuer"},
      {"expired", issue_server(pki.root, {kName}, {}, {-48h, -24h}), "certificate has expired"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    TestServer server(config_for(c.credentials));
    auto connected = open(server);
    ASSERT_FALSE(connected);
    EXPECT_EQ(connected.error().code, ErrorCode::Unauthorized);
    const auto& text = connected.error().message;
    EXPECT_TRUE(text.starts_with("Corvalen could not reach that server: TLS: ")) << text;
    EXPECT_NE(text.find(c.detail), std::string::npos) << text;
    auto records = server.wait_for_ended(1);
    // The certificate is checked during the handshake, ahead of the upgrade request, so the server
    // notes a TLS failure and sees neither a request nor a message.
    EXPECT_FALSE(records[0].tls_failure.empty());
    EXPECT_TRUE(records[0].request.empty());
    EXPECT_TRUE(records[0].messages.empty());
  }
}

// The client is given the intermediate alone; "Offline Root" exists only to sign it. The chain can
// end there because AuthorityRoots sets X509_V_FLAG_PARTIAL_CHAIN; without that flag OpenSSL would
// look for the root and refuse the server.
TEST(ConnectServer, AZoneAuthorityThatIsAnIntermediateStillAnchors) {
  auto root = make_authority("Offline Root");
  auto intermediate = make_authority("Zone Intermediate", &root);
  TestServer server(config_for(issue_server(intermediate, {kName}, {}, {}, {&intermediate})));
  ZoneResolver resolver({intermediate.cert_pem(), {{kName, server.address()}}, ""});
  auto roots = authority_roots(intermediate.cert_pem());
  ASSERT_TRUE(roots);
  EXPECT_EQ(verdict(connect_now(kName, resolver, *roots, options()), pin_of(rfc8032_test1_key())),
            "verified");
}

TEST(ConnectServer, AnIpLiteralNameIsCheckedAgainstTheCertificateAddress) {
  TestServer server(config_for(Pki::get().alpha));
  ZoneResolver resolver({"", {{"127.0.0.1", server.address()}}, ""});
  auto roots = authority_roots(Pki::get().root.cert_pem());
  auto connected = connect_now("127.0.0.1", resolver, *roots, options());
  ASSERT_TRUE(connected) << connected.error().message;
  EXPECT_EQ(connected->name, "127.0.0.1");
}

TEST(ConnectServer, AddressesAndNamesFailWhereTheyShould) {
  TestServer server(config_for(Pki::get().alpha));
  auto roots = *authority_roots(Pki::get().root.cert_pem());
  auto port = std::to_string(server.port());
  // Gives one text for success or failure. The ConnectedServer goes away when the lambda returns,
  // which ends the connection and lets the wait for ended records below finish.
  auto attempt = [&](const std::string& name, const std::string& address) {
    ZoneResolver resolver({"x", {{name, address}}, ""});
    auto connected = connect_now(name, resolver, roots, options());
    return connected ? std::string("connected") : connected.error().message;
  };
  EXPECT_EQ(attempt(kName, "localhost:" + port), "connected");
  EXPECT_EQ(attempt(kName, "127.0.0.1"), unreachable("invalid socket address"));
  EXPECT_EQ(attempt(kName, "localhost:http"), unreachable("invalid port value"));
  // The name is checked once the TCP connection is open; it is then closed.
  EXPECT_EQ(attempt("bad name", server.address()),
            unreachable("bad name is not a usable server name"));
  EXPECT_EQ(attempt("alpha.test:" + port, server.address()),
            unreachable("alpha.test:" + port + " is not a usable server name"));
  // Three of the five attempts reached the server: the one that connected and the two with
  // unusable names. The two malformed addresses failed before any TCP connection, so records[1]
  // and records[2] are the refused names, which sent no hello.
  auto records = server.wait_for_ended(3);
  ASSERT_EQ(records.size(), 3u);
  EXPECT_TRUE(records[1].messages.empty());
  EXPECT_TRUE(records[2].messages.empty());

  // Nobody listens on a port the server held and gave back.
  std::string free_port;
  {
    TestServer gone(config_for(Pki::get().alpha));
    free_port = std::to_string(gone.port());
  }
  EXPECT_EQ(attempt(kName, "127.0.0.1:" + free_port), unreachable("Connection refused"));

  // The zone knows only "other", so the lookup of kName comes back empty and nothing is dialled.
  // That is why the text differs from the unreachable() ones above.
  ZoneResolver empty({"x", {{"other", "127.0.0.1:1"}}, ""});
  auto none = connect_now(kName, empty, roots, options());
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message,
            "alpha.test does not point at a server right now. Nothing was sent.");
}

TEST(SystemResolver, TakesAPortAfterTheFirstColonAndAnswersTheFirstAddress) {
  SystemResolver resolver(443);
  EXPECT_EQ(resolver.resolve("127.0.0.1"), "127.0.0.1:443");
  EXPECT_EQ(resolver.resolve("127.0.0.1:8443"), "127.0.0.1:8443");
  // One plus sign is taken off and zero is within range, so "+0" gives port 0.
  EXPECT_EQ(resolver.resolve("127.0.0.1:+0"), "127.0.0.1:0");
  auto local = resolver.resolve("localhost:8443");
  ASSERT_TRUE(local);
  // The system decides which loopback address it lists first, so either is accepted.
  EXPECT_TRUE(*local == "127.0.0.1:8443" || *local == "[::1]:8443") << *local;
  // All but the last two fail on the colon split: the port is empty, signed, over 65535 or not a
  // number, or the host is empty as in ":443". The empty name has no host either, and
  // "no-such-host.invalid" gets as far as getaddrinfo, where the reserved .invalid domain has no
  // addresses.
  for (const char* none : {"alpha:", "alpha:+", "alpha:-", "alpha:65536", "alpha:8x", ":443", "::1",
                           "", "no-such-host.invalid"})
    EXPECT_EQ(resolver.resolve(none), std::nullopt) << none;
}

TEST(SystemResolver, ANameWithAPortConnectsAndIsThenRefusedAsAServerName) {
  TestServer server(config_for(Pki::get().alpha));
  SystemResolver resolver;
  auto name = server.address();
  auto connected =
      connect_now(name, resolver, *authority_roots(Pki::get().root.cert_pem()), options());
  ASSERT_FALSE(connected);
  EXPECT_EQ(connected.error().message, unreachable(name + " is not a usable server name"));
  EXPECT_TRUE(server.wait_for_ended(1)[0].messages.empty());
}

// Digits are barred only as the whole last label, so "1.example" and "a.b1" pass while "a.123"
// does not.
TEST(ServerName, DnsNamesFollowTheLabelRules) {
  for (const char* good :
       {"alpha.test", "a", "x_y.example", "a-b.c-d", "1.example", "a.b1", "xn--bcher-kva.example"})
    EXPECT_TRUE(is_dns_name(good)) << good;
  // One over the label limit of 63. The name below keeps every label within it and breaks only the
  // limit on the total; with 61 letters in the last label, 63 + 63 + 63 + 61 and three dots make
  // exactly 253, which passes.
  const std::string long_label(64, 'a');
  const std::string long_name = std::string(63, 'a') + "." + std::string(63, 'b') + "." +
                                std::string(63, 'c') + "." + std::string(63, 'd');  // 255
  for (const std::string& bad :
       {std::string(""), std::string("alpha.test."), std::string("-a.b"), std::string("a-.b"),
        std::string("a..b"), std::string("a b"), std::string("alpha:443"), std::string("1.2.3.4"),
        std::string("a.123"), long_label, long_name, std::string("caf\xc3\xa9.test")})
    EXPECT_FALSE(is_dns_name(bad)) << bad;
  EXPECT_TRUE(is_dns_name(std::string(63, 'a') + "." + std::string(63, 'b') + "." +
                          std::string(63, 'c') + "." + std::string(61, 'd')));  // 253
  EXPECT_TRUE(is_ip_literal("127.0.0.1"));
  EXPECT_TRUE(is_ip_literal("::1"));
  // Brackets belong to the address-with-port form, and inet_pton does not take them.
  EXPECT_FALSE(is_ip_literal("[::1]"));
}

// Several certificates may stand in one text, and both stray text before a section and a private
// key are skipped. A text that yields no certificate has one fixed message, whether it holds only
// a key or nothing at all.
TEST(AuthorityRoots, ReadsCertificateSectionsAndRefusesTheRest) {
  const auto& pki = Pki::get();
  EXPECT_TRUE(authority_roots(pki.root.cert_pem() + pki.stranger.cert_pem()));
  EXPECT_TRUE(authority_roots("junk before\n" + pki.root.cert_pem()));
  EXPECT_TRUE(authority_roots(pki.alpha.key_pem + pki.root.cert_pem()));
  auto none = authority_roots(pki.alpha.key_pem);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message, "that is not a certificate");
  EXPECT_EQ(authority_roots("").error().message, "that is not a certificate");
  // The BEGIN line is found, so the failure is not the normal end of the text. It must come out as
  // an error with the "authority: " prefix and not as a text without certificates.
  auto damaged =
      authority_roots("-----BEGIN CERTIFICATE-----\nnot base64!\n-----END CERTIFICATE-----\n");
  ASSERT_FALSE(damaged);
  EXPECT_TRUE(damaged.error().message.starts_with("authority: ")) << damaged.error().message;
}

}  // namespace
