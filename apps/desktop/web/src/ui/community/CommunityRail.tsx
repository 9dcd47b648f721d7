import { useRef, useState } from "react";
import {
  type AddRefusal,
  RAIL_LABEL_MAX,
  RAIL_LIMIT,
  type RailConnection,
  communityDisplayName,
  railFocusStep,
  railIcon,
  railSecondLine,
  shownAddress,
  tooltipTop,
  unreadMarker,
} from "../../base/community/rail";
import type { SavedCommunity } from "../../base/settings/record";
import { useI18n } from "../context";
import { AlertDialog } from "../kit/AlertDialog";
import { Button } from "../kit/basics";
import { Icon } from "../kit/icons";
import { Menu } from "./Menu";
import { shownName } from "../../base/kit/identity";

export type RemoveHow = "now" | "stay" | "disconnect";

export interface CommunityRailProps {
  communities: SavedCommunity[];
  activeKey: string;
  connection: RailConnection;
  activeUnread: number;
  /** The call's channel name while in a call, else null. */
  callChannel: string | null;
  onSelect(key: string): void;
  onAdd(text: string): { error: AddRefusal; shown: string } | null;
  onRename(key: string, label: string): void;
  onMove(key: string, step: 1 | -1): void;
  onRemove(key: string, how: RemoveHow): void;
}

const same = (a: string, b: string) => a.toLowerCase() === b.toLowerCase();

