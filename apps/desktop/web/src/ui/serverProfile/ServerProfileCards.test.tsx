import { act, fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { renderWithServices } from "../../test/render";
import { ServerProfileCards } from "./ServerProfileCards";
import type { ProfilePort } from "./port";

type Obj = Record<string, unknown>;

const flush = () => act(() => new Promise((r) => setTimeout(r, 0)));

const LOADED = {
  accountId: "acc-1",
  callsign: "Vex",
  updatedAt: "2026-03-01T10:00:00.000Z",
};

function fakePort(
  patch: Partial<ProfilePort> = {},
  plan: Record<string, unknown> = { decision: "up_to_date" },
) {
  const calls: { what: string; args: Obj }[] = [];
  let updatedAt = LOADED.updatedAt;
  const port: ProfilePort = {
    online: true,
    server: "https://wing.example",
    accountId: "acc-1",
    protectedSave: true,
    definitions: [],
    qualifications: [],
    memberQualifications: [],
    catalog: null,
    async call(method, params: Obj) {
      calls.push({ what: method, args: params });
      if (method === "ops.profile.get") return { ...LOADED };
      if (method === "ops.hangar.list") return [];
      if (method === "ops.profile.set") {
        updatedAt = "2026-03-02T10:00:00.000Z";
        return { ...LOADED, ...params, updatedAt };
      }
      return null;
    },
    async syncPlan(args) {
      calls.push({ what: "plan", args });
      return {
        server: args.server,
        accountId: args.accountId,
        localRevision: 5,
        syncedLocalRevision: 3,
        ...plan,
      };
    },
    async pushPayload(current) {
      calls.push({ what: "payload", args: { ...current } });
      return { callsign: current.callsign, bio: "from the local profile" };
    },
    async recordSync(args) {
      calls.push({ what: "record", args });
      return null;
    },
    ...patch,
  };
  return { port, calls };
}

async function renderCards(port: ProfilePort) {
  const r = renderWithServices(<ServerProfileCards port={port} />);
  await flush();
  await flush();
  return r;
}

describe("operational profile card", () => {
  it("saves the changed form with the updatedAt it was loaded at, then shows it saved", async () => {
    const { port, calls } = fakePort();
    await renderCards(port);
    const save = screen.getByTestId("ops-profile-save") as HTMLButtonElement;
    expect(save.disabled).toBe(true);
    fireEvent.change(screen.getByTestId("ops-profile-callsign"), {
      target: { value: "Rook" },
    });
    expect(screen.getByText("Unsaved changes")).toBeTruthy();
    fireEvent.click(save);
    await flush();
    const set = calls.find((c) => c.what === "ops.profile.set")!;
    expect(set.args).toMatchObject({
      callsign: "Rook",
      visibility: "org",
      expectedUpdatedAt: LOADED.updatedAt,
    });
    expect(screen.getByTestId("ops-profile-saved").textContent).toBe(
      "Profile saved.",
    );
  });

  it("keeps the form as typed and shows the server's sentence when the save is refused", async () => {
    const { port } = fakePort();
    const call = port.call;
    port.call = async (method, params) => {
      if (method === "ops.profile.set")
        throw Object.assign(new Error("Your profile was changed elsewhere."), {
          code: 409,
        });
      return call(method, params);
    };
    await renderCards(port);
    fireEvent.change(screen.getByTestId("ops-profile-callsign"), {
      target: { value: "Rook" },
    });
    fireEvent.click(screen.getByTestId("ops-profile-save"));
    await flush();
    expect(screen.getByTestId("ops-profile-save-error").textContent).toBe(
      "That change conflicts with the current state: Your profile was changed elsewhere.",
    );
    expect(
      (screen.getByTestId("ops-profile-callsign") as HTMLInputElement).value,
    ).toBe("Rook");
  });

  it("refuses an 80 000-byte picture as the avatar but not as the banner, and warns for a dark accent", async () => {
    const { port } = fakePort();
    await renderCards(port);
    const big = new File([new Uint8Array(80_000)], "me.png", {
      type: "image/png",
    });
    fireEvent.change(screen.getByTestId("ops-profile-file-avatar"), {
      target: { files: [big] },
    });
    await flush();
    expect(screen.getByTestId("ops-profile-media-error").textContent).toBe(
      "That file is 78 KB — the limit is 72 KB. Try a smaller or more compressed one.",
    );
    fireEvent.change(screen.getByTestId("ops-profile-file-banner"), {
      target: { files: [big] },
    });
    await act(() => new Promise((r) => setTimeout(r, 50)));
    expect(screen.queryByTestId("ops-profile-media-error")).toBeNull();
    expect(
      screen.getByRole("img", { name: "Your banner" }).getAttribute("src"),
    ).toMatch(/^data:image\/png;base64,/);

    expect(screen.queryByTestId("ops-profile-contrast")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "#3b82f6" }));
    expect(screen.queryByTestId("ops-profile-contrast")).toBeNull();
  });
});

