/**
 * The records the program's commands take and answer, under the names their
 * bodies give them: the generated command types refer to them here, so a
 * record the program starts to use fails the typecheck until the pages say
 * what it holds. Records the pages already keep elsewhere are named again.
 */
export type { Settings } from "../../base/settings/record";
export type {
  BugReport,
  CaptureResult,
  CaptureSurface,
  DiagEvent,
  DiagEventKind,
  ReportEnvelope,
  ReportReceipt,
  StoredReport,
} from "../../base/reports/client";
export type { BridgeDevice, PairingTicket } from "../../base/devices/records";
export type { OpsSnapshot } from "../../base/server/clients";
export type { AudioDevice } from "../../base/voice/devices";
export type { IceServer } from "../../base/voice/room";
export type { OperationalProfile } from "../../base/serverProfile/form";
export type {
  ForegroundSnapshot as ForegroundStatus,
  RawInputStatus as InputStatus,
  RestoreReport as ForegroundRestoreReport,
  TakeReport as ForegroundTakeReport,
} from "../../base/overlay/host";
export type {
  Attachment,
  ChannelInfo,
  ChannelRead,
  ChannelSummary,
  CustomStatus,
  ImageChange,
  MessageInfo,
  MessagePage,
  SettingsLoadReport,
  UserProfile,
  WorkspaceInfo,
} from "./records";
import type { HitRect } from "../../base/overlay/page";
import type { MessageInfo } from "./records";

/** Every message left after a delete, written by the program as one list. */
export type MessageListJson = MessageInfo[];

export interface ProtocolInfo {
  version: string;
}

// ---- server trust and managed connections ----------------------------------

export interface ZoneInfo {
  resolver: "public-dns" | "local-zone";
  names: string[];
  suffix: string;
}

export interface Pin {
  name: string;
  keyId: string;
  publicKey: string;
  origin: "invite" | "attested" | "firstUse" | "manualAddress";
  learnedAt: string;
}

export interface InviteReview {
  name: string;
  usable: boolean;
}

export interface InviteConfirmation {
  name: string;
  keyId: string;
  fingerprint: string;
}

/** The new connection's id, or why the server must be pinned first. */
export interface ManagedOpenResult {
  id?: number | null;
  firstContact?: string | null;
  needsInvite?: { name: string; why: string } | null;
}

export interface ManagedHttpReply {
  status: number;
  /** The body as one JSON value; null when it is anything else. */
  json: unknown;
}

// ---- profile sync ----------------------------------------------------------

export interface ProfileSyncPlan {
  decision: "up_to_date" | "push" | "conflict" | "pull" | "unlinked";
  server: string;
  accountId: string;
  localRevision: number;
  syncedLocalRevision: number;
  localUpdatedAt: string;
  remoteMarker: string;
  seenRemoteMarker: string;
}

export interface ProfilePushPayload {
  callsign: string;
  preferredRole: string;
  handle: string;
  bio: string;
  visibility: string;
  avatarImage: string;
  bannerImage: string;
  accentColor: string;
  voiceLine: string;
  voiceLineName: string;
  declaredFleet: string;
  preferredAssetId: string;
  preferredLoadout: string;
}

// ---- overlay and games -------------------------------------------------------

/** Left, top, right and bottom in CSS pixels. */
export type CssRect = HitRect;
/** Left, top, right and bottom in device pixels. */
type WinRect = [number, number, number, number];

export interface HitRegionReport {
  applied: boolean;
  rects: WinRect[];
  windowRect: WinRect;
  scale: number;
  error: string;
}

export interface GamesRunning {
  running: string[];
  elapsedUs: number;
}

// ---- diagnostic reports ----------------------------------------------------

export interface ReportSubmitReply {
  status: number;
  json: unknown;
}

// ---- voice media -----------------------------------------------------------

export interface MediaStatus {
  available: boolean;
  message: string;
}

export interface DescriptionRecord {
  type: string;
  sdp: string;
}

export interface LevelRecord {
  track: string;
  /** dBFS over the last 20 ms. */
  level: number;
  peak: number;
}
