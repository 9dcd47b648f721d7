import { useState } from "react";
import type { OpsClient } from "../../base/ops/client";
import type { TrainingClient } from "../../base/server/clients";
import { isList, isObject } from "../../base/server/domain";
import { type Plan, localToIso } from "../../base/training/model";
import { useI18n } from "../context";
import { Button, Field, Muted } from "../kit/basics";
import { type Runner, type Tone, ToneChip } from "../org/common";
import { Select } from "../kit/Select";
import { DateTimeInput } from "../kit/DateField";

/** A member as the training screens list them. */
export interface Member {
  id: string;
  name: string;
  disabled: boolean;
}

type Obj = Record<string, unknown>;
const str = (v: unknown) => (typeof v === "string" ? v : "");
const num = (v: unknown) => (typeof v === "number" ? v : 0);
const objects = (v: unknown): Obj[] =>
  isList(v) ? (v.filter(isObject) as Obj[]) : [];

const CELL_TONE: Record<string, Tone> = {
  valid: "green",
  expiring: "amber",
  expired: "red",
};

/** The skill matrix, loaded when asked for. */
export function Matrix({
  client,
  runner,
  nameOf,
}: {
  client: TrainingClient;
  runner: Runner;
  nameOf(id: string): string;
}) {
  const { t, fmt } = useI18n();
  const [matrix, setMatrix] = useState<Obj | null>(null);
  const load = () =>
    void runner.run(
      "matrix",
      () => client.call("training.matrix", null),
      (m) => setMatrix(isObject(m) ? m : null),
    );
  const rows = objects(matrix?.rows);
  const gaps = isList(matrix?.gaps) ? matrix!.gaps.map(str) : [];
  const nameOfQual = (id: string) =>
    str(rows.find((r) => r.qualificationId === id)?.name) || id;
  return (
    <section className="cv-org-box" data-testid="trn-matrix">
      <div className="cv-section-header">
        <h3>{t("trn.matrix")}</h3>
        <Button
          variant="ghost"
          disabled={runner.busy !== null}
          testId="trn-matrix-load"
          onClick={load}
        >
          {t(matrix ? "dock.refresh" : "trn.matrix.load")}
        </Button>
      </div>
      {matrix && (
        <>
          <Muted>
            {matrix.namesVisible === true
              ? t("trn.matrix.leaders", {
                  members: isList(matrix.members) ? matrix.members.length : 0,
                })
              : t("trn.matrix.member")}
          </Muted>
          {gaps.length > 0 && (
            <p className="cv-org-red">
              {t("trn.matrix.gaps", { list: gaps.map(nameOfQual).join(", ") })}
            </p>
          )}
          <div className="cv-org-table-wrap">
            <table className="cv-org-table">
              <thead>
                <tr>
                  <th>{t("trn.matrix.qualification")}</th>
                  <th>{t("trn.matrix.valid")}</th>
                  <th>{t("trn.matrix.expiring")}</th>
                  <th>{t("trn.matrix.expired")}</th>
                  <th>{t("trn.matrix.required")}</th>
                  <th>{t("trn.matrix.holders")}</th>
                </tr>
              </thead>
              <tbody>
                {rows.map((r) => {
                  const expiring = num(r.expiring);
                  const expired = num(r.expired);
                  const required = num(r.requiredByOperations);
                  const uncovered =
                    required > 0 && num(r.valid) + expiring === 0;
                  return (
                    <tr key={str(r.qualificationId)}>
                      <td>
                        {str(r.name)}{" "}
                        <span className="cv-muted">{str(r.category)}</span>
                      </td>
                      <td>{num(r.valid)}</td>
                      <td className={expiring > 0 ? "cv-org-amber" : ""}>
                        {expiring}
                      </td>
                      <td className={expired > 0 ? "cv-org-red" : ""}>
                        {expired}
                      </td>
                      <td className={uncovered ? "cv-org-red" : ""}>
                        {required}
                      </td>
                      <td className="cv-org-tags">
                        {objects(r.cells).map((c) => (
                          <ToneChip
                            key={str(c.accountId)}
                            tone={CELL_TONE[str(c.state)]}
                            title={
                              str(c.expiresAt)
                                ? t("trn.matrix.expires", {
                                    at: fmt.dateTime(str(c.expiresAt)),
                                  })
                                : t("trn.matrix.noExpiry")
                            }
                          >
                            {nameOf(str(c.accountId))}
                          </ToneChip>
                        ))}
                      </td>
                    </tr>
                  );
                })}
              </tbody>
            </table>
          </div>
        </>
      )}
    </section>
  );
}

