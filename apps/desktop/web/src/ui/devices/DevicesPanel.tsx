import { useEffect, useReducer, useState } from "react";
import {
  type DeviceFilter,
  deviceStatus,
  filterCounts,
  fullList,
  lastSeen,
  offerRemaining,
  shownKind,
  summary,
} from "../../base/devices/list";
import type { ActivityWhat, BridgeManager } from "../../base/devices/manager";
import { actionLabel } from "../../base/overlay/page";
import {
  type BridgeDevice,
  DEVICE_KINDS,
  SCOPES,
} from "../../base/devices/records";
import { Button, Chip, ErrorText, Muted } from "../kit/basics";
import { useI18n, useServices } from "../context";

const STATUS_COLOUR = {
  active: "var(--cv-success, #3fb950)",
  paused: "var(--cv-warning, #d29922)",
  revoked: "var(--cv-danger, #f85149)",
};

export interface DevicesPanelProps {
  /** The bridge manager of the current server connection; none without one. */
  manager: BridgeManager | null;
  /** Tells the panel when the manager changed. */
  subscribe(listener: () => void): () => void;
  online: boolean;
}

/** The connected-devices screen: the bridge, pairing codes and the paired devices. */
export function DevicesPanel({
  manager,
  subscribe,
  online,
}: DevicesPanelProps) {
  const { t } = useI18n();
  const { env } = useServices();
  const [, redraw] = useReducer((n: number) => n + 1, 0);
  const [chosen, setChosen] = useState<string[]>(["state:read:operation"]);
  const [full, setFull] = useState(false);

  useEffect(() => subscribe(redraw), [subscribe]);
  useEffect(() => {
    void manager?.refresh();
  }, [manager]);
  const offer = manager?.offer ?? null;
  useEffect(() => {
    if (!offer || !manager) return;
    const left = offerRemaining(offer.expiresAt, env.clock.now());
    if (left === null) return;
    const id = env.clock.setTimeout(() => manager.clearOffer(), left);
    // The bridge tells the pages of no pairing, so while a code is out the
    // list is read again each second: a device that pairs shows at once.
    const poll = env.clock.setInterval(() => void manager.refresh(), 1000);
    return () => {
      env.clock.clearTimeout(id);
      env.clock.clearInterval(poll);
    };
  }, [offer, manager, env]);

  if (!manager)
    return (
      <div data-testid="bridge-devices">
        <h3>{t("bridge.title")}</h3>
        <Muted>{t("bridge.intro")}</Muted>
        <Muted>{t("bridge.offlineNote")}</Muted>
      </div>
    );
  const { status } = manager;
  const expires = offer
    ? new Date(Date.parse(offer.expiresAt)).toLocaleTimeString()
    : "";

  return (
    <div className="cv-devices" data-testid="bridge-devices">
      <h3>{t("bridge.title")}</h3>
      <Muted>{t("bridge.intro")}</Muted>
      <ErrorText testId="bridge-error">{manager.error}</ErrorText>
      {!status.running ? (
        <div>
          <Button
            variant="primary"
            testId="bridge-start"
            onClick={() => void manager.start()}
          >
            {t("bridge.start")}
          </Button>
          {manager.probed && <Muted>{t("bridge.desktopOnly")}</Muted>}
        </div>
      ) : (
        <div>
          <p>
            {t("bridge.running")}{" "}
            <code data-testid="bridge-endpoint">{status.endpoint}</code>
          </p>
          <Muted>{t("bridge.loopbackOnly")}</Muted>
          <fieldset className="cv-devices-scopes">
            <legend>{t("bridge.scopes")}</legend>
            {SCOPES.map((scope) => (
              <label key={scope} className="cv-toggle">
                <input
                  type="checkbox"
                  data-testid={`bridge-scope-${scope}`}
                  checked={chosen.includes(scope)}
                  onChange={(e) =>
                    setChosen(
                      e.target.checked
                        ? SCOPES.filter(
                            (s) => s === scope || chosen.includes(s),
                          )
                        : chosen.filter((s) => s !== scope),
                    )
                  }
                />
                <span>{t(`bridge.scope.${scope}`)}</span>
              </label>
            ))}
          </fieldset>
          <Button
            variant="primary"
            testId="bridge-issue-code"
            disabled={chosen.length === 0}
            onClick={() => void manager.issueCode(chosen)}
          >
            {t("bridge.issueCode")}
          </Button>
          {!online && <Muted>{t("bridge.offlineNote")}</Muted>}
        </div>
      )}
      {offer && (
        <div className="cv-devices-offer" data-testid="bridge-offer">
          <p className="cv-devices-code" data-testid="bridge-code">
            {offer.code}
          </p>
          <Muted>{t("bridge.offerHint", { expires })}</Muted>
          <div className="cv-devices-chips">
            {offer.scopes.map((s) => (
              <Chip key={s}>{t(`bridge.scope.${s}`)}</Chip>
            ))}
          </div>
          <Button onClick={() => manager.clearOffer()}>
            {t("bridge.close")}
          </Button>
        </div>
      )}
      {full ? (
        <FullList
          devices={status.devices}
          manager={manager}
          onBack={() => setFull(false)}
        />
      ) : (
        <Summary
          devices={status.devices}
          manager={manager}
          onAll={() => setFull(true)}
        />
      )}
      {manager.recent.length > 0 && (
        <section data-testid="bridge-activity">
          <h4>{t("bridge.activity")}</h4>
          <ul className="cv-devices-activity">
            {manager.recent.slice(0, 10).map((e, i) => (
              <li key={`${e.at}-${i}`}>
                <code>{new Date(e.at).toTimeString().slice(0, 8)}</code>{" "}
                {activityText(e.what, status.devices, t)}
              </li>
            ))}
          </ul>
          <Muted>{t("bridge.activityNote")}</Muted>
        </section>
      )}
    </div>
  );
}

