import {
  type ReactNode,
  createContext,
  useContext,
  useEffect,
  useRef,
  useState,
} from "react";
import { useEffectOn } from "../kit/effectOn";
import {
  type CardCache,
  type ProfileCache,
  safeImage,
} from "../../base/community/cards";
import { elapsedMs, elapsedShort } from "../../base/community/rooms";
import { placePopover } from "../../base/kit/placement";
import { useI18n } from "../context";
import { Button, Chip } from "../kit/basics";
import { Avatar, GameIcon, Name, PresenceDot } from "../kit/identity";
import { firstHexColour, shownName } from "../../base/kit/identity";
import { Menu, type MenuItem } from "./Menu";
import { useProfileImage } from "../identity/shared";
import type { UserProfile } from "../../platform/host/records";

export interface MemberDescription {
  presence: string;
  statusText: string;
  activity: { gameId: string; name: string; startedAt: string } | null;
  roles: string[];
  voice: { channelName: string; joinedAt: string } | null;
  inCommunity: boolean;
}

export interface MemberAction {
  id: string;
  label: string;
  scope: "community" | "personal";
  unavailable: string | null;
  run(): string | void;
}

export interface MemberCardServices {
  cards: CardCache;
  profiles: ProfileCache;
  online: boolean;
  selfId: string;
  /** The profile kept on this computer, filling the own card where the server has nothing. */
  localProfile?: UserProfile | null;
  now(): number;
  fetchProfile(id: string): Promise<Record<string, unknown> | null>;
  nameOf(id: string): string;
  describeMember(id: string): MemberDescription;
  memberActions(id: string, name: string): MemberAction[];
  onEditProfile(): void;
}

interface Open {
  id: string;
  name: string;
  pinned: boolean;
  rect: DOMRect;
  /** Where the focus goes back when a pinned card closes. */
  back: HTMLElement | null;
}

interface MenuOpen {
  id: string;
  name: string;
  top: number;
  left: number;
  back: HTMLElement | null;
}

interface CardApi {
  services: MemberCardServices;
  hover(id: string, name: string, el: HTMLElement): void;
  leave(): void;
  pin(id: string, name: string, el: HTMLElement): void;
  menu(
    id: string,
    name: string,
    at: { top: number; left: number },
    el: HTMLElement,
  ): void;
}

const CardContext = createContext<CardApi | null>(null);

const HOVER_MS = 300;
const HOVER_AGAIN_MS = 200;

/** Holds the one open member card and member menu of the main surface. */
export function MemberCardProvider({
  services,
  children,
}: {
  services: MemberCardServices;
  children: ReactNode;
}) {
  const [open, setOpen] = useState<Open | null>(null);
  const [menu, setMenu] = useState<MenuOpen | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | null>(null);
  const openRef = useRef(open);
  openRef.current = open;
  const clear = () => {
    if (timer.current) clearTimeout(timer.current);
    timer.current = null;
  };
  useEffect(() => clear, []);

  const api: CardApi = {
    services,
    hover(id, name, el) {
      clear();
      if (openRef.current?.pinned) return;
      timer.current = setTimeout(
        () =>
          setOpen({
            id,
            name,
            pinned: false,
            rect: el.getBoundingClientRect(),
            back: null,
          }),
        openRef.current ? HOVER_AGAIN_MS : HOVER_MS,
      );
    },
    leave() {
      clear();
      if (!openRef.current || openRef.current.pinned) return;
      timer.current = setTimeout(
        () => setOpen((o) => (o?.pinned ? o : null)),
        HOVER_AGAIN_MS,
      );
    },
    pin(id, name, el) {
      clear();
      setMenu(null);
      setOpen({
        id,
        name,
        pinned: true,
        rect: el.getBoundingClientRect(),
        back: el,
      });
    },
    menu(id, name, at, el) {
      clear();
      setOpen(null);
      setMenu({ id, name, ...at, back: el });
    },
  };

  return (
    <CardContext.Provider value={api}>
      {children}
      {open && (
        <MemberCard
          key={open.id + String(open.pinned)}
          open={open}
          services={services}
          onKeep={clear}
          onLeave={api.leave}
          onPin={() => setOpen({ ...open, pinned: true })}
          onClose={() => {
            setOpen(null);
            open.back?.focus();
          }}
        />
      )}
      {menu && (
        <MemberMenu
          open={menu}
          services={services}
          onView={() => {
            setMenu(null);
            if (menu.back) api.pin(menu.id, menu.name, menu.back);
          }}
          onClose={() => {
            setMenu(null);
            menu.back?.focus();
          }}
        />
      )}
    </CardContext.Provider>
  );
}

