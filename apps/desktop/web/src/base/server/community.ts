/**
 * What the server says about the community and the user's place in it:
 * roles, members, categories, the user's roles and capabilities, the
 * server's features and its name and icons. Each is read when a session
 * opens; a failed read keeps what was known (features become none).
 */
import { parseCategory, parseMember, parseRole } from "../parse/community";
import { isObject, text, texts } from "../records";
import type { Account } from "./auth";
import type { OpenPhase, SessionCore } from "./core";
import { StateStore } from "./domain";
import { IdIndex } from "./recordIndex";

export interface Role {
  id: string;
  name?: string;
  [key: string]: unknown;
}

/** A member as the server lists it; views skip rows without a text id. */
export interface Member {
  id?: unknown;
  roleIds?: unknown;
  [key: string]: unknown;
}

export interface Category {
  id?: string;
  [key: string]: unknown;
}

export interface CommunityIdentity {
  name: string;
  icon: string;
  iconImage: string;
}

export interface CommunityState {
  categories: Category[];
  serverRoles: Role[];
  serverMembers: Member[];
  myRoleIds: string[];
  myCapabilities: string[];
  serverFeatures: string[];
  identityInfo: CommunityIdentity;
}

export class CommunityStore extends StateStore<CommunityState> {
  constructor(private readonly core: SessionCore) {
    super(
      {
        categories: [],
        serverRoles: [],
        serverMembers: [],
        myRoleIds: [],
        myCapabilities: [],
        serverFeatures: [],
        identityInfo: { name: "", icon: "", iconImage: "" },
      },
      core.hooks,
    );
  }

  open(phase: OpenPhase): void {
    if (phase !== "load") return;
    void this.fetchServerRoles();
    void this.fetchMe();
    void this.fetchServerMembers();
    void this.fetchCategories();
    void this.fetchServerFeatures();
  }

  private take(members: Partial<CommunityState>): void {
    this.replace({ ...this.state, ...members });
  }

  /** A read whose failure keeps what is known (or runs `onFailure`). */
  private async read(
    method: string,
    take: (answer: unknown) => void,
    onFailure?: () => void,
  ): Promise<void> {
    try {
      take(await this.core.request(method, null));
    } catch {
      onFailure?.();
    }
    this.notify();
  }

  fetchServerRoles() {
    return this.read("server.roles", (a) =>
      this.take({
        // A role without an id cannot be given to anyone.
        serverRoles: this.core.readList("role", a, parseRole),
      }),
    );
  }

  fetchMe() {
    return this.read("server.me", (a) => {
      if (!isObject(a)) return;
      this.take({
        myRoleIds: texts(a.roleIds),
        myCapabilities: texts(a.capabilities),
      });
      // After a resume the session knows the token but not yet the account.
      if (!this.core.auth.account && isObject(a.account))
        this.core.auth.account = a.account as unknown as Account;
    });
  }

  fetchCategories() {
    return this.read("category.list", (a) =>
      this.take({
        categories: this.core.readList("category", a, parseCategory),
      }),
    );
  }

  fetchServerMembers() {
    return this.read("server.members", (a) =>
      this.take({
        serverMembers: this.core.readList("member", a, parseMember),
      }),
    );
  }

  fetchServerFeatures() {
    return this.read(
      "server.info",
      (a) => {
        const info = isObject(a) ? a : {};
        this.take({
          serverFeatures: texts(info.features),
          identityInfo: {
            name: text(info.name),
            icon: text(info.icon),
            iconImage: text(info.iconImage),
          },
        });
      },
      () => this.take({ serverFeatures: [] }),
    );
  }

  /** Passes when the user holds "administrator" or the capability asked for. */
  hasCapability(capability: string): boolean {
    const mine = this.state.myCapabilities;
    return mine.includes("administrator") || mine.includes(capability);
  }

  /** Every member row asks, so the answer comes from an index, not a scan. */
  memberRoleIds(userId: string): string[] {
    const member = this.members.get(userId);
    return member ? texts(member.roleIds) : [];
  }

  role(roleId: string): Role | undefined {
    return this.roles.get(roleId);
  }

  private get members(): ReadonlyMap<string, Member> {
    return this.memberIndex.of(this.state.serverMembers);
  }

  private get roles(): ReadonlyMap<string, Role> {
    return this.roleIndex.of(this.state.serverRoles);
  }

  private readonly memberIndex = new IdIndex<Member>();
  private readonly roleIndex = new IdIndex<Role>();

  supportsFeature(name: string): boolean {
    return this.state.serverFeatures.includes(name);
  }
}
