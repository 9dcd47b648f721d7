// The report receiver: POST /report answers with a scripted status and body,
// or never answers, or resets the connection; on its own listener it can
// also refuse connections outright.
import { parseJson } from "./body.mjs";

export function createReportScript() {
  return { mode: "answer", status: 200, body: null, count: 0 };
}

// Records the post and answers it as scripted.
export function answerReport(script, journal, req, res, text) {
  journal.reports.push({
    path: req.url,
    contentType: req.headers["content-type"] ?? null,
    body: parseJson(text) ?? null,
    text,
  });
  script.count += 1;
  if (script.mode === "hang") return;
  if (script.mode === "reset") {
    req.socket.destroy();
    return;
  }
  if (script.mode === "receipt") {
    // A receiver that files the report: a receipt naming this submission.
    const receipt = {
      receipt: {
        reportId: `R-${script.count}`,
        receivedAt: new Date().toISOString(),
        submissionId: parseJson(text)?.submissionId ?? "",
        ownerNotified: false,
      },
    };
    const bytes = JSON.stringify(receipt);
    res.writeHead(201, {
      "content-type": "application/json",
      "content-length": Buffer.byteLength(bytes),
    });
    res.end(bytes);
    return;
  }
  const body = script.body ?? {
    receiptId: `rcpt-${script.count}`,
    submissionId: parseJson(text)?.submissionId ?? "",
  };
  const bytes = typeof body === "string" ? body : JSON.stringify(body);
  res.writeHead(script.status, {
    "content-type": typeof body === "string" ? "text/html" : "application/json",
    "content-length": Buffer.byteLength(bytes),
  });
  res.end(bytes);
}
