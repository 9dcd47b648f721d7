import { useEffect, useState } from "react";
import {
  type RuleDefinition,
  gatedActions,
  newDefinition,
  ruleParams,
  toDefinition,
} from "../../base/automation/model";
import type { AutomationClient } from "../../base/server/clients";
import { isList, isObject } from "../../base/server/domain";
import { useI18n } from "../context";
import { Button, ErrorText, Muted } from "../kit/basics";
import { type Tone, ToneChip, useRedraw, useRunner } from "../org/common";
import { type EditorDraft, RuleEditor } from "./RuleEditor";

type Obj = Record<string, unknown>;
const str = (v: unknown) => (typeof v === "string" ? v : "");
const num = (v: unknown) => (typeof v === "number" ? v : 0);
const objects = (v: unknown): Obj[] =>
  isList(v) ? (v.filter(isObject) as Obj[]) : [];

const STATUS_TONE: Record<string, Tone> = {
  enabled: "green",
  disabled: "muted",
  paused: "amber",
};
const OUTCOME_TONE: Record<string, Tone> = {
  performed: "green",
  approved: "green",
  scheduled: "cyan",
  dryRun: "cyan",
  awaitingApproval: "amber",
  rejected: "faint",
  skipped: "faint",
  failed: "red",
  throttled: "red",
};

export interface AutomationPageProps {
  client: AutomationClient;
  subscribe(listener: () => void): () => void;
  online: boolean;
  allowed: boolean;
  /** The capabilities the server offers, for notify actions. */
  capabilities: readonly string[];
  nameOf(accountId: string): string;
  onOpenOperation(operationId: string): void;
}

