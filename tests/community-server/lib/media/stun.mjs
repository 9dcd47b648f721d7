// A STUN binding responder on loopback. WebRTC stacks that always ask some
// STUN server (werift falls back to a public one) get their answer here at
// once instead of waiting out a timeout on a machine without internet.
import { createSocket } from "node:dgram";

const COOKIE = 0x2112a442;

export function startStunResponder(host = "127.0.0.1") {
  const socket = createSocket("udp4");
  socket.on("message", (msg, from) => {
    if (
      msg.length < 20 ||
      msg.readUInt16BE(0) !== 0x0001 ||
      msg.readUInt32BE(4) !== COOKIE
    )
      return;
    const reply = Buffer.alloc(32);
    reply.writeUInt16BE(0x0101, 0); // binding success
    reply.writeUInt16BE(12, 2);
    msg.copy(reply, 4, 4, 20); // cookie and transaction id
    reply.writeUInt16BE(0x0020, 20); // XOR-MAPPED-ADDRESS
    reply.writeUInt16BE(8, 22);
    reply.writeUInt16BE(0x0001, 24);
    reply.writeUInt16BE(from.port ^ (COOKIE >>> 16), 26);
    const ip = from.address
      .split(".")
      .reduce((a, b) => ((a << 8) | Number(b)) >>> 0, 0);
    reply.writeUInt32BE((ip ^ COOKIE) >>> 0, 28);
    socket.send(reply, from.port, from.address);
  });
  return new Promise((resolve, reject) => {
    socket.once("error", reject);
    socket.bind(0, host, () => {
      socket.unref();
      resolve({
        url: `stun:${host}:${socket.address().port}`,
        close: () => new Promise((r) => socket.close(() => r())),
      });
    });
  });
}
