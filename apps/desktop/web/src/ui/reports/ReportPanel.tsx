import { useEffect, useState } from "react";
import {
  BUILD,
  type BugReport,
  type CaptureResult,
  type CaptureSurface,
  type ReportClient,
  type StoredReport,
} from "../../base/reports/client";
import {
  PICTURE_AGE_WARNING_MINUTES,
  attachmentNote,
  cancelHint,
  emptyBody,
  eventLine,
  eventsSummary,
  pictureAgeMinutes,
  redactionSummary,
  screenshotSummary,
  sendButton,
  sizeText,
  statusLine,
} from "../../base/reports/view";
import { Button, ErrorText, Muted } from "../kit/basics";
import { HelpButton } from "../kit/help";
import { useI18n, useServices } from "../context";
import { failureText } from "../../base/errorText";

const FIELDS = [
  "title",
  "whatHappened",
  "expected",
  "steps",
  "contact",
] as const;
type FieldName = (typeof FIELDS)[number];

export interface ReportPanelProps {
  client: ReportClient;
  draftId: string;
  deliveryConfigured: boolean;
  /** The main window's current section. */
  subsystem: string;
  /** A loadable address for a picture file; null when the page cannot load files. */
  fileAddress(path: string): string | null;
  /** The absolute path the user picks for the export; null when cancelled. */
  chooseExportPath(suggested: string): Promise<string | null>;
  onNewDraft(): void;
}

