import { act, fireEvent, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { renderWithServices } from "../../test/render";
import { AccountPanel, type AccountPort } from "./AccountPanel";

type Obj = Record<string, unknown>;

const flush = () => act(() => new Promise((r) => setTimeout(r, 0)));

const session = (id: string, current = false) => ({
  id,
  deviceName: current ? "This desk" : "Laptop",
  platform: "linux",
  current,
  remembered: !current,
  createdAt: "2026-03-01T10:00:00Z",
  lastSeenAt: "2026-03-01T11:00:00Z",
  expiresAt: "2026-04-01T10:00:00Z",
});

function fakePort(list: unknown[]) {
  const calls: { method: string; params: Obj }[] = [];
  const stored = { token: true };
  const port: AccountPort = {
    online: true,
    get stayLoggedIn() {
      return stored.token;
    },
    async call(method, params) {
      calls.push({ method, params: params as Obj });
      if (method === "auth.sessions.list") return list;
      if (method === "auth.password.change") {
        list = [list[0]];
        return { sessionsRevoked: 1 };
      }
      return null;
    },
    rememberDevice: () => void (stored.token = true),
    forgetDevice: () => void (stored.token = false),
    logout: async () => null,
  };
  return { port, calls, stored };
}

const type = (testId: string, value: string) =>
  fireEvent.change(screen.getByTestId(testId), { target: { value } });

describe("account panel", () => {
  it("offers no 'log out others' with a single session, and removes the stored token when unticked", async () => {
    const { port, stored } = fakePort([session("s1", true)]);
    renderWithServices(<AccountPanel port={port} />);
    await flush();
    expect(screen.getAllByTestId("account-session")).toHaveLength(1);
    expect(screen.queryByTestId("account-revoke-others")).toBeNull();
    fireEvent.click(screen.getByTestId("account-stay"));
    expect(stored.token).toBe(false);
  });

  it("keeps the change disabled for 7 characters, then changes and reports the other session", async () => {
    const { port, calls } = fakePort([session("s1", true), session("s2")]);
    renderWithServices(<AccountPanel port={port} />);
    await flush();
    expect(screen.getByTestId("account-revoke-others")).toBeTruthy();
    const change = screen.getByTestId(
      "account-password-change",
    ) as HTMLButtonElement;
    type("account-password-current", "old secret");
    type("account-password-new", "1234567");
    expect(screen.getByTestId("account-password-hint").textContent).toBe(
      "Use at least 8 characters.",
    );
    expect(change.disabled).toBe(true);
    type("account-password-new", "new secret");
    type("account-password-again", "new secret");
    expect(screen.queryByTestId("account-password-hint")).toBeNull();
    expect(change.disabled).toBe(false);
    fireEvent.click(change);
    await flush();
    await flush();
    expect(
      calls.find((c) => c.method === "auth.password.change")!.params,
    ).toEqual({
      currentPassword: "old secret",
      newPassword: "new secret",
    });
    expect(screen.getByTestId("account-notice").textContent).toBe(
      "Password changed; 1 other session logged out.",
    );
    expect(
      (screen.getByTestId("account-password-new") as HTMLInputElement).value,
    ).toBe("");
    expect(screen.getAllByTestId("account-session")).toHaveLength(1);
  });
});
