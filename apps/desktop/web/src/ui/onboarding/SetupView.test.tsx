import { act, fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { onboardingFrom } from "../../base/onboarding/model";
import { renderWithServices } from "../../test/render";
import { seriousViolations } from "../../test/axe";
import { type SetupViewProps, SetupView } from "./SetupView";

const stateWith = (meSteps: unknown[], meTotal = 8) =>
  onboardingFrom({
    org: { archetype: "", steps: [] },
    me: { accountId: "me", steps: meSteps },
    facts: { members: 3 },
    meDone: 0,
    meTotal,
    orgDone: 2,
    orgTotal: 10,
    computedAt: "2026-03-01T18:00:00Z",
  })!;

function setup(patch: Partial<SetupViewProps> = {}) {
  const props: SetupViewProps = {
    state: stateWith([]),
    loaded: true,
    loadError: null,
    online: true,
    canManage: true,
    onRefresh: vi.fn(),
    onMark: vi.fn(async () => null),
    onPreview: vi.fn(async (archetype: string) => ({
      archetype,
      title: "Star Citizen Fleet",
      qualifications: ["Pilot", "Gunner"],
      existingQualifications: ["Medic"],
      units: ["Command", "Alpha Wing"],
      comms: ["Command net"],
      rehearsalName: "Fleet rehearsal",
    })),
    onApply: vi.fn(async () => null),
    onNavigate: vi.fn(),
    onAction: vi.fn(),
    ...patch,
  };
  const view = renderWithServices(<SetupView {...props} />);
  return { props, view };
}

const step = (scope: string, id: string) =>
  within(screen.getByTestId(`setup-${scope}`))
    .getAllByTestId("setup-step")
    .find((e) => e.dataset.step === id)!;
const flush = () => act(() => new Promise((r) => setTimeout(r, 0)));

describe("the setup screen", () => {
  it("a manual, skippable pending step offers its action, Mark done and Skip; skipped, its consequence and Reopen", async () => {
    const { props, view } = setup();
    const media = step("me", "media");
    expect(
      within(media)
        .getAllByRole("button")
        .map((b) => b.textContent),
    ).toEqual(["Open settings", "Mark done", "Skip"]);
    fireEvent.click(within(media).getByTestId("setup-skip"));
    await flush();
    expect(props.onMark).toHaveBeenCalledWith("me", "media", "skipped");

    view.unmount();
    const again = setup({
      onMark: props.onMark,
      state: stateWith([
        { id: "media", status: "skipped", note: "no headset" },
      ]),
    });
    const skipped = step("me", "media");
    expect(
      within(skipped).getByTestId("setup-skip-consequence").textContent,
    ).toBe("Your first net may start with a silent microphone. — no headset");
    fireEvent.click(within(skipped).getByTestId("setup-reopen"));
    expect(props.onMark).toHaveBeenLastCalledWith("me", "media", "pending");
    expect(within(step("org", "ready")).queryAllByRole("button")).toEqual([]);
    expect(await seriousViolations(again.view.container)).toEqual([]);
  });

  it("Apply is enabled only while a preview of the chosen archetype is shown", async () => {
    const { props } = setup();
    const apply = () => screen.getByTestId("setup-apply") as HTMLButtonElement;
    expect(apply().disabled).toBe(true);
    fireEvent.click(screen.getByTestId("setup-preview"));
    await flush();
    expect(props.onPreview).toHaveBeenCalledWith("fleet");
    expect(screen.getByTestId("setup-preview-body").textContent).toContain(
      "Applying Star Citizen Fleet creates the following ordinary objects.",
    );
    expect(screen.getByTestId("setup-preview-body").textContent).toContain(
      "Already defined, reused: Medic",
    );
    expect(apply().disabled).toBe(false);
    fireEvent.click(screen.getByTestId("setup-archetype-mining"));
    expect(apply().disabled).toBe(true);
    expect(screen.queryByTestId("setup-preview-body")).toBeNull();
    fireEvent.click(screen.getByTestId("setup-preview"));
    await flush();
    fireEvent.click(apply());
    await flush();
    expect(props.onApply).toHaveBeenCalledWith("mining");
    expect(screen.queryByTestId("setup-preview-body")).toBeNull();
  });

  it("members without the right see no organisation card; with no steps the progress reads 0%", () => {
    setup({ canManage: false, state: stateWith([], 0) });
    expect(screen.queryByTestId("setup-org")).toBeNull();
    expect(screen.getByTestId("setup-me").textContent).toContain(
      "0 of 0 done · 0%",
    );
  });
});
