import { ServerProfileSection } from "../lazySections";
import type { Screen } from "../screen";
import { LocalProfileSection, LocalWorkspaceSection } from "./LocalSections";

// The page's own sections: built here, they need no server.

export const workspaceScreen: Screen = {
  section: "workspace",
  modes: { command: 13, admin: 8 },
  needs: "nothing",
  render: (c) => <LocalWorkspaceSection local={c.root.local} />,
};

export const profileScreen: Screen = {
  section: "profile",
  modes: { standard: 5, admin: 11 },
  everyday: true,
  needs: "nothing",
  render: (c) => (
    <>
      <LocalProfileSection local={c.root.local} />
      {c.shell.view?.connection && <ServerProfileSection shell={c.shell} />}
    </>
  ),
};

/** Drawn by the root itself: its panels come from the shell's own services. */
export const settingsScreen: Screen = {
  section: "settings",
  modes: { standard: 6, operations: 7, command: 14, admin: 10 },
  everyday: true,
};
