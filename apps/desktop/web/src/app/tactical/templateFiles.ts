import { type HostBridge, failureText } from "../../platform/host/bridge";
import type { TemplateFiles } from "../../ui/tactical/templates/TemplatesDialog";

/**
 * Template files through the host: the file chooser picks one, which is
 * taken in the way an attachment is (the pages may read only files the host
 * holds for them) and read back through its file address. A file that cannot
 * be taken in answers the host's reason. Exports go through the host's save
 * dialog and answer what the user did there.
 */
export function hostTemplateFiles(host: HostBridge): TemplateFiles {
  return {
    async chooseFile() {
      const chosen = await host.openFileDialog({
        multiple: false,
        filters: [{ name: "Mission templates", extensions: ["json"] }],
      });
      const path = Array.isArray(chosen) ? chosen[0] : chosen;
      if (!path) return null;
      const name = path.split("/").pop() ?? path;
      try {
        const taken = await host.invoke("attach_file", { sourcePath: path });
        const full = await host.invoke("attachment_src", { path: taken.path });
        const address = host.fileAddress(full);
        if (!address) throw new Error("the file cannot be read");
        const answer = await fetch(address);
        return { name, text: await answer.text() };
      } catch (error) {
        return { name, error: failureText(error) };
      }
    },
    // The host's save dialog: the web view itself keeps no downloads.
    saveFile: (name, text) =>
      host.offerDownload(name, new Blob([text], { type: "application/json" })),
  };
}
