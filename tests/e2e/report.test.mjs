// Bug reports through the page bridge: a draft saved, approved, queued and
// sent to a receiver this test runs on 127.0.0.1; what the receiver gets, and
// what is refused before anything leaves the machine; export, pictures and the
// diagnostics object.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { mkdtemp, readFile, rm, writeFile } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { InvokeError, useProgram } from "./lib/harness.mjs";

const LOG = Buffer.from("started\nAuthorization: Bearer abc\n").toString(
  "base64",
);

function report(title = "It froze") {
  return {
    title,
    whatHappened: "the window stopped answering",
    attachments: [
      { id: "log", kind: "logs", label: "app.log", bytes: 0, content: LOG },
    ],
  };
}

// A receiver that records every body and answers as the test says.
function startReceiver() {
  const received = [];
  let answer = { status: 201, type: "application/json", body: "{}" };
  const server = createServer((req, res) => {
    let body = "";
    req.setEncoding("utf8");
    req.on("data", (chunk) => (body += chunk));
    req.on("end", () => {
      received.push({ url: req.url, type: req.headers["content-type"], body });
      res.writeHead(answer.status, { "content-type": answer.type });
      res.end(answer.body);
    });
  });
  return new Promise((resolve) => {
    server.listen(0, "127.0.0.1", () =>
      resolve({
        url: `http://127.0.0.1:${server.address().port}`,
        received,
        answer: (a) => (answer = a),
        close: () => new Promise((done) => server.close(done)),
      }),
    );
  });
}

async function rejection(promise) {
  try {
    await promise;
  } catch (error) {
    if (error instanceof InvokeError) return error.reason;
    throw error;
  }
  assert.fail("the call was not refused");
}

