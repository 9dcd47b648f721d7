/**
 * "Mission templates": pick a built-in template or load a file, fill in its
 * placeholders, preview the plan of board requests and make the board; or
 * save the open board as a template file.
 */
import "./templates.css";
import {
  type KeyboardEvent,
  useEffect,
  useId,
  useMemo,
  useRef,
  useState,
} from "react";
import type { TacticalSnapshot } from "../../../base/tactical/model";
import {
  type MissionTemplate,
  type TemplatePlaceholder,
  listOf,
  parse,
  templateFile,
} from "../../../base/tactical/templates/document";
import { exportBoard } from "../../../base/tactical/templates/export";
import {
  type TemplateConnection,
  instantiate,
} from "../../../base/tactical/templates/instantiate";
import {
  BUILT_IN_FILES,
  checkLibrary,
  templateSummary,
} from "../../../base/tactical/templates/library";
import {
  BOARD_NAME_MAX,
  type FieldInput,
  POINT_FIELD_MAX,
  TEXT_FIELD_MAX,
  type TemplatePlanStep,
  collectValues,
  describeStep,
  plan,
} from "../../../base/tactical/templates/plan";
import { useI18n } from "../../context";
import { ToolSignIcon } from "../board/headerIcons";

export type SaveOutcome =
  /** `name`: the file name the user saved under, when it is known. */
  | { state: "saved"; name?: string }
  | { state: "cancelled" }
  | { state: "failed"; reason: string };

/** Where template files come from and go to: the host's choosers. */
export interface TemplateFiles {
  /** A chosen file's name and text, or why it could not be read; null when nothing was chosen. */
  chooseFile(): Promise<
    { name: string; text: string } | { name: string; error: string } | null
  >;
  saveFile(name: string, text: string): Promise<SaveOutcome>;
}

export interface TemplatesDialogProps {
  connection: TemplateConnection;
  files: TemplateFiles;
  /** The open board, offered for export. */
  snapshot: TacticalSnapshot | null;
  onCreated(boardId: string): void;
  onClose(): void;
}

/** The board header's way into the dialog. */
export function TemplatesButton({ onClick }: { onClick(): void }) {
  const { t } = useI18n();
  return (
    <button
      type="button"
      className="cv-button cv-button-ghost"
      data-testid="tac-templates"
      title={t("templates.open")}
      onClick={onClick}
    >
      <ToolSignIcon name="templates" />
      <span className="cv-tac-word">{t("templates.open")}</span>
    </button>
  );
}

// The built-in files never change while the page runs: checked once.
let library: ReturnType<typeof checkLibrary> | null = null;
const builtInLibrary = () => (library ??= checkLibrary(BUILT_IN_FILES));

interface Chosen {
  document: MissionTemplate;
  label: string;
}

type ExportView =
  | { kind: "refused"; errors: string[]; warnings: string[] }
  | { kind: "saved"; file: string; warnings: string[] }
  | { kind: "failed"; reason: string; warnings: string[] };

function Problems({
  title,
  items,
  tone = "error",
}: {
  title: string;
  items: string[];
  tone?: "error" | "warning";
}) {
  if (items.length === 0) return null;
  return (
    <div
      className={`cv-tpl-problems cv-tpl-${tone}`}
      role={tone === "error" ? "alert" : "status"}
    >
      <p>{title}</p>
      <ul>
        {items.map((item, i) => (
          <li key={i}>{item}</li>
        ))}
      </ul>
    </div>
  );
}

