/** The device bridge's records as the pages read them. */
import { isObject } from "../records";

export const DEVICE_KINDS = [
  "simulator",
  "streamdeck",
  "phone",
  "tablet",
  "overlay",
  "gameglass",
  "steamdeck",
  "custom",
] as const;
export type DeviceKind = (typeof DEVICE_KINDS)[number];

/** Scopes in the order the devices screen offers them. */
export const SCOPES = [
  "state:read:operation",
  "action:order",
  "action:logistics",
  "action:request",
  "action:comms",
  "overlay:control",
] as const;

export const BRIDGE_PROTOCOL = 1;

export interface BridgeDevice {
  deviceId: string;
  label: string;
  deviceKind: string;
  scopes: string[];
  pairedAt: string;
  lastSeenAt: string;
  revoked: boolean;
  paused: boolean;
}

export interface BridgeStatus {
  running: boolean;
  endpoint: string;
  devices: BridgeDevice[];
}

export interface PairingTicket {
  code: string;
  scopes: string[];
  expiresAt: string;
  endpoint: string;
}

export interface ActionRpc {
  method: string;
  params?: Record<string, unknown> | null;
}

export interface ActionDescriptor {
  id: string;
  label?: unknown;
  group?: string;
  consequential?: boolean;
  meta?: Record<string, unknown>;
  rpc?: ActionRpc | null;
  expectedRevision?: number;
  [key: string]: unknown;
}

export interface BridgeContext {
  operationId?: string;
  operationName?: string;
  operationStatus?: string;
  transferId?: string;
  transferStatus?: string;
  orderId?: string;
  orderText?: string;
  orderReceipt?: string;
  operationalState?: string;
  openRequests?: number;
  link?: string;
  [key: string]: unknown;
}

export interface ActionsSnapshot {
  generatedAt?: string;
  opsSeq?: number;
  viewerId?: string;
  actions: ActionDescriptor[];
  [key: string]: unknown;
}

export const emptyStatus = (): BridgeStatus => ({
  running: false,
  endpoint: "",
  devices: [],
});

const str = (v: unknown): string => (typeof v === "string" ? v : "");

export function readDevice(v: unknown): BridgeDevice | null {
  if (!isObject(v) || typeof v.deviceId !== "string") return null;
  return {
    deviceId: v.deviceId,
    label: str(v.label),
    deviceKind: str(v.deviceKind),
    scopes: Array.isArray(v.scopes)
      ? v.scopes.filter((s): s is string => typeof s === "string")
      : [],
    pairedAt: str(v.pairedAt),
    lastSeenAt: str(v.lastSeenAt),
    revoked: v.revoked === true,
    paused: v.paused === true,
  };
}

/** A missing or unreadable answer counts as the bridge not running. */
export function readStatus(v: unknown): BridgeStatus {
  if (!isObject(v)) return emptyStatus();
  return {
    running: v.running === true,
    endpoint: str(v.endpoint),
    devices: Array.isArray(v.devices)
      ? v.devices.map(readDevice).filter((d): d is BridgeDevice => d !== null)
      : [],
  };
}

export function readTicket(v: unknown): PairingTicket | null {
  if (!isObject(v) || typeof v.code !== "string") return null;
  return {
    code: v.code,
    scopes: Array.isArray(v.scopes)
      ? v.scopes.filter((s): s is string => typeof s === "string")
      : [],
    expiresAt: str(v.expiresAt),
    endpoint: str(v.endpoint),
  };
}
