import { describe, expect, it } from "vitest";
import {
  type RuleAction,
  gatedActions,
  mayAddAction,
  maySave,
  newAction,
  newCondition,
  newDefinition,
  quotaOf,
  delayOf,
  retriesOf,
  splitTargets,
  withTrigger,
} from "./model";

const action = (kind: string, requiresApproval = false): RuleAction => ({
  ...newAction(),
  kind,
  requiresApproval,
});

describe("gated actions", () => {
  it.each([
    [
      "everything after an approval request waits for it",
      [
        action("notifyRole"),
        action("requestApproval"),
        action("notifyMembers"),
      ],
      [false, true, true],
    ],
    [
      "an action asking for approval is held alone",
      [
        action("addAnnotation", true),
        action("notifyRole"),
        action("pauseRule"),
      ],
      [true, false, false],
    ],
    [
      "nothing asks",
      [action("notifyRole"), action("createRequest")],
      [false, false],
    ],
  ])("%s", (_, actions, gated) => {
    expect(gatedActions(actions)).toEqual(gated);
  });
});

describe("the editor's rules", () => {
  it("allows at most five actions and saves only with a name and one action", () => {
    const five = { ...newDefinition(), actions: Array(5).fill(newAction()) };
    expect(mayAddAction(five)).toBe(false);
    expect(mayAddAction(newDefinition())).toBe(true);
    expect(maySave("Alert", { ...newDefinition(), actions: [] })).toBe(false);
    expect(maySave("  ", newDefinition())).toBe(false);
    expect(maySave("Alert", newDefinition())).toBe(true);
  });

  it("empties the conditions on a new trigger, whose first field a new condition takes", () => {
    const d = {
      ...newDefinition(),
      conditions: [{ field: "status", op: "eq", value: "live" }],
    };
    const next = withTrigger(d, "orderIssued");
    expect(next.conditions).toEqual([]);
    expect(newCondition(next.trigger)).toEqual({
      field: "priority",
      op: "eq",
      value: "",
    });
  });

  it("keeps typed numbers within their floors", () => {
    expect([quotaOf("0"), quotaOf("abc"), quotaOf("30")]).toEqual([1, 1, 30]);
    expect([delayOf("-5"), retriesOf(""), retriesOf("2")]).toEqual([0, 0, 2]);
    expect(splitTargets(" a, ,b ,")).toEqual(["a", "b"]);
  });
});
