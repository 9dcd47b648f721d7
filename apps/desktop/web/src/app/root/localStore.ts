import type { Clock, TimerId } from "../../base/env";
import { type HostBridge, failureText } from "../../platform/host/bridge";
import type { CommandArgs } from "../../platform/host/commands";
import type {
  CustomStatus,
  UserProfile,
  WorkspaceInfo,
} from "../../platform/host/records";
import type { IdentityPort } from "../../ui/identity/port";
import { FeatureStore } from "./featureStore";

export interface LocalState {
  workspace: WorkspaceInfo | null;
  workspaceError: string | null;
  profile: UserProfile | null;
  profileError: string | null;
  workspaceSaving: boolean;
  profileSaving: boolean;
  statusSaving: boolean;
}

const WORKSPACE_RETRY_MS = 2000;
const WORKSPACE_RETRIES = 5;

/**
 * The local workspace and the local user's profile: their loading, their
 * saves, and the identity port the identity views reach the host through.
 */
export class LocalStore extends FeatureStore<LocalState> {
  private workspaceRetries = 0;
  private workspaceTimer: TimerId | null = null;
  /** What the identity views reach the host through. */
  readonly port: IdentityPort;

  constructor(private readonly deps: { host: HostBridge; clock: Clock }) {
    super({
      workspace: null,
      workspaceError: null,
      profile: null,
      profileError: null,
      workspaceSaving: false,
      profileSaving: false,
      statusSaving: false,
    });
    const host = deps.host;
    this.port = {
      saveProfile: (record) => this.saveProfile(record),
      setCustomStatus: (status) => this.setCustomStatus(status),
      saveWorkspace: (change) => this.saveWorkspace(change),
      profileImage: async (key) =>
        (await host.invoke("profile_image_src", { key })) || null,
      choosePicture: async (slot) => {
        const chosen = await host.openFileDialog({
          multiple: false,
          filters: [
            {
              name: "Images",
              extensions: ["png", "jpg", "jpeg", "gif", "webp"],
            },
          ],
        });
        const path = Array.isArray(chosen) ? chosen[0] : chosen;
        if (!path) return null;
        const preview = await host.invoke("profile_image_preview", {
          slot,
          sourcePath: path,
        });
        return { path, preview };
      },
    };
  }

  override dispose(): void {
    super.dispose();
    if (this.workspaceTimer !== null)
      this.deps.clock.clearTimeout(this.workspaceTimer);
  }

  /** The workspace, tried again a few times while the host cannot read it. */
  loadWorkspace(): Promise<void> {
    this.workspaceRetries = 0;
    return this.tryWorkspace();
  }

  private async tryWorkspace(): Promise<void> {
    if (this.workspaceTimer !== null)
      this.deps.clock.clearTimeout(this.workspaceTimer);
    this.workspaceTimer = null;
    try {
      const workspace = await this.deps.host.invoke("get_workspace");
      this.workspaceRetries = 0;
      this.set({ workspace, workspaceError: null });
    } catch (error) {
      this.set({ workspace: null, workspaceError: failureText(error) });
      if (this.workspaceRetries < WORKSPACE_RETRIES && !this.disposed) {
        this.workspaceRetries++;
        this.workspaceTimer = this.deps.clock.setTimeout(
          () => void this.tryWorkspace(),
          WORKSPACE_RETRY_MS,
        );
      }
    }
  }

  async loadProfile(): Promise<void> {
    try {
      this.set({
        profile: await this.deps.host.invoke("get_profile"),
        profileError: null,
      });
    } catch (error) {
      this.set({ profile: null, profileError: failureText(error) });
    }
  }

  /** One save: its flag is up while it runs; answers the refusal text, or null once applied. */
  private async save<T>(
    flag: "workspaceSaving" | "profileSaving" | "statusSaving",
    run: () => Promise<T>,
    apply: (record: T) => Partial<LocalState>,
  ): Promise<string | null> {
    this.set({ [flag]: true });
    try {
      const record = await run();
      this.set({ ...apply(record), [flag]: false });
      return null;
    } catch (error) {
      this.set({ [flag]: false });
      return failureText(error);
    }
  }

  saveWorkspace(change: {
    name: string;
    icon: string;
  }): Promise<string | null> {
    return this.save(
      "workspaceSaving",
      () => this.deps.host.invoke("update_workspace", change),
      (workspace) => ({ workspace, workspaceError: null }),
    );
  }

  saveProfile(change: CommandArgs<"update_profile">): Promise<string | null> {
    return this.save(
      "profileSaving",
      () => this.deps.host.invoke("update_profile", change),
      (profile) => ({ profile, profileError: null }),
    );
  }

  setCustomStatus(status: CustomStatus | null): Promise<string | null> {
    return this.save(
      "statusSaving",
      () => this.deps.host.invoke("set_custom_status", { status }),
      (profile) => ({ profile }),
    );
  }
}