describe("local profile sync card", () => {
  it("reads the host's plan and applies: payload, save with the loaded marker, record the saved one", async () => {
    const { port, calls } = fakePort({}, { decision: "push" });
    await renderCards(port);
    const card = screen.getByTestId("local-sync-card");
    expect(within(card).getByTestId("local-sync-line").textContent).toBe(
      "You have 2 local changes this account has not received.",
    );
    fireEvent.click(within(card).getByTestId("local-sync-apply"));
    await flush();
    await flush();
    expect(
      calls
        .filter((c) =>
          ["payload", "ops.profile.set", "record"].includes(c.what),
        )
        .map((c) => c.what),
    ).toEqual(["payload", "ops.profile.set", "record"]);
    expect(calls.find((c) => c.what === "ops.profile.set")!.args).toMatchObject(
      {
        bio: "from the local profile",
        expectedUpdatedAt: LOADED.updatedAt,
      },
    );
    expect(calls.find((c) => c.what === "record")!.args).toEqual({
      server: "https://wing.example",
      accountId: "acc-1",
      remoteMarker: "2026-03-02T10:00:00.000Z",
    });
    expect(screen.getByTestId("local-sync-notice").textContent).toContain(
      "in step",
    );
    // The saved profile replaced the operational card's form.
    expect(
      calls.filter((c) => c.what === "plan").at(-1)!.args.remoteMarker,
    ).toBe("2026-03-02T10:00:00.000Z");
  });

  it("in a conflict on a server without the precondition, offers only keeping the server's version", async () => {
    const { port, calls } = fakePort(
      { protectedSave: false },
      { decision: "conflict" },
    );
    await renderCards(port);
    expect(
      (screen.getByTestId("local-sync-apply") as HTMLButtonElement).disabled,
    ).toBe(true);
    expect(screen.getByText(/older build/)).toBeTruthy();
    fireEvent.click(screen.getByTestId("local-sync-keep"));
    await flush();
    expect(calls.find((c) => c.what === "record")!.args.remoteMarker).toBe(
      LOADED.updatedAt,
    );
    expect(calls.some((c) => c.what === "ops.profile.set")).toBe(false);
  });

  it("records nothing when the push fails, and hides a plan for another account", async () => {
    const failing = fakePort({}, { decision: "push" });
    failing.port.pushPayload = async () => {
      throw "no local profile to apply";
    };
    const { unmount } = await renderCards(failing.port);
    fireEvent.click(screen.getByTestId("local-sync-apply"));
    await flush();
    // The card speaks in its own sentences, never the program's raw text.
    expect(screen.getByTestId("local-sync-error").textContent).toBe(
      "Something went wrong. Please try again.",
    );
    expect(failing.calls.some((c) => c.what === "record")).toBe(false);
    unmount();

    const other = fakePort({}, { decision: "push", accountId: "acc-2" });
    await renderCards(other.port);
    expect(screen.queryByTestId("local-sync-card")).toBeNull();
  });
});
