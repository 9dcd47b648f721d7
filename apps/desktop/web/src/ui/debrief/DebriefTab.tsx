import { labelOf } from "../../base/i18n/label";
import { useRef, useState } from "react";
import { useEffectOn } from "../kit/effectOn";
import {
  type Annotation,
  type DebriefClient,
  type DebriefExport,
  type DebriefSummary,
  ENTRY_KINDS,
  type Label,
  PHASES,
  type TimelineEntry,
  type TimelinePage,
  annotationRights,
  audiences,
  canSaveAnnotation,
  debriefMarkdown,
  groupByPhase,
  markdownText,
  safeExternalUrl,
} from "../../base/debrief/debrief";
import { opsErrorSentence } from "../../base/ops/rules";
import type { Operation, Participation, Unit } from "../../base/ops/snapshot";
import { useI18n } from "../context";
import { Button, ErrorText, Muted } from "../kit/basics";
import { ChipGroup, LabelledInput, LabelledSelect } from "./fields";

const PAGE = 100;
const KINDS = ["bookmark", "note", "lesson", "action"] as const;
const VISIBILITIES = ["org", "leaders", "private"] as const;
const LINK_KINDS = [
  "operation",
  "knowledge",
  "qualification",
  "training",
  "issue",
] as const;

interface Filter {
  phases: string[];
  kinds: string[];
  accountId: string;
  unitId: string;
}
const noFilter = (): Filter => ({
  phases: [],
  kinds: [],
  accountId: "",
  unitId: "",
});
const filtered = (f: Filter) =>
  f.phases.length > 0 ||
  f.kinds.length > 0 ||
  f.accountId !== "" ||
  f.unitId !== "";

interface AnnForm {
  id: string;
  kind: string;
  visibility: string;
  assigneeId: string;
  linkKind: string;
  linkId: string;
  title: string;
  body: string;
  mediaUrl: string;
  /** Kept from the annotation being edited. */
  keep: { atSeq: number; at: string; status: string; dueAt: string } | null;
}
const emptyForm = (): AnnForm => ({
  id: "",
  kind: "note",
  visibility: "org",
  assigneeId: "",
  linkKind: "",
  linkId: "",
  title: "",
  body: "",
  mediaUrl: "",
  keep: null,
});

export interface DebriefTabProps {
  debrief: DebriefClient;
  op: Operation;
  units: readonly Unit[];
  participations: readonly Participation[];
  online: boolean;
  leadership: boolean;
  selfId: string;
  nameOf(accountId: string): string;
  onOpenTactical(boardId: string): void;
  onOpenKnowledge?(id: string): void;
  onOpenTraining?(id: string): void;
}

