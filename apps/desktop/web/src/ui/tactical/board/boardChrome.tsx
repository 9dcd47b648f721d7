/**
 * The board screen's small parts: its tool and menu buttons, the layer
 * checks, the shortcut reference, the spinner and the header's unit count.
 */
import type { ReactNode } from "react";
import type { TacticalSnapshot } from "../../../base/tactical/model";
import type { TacticalStore } from "../../../base/tactical/store";
import type { Layers } from "../../../base/tactical/screen/controller";
import { useI18n } from "../../context";
import { Icon, type IconName } from "../../kit/icons";
import { ToolSignIcon, type ToolSign } from "./headerIcons";
import { useLiveBoard } from "./steady";

/** The header's unit count and revision: the one part of it a move changes. */
export function BoardCount({
  tactical,
  boardId,
  replayed,
}: {
  tactical: TacticalStore;
  boardId: string;
  replayed: TacticalSnapshot | null;
}) {
  const { t } = useI18n();
  const live = useLiveBoard(tactical, boardId);
  const board = replayed ?? live;
  if (!board) return null;
  return (
    <span className="cv-tac-count" data-testid="tac-count">
      {t("tac.count", { n: board.units.length, revision: board.revision })}
    </span>
  );
}

export function Spinner() {
  const { t } = useI18n();
  return (
    <div className="cv-tac-empty" role="status">
      <span className="cv-tac-spinner" aria-hidden="true" />
      {t("tac.loading")}
    </div>
  );
}

export function ToolButton({
  text,
  word,
  icon,
  label,
  title,
  testId,
  pressed,
  disabled,
  onClick,
}: {
  text: string;
  /**
   * The words after the sign: a narrow header shows the sign alone and keeps
   * the words for the button's name and its tooltip.
   */
  word?: string;
  /** Drawn before the text, for a sign the fonts we ship have no glyph of. */
  icon?: IconName;
  label?: string;
  title?: string;
  testId?: string;
  pressed?: boolean;
  disabled?: boolean;
  onClick(): void;
}) {
  return (
    <button
      type="button"
      className={`cv-button cv-button-ghost cv-tac-tool${pressed ? " is-on" : ""}`}
      aria-label={label}
      aria-pressed={pressed}
      title={title ?? label ?? (word ? `${text}${word}` : undefined)}
      data-testid={testId}
      disabled={disabled}
      onClick={onClick}
    >
      {icon && (
        <>
          <Icon name={icon} size={14} />{" "}
        </>
      )}
      {text}
      {word && <span className="cv-tac-word">{word}</span>}
    </button>
  );
}

export function MenuButton({
  text,
  sign,
  testId,
  open,
  disabled,
  title,
  onToggle,
  children,
}: {
  text: string;
  /** Drawn before the words, and in their place in a narrow header. */
  sign?: ToolSign;
  testId?: string;
  open: boolean;
  disabled?: boolean;
  title?: string;
  onToggle(): void;
  children: ReactNode;
}) {
  return (
    <span className="cv-tac-menu-anchor">
      <button
        type="button"
        className="cv-button cv-button-ghost cv-tac-tool"
        aria-haspopup="menu"
        aria-expanded={open}
        data-testid={testId}
        disabled={disabled}
        title={title ?? (sign ? text : undefined)}
        onClick={onToggle}
      >
        {sign ? (
          <>
            <ToolSignIcon name={sign} />
            <span className="cv-tac-word">{text}</span>
          </>
        ) : (
          text
        )}
      </button>
      {open && !disabled && (
        <span className="cv-tac-menu" role="menu">
          {children}
        </span>
      )}
    </span>
  );
}

export function LayerChecks({
  layers,
  onChange,
}: {
  layers: Layers;
  onChange(next: Layers): void;
}) {
  const { t } = useI18n();
  const entries: [keyof typeof layers, string][] = [
    ["mission", t("tac.layer.mission.short")],
    ["personal", t("tac.layer.personal.short")],
    ["wing", t("tac.layer.wing")],
  ];
  return (
    <>
      {entries.map(([key, label]) => (
        <label key={key}>
          <input
            type="checkbox"
            checked={layers[key]}
            onChange={(e) => onChange({ ...layers, [key]: e.target.checked })}
          />{" "}
          {label}
        </label>
      ))}
    </>
  );
}

// Each key's text and what it does, by catalogue name.
const SHORTCUTS = [
  "undo",
  "delete",
  "ping",
  "link",
  "radial",
  "escape",
  "open",
  "reference",
] as const;

export function Shortcuts({ onClose }: { onClose(): void }) {
  const { t } = useI18n();
  return (
    <div
      className="cv-tac-shortcuts"
      role="dialog"
      aria-label={t("tac.shortcuts")}
    >
      <h3>{t("tac.shortcuts")}</h3>
      <dl>
        {SHORTCUTS.map((k) => (
          <div key={k}>
            <dt>
              <kbd>{t(`tac.shortcut.${k}.keys`)}</kbd>
            </dt>
            <dd>{t(`tac.shortcut.${k}`)}</dd>
          </div>
        ))}
      </dl>
      <button
        type="button"
        className="cv-button cv-button-ghost"
        onClick={onClose}
      >
        {t("tac.close")}
      </button>
    </div>
  );
}
