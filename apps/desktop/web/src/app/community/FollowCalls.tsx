import { type ReactNode, useEffect, useState } from "react";
import type { ServerConnection } from "../../base/connection/connection";
import type { Clock } from "../../base/env";
import { useFollowed, useSelected } from "../../ui/server/useConnection";

/**
 * Draws its children again when calls, operations or the dock change, or
 * the presence of someone in a call, without the shell: the sidebar's
 * rooms, call panel and current operation, and the rail's call, follow
 * those areas here. Given `opsKey`, an operations change draws them again
 * only when it changes what that key says the children show of the
 * operations. While `ticking` says a time in a call shows, the clock
 * given to the children moves on every 30 s (not while the page is hidden).
 */
export function FollowCalls({
  connection,
  clock,
  ticking,
  opsKey,
  children,
}: {
  connection: ServerConnection | null;
  clock: Clock;
  ticking?: () => boolean;
  opsKey?: () => string;
  children: (now: number) => ReactNode;
}) {
  useFollowed([connection?.calls, connection?.dock]);
  useSelected([connection?.ops], () =>
    opsKey ? opsKey() : connection?.ops.data,
  );
  useSelected([connection?.presence], () =>
    connection ? inCallPresences(connection) : "",
  );
  const [now, setNow] = useState(() => clock.now());
  const tick = ticking?.() ?? false;
  useEffect(() => {
    if (!tick) return;
    const update = () => {
      if (document.visibilityState !== "hidden") setNow(clock.now());
    };
    update();
    const id = clock.setInterval(update, 30_000);
    document.addEventListener("visibilitychange", update);
    return () => {
      clock.clearInterval(id);
      document.removeEventListener("visibilitychange", update);
    };
  }, [tick, clock]);
  return children(now);
}

/** Who is in a call, with their presence: what the rooms draw of presence. */
function inCallPresences(connection: ServerConnection): string {
  const presences = connection.presences;
  const out: string[] = [];
  for (const participants of connection.calls.state.callByChannel.values())
    for (const p of participants)
      out.push(`${p.userId}:${presences.get(p.userId)?.state ?? ""}`);
  return out.join(" ");
}
