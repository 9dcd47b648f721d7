import {
  normalizePageSettings,
  defaultPageSettings,
} from "../../base/settings/normalize";
import type { Settings } from "../../base/settings/record";
import { timestampMillis } from "../../base/time";
import { EventBus } from "./events";
import { ServiceBridge } from "./services";
import type { CommandArgs, CommandName, CommandResult } from "./commands";
import {
  NO_FILE,
  attachmentProblems,
  attachmentRecordProblems,
  baseName,
  contentMatchesMime,
  fileBytes,
  isMediaKey,
  isSafeAttachmentPath,
  mediaKey,
  mimeFromName,
  pictureProblem,
  sanitizeAttachmentName,
} from "./fakeFiles";
import type { Unlisten, WindowLabel } from "./bridge";
import { PROGRAM_COMMANDS } from "./commandTable.gen";
import type {
  Attachment,
  ChannelInfo,
  ChannelSummary,
  ImageChange,
  MessageInfo,
  SettingsLoadReport,
  UserProfile,
  WorkspaceInfo,
} from "./records";

/** The local store the fake keeps in memory; tests may seed or inspect it. */
export interface FakeState {
  workspace: WorkspaceInfo | null;
  profile: UserProfile | null;
  settings: Settings | null;
  report: Omit<SettingsLoadReport, "settings"> | null;
  channels: ChannelInfo[];
  messages: MessageInfo[];
  reads: Map<string, string>;
  /** The pretend disk: path → content as a data URL. */
  files: Map<string, string>;
  /** Stored profile pictures: media key → data URL. */
  media: Map<string, string>;
  /** Attachment files copied into the workspace: path → data URL. */
  attachments: Map<string, string>;
}

export interface HostCall {
  command: string;
  args: Record<string, unknown>;
  /** The fake clock's time when the call arrived. */
  at: number;
}

type Handler = (args: Record<string, unknown>) => unknown;
type Failure = { text: string; times: number };

export interface FakeHostOptions {
  label?: WindowLabel;
  /** Milliseconds since 1970; tests pass their fake clock. */
  now?: () => number;
  /** Off: behaves like a page opened outside the desktop program would report. */
  isDesktop?: boolean;
}

const sentence = (problems: string[]) => problems.join("; ");
const isProgramCommand = (name: string): boolean =>
  Object.hasOwn(PROGRAM_COMMANDS, name);
const chars = (s: string) => Array.from(s).length;

/**
 * A stand-in for the desktop host in tests: answers the local commands from
 * an in-memory store with the host's record shapes and error sentences,
 * records every call, and lets a test make any command fail or fire events.
 */
export class FakeHost extends ServiceBridge {
  readonly kind = "fake";
  readonly isDesktop: boolean;
  readonly calls: HostCall[] = [];
  readonly bus = new EventBus();
  readonly state: FakeState = {
    workspace: null,
    profile: null,
    settings: null,
    report: null,
    channels: [],
    messages: [],
    reads: new Map(),
    files: new Map(),
    media: new Map(),
    attachments: new Map(),
  };
  private readonly failures = new Map<string, Failure>();
  private readonly overrides = new Map<string, Handler>();
  private counter = 0;
  private readonly now: () => number;

  constructor(options: FakeHostOptions = {}) {
    super(options.label ?? "main");
    this.now = options.now ?? (() => Date.now());
    this.isDesktop = options.isDesktop ?? true;
  }

  /** Makes `command` reject with `text`, `times` times (forever by default). */
  fail(command: string, text: string, times = Infinity): this {
    this.failures.set(command, { text, times });
    return this;
  }

  /** Answers `command` with a handler of the test's own (host services included); it may answer later. */
  on(command: string, handler: Handler): this {
    if (!command.startsWith("plugin:") && !isProgramCommand(command))
      throw new Error(`the program has no command ${command}`);
    this.overrides.set(command, handler);
    return this;
  }

  callsOf(command: string): HostCall[] {
    return this.calls.filter((c) => c.command === command);
  }

  /** Delivers an event from the host to this page's listeners. */
  fire(event: string, payload: unknown = null): void {
    this.bus.fire(event, payload);
  }

  listen(event: string, handler: (payload: unknown) => void): Unlisten {
    return this.bus.listen(event, handler);
  }

