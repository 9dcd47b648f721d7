import { useEffect, useState } from "react";
import { opsErrorSentence } from "../../base/ops/rules";
import type { ActionsClient, OfferedAction } from "../../base/server/clients";
import { useI18n } from "../context";
import { Button, ErrorText, Muted } from "../kit/basics";

const GROUPS = ["primary", "secondary", "escalation"] as const;

type Label = { key?: unknown; args?: unknown };
const labelOf = (
  v: unknown,
): { key: string; args: Record<string, unknown> } => {
  const l = (typeof v === "object" && v !== null ? v : {}) as Label;
  return {
    key: typeof l.key === "string" ? l.key : "",
    args:
      typeof l.args === "object" && l.args !== null
        ? (l.args as Record<string, unknown>)
        : {},
  };
};

/** The server's next actions for an operation; consequential ones ask once first. */
export function ActionDeck({
  actions,
  operationId,
  online,
  compact = false,
}: {
  actions: ActionsClient;
  operationId: string;
  online: boolean;
  compact?: boolean;
}) {
  const { t } = useI18n();
  const [armed, setArmed] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!online) return;
    actions.target = { operationId };
    setArmed(null);
    void actions.load();
  }, [actions, operationId, online]);

  if (!online) return <Muted>{t("common.offline")}</Muted>;

  const list = actions.data.actions.filter(
    (a) => !a.operationId || a.operationId === operationId,
  );
  const shown = GROUPS.filter((g) => !(compact && g === "secondary"));
  const inGroup = (g: string) =>
    list.filter((a) => (a.group ?? "primary") === g);
  const visible = shown.flatMap((g) => inGroup(g));
  const anyConsequential = visible.some((a) => a.consequential === true);

  const label = (a: OfferedAction) => {
    const l = labelOf(a.label);
    const meta = (a.meta ?? {}) as { kind?: unknown };
    const kind =
      typeof meta.kind === "string" && meta.kind
        ? t(`ops.requests.kind.${meta.kind}`).toLowerCase()
        : "support";
    return t(l.key, { ...l.args, kind });
  };
  const detail = (a: OfferedAction) => {
    const d = a.detail ? labelOf(a.detail) : null;
    return d && d.key ? t(d.key, d.args) : undefined;
  };

  const perform = (a: OfferedAction) => {
    setError(null);
    setArmed(null);
    actions.press(a).catch((e: unknown) => setError(opsErrorSentence(e, t)));
  };

  return (
    <section
      className="cv-deck"
      aria-label={t("actions.deck.title")}
      data-testid="action-deck"
      data-action-deck={visible.length}
      data-action-seq={actions.data.opsSeq}
    >
      {!compact && <h3>{t("actions.deck.title")}</h3>}
      {actions.loadError && <ErrorText>{actions.loadError}</ErrorText>}
      <ErrorText testId="action-deck-error">{error}</ErrorText>
      {actions.loaded && visible.length === 0 && (
        <Muted>{t("actions.deck.none")}</Muted>
      )}
      {shown.map((g) => {
        const group = inGroup(g);
        if (group.length === 0) return null;
        return (
          <div key={g} className="cv-deck-group">
            {!compact && <h4>{t(`actions.group.${g}`)}</h4>}
            <div className="cv-deck-buttons">
              {group.map((a) => {
                const text = label(a);
                const isArmed = armed === a.id;
                return (
                  <span key={a.id} className="cv-deck-action">
                    <Button
                      variant={
                        a.consequential
                          ? "danger"
                          : g === "primary"
                            ? "primary"
                            : "secondary"
                      }
                      title={detail(a)}
                      disabled={actions.pending === a.id}
                      data-action-id={a.id}
                      testId="deck-action"
                      onClick={() =>
                        a.consequential && !isArmed
                          ? setArmed(a.id)
                          : perform(a)
                      }
                    >
                      {isArmed ? t("actions.confirm", { label: text }) : text}
                    </Button>
                    {isArmed && (
                      <Button onClick={() => setArmed(null)}>
                        {t("common.cancel")}
                      </Button>
                    )}
                  </span>
                );
              })}
            </div>
          </div>
        );
      })}
      {!compact && actions.loaded && (
        <p className="cv-muted cv-deck-footer">
          {t("actions.deck.freshness", { seq: actions.data.opsSeq })}
          {anyConsequential ? ` · ${t("actions.deck.confirmNote")}` : ""}
        </p>
      )}
    </section>
  );
}
