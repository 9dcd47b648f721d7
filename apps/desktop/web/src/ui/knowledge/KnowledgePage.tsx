import { labelOf } from "../../base/i18n/label";
import { useEffect, useMemo, useRef, useState } from "react";
import { useEffectOn } from "../kit/effectOn";
import { lineDiff } from "../../base/knowledge/diff";
import {
  DOC_KINDS,
  DOC_STATUSES,
  type DocDraft,
  type DocFilter,
  type KbDoc,
  NO_FILTER,
  draftOf,
  filterDocs,
  listOf,
  mayEdit,
  maySupersede,
  newDraft,
  owesAck,
  saveRequest,
  statusMoves,
  toDoc,
  webAddress,
} from "../../base/knowledge/model";
import { opsErrorSentence } from "../../base/ops/rules";
import { isList, isObject } from "../../base/server/domain";
import type { KnowledgeClient } from "../../base/server/clients";
import { useI18n } from "../context";
import { Button, ErrorText, Muted } from "../kit/basics";
import { type Tone, ToneChip, useRedraw, useRunner } from "../org/common";
import { DocBody } from "./DocBody";
import { DocForm } from "./DocForm";
import { Select } from "../kit/Select";

export interface KnowledgeFocus {
  docId: string;
  linkKind: string;
  linkId: string;
  nonce: number;
}

export interface KnowledgePageProps {
  client: KnowledgeClient;
  subscribe(listener: () => void): () => void;
  online: boolean;
  selfId: string;
  selfName: string | null;
  isManager: boolean;
  nameOf(accountId: string): string;
  focus?: KnowledgeFocus | null;
  onOpenOperation(operationId: string): void;
}

export const DOC_TONE: Record<string, Tone> = {
  draft: "muted",
  review: "amber",
  published: "green",
  superseded: "faint",
  archived: "faint",
};

interface Revision {
  revision: number;
  status: string;
  at: string;
  by: string;
  title: string;
  body: string;
}

interface AckReport {
  acknowledged: unknown[];
  pending: string[];
  revision: number;
}

const str = (v: unknown) => (typeof v === "string" ? v : "");
const num = (v: unknown) => (typeof v === "number" ? v : 0);

