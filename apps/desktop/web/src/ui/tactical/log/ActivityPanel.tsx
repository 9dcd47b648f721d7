/** The Activity tab: every recorded change of the board, newest first. */
import type { TacticalSnapshot } from "../../../base/tactical/model";
import type { TacticalStore } from "../../../base/tactical/store";
import { activityLine } from "../../../base/tactical/log/activity";
import { useI18n } from "../../context";
import { useAuditLog } from "./useAuditLog";
import "./log.css";

const SHOWN = 200;

export function ActivityPanel({
  tactical,
  snapshot,
  nameOf,
}: {
  tactical: TacticalStore;
  snapshot: TacticalSnapshot;
  nameOf(id: string): string;
}) {
  const { fmt } = useI18n();
  const { events, refresh } = useAuditLog(tactical, snapshot.boardId);
  const head = (
    <div className="cv-tac-log-head">
      {events && events.length > 0 && (
        <h3>Activity · {events.length} events</h3>
      )}
      <button
        type="button"
        className="cv-btn"
        title="Re-fetch the activity log (the list does not update live while open)"
        onClick={refresh}
      >
        ↻ Refresh
      </button>
    </div>
  );
  if (events === null)
    return (
      <div data-testid="tac-activity" className="cv-tac-log">
        {head}
        <p className="cv-muted">Loading history…</p>
      </div>
    );
  if (events.length === 0)
    return (
      <div data-testid="tac-activity" className="cv-tac-log">
        {head}
        <p className="cv-muted">
          No recorded history yet — every change from here on is logged.
        </p>
      </div>
    );
  const newest = [...events].sort((a, b) => b.seq - a.seq).slice(0, SHOWN);
  return (
    <div data-testid="tac-activity" className="cv-tac-log">
      {head}
      {events.length > SHOWN && (
        <p className="cv-muted">
          Showing latest {SHOWN} of {events.length} events
        </p>
      )}
      <ul className="cv-tac-list cv-tac-activity">
        {newest.map((e) => {
          const line = activityLine(e, snapshot);
          const actor =
            line.actorId === null
              ? ""
              : ` · ${line.actorId === "" ? "system" : nameOf(line.actorId)}`;
          return (
            <li key={e.seq} title={fmt.dateTime(e.at)}>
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
