import { act, fireEvent, screen, waitFor } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { BridgeManager } from "../../base/devices/manager";
import {
  ReportClient,
  type BugReport,
  type ReportReceipt,
  type StoredReport,
} from "../../base/reports/client";
import type { RequestHooks } from "../../base/server/domain";
import { defaultPageSettings } from "../../base/settings/normalize";
import type { Settings } from "../../base/settings/record";
import { OFF } from "../../base/games/poller";
import { renderWithServices } from "../../test/render";
import { manualClock, testEnv } from "../../test/env";
import { orgServer } from "../../test/orgServer";
import { CATALOGUES } from "../../base/i18n/catalogues";
import { Translator } from "../../base/i18n/translator";
import { GamesPanel } from "../games/GamesPanel";
import { ReportPanel } from "../reports/ReportPanel";
import { DevicesPanel } from "./DevicesPanel";

type Obj = Record<string, unknown>;

// The report receiver the program posts to.
const org = orgServer();

const english = new Translator(CATALOGUES, {
  systemLanguages: () => ["en"],
  now: () => 0,
}).t;

describe("the connected-devices screen", () => {
  it("shows five of seven devices with the rest counted, and revokes after a second click", async () => {
    const calls: string[] = [];
    const devices = Array.from({ length: 7 }, (_, i) => ({
      deviceId: `dev-${i}`,
      label: `Deck ${i}`,
      deviceKind: i === 0 ? "toaster" : "streamdeck",
      scopes: ["state:read:operation"],
      pairedAt: "",
      lastSeenAt: "",
      revoked: false,
      paused: false,
    }));
    const listeners = new Set<() => void>();
    const manager = new BridgeManager(
      {
        emit: () => listeners.forEach((l) => l()),
        random: () => 0.5,
        now: () => 0,
        isOnline: () => true,
        current: () => ({ snapshot: { seq: 1 }, viewerId: "", link: "online" }),
      } as unknown as RequestHooks,
      () => ({
        invoke: async (command, args) => {
          calls.push(`${command} ${JSON.stringify(args)}`);
          return command === "bridge_status"
            ? { running: true, endpoint: "ws://127.0.0.1:8799", devices }
            : null;
        },
        listen: () => () => {},
      }),
    );
    renderWithServices(
      <DevicesPanel
        manager={manager}
        subscribe={(l) => {
          listeners.add(l);
          return () => void listeners.delete(l);
        }}
        online
      />,
    );
    await act(() => manager.start());
    expect(
      (await screen.findByTestId("bridge-endpoint")).textContent,
    ).toContain("ws://127.0.0.1:8799");
    expect(screen.getAllByTestId(/^bridge-device-/)).toHaveLength(5);
    expect(screen.getByTestId("bridge-more-hidden").textContent).toContain(
      "2 more",
    );
    expect(screen.getByTestId("bridge-device-dev-0").textContent).toContain(
      "Custom",
    );
    fireEvent.click(screen.getByTestId("bridge-revoke-dev-1"));
    expect(calls.some((c) => c.startsWith("bridge_revoke"))).toBe(false);
    await act(async () =>
      fireEvent.click(screen.getByTestId("bridge-revoke-confirm-dev-1")),
    );
    expect(calls).toContain('bridge_revoke {"deviceId":"dev-1"}');
    // The activity names the device, not its id.
    expect(screen.getByTestId("bridge-activity").textContent).toContain(
      "Revoked Deck 1",
    );
    expect(screen.getByTestId("bridge-activity").textContent).not.toContain(
      "dev-1",
    );
  });
});

describe("pairing a device", () => {
  it("lists the device that paired while its code was out, without leaving the screen", async () => {
    const clock = manualClock(0);
    const devices: unknown[] = [];
    const listeners = new Set<() => void>();
    const manager = new BridgeManager(
      {
        emit: () => listeners.forEach((l) => l()),
        random: () => 0.5,
        now: () => 0,
        isOnline: () => true,
        current: () => ({ snapshot: { seq: 1 }, viewerId: "", link: "online" }),
      } as unknown as RequestHooks,
      () => ({
        invoke: async (command) =>
          command === "bridge_status"
            ? { running: true, endpoint: "ws://127.0.0.1:8799", devices }
            : command === "bridge_pairing_code"
              ? {
                  code: "123-456",
                  scopes: ["state:read:operation"],
                  expiresAt: new Date(60_000).toISOString(),
                  endpoint: "ws://127.0.0.1:8799",
                }
              : null,
        listen: () => () => {},
      }),
    );
    renderWithServices(
      <DevicesPanel
        manager={manager}
        subscribe={(l) => {
          listeners.add(l);
          return () => void listeners.delete(l);
        }}
        online
      />,
      undefined,
      testEnv({ clock }),
    );
    await act(() => manager.start());
    await act(async () =>
      fireEvent.click(screen.getByTestId("bridge-issue-code")),
    );
    await screen.findByTestId("bridge-code");
    expect(screen.queryByTestId("bridge-device-dev-1")).toBeNull();

    devices.push({
      deviceId: "dev-1",
      label: "Deck",
      deviceKind: "streamdeck",
      scopes: ["state:read:operation"],
      pairedAt: "",
      lastSeenAt: "",
      revoked: false,
      paused: false,
    });
    await act(async () => clock.advance(1000));
    expect(await screen.findByTestId("bridge-device-dev-1")).toBeTruthy();
  });
});