export function KnowledgePage(props: KnowledgePageProps) {
  const { client, online, selfId, isManager } = props;
  const { t } = useI18n();
  useRedraw(props.subscribe);
  const runner = useRunner();

  const [filter, setFilter] = useState<DocFilter>(NO_FILTER);
  const [selected, setSelected] = useState<string | null>(null);
  const [draft, setDraft] = useState<DocDraft | null>(null);
  const [shown, setShown] = useState<KbDoc | null>(null);
  const [history, setHistory] = useState<Revision[]>([]);
  const [compare, setCompare] = useState<number | null>(null);
  const [report, setReport] = useState<AckReport | null>(null);

  useEffect(() => {
    if (online && !client.loaded) void client.load();
  }, [online, client]);

  const focus = props.focus ?? null;
  useEffectOn([focus?.nonce], () => {
    if (!focus) return;
    if (focus.docId) setSelected(focus.docId);
    setFilter({
      ...NO_FILTER,
      link: focus.linkKind ? { kind: focus.linkKind, id: focus.linkId } : null,
    });
    setDraft(null);
  });

  const { docs, acks } = listOf(client.data);
  const owed = docs.filter((d) => owesAck(d, acks, selfId));
  const listed = filterDocs(docs, filter);

  // The chosen document is fetched whole when chosen and when the list changes.
  const fetches = useRef(0);
  useEffectOn([selected, client.data, online], () => {
    setReport(null);
    setCompare(null);
    if (!selected || !online) {
      setShown(null);
      setHistory([]);
      return;
    }
    const generation = ++fetches.current;
    const still = () => generation === fetches.current;
    client.call("knowledge.get", { id: selected }).then(
      (d) => still() && setShown(toDoc(d)),
      (e: unknown) => still() && runner.setError(opsErrorSentence(e, t)),
    );
    client.call("knowledge.revisions", { id: selected }).then(
      (list) =>
        still() &&
        setHistory(
          (isList(list) ? list.filter(isObject) : [])
            .map((r) => ({
              revision: num(r.revision),
              status: str(r.status),
              at: str(r.at),
              by: str(r.by),
              title: str(r.title),
              body: str(r.body),
            }))
            .sort((a, b) => b.revision - a.revision),
        ),
      () => {},
    );
  });

  if (!online) return <Muted>{t("common.offline")}</Muted>;

  const write = (name: string, method: string, params: unknown) =>
    runner.run(name, () => client.write(method, params));

  const save = () => {
    if (!draft) return;
    const { method, params } = saveRequest(draft);
    void runner.run(
      "save",
      () => client.write(method, params),
      (saved) => {
        setDraft(null);
        const id = isObject(saved) ? str(saved.id) : "";
        if (id) setSelected(id);
      },
    );
  };

  const list = (
    <nav className="cv-ops-list cv-org-list" aria-label={t("kb.title")}>
      <div className="cv-ops-list-head">
        <h2>{t("kb.title")}</h2>
        <Button
          variant="primary"
          testId="kb-new"
          onClick={() => setDraft(newDraft())}
        >
          {"+ "}
          {t("kb.new")}
        </Button>
      </div>
      {owed.length > 0 && (
        <p className="cv-text-warning" data-testid="kb-owed">
          {t("kb.owed", { count: owed.length })}
        </p>
      )}
      {filter.link && (
        <p className="cv-org-inline">
          <span data-testid="kb-linked">
            {t("kb.linkedTo", { kind: t(`kb.link.${filter.link.kind}`) })}
          </span>
          <Button
            variant="ghost"
            onClick={() => setFilter({ ...filter, link: null })}
          >
            {t("dbf.filter.clear")}
          </Button>
        </p>
      )}
      <div className="cv-org-filters">
        <Select
          className="gu-input"
          aria-label={t("kb.kind")}
          value={filter.kind}
          onChange={(v) => setFilter({ ...filter, kind: v })}
        >
          <option value="all">{t("kb.kind.all")}</option>
          {DOC_KINDS.map((k) => (
            <option key={k} value={k}>
              {labelOf(t, "kb.kind.", k)}
            </option>
          ))}
        </Select>
        <Select
          className="gu-input"
          aria-label={t("kb.status")}
          value={filter.status}
          onChange={(v) => setFilter({ ...filter, status: v })}
        >
          <option value="all">{t("kb.status.all")}</option>
          {DOC_STATUSES.map((s) => (
            <option key={s} value={s}>
              {labelOf(t, "kb.status.", s)}
            </option>
          ))}
        </Select>
        <input
          className="gu-input"
          type="search"
          aria-label={t("common.search")}
          placeholder={t("common.search")}
          value={filter.search}
          onChange={(e) => setFilter({ ...filter, search: e.target.value })}
          data-testid="kb-search"
        />
      </div>
      {!client.loaded && client.loadError === null && (
        <Muted>{t("common.loading")}</Muted>
      )}
      <ErrorText testId="kb-load-error">{client.loadError}</ErrorText>
      {client.loaded && listed.length === 0 && <Muted>{t("kb.empty")}</Muted>}
      <ul>
        {listed.map((d) => (
          <li key={d.id}>
            <button
              type="button"
              className="cv-ops-entry"
              aria-current={d.id === selected ? "true" : undefined}
              data-testid="kb-entry"
              data-doc-id={d.id}
              onClick={() => {
                setSelected(d.id);
                setDraft(null);
              }}
            >
              <span className="cv-ops-entry-name">
                {owed.includes(d) && (
                  <span
                    className="cv-org-dot"
                    title={t("kb.ack.pending")}
                    data-testid="kb-owed-dot"
                  />
                )}
                {d.title}
              </span>
              <span className="cv-muted cv-ops-entry-meta">
                <ToneChip tone={DOC_TONE[d.status]}>
                  {labelOf(t, "kb.status.", d.status)}
                </ToneChip>{" "}
                {labelOf(t, "kb.kind.", d.kind)}
              </span>
            </button>
          </li>
        ))}
      </ul>
    </nav>
  );

  let detail;
  if (draft) {
    detail = (
      <DocForm
        draft={draft}
        onChange={setDraft}
        onSave={save}
        onCancel={() => setDraft(null)}
        busy={runner.busy !== null}
      />
    );
  } else if (!selected) {
    detail = <Muted>{t("kb.selectPrompt")}</Muted>;
  } else if (!shown || shown.id !== selected) {
    detail = <Muted>{t("common.loading")}</Muted>;
  } else {
    detail = (
      <DocDetail
        doc={shown}
        props={props}
        history={history}
        compare={compare}
        onCompare={setCompare}
        report={report}
        owed={owesAck(shown, acks, selfId)}
        busy={runner.busy}
        onMove={(to) =>
          void write(`move-${to}`, "knowledge.setStatus", {
            id: shown.id,
            status: to,
          })
        }
        onEdit={() => setDraft(draftOf(shown))}
        onSupersede={() => setDraft(draftOf(shown, true))}
        onJump={(id) => setSelected(id)}
        onAck={() => void runner.run("ack", () => client.acknowledge(shown.id))}
        onReport={() =>
          void runner.run(
            "report",
            () => client.call("knowledge.ackReport", { id: shown.id }),
            (r) => {
              const o = isObject(r) ? r : {};
              setReport({
                acknowledged: isList(o.acknowledged) ? o.acknowledged : [],
                pending: isList(o.pending) ? o.pending.map(str) : [],
                revision: num(o.revision),
              });
            },
          )
        }
        isManager={isManager}
      />
    );
  }

  return (
    <div className="cv-ops cv-org" data-testid="kb-page">
      {list}
      <section className="cv-ops-main">
        <ErrorText testId="kb-error">{runner.error}</ErrorText>
        {detail}
      </section>
    </div>
  );
}