export const useMemberCards = () => useContext(CardContext);

/**
 * Props that make an element open a member's card: after a pause on hover or
 * focus, pinned on a click, and the member menu on a right click,
 * Shift+F10 or the context-menu key. Outside a provider it does nothing.
 */
export function memberTrigger(
  api: CardApi | null,
  id: string,
  name: string,
): Record<string, unknown> {
  if (!api) return {};
  return {
    onMouseEnter: (e: React.MouseEvent<HTMLElement>) =>
      api.hover(id, name, e.currentTarget),
    onMouseLeave: () => api.leave(),
    onFocus: (e: React.FocusEvent<HTMLElement>) =>
      api.hover(id, name, e.currentTarget),
    onBlur: () => api.leave(),
    onClick: (e: React.MouseEvent<HTMLElement>) =>
      api.pin(id, name, e.currentTarget),
    onContextMenu: (e: React.MouseEvent<HTMLElement>) => {
      e.preventDefault();
      api.menu(id, name, { top: e.clientY, left: e.clientX }, e.currentTarget);
    },
    onKeyDown: (e: React.KeyboardEvent<HTMLElement>) => {
      if ((e.key === "F10" && e.shiftKey) || e.key === "ContextMenu") {
        e.preventDefault();
        const r = e.currentTarget.getBoundingClientRect();
        api.menu(id, name, { top: r.bottom, left: r.left }, e.currentTarget);
      }
    },
  };
}

function useCaches(s: MemberCardServices) {
  const [, bump] = useState(0);
  useEffect(() => {
    const a = s.cards.subscribe(() => bump((n) => n + 1));
    const b = s.profiles.subscribe(() => bump((n) => n + 1));
    return () => {
      a();
      b();
    };
  }, [s.cards, s.profiles]);
}

const CARD_W = 300;
const CARD_H = 260;

