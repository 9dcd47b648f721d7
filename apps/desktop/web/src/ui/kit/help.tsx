import {
  type ReactNode,
  createContext,
  useCallback,
  useContext,
  useEffect,
  useId,
  useLayoutEffect,
  useRef,
  useState,
} from "react";
import { placePopover } from "../../base/kit/placement";
import { useI18n } from "../context";

export type HelpMode = "guided" | "compact";
export interface HelpEntry {
  id: string;
  label: string;
  text: string;
}

const Mode = createContext<HelpMode>("guided");

export function HelpModeProvider({
  mode,
  children,
}: {
  mode: string;
  children: ReactNode;
}) {
  return (
    <Mode.Provider value={mode === "compact" ? "compact" : "guided"}>
      {children}
    </Mode.Provider>
  );
}

type Register = (entry: HelpEntry) => () => void;
const Entries = createContext<HelpEntry[] | null>(null);
const Registrar = createContext<Register | null>(null);

/** Collects the help texts inside it for its help button. */
export function HelpArea({ children }: { children: ReactNode }) {
  const [entries, setEntries] = useState<HelpEntry[]>([]);
  const register = useCallback<Register>((entry) => {
    setEntries((list) => [...list.filter((e) => e.id !== entry.id), entry]);
    return () => setEntries((list) => list.filter((e) => e.id !== entry.id));
  }, []);
  return (
    <Registrar.Provider value={register}>
      <Entries.Provider value={entries}>{children}</Entries.Provider>
    </Registrar.Provider>
  );
}

/** An explanation: shown in guided mode, kept for assistive technology in compact mode. */
export function HelpText({ label, text }: { label: string; text: string }) {
  const mode = useContext(Mode);
  const register = useContext(Registrar);
  const id = useId();
  useEffect(() => register?.({ id, label, text }), [register, id, label, text]);
  return (
    <p
      className={
        mode === "compact" ? "cv-visually-hidden" : "cv-help-text cv-muted"
      }
    >
      {text}
    </p>
  );
}

/** Opens a panel listing every help text of its area; absent while the area has none. */
export function HelpButton({ section }: { section: string }) {
  const { t } = useI18n();
  const entries = useContext(Entries) ?? [];
  const [open, setOpen] = useState(false);
  const [pos, setPos] = useState<{ top: number; left: number } | null>(null);
  const button = useRef<HTMLButtonElement>(null);
  const panel = useRef<HTMLDivElement>(null);
  const titleId = useId();

  useLayoutEffect(() => {
    if (!open) return;
    const place = () => {
      const r = button.current?.getBoundingClientRect();
      if (!r) return;
      const p = placePopover(
        r,
        { width: 320, height: 320 },
        { width: window.innerWidth, height: window.innerHeight },
        8,
        8,
        "below",
      );
      setPos({ top: p.top, left: p.left });
    };
    place();
    window.addEventListener("resize", place);
    return () => window.removeEventListener("resize", place);
  }, [open]);

  useEffect(() => {
    if (!open) return;
    const outside = (e: MouseEvent) => {
      const target = e.target as Node;
      if (!panel.current?.contains(target) && !button.current?.contains(target))
        setOpen(false);
    };
    const escape = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      setOpen(false);
      button.current?.focus();
    };
    document.addEventListener("mousedown", outside);
    document.addEventListener("keydown", escape);
    return () => {
      document.removeEventListener("mousedown", outside);
      document.removeEventListener("keydown", escape);
    };
  }, [open]);

  if (entries.length === 0) return null;
  return (
    <>
      <button
        ref={button}
        type="button"
        className="cv-button cv-button-ghost cv-help-button"
        title={t("help.button.title", { section })}
        aria-expanded={open}
        data-testid="help-button"
        onClick={() => setOpen((o) => !o)}
      >
        {t("help.button")}
      </button>
      {open && (
        <div
          ref={panel}
          role="dialog"
          aria-labelledby={titleId}
          className="cv-help-panel gu-glass"
          style={
            pos
              ? { position: "fixed", top: pos.top, left: pos.left }
              : undefined
          }
        >
          <h3 id={titleId}>{t("help.panel.title", { section })}</h3>
          <dl>
            {entries.map((e) => (
              <div key={e.id}>
                <dt>{e.label}</dt>
                <dd>{e.text}</dd>
              </div>
            ))}
          </dl>
          <button
            type="button"
            className="cv-button cv-button-ghost"
            onClick={() => setOpen(false)}
          >
            {t("help.close")}
          </button>
        </div>
      )}
    </>
  );
}
