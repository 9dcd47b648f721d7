import { useState } from "react";
import type { DockAction } from "../../base/dock/model";
import {
  type ArchetypePreview,
  type OnboardingState,
  type StepMeta,
  ARCHETYPES,
  MEMBER_STEPS,
  ORG_STEPS,
  percent,
  stepOf,
} from "../../base/onboarding/model";
import { opsErrorSentence } from "../../base/ops/rules";
import { useI18n } from "../context";
import { Button, ErrorText, Muted } from "../kit/basics";

export type SetupScope = "me" | "org";

export interface SetupViewProps {
  state: OnboardingState;
  loaded: boolean;
  loadError: string | null;
  online: boolean;
  canManage: boolean;
  onRefresh(): void;
  onMark(scope: SetupScope, step: string, status: string): Promise<unknown>;
  onPreview(archetype: string): Promise<ArchetypePreview | null>;
  onApply(archetype: string): Promise<unknown>;
  onNavigate(section: string): void;
  onAction(action: DockAction): void;
}

const BADGE: Record<string, string> = {
  done: "cv-text-success",
  skipped: "cv-text-warning",
  pending: "cv-muted",
};

/** Setup of the member and of the organisation, step by step. */
export function SetupView(p: SetupViewProps) {
  const { t, fmt } = useI18n();
  const s = p.state;
  const [busy, setBusy] = useState<ReadonlySet<string>>(new Set());
  const [error, setError] = useState<string | null>(null);
  const [choice, setChoice] = useState<string | null>(null);
  const [preview, setPreview] = useState<ArchetypePreview | null>(null);
  const chosen = choice ?? (s.org.archetype || "fleet");

  if (!p.online)
    return (
      <div className="cv-setup" data-testid="setup">
        <Muted>{t("common.offline")}</Muted>
      </div>
    );

  /** Each write marks its own button busy; its failure is shown as a sentence. */
  const run = (key: string, call: () => Promise<unknown>) => {
    setBusy((b) => new Set(b).add(key));
    setError(null);
    return call()
      .catch((e: unknown) => {
        setError(opsErrorSentence(e, t));
        throw e;
      })
      .finally(() =>
        setBusy((b) => {
          const next = new Set(b);
          next.delete(key);
          return next;
        }),
      );
  };

  const row = (scope: SetupScope, meta: StepMeta) => {
    const step = stepOf(scope === "org" ? s.org.steps : s.me.steps, meta.id);
    const key = `onb.${scope}.${meta.id}`;
    const busyKey = `${scope}:${meta.id}`;
    const mark = (status: string) =>
      void run(busyKey, () => p.onMark(scope, meta.id, status)).catch(() => {});
    const target = meta.target;
    const follow = () => {
      if (target.kind === "section") p.onNavigate(target.section);
      else if (target.kind === "host") p.onNavigate("status");
      else if (target.kind === "operation")
        p.onAction({
          type: "openOperation",
          operationId: scope === "org" ? s.facts.rehearsalOperationId : "",
          tab: target.tab,
        });
    };
    const showArchetype =
      target.kind === "archetype" && step.status !== "done" && p.canManage;
    return (
      <li
        key={meta.id}
        className="cv-setup-step"
        data-testid="setup-step"
        data-step={meta.id}
        data-status={step.status}
      >
        <div className="cv-setup-step-head">
          <strong>{t(`${key}.title`)}</strong>
          <span
            className={`cv-chip ${BADGE[step.status] ?? "cv-muted"}`}
            title={t(`onb.source.${step.source}`)}
          >
            {t(`onb.status.${step.status}`)}
          </span>
        </div>
        <p className="cv-muted">{t(`${key}.hint`)}</p>
        {meta.id === "connectivity" && scope === "org" && (
          <p
            className={
              s.facts.voiceConfigured ? "cv-text-success" : "cv-text-warning"
            }
          >
            {t(
              s.facts.voiceConfigured
                ? "onb.org.connectivity.ok"
                : "onb.org.connectivity.remedy",
            )}
          </p>
        )}
        {step.status === "skipped" && (
          <p className="cv-text-warning" data-testid="setup-skip-consequence">
            {t(`${key}.skipConsequence`)}
            {step.note ? ` — ${step.note}` : ""}
          </p>
        )}
        {step.status !== "done" && (
          <div className="cv-setup-actions">
            {target.kind !== "archetype" && target.kind !== "none" && (
              <Button onClick={follow} testId="setup-step-action">
                {t(`${key}.action`)}
              </Button>
            )}
            {meta.manual && (
              <Button
                disabled={busy.has(busyKey)}
                onClick={() => mark("done")}
                testId="setup-mark-done"
              >
                {t("onb.markDone")}
              </Button>
            )}
            {meta.skip && step.status === "pending" && (
              <Button
                variant="ghost"
                title={t(`${key}.skipConsequence`)}
                disabled={busy.has(busyKey)}
                onClick={() => mark("skipped")}
                testId="setup-skip"
              >
                {t("onb.skip")}
              </Button>
            )}
            {step.status === "skipped" && (
              <Button
                disabled={busy.has(busyKey)}
                onClick={() => mark("pending")}
                testId="setup-reopen"
              >
                {t("onb.unskip")}
              </Button>
            )}
          </div>
        )}
        {showArchetype && (
          <div className="cv-setup-archetype" data-testid="setup-archetype">
            <fieldset className="cv-setup-choices">
              <legend className="cv-visually-hidden">
                {t(`${key}.title`)}
              </legend>
              {ARCHETYPES.map((a) => (
                <label key={a} className="cv-option">
                  <input
                    type="radio"
                    name="onb-archetype"
                    value={a}
                    checked={chosen === a}
                    data-testid={`setup-archetype-${a}`}
                    onChange={() => {
                      setChoice(a);
                      setPreview(null);
                    }}
                  />{" "}
                  {t(`onb.archetype.${a}`)}
                </label>
              ))}
            </fieldset>
            <div className="cv-setup-actions">
              <Button
                disabled={busy.has("preview")}
                testId="setup-preview"
                onClick={() =>
                  void run("preview", () => p.onPreview(chosen))
                    .then((answer) =>
                      setPreview(answer as ArchetypePreview | null),
                    )
                    .catch(() => {})
                }
              >
                {t("onb.preview")}
              </Button>
              <Button
                variant="primary"
                disabled={busy.has("apply") || preview?.archetype !== chosen}
                testId="setup-apply"
                onClick={() =>
                  void run("apply", () => p.onApply(chosen))
                    .then(() => setPreview(null))
                    .catch(() => {})
                }
              >
                {t("onb.apply")}
              </Button>
            </div>
            {preview?.archetype === chosen && (
              <div
                className="cv-setup-preview"
                data-testid="setup-preview-body"
              >
                <p>{t("onb.preview.intro", { name: preview.title })}</p>
                <ul>
                  <li>
                    {t("onb.preview.qualifications", {
                      names: preview.qualifications.join(", ") || "—",
                    })}
                    {preview.existingQualifications.length > 0 &&
                      ` · ${t("onb.preview.reused", {
                        names: preview.existingQualifications
                          .map(String)
                          .join(", "),
                      })}`}
                  </li>
                  <li>
                    {t("onb.preview.units", {
                      names: preview.units.join(", ") || "—",
                    })}
                  </li>
                  <li>
                    {t("onb.preview.comms", {
                      names: preview.comms.join(", ") || "—",
                    })}
                  </li>
                  <li>
                    {t("onb.preview.rehearsal", {
                      name: preview.rehearsalName,
                    })}
                  </li>
                </ul>
                <p className="cv-muted">{t("onb.preview.editable")}</p>
              </div>
            )}
          </div>
        )}
      </li>
    );
  };

  const progress = (done: number, total: number) => {
    const pct = percent(done, total);
    return (
      <div className="cv-setup-progress">
        <p>{t("onb.progress", { done, total, pct })}</p>
        <div
          className="cv-setup-bar"
          role="progressbar"
          aria-valuenow={pct}
          aria-valuemin={0}
          aria-valuemax={100}
          aria-label={t("onb.progress", { done, total, pct })}
        >
          <span style={{ width: `${pct}%` }} />
        </div>
      </div>
    );
  };

  return (
    <div className="cv-setup" data-testid="setup">
      <header className="cv-dock-head">
        <h2 className="cv-dock-title">{t("onb.title")}</h2>
        <Button onClick={p.onRefresh} testId="setup-refresh">
          {t("dock.refresh")}
        </Button>
      </header>
      <ErrorText testId="setup-error">{error ?? p.loadError}</ErrorText>
      {!p.loaded ? (
        <Muted>{t("common.loading")}</Muted>
      ) : (
        <>
          <section
            className="cv-dock-card"
            data-testid="setup-me"
            aria-labelledby="onb-me-h"
          >
            <h3 id="onb-me-h">{t("onb.me.title")}</h3>
            {progress(s.meDone, s.meTotal)}
            <ul className="cv-setup-steps">
              {MEMBER_STEPS.map((m) => row("me", m))}
            </ul>
          </section>
          {p.canManage && (
            <section
              className="cv-dock-card"
              data-testid="setup-org"
              aria-labelledby="onb-org-h"
            >
              <h3 id="onb-org-h">{t("onb.org.title")}</h3>
              {progress(s.orgDone, s.orgTotal)}
              <p className="cv-muted">
                {t("onb.org.facts", {
                  members: s.facts.members,
                  archetype: s.org.archetype
                    ? t(`onb.archetype.${s.org.archetype}`)
                    : t("common.none"),
                })}
              </p>
              <ul className="cv-setup-steps">
                {ORG_STEPS.map((m) => row("org", m))}
              </ul>
            </section>
          )}
          <footer className="cv-muted cv-dock-footer">
            {t("onb.computed", {
              at: s.computedAt ? fmt.dateTime(s.computedAt) : "—",
            })}
          </footer>
        </>
      )}
    </div>
  );
}
