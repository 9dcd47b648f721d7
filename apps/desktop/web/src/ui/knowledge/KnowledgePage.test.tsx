import { fireEvent, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { renderWithServices } from "../../test/render";
import { orgServer } from "../../test/orgServer";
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

const org = orgServer();

async function page(acks: unknown[] = []) {
  org.server().seed({ knowledge: { docs: [briefing], acks } });
  const me = await org.member("ada");
  const client = me.connection.knowledge;
  await client.load();
  renderWithServices(
    <KnowledgePage
      client={client}
      subscribe={(l) => me.connection.subscribe(l)}
      online
      selfId={me.id}
      selfName="Ada"
      isManager={false}
      nameOf={(id) => id}
      onOpenOperation={() => {}}
    />,
  );
  return me;
}

describe("the knowledge section", () => {
  it("asks for the acknowledgement once and drops the owed line after it", async () => {
    const me = await page([{ docId: "d1", accountId: "ada", revision: 2 }]);
    expect(screen.getByTestId("kb-owed").textContent).toBe(
      "1 briefing needs your acknowledgement",
    );
    fireEvent.click(screen.getByTestId("kb-entry"));
    fireEvent.click(await screen.findByTestId("kb-ack-confirm"));
    expect((await screen.findByTestId("kb-ack-done")).textContent).toContain(
      "3",
    );
    expect(me.requests("knowledge.ack").map((c) => c.params)).toEqual([
      { id: "d1" },
    ]);
    expect(screen.queryByTestId("kb-owed")).toBeNull();
  });

  it("draws the body as elements and lets only web addresses out", async () => {
    await page();
    fireEvent.click(screen.getByTestId("kb-entry"));
    const body = await screen.findByTestId("kb-body");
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
