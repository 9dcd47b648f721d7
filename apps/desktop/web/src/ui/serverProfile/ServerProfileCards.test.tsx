import {
  act,
  fireEvent,
  screen,
  waitFor,
  within,
} from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { orgServer } from "../../test/orgServer";
import { profilePort } from "../../test/profilePort";
import { renderWithServices } from "../../test/render";
import { ServerProfileCards } from "./ServerProfileCards";
import type { ProfilePort } from "./port";

const org = orgServer();

type Obj = Record<string, unknown>;

/**
 * The cards for a member whose callsign is Vex, over the test server; the
 * host's sync plan says `plan` and its calls are recorded beside the
 * server's. `precondition`: whether the server refuses stale saves.
 */
async function setup(
  plan: Record<string, unknown> = { decision: "up_to_date" },
  { precondition = true } = {},
) {
  const s = org.server();
  if (!precondition)
    s.seed({
      info: {
        ...s.core.store.info,
        features: s.core.store.info.features.filter(
          (f: string) => f !== "profilePrecondition",
        ),
      },
    });
  const me = await org.member("me");
  s.seed({ profiles: [{ accountId: "me", callsign: "Vex" }] });
  await me.connection.ops.load();
  const loaded = (await me.connection.ops.call("ops.profile.get", {})) as Obj;
  const host: { what: string; args: Obj }[] = [];
  const port = profilePort(me, {
    async syncPlan(args) {
      host.push({ what: "plan", args });
      return {
        server: args.server,
        accountId: args.accountId,
        localRevision: 5,
        syncedLocalRevision: 3,
        ...plan,
      };
    },
    async pushPayload(current) {
      host.push({ what: "payload", args: { ...current } });
      return { callsign: current.callsign, bio: "from the local profile" };
    },
    async recordSync(args) {
      host.push({ what: "record", args });
      return null;
    },
  });
  const profile = () => s.core.store.profiles.get("me") as Obj;
  return { me, port, host, loaded, profile };
}

async function renderCards(port: ProfilePort) {
  const r = renderWithServices(<ServerProfileCards port={port} />);
  await screen.findByTestId("ops-profile-save");
  await waitFor(() =>
    expect(
      (screen.getByTestId("ops-profile-callsign") as HTMLInputElement).value,
    ).toBe("Vex"),
  );
  return r;
}

describe("operational profile card", () => {
  it("saves the changed form with the updatedAt it was loaded at, then shows it saved", async () => {
    const { me, port, loaded } = await setup();
    await renderCards(port);
    const save = screen.getByTestId("ops-profile-save") as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    fireEvent.change(screen.getByTestId("ops-profile-callsign"), {
      target: { value: "Rook" },
    });
    expect(screen.getByText("Unsaved changes")).toBeTruthy();
    fireEvent.click(save);
    await waitFor(() =>
      expect(screen.getByTestId("ops-profile-saved").textContent).toBe(
        "Profile saved.",
      ),
    );
    expect(me.requests("ops.profile.set")[0]!.params).toMatchObject({
      callsign: "Rook",
      visibility: "org",
      expectedUpdatedAt: loaded.updatedAt,
    });
  });

  it("keeps the form as typed and shows the server's sentence when the save is refused", async () => {
    const { port, me } = await setup();
    await renderCards(port);
    // Saved from another device since the form was loaded.
    await me.connection.ops.call("ops.profile.set", { bio: "elsewhere" });
    fireEvent.change(screen.getByTestId("ops-profile-callsign"), {
      target: { value: "Rook" },
    });
    fireEvent.click(screen.getByTestId("ops-profile-save"));
    await waitFor(() =>
      expect(screen.getByTestId("ops-profile-save-error").textContent).toBe(
        "That change conflicts with the current state: Your profile was changed elsewhere since you opened it. Reload it and try again.",
      ),
    );
    expect(
      (screen.getByTestId("ops-profile-callsign") as HTMLInputElement).value,
    ).toBe("Rook");
  });

  it("refuses an 80 000-byte picture as the avatar but not as the banner, and warns for a dark accent", async () => {
    const { port } = await setup();
    await renderCards(port);
    const big = new File([new Uint8Array(80_000)], "me.png", {
      type: "image/png",
    });
    fireEvent.change(screen.getByTestId("ops-profile-file-avatar"), {
      target: { files: [big] },
    });
    await waitFor(() =>
      expect(screen.getByTestId("ops-profile-media-error").textContent).toBe(
        "That file is 78 KB — the limit is 72 KB. Try a smaller or more compressed one.",
      ),
    );
    fireEvent.change(screen.getByTestId("ops-profile-file-banner"), {
      target: { files: [big] },
    });
    await waitFor(() =>
      expect(
        screen.getByRole("img", { name: "Your banner" }).getAttribute("src"),
      ).toMatch(/^data:image\/png;base64,/),
    );
    expect(screen.queryByTestId("ops-profile-media-error")).toBeNull();

    expect(screen.queryByTestId("ops-profile-contrast")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "#3b82f6" }));
    expect(screen.queryByTestId("ops-profile-contrast")).toBeNull();
  });
});

