import { useState } from "react";
import {
  type KeyChord,
  MODIFIER_KEYS,
  chordOfEvent,
  chordText,
} from "../../base/keybinds/chord";
import {
  exportKeybinds,
  importKeybinds,
  keybindConflicts,
} from "../../base/keybinds/keybinds";
import {
  KEYBIND_SCOPES,
  type KeybindAction,
  guardAllows,
  keybindActions,
} from "../../base/keybinds/table";
import { Button } from "../kit/basics";
import { useI18n } from "../context";
import { useKeybinds } from "./context";

/** The keybinds page: every bindable action by scope, with capture, conflicts, import and export. */
export function KeybindList() {
  const { t } = useI18n();
  const kb = useKeybinds();
  const [capturing, setCapturing] = useState<string | null>(null);
  const [refused, setRefused] = useState<string | null>(null);
  const [panel, setPanel] = useState<"export" | "import" | null>(null);
  const [importText, setImportText] = useState("");
  const [importError, setImportError] = useState(false);
  if (!kb) return null;
  const overrides = kb.current();
  const show = (c: KeyChord | null) =>
    c ? chordText(c) : t("keybinds.unbound");

  const capture = (a: KeybindAction, e: React.KeyboardEvent) => {
    e.preventDefault();
    e.stopPropagation();
    if (e.key === "Escape") {
      setCapturing(null);
      return;
    }
    if (MODIFIER_KEYS.has(e.key)) return;
    if (e.key === "Backspace" && !(e.ctrlKey || e.metaKey || e.altKey)) {
      kb.set(a.id, null);
      setCapturing(null);
      return;
    }
    const c = chordOfEvent(e.nativeEvent);
    if (!guardAllows(a, c)) {
      setRefused(a.id);
      return;
    }
    kb.set(a.id, c);
    setRefused(null);
    setCapturing(null);
  };

  return (
    <div className="cv-keybinds" data-testid="keybind-list">
      <p className="cv-muted">{t("keybinds.hint")}</p>
      <div className="cv-row">
        <Button
          testId="keybinds-export"
          expanded={panel === "export"}
          onClick={() => setPanel(panel === "export" ? null : "export")}
        >
          {t("keybinds.export")}
        </Button>
        <Button
          testId="keybinds-import"
          expanded={panel === "import"}
          onClick={() => setPanel(panel === "import" ? null : "import")}
        >
          {t("keybinds.import")}
        </Button>
        <Button
          testId="keybinds-reset-all"
          disabled={Object.keys(overrides).length === 0}
          onClick={() => kb.reset()}
        >
          {t("keybinds.resetAll")}
        </Button>
      </div>
      {panel === "export" && (
        <textarea
          className="gu-input cv-keybinds-text"
          readOnly
          aria-label={t("keybinds.export")}
          rows={6}
          value={exportKeybinds(overrides)}
          data-testid="keybinds-export-text"
        />
      )}
      {panel === "import" && (
        <div className="cv-keybinds-import">
          <textarea
            className="gu-input cv-keybinds-text"
            aria-label={t("keybinds.import")}
            rows={6}
            value={importText}
            data-testid="keybinds-import-text"
            onChange={(e) => setImportText(e.target.value)}
          />
          <Button
            testId="keybinds-import-apply"
            onClick={() => {
              const next = importKeybinds(importText);
              setImportError(next === null);
              if (next) {
                kb.replace(next);
                setPanel(null);
                setImportText("");
              }
            }}
          >
            {t("keybinds.importApply")}
          </Button>
          {importError && (
            <p className="cv-text-danger" role="alert">
              {t("keybinds.importInvalid")}
            </p>
          )}
        </div>
      )}
      {KEYBIND_SCOPES.map((scope) => {
        const actions = keybindActions().filter((a) => a.scope === scope);
        if (actions.length === 0) return null;
        return (
          <section key={scope} className="cv-keybind-scope">
            <h3 className="gu-hud-label">{t(`keybinds.scope.${scope}`)}</h3>
            <ul className="cv-keybind-rows">
              {actions.map((a) => {
                const bound = kb.binding(a.id);
                const conflicts = bound
                  ? keybindConflicts(a.id, bound, overrides)
                  : [];
                const label = t(`keybinds.action.${a.id}`);
                return (
                  <li
                    key={a.id}
                    className="cv-keybind-row"
                    data-testid={`keybind-${a.id}`}
                  >
                    <span className="cv-keybind-label">
                      {label}
                      {a.guarded && (
                        <span
                          className="cv-chip"
                          title={t("keybinds.dangerousHint")}
                        >
                          {t("keybinds.dangerous")}
                        </span>
                      )}
                      {conflicts.length > 0 && (
                        <span
                          className="cv-text-danger cv-keybind-conflict"
                          data-testid="keybind-conflict"
                        >
                          {t("keybinds.conflict")}{" "}
                          {conflicts
                            .map((c) => t(`keybinds.action.${c.id}`))
                            .join(", ")}
                        </span>
                      )}
                      {refused === a.id && (
                        <span className="cv-text-warning" role="status">
                          {t("keybinds.needsModifier")}
                        </span>
                      )}
                    </span>
                    <span className="cv-keybind-chords">
                      {a.fixed ? (
                        <kbd title={t("keybinds.fixed")}>{show(bound)}</kbd>
                      ) : (
                        <button
                          type="button"
                          className="cv-button cv-button-secondary cv-keybind-chord"
                          aria-pressed={capturing === a.id}
                          data-testid={`rebind-${a.id}`}
                          onClick={() => {
                            setRefused(null);
                            setCapturing(capturing === a.id ? null : a.id);
                          }}
                          onBlur={() =>
                            capturing === a.id && setCapturing(null)
                          }
                          onKeyDown={(e) => {
                            if (capturing === a.id) capture(a, e);
                          }}
                        >
                          <span className="cv-visually-hidden">
                            {`${t("keybinds.rebind")}: ${label} — `}
                          </span>
                          {capturing === a.id
                            ? t("keybinds.pressKeys")
                            : show(bound)}
                        </button>
                      )}
                      {(a.aliases ?? []).map((alias) => (
                        <span key={chordText(alias)} className="cv-muted">
                          {t("keybinds.alias")} <kbd>{chordText(alias)}</kbd>
                        </span>
                      ))}
                      {kb.isOverridden(a.id) && (
                        <Button
                          variant="ghost"
                          label={t("keybinds.reset")}
                          title={t("keybinds.reset")}
                          testId={`keybind-reset-${a.id}`}
                          onClick={() => kb.reset(a.id)}
                        >
                          ↺
                        </Button>
                      )}
                    </span>
                  </li>
                );
              })}
            </ul>
          </section>
        );
      })}
    </div>
  );
}
