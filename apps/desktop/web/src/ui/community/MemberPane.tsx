import { useCallback, useEffect, useRef, useState } from "react";
import type { PaneMember } from "../../base/community/paneMembers";
import {
  type MemberGroups,
  OFFLINE_HEAD,
  ONLINE_HEAD,
  keyIndex,
} from "../../base/community/memberGroups";
import {
  MEMBER_PANE_MAX,
  MEMBER_PANE_MIN,
  paneWidthKey,
} from "../../base/community/rooms";
import { isHexColour, nameInk } from "../../base/kit/identity";
import { inkOnLight } from "../../base/theme/contrast";
import { useI18n } from "../context";
import { useLightLook } from "../theme/mode";
import { Avatar, Name, PresenceDot } from "../kit/identity";
import { useWindowed } from "../kit/windowed";
import { GapItem } from "../kit/WindowedList";
import { memberTrigger, useMemberCards } from "./MemberCards";
import { GuardedRow } from "../kit/ErrorBoundary";

export type { PaneMember };

export function MemberPane({
  members,
  hidden,
  width,
  onHidden,
  onWidth,
}: {
  /** The members grouped (`PaneRows`); a change is a new object. */
  members: MemberGroups<PaneMember>;
  hidden: boolean;
  width: number;
  onHidden(hidden: boolean): void;
  /** Called with the new width at the end of a drag or after a key. */
  onWidth(width: number): void;
}) {
  const { t } = useI18n();
  const light = useLightLook();
  const cards = useMemberCards();
  // Cards are asked for the rows drawn, and a card that arrives draws them
  // again: after the turn, as the cache also empties while the shell draws.
  const cardCache = cards?.services.cards;
  const [, cardArrived] = useState(0);
  useEffect(
    () =>
      cardCache?.subscribe(() =>
        queueMicrotask(() => cardArrived((n) => n + 1)),
      ),
    [cardCache],
  );
  const [dragWidth, setDragWidth] = useState<number | null>(null);
  const drag = useRef<{ x: number; w: number } | null>(null);
  // One row list for both groups: each group's heading, then its members.
  // The lists change in place; a new `members` object says they did.
  const { online, offline, keys } = members;
  const indexOf = useCallback(
    (key: string) => keyIndex(members, key),
    [members],
  );
  const pane = useRef<HTMLElement>(null);
  const list = useRef<HTMLDivElement>(null);
  const [focused, setFocused] = useState<string | null>(null);
  const onlineHead = online.length > 0 ? 0 : -1;
  const offlineHead = online.length > 0 ? online.length + 1 : 0;
  const focusedAt = focused === null ? -1 : (indexOf(focused) ?? -1);
  const win = useWindowed({
    keys,
    indexOf,
    // One estimate for every row, headings too: a presence change then
    // lays tens of thousands of rows out without a pass over them. The
    // headings are always drawn, so they are measured at once.
    estimate: 44,
    scroller: pane,
    list,
    // Headings stay, and so does the row holding the focus when it scrolls away.
    keep: [onlineHead, offline.length > 0 ? offlineHead : -1, focusedAt],
  });

  if (hidden)
    return (
      <aside className="cv-member-strip" data-testid="member-strip">
        <button
          type="button"
          className="cv-icon-button"
          aria-label={t("members.show", { count: online.length })}
          title={t("members.showTitle")}
          onClick={() => onHidden(false)}
          data-testid="members-show"
        >
          ‹ <span className="cv-small">{online.length}</span>
        </button>
      </aside>
    );

  const shownWidth = dragWidth ?? width;
  // One member that cannot be drawn costs its row, not the pane.
  const row = (m: PaneMember, dim: boolean, at: number, of: number) => (
    <li
      key={m.id}
      ref={win.measure(m.id)}
      className={dim ? "cv-member cv-member-dim" : "cv-member"}
      aria-setsize={of}
      aria-posinset={at + 1}
    >
      <GuardedRow area="member" draw={() => rowContent(m, dim)} />
    </li>
  );
  const rowContent = (listed: PaneMember, dim: boolean) => {
    const m = listed.name
      ? listed
      : { ...listed, name: t("common.unknownMember") };
    const colour =
      m.roleColour && isHexColour(m.roleColour)
        ? light
          ? inkOnLight(m.roleColour)
          : m.roleColour
        : nameInk(m.id);
    cardCache?.request(m.id);
    const image = cardCache?.card(m.id)?.avatarImage ?? m.image;
    return (
      <>
        <div
          className="cv-member-main"
          role="button"
          tabIndex={0}
          data-testid="member-row"
          data-member={m.id}
          {...memberTrigger(cards, m.id, m.name)}
          onKeyDown={(e) => {
            if (e.key === "Enter" || e.key === " ") {
              e.preventDefault();
              cards?.pin(m.id, m.name, e.currentTarget);
              return;
            }
            (
              memberTrigger(cards, m.id, m.name).onKeyDown as
                ((e: React.KeyboardEvent<HTMLElement>) => void) | undefined
            )?.(e);
          }}
        >
          <span className="cv-avatar-wrap">
            <Avatar id={m.id} name={m.name} image={image} size={28} />
            <PresenceDot state={m.presence} />
          </span>
          <span className="cv-member-text">
            <span className="cv-member-name" style={{ color: colour }}>
              <Name>{m.name}</Name>
            </span>
            {!dim && m.roleColour && m.roleName && (
              <span
                className="cv-member-role"
                title={t("members.roleBadge", { name: m.roleName })}
              >
                {m.roleName}
              </span>
            )}
            {(m.statusText || m.game) && (
              <span className="cv-muted cv-small cv-member-status">
                {m.statusText || t("members.playing", { game: m.game! })}
              </span>
            )}
          </span>
        </div>
        <button
          type="button"
          className="cv-icon-button cv-member-more"
          aria-label={t("members.more", { name: m.name })}
          title={t("members.more", { name: m.name })}
          onClick={(e) => {
            const r = e.currentTarget.getBoundingClientRect();
            cards?.menu(
              m.id,
              m.name,
              { top: r.bottom, left: r.left },
              e.currentTarget,
            );
          }}
        >
          ⋯
        </button>
      </>
    );
  };

  return (
    <aside
      ref={pane}
      className="cv-member-pane"
      aria-label={t("members.title")}
      style={{ width: shownWidth }}
      data-testid="member-pane"
      onFocus={(e) => {
        const id = (e.target as HTMLElement).closest<HTMLElement>(
          "[data-member]",
        )?.dataset.member;
        if (id !== undefined) setFocused(id);
      }}
    >
      <div
        className="cv-member-edge"
        role="separator"
        aria-orientation="vertical"
        aria-label={t("members.resize")}
        aria-valuemin={MEMBER_PANE_MIN}
        aria-valuemax={MEMBER_PANE_MAX}
        aria-valuenow={shownWidth}
        tabIndex={0}
        data-testid="member-edge"
        onKeyDown={(e) => {
          const next = paneWidthKey(width, e.key);
          if (next === null) return;
          e.preventDefault();
          onWidth(next);
        }}
        onPointerDown={(e) => {
          drag.current = { x: e.clientX, w: width };
          e.currentTarget.setPointerCapture?.(e.pointerId);
        }}
        onPointerMove={(e) => {
          if (!drag.current) return;
          const w = drag.current.w + (drag.current.x - e.clientX);
          setDragWidth(Math.min(MEMBER_PANE_MAX, Math.max(MEMBER_PANE_MIN, w)));
        }}
        onPointerUp={() => {
          drag.current = null;
          if (dragWidth !== null) onWidth(dragWidth);
          setDragWidth(null);
        }}
      />
      <div className="cv-member-head">
        <h2>{t("members.title")}</h2>
        <button
          type="button"
          className="cv-icon-button"
          aria-label={t("members.hide")}
          title={t("members.hide")}
          onClick={() => onHidden(true)}
          data-testid="members-hide"
        >
          ›
        </button>
      </div>
      {members.members.length === 0 && (
        <p className="cv-muted">{t("members.empty")}</p>
      )}
      <div ref={list}>
        {online.length > 0 && (
          <>
            <h3 className="cv-member-group" ref={win.measure(ONLINE_HEAD)}>
              {t("members.online")} — {online.length}
            </h3>
            <ul>
              {win
                .pieces(1, online.length + 1)
                .map((piece) =>
                  "gap" in piece ? (
                    <GapItem key={piece.key} height={piece.gap} />
                  ) : (
                    row(
                      online[piece.row - 1]!,
                      false,
                      piece.row - 1,
                      online.length,
                    )
                  ),
                )}
            </ul>
          </>
        )}
        {offline.length > 0 && (
          <>
            <h3 className="cv-member-group" ref={win.measure(OFFLINE_HEAD)}>
              {t("members.offline")} — {offline.length}
            </h3>
            <ul>
              {win
                .pieces(offlineHead + 1, keys.length)
                .map((piece) =>
                  "gap" in piece ? (
                    <GapItem key={piece.key} height={piece.gap} />
                  ) : (
                    row(
                      offline[piece.row - offlineHead - 1]!,
                      true,
                      piece.row - offlineHead - 1,
                      offline.length,
                    )
                  ),
                )}
            </ul>
          </>
        )}
      </div>
    </aside>
  );
}
