import { useLayoutEffect, useRef, useState } from "react";
import { fittingCount } from "../../base/kit/overflow";
import type { RailShortcut } from "../../base/ops/rail";
import { useI18n } from "../context";
import { Menu } from "../community/Menu";
import { Button } from "../kit/basics";

const GAP_PX = 4;

/**
 * The rail's shortcuts in one line: as many as fit stay buttons, the rest go
 * into a "More" menu, so none is cut off at the window's edge.
 */
export function RailActions({
  shortcuts,
  onSelect,
}: {
  shortcuts: RailShortcut[];
  onSelect(shortcut: RailShortcut): void;
}) {
  const { t } = useI18n();
  const nav = useRef<HTMLElement>(null);
  const measure = useRef<HTMLDivElement>(null);
  const moreButton = useRef<HTMLButtonElement>(null);
  const [shown, setShown] = useState(shortcuts.length);
  const [menu, setMenu] = useState<{ top: number; left: number } | null>(null);
  const key = shortcuts.map((s) => `${s.id}:${s.label}`).join("|");

  useLayoutEffect(() => {
    const box = nav.current;
    const ruler = measure.current;
    if (!box || !ruler) return;
    const fit = () => {
      const available = box.getBoundingClientRect().width;
      // A row not laid out (hidden, or no layout at all) has nothing to fit.
      if (available <= 0) return setShown(shortcuts.length);
      const items = [...ruler.children] as HTMLElement[];
      const more = items.pop();
      setShown(
        fittingCount(
          items.map((el) => el.getBoundingClientRect().width),
          available,
          GAP_PX,
          more?.getBoundingClientRect().width ?? 0,
        ),
      );
    };
    fit();
    if (typeof ResizeObserver === "undefined") return;
    const watch = new ResizeObserver(fit);
    watch.observe(box);
    return () => watch.disconnect();
    // The labels' text is what the key stands for.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key]);

  const inline = shortcuts.slice(0, shown);
  const rest = shortcuts.slice(shown);
  const close = () => {
    setMenu(null);
    moreButton.current?.focus();
  };

  return (
    <nav ref={nav} className="cv-rail-actions" aria-label={t("rail.actions")}>
      {inline.map((s) => (
        <Button
          key={s.id}
          variant={s.danger ? "danger" : "ghost"}
          title={s.title}
          testId={`rail-${s.id}`}
          onClick={() => onSelect(s)}
        >
          {s.label}
        </Button>
      ))}
      {rest.length > 0 && (
        <button
          ref={moreButton}
          type="button"
          className="cv-button cv-button-ghost"
          aria-haspopup="menu"
          aria-expanded={menu !== null}
          data-testid="rail-more"
          onClick={(e) => {
            const r = e.currentTarget.getBoundingClientRect();
            // The menu opens under the button, kept inside the window.
            const left = Math.max(8, Math.min(r.left, window.innerWidth - 232));
            setMenu(menu ? null : { top: r.bottom + 4, left });
          }}
        >
          {t("rail.more")}
        </button>
      )}
      {menu && rest.length > 0 && (
        <Menu
          label={t("rail.actions")}
          at={menu}
          onClose={close}
          testId="rail-more-menu"
          items={rest.map((s) => ({
            id: `rail-${s.id}`,
            label: s.label,
            tone: s.danger ? "danger" : undefined,
            onSelect: () => {
              close();
              onSelect(s);
            },
          }))}
        />
      )}
      {/* Every shortcut and the "More" button at their natural width, unseen,
          so the row knows what fits however many it shows. */}
      <div ref={measure} className="cv-rail-measure" aria-hidden="true">
        {shortcuts.map((s) => (
          <span key={s.id} className="cv-button cv-button-ghost">
            {s.label}
          </span>
        ))}
        <span className="cv-button cv-button-ghost">{t("rail.more")}</span>
      </div>
    </nav>
  );
}
