import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, it, vi } from "vitest";
import { relation } from "../../../base/tactical/radar/geometry";
import { RadarScope, type ScopeContact } from "./RadarScope";

const at = (x: number, y: number, z = 0) => ({
  frameId: "space:stanton",
  x,
  y,
  z,
  headingDeg: null,
  source: "manual",
});
const contact = (id: string, x: number, y: number, z = 0): ScopeContact => ({
  id,
  name: `Callsign-${id}`,
  relation: relation(at(0, 0), at(x, y, z)),
  state: "live",
  source: id === "sim" ? "simulated" : "manual",
  headingDeg: null,
  band: z > 10 ? "above" : "level",
  assignment: "",
  description: `${id} description`,
});

const scope = (size: number, onSelect?: (id: string) => void) =>
  render(
    <RadarScope
      contacts={[contact("a", 300, 400, 50), contact("sim", -200, 0)]}
      rangeM={1000}
      headingUpDeg={null}
      own={{ state: "live", source: "manual", headingDeg: 90 }}
      size={size}
      label="Squad radar, range 1.00 km, 2 contacts, north up"
      onSelect={onSelect}
    />,
  );

describe("the radar scope", () => {
  it("names itself and each contact, and selects by keyboard", () => {
    const onSelect = vi.fn();
    scope(240, onSelect);
    expect(
      screen.getByRole("group", {
        name: "Squad radar, range 1.00 km, 2 contacts, north up",
      }),
    ).toBeTruthy();
    const a = screen.getByRole("button", { name: "a description" });
    fireEvent.keyDown(a, { key: "Enter" });
    expect(onSelect).toHaveBeenCalledWith("a");
  });

  it("labels contacts with their tag and height, but not in the compact form", () => {
    const { container, unmount } = scope(240);
    const text = container.textContent ?? "";
    // Cut to nine characters, the source tag, the elevation line.
    expect(text).toContain("Callsign… ·MAN");
    expect(text).toContain("▲ 50 m");
    expect(text).toContain("1.00 km");
    unmount();
    const compact = scope(160).container.textContent ?? "";
    expect(compact).not.toContain("Callsign");
    expect(compact).not.toContain("1.00 km");
  });
});
