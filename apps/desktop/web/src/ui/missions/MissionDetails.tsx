import { useEffect, useState } from "react";
import {
  FORM_LIMITS,
  type Mission,
  type MissionRights,
  countdown,
  isExpired,
  isOpenMission,
  missionStatusIcon,
  riskIcon,
} from "../../base/missions/board";
import { useI18n } from "../context";
import { Button, ErrorText, IconButton } from "../kit/basics";

/** The details drawer of one mission. */
export function MissionDetails({
  mission: m,
  rights,
  selfId,
  busy,
  error,
  now,
  operationName,
  nameOf,
  onClose,
  onJoin,
  onLeave,
  onStatus,
  onProgress,
  onEdit,
  onDelete,
  onOpenChannel,
}: {
  mission: Mission;
  rights: MissionRights;
  selfId: string;
  busy: boolean;
  error: string | null;
  now: number;
  operationName: string;
  nameOf(id: string): string;
  onClose(): void;
  onJoin(role: string): void;
  onLeave(): void;
  onStatus(status: string): void;
  onProgress(progress: number): void;
  onEdit(): void;
  onDelete(): void;
  onOpenChannel(id: string): void;
}) {
  const { t, fmt } = useI18n();
  const [role, setRole] = useState("");
  const [progress, setProgress] = useState(m.progress);
  const [confirmDelete, setConfirmDelete] = useState(false);
  useEffect(() => setProgress(m.progress), [m.id, m.progress]);
  useEffect(() => {
    const onKey = (e: KeyboardEvent) => e.key === "Escape" && onClose();
    window.addEventListener("keydown", onKey);
    return () => window.removeEventListener("keydown", onKey);
  }, [onClose]);

  const deadline = m.expiresAt
    ? `${fmt.dateTime(m.expiresAt)} (${
        isExpired(m.expiresAt, now)
          ? t("missions.row.expired")
          : (countdown(m.expiresAt, now) ?? "")
      })`
    : t("missions.row.noDeadline");
  const closed = !isOpenMission(m);

  return (
    <aside
      className="cv-mission-drawer"
      aria-label={m.title}
      data-testid="mission-drawer"
      data-mission-id={m.id}
    >
      <header className="cv-mission-drawer-head">
        <span data-mission-status={m.status}>
          <span aria-hidden="true">{missionStatusIcon(m.status)}</span>{" "}
          {t(`missions.status.${m.status}`)}
        </span>
        {m.kind && <span className="cv-muted">{m.kind}</span>}
        <IconButton
          label={t("common.close")}
          onClick={onClose}
          testId="mission-drawer-close"
        >
          ×
        </IconButton>
      </header>
      <h2 data-testid="mission-drawer-title">{m.title}</h2>
      {m.description && (
        <p className="cv-mission-description">{m.description}</p>
      )}
      <dl className="cv-mission-facts">
        <dt>{t("missions.form.system")}</dt>
        <dd>{m.system || "—"}</dd>
        <dt>{t("missions.row.location")}</dt>
        <dd>{m.location || "—"}</dd>
        <dt>{t("missions.row.risk")}</dt>
        <dd>
          <span aria-hidden="true">{riskIcon(m.risk)}</span>{" "}
          {t(`missions.risk.${m.risk || "unknown"}`)}
        </dd>
        <dt>{t("missions.row.reward")}</dt>
        <dd>{m.reward || "—"}</dd>
        <dt>{t("missions.form.expiresAt")}</dt>
        <dd>{deadline}</dd>
        {operationName && (
          <>
            <dt>{t("missions.drawer.operation")}</dt>
            <dd>{operationName}</dd>
          </>
        )}
      </dl>
      {m.status === "active" && (
        <div className="cv-mission-progress-block">
          <p>
            {t("missions.drawer.progress", { pct: fmt.percent(m.progress) })}
          </p>
          <progress max={100} value={m.progress} />
          {rights.setProgress && (
            <div className="cv-ops-inline-form">
              <input
                type="range"
                min={0}
                max={100}
                step={5}
                value={progress}
                aria-label={t("missions.drawer.setProgress")}
                data-testid="mission-progress"
                onChange={(e) => setProgress(Number(e.target.value))}
              />
              <span>{progress}%</span>
              <Button
                disabled={busy || progress === m.progress}
                onClick={() => onProgress(progress)}
              >
                {t("common.save")}
              </Button>
            </div>
          )}
        </div>
      )}
      <h3>
        {t("missions.drawer.members")} ({m.members.length}
        {m.teamSlots > 0 ? `/${m.teamSlots}` : ""})
      </h3>
      <ul className="cv-mission-team" data-testid="mission-team">
        {m.members.map((x) => (
          <li key={x.accountId} data-testid="mission-member">
            {x.accountId === selfId ? t("common.you") : nameOf(x.accountId)}
            {x.role ? ` — ${x.role}` : ""}
            {x.accountId === m.leaderId ? ` ★ ${t("missions.row.leader")}` : ""}
          </li>
        ))}
      </ul>
      {rights.join && (
        <form
          className="cv-ops-inline-form"
          onSubmit={(e) => {
            e.preventDefault();
            onJoin(role.trim());
          }}
        >
          <label className="cv-field-label">
            {t("missions.drawer.joinAs")}
            <input
              className="gu-input"
              maxLength={FORM_LIMITS.role}
              placeholder={t("missions.drawer.rolePlaceholder")}
              value={role}
              data-testid="mission-join-role"
              onChange={(e) => setRole(e.target.value)}
            />
          </label>
          <Button
            type="submit"
            variant="primary"
            disabled={busy}
            testId="mission-drawer-join"
          >
            {t("missions.row.join")}
          </Button>
        </form>
      )}
      {rights.leave && (
        <Button disabled={busy} onClick={onLeave} testId="mission-drawer-leave">
          {t("missions.row.leave")}
        </Button>
      )}
      <p>
        {m.commsChannelId ? (
          <Button onClick={() => onOpenChannel(m.commsChannelId)}>
            {"♪ "}
            {t("missions.drawer.openComms")}
          </Button>
        ) : (
          <span className="cv-muted">{t("missions.drawer.noComms")}</span>
        )}
      </p>
      {(rights.activate ||
        rights.settle ||
        rights.cancel ||
        rights.edit ||
        rights.delete) && (
        <>
          <h3>{t("missions.drawer.actions")}</h3>
          <div className="cv-ops-inline-form">
            {rights.activate && (
              <Button
                variant="primary"
                disabled={busy}
                onClick={() => onStatus("active")}
              >
                {t("missions.row.activate")}
              </Button>
            )}
            {rights.settle && (
              <>
                <Button
                  variant="primary"
                  disabled={busy}
                  onClick={() => onStatus("completed")}
                >
                  {t("missions.row.complete")}
                </Button>
                <Button disabled={busy} onClick={() => onStatus("failed")}>
                  {t("missions.drawer.fail")}
                </Button>
                <Button disabled={busy} onClick={() => onStatus("available")}>
                  {t("missions.drawer.reopen")}
                </Button>
              </>
            )}
            {rights.cancel && (
              <Button disabled={busy} onClick={() => onStatus("cancelled")}>
                {t("missions.drawer.cancel")}
              </Button>
            )}
            {rights.edit && (
              <Button disabled={busy} onClick={onEdit}>
                {t("common.edit")}
              </Button>
            )}
            {rights.delete && (
              <Button
                variant="danger"
                disabled={busy}
                onClick={() => setConfirmDelete(true)}
              >
                {t("missions.drawer.delete")}
              </Button>
            )}
          </div>
          {confirmDelete && (
            <div
              role="alertdialog"
              aria-label={t("missions.drawer.delete")}
              className="cv-mission-confirm"
            >
              <p>{t("missions.drawer.deleteConfirm")}</p>
              <Button variant="danger" disabled={busy} onClick={onDelete}>
                {t("common.delete")}
              </Button>
              <Button onClick={() => setConfirmDelete(false)}>
                {t("common.cancel")}
              </Button>
            </div>
          )}
        </>
      )}
      <ErrorText testId="mission-drawer-error">{error}</ErrorText>
      <p className="cv-muted">
        {t("missions.drawer.created", {
          when: fmt.relative(m.createdAt, now),
          name: m.createdBy === selfId ? t("common.you") : nameOf(m.createdBy),
        })}
        {m.activatedAt
          ? ` · ${t("missions.drawer.activated", { when: fmt.relative(m.activatedAt, now) })}`
          : ""}
        {closed && m.completedAt
          ? ` · ${t("missions.drawer.completed", { when: fmt.relative(m.completedAt, now) })}`
          : ""}
      </p>
    </aside>
  );
}
