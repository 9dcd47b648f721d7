// A certificate authority made for one test server, and a server certificate
// it signs for the loopback names. Made with the openssl tool in a private
// temporary folder that is removed at once: no key is ever kept on disk.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";

export function makeAuthority({ names = [] } = {}) {
  const dir = mkdtempSync(path.join(tmpdir(), "corvalen-test-ca-"));
  const file = (name) => path.join(dir, name);
  const openssl = (...args) =>
    execFileSync("openssl", args, { stdio: ["ignore", "ignore", "pipe"] });
  try {
    const dns = ["localhost", ...names.filter((n) => !/^[\d.]+$/.test(n))];
    const ips = ["127.0.0.1", ...names.filter((n) => /^[\d.]+$/.test(n))];
    const alt = [...new Set(dns)]
      .map((n) => `DNS:${n}`)
      .concat([...new Set(ips)].map((n) => `IP:${n}`));
    writeFileSync(
      file("leaf.ext"),
      [
        "basicConstraints=critical,CA:FALSE",
        "keyUsage=critical,digitalSignature",
        "extendedKeyUsage=serverAuth",
        `subjectAltName=${alt.join(",")}`,
        "",
      ].join("\n"),
    );
    const key = (name) =>
      openssl(
        "genpkey",
        "-algorithm",
        "EC",
        "-pkeyopt",
        "ec_paramgen_curve:P-256",
        "-out",
        file(name),
      );
    key("ca.key");
    openssl(
      "req",
      "-x509",
      "-new",
      "-key",
      file("ca.key"),
      "-sha256",
      "-days",
      "2",
      "-subj",
      "/CN=Corvalen Test Authority",
      "-addext",
      "basicConstraints=critical,CA:TRUE",
      "-addext",
      "keyUsage=critical,keyCertSign,cRLSign",
      "-out",
      file("ca.pem"),
    );
    key("leaf.key");
    openssl(
      "req",
      "-new",
      "-key",
      file("leaf.key"),
      "-subj",
      "/CN=localhost",
      "-out",
      file("leaf.csr"),
    );
    openssl(
      "x509",
      "-req",
      "-in",
      file("leaf.csr"),
      "-CA",
      file("ca.pem"),
      "-CAkey",
      file("ca.key"),
      "-CAcreateserial",
      "-days",
      "2",
      "-sha256",
      "-extfile",
      file("leaf.ext"),
      "-out",
      file("leaf.pem"),
    );
    return {
      caPem: readFileSync(file("ca.pem"), "utf8"),
      certPem: readFileSync(file("leaf.pem"), "utf8"),
      keyPem: readFileSync(file("leaf.key"), "utf8"),
    };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}
