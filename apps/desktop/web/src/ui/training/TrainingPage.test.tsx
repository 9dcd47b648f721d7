import { fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { OpsClient } from "../../base/ops/client";
import { OpsError } from "../../base/server/errors";
import { TrainingClient } from "../../base/server/clients";
import { renderWithServices } from "../../test/render";
import { chooseValue } from "../../test/select";
import { fakeHooks } from "../../test/orgHooks";
import { TrainingPage } from "./TrainingPage";

const QUAL = "qual_3f2b8c1e-1234-4abc-9def-0123456789ab";
const state = {
  tracks: [
    {
      id: "t1",
      name: "Pilot basics",
      status: "active",
      awardsQualificationId: QUAL,
      steps: [
        { id: "s1", title: "Solo", kind: "event", evidenceRequired: true },
        { id: "s2", title: "Landing", kind: "checklist" },
      ],
    },
  ],
  enrollments: [
    {
      trackId: "t1",
      accountId: "me",
      status: "in_progress",
      completions: [{ stepId: "s2", status: "rejected", note: "again" }],
    },
  ],
  endorsementQueue: [],
  succession: [],
  recommendations: [],
  computedAt: "",
};

async function page() {
  const fake = fakeHooks((method) => {
    if (method === "training.state") return state;
    if (method === "training.reminders") return [];
    if (method === "ops.snapshot")
      return {
        seq: 1,
        qualifications: [{ id: QUAL, name: "Pilot", category: "flight" }],
        memberQualifications: [],
      };
    if (method === "ops.qualification.grant")
      return new OpsError(409, `member already holds ${QUAL}`);
    return null;
  });
  const client = new TrainingClient(fake.hooks);
  const ops = new OpsClient(fake.hooks);
  await Promise.all([client.load(), ops.load()]);
  renderWithServices(
    <TrainingPage
      client={client}
      ops={ops}
      subscribe={fake.subscribe}
      online
      selfId="me"
      isManager
      nameOf={(id) => id}
      members={() => [{ id: "bea", name: "Bea", disabled: false }]}
      loadMembers={() => {}}
      resolveUsers={() => {}}
      onOpenDebrief={() => {}}
    />,
  );
  await fake.flush();
  return fake;
}

describe("the training section", () => {
  it("marks steps only with the evidence they need, and a rejected step again", async () => {
    const fake = await page();
    fireEvent.click(screen.getByTestId("trn-entry"));
    expect(screen.getByTestId("trn-progress").textContent).toBe(
      "0 endorsed · 0 awaiting · 2 steps",
    );
    const [solo, landing] = screen.getAllByTestId("trn-step");
    const mark = within(solo!).getByTestId("trn-mark");
    expect(mark).toHaveProperty("disabled", true);
    fireEvent.change(within(solo!).getByTestId("trn-evidence"), {
      target: { value: "  clip  " },
    });
    expect(mark).toHaveProperty("disabled", false);
    fireEvent.click(mark);
    await fake.flush();
    expect(
      fake.calls.find((c) => c.method === "training.step.mark")?.params,
    ).toEqual({ trackId: "t1", stepId: "s1", evidence: "clip" });
    expect(within(landing!).getByTestId("trn-mark")).toHaveProperty(
      "disabled",
      false,
    );
  });

  it("names the qualification in a refused grant", async () => {
    const fake = await page();
    fireEvent.click(screen.getByTestId("trn-quals-toggle"));
    chooseValue(screen.getByTestId("trn-grant-member"), "bea");
    chooseValue(screen.getByTestId("trn-grant-qual"), QUAL);
    fireEvent.click(screen.getByTestId("trn-grant"));
    await fake.flush();
    expect(screen.getByTestId("trn-error").textContent).toContain(
      "member already holds “Pilot”",
    );
  });
});
