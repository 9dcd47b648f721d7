import { fireEvent, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { KnowledgeClient } from "../../base/server/clients";
import { renderWithServices } from "../../test/render";
import { fakeHooks } from "../../test/orgHooks";
import { KnowledgePage } from "./KnowledgePage";

const briefing = {
  id: "d1",
  title: "Night ops briefing",
  kind: "briefing",
  status: "published",
  summary: "",
  body: "# Plan\nMeet at **Port Olisar**\n- [x](javascript:alert(1)) <b>raw</b>\n- https://example.org/brief",
  tags: ["ops"],
  links: [
    { kind: "url", id: "javascript:alert(1)", label: "bad" },
    { kind: "url", id: "https://example.org/map", label: "map" },
  ],
  requiresAck: true,
  visibility: "org",
  revision: 3,
  publishedRevision: 3,
  authorId: "boss",
  updatedAt: "2026-03-01T17:00:00Z",
  updatedBy: "boss",
  supersedesId: "",
  supersededById: "",
};

async function page(acks: unknown[] = []) {
  const fake = fakeHooks((method) => {
    switch (method) {
      case "knowledge.list":
        return { docs: [briefing], acks };
      case "knowledge.get":
        return briefing;
      case "knowledge.revisions":
        return [];
      case "knowledge.ack":
        return { docId: "d1", accountId: "me", revision: 3 };
      default:
        return null;
    }
  });
  const client = new KnowledgeClient(fake.hooks);
  await client.load();
  renderWithServices(
    <KnowledgePage
      client={client}
      subscribe={fake.subscribe}
      online
      selfId="me"
      selfName="Me"
      isManager={false}
      nameOf={(id) => id}
      onOpenOperation={() => {}}
    />,
  );
  await fake.flush();
  return fake;
}

describe("the knowledge section", () => {
  it("asks for the acknowledgement once and drops the owed line after it", async () => {
    const fake = await page([{ docId: "d1", accountId: "me", revision: 2 }]);
    expect(screen.getByTestId("kb-owed").textContent).toBe(
      "1 briefing needs your acknowledgement",
    );
    fireEvent.click(screen.getByTestId("kb-entry"));
    await fake.flush();
    fireEvent.click(screen.getByTestId("kb-ack-confirm"));
    await fake.flush();
    expect(
      fake.calls.find((c) => c.method === "knowledge.ack")?.params,
    ).toEqual({ id: "d1" });
    expect(screen.queryByTestId("kb-owed")).toBeNull();
    expect(screen.getByTestId("kb-ack-done").textContent).toContain("3");
  });

  it("draws the body as elements and lets only web addresses out", async () => {
    const fake = await page();
    fireEvent.click(screen.getByTestId("kb-entry"));
    await fake.flush();
    const body = screen.getByTestId("kb-body");
    expect(body.querySelector("h3")?.textContent).toBe("Plan");
    expect(body.querySelector("strong")?.textContent).toBe("Port Olisar");
    expect(body.querySelector("b")).toBeNull();
    expect(body.textContent).toContain("<b>raw</b>");
    const hrefs = [...document.querySelectorAll("a")].map((a) => [
      a.getAttribute("href"),
      a.getAttribute("target"),
    ]);
    expect(hrefs).toEqual([
      ["https://example.org/map", "_blank"],
      ["https://example.org/brief", "_blank"],
    ]);
  });
});
