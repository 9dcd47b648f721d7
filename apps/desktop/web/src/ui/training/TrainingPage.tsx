import { useEffect, useState } from "react";
import { useEffectOn } from "../kit/effectOn";
import type { OpsClient } from "../../base/ops/client";
import { opsErrorSentence } from "../../base/ops/rules";
import type { TrainingClient } from "../../base/server/clients";
import { isObject } from "../../base/server/domain";
import {
  type Enrollment,
  type Track,
  type TrackDraft,
  canSendEvidence,
  completionOf,
  isEnrolled,
  mayMark,
  newTrackDraft,
  progress,
  toState,
  trackDraftOf,
  trackParams,
  withQualificationNames,
} from "../../base/training/model";
import { useI18n } from "../context";
import { Button, ErrorText, Muted } from "../kit/basics";
import { type Tone, ToneChip, useRedraw, useRunner } from "../org/common";
import { TrackForm } from "./TrackForm";
import {
  Matrix,
  type Member,
  Qualifications,
  Succession,
} from "./TrainingExtras";

export interface TrainingPageProps {
  client: TrainingClient;
  ops: OpsClient;
  subscribe(listener: () => void): () => void;
  online: boolean;
  selfId: string;
  isManager: boolean;
  nameOf(accountId: string): string;
  members(): Member[];
  loadMembers(): void;
  resolveUsers(ids: string[]): void;
  focus?: { trackId: string; nonce: number } | null;
  onOpenDebrief(operationId: string): void;
}

export const ENROLLMENT_TONE: Record<string, Tone> = {
  enrolled: "cyan",
  in_progress: "amber",
  completed: "green",
  withdrawn: "faint",
};
export const COMPLETION_TONE: Record<string, Tone> = {
  pending: "muted",
  done: "amber",
  endorsed: "green",
  rejected: "red",
};

const str = (v: unknown) => (typeof v === "string" ? v : "");

