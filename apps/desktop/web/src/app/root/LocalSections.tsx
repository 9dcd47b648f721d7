import { useI18n } from "../../ui/context";
import { LocalIdentityCard } from "../../ui/identity/LocalIdentityCard";
import { WorkspaceCard } from "../../ui/identity/WorkspaceCard";
import { Muted } from "../../ui/kit/basics";
import { useStore } from "../../ui/kit/store";
import type { LocalStore } from "./localStore";

// The local workspace and profile sections follow only the local store, so a
// save's busy flag draws these cards again and not the whole root.

export function LocalWorkspaceSection({ local }: { local: LocalStore }) {
  const { t } = useI18n();
  const s = useStore(local);
  if (s.workspace)
    return <WorkspaceCard workspace={s.workspace} saving={s.workspaceSaving} />;
  if (s.workspaceError)
    return (
      <p className="cv-text-warning" role="alert" data-testid="workspace-error">
        {s.workspaceError}
      </p>
    );
  return <Muted>{t("common.loading")}</Muted>;
}

export function LocalProfileSection({ local }: { local: LocalStore }) {
  const { t } = useI18n();
  const s = useStore(local);
  if (!s.profile) return <Muted>{t("common.loading")}</Muted>;
  return (
    <LocalIdentityCard
      profile={s.profile}
      saving={s.profileSaving}
      canSetStatus
      statusSaving={s.statusSaving}
    />
  );
}
