// Small HTTP helpers: the JSON body of a request, and JSON answers.
const LIMIT = 16 * 1024 * 1024;

// The raw body text, or null when it is larger than the limit.
export function readBody(req, limit = LIMIT) {
  return new Promise((resolve, reject) => {
    const chunks = [];
    let size = 0;
    req.on("data", (chunk) => {
      size += chunk.length;
      if (size <= limit) chunks.push(chunk);
    });
    req.on("end", () =>
      resolve(size > limit ? null : Buffer.concat(chunks).toString("utf8")),
    );
    req.on("error", reject);
  });
}

// The parsed body, or undefined when it is not JSON.
export function parseJson(text) {
  try {
    return JSON.parse(text);
  } catch {
    return undefined;
  }
}

export function sendJson(res, status, value) {
  const body = JSON.stringify(value);
  res.writeHead(status, {
    "content-type": "application/json",
    "content-length": Buffer.byteLength(body),
  });
  res.end(body);
}