type T = ReturnType<typeof useI18n>["t"];
const KINDS: ReadonlySet<string> = new Set(DEVICE_KINDS);

/** An activity line in words: devices by their names, actions by their labels. */
function activityText(
  what: ActivityWhat,
  devices: BridgeDevice[],
  t: T,
): string {
  const scopes = (list: string[]) =>
    list
      .map((s) =>
        (SCOPES as readonly string[]).includes(s) ? t(`bridge.scope.${s}`) : s,
      )
      .join(", ");
  switch (what.kind) {
    case "code":
    case "overlay":
      return t(`bridge.activity.${what.kind}`, {
        scopes: scopes(what.scopes),
      });
    case "revoked":
    case "paused":
    case "resumed":
      return t(`bridge.activity.${what.kind}`, {
        device:
          devices.find((d) => d.deviceId === what.deviceId)?.label ||
          t("bridge.activity.aDevice"),
      });
    case "press": {
      const kind = what.source.replace(/^bridge:/, "");
      const values = {
        source: KINDS.has(kind)
          ? t(`bridge.kind.${kind}`)
          : t("bridge.activity.aDevice"),
        action: what.action
          ? actionLabel(what.action, t)
          : t("bridge.activity.unknownAction"),
        message: what.failure ?? "",
      };
      return t(
        what.failure === null
          ? "bridge.activity.press"
          : "bridge.activity.pressFailed",
        values,
      );
    }
  }
}

function Summary({
  devices,
  manager,
  onAll,
}: {
  devices: BridgeDevice[];
  manager: BridgeManager;
  onAll(): void;
}) {
  const { t } = useI18n();
  if (devices.length === 0)
    return (
      <section>
        <h4>{t("bridge.paired")}</h4>
        <Muted>{t("bridge.none")}</Muted>
      </section>
    );
  const { rows, hidden } = summary(devices);
  return (
    <section data-testid="bridge-summary">
      <h4>{t("bridge.summaryTitle")}</h4>
      <Muted>{t("bridge.summaryHint")}</Muted>
      <DeviceRows rows={rows} manager={manager} />
      {hidden > 0 && (
        <p className="cv-muted" data-testid="bridge-more-hidden">
          {t("bridge.moreHidden", { count: hidden })}
        </p>
      )}
      <Button testId="bridge-all" onClick={onAll}>
        {t("bridge.allDevices", { count: devices.length })}
      </Button>
    </section>
  );
}