export function CommunityRail(p: CommunityRailProps) {
  const { t } = useI18n();
  const [focusKey, setFocusKey] = useState<string | null>(null);
  const [tip, setTip] = useState<{ key: string; top: number } | null>(null);
  const [menu, setMenu] = useState<{
    key: string;
    top: number;
    left: number;
  } | null>(null);
  const [adding, setAdding] = useState(false);
  const [renaming, setRenaming] = useState<SavedCommunity | null>(null);
  const [removing, setRemoving] = useState<SavedCommunity | null>(null);
  const [switching, setSwitching] = useState<SavedCommunity | null>(null);
  const list = useRef<HTMLUListElement>(null);
  const addButton = useRef<HTMLButtonElement>(null);

  const entries = p.communities;
  const isActive = (c: SavedCommunity) => same(c.key, p.activeKey);
  const tabKey =
    (focusKey && entries.find((c) => c.key === focusKey)?.key) ||
    entries.find(isActive)?.key ||
    entries[0]?.key;

  const focusEntry = (key: string) => {
    setFocusKey(key);
    requestAnimationFrame(() =>
      list.current
        ?.querySelector<HTMLButtonElement>(
          `button[data-key="${CSS.escape(key)}"]`,
        )
        ?.focus(),
    );
  };

  const select = (c: SavedCommunity) => {
    if (isActive(c)) return;
    if (p.callChannel !== null) setSwitching(c);
    else p.onSelect(c.key);
  };

  const remove = (c: SavedCommunity) => {
    if (isActive(c)) setRemoving(c);
    else p.onRemove(c.key, "now");
  };

  const openMenu = (c: SavedCommunity, el: HTMLElement) => {
    const r = el.getBoundingClientRect();
    setTip(null);
    setMenu({ key: c.key, top: r.top, left: r.right + 8 });
  };

  const label = (c: SavedCommunity) => {
    const parts = [`${communityDisplayName(c)} — ${shownAddress(c.key)}`];
    if (isActive(c)) {
      parts.push(t("community.rail.selected"));
      parts.push(
        t(
          p.connection === "online"
            ? "community.rail.connected"
            : p.connection === "connecting"
              ? "community.rail.connecting"
              : "community.rail.notConnected",
        ),
      );
      parts.push(
        p.connection !== "online"
          ? t("community.rail.unreadUnknown")
          : p.activeUnread > 0
            ? t("community.rail.unreadCount", { count: p.activeUnread })
            : t("community.rail.noUnread"),
      );
    } else parts.push(t("community.rail.unreadUnknown"));
    return parts.join(", ");
  };

  const tipLines = (c: SavedCommunity) => {
    const display = communityDisplayName(c);
    const lines = [
      c.label && c.name && c.label !== c.name
        ? `${display} (${shownName(c.name)})`
        : display,
    ];
    const shown = shownAddress(c.key);
    if (shown !== display) lines.push(shown);
    const active = isActive(c);
    const state = !active
      ? t("community.rail.tipSaved")
      : t(
          p.connection === "online"
            ? "community.rail.tipConnected"
            : p.connection === "connecting"
              ? "community.rail.tipConnecting"
              : "community.rail.tipNotConnected",
        );
    const count =
      active && p.connection === "online"
        ? p.activeUnread > 0
          ? t("community.rail.tipUnread", { count: p.activeUnread })
          : t("community.rail.tipNoUnread")
        : t("community.rail.tipUnknown");
    lines.push(`${state} · ${count}`, t("community.rail.tipOptions"));
    return lines;
  };

  const onKey = (e: React.KeyboardEvent, c: SavedCommunity, at: number) => {
    if (
      (e.key === "ArrowUp" || e.key === "ArrowDown") &&
      e.altKey &&
      !e.ctrlKey
    ) {
      e.preventDefault();
      p.onMove(c.key, e.key === "ArrowUp" ? -1 : 1);
      focusEntry(c.key);
      return;
    }
    if (
      e.key === "ArrowUp" ||
      e.key === "ArrowDown" ||
      e.key === "Home" ||
      e.key === "End"
    ) {
      e.preventDefault();
      const next = entries[railFocusStep(entries.length, at, e.key)];
      if (next) focusEntry(next.key);
      return;
    }
    if ((e.key === "F10" && e.shiftKey) || e.key === "ContextMenu") {
      e.preventDefault();
      openMenu(c, e.currentTarget as HTMLElement);
      return;
    }
    if (e.key === "Delete") {
      e.preventDefault();
      remove(c);
    }
  };

  const menuEntry = menu ? entries.find((c) => c.key === menu.key) : null;
  const menuAt = menuEntry ? entries.indexOf(menuEntry) : -1;
  const closeMenu = () => {
    const key = menu?.key;
    setMenu(null);
    if (key) focusEntry(key);
  };
  const tipEntry = tip ? entries.find((c) => c.key === tip.key) : null;

  return (
    <nav
      className="cv-community-rail"
      aria-label={t("community.rail.label")}
      data-testid="community-rail"
    >
      <ul ref={list}>
        {entries.map((c, at) => {
          const active = isActive(c);
          const marker = unreadMarker(active, p.connection, p.activeUnread);
          const second = railSecondLine(c, entries);
          const image =
            c.iconImage && c.iconImage.startsWith("data:image/")
              ? c.iconImage
              : null;
          return (
            <li key={c.key}>
              <button
                type="button"
                className={
                  active
                    ? "cv-community-rail-entry cv-community-rail-active"
                    : "cv-community-rail-entry"
                }
                data-key={c.key}
                data-testid="rail-entry"
                data-state={active ? p.connection : undefined}
                aria-current={active ? "true" : undefined}
                aria-label={label(c)}
                tabIndex={c.key === tabKey ? 0 : -1}
                onClick={() => select(c)}
                onFocus={(e) => {
                  setFocusKey(c.key);
                  setTip({
                    key: c.key,
                    top: tooltipTop(
                      e.currentTarget.getBoundingClientRect().top,
                      window.innerHeight,
                    ),
                  });
                }}
                onBlur={() => setTip(null)}
                onMouseEnter={(e) =>
                  setTip({
                    key: c.key,
                    top: tooltipTop(
                      e.currentTarget.getBoundingClientRect().top,
                      window.innerHeight,
                    ),
                  })
                }
                onMouseLeave={() => setTip(null)}
                onContextMenu={(e) => {
                  e.preventDefault();
                  openMenu(c, e.currentTarget);
                }}
                onKeyDown={(e) => onKey(e, c, at)}
              >
                {/* Drawn by the style sheet, so the entry's name stays its label alone. */}
                <span
                  className="cv-community-rail-icon"
                  aria-hidden="true"
                  data-text={image ? undefined : railIcon(c)}
                >
                  {image && <img src={image} alt="" />}
                </span>
                {second && (
                  <span
                    className="cv-community-rail-second"
                    aria-hidden="true"
                    data-text={second}
                  />
                )}
                {marker.badge && (
                  <span
                    className={
                      marker.unknown
                        ? "cv-community-rail-badge cv-community-rail-unknown"
                        : "cv-community-rail-badge"
                    }
                    aria-hidden="true"
                    title={
                      marker.unknown === "notConnected"
                        ? t("community.rail.unknownOffline")
                        : marker.unknown === "other"
                          ? t("community.rail.unknownOther")
                          : undefined
                    }
                    data-text={marker.badge}
                  />
                )}
                {active && p.connection !== "online" && (
                  <span
                    className={`cv-community-rail-dot cv-community-rail-dot-${p.connection}`}
                    aria-hidden="true"
                  />
                )}
              </button>
            </li>
          );
        })}
      </ul>
      <button
        ref={addButton}
        type="button"
        className="cv-community-rail-add"
        aria-label={t("community.rail.add")}
        title={t("community.rail.add")}
        onClick={() => setAdding(true)}
        data-testid="rail-add"
      >
        <Icon name="add" />
      </button>

      {tipEntry && tip && !menu && (
        <div
          className="cv-community-rail-tip gu-glass"
          role="tooltip"
          style={{ top: tip.top }}
          data-testid="rail-tip"
        >
          {tipLines(tipEntry).map((line, i) => (
            <p
              key={i}
              className={i === 0 ? "cv-community-rail-tip-name" : "cv-muted"}
            >
              {line}
            </p>
          ))}
        </div>
      )}

      {menu && menuEntry && (
        <Menu
          label={t("community.rail.menu")}
          at={{ top: menu.top, left: menu.left }}
          onClose={closeMenu}
          testId="rail-menu"
          items={[
            {
              id: "rename",
              label: t("community.rail.rename"),
              onSelect: () => {
                setMenu(null);
                setRenaming(menuEntry);
              },
            },
            {
              id: "up",
              label: t("community.rail.moveUp"),
              disabled: menuAt === 0,
              onSelect: () => {
                p.onMove(menuEntry.key, -1);
                closeMenu();
              },
            },
            {
              id: "down",
              label: t("community.rail.moveDown"),
              disabled: menuAt === entries.length - 1,
              onSelect: () => {
                p.onMove(menuEntry.key, 1);
                closeMenu();
              },
            },
            {
              id: "remove",
              label: t("community.rail.remove"),
              tone: "danger",
              onSelect: () => {
                setMenu(null);
                remove(menuEntry);
              },
            },
          ]}
        />
      )}

      {adding && (
        <AddDialog
          onAdd={p.onAdd}
          onClose={() => {
            setAdding(false);
            addButton.current?.focus();
          }}
        />
      )}
      {renaming && (
        <RenameDialog
          community={renaming}
          onSave={(label) => {
            p.onRename(renaming.key, label);
            setRenaming(null);
          }}
          onClose={() => setRenaming(null)}
        />
      )}
      {removing && (
        <AlertDialog
          title={t("community.remove.title", {
            name: communityDisplayName(removing),
          })}
          testId="rail-remove"
          onCancel={() => setRemoving(null)}
          cancelLabel={t("common.cancel")}
          actions={[
            {
              label: t("community.remove.stay"),
              onClick: () => {
                setRemoving(null);
                p.onRemove(removing.key, "stay");
              },
            },
            {
              label: t(
                p.callChannel !== null
                  ? "community.remove.leaveCall"
                  : "community.remove.disconnect",
              ),
              tone: "danger",
              onClick: () => {
                setRemoving(null);
                p.onRemove(removing.key, "disconnect");
              },
            },
          ]}
        >
          <p>
            {t("community.remove.body", {
              address: shownAddress(removing.key),
            })}
          </p>
          <p>
            {t(
              p.callChannel !== null
                ? "community.remove.connectedCall"
                : "community.remove.connected",
            )}
          </p>
        </AlertDialog>
      )}
      {switching && (
        <AlertDialog
          title={t("community.switch.title", {
            name: communityDisplayName(switching),
          })}
          subtitle={shownAddress(switching.key)}
          testId="rail-switch"
          cancelLabel={null}
          onCancel={() => setSwitching(null)}
          actions={[
            {
              label: t("community.switch.stay"),
              onClick: () => setSwitching(null),
            },
            {
              label: t("community.switch.go"),
              tone: "primary",
              onClick: () => {
                setSwitching(null);
                p.onSelect(switching.key);
              },
            },
          ]}
        >
          <p>
            {t("community.switch.body", {
              channel: p.callChannel || t("community.switch.aVoiceChannel"),
            })}
          </p>
        </AlertDialog>
      )}
    </nav>
  );
}

