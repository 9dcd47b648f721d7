import { expect, it } from "vitest";
import { ScreenLinks } from "./screenLinks";

it("opens a screen at its place, and the same place again with a new nonce", () => {
  const went: string[] = [];
  const links = new ScreenLinks((section) => went.push(section));
  const host = links.host(() => {});
  host.openOperation("op1", "roster");
  host.openOperation("op1", "roster");
  host.openKnowledge("doc1");
  expect(went).toEqual(["operations", "operations", "knowledge"]);
  expect(links.getState()).toMatchObject({
    operations: { operationId: "op1", tab: "roster", nonce: 2 },
    knowledge: { docId: "doc1", linkKind: "", linkId: "", nonce: 1 },
    logistics: null,
  });
});