function FullList({
  devices,
  manager,
  onBack,
}: {
  devices: BridgeDevice[];
  manager: BridgeManager;
  onBack(): void;
}) {
  const { t } = useI18n();
  const [filter, setFilter] = useState<DeviceFilter>("active");
  const [search, setSearch] = useState("");
  const [pages, setPages] = useState(1);
  const counts = filterCounts(devices);
  const list = fullList(devices, filter, search, pages);
  return (
    <section data-testid="bridge-full">
      <Button onClick={onBack}>{t("bridge.backToSummary")}</Button>
      <div role="radiogroup" aria-label={t("bridge.filter")} className="cv-seg">
        {(["active", "revoked", "all"] as const).map((f) => (
          <button
            key={f}
            type="button"
            role="radio"
            aria-checked={filter === f}
            className={filter === f ? "cv-seg-on" : undefined}
            onClick={() => {
              setFilter(f);
              setPages(1);
            }}
          >
            {t(`bridge.filter.${f}`, { count: counts[f] })}
          </button>
        ))}
      </div>
      <input
        type="search"
        className="gu-input"
        aria-label={t("bridge.search")}
        placeholder={t("bridge.searchPlaceholder")}
        value={search}
        onChange={(e) => {
          setSearch(e.target.value);
          setPages(1);
        }}
      />
      {list.total === 0 ? (
        <Muted>{t("bridge.noMatches")}</Muted>
      ) : (
        <DeviceRows rows={list.rows} manager={manager} />
      )}
      <Muted>
        {t("bridge.showingOf", { shown: list.rows.length, total: list.total })}
      </Muted>
      {list.more > 0 && (
        <Button onClick={() => setPages(pages + 1)}>
          {t("bridge.showMore", { count: list.more })}
        </Button>
      )}
    </section>
  );
}

function DeviceRows({
  rows,
  manager,
}: {
  rows: BridgeDevice[];
  manager: BridgeManager;
}) {
  const [confirming, setConfirming] = useState<string | null>(null);
  return (
    <ul className="cv-devices-list">
      {rows.map((d) => (
        <DeviceRow
          key={d.deviceId}
          device={d}
          manager={manager}
          confirming={confirming === d.deviceId}
          onConfirm={(on) => setConfirming(on ? d.deviceId : null)}
        />
      ))}
    </ul>
  );
}

function DeviceRow({
  device: d,
  manager,
  confirming,
  onConfirm,
}: {
  device: BridgeDevice;
  manager: BridgeManager;
  confirming: boolean;
  onConfirm(on: boolean): void;
}) {
  const { t } = useI18n();
  const { env } = useServices();
  const [open, setOpen] = useState(false);
  const status = deviceStatus(d);
  const seen = lastSeen(d.lastSeenAt, env.clock.now());
  const scopesTitle =
    d.scopes.length === 0
      ? d.revoked
        ? "bridge.scopesNoneRevoked"
        : "bridge.scopesNone"
      : d.revoked
        ? "bridge.scopesRevoked"
        : "bridge.scopesActive";
  return (
    <li className="cv-devices-row" data-testid={`bridge-device-${d.deviceId}`}>
      <div className="cv-devices-row-head">
        <Chip colour={STATUS_COLOUR[status]}>
          {t(`bridge.device.${status}`)}
        </Chip>
        <strong>{d.label}</strong>
        <span className="cv-muted">
          {t(`bridge.kind.${shownKind(d.deviceKind)}`)}
        </span>
        <span className="cv-muted">
          {t("bridge.device.lastSeen", { when: t(seen.key, seen.values) })}
        </span>
        <Button variant="ghost" expanded={open} onClick={() => setOpen(!open)}>
          {t(open ? "bridge.hideDetails" : "bridge.details")}
        </Button>
        {!d.revoked && (
          <>
            <Button
              testId={`bridge-pause-${d.deviceId}`}
              onClick={() => void manager.setPaused(d.deviceId, !d.paused)}
            >
              {t(d.paused ? "bridge.resume" : "bridge.pause")}
            </Button>
            {confirming ? (
              <>
                <Button
                  variant="danger"
                  testId={`bridge-revoke-confirm-${d.deviceId}`}
                  onClick={() => {
                    onConfirm(false);
                    void manager.revoke(d.deviceId);
                  }}
                >
                  {t("bridge.revokeConfirm")}
                </Button>
                <Button onClick={() => onConfirm(false)}>
                  {t("bridge.cancel")}
                </Button>
              </>
            ) : (
              <Button
                variant="danger"
                testId={`bridge-revoke-${d.deviceId}`}
                onClick={() => onConfirm(true)}
              >
                {t("bridge.revoke")}
              </Button>
            )}
          </>
        )}
      </div>
      {open && (
        <div className="cv-devices-details">
          {d.revoked && <Muted>{t("bridge.revokedNote")}</Muted>}
          <p>
            {t("bridge.deviceId")}: <code>{d.deviceId}</code>
          </p>
          <p className="cv-muted">{t(scopesTitle)}</p>
          <div
            className={`cv-devices-chips${d.revoked ? " cv-devices-muted" : ""}`}
          >
            {d.scopes.map((s) => (
              <Chip key={s}>
                {SCOPES.includes(s as never) ? t(`bridge.scope.${s}`) : s}
              </Chip>
            ))}
          </div>
        </div>
      )}
    </li>
  );
}