/** Creating qualifications, granting and revoking them. */
export function Qualifications({
  ops,
  runner,
  quals,
  members,
  nameOf,
}: {
  ops: OpsClient;
  runner: Runner;
  quals: { id: string; name: string; category: string }[];
  members: Member[];
  nameOf(id: string): string;
}) {
  const { t, fmt } = useI18n();
  const [open, setOpen] = useState(false);
  const [name, setName] = useState("");
  const [category, setCategory] = useState("");
  const [member, setMember] = useState("");
  const [qual, setQual] = useState("");
  const [expires, setExpires] = useState("");
  const [notes, setNotes] = useState("");
  const busy = runner.busy !== null;
  const qualName = (id: string) => quals.find((q) => q.id === id)?.name ?? id;
  const granted = ops.data.memberQualifications
    .map((g) => ({
      accountId: str(g.accountId),
      qualificationId: str(g.qualificationId),
      expiresAt: str(g.expiresAt),
      grantedBy: str(g.grantedBy),
    }))
    .sort(
      (a, b) =>
        nameOf(a.accountId).localeCompare(nameOf(b.accountId)) ||
        qualName(a.qualificationId).localeCompare(qualName(b.qualificationId)),
    );
  return (
    <section className="cv-org-box" data-testid="trn-quals">
      <div className="cv-section-header">
        <h3>{t("trn.quals")}</h3>
        <Button
          variant="ghost"
          expanded={open}
          testId="trn-quals-toggle"
          onClick={() => setOpen(!open)}
        >
          {t(open ? "trn.quals.hide" : "trn.quals.manage")}
        </Button>
      </div>
      {open && (
        <>
          <Muted>{t("trn.quals.hint")}</Muted>
          <form
            className="cv-org-row"
            onSubmit={(e) => {
              e.preventDefault();
              if (!name.trim()) return;
              void runner.run(
                "qual-create",
                () =>
                  ops.write("ops.qualification.upsert", {
                    name: name.trim(),
                    category: category.trim(),
                  }),
                () => {
                  setName("");
                  setCategory("");
                },
              );
            }}
          >
            <Field label={t("trn.quals.name")}>
              {({ controlId }) => (
                <input
                  id={controlId}
                  className="gu-input"
                  maxLength={80}
                  value={name}
                  onChange={(e) => setName(e.target.value)}
                  data-testid="trn-qual-name"
                />
              )}
            </Field>
            <Field label={t("trn.quals.category")}>
              {({ controlId }) => (
                <input
                  id={controlId}
                  className="gu-input"
                  maxLength={40}
                  placeholder={t("trn.quals.categoryExample")}
                  value={category}
                  onChange={(e) => setCategory(e.target.value)}
                />
              )}
            </Field>
            <Button
              type="submit"
              disabled={busy || !name.trim()}
              testId="trn-qual-create"
            >
              {t("trn.quals.create")}
            </Button>
          </form>
          <form
            className="cv-org-row"
            onSubmit={(e) => {
              e.preventDefault();
              if (!member || !qual) return;
              void runner.run(
                "qual-grant",
                () =>
                  ops.write("ops.qualification.grant", {
                    accountId: member,
                    qualificationId: qual,
                    expiresAt: localToIso(expires),
                    notes: notes.trim(),
                  }),
                () => setNotes(""),
              );
            }}
          >
            <Field label={t("trn.quals.member")}>
              {({ controlId }) => (
                <Select
                  id={controlId}
                  className="gu-input"
                  value={member}
                  onChange={(v) => setMember(v)}
                  data-testid="trn-grant-member"
                >
                  <option value="">—</option>
                  {members
                    .filter((m) => !m.disabled)
                    .map((m) => (
                      <option key={m.id} value={m.id}>
                        {m.name}
                      </option>
                    ))}
                </Select>
              )}
            </Field>
            <Field label={t("trn.quals.qualification")}>
              {({ controlId }) => (
                <Select
                  id={controlId}
                  className="gu-input"
                  value={qual}
                  onChange={(v) => setQual(v)}
                  data-testid="trn-grant-qual"
                >
                  <option value="">—</option>
                  {quals.map((q) => (
                    <option key={q.id} value={q.id}>
                      {q.name}
                    </option>
                  ))}
                </Select>
              )}
            </Field>
            <Field label={t("trn.quals.expires")}>
              {({ controlId }) => (
                <DateTimeInput
                  id={controlId}
                  value={expires}
                  onChange={setExpires}
                />
              )}
            </Field>
            <Field label={t("trn.quals.notes")}>
              {({ controlId }) => (
                <input
                  id={controlId}
                  className="gu-input"
                  maxLength={200}
                  value={notes}
                  onChange={(e) => setNotes(e.target.value)}
                />
              )}
            </Field>
            <Button
              type="submit"
              disabled={busy || !member || !qual}
              testId="trn-grant"
            >
              {t("trn.quals.grant")}
            </Button>
          </form>
          <h4>{t("trn.quals.granted")}</h4>
          {granted.length === 0 && <Muted>{t("trn.quals.none")}</Muted>}
          <ul className="cv-org-rows">
            {granted.map((g) => (
              <li
                key={`${g.accountId}/${g.qualificationId}`}
                className="cv-org-inline"
                data-testid="trn-granted"
              >
                <span>{nameOf(g.accountId)}</span>
                <strong>{qualName(g.qualificationId)}</strong>
                <span className="cv-muted">
                  {g.expiresAt
                    ? t("trn.matrix.expires", { at: fmt.dateTime(g.expiresAt) })
                    : t("trn.matrix.noExpiry")}{" "}
                  · {t("trn.quals.by", { by: nameOf(g.grantedBy) })}
                </span>
                <Button
                  variant="ghost"
                  disabled={busy}
                  onClick={() =>
                    void runner.run("qual-revoke", () =>
                      ops.write("ops.qualification.revoke", {
                        accountId: g.accountId,
                        qualificationId: g.qualificationId,
                      }),
                    )
                  }
                >
                  {t("trn.quals.revoke")}
                </Button>
              </li>
            ))}
          </ul>
        </>
      )}
    </section>
  );
}

