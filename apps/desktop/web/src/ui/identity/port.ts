import type {
  CustomStatus,
  ImageChange,
  UserProfile,
  WorkspaceInfo,
} from "../../platform/host/records";

export type PictureSlot = "avatar" | "banner";

export interface ProfileSave {
  displayName: string;
  avatarColor: string;
  bio: string;
  avatar: ImageChange | null;
  banner: ImageChange | null;
  expectedRevision: number;
}

/**
 * What the identity views may ask for: the saves answer the host's refusal
 * text, or null once the stored record is shown. The local workspace is one
 * implementation; a server profile will be another.
 */
export interface IdentityPort {
  saveProfile(record: ProfileSave): Promise<string | null>;
  setCustomStatus(status: CustomStatus | null): Promise<string | null>;
  saveWorkspace(change: { name: string; icon: string }): Promise<string | null>;
  /** A stored picture as a data URL; null for none or a failure. */
  profileImage(key: string): Promise<string | null>;
  /** Asks for a picture file: its path and preview, null when cancelled; a refusal rejects with its text. */
  choosePicture(
    slot: PictureSlot,
  ): Promise<{ path: string; preview: string } | null>;
}

export type { UserProfile, WorkspaceInfo };