function AddDialog({
  onAdd,
  onClose,
}: {
  onAdd: CommunityRailProps["onAdd"];
  onClose(): void;
}) {
  const { t } = useI18n();
  const [text, setText] = useState("");
  const [error, setError] = useState<string | null>(null);
  const submit = () => {
    const refusal = onAdd(text);
    if (!refusal) {
      onClose();
      return;
    }
    setError(
      refusal.error === "notAddress"
        ? t("community.add.notAddress")
        : refusal.error === "duplicate"
          ? t("community.add.duplicate", { address: refusal.shown })
          : t("community.add.full", { limit: RAIL_LIMIT }),
    );
  };
  return (
    <div className="cv-scrim">
      <form
        role="dialog"
        aria-modal="true"
        aria-labelledby="cv-community-rail-add-title"
        className="cv-dialog gu-glass gu-glow-lg"
        data-testid="rail-add-dialog"
        onSubmit={(e) => {
          e.preventDefault();
          submit();
        }}
        onKeyDown={(e) => {
          if (e.key === "Escape") {
            e.preventDefault();
            onClose();
          }
        }}
      >
        <h2 id="cv-community-rail-add-title">{t("community.rail.add")}</h2>
        <label className="cv-field">
          <span>{t("community.add.field")}</span>
          <input
            className="gu-input"
            autoFocus
            value={text}
            placeholder={t("community.add.placeholder")}
            aria-describedby="cv-community-rail-add-help"
            onChange={(e) => {
              setText(e.target.value);
              setError(null);
            }}
            data-testid="rail-add-field"
          />
        </label>
        <p
          id="cv-community-rail-add-help"
          className={error ? "cv-text-warning" : "cv-muted"}
          role={error ? "alert" : undefined}
        >
          {error ?? t("community.add.help")}
        </p>
        <div className="cv-dialog-actions">
          <Button onClick={onClose}>{t("common.cancel")}</Button>
          <Button
            type="submit"
            variant="primary"
            disabled={text.trim() === ""}
            testId="rail-add-submit"
          >
            {t("community.add.submit")}
          </Button>
        </div>
      </form>
    </div>
  );
}