  fileAddress(path: string): string | null {
    return this.isDesktop
      ? `corvalen-file://localhost/${encodeURIComponent(path)}`
      : null;
  }

  async invokeRaw(
    command: string,
    args: Record<string, unknown> = {},
  ): Promise<unknown> {
    this.calls.push({ command, args: structuredClone(args), at: this.now() });
    await Promise.resolve();
    const failure = this.failures.get(command);
    if (failure && failure.times > 0) {
      failure.times--;
      throw failure.text;
    }
    const override = this.overrides.get(command);
    if (override) return structuredClone(await override(args));
    if (command === "plugin:event|emit" || command === "plugin:event|emit_to") {
      this.bus.fire(String(args.event), args.payload);
      return null;
    }
    if (command.startsWith("plugin:")) return null;
    // Only what the program answers: anything else is refused as it refuses it.
    if (!isProgramCommand(command)) throw `Command ${command} not found`;
    const local = (this.commands as Record<string, Handler | undefined>)[
      command
    ];
    if (!local)
      throw new Error(`the fake host leaves ${command} to the test (host.on)`);
    return structuredClone(local(args));
  }

  // ---- the local store -------------------------------------------------

  private id(prefix: string): string {
    const n = (++this.counter).toString(16).padStart(12, "0");
    return `${prefix}_00000000-0000-7000-8000-${n}`;
  }

  private stamp(): string {
    return new Date(this.now()).toISOString();
  }

  private workspace(): WorkspaceInfo {
    this.state.workspace ??= {
      id: this.id("wks"),
      name: "My Workspace",
      icon: "\u{1F406}",
      createdAt: this.stamp(),
    };
    return this.state.workspace;
  }

  private profile(): UserProfile {
    this.state.profile ??= {
      id: this.id("usr"),
      displayName: "New User",
      createdAt: this.stamp(),
      avatarColor: "#35e0e0",
      customStatus: null,
      bio: "",
      avatarImageKey: "",
      bannerImageKey: "",
      revision: 0,
      updatedAt: "",
      sync: [],
    };
    return this.state.profile;
  }

  private settings(): Settings {
    this.state.settings ??= defaultPageSettings();
    return this.state.settings;
  }

  private message(id: string): MessageInfo {
    const m = this.state.messages.find((x) => x.id === id);
    if (!m) throw `message not found: ${id}`;
    return m;
  }

  private ordered(list: MessageInfo[]): MessageInfo[] {
    return [...list].sort(
      (a, b) =>
        timestampMillis(a.sentAt) - timestampMillis(b.sentAt) ||
        (a.id < b.id ? -1 : 1),
    );
  }