export function AutomationPage(props: AutomationPageProps) {
  const { client, online, allowed } = props;
  const { t, fmt } = useI18n();
  useRedraw(props.subscribe);
  const runner = useRunner();
  const [selected, setSelected] = useState<string | null>(null);
  const [editing, setEditing] = useState<EditorDraft | null>(null);
  const [log, setLog] = useState<Obj[] | null>(null);
  const [versions, setVersions] = useState<Obj[] | null>(null);
  const [dry, setDry] = useState<Obj | null>(null);

  useEffect(() => {
    if (online && allowed) void client.load();
  }, [online, allowed, client]);

  if (!online) return <Muted>{t("common.offline")}</Muted>;
  if (!allowed)
    return (
      <p className="cv-muted" data-testid="aut-forbidden">
        {t("aut.forbidden")}
      </p>
    );

  const rules = objects(client.data?.rules);
  const approvals = objects(client.data?.approvals);
  const rule = rules.find((r) => r.id === selected) ?? null;
  const busy = runner.busy !== null;
  const label = (l: unknown) =>
    isObject(l) && typeof l.key === "string"
      ? t(l.key, (isObject(l.args) ? l.args : {}) as never)
      : "";
  const triggerLabel = (trigger: string) => t(`aut.trigger.${trigger}`);
  const ruleName = (id: string) =>
    str(rules.find((r) => r.id === id)?.name) || id;
  const at = (s: string) => (s ? fmt.dateTime(s) : "—");

  const open = (id: string) => {
    setSelected(id);
    setEditing(null);
    setLog(null);
    setVersions(null);
    setDry(null);
  };
  const write = (
    name: string,
    method: string,
    params: unknown,
    then?: (r: unknown) => void,
  ) =>
    runner.run(
      name,
      async () => {
        const r = await client.call(method, params);
        void client.load();
        return r;
      },
      then,
    );

  const list = (
    <nav className="cv-ops-list cv-org-list" aria-label={t("aut.title")}>
      <div className="cv-ops-list-head">
        <h2>{t("aut.title")}</h2>
        <Button
          variant="primary"
          testId="aut-new"
          onClick={() => {
            setSelected(null);
            setDry(null);
            setEditing({
              id: null,
              name: "",
              description: "",
              definition: newDefinition(),
            });
          }}
        >
          {"+ "}
          {t("aut.new")}
        </Button>
      </div>
      {approvals.length > 0 && (
        <p className="cv-text-warning" data-testid="aut-pending">
          {t("aut.approvals.pending", { count: approvals.length })}
        </p>
      )}
      {!client.loaded && client.loadError === null && (
        <Muted>{t("common.loading")}</Muted>
      )}
      <ul>
        {rules.map((r) => {
          const def = toDefinition(r.definition);
          const status = str(r.status);
          return (
            <li key={str(r.id)}>
              <button
                type="button"
                className="cv-ops-entry"
                aria-current={r.id === selected ? "true" : undefined}
                data-testid="aut-entry"
                onClick={() => open(str(r.id))}
              >
                <span className="cv-ops-entry-name">
                  {str(r.name)}{" "}
                  <ToneChip tone={STATUS_TONE[status]}>
                    {t(`aut.status.${status}`)}
                  </ToneChip>
                </span>
                <span className="cv-muted cv-ops-entry-meta">
                  {triggerLabel(def.trigger)} →{" "}
                  {def.actions
                    .map((a) => t(`aut.actionKind.${a.kind}`))
                    .join(", ")}
                </span>
                {str(r.pausedReason) && (
                  <span className="cv-org-amber cv-ops-entry-meta">
                    {str(r.pausedReason)}
                  </span>
                )}
              </button>
            </li>
          );
        })}
      </ul>
    </nav>
  );

  const approvalsBox = approvals.length > 0 && (
    <section className="cv-org-box cv-org-warn" data-testid="aut-approvals">
      <h3>{t("aut.approvals")}</h3>
      <ul className="cv-org-rows">
        {approvals.map((a) => (
          <li key={str(a.id)} data-testid="aut-approval">
            <strong>{ruleName(str(a.ruleId))}</strong>{" "}
            <span>{label(a.label)}</span>
            <p className="cv-muted">
              {triggerLabel(str(a.trigger))} · {at(str(a.at))}
            </p>
            <div className="cv-org-actions">
              {str(a.operationId) && (
                <Button
                  variant="ghost"
                  onClick={() => props.onOpenOperation(str(a.operationId))}
                >
                  {t("dock.open")}
                </Button>
              )}
              <Button
                variant="primary"
                disabled={busy}
                testId="aut-approve"
                onClick={() =>
                  void write("approve", "automation.approve", {
                    id: str(a.id),
                    approve: true,
                  })
                }
              >
                {t("aut.approve")}
              </Button>
              <Button
                variant="danger"
                disabled={busy}
                testId="aut-reject"
                onClick={() =>
                  void write("reject", "automation.approve", {
                    id: str(a.id),
                    approve: false,
                  })
                }
              >
                {t("aut.reject")}
              </Button>
            </div>
          </li>
        ))}
      </ul>
      <Muted>{t("aut.approvals.hint")}</Muted>
    </section>
  );

  const dryView = dry && (
    <section className="cv-org-box" data-testid="aut-dry-result">
      <p data-testid="aut-dry-line">
        {t("aut.dryRun.result", {
          scanned: num(dry.triggersScanned),
          matches: objects(dry.executions).length,
        })}
      </p>
      {objects(dry.executions).length === 0 && (
        <Muted>{t("aut.dryRun.none")}</Muted>
      )}
      <ul className="cv-org-rows">
        {objects(dry.executions)
          .slice(0, 50)
          .map((e, i) => (
            <li key={i} className="cv-org-inline">
              <span className="cv-muted">{at(str(e.at))}</span>
              <ToneChip tone={OUTCOME_TONE[str(e.outcome)]}>
                {t(`aut.outcome.${str(e.outcome)}`)}
              </ToneChip>
              <span>{t(`aut.actionKind.${str(e.actionKind)}`)}</span>
              <span>{label(e.label)}</span>
              <span className="cv-muted">{str(e.triggerKey)}</span>
            </li>
          ))}
      </ul>
      <Muted>{t("aut.dryRun.note")}</Muted>
    </section>
  );

  let detail;
  if (editing) {
    detail = (
      <RuleEditor
        key={editing.id ?? "new"}
        initial={editing}
        capabilities={props.capabilities}
        busy={busy}
        dryRun={dryView}
        onDryRun={(definition: RuleDefinition) =>
          void runner.run(
            "dry",
            () => client.call("automation.dryRun", { definition, hours: 168 }),
            (r) => setDry(isObject(r) ? r : null),
          )
        }
        onCancel={() => {
          setEditing(null);
          setDry(null);
        }}
        onSave={(d) =>
          void write(
            "save",
            "automation.rule.set",
            ruleParams(d.id, d.name, d.description, d.definition),
            (saved) => {
              setEditing(null);
              setDry(null);
              if (isObject(saved) && str(saved.id)) open(str(saved.id));
            },
          )
        }
      />
    );
  } else if (rule) {
    const def = toDefinition(rule.definition);
    const gated = gatedActions(def.actions);
    const status = str(rule.status);
    const id = str(rule.id);
    detail = (
      <article className="cv-org-detail" data-testid="aut-detail">
        <header className="cv-ops-header">
          <div className="cv-ops-title">
            <h2 data-testid="aut-rule-name">{str(rule.name)}</h2>
            <ToneChip tone={STATUS_TONE[status]} testId="aut-status">
              {t(`aut.status.${status}`)}
            </ToneChip>
          </div>
          <p className="cv-muted">
            v{num(rule.revision)} ·{" "}
            {t("aut.owner", { name: props.nameOf(str(rule.ownerId)) })} ·{" "}
            {t("aut.executions", { count: num(rule.executions) })}
            {str(rule.packId) &&
              ` · ${t("aut.fromPack", { id: str(rule.packId) })}`}
          </p>
          {str(rule.description) && <p>{str(rule.description)}</p>}
          {str(rule.pausedReason) && (
            <p className="cv-org-amber">
              {t("aut.pausedReason", { reason: str(rule.pausedReason) })}
            </p>
          )}
          <div className="cv-ops-moves">
            <Button
              testId="aut-edit"
              onClick={() => {
                setDry(null);
                setEditing({
                  id,
                  name: str(rule.name),
                  description: str(rule.description),
                  definition: def,
                });
              }}
            >
              {t("common.edit")}
            </Button>
            {status !== "enabled" ? (
              <Button
                variant="primary"
                disabled={busy}
                testId="aut-enable"
                onClick={() =>
                  void write("status", "automation.rule.setStatus", {
                    id,
                    status: "enabled",
                  })
                }
              >
                {t("aut.enable")}
              </Button>
            ) : (
              <Button
                disabled={busy}
                testId="aut-disable"
                onClick={() =>
                  void write("status", "automation.rule.setStatus", {
                    id,
                    status: "disabled",
                  })
                }
              >
                {t("aut.disable")}
              </Button>
            )}
            <Button
              disabled={busy}
              testId="aut-log"
              onClick={() =>
                void runner.run(
                  "log",
                  () =>
                    client.call("automation.executions", { id, limit: 100 }),
                  (r) => setLog(objects(r)),
                )
              }
            >
              {t("aut.log")}
            </Button>
            <Button
              disabled={busy}
              testId="aut-versions"
              onClick={() =>
                void runner.run(
                  "versions",
                  () => client.call("automation.rule.revisions", { id }),
                  (r) =>
                    setVersions(
                      objects(r).sort(
                        (a, b) => num(b.revision) - num(a.revision),
                      ),
                    ),
                )
              }
            >
              {t("aut.revisions")}
            </Button>
            <Button
              variant="danger"
              disabled={busy}
              onClick={() =>
                void write("remove", "automation.rule.remove", { id }, () =>
                  setSelected(null),
                )
              }
            >
              {t("common.delete")}
            </Button>
          </div>
        </header>
        <section className="cv-org-box" data-testid="aut-definition">
          <h3>{t("aut.definition")}</h3>
          <p>{t("aut.when", { trigger: triggerLabel(def.trigger) })}</p>
          {def.conditions.map((c, i) => (
            <p key={i} className="cv-muted">
              · {c.field} {t(`aut.op.${c.op}`)} “{c.value}”
            </p>
          ))}
          <ol className="cv-org-rows">
            {def.actions.map((a, i) => (
              <li
                key={i}
                className="cv-org-inline"
                data-testid="aut-def-action"
              >
                <span>{i + 1}.</span>
                <ToneChip tone={gated[i] ? "amber" : "muted"}>
                  {t(`aut.actionKind.${a.kind}`)}
                </ToneChip>
                {a.text && <span>{a.text}</span>}
                {a.detail && <span className="cv-muted">({a.detail})</span>}
                {a.target && <span className="cv-muted">→ {a.target}</span>}
                {a.targets.length > 0 && (
                  <span className="cv-muted">→ {a.targets.length}</span>
                )}
                {a.delayMinutes > 0 && (
                  <span className="cv-muted">
                    {t("aut.delay", { minutes: a.delayMinutes })}
                  </span>
                )}
                {gated[i] && (
                  <span className="cv-org-amber">{t("aut.gated")}</span>
                )}
              </li>
            ))}
          </ol>
          <Muted>
            {t("aut.bounds", {
              quota: def.quotaPerHour,
              retries: def.maxRetries,
            })}
          </Muted>
        </section>
        {log && (
          <section className="cv-org-box" data-testid="aut-log-list">
            <h3>{t("aut.log")}</h3>
            {log.length === 0 && <Muted>{t("aut.log.none")}</Muted>}
            <ul className="cv-org-rows">
              {log.map((e) => (
                <li key={str(e.id)} data-testid="aut-execution">
                  <div className="cv-org-inline">
                    <span className="cv-muted">{at(str(e.at))}</span>
                    <ToneChip tone={OUTCOME_TONE[str(e.outcome)]}>
                      {t(`aut.outcome.${str(e.outcome)}`)}
                    </ToneChip>
                    <span>{t(`aut.actionKind.${str(e.actionKind)}`)}</span>
                    <span>{label(e.label)}</span>
                  </div>
                  <p className="cv-muted">
                    {triggerLabel(str(e.trigger))} · {str(e.triggerKey)} · v
                    {num(e.ruleRevision)}
                    {num(e.attempts) > 1 &&
                      ` · ${t("aut.attempts", { count: num(e.attempts) })}`}
                  </p>
                  {str(e.failure) && (
                    <p className="cv-org-red">{str(e.failure)}</p>
                  )}
                  {str(e.decidedBy) && (
                    <p className="cv-muted">
                      {t("aut.decided", { by: props.nameOf(str(e.decidedBy)) })}
                    </p>
                  )}
                </li>
              ))}
            </ul>
          </section>
        )}
        {versions && (
          <section className="cv-org-box" data-testid="aut-versions-list">
            <h3>{t("aut.revisions")}</h3>
            <ul className="cv-org-rows">
              {versions.map((v) => (
                <li key={num(v.revision)} className="cv-org-inline">
                  <strong>v{num(v.revision)}</strong>
                  <ToneChip tone={STATUS_TONE[str(v.status)]}>
                    {t(`aut.status.${str(v.status)}`)}
                  </ToneChip>
                  <span className="cv-muted">
                    {at(str(v.at))} · {props.nameOf(str(v.by))} · {str(v.name)}
                  </span>
                  {num(v.revision) !== num(rule.revision) && (
                    <Button
                      variant="ghost"
                      disabled={busy}
                      onClick={() =>
                        void write(
                          "rollback",
                          "automation.rule.rollback",
                          { id, revision: num(v.revision) },
                          () => setVersions(null),
                        )
                      }
                    >
                      {t("aut.rollback")}
                    </Button>
                  )}
                </li>
              ))}
            </ul>
          </section>
        )}
      </article>
    );
  } else if (client.loaded) {
    detail = (
      <Muted>
        {t(rules.length > 0 ? "aut.selectPrompt" : "aut.empty.hint")}
      </Muted>
    );
  }

  return (
    <div className="cv-ops cv-org" data-testid="aut-page">
      {list}
      <section className="cv-ops-main">
        <ErrorText testId="aut-error">
          {runner.error ?? client.loadError}
        </ErrorText>
        {approvalsBox}
        {detail}
      </section>
    </div>
  );
}
