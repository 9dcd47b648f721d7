import { useEffect, useState } from "react";
import type { WorkspaceInfo } from "../../platform/host/records";
import { useI18n } from "../context";
import { Button, Glass } from "../kit/basics";
import { useIdentity } from "./context";
import { CreatedLine, LimitedField } from "./shared";

const ICON_LIMIT = 4;
// The host refuses longer names; the field stops there and counts.
const NAME_LIMIT = 40;

export interface WorkspaceCardProps {
  workspace: WorkspaceInfo;
  saving: boolean;
}

/** The "Workspace" form: the local workspace's name and icon. */
export function WorkspaceCard({ workspace, saving }: WorkspaceCardProps) {
  const identity = useIdentity();
  const { t } = useI18n();
  const [name, setName] = useState(workspace.name);
  const [icon, setIcon] = useState(workspace.icon);
  const [error, setError] = useState<string | null>(null);
  const [saved, setSaved] = useState(false);

  useEffect(() => {
    setName(workspace.name);
    setIcon(workspace.icon);
  }, [workspace]);

  const blankName = name.trim() === "";
  const blankIcon = icon.trim() === "";
  const changed =
    name.trim() !== workspace.name || icon.trim() !== workspace.icon;
  const save = async () => {
    setSaved(false);
    const refusal = await identity.saveWorkspace({
      name: name.trim(),
      icon: icon.trim(),
    });
    setError(refusal);
    setSaved(refusal === null);
  };
  const edit = (set: (v: string) => void) => (v: string) => {
    set(v);
    setSaved(false);
  };

  return (
    <Glass
      as="section"
      className="cv-card"
      aria-labelledby="workspace-title"
      data-testid="workspace-card"
    >
      <h2 id="workspace-title">{t("nav.workspace")}</h2>
      <div className="cv-identity-head">
        <span className="cv-workspace-icon cv-emoji" aria-hidden="true">
          {workspace.icon}
        </span>
        <div className="cv-identity-text">
          <p className="cv-identity-name" data-testid="workspace-name">
            {workspace.name}
          </p>
          <CreatedLine id={workspace.id} createdAt={workspace.createdAt} />
        </div>
      </div>
      <LimitedField
        label={t("workspace.icon")}
        value={icon}
        limit={ICON_LIMIT}
        onChange={edit(setIcon)}
        error={blankIcon ? t("workspace.iconNeeded") : null}
        errorTestId="workspace-icon-error"
        testId="workspace-icon-input"
        narrow
      />
      <LimitedField
        label={t("workspace.name")}
        value={name}
        limit={NAME_LIMIT}
        onChange={edit(setName)}
        error={blankName ? t("workspace.nameNeeded") : error}
        errorTestId="workspace-save-error"
        testId="workspace-name-input"
      />
      <div className="cv-card-actions">
        <Button
          variant="primary"
          disabled={saving || !changed || blankName || blankIcon}
          onClick={() => void save()}
          testId="save-workspace"
        >
          {saving ? t("common.saving") : t("common.save")}
        </Button>
        {saved && !changed && (
          <span
            className="cv-saved"
            role="status"
            data-testid="workspace-saved"
          >
            {t("identity.saved")}
          </span>
        )}
      </div>
      <p className="cv-muted">{t("workspace.about")}</p>
    </Glass>
  );
}
