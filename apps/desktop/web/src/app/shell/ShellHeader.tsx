import { shellTitle } from "../../base/root/shell";
import type { WorkspaceInfo } from "../../platform/host/records";
import { useI18n, useStreamer } from "../../ui/context";
import { Button } from "../../ui/kit/basics";
import { Icon } from "../../ui/kit/icons";
import { Name } from "../../ui/kit/identity";
import type { NotifyHub } from "../notify/hub";
import { HubBell } from "../notify/NotifyLayer";
import type { NavigationState } from "../root/navigationStore";
import type { RootStore } from "../root/store";
import { ServerHeader, type ServerShell } from "../server/shell";

/** Back and forward, the title, the server's state, the bell and the streamer badge. */
export function ShellHeader({
  store,
  nav,
  communityName,
  workspace,
  server,
  hub,
}: {
  store: RootStore;
  nav: NavigationState;
  /** The server's name for the community while live, else null. */
  communityName: string | null;
  workspace: WorkspaceInfo | null;
  /** The server's part, when there is a community link. */
  server: ServerShell | null;
  hub: NotifyHub;
}) {
  const { t } = useI18n();
  const streamer = useStreamer();
  const { history } = nav;
  const title = shellTitle(nav, communityName, workspace?.name ?? null, t);
  // In a local channel the workspace's icon leads the title.
  const icon =
    nav.section === "channel" && !communityName && workspace
      ? workspace.icon
      : null;
  return (
    <header className="cv-header">
      <Button
        label={t("nav.back")}
        title={t("nav.back")}
        disabled={history.back.length === 0}
        onClick={() => store.back()}
        testId="nav-back"
      >
        <Icon name="back" />
      </Button>
      <Button
        label={t("nav.forward")}
        title={t("nav.forward")}
        disabled={history.forward.length === 0}
        onClick={() => store.forward()}
        testId="nav-forward"
      >
        <Icon name="forward" />
      </Button>
      <h1 data-testid="section-title">
        {icon !== null && <span className="cv-emoji">{icon} </span>}
        <Name>{title}</Name>
      </h1>
      {server && <ServerHeader shell={server} />}
      <HubBell hub={hub} />
      {streamer.on && (
        <span
          className="cv-chip"
          title={t("streamer.on")}
          data-testid="streamer-badge"
        >
          {t("streamer.badge")}
        </span>
      )}
    </header>
  );
}
