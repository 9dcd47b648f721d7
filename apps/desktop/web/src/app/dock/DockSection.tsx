import { useEffect, useReducer, useState } from "react";
import type { DockAction } from "../../base/dock/model";
import { actionKey, freshness } from "../../base/dock/model";
import { hasPending } from "../../base/onboarding/model";
import { opsErrorSentence } from "../../base/ops/rules";
import { useI18n, useServices } from "../../ui/context";
import { DockView } from "../../ui/dock/DockView";
import type { ServerShell } from "../server/shell";
import { type DockHost, isAwaited, performDockAction } from "./actions";

/** The member's dock: laid out from the server's view, kept fresh, its buttons performed. */
export function DockSection({
  shell,
  host,
}: {
  shell: ServerShell;
  host: DockHost;
}) {
  const { t } = useI18n();
  const { env } = useServices();
  const connection = shell.view?.connection ?? null;
  const online = shell.conn.state === "online";
  const [, refresh] = useReducer((n: number) => n + 1, 0);
  useEffect(
    () => (connection ? connection.subscribe(refresh) : undefined),
    [connection],
  );
  // The clock ticks every second for countdowns and relative times.
  const [now, setNow] = useState(() => env.clock.now());
  useEffect(() => {
    const id = env.clock.setInterval(() => setNow(env.clock.now()), 1000);
    return () => env.clock.clearInterval(id);
  }, [env.clock]);
  const dock = connection?.dock ?? null;
  // Every minute while shown and online, a view that is no longer fresh loads again.
  useEffect(() => {
    if (!dock || !online) return;
    if (dock.state === "idle") void dock.load();
    const id = env.clock.setInterval(() => {
      if (freshness(dock.loadedAt, env.clock.now()) !== "fresh")
        void dock.load();
    }, 60_000);
    return () => env.clock.clearInterval(id);
  }, [dock, online, env.clock]);

  const [busy, setBusy] = useState<ReadonlySet<string>>(new Set());
  const [actionError, setActionError] = useState<string | null>(null);
  if (!connection || !dock) return null;

  const onAction = (action: DockAction) => {
    if (!isAwaited(action)) {
      void performDockAction(action, host, connection);
      return;
    }
    const key = actionKey(action);
    setBusy((b) => new Set(b).add(key));
    setActionError(null);
    performDockAction(action, host, connection)
      .catch((e: unknown) => setActionError(opsErrorSentence(e, t)))
      .finally(() =>
        setBusy((b) => {
          const next = new Set(b);
          next.delete(key);
          return next;
        }),
      );
  };

  const canManage = connection.hasCapability("manageOperations");
  const onb = connection.onboarding;
  const setup = {
    me:
      onb.loaded && hasPending(onb.state.me.steps)
        ? { done: onb.state.meDone, total: onb.state.meTotal }
        : null,
    org:
      onb.loaded && canManage && hasPending(onb.state.org.steps)
        ? { done: onb.state.orgDone, total: onb.state.orgTotal }
        : null,
  };
  return (
    <DockView
      snapshot={dock.snapshot}
      state={dock.state}
      error={dock.error}
      loaded={dock.loaded}
      stale={freshness(dock.loadedAt, now) === "stale"}
      online={online}
      now={now}
      canManage={canManage}
      setup={setup}
      busy={busy}
      actionError={actionError}
      onAction={onAction}
      onRefresh={() => void dock.load()}
      onOpenSetup={() => host.navigate("onboarding")}
    />
  );
}
