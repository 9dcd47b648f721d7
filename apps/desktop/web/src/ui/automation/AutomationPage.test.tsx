import { fireEvent, screen, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { AutomationClient } from "../../base/server/clients";
import { renderWithServices } from "../../test/render";
import { chooseValue, chosenValue, offered } from "../../test/select";
import { fakeHooks } from "../../test/orgHooks";
import { AutomationPage } from "./AutomationPage";

async function page() {
  const fake = fakeHooks((method, params) => {
    if (method === "automation.state")
      return { rules: [], approvals: [], computedAt: "" };
    if (method === "automation.rule.set") return { id: "rule-1", ...params };
    return null;
  });
  const client = new AutomationClient(fake.hooks);
  renderWithServices(
    <AutomationPage
      client={client}
      subscribe={fake.subscribe}
      online
      allowed
      capabilities={["manageLogistics", "manageOperations"]}
      nameOf={(id) => id}
      onOpenOperation={() => {}}
    />,
  );
  await fake.flush();
  return fake;
}

const change = (el: HTMLElement, value: string) =>
  fireEvent.change(el, { target: { value } });

describe("the rule editor", () => {
  it("marks gated actions, caps actions at five and reads typed numbers into their floors", async () => {
    const fake = await page();
    expect(screen.getByText(/No rules yet\. A rule reacts/)).toBeTruthy();
    fireEvent.click(screen.getByTestId("aut-new"));
    change(screen.getByTestId("aut-name"), "  Escalate  ");

    // The trigger switch empties the conditions; a new one takes the first field.
    fireEvent.click(screen.getByTestId("aut-add-condition"));
    chooseValue(screen.getByTestId("aut-trigger"), "orderIssued");
    expect(screen.queryAllByTestId("aut-condition")).toHaveLength(0);
    fireEvent.click(screen.getByTestId("aut-add-condition"));
    expect(chosenValue(screen.getByTestId("aut-cond-field"))).toBe("priority");

    const add = screen.getByTestId("aut-add-action");
    fireEvent.click(add);
    fireEvent.click(add);
    const kinds = screen.getAllByTestId("aut-action-kind");
    chooseValue(kinds[1]!, "requestApproval");
    chooseValue(kinds[2]!, "notifyMembers");
    const actions = screen.getAllByTestId("aut-action");
    expect(
      actions.map((a) => within(a).queryByTestId("aut-gated") !== null),
    ).toEqual([false, true, true]);
    fireEvent.click(add);
    fireEvent.click(add);
    expect(add).toHaveProperty("disabled", true);

    change(screen.getByTestId("aut-quota"), "0");
    change(within(actions[0]!).getByLabelText("Delay (minutes)"), "-5");
    expect(screen.getByTestId("aut-save")).toHaveProperty("disabled", false);
    fireEvent.click(screen.getByTestId("aut-save"));
    await fake.flush();
    const sent = fake.calls.find((c) => c.method === "automation.rule.set")!
      .params as {
      name: string;
      definition: {
        quotaPerHour: number;
        actions: { delayMinutes: number }[];
        conditions: unknown[];
      };
    };
    expect(sent.name).toBe("Escalate");
    expect(sent.definition.quotaPerHour).toBe(1);
    expect(sent.definition.actions).toHaveLength(5);
    expect(sent.definition.actions[0].delayMinutes).toBe(0);
    expect(sent.definition.conditions).toEqual([
      { field: "priority", op: "eq", value: "" },
    ]);
  });

  it("a notify action names one of the server's capabilities", async () => {
    const fake = await page();
    fireEvent.click(screen.getByTestId("aut-new"));
    change(screen.getByTestId("aut-name"), "Tell logistics");
    const target = screen.getByTestId("aut-action-target");
    expect(offered(target)).toEqual(["manageLogistics", "manageOperations"]);
    chooseValue(target, "manageLogistics");
    fireEvent.click(screen.getByTestId("aut-save"));
    await fake.flush();
    const sent = fake.calls.find((c) => c.method === "automation.rule.set")!
      .params as { definition: { actions: { target: string }[] } };
    expect(sent.definition.actions[0]!.target).toBe("manageLogistics");
  });

  it("refuses to save a rule without actions", async () => {
    await page();
    fireEvent.click(screen.getByTestId("aut-new"));
    change(screen.getByTestId("aut-name"), "Empty");
    const action = screen.getByTestId("aut-action");
    fireEvent.click(within(action).getByText("Delete"));
    expect(screen.getByTestId("aut-save")).toHaveProperty("disabled", true);
  });
});