/** The "Report a bug" screen: write, review, approve, send or export one draft. */
export function ReportPanel(props: ReportPanelProps) {
  const { client, draftId } = props;
  const { t } = useI18n();
  const { env } = useServices();
  const [draft, setDraft] = useState<StoredReport | null>(null);
  const [surfaces, setSurfaces] = useState<CaptureSurface[]>([]);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [notice, setNotice] = useState<string | null>(null);
  const [pending, setPending] = useState<CaptureResult | null>(null);
  const [fields, setFields] = useState<Record<FieldName, string> | null>(null);

  const show = (d: StoredReport) => {
    setDraft(d);
    setFields(
      Object.fromEntries(
        FIELDS.map((f) => [f, String(d.report?.[f] ?? "")]),
      ) as Record<FieldName, string>,
    );
  };

  useEffect(() => {
    let live = true;
    setDraft(null);
    setLoadError(null);
    setNotice(null);
    setError(null);
    void (async () => {
      try {
        const [stored, list, diagnostics, events] = await Promise.all([
          client.load(draftId),
          client.surfaces(),
          client.diagnostics(props.subsystem, ""),
          client.events(),
        ]);
        const d =
          stored ??
          (await client.saveDraft(
            draftId,
            emptyBody(
              diagnostics ?? {},
              Array.isArray(events) ? events : [],
              BUILD,
            ),
          ));
        if (!live) return;
        setSurfaces(Array.isArray(list) ? list : []);
        show(d);
      } catch (e) {
        if (live) setLoadError(failureText(e));
      }
    })();
    return () => {
      live = false;
    };
  }, [client, draftId]); // eslint-disable-line react-hooks/exhaustive-deps

  const step = async (
    run: () => Promise<StoredReport | null | void | string>,
  ) => {
    setError(null);
    try {
      const result = await run();
      if (result && typeof result === "object") show(result);
    } catch (e) {
      setError(failureText(e));
    }
  };

  if (loadError)
    return (
      <p role="alert" className="cv-error" data-testid="report-load-error">
        {loadError}
      </p>
    );
  if (!draft || !fields) return <Muted>{t("common.loading")}</Muted>;

  const r = draft.report;
  const state = draft.submission.state;
  const send = sendButton(t, draft, props.deliveryConfigured);
  const editable =
    state === "draft" || state === "failed" || state === "queued";
  const changed = FIELDS.some((f) => fields[f] !== String(r[f] ?? ""));
  const save = (report: BugReport) =>
    step(() => client.saveDraft(draftId, report));
  const allUnavailable =
    surfaces.length > 0 && surfaces.every((s) => !s.available);
  const age = pending
    ? pictureAgeMinutes(pending.capturedAt, env.clock.now())
    : 0;
  const picture = pending ? props.fileAddress(pending.path) : null;

  return (
    <div className="cv-report" data-testid="report-bug">
      <div className="cv-report-head">
        <h3>{t("report.title")}</h3>
        <HelpButton section={t("report.help.section")} />
      </div>
      <details className="cv-report-help">
        <summary>{t("report.help.what")}</summary>
        <p>{t("report.help.whatText")}</p>
      </details>

      <section className="cv-report-fields">
        {FIELDS.map((f) => (
          <label key={f} className="cv-field">
            <span className="cv-field-label">{t(`report.field.${f}`)}</span>
            {f === "title" || f === "contact" ? (
              <input
                className="gu-input"
                data-testid={`report-field-${f}`}
                disabled={!editable}
                value={fields[f]}
                onChange={(e) => setFields({ ...fields, [f]: e.target.value })}
              />
            ) : (
              <textarea
                className="gu-input"
                rows={3}
                data-testid={`report-field-${f}`}
                disabled={!editable}
                value={fields[f]}
                onChange={(e) => setFields({ ...fields, [f]: e.target.value })}
              />
            )}
          </label>
        ))}
        <Button
          testId="report-save"
          disabled={!changed || !editable}
          onClick={() => void save({ ...r, ...fields })}
        >
          {t("report.save")}
        </Button>
      </section>

      <section>
        <h4>{t("report.attachments")}</h4>
        {r.attachments.length === 0 ? (
          <Muted>{t("report.attachments.none")}</Muted>
        ) : (
          <ul className="cv-report-attachments">
            {r.attachments.map((a, i) => (
              <li key={`${a.label}-${i}`} data-testid="report-attachment">
                <span>
                  {String(a.label ?? a.name ?? "")} ·{" "}
                  {sizeText(Number(a.size ?? a.bytes ?? 0))}
                </span>
                <span className="cv-muted"> {attachmentNote(t, a)}</span>
                {editable && (
                  <Button
                    variant="ghost"
                    onClick={() =>
                      void save({
                        ...r,
                        attachments: r.attachments.filter((_, j) => j !== i),
                        screenshot:
                          a.kind === "screenshot" ? null : r.screenshot,
                      })
                    }
                  >
                    {t("report.remove")}
                  </Button>
                )}
              </li>
            ))}
          </ul>
        )}
        <Muted>{redactionSummary(t, r.redactions)}</Muted>
      </section>

      <section>
        <h4>{t("report.events")}</h4>
        <Muted>{eventsSummary(t, r.events)}</Muted>
        {r.events.length > 0 && (
          // A long log scrolls inside its box; the keys scroll it too.
          <pre
            className="cv-report-events"
            tabIndex={0}
            role="region"
            aria-label={t("report.events")}
          >
            {r.events.map(eventLine).join("\n")}
          </pre>
        )}
      </section>

      <section>
        <h4>{t("report.screenshot")}</h4>
        <Muted>{screenshotSummary(t, r)}</Muted>
        {editable && (
          <div className="cv-report-capture">
            {surfaces.map((s) => (
              <Button
                key={s.id}
                testId={`report-capture-${s.id}`}
                disabled={!s.available}
                title={s.caution}
                onClick={() =>
                  void step(async () => {
                    try {
                      setPending(await client.capture(s.id));
                    } catch (e) {
                      setPending(null);
                      const saved = await client.saveDraft(draftId, {
                        ...r,
                        screenshot: null,
                        screenshotUnavailable: true,
                      });
                      show(saved);
                      throw e;
                    }
                  })
                }
              >
                {s.label}
              </Button>
            ))}
            {surfaces
              .filter((s) => s.caution)
              .map((s) => (
                <Muted key={s.id}>{s.caution}</Muted>
              ))}
            {allUnavailable && <Muted>{t("report.capture.unavailable")}</Muted>}
          </div>
        )}
        {pending && (
          <figure className="cv-report-picture" data-testid="report-pending">
            {picture && (
              <img
                src={picture}
                alt={t("report.capture.alt")}
                data-testid="report-picture"
              />
            )}
            <figcaption>
              {age >= PICTURE_AGE_WARNING_MINUTES
                ? t("report.capture.old", { minutes: age })
                : t("report.capture.inspect")}
              {pending.scaledBy > 1 && (
                <>
                  {" "}
                  {t("report.capture.reduced", { factor: pending.scaledBy })}
                </>
              )}
            </figcaption>
            <Button
              variant="primary"
              testId="report-include"
              onClick={() =>
                void step(async () => {
                  const d = await client.attachCapture(
                    draftId,
                    pending.surface,
                    pending.capturedAt,
                  );
                  setPending(null);
                  return d;
                })
              }
            >
              {t("report.capture.include")}
            </Button>
            <Button
              onClick={() =>
                void step(async () => {
                  await client.discardCapture(pending.surface);
                  setPending(null);
                })
              }
            >
              {t("report.capture.discard")}
            </Button>
          </figure>
        )}
      </section>

      <section className="cv-report-status">
        <p data-testid="report-status">{statusLine(t, draft)}</p>
        {send.reason && send.reason !== statusLine(t, draft) && (
          <Muted>{send.reason}</Muted>
        )}
        <ErrorText testId="report-error">{error}</ErrorText>
        {notice && notice !== statusLine(t, draft) && (
          <p role="status" data-testid="report-notice">
            {notice}
          </p>
        )}
      </section>

      <div className="cv-report-buttons">
        <Button
          testId="report-approve"
          disabled={!editable}
          onClick={() => void step(() => client.approve(draftId))}
        >
          {t("report.approve")}
        </Button>
        <Button
          variant="primary"
          testId="report-send"
          disabled={!send.enabled}
          title={send.reason || undefined}
          onClick={() =>
            void step(async () => {
              setNotice(null);
              await client.enqueue(draftId);
              const outcome = await client.submitDraft(draftId);
              setNotice(
                outcome.result === "accepted" && outcome.receipt
                  ? t("report.accepted", {
                      reportId: outcome.receipt.reportId,
                    })
                  : (outcome.message ?? null),
              );
              return client.load(draftId);
            })
          }
        >
          {send.label}
        </Button>
        <Button
          testId="report-export"
          onClick={() =>
            void step(async () => {
              const path = await props.chooseExportPath(
                `${draftId}.corvalen-report.json`,
              );
              if (!path) return;
              setNotice(await client.exportTo(draftId, path));
            })
          }
        >
          {t("report.export")}
        </Button>
        {editable ? (
          <Button
            variant="danger"
            testId="report-cancel"
            title={cancelHint(t, draft)}
            onClick={() => void step(() => client.cancel(draftId))}
          >
            {t("report.cancelReport")}
          </Button>
        ) : (
          <Button testId="report-new" onClick={props.onNewDraft}>
            {t("report.new")}
          </Button>
        )}
      </div>
      {editable && <Muted>{cancelHint(t, draft)}</Muted>}
    </div>
  );
}
