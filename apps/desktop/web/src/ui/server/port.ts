import type {
  ConnectionView,
  ServerConnection,
} from "../../base/connection/connection";
import type { TrustRequest } from "../../platform/server/managed";

export interface ConnectRequest {
  address: string;
  username: string;
  password: string;
  remember: boolean;
  register: boolean;
  inviteCode: string | null;
}

export interface LinkView {
  address: string;
  unreadableAddress: boolean;
  zoneError: string | null;
  connection: ServerConnection | null;
  trust: { request: TrustRequest } | null;
  version: number;
  /** A remembered session will resume as soon as the link has started. */
  resuming?: boolean;
}

/** The server link as the connect form, the trust prompt and the badge use it. */
export interface LinkPort {
  getState(): LinkView;
  subscribe(listener: () => void): () => void;
  submit(request: ConnectRequest): void;
  disconnect(): void;
  logout(): Promise<void>;
  closeTrust(): void;
  reviewInvite(invite: string): Promise<void>;
  confirmInvite(invite: string, typedFingerprint: string): Promise<void>;
}

export type { ConnectionView };