export function TemplatesDialog({
  connection,
  files,
  snapshot,
  onCreated,
  onClose,
}: TemplatesDialogProps) {
  const { t } = useI18n();
  const titleId = useId();
  const box = useRef<HTMLDivElement>(null);
  const { entries, problems } = useMemo(builtInLibrary, []);
  const [chosen, setChosen] = useState<Chosen | null>(null);
  const [fileErrors, setFileErrors] = useState<string[]>([]);
  const [fields, setFields] = useState<Record<string, FieldInput>>({});
  const [boardName, setBoardName] = useState("");
  const [steps, setSteps] = useState<TemplatePlanStep[] | null>(null);
  const [errors, setErrors] = useState<string[]>([]);
  const [failure, setFailure] = useState<string | null>(null);
  const [creating, setCreating] = useState(false);
  const [exported, setExported] = useState<ExportView | null>(null);

  useEffect(() => box.current?.focus(), []);
  // While the board is being made the dialog stays: Escape is held back.
  useEffect(() => {
    if (!creating) return;
    const hold = (e: globalThis.KeyboardEvent) => {
      if (e.key === "Escape") e.stopPropagation();
    };
    window.addEventListener("keydown", hold, true);
    return () => window.removeEventListener("keydown", hold, true);
  }, [creating]);

  const placeholders = listOf<TemplatePlaceholder>(
    chosen?.document.placeholders,
  );

  const choose = (next: Chosen) => {
    setChosen(next);
    setFields({});
    setBoardName("");
    setSteps(null);
    setErrors([]);
    setFailure(null);
    setFileErrors([]);
  };
  const edit = (change: () => void) => {
    change();
    setSteps(null);
  };

  const load = async () => {
    const file = await files.chooseFile();
    if (!file) return;
    if ("error" in file) {
      setFileErrors([file.error]);
      return;
    }
    const parsed = parse(file.text);
    if (!parsed.ok) {
      setFileErrors(parsed.errors);
      return;
    }
    choose({ document: parsed.document, label: file.name });
  };

  const preview = () => {
    if (!chosen) return;
    setFailure(null);
    const { values, problems: missing } = collectValues(placeholders, fields);
    if (missing.length) {
      setSteps(null);
      setErrors(missing);
      return;
    }
    const result = plan(chosen.document, values, boardName);
    setSteps(result.ok ? result.steps : null);
    setErrors(result.ok ? [] : [result.message]);
  };

  const create = async () => {
    if (!steps || creating) return;
    setCreating(true);
    setFailure(null);
    const result = await instantiate(steps, connection);
    setCreating(false);
    if (result.ok) onCreated(result.boardId);
    else setFailure(result.message);
  };

  const exportCurrent = async () => {
    if (!snapshot) return;
    const result = exportBoard(snapshot);
    if (!result.ok) {
      setExported({ kind: "refused", ...result });
      return;
    }
    const file = templateFile(result.document);
    const outcome = await files.saveFile(file.name, file.text);
    if (outcome.state === "saved")
      setExported({
        kind: "saved",
        file: outcome.name ?? file.name,
        warnings: result.warnings,
      });
    else if (outcome.state === "failed")
      setExported({
        kind: "failed",
        reason: outcome.reason,
        warnings: result.warnings,
      });
    else setExported(null);
  };

  const onKeyDown = (e: KeyboardEvent) => {
    // The board's own Escape handling leaves text fields alone.
    if (e.key === "Escape" && !creating && e.target !== box.current) {
      e.preventDefault();
      onClose();
    }
  };

  return (
    <div className="cv-tpl-scrim">
      <div
        ref={box}
        className="cv-tpl-dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby={titleId}
        tabIndex={-1}
        onKeyDown={onKeyDown}
        data-testid="templates-dialog"
      >
        <header className="cv-tpl-head">
          <h2 id={titleId}>{t("templates.title")}</h2>
          <button
            type="button"
            className="cv-button cv-button-ghost"
            onClick={onClose}
            disabled={creating}
          >
            {t("templates.close")}
          </button>
        </header>
        <div className="cv-tpl-body">
          <section
            className="cv-tpl-library"
            aria-label={t("templates.library")}
          >
            <h3>{t("templates.library")}</h3>
            <ul>
              {entries.map((entry) => (
                <li key={entry.file}>
                  <button
                    type="button"
                    className="cv-tpl-entry"
                    aria-pressed={chosen?.document === entry.document}
                    data-file={entry.file}
                    onClick={() =>
                      choose({
                        document: entry.document,
                        label: t("templates.builtIn", { file: entry.file }),
                      })
                    }
                  >
                    <strong>{entry.document.name}</strong>
                    <span>{templateSummary(entry.document)}</span>
                  </button>
                </li>
              ))}
            </ul>
            <button
              type="button"
              className="cv-button"
              data-testid="tpl-load"
              onClick={() => void load()}
            >
              {t("templates.load")}
            </button>
            <Problems title={t("templates.libraryProblems")} items={problems} />
            <Problems title={t("templates.fileInvalid")} items={fileErrors} />
            {snapshot && (
              <div className="cv-tpl-export">
                <button
                  type="button"
                  className="cv-button"
                  data-testid="tpl-export"
                  onClick={() => void exportCurrent()}
                >
                  {t("templates.export")}
                </button>
                {exported?.kind === "refused" && (
                  <Problems
                    title={t("templates.exportRefused")}
                    items={exported.errors}
                  />
                )}
                {exported?.kind === "saved" && (
                  <div role="status">
                    <p>{t("templates.downloaded", { file: exported.file })}</p>
                    <p className="cv-muted">{t("templates.commitHint")}</p>
                  </div>
                )}
                {exported?.kind === "failed" && (
                  <p className="cv-error" role="alert">
                    {t("templates.downloadFailed", { reason: exported.reason })}
                  </p>
                )}
                {exported && exported.kind !== "refused" && (
                  <Problems
                    title={t("templates.notCarried")}
                    items={exported.warnings}
                    tone="warning"
                  />
                )}
              </div>
            )}
          </section>
          <section className="cv-tpl-chosen">
            {chosen && (
              <>
                <h3>{chosen.document.name}</h3>
                <p className="cv-muted">{chosen.label}</p>
                {placeholders.length > 0 && (
                  <fieldset className="cv-tpl-fields">
                    <legend>{t("templates.placeholders")}</legend>
                    {placeholders.map((p) => (
                      <PlaceholderField
                        key={p.key}
                        placeholder={p}
                        value={fields[p.key]}
                        requiredLabel={t("templates.required")}
                        onChange={(v) =>
                          edit(() => setFields((f) => ({ ...f, [p.key]: v })))
                        }
                      />
                    ))}
                  </fieldset>
                )}
                <label className="cv-field">
                  <span>{t("templates.boardName")}</span>
                  <input
                    className="gu-input"
                    value={boardName}
                    maxLength={BOARD_NAME_MAX}
                    onChange={(e) => edit(() => setBoardName(e.target.value))}
                  />
                </label>
                <div className="cv-tpl-actions">
                  <button
                    type="button"
                    className="cv-button"
                    data-testid="tpl-preview"
                    onClick={preview}
                  >
                    {t("templates.preview")}
                  </button>
                  <button
                    type="button"
                    className="cv-button cv-button-primary"
                    data-testid="tpl-create"
                    disabled={!steps || creating}
                    title={steps ? undefined : t("templates.createHint")}
                    onClick={() => void create()}
                  >
                    {creating ? t("templates.creating") : t("templates.create")}
                  </button>
                </div>
                <Problems title={t("templates.fixFirst")} items={errors} />
                {failure && (
                  <div className="cv-tpl-problems" role="alert">
                    <p>{t("templates.failed")}</p>
                    <p>{failure}</p>
                    <p>{t("templates.partial")}</p>
                  </div>
                )}
                {steps && (
                  <div className="cv-tpl-plan">
                    <p>{t("templates.steps", { count: steps.length })}</p>
                    <ol>
                      {steps.map((step, i) => (
                        <li key={i}>{describeStep(step)}</li>
                      ))}
                    </ol>
                  </div>
                )}
              </>
            )}
          </section>
        </div>
      </div>
    </div>
  );
}

