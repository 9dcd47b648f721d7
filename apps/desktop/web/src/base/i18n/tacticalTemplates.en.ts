/** The mission templates dialog of the tactical board. */
export const tacticalTemplatesEn: Record<string, string> = {
  "templates.open": "Mission templates…",
  "templates.title": "Mission templates",
  "templates.library": "Built-in templates",
  "templates.builtIn": "{file} · built-in",
  "templates.load": "Load template file…",
  "templates.libraryProblems": "Library integrity problems:",
  "templates.fileInvalid": "This file is not a valid template:",
  "templates.placeholders": "Placeholders",
  "templates.required": "required",
  "templates.x": "x",
  "templates.y": "y",
  "templates.boardName": "Board name (default: template name)",
  "templates.preview": "Preview",
  "templates.fixFirst": "Fix before instantiating:",
  "templates.steps": "{count} steps:",
  "templates.create": "Create board",
  "templates.creating": "Creating…",
  "templates.createHint":
    "Run Preview first — instantiate is enabled once the plan previews cleanly",
  "templates.failed": "Instantiation failed:",
  "templates.partial":
    "The partially-created board is left visible — delete it or retry.",
  "templates.export": "Export this board",
  "templates.exportRefused": "This board cannot be exported as a v1 template:",
  "templates.downloaded": "Downloaded {file}.",
  "templates.commitHint":
    "To add it to the built-in library, commit it to templates/tactical/ (git-reviewed — the canonical source).",
  "templates.notCarried": "Not carried into the template:",
  "templates.downloadFailed": "The file was not saved: {reason}",
  "templates.close": "Close",
};
