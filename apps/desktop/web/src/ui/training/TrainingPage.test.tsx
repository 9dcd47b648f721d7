import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { renderWithServices } from "../../test/render";
import { chooseValue } from "../../test/select";
import { orgServer } from "../../test/orgServer";
import { TrainingPage } from "./TrainingPage";

const QUAL = "qual_3f2b8c1e-1234-4abc-9def-0123456789ab";
const org = orgServer();
const training = {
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
      accountId: "ada",
      status: "in_progress",
      completions: [{ stepId: "s2", status: "rejected", note: "again" }],
    },
  ],
};

async function page() {
  org.server().addAccount({ id: "bea", username: "bea", password: "x" });
  org.server().seed({
    training,
    ops: {
      qualifications: [{ id: QUAL, name: "Pilot", category: "flight" }],
      memberQualifications: [{ accountId: "bea", qualificationId: QUAL }],
    },
  });
  const me = await org.member("ada", ["manageOperations"]);
  const { training: client, ops } = me.connection;
  await Promise.all([client.load(), ops.load()]);
  renderWithServices(
    <TrainingPage
      client={client}
      ops={ops}
      subscribe={(l) => me.connection.subscribe(l)}
      online
      selfId="ada"
      isManager
      nameOf={(id) => id}
      members={() => [{ id: "bea", name: "Bea", disabled: false }]}
      loadMembers={() => {}}
      resolveUsers={() => {}}
      onOpenDebrief={() => {}}
    />,
  );
  return me;
}

describe("the training section", () => {
  it("marks steps only with the evidence they need, and a rejected step again", async () => {
    const me = await page();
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
    await waitFor(() =>
      expect(me.requests("training.step.mark").map((c) => c.params)).toEqual([
        { trackId: "t1", stepId: "s1", evidence: "clip" },
      ]),
    );
    // The rejected step can be marked again once the answer is in.
    await waitFor(() =>
      expect(within(landing!).getByTestId("trn-mark")).toHaveProperty(
        "disabled",
        false,
      ),
    );
  });

  it("names the qualification in a refused grant", async () => {
    await page();
    fireEvent.click(screen.getByTestId("trn-quals-toggle"));
    chooseValue(screen.getByTestId("trn-grant-member"), "bea");
    chooseValue(screen.getByTestId("trn-grant-qual"), QUAL);
    fireEvent.click(screen.getByTestId("trn-grant"));
    expect((await screen.findByTestId("trn-error")).textContent).toContain(
      "member already holds “Pilot”",
    );
  });
});
