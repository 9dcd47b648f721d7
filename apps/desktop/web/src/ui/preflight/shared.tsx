import type { PreflightFinding } from "../../base/preflight/model";
import type {
  Obj,
  Operation,
  Participation,
  Unit,
  EventAsset,
} from "../../base/ops/snapshot";
import { useI18n } from "../context";
import { Select } from "../kit/Select";

/** What the operations page gives the readiness tab. */
export interface PreflightContext {
  op: Operation;
  units: readonly Unit[];
  participations: readonly Participation[];
  eventAssets: EventAsset[];
  qualifications: Obj[];
  online: boolean;
  manage: boolean;
  nameOf(accountId: string): string;
  pageBusy: boolean;
  assign(accountId: string, unitId: string, role: string): Promise<unknown>;
  seat(
    eventAssetId: string,
    station: string,
    accountId: string,
  ): Promise<unknown>;
}

const VERDICT_CLASS: Record<string, string> = {
  go: "cv-text-success",
  goWithOverrides: "cv-text-warning",
  noGo: "cv-pfl-danger",
};

export function VerdictBadge({ verdict }: { verdict: string }) {
  const { t } = useI18n();
  return (
    <span
      className={`cv-chip cv-pfl-verdict ${VERDICT_CLASS[verdict] ?? "cv-muted"}`}
      data-verdict={verdict}
      title={t("pfl.verdict.hint")}
    >
      {t(`pfl.verdict.${verdict}`)}
    </span>
  );
}

export const findingLabel = (
  f: PreflightFinding,
  t: ReturnType<typeof useI18n>["t"],
) => t(f.label.key, f.label.args);

export const unitName = (units: readonly Unit[], id: string) =>
  units.find((u) => u.id === id)?.name || id;

export const qualificationName = (qualifications: Obj[], id: string) => {
  const q = qualifications.find((x) => x.id === id);
  return (typeof q?.name === "string" && q.name) || id;
};

/** The longest role a move or a suggestion takes. */
export const ROLE_MAX = 60;

/** A choice in a row of a readiness form: its label, a blank, the list. */
export function Pick({
  label,
  value,
  onChange,
  options,
  testId,
}: {
  label: string;
  value: string;
  onChange(value: string): void;
  options: readonly (readonly [value: string, text: string])[];
  testId?: string;
}) {
  return (
    <label>
      {label}{" "}
      <Select
        className="gu-input"
        value={value}
        onChange={(v) => onChange(v)}
        data-testid={testId}
      >
        {options.map(([v, text]) => (
          <option key={v} value={v}>
            {text}
          </option>
        ))}
      </Select>
    </label>
  );
}

/** The role field of a move or a suggestion, named for screen readers only. */
export function RoleInput({
  value,
  onChange,
  placeholder,
  testId,
}: {
  value: string;
  onChange(value: string): void;
  placeholder: string;
  testId?: string;
}) {
  const { t } = useI18n();
  return (
    <label>
      <span className="cv-visually-hidden">{t("pfl.whatif.role")}</span>
      <input
        className="gu-input"
        maxLength={ROLE_MAX}
        placeholder={placeholder}
        value={value}
        data-testid={testId}
        onChange={(e) => onChange(e.target.value)}
      />
    </label>
  );
}
