import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { renderWithServices } from "../../test/render";
import { chooseValue, chosenValue, offered } from "../../test/select";
import { orgServer } from "../../test/orgServer";
import { AutomationPage } from "./AutomationPage";

const org = orgServer();

async function page() {
  const me = await org.member("ada", ["manageOperations"]);
  renderWithServices(
    <AutomationPage
      client={me.connection.automation}
      subscribe={(l) => me.connection.subscribe(l)}
      online
      allowed
      capabilities={["manageLogistics", "manageOperations"]}
      nameOf={(id) => id}
      onOpenOperation={() => {}}
    />,
  );
  return me;
}

/** The rule the page sent, once it has. */
async function sentRule(me: Awaited<ReturnType<typeof page>>) {
  await waitFor(() =>
    expect(me.requests("automation.rule.set")).toHaveLength(1),
  );
  return me.requests("automation.rule.set")[0]!.params;
}

const change = (el: HTMLElement, value: string) =>
  fireEvent.change(el, { target: { value } });

describe("the rule editor", () => {
  it("marks gated actions, caps actions at five and reads typed numbers into their floors", async () => {
    const me = await page();
    expect(
      await screen.findByText(/No rules yet\. A rule reacts/),
    ).toBeTruthy();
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
    const sent = (await sentRule(me)) as {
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
    const me = await page();
    fireEvent.click(await screen.findByTestId("aut-new"));
    change(screen.getByTestId("aut-name"), "Tell logistics");
    const target = screen.getByTestId("aut-action-target");
    expect(offered(target)).toEqual(["manageLogistics", "manageOperations"]);
    chooseValue(target, "manageLogistics");
    fireEvent.click(screen.getByTestId("aut-save"));
    const sent = (await sentRule(me)) as {
      definition: { actions: { target: string }[] };
    };
    expect(sent.definition.actions[0]!.target).toBe("manageLogistics");
  });

  it("refuses to save a rule without actions", async () => {
    await page();
    fireEvent.click(await screen.findByTestId("aut-new"));
    change(screen.getByTestId("aut-name"), "Empty");
    const action = screen.getByTestId("aut-action");
    fireEvent.click(within(action).getByText("Delete"));
    expect(screen.getByTestId("aut-save")).toHaveProperty("disabled", true);
  });
});