interface PlanDraft {
  id: string;
  role: string;
  primaryId: string;
  backupIds: string[];
  criteria: string;
  qualificationIds: string[];
}

/** Who steps in for a role. */
export function Succession({
  plans,
  isManager,
  members,
  nameOf,
  qualLabel,
  busy,
  write,
}: {
  plans: Plan[];
  isManager: boolean;
  members: Member[];
  nameOf(id: string): string;
  qualLabel(id: string): string;
  busy: boolean;
  write(
    name: string,
    method: string,
    params: unknown,
    then?: (r: unknown) => void,
  ): Promise<void>;
}) {
  const { t } = useI18n();
  const [draft, setDraft] = useState<PlanDraft | null>(null);
  const set = (patch: Partial<PlanDraft>) =>
    setDraft(draft && { ...draft, ...patch });
  const active = members.filter((m) => !m.disabled);
  return (
    <section className="cv-org-box" data-testid="trn-succession">
      <div className="cv-section-header">
        <h3>{t("trn.succession")}</h3>
        {isManager && !draft && (
          <Button
            variant="ghost"
            onClick={() =>
              setDraft({
                id: "",
                role: "",
                primaryId: "",
                backupIds: [],
                criteria: "",
                qualificationIds: [],
              })
            }
          >
            {"+ "}
            {t("trn.succession.new")}
          </Button>
        )}
      </div>
      <Muted>{t("trn.succession.hint")}</Muted>
      {plans.length === 0 && !draft && (
        <Muted>{t("trn.succession.none")}</Muted>
      )}
      <ul className="cv-org-rows">
        {plans.map((p) => (
          <li key={p.id} className="cv-org-tile">
            <strong>{p.role}</strong>
            <p>
              {t("trn.succession.primaryLine", {
                name: p.primaryId ? nameOf(p.primaryId) : "—",
              })}
            </p>
            <p>
              {t("trn.succession.backupsLine", {
                list: p.backupIds.map(nameOf).join(", ") || "—",
              })}
            </p>
            {p.criteria && (
              <p>
                {t("trn.succession.criteriaLine", { criteria: p.criteria })}
              </p>
            )}
            {p.qualificationIds.length > 0 && (
              <p className="cv-muted">
                {p.qualificationIds.map(qualLabel).join(", ")}
              </p>
            )}
            {isManager && (
              <div className="cv-org-actions">
                <Button variant="ghost" onClick={() => setDraft({ ...p })}>
                  {t("common.edit")}
                </Button>
                <Button
                  variant="ghost"
                  disabled={busy}
                  onClick={() =>
                    void write("plan-remove", "training.succession.remove", {
                      id: p.id,
                    })
                  }
                >
                  {t("common.delete")}
                </Button>
              </div>
            )}
          </li>
        ))}
      </ul>
      {draft && (
        <form
          className="cv-org-form"
          onSubmit={(e) => {
            e.preventDefault();
            if (!draft.role.trim()) return;
            void write(
              "plan",
              "training.succession.set",
              {
                ...draft,
                role: draft.role.trim(),
                criteria: draft.criteria.trim(),
              },
              () => setDraft(null),
            );
          }}
        >
          <Field label={t("trn.succession.role")}>
            {({ controlId }) => (
              <input
                id={controlId}
                className="gu-input"
                maxLength={120}
                value={draft.role}
                onChange={(e) => set({ role: e.target.value })}
              />
            )}
          </Field>
          <Field label={t("trn.succession.primary")}>
            {({ controlId }) => (
              <Select
                id={controlId}
                className="gu-input"
                value={draft.primaryId}
                onChange={(v) => set({ primaryId: v })}
              >
                <option value="">—</option>
                {active.map((m) => (
                  <option key={m.id} value={m.id}>
                    {m.name}
                  </option>
                ))}
              </Select>
            )}
          </Field>
          <fieldset className="cv-org-fieldset">
            <legend>{t("trn.succession.backups")}</legend>
            {members
              .filter((m) => m.id !== draft.primaryId)
              .map((m) => (
                <label key={m.id} className="cv-org-check">
                  <input
                    type="checkbox"
                    checked={draft.backupIds.includes(m.id)}
                    onChange={(e) =>
                      set({
                        backupIds: e.target.checked
                          ? [...draft.backupIds, m.id]
                          : draft.backupIds.filter((id) => id !== m.id),
                      })
                    }
                  />
                  {m.name}
                </label>
              ))}
          </fieldset>
          <Field label={t("trn.succession.criteria")}>
            {({ controlId }) => (
              <textarea
                id={controlId}
                className="gu-input"
                rows={3}
                maxLength={4000}
                value={draft.criteria}
                onChange={(e) => set({ criteria: e.target.value })}
              />
            )}
          </Field>
          <div className="cv-org-actions">
            <Button
              type="submit"
              variant="primary"
              disabled={busy || !draft.role.trim()}
            >
              {t("common.save")}
            </Button>
            <Button onClick={() => setDraft(null)}>{t("common.cancel")}</Button>
          </div>
        </form>
      )}
    </section>
  );
}
