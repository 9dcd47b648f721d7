/**
 * The records the program's commands take and answer, under the names the
 * program's record tables give them: the generated command types refer to
 * them here. Each is the shape the program writes (commandRecords.gen.ts),
 * except where the pages keep a record of their own, named again below: the
 * check at the end holds those to the program's keys.
 */
export type * from "./commandRecords.gen";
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

/** The program writes only these two kinds of description. */
export interface SessionDescription {
  type: "offer" | "answer";
  sdp: string;
}

/** The options the pages hand the open chooser; the program defaults each. */
export type { FileDialogOptions as OpenDialogOptions } from "./records";