function DocDetail({
  doc,
  props,
  history,
  compare,
  onCompare,
  report,
  owed,
  busy,
  isManager,
  onMove,
  onEdit,
  onSupersede,
  onJump,
  onAck,
  onReport,
}: {
  doc: KbDoc;
  props: KnowledgePageProps;
  history: Revision[];
  compare: number | null;
  onCompare(rev: number | null): void;
  report: AckReport | null;
  owed: boolean;
  busy: string | null;
  isManager: boolean;
  onMove(to: string): void;
  onEdit(): void;
  onSupersede(): void;
  onJump(id: string): void;
  onAck(): void;
  onReport(): void;
}) {
  const { t, fmt } = useI18n();
  const isAuthor = doc.authorId === props.selfId;
  const moves = statusMoves(doc.status, isAuthor, isManager);
  const published = doc.status === "published";
  const priorPublished = history.find(
    (r) => r.status === "published" && r.revision < doc.revision,
  );
  const compared = history.find((r) => r.revision === compare) ?? null;
  const diff = useMemo(
    () => (compared ? lineDiff(compared.body, doc.body) : []),
    [compared, doc.body],
  );
  return (
    <article className="cv-org-detail" data-testid="kb-detail">
      <header className="cv-ops-header">
        <div className="cv-ops-title">
          <ToneChip tone={DOC_TONE[doc.status]} testId="kb-status">
            {labelOf(t, "kb.status.", doc.status)}
          </ToneChip>
          <h2 data-testid="kb-title">{doc.title}</h2>
        </div>
        <p className="cv-muted">
          {labelOf(t, "kb.kind.", doc.kind)} · v{doc.revision}
          {doc.publishedRevision > 0 &&
            ` · ${t("kb.publishedRev", { rev: doc.publishedRevision })}`}
        </p>
        <p className="cv-muted">
          {t("kb.meta", {
            author: props.nameOf(doc.authorId),
            updated: doc.updatedAt ? fmt.dateTime(doc.updatedAt) : "—",
            by: props.nameOf(doc.updatedBy || doc.authorId),
          })}
        </p>
        {doc.summary && <p>{doc.summary}</p>}
        {doc.tags.length > 0 && (
          <p className="cv-org-tags">
            {doc.tags.map((tag) => (
              <span key={tag} className="cv-chip">
                #{tag}
              </span>
            ))}
          </p>
        )}
        {doc.links.length > 0 && (
          <p className="cv-org-inline">
            {doc.links.map((l, i) => {
              const label = `${t(`kb.link.${l.kind}`)}: ${l.label || l.id}`;
              if (l.kind === "operation")
                return (
                  <Button key={i} onClick={() => props.onOpenOperation(l.id)}>
                    {label}
                  </Button>
                );
              const href = l.kind === "url" ? webAddress(l.id) : null;
              // A web address opens outside the program; the window stays here.
              if (href)
                return (
                  <a
                    key={i}
                    className="cv-button cv-button-secondary"
                    href={href}
                    target="_blank"
                    rel="noopener noreferrer"
                  >
                    {label}
                  </a>
                );
              return (
                <span key={i} className="cv-chip">
                  {label}
                </span>
              );
            })}
          </p>
        )}
        {doc.supersedesId && (
          <Button variant="ghost" onClick={() => onJump(doc.supersedesId)}>
            {t("kb.supersedes")}
          </Button>
        )}
        {doc.supersededById && (
          <Button variant="ghost" onClick={() => onJump(doc.supersededById)}>
            {t("kb.supersededBy")}
          </Button>
        )}
        <div className="cv-ops-moves">
          {moves.map((to) => (
            <Button
              key={to}
              variant={to === "published" ? "primary" : "secondary"}
              disabled={busy !== null}
              testId={`kb-move-${to}`}
              onClick={() => onMove(to)}
            >
              {t(`kb.transition.${to}`)}
            </Button>
          ))}
          {mayEdit(doc, isAuthor, isManager) && (
            <Button testId="kb-edit" onClick={onEdit}>
              {t("common.edit")}
            </Button>
          )}
          {maySupersede(doc, isManager) && (
            <Button
              testId="kb-supersede"
              title={t("kb.supersede.hint")}
              onClick={onSupersede}
            >
              {t("kb.supersede")}
            </Button>
          )}
        </div>
      </header>
      {doc.requiresAck && published && (
        <div className="cv-org-box" data-testid="kb-ack">
          {owed ? (
            <>
              <p className="cv-text-warning">{t("kb.ack.required")}</p>
              <Button
                variant="primary"
                disabled={busy !== null}
                testId="kb-ack-confirm"
                onClick={onAck}
              >
                {t("kb.ack.confirm")}
              </Button>
            </>
          ) : (
            <p className="cv-text-success" data-testid="kb-ack-done">
              {t("kb.ack.done", { rev: doc.publishedRevision })}
            </p>
          )}
          {isManager && (
            <Button
              disabled={busy !== null}
              testId="kb-ack-report"
              onClick={onReport}
            >
              {t("kb.ack.report")}
            </Button>
          )}
          {report && (
            <div data-testid="kb-report">
              <p data-testid="kb-report-line">
                {t("kb.ack.reportLine", {
                  done: report.acknowledged.length,
                  pending: report.pending.length,
                  rev: report.revision,
                })}
              </p>
              {report.pending.length > 0 && (
                <p className="cv-muted">
                  {t("kb.ack.pendingList")}{" "}
                  {report.pending.map(props.nameOf).join(", ")}
                </p>
              )}
            </div>
          )}
        </div>
      )}
      <DocBody
        body={doc.body}
        selfName={props.selfName}
        empty={t("kb.noBody")}
      />
      <section className="cv-org-box" aria-label={t("kb.history")}>
        <h3>{t("kb.history")}</h3>
        {priorPublished && (
          <p className="cv-muted">
            {t("kb.priorPublished", {
              rev: priorPublished.revision,
              at: priorPublished.at ? fmt.dateTime(priorPublished.at) : "—",
            })}
          </p>
        )}
        <ul className="cv-org-rows">
          {history.map((r) => (
            <li key={r.revision} data-testid="kb-revision">
              <strong>v{r.revision}</strong>{" "}
              <ToneChip tone={DOC_TONE[r.status]}>
                {labelOf(t, "kb.status.", r.status)}
              </ToneChip>{" "}
              <span className="cv-muted">
                {r.at ? fmt.dateTime(r.at) : "—"} · {props.nameOf(r.by)}
              </span>{" "}
              {r.title}{" "}
              {r.revision !== doc.revision && (
                <Button
                  variant="ghost"
                  expanded={compare === r.revision}
                  onClick={() =>
                    onCompare(compare === r.revision ? null : r.revision)
                  }
                >
                  {t("kb.compare")}
                </Button>
              )}
            </li>
          ))}
        </ul>
        {compared && (
          <figure className="cv-org-diff" data-testid="kb-diff">
            <figcaption className="cv-muted">
              {t("kb.compare.label", {
                from: compared.revision,
                to: doc.revision,
              })}
            </figcaption>
            <pre>
              {diff.map((l, i) => (
                <div
                  key={i}
                  data-op={l.op === "+" ? "add" : l.op === "-" ? "del" : "same"}
                >
                  {l.op === " " ? "  " : `${l.op} `}
                  {l.text}
                </div>
              ))}
            </pre>
          </figure>
        )}
      </section>
    </article>
  );
}
