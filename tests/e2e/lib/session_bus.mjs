// A private D-Bus session bus for a test, with no services that start on
// demand, so the test decides what runs on it.
//
//   const bus = await startSessionBus();
//   startProgram({ env: bus.env });
//   const service = await bus.run(path, args);   // resolves once it prints "ready"
//   await bus.stop();
import { spawn } from "node:child_process";
import { mkdtemp, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";

function lines(stream, onLine) {
  let buffer = "";
  stream.setEncoding("utf8");
  stream.on("data", (chunk) => {
    buffer += chunk;
    let end;
    while ((end = buffer.indexOf("\n")) >= 0) {
      onLine(buffer.slice(0, end));
      buffer = buffer.slice(end + 1);
    }
  });
}

function stopped(child) {
  if (child.exitCode !== null || child.signalCode !== null)
    return Promise.resolve();
  return new Promise((resolve) => {
    child.once("exit", resolve);
    child.kill("SIGTERM");
  });
}

export async function startSessionBus() {
  const dir = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-bus-"));
  const config = path.join(dir, "session.conf");
  await writeFile(
    config,
    `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path=${path.join(dir, "bus")}</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
`,
  );
  // Its complaints about resource limits in containers are of no interest.
  const daemon = spawn(
    "dbus-daemon",
    [`--config-file=${config}`, "--nofork", "--print-address=1"],
    {
      stdio: ["ignore", "pipe", "ignore"],
    },
  );
  const address = await new Promise((resolve, reject) => {
    lines(daemon.stdout, resolve);
    daemon.once("exit", (code) =>
      reject(new Error(`dbus-daemon ended with ${code}`)),
    );
  });
  const children = [];
  const env = { DBUS_SESSION_BUS_ADDRESS: address };
  return {
    env,
    // Starts a program on the bus; resolves with it once it prints "ready".
    // Its later lines collect in `output`.
    async run(program, args = []) {
      const child = spawn(program, args, {
        env: { ...process.env, ...env },
        stdio: ["ignore", "pipe", "inherit"],
      });
      children.push(child);
      const service = { output: [], stop: () => stopped(child) };
      await new Promise((resolve, reject) => {
        lines(child.stdout, (line) =>
          line === "ready" ? resolve() : service.output.push(line),
        );
        child.once("exit", (code) =>
          reject(new Error(`${program} ended with ${code}`)),
        );
      });
      return service;
    },
    async stop() {
      for (const child of children) await stopped(child);
      await stopped(daemon);
      await rm(dir, { recursive: true, force: true });
    },
  };
}
