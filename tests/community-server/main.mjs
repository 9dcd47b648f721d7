#!/usr/bin/env node
// The server as its own process, for the end-to-end harness:
//   node main.mjs '{"tls":true}'
// prints one JSON line {url, wsUrl, reportUrl, controlUrl, caPem, identity}
// and runs until its standard input closes (its parent ended) or SIGTERM.
import { startServer } from "./lib/server.mjs";

const options = JSON.parse(process.argv[2] ?? "{}");
const server = await startServer({ ...options, control: true });
const { url, wsUrl, reportUrl, controlUrl, caPem, identity, port } = server;
process.stdout.write(
  `${JSON.stringify({ url, wsUrl, reportUrl, controlUrl, caPem, identity, port })}\n`,
);

const stop = () => server.close().then(() => process.exit(0));
process.stdin.on("end", stop);
process.stdin.on("error", stop);
process.stdin.resume();
process.on("SIGTERM", stop);