function RenameDialog({
  community,
  onSave,
  onClose,
}: {
  community: SavedCommunity;
  onSave(label: string): void;
  onClose(): void;
}) {
  const { t } = useI18n();
  const [text, setText] = useState(community.label || community.name);
  return (
    <div className="cv-scrim">
      <form
        role="dialog"
        aria-modal="true"
        aria-labelledby="cv-community-rail-rename-title"
        className="cv-dialog gu-glass gu-glow-lg"
        data-testid="rail-rename-dialog"
        onSubmit={(e) => {
          e.preventDefault();
          onSave(text);
        }}
        onKeyDown={(e) => {
          if (e.key === "Escape") {
            e.preventDefault();
            onClose();
          }
        }}
      >
        <h2 id="cv-community-rail-rename-title">
          {t("community.rename.title", {
            name: communityDisplayName(community),
          })}
        </h2>
        <label className="cv-field">
          <span>{t("community.rename.field")}</span>
          <input
            className="gu-input"
            autoFocus
            maxLength={RAIL_LABEL_MAX}
            value={text}
            onChange={(e) => setText(e.target.value)}
            data-testid="rail-rename-field"
          />
        </label>
        <p className="cv-muted">
          {t("community.rename.note", {
            address: shownAddress(community.key),
          })}
        </p>
        <div className="cv-dialog-actions">
          {community.label && (
            <Button onClick={() => onSave(community.name)}>
              {t("community.rename.useServerName")}
            </Button>
          )}
          <Button onClick={onClose}>{t("common.cancel")}</Button>
          <Button type="submit" variant="primary" testId="rail-rename-save">
            {t("common.save")}
          </Button>
        </div>
      </form>
    </div>
  );
}
