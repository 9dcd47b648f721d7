/**
 * The board managers' panel: the enforcement stage, board roles, mission
 * assignments, grants and revocations, and the admin audit. It draws what
 * it is given and reports each change through its callbacks; the board
 * screen fetches and sends.
 */
import "./roles.css";
import { useState } from "react";
import {
  type CapabilityGrant,
  type EnforcementStage,
  CAPABILITY_NAMES,
  ROLES,
  SCOPE_KINDS,
  STAGES,
} from "../../base/tactical/authority";
import {
  type AdminAuditRecord,
  accountLabel,
  auditLine,
  grantScope,
  pressStage,
} from "../../base/tactical/panel";
import { Button, SectionHeader } from "../kit/basics";
import { Select } from "../kit/Select";
import { useI18n } from "../context";

export interface AssignmentRow {
  accountId: string;
  assignment: string;
  wingId: string;
}

export interface RolesPanelProps {
  enforcement: EnforcementStage;
  roles: readonly { accountId: string; role: string }[];
  assignments: readonly AssignmentRow[];
  grants: readonly CapabilityGrant[];
  audit: readonly AdminAuditRecord[];
  wings: readonly { id: string; name: string }[];
  /** The accounts of the pickers (see `pickerAccounts`). */
  accounts: readonly string[];
  selfId: string;
  /** A known display name, if any. */
  nameOf: (accountId: string) => string | undefined;
  onSetEnforcement(stage: EnforcementStage): void;
  onSetRole(accountId: string, role: string): void;
  onSetAssignment(a: {
    accountId: string;
    assignment: string;
    wingId?: string;
  }): void;
  onClearAssignment(accountId: string): void;
  onSetGrant(g: CapabilityGrant): void;
  onRemoveGrant(g: CapabilityGrant): void;
}

const short = (capability: string) => capability.replace(/^tactical\./, "");

export function RolesPanel(p: RolesPanelProps) {
  const { t } = useI18n();
  const name = (id: string) => accountLabel(id, p.nameOf);
  const accountOptions = p.accounts.map((id) => ({
    value: id,
    label: name(id),
  }));
  return (
    <div className="cv-tactical-roles">
      <Enforcement stage={p.enforcement} onSet={p.onSetEnforcement} />

      <SectionHeader>{t("tactical.roles.boardRoles")}</SectionHeader>
      {p.roles.length === 0 ? (
        <p className="cv-muted">{t("tactical.roles.noRoles")}</p>
      ) : (
        <ul className="cv-tactical-rows">
          {p.roles.map((row) => {
            const own = row.accountId === p.selfId;
            return (
              <li key={row.accountId}>
                <span>
                  {name(row.accountId)}
                  {own ? t("tactical.roles.you") : ""}
                </span>
                <Select
                  value={row.role}
                  options={ROLES.map((r) => ({ value: r, label: r }))}
                  onChange={(role) => p.onSetRole(row.accountId, role)}
                  disabled={own}
                  title={own ? t("tactical.roles.ownRole") : undefined}
                  aria-label={t("tactical.roles.roleOf", {
                    name: name(row.accountId),
                  })}
                />
              </li>
            );
          })}
        </ul>
      )}

      <SectionHeader>{t("tactical.roles.assignments")}</SectionHeader>
      <ul className="cv-tactical-rows">
        {p.assignments.map((a) => {
          const wing = a.wingId ? p.wings.find((w) => w.id === a.wingId) : null;
          return (
            <li key={a.accountId}>
              <span>
                {name(a.accountId)} — “{a.assignment}”
                {wing ? ` · ${wing.name}` : ""}
              </span>
              <Button
                variant="ghost"
                label={t("tactical.roles.clearAssignment")}
                title={t("tactical.roles.clearAssignment")}
                onClick={() => p.onClearAssignment(a.accountId)}
              >
                ×
              </Button>
            </li>
          );
        })}
      </ul>
      <AssignmentForm
        accounts={accountOptions}
        wings={p.wings}
        onSet={p.onSetAssignment}
      />

      <SectionHeader>{t("tactical.roles.grants")}</SectionHeader>
      <ul className="cv-tactical-rows" data-testid="roles-grants">
        {p.grants.map((g) => (
          <li
            key={`${g.accountId} ${g.capability} ${g.scopeKind} ${g.scopeRef}`}
          >
            <span>
              {g.mode} {g.capability} {grantScope(g)} → {name(g.accountId)}
            </span>
            <Button
              variant="ghost"
              label={t("tactical.roles.removeGrant")}
              title={t("tactical.roles.removeGrant")}
              onClick={() => p.onRemoveGrant(g)}
            >
              ×
            </Button>
          </li>
        ))}
      </ul>
      <GrantForm accounts={accountOptions} onApply={p.onSetGrant} />

      <SectionHeader>{t("tactical.roles.audit")}</SectionHeader>
      {p.audit.length === 0 ? (
        <p className="cv-muted">{t("tactical.roles.noAudit")}</p>
      ) : (
        <ul className="cv-tactical-audit">
          {p.audit.map((r) => {
            const line = auditLine(r, name, t("tactical.roles.system"));
            return (
              <li
                key={r.id}
                className={line.denial ? "cv-tactical-denial" : undefined}
              >
                <time dateTime={r.createdAt}>{clockTime(r.createdAt)}</time>{" "}
                {line.text}
              </li>
            );
          })}
        </ul>
      )}
    </div>
  );
}

function clockTime(at: string): string {
  const d = new Date(at);
  if (Number.isNaN(d.getTime())) return "";
  const two = (n: number) => String(n).padStart(2, "0");
  return `${two(d.getHours())}:${two(d.getMinutes())}:${two(d.getSeconds())}`;
}