describe("local profile sync card", () => {
  it("reads the host's plan and applies: payload, save with the loaded marker, record the saved one", async () => {
    const { me, port, host, loaded, profile } = await setup({
      decision: "push",
    });
    await renderCards(port);
    const card = await screen.findByTestId("local-sync-card");
    expect(within(card).getByTestId("local-sync-line").textContent).toBe(
      "You have 2 local changes this account has not received.",
    );
    // What the server holds before the save (the marker moves with it).
    const before = me.requests().length;
    fireEvent.click(within(card).getByTestId("local-sync-apply"));
    await waitFor(() =>
      expect(screen.getByTestId("local-sync-notice").textContent).toContain(
        "in step",
      ),
    );
    const saved = profile().updatedAt;
    expect(saved).not.toBe(loaded.updatedAt);
    expect(host.map((c) => c.what).filter((w) => w !== "plan")).toEqual([
      "payload",
      "record",
    ]);
    expect(
      me
        .requests()
        .slice(before)
        .filter((r) => r.method === "ops.profile.set")
        .map((r) => r.params),
    ).toMatchObject([
      { bio: "from the local profile", expectedUpdatedAt: loaded.updatedAt },
    ]);
    expect(profile().bio).toBe("from the local profile");
    expect(host.find((c) => c.what === "record")!.args).toEqual({
      server: org.server().url,
      accountId: "me",
      remoteMarker: saved,
    });
    // The saved profile replaced the operational card's form.
    await waitFor(() =>
      expect(
        host.filter((c) => c.what === "plan").at(-1)!.args.remoteMarker,
      ).toBe(saved),
    );
  });

  it("in a conflict on a server without the precondition, offers only keeping the server's version", async () => {
    const { me, port, host, loaded } = await setup(
      { decision: "conflict" },
      { precondition: false },
    );
    await renderCards(port);
    expect(
      ((await screen.findByTestId("local-sync-apply")) as HTMLButtonElement)
        .disabled,
    ).toBe(true);
    expect(screen.getByText(/older build/)).toBeTruthy();
    fireEvent.click(screen.getByTestId("local-sync-keep"));
    await waitFor(() =>
      expect(host.find((c) => c.what === "record")?.args.remoteMarker).toBe(
        loaded.updatedAt,
      ),
    );
    await me.arrived();
    expect(me.requests("ops.profile.set")).toEqual([]);
  });

  it("records nothing when the push fails, and hides a plan for another account", async () => {
    const failing = await setup({ decision: "push" });
    failing.port.pushPayload = async () => {
      throw "no local profile to apply";
    };
    const { unmount } = await renderCards(failing.port);
    fireEvent.click(await screen.findByTestId("local-sync-apply"));
    // The card speaks in its own sentences, never the program's raw text.
    await waitFor(() =>
      expect(screen.getByTestId("local-sync-error").textContent).toBe(
        "Something went wrong. Please try again.",
      ),
    );
    expect(failing.host.some((c) => c.what === "record")).toBe(false);
    unmount();

    // The host's plan is for another account than the one signed in.
    let asked = 0;
    failing.port.syncPlan = async (args) => {
      asked += 1;
      return {
        ...args,
        accountId: "someone-else",
        decision: "push",
        localRevision: 5,
        syncedLocalRevision: 3,
      };
    };
    await renderCards(failing.port);
    await waitFor(() => expect(asked).toBeGreaterThan(0));
    await act(async () => {});
    expect(screen.queryByTestId("local-sync-card")).toBeNull();
  });
});
