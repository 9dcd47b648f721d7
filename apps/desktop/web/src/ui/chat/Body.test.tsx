import { fireEvent, screen } from "@testing-library/react";
import { describe, expect, it } from "vitest";
import { renderWithServices } from "../../test/render";
import { Body } from "./Body";

const look = {
  markdown: true,
  selfName: null,
  emojiSize: "large",
  highlight: null,
};

describe("message body", () => {
  it("draws a body beyond the limit cut, and each press draws another part", () => {
    const body = "**x** " + "y".repeat(999_994);
    const { container } = renderWithServices(
      <Body text={body} look={look} limit={4000} />,
    );
    const drawn = () =>
      container.querySelector(".cv-message-body")!.textContent!;
    expect(container.querySelector("strong")?.textContent).toBe("x");
    expect(drawn()).toMatch(
      /^x y{3994}… Show more \(996,000 more characters\)$/,
    );
    fireEvent.click(screen.getByTestId("body-more"));
    expect(drawn()).toMatch(/… Show more \(992,000 more characters\)$/);
  });

  it("draws a body within the limit whole, and knowledge pages without a limit", () => {
    const body = "z".repeat(4000);
    const within = renderWithServices(
      <Body text={body} look={look} limit={4000} />,
    );
    expect(within.container.textContent).toBe(body);
    const unlimited = renderWithServices(
      <Body text={body + "z"} look={look} />,
    );
    expect(unlimited.container.textContent).toBe(body + "z");
  });
});
