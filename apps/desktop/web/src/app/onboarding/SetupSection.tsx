import { onboardingArea } from "../../base/onboarding/client";
import { useEffect, useReducer } from "react";
import type { Section } from "../../base/root/sections";
import { SetupView } from "../../ui/onboarding/SetupView";
import { type DockHost, performDockAction } from "../dock/actions";
import type { ServerShell } from "../server/shell";

/** The setup section over the connection's setup client. */
export function SetupSection({
  shell,
  host,
}: {
  shell: ServerShell;
  host: DockHost;
}) {
  const connection = shell.view?.connection ?? null;
  const online = shell.conn.state === "online";
  const [, refresh] = useReducer((n: number) => n + 1, 0);
  useEffect(
    () => (connection ? connection.subscribe(refresh) : undefined),
    [connection],
  );
  const onb = connection?.area(onboardingArea) ?? null;
  // Coming online loads the state.
  useEffect(() => {
    if (online && onb && !onb.loaded) void onb.load();
  }, [online, onb]);
  if (!connection || !onb) return null;
  return (
    <SetupView
      state={onb.state}
      loaded={onb.loaded}
      loadError={onb.loadError}
      online={online}
      canManage={connection.hasCapability("manageOperations")}
      onRefresh={() => void onb.load()}
      onMark={(scope, step, status) =>
        scope === "org"
          ? onb.markOrgStep(step, status)
          : onb.markMemberStep(step, status)
      }
      onPreview={(archetype) => onb.preview(archetype)}
      onApply={(archetype) => onb.apply(archetype)}
      onNavigate={(section) =>
        host.navigate(section as Exclude<Section, "channel">)
      }
      onAction={(action) => void performDockAction(action, host, connection)}
    />
  );
}
