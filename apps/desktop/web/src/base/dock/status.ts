/** The built-in list of the platform's components the status section shows. */
import type { Health } from "../server/hub";

export interface StatusComponent {
  id: string;
  name: string;
  health: Health;
  version: string | null;
  notes: string | null;
  lastRelease: null;
  repository: string;
}

export interface SystemStatus {
  generatedAt: string;
  overall: Health;
  components: StatusComponent[];
}

const component = (
  id: string,
  name: string,
  health: Health,
  version: string | null,
  notes: string | null,
  repository: string,
): StatusComponent => ({
  id,
  name,
  health,
  version,
  notes,
  lastRelease: null,
  repository,
});

export const SYSTEM_STATUS: SystemStatus = {
  generatedAt: "2026-08-31T17:09:57.995Z",
  overall: "unknown",
  components: [
    component(
      "server",
      "Corvalen Server",
      "operational",
      "0.1.0",
      null,
      "corvalen-server",
    ),
    component(
      "desktop",
      "Desktop App",
      "operational",
      "0.1.0",
      null,
      "corvalen-desktop",
    ),
    component(
      "protocol",
      "Wire Protocol",
      "operational",
      "0.1.0",
      null,
      "corvalen-protocol",
    ),
    component(
      "website",
      "Website",
      "operational",
      "0.1.0",
      null,
      "corvalen-website",
    ),
    component(
      "vault",
      "Vault",
      "unknown",
      null,
      "External repo; set CORVALEN_VAULT_DIR to source version/health (optional corvalen-status.json signal), else stays unknown.",
      "corvalen-vault",
    ),
  ],
};
