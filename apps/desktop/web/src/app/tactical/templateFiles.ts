import { type HostBridge, failureText } from "../../platform/host/bridge";
import type { TemplateFiles } from "../../ui/tactical/templates/TemplatesDialog";

/**
 * Template files through the host: the file chooser picks one and the host
 * reads that file's text back (only a file picked there, never a copy kept).
 * A file the host will not read answers its reason. Exports go through the
 * host's save dialog and answer what the user did there.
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
        const text = await host.invoke("read_chosen_file", { path });
        return { name, text };
      } catch (error) {
        return { name, error: failureText(error) };
      }
    },
    // The host's save dialog: the web view itself keeps no downloads.
    saveFile: (name, text) =>
      host.offerDownload(name, new Blob([text], { type: "application/json" })),
  };
}
