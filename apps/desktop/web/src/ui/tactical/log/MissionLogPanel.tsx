/**
 * The Log tab: the mission's story by phase, its outcome and who did what,
 * with filters, and the after-action report saved as Markdown or JSON.
 */
import { useMemo, useState } from "react";
import type { TacticalSnapshot } from "../../../base/tactical/model";
import type { TacticalStore } from "../../../base/tactical/store";
import {
  type LogFilter,
  entryText,
  filterLog,
} from "../../../base/tactical/log/entryText";
import {
  KIND_GROUPS,
  buildMissionLog,
} from "../../../base/tactical/log/missionLog";
import { PHASES } from "../../../base/tactical/model";
import { phaseLabel } from "../../../base/tactical/mission/rules";
import { buildActors, buildOutcome } from "../../../base/tactical/log/outcome";
import {
  actorLines,
  buildReport,
  outcomeLines,
  reportFileName,
  reportJson,
  reportMarkdown,
  reportWords,
  type ReportLine,
} from "../../../base/tactical/log/report";
import type { TacticalEvent } from "../../../base/tactical/model";
import type { DownloadOutcome } from "../../../platform/host/bridge";
import { useI18n } from "../../context";
import { Select } from "../../kit/Select";
import { useAuditLog } from "./useAuditLog";
import "./log.css";

function Lines({ lines }: { lines: ReportLine[] }) {
  return (
    <dl className="cv-tac-log-lines">
      {lines.map((l) => (
        <div key={l.label}>
          <dt>{l.label}</dt>
          <dd>
            {l.value}
            {l.sub.length > 0 && (
              <ul>
                {l.sub.map((s, i) => (
                  <li key={i}>{s}</li>
                ))}
              </ul>
            )}
          </dd>
        </div>
      ))}
    </dl>
  );
}

export interface LogPanelProps {
  tactical: TacticalStore;
  snapshot: TacticalSnapshot;
  nameOf(id: string): string;
  offerDownload?(name: string, data: Blob): Promise<DownloadOutcome>;
}

