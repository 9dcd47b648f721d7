/**
 * The caller's authority on the open board, in the board header: the role
 * and assignment, and on a press what it allows.
 */
import { useEffect, useRef, useState } from "react";
import type { TacticalAuthority } from "../../base/tactical/authority";
import { chipLabel, chipText, ownGrantLine } from "../../base/tactical/panel";
import { useI18n } from "../context";
import { Icon } from "../kit/icons";

export function AuthorityChip({ authority }: { authority: TacticalAuthority }) {
  const { t } = useI18n();
  const [open, setOpen] = useState(false);
  const root = useRef<HTMLDivElement>(null);
  useEffect(() => {
    if (!open) return;
    const outside = (e: PointerEvent) => {
      if (!root.current?.contains(e.target as Node)) setOpen(false);
    };
    const escape = (e: KeyboardEvent) => {
      if (e.key === "Escape") setOpen(false);
    };
    document.addEventListener("pointerdown", outside);
    document.addEventListener("keydown", escape);
    return () => {
      document.removeEventListener("pointerdown", outside);
      document.removeEventListener("keydown", escape);
    };
  }, [open]);
  const capabilities = [...authority.capabilities].sort();
  const assignment = authority.assignment?.assignment;
  return (
    <div className="cv-tactical-chip" ref={root}>
      <button
        type="button"
        className="cv-chip"
        title={t("tactical.chip.title")}
        aria-label={chipText(authority)}
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        {/* The shield has no glyph in the fonts we ship, so it is drawn. */}
        <Icon name="escort" size={12} /> {chipLabel(authority)}
      </button>
      {open && (
        <div
          className="cv-tactical-authority"
          role="dialog"
          aria-label={t("tactical.chip.heading")}
        >
          <h4>{t("tactical.chip.heading")}</h4>
          <p>
            {t("tactical.chip.role")}
            {authority.role}
          </p>
          {assignment && (
            <p>
              {t("tactical.chip.assignment")}
              {assignment}
            </p>
          )}
          <p>
            {t("tactical.chip.enforcement")}
            {authority.enforcement}
          </p>
          <h5>
            {t("tactical.chip.capabilities", { count: capabilities.length })}
          </h5>
          {capabilities.length === 0 ? (
            <p>{t("tactical.chip.none")}</p>
          ) : (
            <ul>
              {capabilities.map((c) => (
                <li key={c}>{c}</li>
              ))}
            </ul>
          )}
          {authority.grants.length > 0 && (
            <>
              <h5>{t("tactical.chip.grants")}</h5>
              <ul>
                {authority.grants.map((g) => (
                  <li
                    key={`${g.capability} ${g.scopeKind} ${g.scopeRef} ${g.mode}`}
                  >
                    {ownGrantLine(g)}
                  </li>
                ))}
              </ul>
            </>
          )}
        </div>
      )}
    </div>
  );
}