function PlaceholderField({
  placeholder,
  value,
  requiredLabel,
  onChange,
}: {
  placeholder: TemplatePlaceholder;
  value: FieldInput | undefined;
  requiredLabel: string;
  onChange(value: FieldInput): void;
}) {
  const id = useId();
  const label = (
    <>
      {`{{${placeholder.key}}}`}
      {placeholder.required && (
        <span className="cv-muted"> · {requiredLabel}</span>
      )}
    </>
  );
  if (placeholder.kind === "point") {
    const point = typeof value === "object" ? value : { x: "", y: "" };
    return (
      <div className="cv-field" role="group" aria-labelledby={id}>
        <span id={id}>{label}</span>
        <span className="cv-tpl-point">
          {(["x", "y"] as const).map((axis) => (
            <input
              key={axis}
              className="gu-input"
              aria-label={`${placeholder.key} ${axis}`}
              data-testid="tpl-point"
              data-key={placeholder.key}
              data-axis={axis}
              inputMode="decimal"
              placeholder={axis}
              maxLength={POINT_FIELD_MAX}
              value={point[axis]}
              onChange={(e) => onChange({ ...point, [axis]: e.target.value })}
            />
          ))}
        </span>
      </div>
    );
  }
  return (
    <label className="cv-field">
      <span>{label}</span>
      <input
        className="gu-input"
        data-testid="tpl-text"
        data-key={placeholder.key}
        maxLength={TEXT_FIELD_MAX}
        value={typeof value === "string" ? value : ""}
        onChange={(e) => onChange(e.target.value)}
      />
    </label>
  );
}
