import { useEffect, useState } from "react";
import type { WorkspaceInfo } from "../../platform/host/records";
import { Button, Glass } from "../kit/basics";
import { CreatedLine, LimitedField } from "./shared";

const ICON_LIMIT = 4;
const NAME_LIMIT = 60;

export interface WorkspaceCardProps {
  workspace: WorkspaceInfo;
  saving: boolean;
  /** Answers the host's refusal, or null when saved. */
  onSave(change: { name: string; icon: string }): Promise<string | null>;
}

/** The "Workspace" form: the local workspace's name and icon. */
export function WorkspaceCard({
  workspace,
  saving,
  onSave,
}: WorkspaceCardProps) {
  const [name, setName] = useState(workspace.name);
  const [icon, setIcon] = useState(workspace.icon);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    setName(workspace.name);
    setIcon(workspace.icon);
  }, [workspace]);

  const save = async () =>
    setError(await onSave({ name: name.trim(), icon: icon.trim() }));

  return (
    <Glass
      as="section"
      className="cv-card"
      aria-labelledby="workspace-title"
      data-testid="workspace-card"
    >
      <h2 id="workspace-title">Workspace</h2>
      <div className="cv-identity-head">
        <span className="cv-workspace-icon" aria-hidden="true">
          {workspace.icon}
        </span>
        <div>
          <p className="cv-identity-name" data-testid="workspace-name">
            {workspace.name}
          </p>
          <CreatedLine id={workspace.id} createdAt={workspace.createdAt} />
        </div>
      </div>
      <LimitedField
        label="Icon"
        value={icon}
        limit={ICON_LIMIT}
        onChange={setIcon}
        narrow
      />
      <LimitedField
        label="Workspace name"
        value={name}
        limit={NAME_LIMIT}
        onChange={setName}
        error={error}
        errorTestId="workspace-save-error"
        testId="workspace-name-input"
      />
      <div className="cv-card-actions">
        <Button
          variant="primary"
          disabled={saving || name.trim() === "" || icon.trim() === ""}
          onClick={() => void save()}
          testId="save-workspace"
        >
          {saving ? "Saving…" : "Save"}
        </Button>
      </div>
      <p className="cv-muted">
        Everything hangs off the workspace: profile, settings, and — soon —
        channels, friends, servers, voice, files, plugins, and AI.
      </p>
    </Glass>
  );
}