export function MissionLogPanel({
  tactical,
  snapshot,
  nameOf,
  offerDownload,
}: LogPanelProps) {
  const { t, fmt } = useI18n();
  const { events, refresh, fetchAll } = useAuditLog(tactical, snapshot.boardId);
  const [filter, setFilter] = useState<LogFilter>({
    phase: "",
    actor: "",
    group: "",
  });
  const [notice, setNotice] = useState("");
  const log = useMemo(() => buildMissionLog(events ?? []), [events]);
  const actors = useMemo(() => buildActors(log), [log]);
  const words = reportWords(t);
  const time = (iso: string) => (iso ? fmt.dateTime(iso) : "-");
  const name = (id: string | null) => (id ? nameOf(id) : t("tac.log.system"));

  const save = async (extension: "md" | "json") => {
    if (log.length === 0) return;
    const all: TacticalEvent[] = await fetchAll();
    const fresh = buildMissionLog(all);
    if (fresh.length === 0) return;
    const seqs = all.map((e) => e.seq);
    const generatedAt = new Date().toISOString();
    const report = buildReport(fresh, {
      boardId: snapshot.boardId,
      boardName: snapshot.board.name || "Mission",
      generatedAt,
      eventWindow: {
        fromSeq: seqs.length ? Math.min(...seqs) : 0,
        toSeq: seqs.length ? Math.max(...seqs) : 0,
        count: seqs.length,
      },
    });
    const file = reportFileName(report.meta.boardName, generatedAt, extension);
    const data =
      extension === "json"
        ? new Blob([reportJson(report)], { type: "application/json" })
        : new Blob(
            [reportMarkdown(report, nameOf, (iso) => fmt.dateTime(iso), words)],
            {
              type: "text/markdown",
            },
          );
    const outcome: DownloadOutcome = offerDownload
      ? await offerDownload(file, data)
      : { state: "failed", reason: t("tac.log.noDesktop") };
    setNotice(
      outcome.state === "saved"
        ? t("tac.log.saved", { file: outcome.name ?? file })
        : outcome.state === "failed"
          ? t("tac.log.saveFailed", { file, reason: outcome.reason })
          : t("tac.log.saveCancelled"),
    );
  };

  const shown = filterLog(log, filter);
  const filtered =
    filter.phase !== "" || filter.actor !== "" || filter.group !== "";
  const noEntries = shown.every((s) => s.entries.length === 0);
  return (
    <div data-testid="tac-mission-log" className="cv-tac-log">
      <div className="cv-tac-log-head">
        <button
          type="button"
          className="cv-button"
          title={t("tac.log.refreshMission")}
          onClick={refresh}
        >
          ↻ {t("tac.log.refresh")}
        </button>
        <button
          type="button"
          className="cv-button"
          data-format="md"
          disabled={log.length === 0}
          onClick={() => void save("md")}
        >
          {t("tac.log.export", { format: ".md" })}
        </button>
        <button
          type="button"
          className="cv-button"
          data-format="json"
          disabled={log.length === 0}
          onClick={() => void save("json")}
        >
          {t("tac.log.export", { format: ".json" })}
        </button>
      </div>
      {notice && (
        <p role="status" className="cv-muted">
          {notice}
        </p>
      )}
      {events === null ? (
        <p className="cv-muted">{t("tac.log.loading")}</p>
      ) : log.length === 0 ? (
        <p className="cv-muted">{t("tac.log.none")}</p>
      ) : (
        <>
          <h3>{t("tac.log.outcome")}</h3>
          <Lines lines={outcomeLines(buildOutcome(log), nameOf, time, words)} />
          <h3>{t("tac.log.actors")}</h3>
          <Lines lines={actorLines(actors, nameOf, words)} />
          <div className="cv-tac-log-filters">
            <Select
              label={t("tac.phase")}
              value={filter.phase}
              onChange={(value) => setFilter({ ...filter, phase: value })}
            >
              <option value="">{t("tac.log.all")}</option>
              {PHASES.map((id) => (
                <option key={id} value={id}>
                  {phaseLabel(t, id)}
                </option>
              ))}
            </Select>
            <Select
              label={t("tac.log.actor")}
              value={filter.actor}
              onChange={(value) => setFilter({ ...filter, actor: value })}
            >
              <option value="">{t("tac.log.all")}</option>
              {actors.actors
                .filter((a) => a.actorId !== "")
                .map((a) => (
                  <option key={a.actorId} value={a.actorId}>
                    {nameOf(a.actorId)}
                  </option>
                ))}
            </Select>
            <Select
              label={t("tac.log.kind")}
              value={filter.group}
              onChange={(value) =>
                setFilter({
                  ...filter,
                  group: value as LogFilter["group"],
                })
              }
            >
              <option value="">{t("tac.log.all")}</option>
              {KIND_GROUPS.map(([id]) => (
                <option key={id} value={id}>
                  {t(`tac.log.group.${id}`)}
                </option>
              ))}
            </Select>
          </div>
          {filtered && <p className="cv-muted">{t("tac.log.filtered")}</p>}
          {filtered && noEntries && shown.length === 0 && (
            <p className="cv-muted">{t("tac.log.noMatch")}</p>
          )}
          {shown.map((segment) => (
            <section key={segment.enteredSeq} className="cv-tac-log-segment">
              <h4>
                {phaseLabel(t, segment.phase)}
                {segment.enteredAt && (
                  <span className="cv-muted">
                    {" "}
                    {t("tac.log.entered", {
                      when: fmt.relative(segment.enteredAt),
                    })}
                    {segment.enteredBy !== "" &&
                      ` · ${name(segment.enteredBy)}`}
                  </span>
                )}
              </h4>
              <ul className="cv-tac-list">
                {segment.entries.map((e) => (
                  <li key={e.id} title={time(e.at)}>
                    {entryText(e, t)}
                    <span className="cv-muted">
                      {" "}
                      {e.actorId === null ? "" : `${name(e.actorId)} · `}
                      {fmt.relative(e.at)}
                    </span>
                  </li>
                ))}
              </ul>
            </section>
          ))}
        </>
      )}
    </div>
  );
}
