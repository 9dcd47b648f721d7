/**
 * The catalogue's requests with the defaults the server expects filled in.
 * Every one goes through the connection's catalogue client, so offline calls
 * are refused the same way as elsewhere.
 */
import type { CatalogClient } from "../server/clients";
import { isList } from "../server/domain";
import {
  type Entity,
  type Hit,
  entityFrom,
  patchesFrom,
  providersFrom,
  searchAnswer,
} from "./model";
import { type PriceRow, priceAnswer } from "./prices";
import { objects } from "../records";

type Obj = Record<string, unknown>;

export class CatalogRequests {
  constructor(readonly client: CatalogClient) {}

  get patches() {
    return patchesFrom(this.client.data.patches);
  }
  get providers() {
    return providersFrom(this.client.data.providers);
  }
  private get patch() {
    return this.client.selectedPatch;
  }

  async search(p: {
    query: string;
    kinds?: readonly string[];
    limit?: number;
    offset?: number;
    manufacturer?: string;
  }): Promise<{ hits: Hit[]; total: number }> {
    return searchAnswer(
      await this.client.call("catalog.search", {
        query: p.query,
        kinds: p.kinds ?? [],
        patch: this.patch,
        manufacturer: p.manufacturer ?? "",
        limit: p.limit ?? 50,
        offset: p.offset ?? 0,
      }),
    );
  }

  async get(id: string): Promise<Entity> {
    const entity = entityFrom(
      await this.client.call("catalog.get", {
        id,
        patch: this.patch,
        snapshotId: "",
      }),
    );
    if (!entity) throw new Error("the server sent no entity");
    return entity;
  }

  async relationships(entityId: string): Promise<Obj[]> {
    return objects(
      await this.client.call("catalog.relationships", {
        entityId,
        patch: this.patch,
        snapshotId: "",
      }),
    );
  }

  async prices(entityId: string): Promise<{ rows: PriceRow[]; patch: string }> {
    return priceAnswer(
      await this.client.call("catalog.prices", {
        entityId,
        terminalEntityId: "",
        patch: this.patch,
        snapshotId: "",
        kinds: [],
        limit: 0,
      }),
    );
  }

  coverage(): Promise<unknown> {
    return this.client.call("catalog.coverage", {
      patch: this.patch,
      snapshotId: "",
    });
  }
  async snapshots(patch: string): Promise<Obj[]> {
    return objects(await this.client.call("catalog.snapshots", { patch }));
  }
  async conflicts(patch: string): Promise<Obj[]> {
    return objects(
      await this.client.call("catalog.conflicts", {
        patch,
        state: "open",
        limit: 200,
      }),
    );
  }
  resolveConflict(id: string, choice: string) {
    return this.client.call("catalog.resolveConflict", { id, choice });
  }
  validate(bundle: string) {
    return this.client.call("catalog.validate", { bundle });
  }
  async import(bundle: string, promote: boolean) {
    const answer = await this.client.call("catalog.import", {
      bundle,
      promote,
    });
    await this.client.load();
    return answer;
  }
  async promote(id: string) {
    const answer = await this.client.call("catalog.promote", { id });
    await this.client.load();
    return answer;
  }
  reject(id: string) {
    return this.client.call("catalog.reject", { id });
  }
  async rollback(patch: string) {
    const answer = await this.client.call("catalog.rollback", { patch });
    await this.client.load();
    return answer;
  }
  async setProviderState(providerId: string, state: string) {
    const answer = await this.client.call("catalog.setProviderState", {
      providerId,
      state,
    });
    await this.client.load();
    return answer;
  }
  async setOverride(
    entityId: string,
    patch: string,
    field: string,
    value: unknown,
  ) {
    const entity = entityFrom(
      await this.client.call("catalog.setOverride", {
        entityId,
        patch,
        field,
        value,
        note: "",
      }),
    );
    if (!entity) throw new Error("the server sent no entity");
    return entity;
  }
  /** The server answers with every patch, which then replaces the client's list. */
  async setDefaultPatch(code: string) {
    const answer = await this.client.call("catalog.setDefaultPatch", { code });
    if (isList(answer)) {
      this.client.takePatches(answer);
    }
    return answer;
  }
  resolve(providerId: string, keyKind: string, key: string) {
    return this.client.call("catalog.resolve", { providerId, keyKind, key });
  }
  export(patch: string) {
    return this.client.call("catalog.export", { patch, kinds: [] });
  }
  providerSecret(providerId: string) {
    return this.client.call("catalog.providerSecret", { providerId });
  }
  providerPermission(providerId: string) {
    return this.client.call("catalog.providerPermission", { providerId });
  }
  sync(providerId: string, patch: string, dryRun: boolean) {
    return this.client.call("catalog.sync", {
      providerId,
      patch,
      kinds: [],
      dryRun,
    });
  }
  syncCancel(id: string) {
    return this.client.call("catalog.syncCancel", { id });
  }
  syncRunLog(id: string) {
    return this.client.call("catalog.syncRunLog", { id });
  }
  syncRuns() {
    return this.client.call("catalog.syncRuns", { providerId: "", limit: 20 });
  }
  autoRefresh(providerId: string) {
    return this.client.call("catalog.autoRefresh", { providerId });
  }
  setAutoRefresh(providerId: string, enabled: boolean, everyHours: number) {
    return this.client.call("catalog.autoRefresh", {
      providerId,
      set: true,
      enabled,
      everyHours,
      kinds: [],
    });
  }
}