export function TrainingPage(props: TrainingPageProps) {
  const { client, ops, online, selfId, isManager } = props;
  const { t, fmt } = useI18n();
  useRedraw(props.subscribe);

  const quals = ops.data.qualifications.map((q) => ({
    id: str(q.id),
    name: str(q.name),
    category: str(q.category),
  }));
  const qualName = (id: string): string | null =>
    quals.find((q) => q.id === id)?.name ?? null;
  const qualLabel = (id: string) => qualName(id) ?? id;
  const runner = useRunner((e) =>
    withQualificationNames(opsErrorSentence(e, t), qualName),
  );

  const [selected, setSelected] = useState<string | null>(null);
  const [draft, setDraft] = useState<TrackDraft | null>(null);
  const [evidence, setEvidence] = useState<Record<string, string>>({});
  const [reviewing, setReviewing] = useState<string | null>(null);
  const [note, setNote] = useState("");

  useEffect(() => {
    if (online && !client.loaded) void client.load();
  }, [online, client]);
  useEffectOn([props.focus?.nonce], () => {
    if (props.focus?.trackId) {
      setSelected(props.focus.trackId);
      setDraft(null);
    }
  });

  const state = toState(client.data.state);
  // Everyone the section names is resolved once it has the state.
  const named = [
    ...state.enrollments.map((e) => e.accountId),
    ...state.endorsementQueue.map((q) => q.accountId),
    ...state.succession.flatMap((p) => [p.primaryId, ...p.backupIds]),
    ...state.recommendations.flatMap((r) => [r.assigneeId, r.authorId]),
  ].filter(Boolean);
  const namedKey = named.join(",");
  useEffectOn([online, namedKey], () => {
    if (online) props.resolveUsers(named);
  });
  useEffectOn([online, isManager], () => {
    if (online && isManager && props.members().length === 0)
      props.loadMembers();
  });

  if (!online) return <Muted>{t("common.offline")}</Muted>;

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

  const track = state.tracks.find((tr) => tr.id === selected) ?? null;
  const mine = (trackId: string): Enrollment | null =>
    state.enrollments.find(
      (e) => e.trackId === trackId && e.accountId === selfId,
    ) ?? null;

  const list = (
    <nav className="cv-ops-list cv-org-list" aria-label={t("trn.title")}>
      <div className="cv-ops-list-head">
        <h2>{t("trn.title")}</h2>
        {isManager && (
          <Button
            variant="primary"
            testId="trn-new"
            onClick={() => setDraft(newTrackDraft())}
          >
            {"+ "}
            {t("trn.new")}
          </Button>
        )}
      </div>
      {client.data.reminders.length > 0 && (
        <div className="cv-org-box cv-org-warn" data-testid="trn-reminders">
          {client.data.reminders.map((r) => (
            <p key={str(r.id)} className="cv-text-warning">
              {t("trn.reminder", {
                qualification:
                  str(r.qualificationName) || qualLabel(str(r.qualificationId)),
                at: str(r.expiresAt) ? fmt.dateTime(str(r.expiresAt)) : "—",
              })}
            </p>
          ))}
        </div>
      )}
      {!client.loaded && client.loadError === null && (
        <Muted>{t("common.loading")}</Muted>
      )}
      <ErrorText testId="trn-load-error">{client.loadError}</ErrorText>
      <ul>
        {state.tracks.map((tr) => {
          const e = mine(tr.id);
          const p = progress(tr, e);
          return (
            <li key={tr.id}>
              <button
                type="button"
                className="cv-ops-entry"
                aria-current={tr.id === selected ? "true" : undefined}
                data-testid="trn-entry"
                onClick={() => {
                  setSelected(tr.id);
                  setDraft(null);
                }}
              >
                <span className="cv-ops-entry-name">
                  {tr.name}{" "}
                  {tr.status === "archived" && (
                    <ToneChip tone="faint">{t("trn.status.archived")}</ToneChip>
                  )}
                </span>
                <span className="cv-muted cv-ops-entry-meta">
                  {tr.awardsQualificationId
                    ? t("trn.awards", {
                        qualification: qualLabel(tr.awardsQualificationId),
                      })
                    : t("trn.awards.none")}
                </span>
                {e && (
                  <span className="cv-muted cv-ops-entry-meta">
                    {t(`trn.enrollment.${e.status}`)} · {p.endorsed}/{p.total}
                  </span>
                )}
              </button>
            </li>
          );
        })}
      </ul>
      {state.recommendations.length > 0 && (
        <section aria-label={t("trn.recommendations")}>
          <h3 className="cv-org-subhead">{t("trn.recommendations")}</h3>
          <ul className="cv-org-rows">
            {state.recommendations.map((r) => (
              <li key={r.annotationId} className="cv-org-box">
                <strong>{r.title}</strong>
                <p className="cv-muted">
                  {t("trn.recommendation.meta", {
                    assignee: props.nameOf(r.assigneeId),
                    by: props.nameOf(r.authorId),
                  })}
                </p>
                <div className="cv-org-actions">
                  {state.tracks.some((tr) => tr.id === r.trackId) && (
                    <Button
                      variant="ghost"
                      onClick={() => setSelected(r.trackId)}
                    >
                      {t("trn.recommendation.open")}
                    </Button>
                  )}
                  {r.operationId && (
                    <Button
                      variant="ghost"
                      onClick={() => props.onOpenDebrief(r.operationId)}
                    >
                      {t("trn.recommendation.debrief")}
                    </Button>
                  )}
                </div>
              </li>
            ))}
          </ul>
        </section>
      )}
    </nav>
  );

  let detail;
  if (draft) {
    detail = (
      <TrackForm
        draft={draft}
        quals={quals}
        busy={runner.busy !== null}
        onChange={setDraft}
        onCancel={() => setDraft(null)}
        onSave={() =>
          void runner.run(
            "track",
            async () => {
              const r = await client.call(
                "training.track.set",
                trackParams(draft),
              );
              void client.load();
              return r;
            },
            (saved) => {
              setDraft(null);
              if (isObject(saved) && str(saved.id)) setSelected(str(saved.id));
            },
          )
        }
      />
    );
  } else if (track) {
    detail = (
      <TrackDetail
        track={track}
        props={props}
        mine={mine(track.id)}
        enrollments={state.enrollments.filter((e) => e.trackId === track.id)}
        queue={state.endorsementQueue.filter((q) => q.trackId === track.id)}
        qualLabel={qualLabel}
        busy={runner.busy}
        evidence={evidence}
        setEvidence={(stepId, text) =>
          setEvidence({ ...evidence, [stepId]: text })
        }
        reviewing={reviewing}
        setReviewing={setReviewing}
        note={note}
        setNote={setNote}
        onEdit={() => setDraft(trackDraftOf(track))}
        write={write}
      />
    );
  } else {
    detail = client.loaded ? (
      <Muted>
        {t(
          state.tracks.length > 0
            ? "trn.selectPrompt"
            : isManager
              ? "trn.empty.manager"
              : "trn.empty",
        )}
      </Muted>
    ) : null;
  }

  return (
    <div className="cv-ops cv-org" data-testid="trn-page">
      {list}
      <section className="cv-ops-main">
        <ErrorText testId="trn-error">{runner.error}</ErrorText>
        {detail}
        <Matrix client={client} runner={runner} nameOf={props.nameOf} />
        {isManager && (
          <Qualifications
            ops={ops}
            runner={runner}
            quals={quals}
            members={props.members()}
            nameOf={props.nameOf}
          />
        )}
        {(isManager || state.succession.length > 0) && (
          <Succession
            plans={state.succession}
            isManager={isManager}
            members={props.members()}
            nameOf={props.nameOf}
            qualLabel={qualLabel}
            busy={runner.busy !== null}
            write={write}
          />
        )}
        <p className="cv-muted cv-org-footer">
          {t("trn.footer", { window: 30 })}
          {state.computedAt && ` · ${fmt.relative(state.computedAt)}`}
        </p>
      </section>
    </div>
  );
}

