// Types of the in-process helper, for the pages' TypeScript tests.

export interface CommunityServerOptions {
  port?: number;
  tls?: boolean;
  names?: string[];
  heartbeatMs?: number;
  pingEveryMs?: number;
  identityKey?: "rfc8032-test1";
  seed?: Record<string, unknown>;
  reportPort?: number;
  control?: boolean;
  cleanup?: (close: () => Promise<void>) => void;
}

export interface Received {
  requests: {
    at: number;
    id: string | null;
    method: string;
    params: any;
    idempotencyKey: string | null;
    sessionId: string | null;
    accountId: string | null;
  }[];
  hellos: any[];
  pongs: (string | null)[];
  http: { method: string; path: string; body: any; status: number }[];
  reports: { path: string; contentType: string | null; body: any; text: string }[];
  idempotencyKeys: { method: string; key: string; source: string | null }[];
}

export type TacticalEnforcement = "off" | "observe" | "enforce";

/** A board laid down by `seedBoard`; records are completed from defaults. */
export interface TacticalBoardDocument {
  id?: string;
  name?: string;
  createdBy?: string;
  board?: Record<string, unknown>;
  seq?: number;
  units?: Record<string, unknown>[];
  objectives?: Record<string, unknown>[];
  connections?: Record<string, unknown>[];
  wings?: Record<string, unknown>[];
  zones?: Record<string, unknown>[];
  orders?: Record<string, unknown>[];
  alerts?: Record<string, unknown>[];
  strokes?: Record<string, unknown>[];
  routes?: Record<string, unknown>[];
  assignments?: Record<string, unknown>[];
  readyResponses?: Record<string, unknown>[];
  incidents?: Record<string, unknown>[];
  countdowns?: Record<string, unknown>[];
  graphics?: Record<string, unknown>[];
  /** accountId → board role */
  roles?: Record<string, string>;
  grants?: {
    accountId: string;
    capability: string;
    scopeKind: string;
    scopeRef?: string;
    mode?: "grant" | "revoke";
  }[];
  enforcement?: TacticalEnforcement;
}

/** A board as "commander.tactical.snapshot" answers it. */
export type TacticalSnapshot = {
  boardId: string;
  seq: number;
  revision: number;
  board: Record<string, unknown>;
} & Record<string, unknown>;

export interface CommunityServer {
  port: number;
  url: string;
  wsUrl: string;
  reportUrl: string;
  controlUrl: string | null;
  caPem: string | null;
  identity: { publicKey: string; keyId: string };
  core: any;
  close(): Promise<void>;
  /** The store as a fresh server starts, faults and the journal cleared. */
  reset(): void;
  seed(data: Record<string, unknown>): void;
  /**
   * An organisation of the given size in one call: members `acc-org-NNNNNN`
   * (usernames `memberNNNNNN`, password "member-password"), channels
   * `ch-org-NNNNNN` holding messages a second apart, operations
   * `op-org-NNNNNN` each with its participations.
   */
  seedOrganisation(size?: {
    members?: number;
    channels?: number;
    messagesPerChannel?: number;
    operations?: number;
    participationsPerOperation?: number;
  }): { members: number; channels: number; messages: number; operations: number; participations: number };
  addAccount(account: {
    username: string;
    password: string;
    id?: string;
    displayName?: string;
    roleIds?: string[];
    disabled?: boolean;
  }): { id: string; username: string; displayName: string };
  issueToken(username: string): string;
  expireTokens(token?: string): void;
  pushEvent(stream: string | null, payload: unknown): number | null;
  pushOps(op: { type: string; [key: string]: unknown }): number;
  fault(
    name: "skipSeq" | "delay" | "deny" | "hang" | "drop" | "silence" | "protocolVersion",
    options?: Record<string, unknown>,
  ): void;
  clearFaults(): void;
  dropConnections(): void;
  sendFatal(code: "unsupportedVersion" | "authFailed" | "sessionExpired" | string): void;
  setVoice(
    config: {
      url: string;
      token: string;
      iceServers?: { urls: string | string[]; username?: string; credential?: string }[];
    } | null,
  ): void;
  /** Starts the loopback media server; voice.token then signs per member and room. */
  startMedia(): Promise<{ url: string }>;
  mediaFault(
    name: "refuseToken" | "dropMedia" | "delayJoin",
    options?: { reason?: string; identity?: string; ms?: number },
  ): void;
  mediaRooms(): Record<
    string,
    {
      identity: string;
      sid: string;
      speaking: boolean;
      /** The connections' states as the server sees them. */
      publisher: string;
      subscriber: string;
      /** Packets each published track brought in. */
      tracks: { sid: string; muted: boolean; received: number }[];
      /** Packets sent on to this member, by the publisher's track. */
      forwarded: Record<string, number>;
    }[]
  >;
  setReport(script: {
    mode?: "answer" | "receipt" | "hang" | "reset" | "refuse";
    status?: number;
    body?: unknown;
  }): Promise<void>;
  received(): Received;
  clearReceived(): void;
  sessionCount(): number;
  opsSnapshot(): Record<string, unknown> & { seq: number };
  seedBoard(document: TacticalBoardDocument): { boardId: string; seq: number };
  tacticalSnapshot(boardId: string): TacticalSnapshot | null;
  corruptAuditRow(boardId: string): void;
}

export function startCommunityServer(options?: CommunityServerOptions): Promise<CommunityServer>;
export const makeOpsRecord: Record<
  string,
  (overrides?: Record<string, unknown>) => Record<string, unknown>
>;
export function sampleSnapshot(): Record<string, unknown> & { seq: number };
export function identityTranscript(
  name: string,
  nonce: Uint8Array,
  exporter: Uint8Array,
): Uint8Array;
export const EXPORTER_LABEL: string;
export const TRANSCRIPT_LABEL: string;
export const CONTROL_FUNCTIONS: string[];