function MemberCard({
  open,
  services: s,
  onKeep,
  onLeave,
  onPin,
  onClose,
}: {
  open: Open;
  services: MemberCardServices;
  onKeep(): void;
  onLeave(): void;
  onPin(): void;
  onClose(): void;
}) {
  const { t } = useI18n();
  useCaches(s);
  const box = useRef<HTMLDivElement>(null);
  const { id } = open;
  const self = id === s.selfId;
  useEffectOn([id, s.online], () => {
    s.cards.request(id);
    void s.profiles.ensure(id, s.online, s.fetchProfile);
  });
  useEffect(() => {
    if (open.pinned) box.current?.focus();
  }, [open.pinned]);

  const card = s.cards.card(id);
  const profile = s.profiles.profile(id);
  const known = s.profiles.status(id, s.online);
  // Without a server profile the own card still shows who one is, from the
  // local profile, so "hidden" would say something untrue.
  const status = self && known === "hidden" ? "unknown" : known;
  const local = self ? (s.localProfile ?? null) : null;
  const localAvatar = useProfileImage(local?.avatarImageKey || null);
  const localBanner = useProfileImage(local?.bannerImageKey || null);
  const d = s.describeMember(id);
  const name = shownName(s.nameOf(id) || open.name);
  const callsign =
    typeof profile?.callsign === "string" ? profile.callsign : "";
  const text = (k: string) =>
    typeof profile?.[k] === "string" && profile[k]
      ? (profile[k] as string)
      : k === "bio"
        ? (local?.bio ?? "")
        : "";
  const statusLine =
    status === "loading"
      ? t("profile.card.loading")
      : status === "error"
        ? s.profiles.errorOf(id)
          ? t("profile.card.unavailableReason", {
              reason: s.profiles.errorOf(id)!,
            })
          : t("profile.card.unavailable")
        : status === "hidden"
          ? t("profile.card.hidden")
          : status === "unknown" && !self
            ? t("profile.card.offline")
            : status === "stale"
              ? t("profile.card.stale")
              : null;
  const banner = safeImage(profile?.bannerImage) ?? safeImage(localBanner);
  const avatar =
    safeImage(profile?.avatarImage) ??
    safeImage(card?.avatarImage) ??
    safeImage(localAvatar);
  // Only a plain "#rrggbb" reaches a style: anything else could name an address.
  const accent = firstHexColour(
    profile?.accentColor,
    card?.accentColor,
    local?.avatarColor,
  );
  const now = s.now();
  const place = placePopover(
    open.rect,
    { width: CARD_W, height: CARD_H },
    { width: window.innerWidth, height: window.innerHeight },
  );
  const actions = self
    ? []
    : s
        .memberActions(id, name)
        .filter((a) => !a.unavailable)
        .slice(0, 3);

  return (
    <div
      ref={box}
      className="cv-member-card gu-glass gu-glow-lg"
      role={open.pinned ? "dialog" : "tooltip"}
      aria-label={t("profile.card.dialog", { name })}
      aria-modal={open.pinned ? "false" : undefined}
      tabIndex={open.pinned ? -1 : undefined}
      style={{ top: place.top, left: place.left, width: CARD_W }}
      data-testid="member-card"
      data-pinned={open.pinned ? "true" : undefined}
      onMouseEnter={onKeep}
      onMouseLeave={open.pinned ? undefined : onLeave}
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.preventDefault();
          e.stopPropagation();
          onClose();
        }
      }}
    >
      <div
        className="cv-member-card-banner"
        style={!banner && accent ? { background: accent } : undefined}
      >
        {banner && (
          <img
            src={banner}
            alt=""
            // A picture that does not decode leaves the plain banner.
            onError={(e) => (e.currentTarget.style.display = "none")}
          />
        )}
      </div>
      <div className="cv-member-card-head">
        <Avatar id={id} name={name} image={avatar} colour={accent} size={48} />
        <div>
          <p className="cv-member-card-name">
            <Name clip>{callsign || name}</Name>
          </p>
          {callsign && callsign !== name && (
            <p className="cv-muted">
              <Name clip>{name}</Name>
            </p>
          )}
        </div>
        {open.pinned && (
          <button
            type="button"
            className="cv-icon-button"
            aria-label={t("profile.card.close")}
            title={t("profile.card.close")}
            onClick={onClose}
            data-testid="member-card-close"
          >
            ✕
          </button>
        )}
      </div>
      {statusLine && <p className="cv-muted cv-small">{statusLine}</p>}
      <p className="cv-member-card-presence">
        <PresenceDot state={d.presence} />{" "}
        {[t(`presence.${d.presence}`), d.statusText]
          .filter(Boolean)
          .join(" · ")}
      </p>
      {d.activity && (
        <p title={t("profile.card.reportedHint")}>
          <GameIcon id={d.activity.gameId} name={d.activity.name} />{" "}
          {t("profile.card.playing", { game: d.activity.name })}
          {" · "}
          {t("profile.card.reported", {
            time:
              elapsedMs(d.activity.startedAt, now) < 60_000
                ? t("profile.card.justNow")
                : elapsedShort(elapsedMs(d.activity.startedAt, now)),
          })}
        </p>
      )}
      {d.voice && (
        <p>
          {"🔊 "}
          {t("profile.card.inVoice", { channel: d.voice.channelName })}
          {" · "}
          {elapsedShort(elapsedMs(d.voice.joinedAt, now))}
        </p>
      )}
      {d.roles.length > 0 && (
        <div
          className="cv-member-card-roles"
          aria-label={t("profile.card.roles")}
        >
          {d.roles.slice(0, 4).map((r) => (
            <Chip key={r}>{r}</Chip>
          ))}
        </div>
      )}
      {!d.inCommunity && !self && (
        <p className="cv-text-warning">{t("profile.card.leftCommunity")}</p>
      )}
      {text("bio") && (
        <p
          className={
            open.pinned ? "cv-member-card-bio" : "cv-member-card-bio cv-clamp-3"
          }
        >
          {text("bio")}
        </p>
      )}
      {text("preferredRole") && (
        <p className="cv-small">
          {t("profile.card.role", { role: text("preferredRole") })}
        </p>
      )}
      {open.pinned && text("handle") && (
        <p className="cv-small">
          {t("profile.card.handle", { handle: text("handle") })}
        </p>
      )}
      {open.pinned && text("declaredFleet") && (
        <p className="cv-small">
          {t("profile.card.fleet", { fleet: text("declaredFleet") })}
        </p>
      )}
      {open.pinned && text("preferredLoadout") && (
        <p className="cv-small">
          {t("profile.card.flies", { loadout: text("preferredLoadout") })}
        </p>
      )}
      <div className="cv-member-card-actions">
        {!open.pinned && (
          <Button variant="ghost" onClick={onPin} testId="member-card-view">
            {t("profile.card.view")}
          </Button>
        )}
        {open.pinned &&
          actions.map((a) => (
            <Button
              key={a.id}
              onClick={() => {
                a.run();
                onClose();
              }}
            >
              {a.label}
            </Button>
          ))}
        {self && (
          <Button
            variant="ghost"
            onClick={() => {
              onClose();
              s.onEditProfile();
            }}
          >
            {t("profile.card.edit")}
          </Button>
        )}
      </div>
    </div>
  );
}

