import { act, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { describe, expect, it } from "vitest";
import { FakeHost } from "../platform/host/fake";
import { renderApp } from "../test/app";

const PNG = "data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAAB";

async function openProfile(prepare: (host: FakeHost) => void = () => {}) {
  const host = new FakeHost();
  prepare(host);
  const app = await renderApp(host);
  act(() => app.store.navigate("profile"));
  return { ...app, user: userEvent.setup() };
}

const pick = { next: "" };

const nameField = () => screen.getByTestId("display-name") as HTMLInputElement;

describe("local identity card", () => {
  it("saves the trimmed name with a chosen picture, stored once and shown afterwards", async () => {
    const { user, host } = await openProfile((h) => {
      h.state.files.set("/home/me/face.png", PNG);
      h.on("plugin:dialog|open", (args) => {
        expect(args).toEqual({
          options: {
            multiple: false,
            filters: [
              {
                name: "Images",
                extensions: ["png", "jpg", "jpeg", "gif", "webp"],
              },
            ],
          },
        });
        return "/home/me/face.png";
      });
    });
    expect(screen.getByRole("img", { name: "Avatar: NU" })).toBeTruthy();
    await user.clear(nameField());
    await user.type(nameField(), "  Kestrel  ");
    await user.click(screen.getByTestId("choose-avatar"));
    expect(
      (await screen.findByTestId("avatar-image")).getAttribute("src"),
    ).toBe(PNG);
    expect(screen.getByText("Unsaved changes")).toBeTruthy();
    await user.click(screen.getByTestId("save-profile"));

    await waitFor(() =>
      expect(screen.getByTestId("profile-name").textContent).toBe("Kestrel"),
    );
    expect(host.callsOf("update_profile")[0]!.args).toEqual({
      displayName: "Kestrel",
      avatarColor: "#35e0e0",
      bio: "",
      avatar: { action: "set", path: "/home/me/face.png" },
      banner: null,
      expectedRevision: 0,
    });
    expect([...host.state.media.values()]).toEqual([PNG]);
    expect(host.state.profile?.avatarImageKey).toMatch(/^[0-9a-f]{64}\.png$/);
    expect(screen.getByTestId("avatar-image").getAttribute("src")).toBe(PNG);
    expect(screen.queryByText("Unsaved changes")).toBeNull();
  });

  it("sends a banner chosen and then removed as a clear", async () => {
    const { user, host } = await openProfile((h) => {
      h.state.files.set("/b.png", PNG);
      h.on("plugin:dialog|open", () => ["/b.png"]);
    });
    await user.click(screen.getByTestId("choose-banner"));
    expect(await screen.findByRole("img", { name: "Banner" })).toBeTruthy();
    expect(screen.getByTestId("choose-banner").textContent).toBe(
      "Change banner",
    );
    await user.click(screen.getByTestId("remove-banner"));
    expect(
      within(screen.getByTestId("banner-area")).getByText("No banner"),
    ).toBeTruthy();
    await user.click(screen.getByTestId("save-profile"));
    await waitFor(() => expect(host.callsOf("update_profile")).toHaveLength(1));
    expect(host.callsOf("update_profile")[0]!.args.banner).toEqual({
      action: "clear",
    });
  });

  it("says each picture's limit before the pick, and a refusal beside that picture as a sentence", async () => {
    const big = `${PNG}${"A".repeat(98306 - PNG.length)}`;
    const { user } = await openProfile((h) => {
      h.state.files.set("/doc.pdf", "data:application/pdf;base64,JVBERi0x");
      h.state.files.set("/huge.png", big);
      h.on("plugin:dialog|open", () => pick.next);
    });
    expect(
      screen.getByTestId("choose-avatar").getAttribute("aria-describedby"),
    ).toBe("picture-limit-avatar");
    expect(document.getElementById("picture-limit-avatar")!.textContent).toBe(
      "PNG, JPEG, GIF or WebP, up to 71 KB",
    );
    expect(document.getElementById("picture-limit-banner")!.textContent).toBe(
      "PNG, JPEG, GIF or WebP, up to 287 KB",
    );

    pick.next = "/doc.pdf";
    await user.click(screen.getByTestId("choose-avatar"));
    expect(
      (await screen.findByTestId("picture-error-avatar")).textContent,
    ).toBe("This file is not a PNG, JPEG, GIF or WebP picture.");
    pick.next = "/huge.png";
    await user.click(screen.getByTestId("choose-avatar"));
    await waitFor(() =>
      expect(screen.getByTestId("picture-error-avatar").textContent).toBe(
        "This picture is 72 KB; a profile picture can be up to 71 KB. Choose a smaller one.",
      ),
    );
    expect(screen.queryByTestId("picture-error-banner")).toBeNull();
    expect(screen.queryByTestId("identity-error")).toBeNull();
    expect(screen.getByTestId("choose-avatar").textContent).toBe(
      "Choose picture",
    );
    expect(screen.queryByText("Unsaved changes")).toBeNull();
  });

  it("shows the saved picture on the user's own messages in local chat", async () => {
    const { user, host, store } = await openProfile((h) => {
      h.state.files.set("/home/me/face.png", PNG);
      h.on("plugin:dialog|open", () => "/home/me/face.png");
    });
    const ops = await host.invoke("create_channel", { name: "ops" });
    await host.invoke("send_message", {
      channelId: ops.id,
      body: "before the picture",
      attachments: [],
    });
    await user.click(screen.getByTestId("choose-avatar"));
    await screen.findByTestId("avatar-image");
    await user.click(screen.getByTestId("save-profile"));
    await waitFor(() =>
      expect(host.state.profile?.avatarImageKey).not.toBe(""),
    );
    await act(() => store.openChannel(ops.id, "ops"));
    const message = await screen.findByTestId("message");
    await waitFor(() =>
      expect(
        within(message)
          .getByRole("img", { name: "New User" })
          .getAttribute("src"),
      ).toBe(PNG),
    );
  });

  it("cannot save a blank name, stops the name at the host's limit and keeps what was typed when the host refuses", async () => {
    const { user, host } = await openProfile();
    await user.clear(nameField());
    await user.type(nameField(), "   ");
    expect(screen.getByTestId("save-profile")).toHaveProperty("disabled", true);
    await user.clear(nameField());
    await user.type(nameField(), "x".repeat(61));
    expect(nameField().value).toBe("x".repeat(60));
    expect(screen.getByText("60/60")).toBeTruthy();
    host.fail("update_profile", "profile store is busy", 1);
    await user.click(screen.getByTestId("save-profile"));
    expect((await screen.findByTestId("identity-error")).textContent).toBe(
      "profile store is busy",
    );
    expect(nameField().value).toBe("x".repeat(60));
    await user.click(screen.getByTestId("revert-profile"));
    expect(nameField().value).toBe("New User");
  });

  it("keeps a typed name and a chosen picture when a status is set meanwhile", async () => {
    const { user } = await openProfile((h) => {
      h.state.files.set("/home/me/face.png", PNG);
      h.on("plugin:dialog|open", () => "/home/me/face.png");
    });
    await user.clear(nameField());
    await user.type(nameField(), "Kestrel");
    await user.click(screen.getByTestId("choose-avatar"));
    await screen.findByTestId("avatar-image");
    const status = within(screen.getByTestId("custom-status"));
    await user.type(status.getByLabelText("What are you up to?"), "Mining");
    await user.click(status.getByRole("button", { name: "Set status" }));
    expect((await screen.findByTestId("status-saved")).textContent).toBe(
      "Status set",
    );
    expect(nameField().value).toBe("Kestrel");
    expect(screen.getByTestId("avatar-image")).toBeTruthy();
    expect(screen.getByText("Unsaved changes")).toBeTruthy();
  });

  it("confirms a save and offers Save again only after a change", async () => {
    const { user } = await openProfile();
    const save = () => screen.getByTestId("save-profile");
    expect(save()).toHaveProperty("disabled", true);
    await user.type(nameField(), "!");
    await user.click(save());
    expect((await screen.findByTestId("profile-saved")).textContent).toBe(
      "Saved",
    );
    expect(save()).toHaveProperty("disabled", true);
  });

  it("sets a status of an emoji alone, and clears it", async () => {
    const { user, host } = await openProfile();
    const status = within(screen.getByTestId("custom-status"));
    expect(status.getByRole("button", { name: "Clear" })).toHaveProperty(
      "disabled",
      true,
    );
    await user.type(status.getByLabelText("Emoji"), " 🚀 ");
    await user.click(status.getByRole("button", { name: "Set status" }));
    await waitFor(() =>
      expect(host.state.profile?.customStatus).toEqual({
        emoji: "🚀",
        text: "",
      }),
    );
    await user.click(status.getByRole("button", { name: "Clear" }));
    await waitFor(() => expect(host.state.profile?.customStatus).toBeNull());
    expect(host.callsOf("set_custom_status").map((c) => c.args)).toEqual([
      { status: { emoji: "🚀", text: "" } },
      { status: null },
    ]);
    await user.click(status.getByRole("button", { name: "Set status" }));
    expect(host.callsOf("set_custom_status").at(-1)?.args).toEqual({
      status: null,
    });
  });
});

describe("workspace card", () => {
  it("limits the name as the host does, says what a blank field needs, and confirms a save", async () => {
    const host = new FakeHost();
    const app = await renderApp(host);
    const user = userEvent.setup();
    act(() => app.store.navigate("workspace"));
    const name = screen.getByTestId("workspace-name-input") as HTMLInputElement;
    await user.clear(name);
    expect(screen.getByTestId("workspace-save-error").textContent).toBe(
      "Enter a name for the workspace.",
    );
    expect(screen.getByTestId("save-workspace")).toHaveProperty(
      "disabled",
      true,
    );
    await user.type(name, "n".repeat(41));
    expect(name.value).toBe("n".repeat(40));
    await user.clear(name);
    await user.type(name, " Hangar 7 ");
    await user.click(screen.getByTestId("save-workspace"));
    await waitFor(() =>
      expect(screen.getByTestId("workspace-name").textContent).toBe("Hangar 7"),
    );
    expect(host.callsOf("update_workspace").at(-1)?.args).toEqual({
      name: "Hangar 7",
      icon: "🐆",
    });
    expect(screen.getByTestId("workspace-saved").textContent).toBe("Saved");
    expect(screen.queryByTestId("workspace-save-error")).toBeNull();
  });
});