export function DebriefTab(props: DebriefTabProps) {
  const { debrief, op, online, leadership, selfId, nameOf } = props;
  const { t, fmt } = useI18n();
  const [summary, setSummary] = useState<DebriefSummary | null>(null);
  const [page, setPage] = useState<TimelinePage | null>(null);
  const [entries, setEntries] = useState<TimelineEntry[]>([]);
  const [filter, setFilter] = useState<Filter>(noFilter);
  const [error, setError] = useState<string | null>(null);
  const [loading, setLoading] = useState(false);
  const [anchor, setAnchor] = useState<TimelineEntry | null>(null);
  const [form, setForm] = useState<AnnForm>(emptyForm);
  const [saving, setSaving] = useState(false);
  const [audience, setAudience] = useState("org");
  const [preview, setPreview] = useState<DebriefExport | null>(null);
  const [openHistory, setOpenHistory] = useState<string | null>(null);
  const initial = useRef(false);
  const generation = useRef(0);

  const options = (f: Filter, after = 0) => ({
    after,
    limit: PAGE,
    phases: f.phases,
    kinds: f.kinds,
    accountId: f.accountId,
    unitId: f.unitId,
  });

  // Opening, coming online or another operation: everything afresh in one step.
  useEffectOn([debrief, op.id, online], () => {
    if (!online) return;
    const gen = ++generation.current;
    setSummary(null);
    setEntries([]);
    setPage(null);
    setPreview(null);
    setError(null);
    setLoading(true);
    initial.current = true;
    Promise.all([
      debrief.summary(op.id),
      debrief.timeline(op.id, options(filter)),
      debrief.loadAnnotations(op.id),
    ])
      .then(([s, p]) => {
        if (gen !== generation.current) return;
        setSummary(s);
        setPage(p);
        setEntries(p.entries);
      })
      .catch((e: unknown) => {
        if (gen === generation.current) setError(opsErrorSentence(e, t));
      })
      .finally(() => {
        if (gen !== generation.current) return;
        initial.current = false;
        setLoading(false);
      });
  });

  const firstPage = (f: Filter) => {
    setFilter(f);
    if (initial.current) return;
    const gen = ++generation.current;
    debrief.timeline(op.id, options(f)).then(
      (p) => {
        if (gen !== generation.current) return;
        setPage(p);
        setEntries(p.entries);
      },
      (e: unknown) =>
        gen === generation.current && setError(opsErrorSentence(e, t)),
    );
  };

  const more = () => {
    if (!page) return;
    const gen = generation.current;
    debrief.timeline(op.id, options(filter, page.nextAfter)).then(
      (p) => {
        if (gen !== generation.current) return;
        setPage(p);
        setEntries((list) => [...list, ...p.entries]);
      },
      (e: unknown) => setError(opsErrorSentence(e, t)),
    );
  };

  if (!online) return <Muted>{t("common.offline")}</Muted>;

  const annotations: Annotation[] = debrief.annotations.get(op.id) ?? [];
  const render = (l: Label, accountId = "") =>
    l.key
      ? t(l.key, accountId ? { ...l.args, name: nameOf(accountId) } : l.args)
      : "";
  const when = (at: string) => (at ? fmt.dateTime(at) : "—");
  const time = (at: string) =>
    fmt.dateTime(at, { hour: "2-digit", minute: "2-digit", second: "2-digit" });
  const statusLabel = (s: string) => labelOf(t, "ops.status.", s);
  const verdictLabel = (v: string) => {
    const key = `pfl.verdict.${v}`;
    const text = t(key);
    return text === key ? v : text;
  };

  const toggle = (list: string[], v: string) =>
    list.includes(v) ? list.filter((x) => x !== v) : [...list, v];

  const save = () => {
    if (!canSaveAnnotation(form.kind, form.title, form.body)) return;
    const bookmark = form.kind === "bookmark";
    const linkKind = form.linkKind;
    const input = {
      id: form.id || undefined,
      kind: form.kind,
      visibility: form.visibility,
      title: bookmark ? "" : form.title.trim(),
      body: bookmark ? "" : form.body.trim(),
      assigneeId: form.kind === "action" ? form.assigneeId : "",
      linkKind,
      linkId: linkKind ? form.linkId.trim() : "",
      mediaUrl: bookmark ? "" : form.mediaUrl.trim(),
      ...(form.keep
        ? form.keep
        : { atSeq: anchor?.seq ?? 0, at: anchor?.at ?? "" }),
    };
    setSaving(true);
    setError(null);
    // The texts clear at once; a failure shows its sentence.
    setForm((f) => ({
      ...emptyForm(),
      kind: f.keep ? "note" : f.kind,
      visibility: f.visibility,
    }));
    debrief
      .setAnnotation(op.id, input)
      .then(() => setAnchor(null))
      .catch((e: unknown) => setError(opsErrorSentence(e, t)))
      .finally(() => setSaving(false));
  };

  const settle = (a: Annotation, status: string) => {
    setError(null);
    debrief
      .setAnnotation(op.id, { ...a, status })
      .catch((e: unknown) => setError(opsErrorSentence(e, t)));
  };

  const remove = (a: Annotation) => {
    setError(null);
    debrief
      .removeAnnotation(op.id, a.id)
      .catch((e: unknown) => setError(opsErrorSentence(e, t)));
  };

  const edit = (a: Annotation) => {
    setAnchor(null);
    setForm({
      id: a.id,
      kind: a.kind,
      visibility: a.visibility,
      assigneeId: a.assigneeId,
      linkKind: a.linkKind === "media" ? "" : a.linkKind,
      linkId: a.linkKind === "media" ? "" : a.linkId,
      title: a.title,
      body: a.body,
      mediaUrl: a.mediaUrl,
      keep: { atSeq: a.atSeq, at: a.at, status: a.status, dueAt: a.dueAt },
    });
  };

  const exportPreview = () => {
    setError(null);
    debrief
      .export(op.id, audience)
      .then(setPreview, (e: unknown) => setError(opsErrorSentence(e, t)));
  };

  const markdown =
    preview && debriefMarkdown(preview, markdownText(t, fmt.dateTime, nameOf));

  const started =
    op.status === "live" || op.status === "completing" || !!op.startedAt;
  const kindTone: Record<string, string> = {
    status: "strong",
    order: "cyan",
    receipt: "cyan",
    request: "warning",
    preflight: "warning",
    checkin: "success",
  };

  return (
    <div className="cv-debrief" data-testid="ops-debrief">
      <section
        className="cv-debrief-card"
        aria-labelledby="dbf-summary"
        data-testid="debrief-summary"
      >
        <header className="cv-debrief-head">
          <h3 id="dbf-summary">{t("dbf.summary")}</h3>
          {summary && (
            <span className="cv-muted">
              {render(summary.sourceNote)}
              {summary.computedAt
                ? ` · ${t("dbf.computedAt", { when: fmt.relative(summary.computedAt) })}`
                : ""}
            </span>
          )}
        </header>
        <ErrorText testId="debrief-error">{error}</ErrorText>
        {loading && !summary && <Muted>{t("common.loading")}</Muted>}
        {summary && (
          <dl className="cv-debrief-facts">
            <dt>{t("dbf.planned")}</dt>
            <dd>{t("dbf.planned.value", summary.planned)}</dd>
            <dt>{t("dbf.actual")}</dt>
            <dd
              className={
                started && summary.checkedIn < summary.planned.confirmed
                  ? "cv-text-warning"
                  : undefined
              }
            >
              {t("dbf.actual.value", { checkedIn: summary.checkedIn })}
            </dd>
            <dt>{t("dbf.orders")}</dt>
            <dd>
              {t("dbf.orders.value", {
                issued: summary.ordersIssued,
                acked: summary.receiptsAcknowledged,
                expected: summary.receiptsExpected,
              })}
            </dd>
            <dt>{t("dbf.requests")}</dt>
            <dd>
              {t("dbf.requests.value", {
                resolved: summary.requestsResolved,
                total: summary.requests,
              })}
            </dd>
            {summary.noShows.length > 0 && (
              <>
                <dt>{t("dbf.noShows")}</dt>
                <dd className="cv-text-warning">
                  {summary.noShows.map(nameOf).join(", ")}
                </dd>
              </>
            )}
            {summary.walkIns.length > 0 && (
              <>
                <dt>{t("dbf.walkIns")}</dt>
                <dd>{summary.walkIns.map(nameOf).join(", ")}</dd>
              </>
            )}
            <dt>{t("dbf.assets")}</dt>
            <dd>{summary.assetsCommitted}</dd>
            <dt>{t("dbf.preflightRuns")}</dt>
            <dd>
              {summary.preflightRuns.length === 0
                ? t("common.none")
                : summary.preflightRuns
                    .map((r) => `v${r.version} ${verdictLabel(r.verdict)}`)
                    .join(" · ")}
            </dd>
            <dt>{t("dbf.actions")}</dt>
            <dd>
              {t("dbf.actions.value", {
                open: summary.actionsOpen,
                total: summary.annotations,
              })}
            </dd>
          </dl>
        )}
        {summary && (
          <div
            className="cv-debrief-lifecycle"
            role="group"
            aria-label={t("dbf.lifecycle")}
          >
            {summary.lifecycle
              .filter(
                (l) =>
                  l.kind === "status" &&
                  typeof l.toStatus === "string" &&
                  l.toStatus,
              )
              .map((l, i) => (
                <span
                  key={i}
                  className="cv-chip"
                  title={[l.reason, l.detail]
                    .filter((x) => typeof x === "string" && x)
                    .join(" — ")}
                >
                  {statusLabel(String(l.toStatus))} · {when(String(l.at ?? ""))}
                </span>
              ))}
          </div>
        )}
        {op.tacticalBoardId && (
          <Button onClick={() => props.onOpenTactical(op.tacticalBoardId)}>
            {t("dbf.openMissionLog")}
          </Button>
        )}
        {page?.truncated && (
          <p
            className="cv-text-warning"
            role="status"
            data-testid="debrief-truncated"
          >
            {t("dbf.truncated", { scanned: page.scanned })}
          </p>
        )}
      </section>

      <section className="cv-debrief-card" aria-labelledby="dbf-timeline">
        <header className="cv-debrief-head">
          <h3 id="dbf-timeline">{t("dbf.timeline")}</h3>
          {page && (
            <span className="cv-muted" data-testid="debrief-count">
              {t("dbf.count", {
                shown: entries.length,
                total: page.total,
                scanned: page.scanned,
              })}
            </span>
          )}
        </header>
        <div className="cv-debrief-filters">
          <ChipGroup
            label={t("dbf.filter.phase")}
            values={PHASES}
            chosen={filter.phases}
            onToggle={(p) =>
              firstPage({ ...filter, phases: toggle(filter.phases, p) })
            }
            text={(p) => t(`dbf.phase.${p}`)}
          />
          <ChipGroup
            label={t("dbf.timeline")}
            values={ENTRY_KINDS}
            chosen={filter.kinds}
            onToggle={(k) =>
              firstPage({ ...filter, kinds: toggle(filter.kinds, k) })
            }
            text={(k) => t(`dbf.kind.${k}`)}
          />
          <LabelledSelect
            label={t("dbf.filter.person")}
            value={filter.accountId}
            onChange={(v) => firstPage({ ...filter, accountId: v })}
            options={[
              ["", t("common.all")] as const,
              ...props.participations.map(
                (p) => [p.accountId, nameOf(p.accountId)] as const,
              ),
            ]}
          />
          <LabelledSelect
            label={t("dbf.filter.unit")}
            value={filter.unitId}
            onChange={(v) => firstPage({ ...filter, unitId: v })}
            options={[
              ["", t("common.all")] as const,
              ...props.units.map((u) => [u.id, u.name] as const),
            ]}
          />
          {filtered(filter) && (
            <Button onClick={() => firstPage(noFilter())}>
              {t("dbf.filter.clear")}
            </Button>
          )}
        </div>
        {page && entries.length === 0 && <Muted>{t("dbf.empty")}</Muted>}
        {groupByPhase(entries).map((group, gi) => (
          <div
            key={gi}
            className="cv-debrief-group"
            data-testid="debrief-group"
          >
            <h4>{t(`dbf.phase.${group.phase}`)}</h4>
            <ol className="cv-debrief-entries">
              {group.entries.map((e, i) => (
                <li
                  key={`${e.seq}-${i}`}
                  data-entry-kind={e.kind}
                  data-provenance={e.provenance}
                  data-tone={kindTone[e.kind]}
                  data-testid="debrief-entry"
                >
                  <span className="cv-debrief-time">{time(e.at)}</span>
                  <span className="cv-debrief-label">
                    {render(e.label, e.accountId)}
                    {e.detail ? ` — ${e.detail}` : ""}
                  </span>
                  <span
                    className="cv-chip"
                    data-provenance-badge={e.provenance}
                    title={t(`dbf.provenance.${e.provenance}.hint`)}
                  >
                    {t(`dbf.provenance.${e.provenance}`)}
                  </span>
                  <span className="cv-muted">
                    {e.actorId
                      ? t("dbf.by", { name: nameOf(e.actorId) })
                      : t("dbf.bySystem")}
                    {e.seq !== 0 ? ` · #${e.seq}` : ""}
                  </span>
                  <Button
                    title={t("dbf.annotate.hint")}
                    onClick={() => {
                      setAnchor(e);
                      setForm((f) =>
                        f.keep
                          ? f
                          : {
                              ...f,
                              kind: f.kind === "note" ? "bookmark" : f.kind,
                            },
                      );
                    }}
                  >
                    {t("dbf.annotate")}
                  </Button>
                </li>
              ))}
            </ol>
          </div>
        ))}
        {page && !page.exhausted && (
          <Button onClick={more} testId="debrief-more">
            {t("dbf.more")}
          </Button>
        )}
      </section>

      <section className="cv-debrief-card" aria-labelledby="dbf-annotations">
        <h3 id="dbf-annotations">{t("dbf.annotations")}</h3>
        {annotations.length === 0 && <Muted>{t("dbf.annotations.none")}</Muted>}
        <ul className="cv-debrief-annotations">
          {annotations.map((a) => {
            const rights = annotationRights(a, selfId, leadership);
            const media = a.mediaUrl ? safeExternalUrl(a.mediaUrl) : null;
            return (
              <li
                key={a.id}
                data-testid="debrief-annotation"
                data-kind={a.kind}
              >
                <div className="cv-debrief-ann-head">
                  <span className="cv-chip" data-ann-kind={a.kind}>
                    {t(`dbf.ann.kind.${a.kind}`)}
                  </span>
                  <strong>
                    {a.title ||
                      (a.kind === "bookmark"
                        ? t("dbf.ann.bookmarkAt", { seq: a.atSeq })
                        : "")}
                  </strong>
                  {a.kind === "action" && a.status && (
                    <span className="cv-chip" data-ann-status={a.status}>
                      {t(`dbf.ann.status.${a.status}`)}
                    </span>
                  )}
                  {a.visibility !== "org" && (
                    <span className="cv-chip">
                      {t(`dbf.ann.visibility.${a.visibility}`)}
                    </span>
                  )}
                  {a.atSeq > 0 && <span className="cv-muted">#{a.atSeq}</span>}
                </div>
                <p className="cv-muted">
                  {t("dbf.ann.meta", {
                    by: nameOf(a.authorId),
                    at: when(a.updatedAt),
                    revision: a.revision,
                  })}
                </p>
                {/* Bodies are shown as text; nothing in them is read as markup. */}
                {a.body && <p className="cv-debrief-body">{a.body}</p>}
                {a.assigneeId && (
                  <p>{t("dbf.ann.assignee", { name: nameOf(a.assigneeId) })}</p>
                )}
                {a.dueAt && <p>{t("dbf.ann.due", { when: when(a.dueAt) })}</p>}
                {a.linkKind === "knowledge" &&
                a.linkId &&
                props.onOpenKnowledge ? (
                  <Button onClick={() => props.onOpenKnowledge?.(a.linkId)}>
                    {t("dbf.ann.link", {
                      kind: t("dbf.ann.linkKind.knowledge"),
                      id: a.linkId,
                    })}
                  </Button>
                ) : a.linkKind === "training" &&
                  a.linkId &&
                  props.onOpenTraining ? (
                  <Button onClick={() => props.onOpenTraining?.(a.linkId)}>
                    {t("dbf.ann.link", {
                      kind: t("dbf.ann.linkKind.training"),
                      id: a.linkId,
                    })}
                  </Button>
                ) : a.linkKind && a.linkKind !== "media" && a.linkId ? (
                  <p className="cv-muted">
                    {t("dbf.ann.link", {
                      kind: t(`dbf.ann.linkKind.${a.linkKind}`),
                      id: a.linkId,
                    })}
                  </p>
                ) : null}
                {media && (
                  <a href={media} target="_blank" rel="noopener noreferrer">
                    {t("dbf.ann.media")}
                  </a>
                )}
                {a.history.length > 1 && (
                  <>
                    <Button
                      expanded={openHistory === a.id}
                      onClick={() =>
                        setOpenHistory(openHistory === a.id ? null : a.id)
                      }
                    >
                      {t("dbf.ann.history")}
                    </Button>
                    {openHistory === a.id && (
                      <ul className="cv-debrief-history">
                        {a.history.map((h) => (
                          <li key={h.revision}>
                            {`v${h.revision} · ${when(h.at)} · ${nameOf(h.by)}: ${h.title}`}
                            {h.body ? ` — ${h.body}` : ""}
                            {h.status
                              ? ` (${t(`dbf.ann.status.${h.status}`)})`
                              : ""}
                          </li>
                        ))}
                      </ul>
                    )}
                  </>
                )}
                <div className="cv-orders-answers">
                  {rights.settle && (
                    <>
                      <Button
                        disabled={saving}
                        onClick={() => settle(a, "done")}
                      >
                        {t("dbf.ann.markDone")}
                      </Button>
                      <Button
                        disabled={saving}
                        onClick={() => settle(a, "dropped")}
                      >
                        {t("dbf.ann.drop")}
                      </Button>
                    </>
                  )}
                  {rights.edit && (
                    <Button
                      title={t("dbf.ann.edit.hint")}
                      onClick={() => edit(a)}
                    >
                      {t("common.edit")}
                    </Button>
                  )}
                  {rights.remove && (
                    <Button variant="danger" onClick={() => remove(a)}>
                      {t("common.delete")}
                    </Button>
                  )}
                </div>
              </li>
            );
          })}
        </ul>

        <form
          className="cv-ops-form cv-debrief-form"
          data-testid="debrief-form"
          onSubmit={(e) => {
            e.preventDefault();
            save();
          }}
        >
          {anchor && (
            <p>
              {t("dbf.ann.anchored", {
                seq: anchor.seq,
                label: render(anchor.label, anchor.accountId),
              })}{" "}
              <Button onClick={() => setAnchor(null)}>
                {t("dbf.ann.unanchor")}
              </Button>
            </p>
          )}
          {form.keep && (
            <p>
              {t("dbf.ann.editing")}{" "}
              <Button onClick={() => setForm(emptyForm())}>
                {t("common.cancel")}
              </Button>
            </p>
          )}
          <div className="cv-ops-form-row">
            <LabelledSelect
              label={t("dbf.ann.kind")}
              value={form.kind}
              onChange={(v) => setForm({ ...form, kind: v })}
              options={KINDS.map((k) => [k, t(`dbf.ann.kind.${k}`)] as const)}
              testId="debrief-ann-kind"
            />
            <LabelledSelect
              label={t("dbf.ann.visibility")}
              value={form.visibility}
              onChange={(v) => setForm({ ...form, visibility: v })}
              options={VISIBILITIES.map(
                (v) => [v, t(`dbf.ann.visibility.${v}`)] as const,
              )}
              title={t(`dbf.ann.visibility.${form.visibility}.hint`)}
            />
            {form.kind === "action" && (
              <LabelledSelect
                label={t("dbf.ann.assigneeLabel")}
                value={form.assigneeId}
                onChange={(v) => setForm({ ...form, assigneeId: v })}
                options={[
                  ["", t("common.none")] as const,
                  ...props.participations.map(
                    (p) => [p.accountId, nameOf(p.accountId)] as const,
                  ),
                ]}
              />
            )}
          </div>
          <div className="cv-ops-form-row">
            <LabelledSelect
              label={t("dbf.ann.linkKindLabel")}
              value={form.linkKind}
              onChange={(v) => setForm({ ...form, linkKind: v })}
              options={[
                ["", t("common.none")] as const,
                ...LINK_KINDS.map(
                  (k) => [k, t(`dbf.ann.linkKind.${k}`)] as const,
                ),
              ]}
            />
            {form.linkKind && (
              <LabelledInput
                label={t("dbf.ann.linkId")}
                value={form.linkId}
                onChange={(v) => setForm({ ...form, linkId: v })}
                maxLength={120}
              />
            )}
          </div>
          {form.kind !== "bookmark" && (
            <>
              <LabelledInput
                label={t("dbf.ann.title")}
                value={form.title}
                onChange={(v) => setForm({ ...form, title: v })}
                maxLength={200}
                testId="debrief-ann-title"
              />
              <label className="cv-field-label">
                {t("dbf.ann.body")}
                <textarea
                  className="gu-input"
                  maxLength={8000}
                  rows={3}
                  value={form.body}
                  data-testid="debrief-ann-body"
                  onChange={(e) => setForm({ ...form, body: e.target.value })}
                />
              </label>
              <LabelledInput
                label={t("dbf.ann.mediaUrl")}
                value={form.mediaUrl}
                onChange={(v) => setForm({ ...form, mediaUrl: v })}
                maxLength={500}
              />
            </>
          )}
          <p className="cv-muted">{t("dbf.ann.attributed")}</p>
          <Button
            type="submit"
            variant="primary"
            testId="debrief-ann-save"
            disabled={
              saving || !canSaveAnnotation(form.kind, form.title, form.body)
            }
          >
            {form.keep ? t("common.save") : t("dbf.ann.add")}
          </Button>
        </form>
      </section>

      <section
        className="cv-debrief-card"
        aria-labelledby="dbf-export"
        data-testid="debrief-export"
      >
        <h3 id="dbf-export">{t("dbf.export")}</h3>
        <p className="cv-muted">{t("dbf.export.hint")}</p>
        <div className="cv-ops-inline-form">
          <LabelledSelect
            label={t("dbf.export.audience")}
            value={audience}
            onChange={setAudience}
            options={audiences(leadership).map(
              (a) => [a, t(`dbf.export.audience.${a}`)] as const,
            )}
            testId="debrief-audience"
          />
          <Button
            variant="primary"
            testId="debrief-preview"
            onClick={exportPreview}
          >
            {t("dbf.export.preview")}
          </Button>
        </div>
        {preview && (
          <div className="cv-debrief-preview">
            {preview.redactions.length > 0 && (
              <p>
                {t("dbf.export.redactions")}:{" "}
                {preview.redactions.map((r) => render(r)).join(", ")}
              </p>
            )}
            <p className="cv-muted">
              {t("dbf.export.included", {
                kinds: preview.includedKinds
                  .map((k) => t(`dbf.kind.${k}`))
                  .join(", "),
                hash: preview.contentHash.slice(0, 12),
              })}
            </p>
            <label className="cv-field-label">
              {t("dbf.export.markdown")}
              <textarea
                className="gu-input cv-debrief-markdown"
                readOnly
                rows={14}
                value={markdown ?? ""}
                data-testid="debrief-markdown"
              />
            </label>
            <p className="cv-muted">{t("dbf.export.publishNote")}</p>
          </div>
        )}
      </section>
    </div>
  );
}