describe("reports", () => {
  const app = useProgram();
  let receiver;
  before(async () => {
    receiver = await startReceiver();
    await writeFile(
      path.join(app.stateDir, "report-endpoint.txt"),
      `${receiver.url}/\n`,
    );
  });
  after(() => receiver?.close());

  async function queued(draftId, title) {
    await app.invoke("report_save_draft", { draftId, report: report(title) });
    await app.invoke("report_approve", { draftId });
    const view = await app.invoke("report_enqueue", { draftId });
    assert.equal(view.submission.state, "queued");
    return app.invoke("report_envelope", { draftId });
  }

  test("a queued report is sent with its contents, keys sorted", async () => {
    await app.switchToWindow("main");
    assert.equal(await app.invoke("report_endpoint", {}), receiver.url + "/");
    const envelope = await queued("d1");
    assert.equal(envelope.report.attachments[0].content, "");
    assert.match(envelope.client, /^corvalen-desktop \S+ \(linux\)$/);

    receiver.answer({
      status: 201,
      type: "application/json",
      body: JSON.stringify({
        reportId: "rep-1",
        receivedAt: "now",
        submissionId: envelope.submissionId,
      }),
    });
    const reply = await app.invoke("report_submit", { envelope });
    assert.deepEqual(reply, {
      status: 201,
      json: {
        receivedAt: "now",
        reportId: "rep-1",
        submissionId: envelope.submissionId,
      },
    });
    const got = receiver.received.at(-1);
    assert.equal(got.url, "/report");
    assert.equal(got.type, "application/json");
    assert.ok(got.body.startsWith('{"client":"corvalen-desktop '), got.body);
    const sent = JSON.parse(got.body);
    const text = Buffer.from(
      sent.report.attachments[0].content,
      "base64",
    ).toString();
    assert.equal(text, "started\nAuthorization: [redacted]\n");
    assert.ok(got.body.includes('"report":{"attachments":['), got.body);

    const accepted = await app.invoke("report_accept", {
      draftId: "d1",
      receipt: reply.json,
    });
    assert.equal(accepted.submission.state, "accepted");
    assert.deepEqual(await app.invoke("report_sendable", {}), []);
  });

  test("what was not approved, or changed since, is never sent", async () => {
    const before = receiver.received.length;
    await app.invoke("report_save_draft", { draftId: "d2", report: report() });
    const unapproved = await app.invoke("report_envelope", { draftId: "d2" });
    assert.equal(
      await rejection(app.invoke("report_submit", { envelope: unapproved })),
      "this report has not been approved, so it was not sent",
    );

    const stale = await queued("d3");
    await app.invoke("report_save_draft", {
      draftId: "d3",
      report: report("edited"),
    });
    assert.match(
      await rejection(app.invoke("report_submit", { envelope: stale })),
      /no longer in the queue/,
    );
    assert.equal(receiver.received.length, before);
  });

  test("a receiver's error page comes back as its status", async () => {
    const envelope = await queued("d4");
    receiver.answer({
      status: 404,
      type: "text/html",
      body: "<h1>not here</h1>",
    });
    assert.deepEqual(await app.invoke("report_submit", { envelope }), {
      status: 404,
      json: null,
    });
    const failed = await app.invoke("report_record_failure", {
      draftId: "d4",
      message: "404",
    });
    assert.equal(failed.submission.attempts, 1);
  });

  test("export writes the key-sorted document, never into the program's own folder", async () => {
    const picked = await mkdtemp(path.join(tmpdir(), "corvalen-e2e-export-"));
    const file = path.join(picked, "export.json");
    assert.equal(
      await app.invoke("report_export", { draftId: "d4", path: file }),
      file,
    );
    const settings = path.join(app.stateDir, "settings.json");
    assert.equal(
      await rejection(
        app.invoke("report_export", { draftId: "d4", path: settings }),
      ),
      `could not write ${settings}: that folder holds the program's own files; choose another folder`,
    );
    const text = await readFile(file, "utf8");
    assert.ok(
      text.startsWith('{\n  "approval": {\n    "approvedAt": '),
      text.slice(0, 80),
    );
    const doc = JSON.parse(text);
    assert.equal(doc.corvalenReportExport, 1);
    assert.equal(doc.state, "queued");
    assert.notEqual(doc.report.attachments[0].content, "");
    assert.equal(
      await rejection(
        app.invoke("report_export", { draftId: "d4", path: "x.json" }),
      ),
      "could not write x.json: the path must be absolute",
    );
    await rm(picked, { recursive: true, force: true });
  });

  test("a picture of the main window attached twice stays one screenshot", async () => {
    const surfaces = await app.invoke("report_surfaces", {});
    assert.deepEqual(
      surfaces.map((s) => [s.id, s.label, s.available]),
      [
        ["main", "Corvalen window", true],
        ["overlay", "Overlay", surfaces[1].available],
      ],
    );
    await app.invoke("report_save_draft", { draftId: "pic", report: report() });
    for (let i = 0; i < 2; i++) {
      const capture = await app.invoke("report_capture", { surface: "main" });
      assert.equal(capture.surface, "main");
      assert.ok(capture.width > 0 && capture.height > 0 && capture.bytes > 0);
      const view = await app.invoke("report_attach_capture", {
        draftId: "pic",
        surface: "main",
        capturedAt: capture.capturedAt,
      });
      const pictures = view.report.attachments.filter(
        (a) => a.kind === "screenshot",
      );
      assert.deepEqual(
        pictures.map((a) => [a.label, a.bytes, a.content]),
        [["Corvalen window", capture.bytes, ""]],
      );
      assert.equal(view.report.screenshot.surface, "Corvalen window");
    }
    assert.equal(
      await rejection(
        app.invoke("report_attach_capture", {
          draftId: "pic",
          surface: "main",
          capturedAt: "t",
        }),
      ),
      "that picture is no longer here. Take another one.",
    );
  });

  test("diagnostics and events", async () => {
    const a = await app.invoke("report_diagnostics", {
      subsystem: "chat",
      correlationId: "c-1",
    });
    // WebDriver hands objects back in its own member order; the order of the
    // text itself is checked by the native tests.
    assert.deepEqual(Object.keys(a).sort(), [
      "app",
      "arch",
      "capturedAt",
      "correlationId",
      "os",
      "protocol",
      "subsystem",
    ]);
    assert.equal(a.os, "linux");
    const b = await app.invoke("report_diagnostics", {
      subsystem: "chat",
      correlationId: "c-1",
    });
    assert.deepEqual({ ...a, capturedAt: "" }, { ...b, capturedAt: "" });

    await app.invoke("report_record_event", {
      kind: "connection",
      subsystem: "net",
      code: "lost",
      correlationId: "c-1",
      detail: "https://x/?token=abc",
    });
    const events = await app.invoke("report_events", {});
    assert.equal(events.at(-1).detail, "https://x/?token=[redacted]");
    assert.match(
      await rejection(
        app.invoke("report_record_event", {
          kind: "warning",
          subsystem: "s",
          code: "c",
          correlationId: "",
          detail: "",
        }),
      ),
      /^invalid args `kind` for command `report_record_event`: unknown variant `warning`/,
    );
  });
});
