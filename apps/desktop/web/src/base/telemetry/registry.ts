/**
 * The pages' one telemetry registry: the hub of the selected operation, the
 * adapters installed by the member (applied to whichever hub is current) and
 * the position reporter every hub hands its positions to.
 */
import { type HubOptions, type Patch, TelemetryHub } from "./hub";
import type { PositionReporter } from "./position";
import type { TelemetryAdapter } from "./types";
import { Signal } from "../store";

export class HubRegistry {
  private hub: TelemetryHub | null = null;
  private key: string | null = null;
  private readonly installed = new Map<string, TelemetryAdapter>();
  private readonly changes = new Signal();

  constructor(
    private readonly reporter: PositionReporter | null,
    private readonly options: Omit<HubOptions, "send"> = {},
  ) {}

  current(): TelemetryHub | null {
    return this.hub;
  }
  currentKey(): string | null {
    return this.key;
  }

  hubFor(key: string, make: () => TelemetryHub): TelemetryHub {
    if (this.hub && this.key === key) return this.hub;
    this.hub?.dispose();
    const hub = make();
    if (this.reporter) {
      const reporter = this.reporter;
      hub.positionSink = (o) => reporter.observe(o);
    }
    for (const adapter of this.installed.values()) hub.register(adapter);
    this.hub = hub;
    this.key = key;
    this.notify();
    return hub;
  }

  hubForOperation(
    operationId: string,
    send: (patch: Patch) => Promise<unknown>,
  ): TelemetryHub {
    return this.hubFor(
      operationId,
      () =>
        new TelemetryHub({
          ...this.options,
          send: (patch) => send({ operationId, ...patch }),
        }),
    );
  }

  bind(hub: TelemetryHub, key: string): void {
    if (this.hub === hub) return;
    this.hub?.dispose();
    this.hub = hub;
    this.key = key;
    this.notify();
  }

  release(): void {
    if (!this.hub) return;
    this.hub.dispose();
    this.hub = null;
    this.key = null;
    this.notify();
  }

  addAdapter(adapter: TelemetryAdapter): void {
    this.installed.set(adapter.id, adapter);
    this.hub?.register(adapter);
    this.notify();
  }

  removeAdapter(id: string): void {
    this.installed.delete(id);
    this.hub?.unregister(id);
    this.notify();
  }

  installedAdapters(): TelemetryAdapter[] {
    return [...this.installed.values()];
  }

  subscribe(listener: () => void): () => void {
    return this.changes.subscribe(listener);
  }

  private notify(): void {
    this.changes.emit();
  }
}

interface ParticipationValues {
  operationalState?: unknown;
  stateChangedAt?: unknown;
  stateSource?: unknown;
  location?: unknown;
  locationUpdatedAt?: unknown;
  currentAssetId?: unknown;
  updatedAt?: unknown;
  fuelPct?: unknown;
  ammoPct?: unknown;
  hullPct?: unknown;
  resourcesUpdatedAt?: unknown;
}

const str = (v: unknown) => (typeof v === "string" ? v : "");

/** What the server already knows of the member, as the hub's starting values. */
export function seedFromParticipation(
  hub: TelemetryHub,
  p: ParticipationValues,
): void {
  const changed = str(p.stateChangedAt);
  if (changed)
    hub.seed(
      "operationalState",
      p.operationalState,
      changed,
      str(p.stateSource) === "player" ? "manual" : "adapter",
    );
  if (str(p.location) && str(p.locationUpdatedAt))
    hub.seed("location", p.location, str(p.locationUpdatedAt));
  if (str(p.currentAssetId) && str(p.updatedAt))
    hub.seed("currentAsset", p.currentAssetId, str(p.updatedAt));
  const resourcesAt = str(p.resourcesUpdatedAt);
  if (resourcesAt)
    for (const field of ["fuelPct", "ammoPct", "hullPct"] as const)
      hub.seed(field, p[field], resourcesAt);
}
