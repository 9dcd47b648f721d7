/**
 * The Activity tab: every recorded change of the board, newest first, and a
 * replay of the board as it was after any of them.
 */
import { useMemo } from "react";
import type { TacticalSnapshot } from "../../../base/tactical/model";
import type { TacticalStore } from "../../../base/tactical/store";
import { activityLine } from "../../../base/tactical/log/activity";
import { replayTo, whyNoReplay } from "../../../base/tactical/log/replay";
import { useI18n } from "../../context";
import { useAuditLog } from "./useAuditLog";
import "./log.css";

const SHOWN = 200;

/** The board as it was after event `seq`, shown in place of the live one. */
export interface Replay {
  boardId: string;
  seq: number;
  snapshot: TacticalSnapshot;
}

// Copies this panel made, so it knows the board it is given is a replay.
const replayed = new WeakSet<TacticalSnapshot>();

export function ActivityPanel({
  tactical,
  snapshot,
  nameOf,
  onReplay,
}: {
  tactical: TacticalStore;
  snapshot: TacticalSnapshot;
  nameOf(id: string): string;
  onReplay?(replay: Replay | null): void;
}) {
  const { t, fmt } = useI18n();
  const { events, refresh } = useAuditLog(tactical, snapshot.boardId, true);
  const inReplay = replayed.has(snapshot);
  const current = inReplay ? snapshot.seq : null;
  // Whether a replay reproduces the board is judged against the live copy
  // once per fetched list; a panel opened during a replay keeps offering it.
  const noReplay = useMemo(
    () => (!events || inReplay ? null : whyNoReplay(snapshot, events)),
    // eslint-disable-next-line react-hooks/exhaustive-deps
    [events],
  );
  const replayable = !!events && noReplay === null;
  const last = events?.reduce((m, e) => Math.max(m, e.seq), 0) ?? 0;
  const pick = (seq: number) => {
    if (!events || !onReplay || !replayable) return;
    if (seq >= last) return onReplay(null);
    const copy = replayTo(snapshot, events, seq);
    replayed.add(copy);
    onReplay({ boardId: snapshot.boardId, seq, snapshot: copy });
  };
  const head = (
    <div className="cv-tac-log-head">
      {events && events.length > 0 && (
        <h3>
          {current !== null
            ? t("tac.log.replayHead", { seq: current, last })
            : t("tac.log.activityHead", { n: events.length })}
        </h3>
      )}
      <button
        type="button"
        className="cv-button"
        title={t("tac.log.refreshActivity")}
        onClick={refresh}
      >
        ↻ {t("tac.log.refresh")}
      </button>
    </div>
  );
  if (events === null)
    return (
      <div data-testid="tac-activity" className="cv-tac-log">
        {head}
        <p className="cv-muted">{t("tac.log.loading")}</p>
      </div>
    );
  if (events.length === 0)
    return (
      <div data-testid="tac-activity" className="cv-tac-log">
        {head}
        <p className="cv-muted">{t("tac.log.noHistory")}</p>
      </div>
    );
  const newest = [...events].sort((a, b) => b.seq - a.seq).slice(0, SHOWN);
  return (
    <div data-testid="tac-activity" className="cv-tac-log">
      {head}
      {replayable && onReplay && (
        <div className="cv-tac-log-head">
          <input
            type="range"
            aria-label={t("tac.log.replayTo")}
            min={1}
            max={last}
            value={current ?? last}
            onChange={(e) => pick(Number(e.target.value))}
          />
          {current !== null && (
            <button
              type="button"
              className="cv-button"
              data-action="live"
              onClick={() => onReplay(null)}
            >
              {t("tac.log.live")}
            </button>
          )}
        </div>
      )}
      {onReplay && (noReplay === "trimmed" || noReplay === "differs") && (
        <p className="cv-muted" data-testid="tac-no-replay">
          {t(`tac.log.noReplay.${noReplay}`)}
        </p>
      )}
      {events.length > SHOWN && (
        <p className="cv-muted">
          {t("tac.log.latest", { shown: SHOWN, n: events.length })}
        </p>
      )}
      <ul className="cv-tac-list cv-tac-activity">
        {newest.map((e) => {
          const line = activityLine(e, snapshot, t);
          const actor =
            line.actorId === null
              ? ""
              : ` · ${line.actorId === "" ? t("tac.log.system") : nameOf(line.actorId)}`;
          return (
            <li
              key={e.seq}
              data-seq={e.seq}
              title={fmt.dateTime(e.at)}
              className={
                current !== null && e.seq > current ? "is-later" : undefined
              }
              onClick={() => pick(e.seq)}
            >
              <span
                aria-hidden="true"
                className={
                  line.danger ? "cv-tac-glyph is-danger" : "cv-tac-glyph"
                }
              >
                {line.glyph}
              </span>{" "}
              {line.text}
              <span className="cv-muted">
                {" "}
                #{e.seq}
                {actor} · {fmt.relative(e.at)}
              </span>
            </li>
          );
        })}
      </ul>
    </div>
  );
}