function MemberMenu({
  open,
  services: s,
  onView,
  onClose,
}: {
  open: MenuOpen;
  services: MemberCardServices;
  onView(): void;
  onClose(): void;
}) {
  const { t } = useI18n();
  const [message, setMessage] = useState<string | null>(null);
  const self = open.id === s.selfId;
  const d = s.describeMember(open.id);
  const items: MenuItem[] = [
    { id: "view", label: t("profile.card.view"), onSelect: onView },
  ];
  if (self)
    items.push({
      id: "edit",
      label: t("profile.card.edit"),
      onSelect: () => {
        onClose();
        s.onEditProfile();
      },
    });
  let lastScope = "";
  for (const a of s.memberActions(open.id, open.name)) {
    items.push({
      id: a.id,
      label: a.label,
      disabled: a.unavailable !== null,
      reason: a.unavailable,
      group:
        a.scope !== lastScope
          ? t(
              a.scope === "community"
                ? "profile.menu.community"
                : "profile.menu.personal",
            )
          : undefined,
      onSelect: () => {
        const answer = a.run();
        if (typeof answer === "string") setMessage(answer);
        else onClose();
      },
    });
    lastScope = a.scope;
  }
  const place = placePopover(
    {
      top: open.top,
      bottom: open.top,
      left: open.left,
      right: open.left,
      width: 0,
      height: 0,
    },
    { width: 220, height: 40 + items.length * 36 },
    { width: window.innerWidth, height: window.innerHeight },
    0,
    8,
    "below",
  );
  return (
    <Menu
      label={t("profile.menu.label", { name: open.name })}
      items={items}
      at={place}
      onClose={onClose}
      testId="member-menu"
      footer={
        <>
          {!d.inCommunity && !self && (
            <p className="cv-muted cv-small">
              {t("profile.menu.left", { name: open.name })}
            </p>
          )}
          {message && (
            <p role="status" className="cv-small">
              {message}
            </p>
          )}
        </>
      }
    />
  );
}