describe("the registered-games panel", () => {
  it("adds a pasted path as its file name and shows the add error", () => {
    const saved: Partial<Settings>[] = [];
    const settings = { ...defaultPageSettings(), gameDetection: true };
    const view = {
      running: [],
      shown: null,
      manual: null,
      choice: null,
      detection: OFF,
      support: "offline" as const,
      activityName: null,
      setManual: () => {},
      setChoice: () => {},
    };
    renderWithServices(
      <GamesPanel
        settings={settings}
        onSave={(p) => saved.push(p)}
        view={view}
      />,
    );
    fireEvent.change(screen.getByTestId("games-add-name"), {
      target: { value: "Star Citizen" },
    });
    fireEvent.change(screen.getByTestId("games-add-exe"), {
      target: { value: "C:\\Games\\StarCitizen\\Bin64\\StarCitizen.exe" },
    });
    fireEvent.click(screen.getByTestId("games-add"));
    expect(saved[0]!.registeredGames).toEqual([
      {
        id: "star-citizen",
        name: "Star Citizen",
        exe: "StarCitizen.exe",
        share: true,
      },
    ]);
    fireEvent.change(screen.getByTestId("games-add-name"), {
      target: { value: "X" },
    });
    fireEvent.change(screen.getByTestId("games-add-exe"), {
      target: { value: "x.txt" },
    });
    fireEvent.click(screen.getByTestId("games-add"));
    expect(screen.getByTestId("games-add-error").textContent).toContain(
      "Use the game's program file name, like StarCitizen.exe.",
    );
    expect(screen.getByTestId("games-detection-line").textContent).toContain(
      "Detection is on, but no games are registered, so nothing is checked.",
    );
  });
});

describe("the report screen", () => {
  it("creates the draft, saves the written fields, approves, sends and exports to the chosen path", async () => {
    const calls: { command: string; args: Obj }[] = [];
    let stored: StoredReport | null = null;
    const current = () => stored!;
    const hash = () => JSON.stringify(current().report).length.toString();
    const client = new ReportClient(async (command, args: Obj) => {
      calls.push({ command, args });
      switch (command) {
        case "report_load":
          return stored;
        case "report_surfaces":
          return [
            { id: "main", label: "Main window", caution: "", available: true },
          ];
        case "report_diagnostics":
          return { app: "corvalen" };
        case "report_events":
          return [];
        case "report_save_draft":
          stored = {
            draftId: String(args.draftId),
            createdAt: "",
            report: args.report as BugReport,
            submission: {
              submissionId: "sub-1",
              payloadHash: "",
              state: "draft",
              attempts: 0,
              lastError: "",
              receipt: null,
            },
            approval: null,
          };
          stored.submission.payloadHash = hash();
          return stored;
        case "report_approve":
          stored = {
            ...current(),
            approval: {
              payloadHash: current().submission.payloadHash,
              approvedAt: "",
            },
          };
          return stored;
        case "report_enqueue":
          stored = {
            ...current(),
            submission: { ...current().submission, state: "queued" },
          };
          return stored;
        case "report_envelope":
          return { submissionId: "sub-1" };
        case "report_submit": {
          // The program posts the envelope to the receiver and hands back
          // its answer.
          const answer = await fetch(`${org.server().reportUrl}/report`, {
            method: "POST",
            headers: { "content-type": "application/json" },
            body: JSON.stringify(args.envelope),
          });
          return { status: answer.status, json: await answer.json() };
        }
        case "report_accept":
          stored = {
            ...current(),
            submission: {
              ...current().submission,
              state: "accepted",
              receipt: args.receipt as ReportReceipt,
            },
          };
          return stored;
        case "report_export":
          return `Written to ${args.path}`;
      }
      return null;
    }, english);
    org.server().setReport({ mode: "receipt" });
    const chosen: string[] = [];
    renderWithServices(
      <ReportPanel
        client={client}
        draftId="r-1"
        deliveryConfigured
        subsystem="settings"
        fileAddress={() => null}
        chooseExportPath={async (s) => {
          chosen.push(s);
          return "/home/me/r-1.json";
        }}
        onNewDraft={() => {}}
      />,
    );
    const title = await screen.findByTestId("report-field-title");
    expect(
      calls.find((c) => c.command === "report_save_draft")!.args.report,
    ).toMatchObject({
      title: "",
      diagnostics: { app: "corvalen", build: "0.3.1+0b364d7" },
      screenshot: null,
      screenshotUnavailable: false,
    });
    expect(
      (screen.getByTestId("report-send") as HTMLButtonElement).disabled,
    ).toBe(true);
    fireEvent.change(title, { target: { value: "Crash on join" } });
    await act(async () => fireEvent.click(screen.getByTestId("report-save")));
    expect(current().report.title).toBe("Crash on join");
    await act(async () =>
      fireEvent.click(screen.getByTestId("report-approve")),
    );
    await act(async () => fireEvent.click(screen.getByTestId("report-send")));
    await waitFor(() =>
      expect(screen.getByTestId("report-status").textContent).toContain(
        "Received as R-1. Awaiting the owner's review.",
      ),
    );
    expect(screen.getByTestId("report-send").textContent).toContain("Sent");
    expect(
      org
        .server()
        .received()
        .reports.map((r) => r.body),
    ).toEqual([{ submissionId: "sub-1" }]);
    await act(async () => fireEvent.click(screen.getByTestId("report-export")));
    expect(chosen).toEqual(["r-1.corvalen-report.json"]);
    expect(calls.at(-1)).toEqual({
      command: "report_export",
      args: { draftId: "r-1", path: "/home/me/r-1.json" },
    });
    expect(screen.getByTestId("report-notice").textContent).toContain(
      "Written to /home/me/r-1.json",
    );
  });
});