function Enforcement({
  stage,
  onSet,
}: {
  stage: EnforcementStage;
  onSet(stage: EnforcementStage): void;
}) {
  const { t } = useI18n();
  const [pending, setPending] = useState(false);
  return (
    <>
      <SectionHeader>{t("tactical.roles.enforcement")}</SectionHeader>
      <div
        className="cv-tactical-stages"
        role="group"
        aria-label={t("tactical.roles.enforcement")}
      >
        {STAGES.map((s) => (
          <Button
            key={s}
            variant={s === stage ? "primary" : "secondary"}
            aria-pressed={s === stage}
            title={t(`tactical.roles.stage.${s}`)}
            onClick={() => {
              const next = pressStage(pending, s);
              setPending(next.pending);
              if (next.send) onSet(next.send);
            }}
          >
            {s === "enforce" && pending
              ? t("tactical.roles.confirmEnforce")
              : t(`tactical.roles.stageName.${s}`)}
          </Button>
        ))}
      </div>
      {stage === "enforce" && (
        <p className="cv-tactical-warning" role="note">
          {t("tactical.roles.enforceWarning")}
        </p>
      )}
    </>
  );
}

type Option = { value: string; label: string };

function AssignmentForm({
  accounts,
  wings,
  onSet,
}: {
  accounts: Option[];
  wings: readonly { id: string; name: string }[];
  onSet: RolesPanelProps["onSetAssignment"];
}) {
  const { t } = useI18n();
  const [open, setOpen] = useState(false);
  const [accountId, setAccount] = useState("");
  const [label, setLabel] = useState("");
  const [wingId, setWing] = useState("");
  if (!open)
    return (
      <Button variant="ghost" onClick={() => setOpen(true)}>
        {t("tactical.roles.addAssignment")}
      </Button>
    );
  return (
    <div className="cv-tactical-form">
      <Select
        value={accountId}
        options={[
          { value: "", label: t("tactical.roles.accountPlaceholder") },
          ...accounts,
        ]}
        aria-label={t("tactical.roles.account")}
        onChange={setAccount}
      />
      <input
        className="cv-input"
        value={label}
        maxLength={60}
        placeholder={t("tactical.roles.labelPlaceholder")}
        aria-label={t("tactical.roles.label")}
        onChange={(e) => setLabel(e.target.value)}
      />
      <Select
        value={wingId}
        options={[
          { value: "", label: t("tactical.roles.noWing") },
          ...wings.map((w) => ({ value: w.id, label: w.name })),
        ]}
        aria-label={t("tactical.roles.wing")}
        onChange={setWing}
      />
      <Button
        variant="primary"
        disabled={!accountId || !label.trim()}
        onClick={() => {
          onSet({
            accountId,
            assignment: label.trim(),
            ...(wingId ? { wingId } : {}),
          });
          setOpen(false);
        }}
      >
        {t("tactical.roles.set")}
      </Button>
      <Button variant="ghost" onClick={() => setOpen(false)}>
        {t("tactical.roles.cancel")}
      </Button>
    </div>
  );
}

function GrantForm({
  accounts,
  onApply,
}: {
  accounts: Option[];
  onApply(g: CapabilityGrant): void;
}) {
  const { t } = useI18n();
  const [open, setOpen] = useState(false);
  const [accountId, setAccount] = useState("");
  const [capability, setCapability] = useState(CAPABILITY_NAMES[0]);
  const [scopeKind, setScopeKind] = useState<string>("board");
  const [scopeRef, setScopeRef] = useState("");
  const [mode, setMode] = useState<"grant" | "revoke">("grant");
  if (!open)
    return (
      <Button
        variant="ghost"
        testId="roles-add-grant"
        onClick={() => setOpen(true)}
      >
        {t("tactical.roles.addGrant")}
      </Button>
    );
  return (
    <div className="cv-tactical-form">
      <Select
        value={accountId}
        options={[
          { value: "", label: t("tactical.roles.accountPlaceholder") },
          ...accounts,
        ]}
        aria-label={t("tactical.roles.account")}
        onChange={setAccount}
      />
      <Select
        value={capability}
        options={CAPABILITY_NAMES.map((c) => ({ value: c, label: short(c) }))}
        aria-label={t("tactical.roles.capability")}
        onChange={setCapability}
      />
      <Select
        value={scopeKind}
        options={SCOPE_KINDS.map((k) => ({ value: k, label: k }))}
        aria-label={t("tactical.roles.scopeKind")}
        onChange={setScopeKind}
      />
      <input
        className="cv-input"
        value={scopeRef}
        placeholder={t("tactical.roles.scopeRefPlaceholder")}
        aria-label={t("tactical.roles.scopeRefPlaceholder")}
        onChange={(e) => setScopeRef(e.target.value)}
      />
      <Select
        value={mode}
        options={[
          { value: "grant", label: "grant" },
          { value: "revoke", label: "revoke" },
        ]}
        aria-label={t("tactical.roles.mode")}
        onChange={(m) => setMode(m as "grant" | "revoke")}
      />
      <Button
        variant="primary"
        testId="roles-apply-grant"
        disabled={!accountId}
        onClick={() => {
          onApply({
            accountId,
            capability,
            scopeKind,
            scopeRef: scopeRef.trim(),
            mode,
          });
          setOpen(false);
        }}
      >
        {t("tactical.roles.apply")}
      </Button>
      <Button variant="ghost" onClick={() => setOpen(false)}>
        {t("tactical.roles.cancel")}
      </Button>
    </div>
  );
}
