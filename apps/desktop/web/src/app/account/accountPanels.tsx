import { type ReactNode, useMemo } from "react";
import type { AccountPort } from "../../ui/account/AccountPanel";
import { AccountPanel } from "../lazySections";
import type { ServerShell } from "../server/shell";

/** The settings' "accountSecurity" panel over the shell's connection. */
export function useAccountPanels(
  shell: ServerShell,
): Record<string, () => ReactNode> {
  const connection = shell.view?.connection ?? null;
  const online = shell.conn.state === "online";
  // The stored-token state is read at every render: the connection tells its
  // subscribers when it changes, and the shell re-renders then.
  const stay = connection?.stayLoggedIn ?? false;
  const port: AccountPort | null = useMemo(
    () =>
      connection
        ? {
            online,
            stayLoggedIn: stay,
            call: (method, params) => connection.ops.call(method, params),
            rememberDevice: () => connection.rememberDevice(),
            forgetDevice: () => connection.forgetDevice(),
            logout: () => connection.logout(),
          }
        : null,
    [connection, online, stay],
  );
  return useMemo(
    () => ({
      accountSecurity: () =>
        port ? <AccountPanel port={port} /> : <AccountPanel port={OFFLINE} />,
    }),
    [port],
  );
}

const OFFLINE: AccountPort = {
  online: false,
  stayLoggedIn: false,
  call: () => Promise.reject(new Error("offline")),
  rememberDevice: () => {},
  forgetDevice: () => {},
  logout: () => Promise.resolve(null),
};