function TrackDetail({
  track,
  props,
  mine,
  enrollments,
  queue,
  qualLabel,
  busy,
  evidence,
  setEvidence,
  reviewing,
  setReviewing,
  note,
  setNote,
  onEdit,
  write,
}: {
  track: Track;
  props: TrainingPageProps;
  mine: Enrollment | null;
  enrollments: Enrollment[];
  queue: {
    accountId: string;
    stepId: string;
    markedAt: string;
    evidence: string;
  }[];
  qualLabel(id: string): string;
  busy: string | null;
  evidence: Record<string, string>;
  setEvidence(stepId: string, text: string): void;
  reviewing: string | null;
  setReviewing(key: string | null): void;
  note: string;
  setNote(text: string): void;
  onEdit(): void;
  write(
    name: string,
    method: string,
    params: unknown,
    then?: (r: unknown) => void,
  ): Promise<void>;
}) {
  const { t, fmt } = useI18n();
  const { isManager, selfId } = props;
  const enrolled = isEnrolled(mine);
  const p = progress(track, mine);
  const others = enrollments.filter((e) => e.accountId !== selfId);
  const line = [
    track.awardsQualificationId
      ? t("trn.awards", {
          qualification: qualLabel(track.awardsQualificationId),
        })
      : t("trn.awards.none"),
    track.validityDays > 0 && t("trn.validity", { days: track.validityDays }),
    track.prerequisiteIds.length > 0 &&
      t("trn.prereqs", {
        list: track.prerequisiteIds.map(qualLabel).join(", "),
      }),
    track.evaluatorQualificationId
      ? t("trn.evaluators", {
          qualification: qualLabel(track.evaluatorQualificationId),
        })
      : t("trn.evaluators.authority"),
  ].filter(Boolean);
  return (
    <article className="cv-org-detail" data-testid="trn-detail">
      <header className="cv-ops-header">
        <div className="cv-ops-title">
          <h2 data-testid="trn-name">{track.name}</h2>
          <ToneChip tone={track.status === "active" ? "green" : "faint"}>
            {t(`trn.status.${track.status}`)}
          </ToneChip>
          {isManager && (
            <>
              <Button testId="trn-edit" onClick={onEdit}>
                {t("common.edit")}
              </Button>
              <Button
                disabled={busy !== null}
                onClick={() =>
                  void write("status", "training.track.setStatus", {
                    id: track.id,
                    status: track.status === "active" ? "archived" : "active",
                  })
                }
              >
                {t(track.status === "active" ? "trn.archive" : "trn.unarchive")}
              </Button>
            </>
          )}
        </div>
        {track.description && <p>{track.description}</p>}
        <p className="cv-muted">{line.join(" · ")}</p>
      </header>
      <section
        className="cv-org-box"
        aria-label={t("trn.me")}
        data-testid="trn-me"
      >
        <h3>{t("trn.me")}</h3>
        {enrolled && <p data-testid="trn-progress">{t("trn.progress", p)}</p>}
        {!enrolled ? (
          <div className="cv-org-actions">
            <Muted>{t("trn.me.notEnrolled")}</Muted>
            {track.status === "active" && (
              <Button
                variant="primary"
                disabled={busy !== null}
                testId="trn-enroll"
                onClick={() =>
                  void write("enroll", "training.enroll", { trackId: track.id })
                }
              >
                {t("trn.enroll")}
              </Button>
            )}
          </div>
        ) : (
          <div className="cv-org-actions">
            <ToneChip
              tone={ENROLLMENT_TONE[mine!.status]}
              testId="trn-enrollment"
            >
              {t(`trn.enrollment.${mine!.status}`)}
            </ToneChip>
            {mine!.awardedAt && (
              <span className="cv-text-success">
                {t("trn.awarded", {
                  qualification: qualLabel(track.awardsQualificationId),
                  at: fmt.dateTime(mine!.awardedAt),
                })}
              </span>
            )}
            {mine!.status !== "completed" && (
              <Button
                variant="ghost"
                disabled={busy !== null}
                onClick={() =>
                  void write("withdraw", "training.withdraw", {
                    trackId: track.id,
                  })
                }
              >
                {t("trn.withdraw")}
              </Button>
            )}
          </div>
        )}
        <h4>{t("trn.steps")}</h4>
        <ol className="cv-org-rows">
          {track.steps.map((step) => {
            const c = completionOf(mine, step.id);
            const status = c?.status ?? "pending";
            const text = evidence[step.id] ?? "";
            return (
              <li
                key={step.id}
                className="cv-org-step-row"
                data-testid="trn-step"
              >
                <div className="cv-org-inline">
                  <span
                    className="cv-org-dot"
                    data-tone={COMPLETION_TONE[status]}
                    aria-hidden="true"
                  />
                  <strong>{step.title}</strong>
                  <span className="cv-chip">
                    {t(`trn.step.kind.${step.kind}`)}
                  </span>
                  <ToneChip
                    tone={COMPLETION_TONE[status]}
                    testId="trn-step-status"
                  >
                    {t(`trn.completion.${status}`)}
                  </ToneChip>
                </div>
                {step.description && (
                  <p className="cv-muted">{step.description}</p>
                )}
                {c?.note && (
                  <p className={status === "rejected" ? "cv-org-red" : ""}>
                    {t("trn.evaluatorNote", {
                      by: props.nameOf(c.endorsedBy),
                      note: c.note,
                    })}
                  </p>
                )}
                {c?.evidence && (
                  <p className="cv-muted">
                    {t("trn.evidence.shown", { evidence: c.evidence })}
                  </p>
                )}
                {enrolled && mayMark(mine, c) && (
                  <div className="cv-org-row">
                    <input
                      className="gu-input"
                      aria-label={t("trn.evidence")}
                      maxLength={4000}
                      placeholder={t(
                        step.evidenceRequired
                          ? "trn.evidence.required"
                          : "trn.evidence.optional",
                      )}
                      value={text}
                      onChange={(e) => setEvidence(step.id, e.target.value)}
                      data-testid="trn-evidence"
                    />
                    <Button
                      disabled={busy !== null || !canSendEvidence(step, text)}
                      testId="trn-mark"
                      onClick={() =>
                        void write(
                          `mark-${step.id}`,
                          "training.step.mark",
                          {
                            trackId: track.id,
                            stepId: step.id,
                            evidence: text.trim(),
                          },
                          () => setEvidence(step.id, ""),
                        )
                      }
                    >
                      {t("trn.markDone")}
                    </Button>
                  </div>
                )}
              </li>
            );
          })}
        </ol>
        <p className="cv-muted">{t("trn.me.hint")}</p>
      </section>
      {queue.length > 0 && (
        <section className="cv-org-box" data-testid="trn-queue">
          <h3>{t("trn.queue")}</h3>
          <ul className="cv-org-rows">
            {queue.map((q) => {
              const key = `${q.accountId}/${q.stepId}`;
              const step = track.steps.find((s) => s.id === q.stepId);
              const decide = (approve: boolean) =>
                void write(
                  `endorse-${key}`,
                  "training.step.endorse",
                  {
                    trackId: track.id,
                    accountId: q.accountId,
                    stepId: q.stepId,
                    approve,
                    note: note.trim(),
                  },
                  () => {
                    setNote("");
                    setReviewing(null);
                  },
                );
              return (
                <li key={key} data-testid="trn-queue-entry">
                  <div className="cv-org-inline">
                    <strong>{props.nameOf(q.accountId)}</strong>
                    <span>{step?.title ?? q.stepId}</span>
                    <span className="cv-muted">
                      {track.name} ·{" "}
                      {q.markedAt ? fmt.dateTime(q.markedAt) : "—"}
                    </span>
                    <Button
                      variant="ghost"
                      expanded={reviewing === key}
                      testId="trn-review"
                      onClick={() =>
                        setReviewing(reviewing === key ? null : key)
                      }
                    >
                      {t("trn.review")}
                    </Button>
                  </div>
                  {q.evidence && (
                    <p className="cv-muted">
                      {t("trn.evidence.shown", { evidence: q.evidence })}
                    </p>
                  )}
                  {reviewing === key && (
                    <div className="cv-org-row">
                      <input
                        className="gu-input"
                        aria-label={t("trn.endorse.note")}
                        placeholder={t("trn.endorse.note")}
                        maxLength={4000}
                        value={note}
                        onChange={(e) => setNote(e.target.value)}
                      />
                      <Button
                        variant="primary"
                        disabled={busy !== null}
                        testId="trn-endorse"
                        onClick={() => decide(true)}
                      >
                        {t("trn.endorse")}
                      </Button>
                      <Button
                        variant="danger"
                        disabled={busy !== null}
                        testId="trn-reject"
                        onClick={() => decide(false)}
                      >
                        {t("trn.reject")}
                      </Button>
                    </div>
                  )}
                </li>
              );
            })}
          </ul>
        </section>
      )}
      {others.length > 0 && (
        <section className="cv-org-box">
          <h3>{t("trn.enrollments")}</h3>
          <ul className="cv-org-rows">
            {others.map((e) => {
              const pe = progress(track, e);
              return (
                <li key={e.accountId} className="cv-org-inline">
                  <span>{props.nameOf(e.accountId)}</span>
                  <ToneChip tone={ENROLLMENT_TONE[e.status]}>
                    {t(`trn.enrollment.${e.status}`)}
                  </ToneChip>
                  <span className="cv-muted">
                    {pe.endorsed}/{pe.total}
                    {pe.done > 0 &&
                      ` · ${t("trn.awaiting", { count: pe.done })}`}
                  </span>
                </li>
              );
            })}
          </ul>
        </section>
      )}
    </article>
  );
}
