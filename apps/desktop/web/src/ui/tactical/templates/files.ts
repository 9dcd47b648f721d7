import type { SaveOutcome, TemplateFiles } from "./TemplatesDialog";

/**
 * Saves a text through the page's own download: an anchor with an object
 * URL. The page cannot learn whether the user kept the file, so it counts as
 * saved once offered.
 */
export async function anchorSave(
  name: string,
  text: string,
): Promise<SaveOutcome> {
  const url = URL.createObjectURL(
    new Blob([text], { type: "application/json" }),
  );
  try {
    const a = document.createElement("a");
    a.href = url;
    a.download = name;
    a.rel = "noopener";
    document.body.append(a);
    a.click();
    a.remove();
    return { state: "saved" };
  } catch (error) {
    return { state: "failed", reason: String(error) };
  } finally {
    // The download has taken the data by the next task.
    setTimeout(() => URL.revokeObjectURL(url), 0);
  }
}

/** No file chooser: loading offers nothing, saving goes through the page. */
export const PAGE_TEMPLATE_FILES: TemplateFiles = {
  chooseFile: async () => null,
  saveFile: anchorSave,
};