  private readonly commands: {
    [C in CommandName]?: (args: CommandArgs<C>) => CommandResult<C>;
  } = {
    protocol_info: () => ({ version: "0.1.0" }),
    get_workspace: () => this.workspace(),
    update_workspace: ({ name, icon }) => {
      const next = { ...this.workspace() };
      if (typeof name === "string") next.name = name;
      if (typeof icon === "string") next.icon = icon;
      const problems: string[] = [];
      if (next.name.trim() === "") problems.push("name: required");
      if (chars(next.name) > 40)
        problems.push("name: must be <= 40 characters");
      if (next.icon.trim() === "") problems.push("icon: required");
      if (problems.length) throw sentence(problems);
      return (this.state.workspace = next);
    },
    get_profile: () => this.profile(),
    update_profile: (args) => {
      const current = this.profile();
      if (
        typeof args.expectedRevision === "number" &&
        args.expectedRevision !== current.revision
      ) {
        throw `your profile changed elsewhere while you were editing (revision ${current.revision}, you had ${args.expectedRevision}) — reopen it and try again`;
      }
      const next = { ...current };
      if (typeof args.displayName === "string")
        next.displayName = args.displayName;
      if (typeof args.avatarColor === "string")
        next.avatarColor = args.avatarColor;
      if (typeof args.bio === "string") next.bio = args.bio;
      next.avatarImageKey = this.applyImage(
        "avatar",
        args.avatar,
        next.avatarImageKey,
      );
      next.bannerImageKey = this.applyImage(
        "banner",
        args.banner,
        next.bannerImageKey,
      );
      const problems: string[] = [];
      if (next.displayName.trim() === "")
        problems.push("displayName: required");
      if (chars(next.displayName) > 60)
        problems.push("displayName: must be <= 60 characters");
      if (!/^#[0-9a-fA-F]{6}$/.test(next.avatarColor))
        problems.push("avatarColor: must be a hex color like #35e0e0");
      if (chars(next.bio) > 600)
        problems.push("bio: must be <= 600 characters");
      if (problems.length) throw sentence(problems);
      next.revision = current.revision + 1;
      next.updatedAt = this.stamp();
      return (this.state.profile = next);
    },
    set_custom_status: ({ status }) => {
      const next = {
        ...this.profile(),
        customStatus: status ?? null,
        revision: this.profile().revision + 1,
      };
      return (this.state.profile = next);
    },
    profile_image_src: ({ key }) => {
      if (key === "") return "";
      if (!isMediaKey(key)) throw `not a media key: ${key}`;
      const stored = this.state.media.get(key);
      if (stored === undefined) throw `no stored media for key ${key}`;
      return stored;
    },
    profile_image_preview: ({ slot, sourcePath }) => {
      if (slot !== "avatar" && slot !== "banner")
        throw `unknown profile image slot: ${String(slot)}`;
      const file = this.readFile(sourcePath, "media storage i/o: ");
      const problem = pictureProblem(slot, file);
      if (problem) throw problem;
      return file;
    },
    get_settings: () => this.settings(),
    get_settings_report: () => {
      const created = this.state.settings === null;
      const settings = this.settings();
      const report = this.state.report ?? {
        corruptBackup: null,
        migrated: false,
        created,
        restoredLastGood: false,
        readError: null,
      };
      return { settings, ...report };
    },
    update_settings: ({ settings }) => {
      const record = settings as unknown;
      if (typeof record !== "object" || record === null) {
        throw "invalid args `settings` for command `update_settings`: invalid type: expected a map or a sequence";
      }
      for (const key of ["theme", "reducedMotion", "telemetry"]) {
        if (!(key in record))
          throw `invalid args \`settings\` for command \`update_settings\`: missing field \`${key}\``;
      }
      return (this.state.settings = normalizePageSettings(record));
    },
    get_channels: () => this.sortedChannels(),
    get_channel_summaries: () => this.summaries(),
    create_channel: ({ name }) => {
      const problems: string[] = [];
      if (name.trim() === "") problems.push("name: required");
      if (chars(name) > 50) problems.push("name: must be <= 50 characters");
      if (problems.length) throw sentence(problems);
      const channel: ChannelInfo = {
        id: this.id("chn"),
        workspaceId: this.workspace().id,
        name: name.trim(),
        createdAt: this.stamp(),
        categoryId: null,
        position: 0,
        kind: "text",
        topic: "",
      };
      this.state.channels.push(channel);
      return channel;
    },
    get_messages: ({ channelId, limit: asked, before }) => {
      const limit = asked ?? 50;
      const list = this.ordered(
        this.state.messages.filter((m) => m.channelId === channelId),
      );
      const found =
        before == null ? -1 : list.findIndex((m) => m.id === before);
      const end = found < 0 ? list.length : found;
      return {
        messages: list.slice(Math.max(0, end - limit), end),
        hasMore: end > limit,
      };
    },
    send_message: ({ channelId, body, attachments }) => {
      const files: Attachment[] = attachments ?? [];
      if (body.trim() === "" && files.length === 0)
        throw "message: body or attachment required";
      if (body.trim() !== "" && chars(body) > 4000)
        throw "body: must be <= 4000 characters";
      for (const file of files) {
        const problems = attachmentRecordProblems(file);
        if (problems.length) throw `attachment rejected: ${sentence(problems)}`;
      }
      const message: MessageInfo = {
        id: this.id("msg"),
        channelId,
        authorId: this.profile().id,
        body,
        sentAt: this.stamp(),
        editedAt: null,
        reactions: [],
        attachments: files,
        replyToId: null,
      };
      this.state.messages.push(message);
      return message;
    },
    edit_message: ({ messageId, body }) => {
      if (body.trim() === "") throw "body: required";
      if (chars(body) > 4000) throw "body: must be <= 4000 characters";
      const m = this.message(messageId);
      m.body = body;
      m.editedAt = this.stamp();
      return m;
    },
    delete_message: ({ messageId }) => {
      this.message(messageId);
      this.state.messages = this.state.messages.filter(
        (m) => m.id !== messageId,
      );
      return this.ordered(this.state.messages);
    },
    toggle_reaction: ({ messageId, emoji }) => {
      if (emoji.trim() === "") throw "emoji: required";
      const m = this.message(messageId);
      const me = this.profile().id;
      const reaction = m.reactions.find((r) => r.emoji === emoji);
      if (!reaction) m.reactions.push({ emoji, userIds: [me] });
      else if (reaction.userIds.includes(me))
        reaction.userIds = reaction.userIds.filter((u) => u !== me);
      else reaction.userIds.push(me);
      m.reactions = m.reactions.filter((r) => r.userIds.length > 0);
      return m;
    },
    search_messages: ({ query, channelId, hasAttachment }) => {
      if (query.trim() === "" && hasAttachment == null) return [];
      const words = query.toLowerCase().split(/\s+/).filter(Boolean);
      return this.ordered(this.state.messages).filter(
        (m) =>
          (channelId === null || m.channelId === channelId) &&
          (hasAttachment !== true || m.attachments.length > 0) &&
          words.every((w) => m.body.toLowerCase().includes(w)),
      );
    },
    mark_read: ({ channelId }) => {
      const lastReadAt = this.stamp();
      this.state.reads.set(channelId, lastReadAt);
      return { channelId, lastReadAt };
    },
    attach_file: ({ sourcePath }) => {
      const file = this.readFile(sourcePath, "cannot read file: ");
      const name = baseName(sourcePath);
      const mime = mimeFromName(name);
      const bytes = fileBytes(file);
      const problems = attachmentProblems({ name, mime, size: bytes.length });
      if (problems.length) throw sentence(problems);
      if (!contentMatchesMime(bytes.subarray(0, 16), mime))
        throw `type: file content does not match ${mime} (magic-byte check failed)`;
      const id = this.id("att");
      const path = `attachments/${id}_${sanitizeAttachmentName(name)}`;
      this.state.attachments.set(path, file);
      return { id, name, mime, size: bytes.length, path };
    },
    attachment_src: ({ path }) => {
      if (!isSafeAttachmentPath(path)) throw "unsafe attachment path";
      if (!this.state.attachments.has(path))
        throw "attachment not on this computer";
      return `/state/workspaces/${this.workspace().id}/${path}`;
    },
    open_attachment: ({ path }) => {
      if (!isSafeAttachmentPath(path)) throw "unsafe attachment path";
      if (!this.state.attachments.has(path))
        throw "attachment not on this computer";
      return null;
    },
  };

  private readFile(path: string, prefix: string): string {
    const file = this.state.files.get(path);
    if (file === undefined) throw `${prefix}${NO_FILE}`;
    return file;
  }

  /** A picture change as the host applies it: "set" stores the file once under its key. */
  private applyImage(
    slot: "avatar" | "banner",
    change: ImageChange | null | undefined,
    key: string,
  ): string {
    if (!change) return key;
    if (change.action === "clear") return "";
    const file = this.readFile(change.path, `${slot}: media storage i/o: `);
    const problem = pictureProblem(slot, file);
    if (problem) throw `${slot}: ${problem}`;
    const stored = mediaKey(file);
    this.state.media.set(stored, file);
    return stored;
  }

  private sortedChannels(): ChannelInfo[] {
    return [...this.state.channels].sort(
      (a, b) =>
        a.position - b.position ||
        a.createdAt.localeCompare(b.createdAt) ||
        (a.id < b.id ? -1 : 1),
    );
  }

  private summaries(): ChannelSummary[] {
    return this.sortedChannels().map((c) => {
      const list = this.ordered(
        this.state.messages.filter((m) => m.channelId === c.id),
      );
      const lastRead = timestampMillis(this.state.reads.get(c.id) ?? "");
      const last = list.at(-1);
      return {
        channelId: c.id,
        name: c.name,
        unread: list.filter((m) => timestampMillis(m.sentAt) > lastRead).length,
        lastPreview: last ? Array.from(last.body).slice(0, 60).join("") : null,
        lastAt: last ? last.sentAt : null,
      };
    });
  }
}
