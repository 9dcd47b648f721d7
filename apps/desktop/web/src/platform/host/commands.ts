import type { Settings } from "../../base/settings/record";
import type {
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
import type { ProgramArg, ProgramCommand } from "./commandTable.gen";

type NoArgs = Record<string, never>;

/**
 * The host's own commands: name → [arguments, reply]. Arguments are camelCase
 * JSON objects; a failure rejects with one sentence for the user.
 */
export interface CommandMap {
  protocol_info: [NoArgs, { version: string }];
  get_workspace: [NoArgs, WorkspaceInfo];
  update_workspace: [
    { name?: string | null; icon?: string | null },
    WorkspaceInfo,
  ];
  get_profile: [NoArgs, UserProfile];
  update_profile: [
    {
      displayName?: string | null;
      avatarColor?: string | null;
      bio?: string | null;
      avatar?: ImageChange | null;
      banner?: ImageChange | null;
      expectedRevision?: number | null;
    },
    UserProfile,
  ];
  set_custom_status: [{ status: CustomStatus | null }, UserProfile];
  profile_image_src: [{ key: string }, string];
  profile_image_preview: [
    { slot: "avatar" | "banner"; sourcePath: string },
    string,
  ];
  get_settings: [NoArgs, Settings];
  get_settings_report: [NoArgs, SettingsLoadReport];
  update_settings: [{ settings: Settings }, Settings];
  get_channels: [NoArgs, ChannelInfo[]];
  get_channel_summaries: [NoArgs, ChannelSummary[]];
  create_channel: [{ name: string }, ChannelInfo];
  get_messages: [
    { channelId: string; limit?: number; before?: string },
    MessagePage,
  ];
  send_message: [
    { channelId: string; body: string; attachments?: Attachment[] | null },
    MessageInfo,
  ];
  edit_message: [{ messageId: string; body: string }, MessageInfo];
  delete_message: [{ messageId: string }, MessageInfo[]];
  toggle_reaction: [{ messageId: string; emoji: string }, MessageInfo];
  search_messages: [
    { query: string; channelId: string | null; hasAttachment: true | null },
    MessageInfo[],
  ];
  mark_read: [{ channelId: string }, ChannelRead];
  attach_file: [{ sourcePath: string }, Attachment];
  attachment_src: [{ path: string }, string];
  open_attachment: [{ path: string }, null];
  // the host's voice media engine (objects named by the ids it hands out)
  media_status: [NoArgs, { available: boolean; message: string }];
  media_create_peer: [
    {
      iceServers: { urls: string[]; username?: string; credential?: string }[];
      iceTransportPolicy?: string | null;
    },
    string,
  ];
  media_create_offer: [{ peer: string }, { type: string; sdp: string }];
  media_create_answer: [{ peer: string }, { type: string; sdp: string }];
  media_set_local_description: [
    { peer: string; type: string; sdp: string },
    null,
  ];
  media_set_remote_description: [
    { peer: string; type: string; sdp: string },
    null,
  ];
  media_add_ice_candidate: [
    {
      peer: string;
      candidate: string;
      sdpMid?: string | null;
      sdpMLineIndex?: number | null;
    },
    null,
  ];
  media_add_track: [{ peer: string; track: string; streamId: string }, string];
  media_add_receiver: [{ peer: string }, string];
  media_remove_track: [{ peer: string; sender: string }, null];
  media_create_data_channel: [
    {
      peer: string;
      label: string;
      ordered?: boolean | null;
      maxRetransmits?: number | null;
      maxPacketLifeTime?: number | null;
      protocol?: string | null;
      negotiated?: boolean | null;
      id?: number | null;
    },
    string,
  ];
  media_send: [{ channel: string; data: string; binary: boolean }, null];
  media_close_channel: [{ channel: string }, null];
  media_close_peer: [{ peer: string }, null];
  media_open_microphone: [
    {
      deviceId?: string | null;
      echoCancellation?: boolean | null;
      noiseSuppression?: boolean | null;
      autoGainControl?: boolean | null;
    },
    string,
  ];
  media_set_track_enabled: [{ track: string; enabled: boolean }, null];
  media_stop_track: [{ track: string }, null];
  media_set_volume: [{ track: string; gain: number }, null];
  media_set_output_device: [{ deviceId: string }, null];
  media_devices: [NoArgs, { deviceId: string; kind: string; label: string }[]];
  media_levels: [NoArgs, { track: string; level: number; peak: number }[]];
}

// The map may only name commands and argument keys the program's command
// table has (commandTable.gen.ts is written from it by every build): a command
// or key that disappears there stops this file from compiling, naming it.
type MustBeNone<T extends never> = T;
type UnknownCommands = Exclude<keyof CommandMap, ProgramCommand>;
type UnknownArgs = {
  [
    C in keyof CommandMap & ProgramCommand
  ]: string extends keyof CommandMap[C][0]
    ? never
    : Exclude<keyof CommandMap[C][0], ProgramArg<C>>;
}[keyof CommandMap & ProgramCommand];
export type CommandMapChecks = [
  MustBeNone<UnknownCommands>,
  MustBeNone<UnknownArgs>,
];

export type CommandName = keyof CommandMap;
export type CommandArgs<C extends CommandName> = CommandMap[C][0];
export type CommandResult<C extends CommandName> = CommandMap[C][1];
