import type { Settings } from "../../base/settings/record";

/** Records as the host's commands answer them (compact JSON, every key present). */

export interface WorkspaceInfo {
  id: string;
  name: string;
  icon: string;
  createdAt: string;
}

export interface CustomStatus {
  emoji: string | null;
  text: string;
}

export interface ProfileSyncState {
  server: string;
  accountId: string;
  syncedLocalRevision: number;
  seenRemoteMarker: string;
  lastSyncedAt: string;
}

export interface UserProfile {
  id: string;
  displayName: string;
  createdAt: string;
  avatarColor: string;
  customStatus: CustomStatus | null;
  bio: string;
  /** Media key of the avatar; empty text means no image. */
  avatarImageKey: string;
  bannerImageKey: string;
  revision: number;
  updatedAt: string;
  sync: ProfileSyncState[];
}

export type ImageChange = { action: "set"; path: string } | { action: "clear" };

export interface SettingsLoadReport {
  settings: Settings;
  corruptBackup: string | null;
  migrated: boolean;
  created: boolean;
  restoredLastGood: boolean;
  readError: string | null;
}

export interface ChannelInfo {
  id: string;
  workspaceId: string;
  name: string;
  createdAt: string;
  categoryId: string | null;
  position: number;
  kind: string;
  topic: string;
}

export interface Reaction {
  emoji: string;
  userIds: string[];
}

export interface Attachment {
  id: string;
  name: string;
  mime: string;
  size: number;
  path: string;
}

export interface MessageInfo {
  id: string;
  channelId: string;
  authorId: string;
  body: string;
  sentAt: string;
  editedAt: string | null;
  reactions: Reaction[];
  attachments: Attachment[];
  replyToId: string | null;
}

export interface MessagePage {
  messages: MessageInfo[];
  hasMore: boolean;
}

export interface ChannelSummary {
  channelId: string;
  name: string;
  unread: number;
  lastPreview: string | null;
  lastAt: string | null;
}

export interface ChannelRead {
  channelId: string;
  lastReadAt: string;
}

/** What the open chooser offers: one file or several, and which kinds. */
export interface FileDialogOptions {
  multiple?: boolean;
  filters?: { name: string; extensions: string[] }[];
}
