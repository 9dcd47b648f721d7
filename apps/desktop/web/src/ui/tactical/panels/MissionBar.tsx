/**
 * The header's mission row: the phase with its advisories, the H-hour
 * countdown, the supplementary timers, the ready check, the briefing lock and
 * the briefing. Every change is a board request; the board's event brings the
 * result back.
 */
import { useEffect, useRef, useState } from "react";
import { PHASES } from "../../../base/tactical/model";
import {
  READY_RESPONSES,
  TIMERS_SHOWN,
  advanceButton,
  advisories,
  advisoryName,
  canAddTimer,
  countdownPresent,
  durationOf,
  formatRemaining,
  phaseLabel,
  remainingMs,
  responseLabel,
  soonestTimer,
  sortTimers,
  tally,
  ticking,
  timerDisplay,
  timersOf,
} from "../../../base/tactical/mission/rules";
import { Select } from "../../kit/Select";
import { useI18n } from "../../context";
import "./panels.css";
import { BriefingDialog } from "./BriefingDialog";
import { ToolSignIcon, isToolSign } from "../board/headerIcons";
import { type PanelProps, digits, hhmm, useNow } from "./shared";

export function MissionBar(props: PanelProps) {
  const { snapshot, clock } = props;
  const { t } = useI18n();
  const now = useNow(clock, 250, ticking(snapshot));
  return (
    <div
      className="cv-tac-mission"
      role="group"
      aria-label={t("tac.mission")}
      data-testid="tac-mission"
    >
      <PhaseControl {...props} />
      <CountdownControl {...props} now={now} />
      <TimersControl {...props} now={now} />
      <ReadyControl {...props} />
      <LockButton {...props} />
    </div>
  );
}

/** The board tools' way into the briefing, lit while there is one to read. */
export function BriefButton(props: PanelProps) {
  const { t } = useI18n();
  const [open, setOpen] = useState(false);
  return (
    <>
      <button
        type="button"
        className={`cv-button cv-button-ghost cv-tac-tool${props.snapshot.board.briefing ? " is-on" : ""}`}
        data-testid="tac-briefing-open"
        onClick={() => setOpen(true)}
      >
        {t("tac.brief")}
      </button>
      {open && <BriefingDialog {...props} onClose={() => setOpen(false)} />}
    </>
  );
}

function PhaseControl({ tactical, snapshot, allowed, nameOf }: PanelProps) {
  const { t } = useI18n();
  const board = snapshot.board;
  const may = allowed("tactical.phase.set");
  const notes = advisories(snapshot, t);
  const advance = advanceButton(board.phase, notes, t);
  const [open, setOpen] = useState(false);
  const set = (phase: string) =>
    void tactical.send("setPhase", { boardId: snapshot.boardId, phase });
  return (
    <span className="cv-tac-inline">
      <span className="cv-tac-label">{t("tac.phase")}</span>
      <Select
        className="cv-tac-picker"
        aria-label={t("tac.phase")}
        data-testid="tac-phase"
        title={may ? t("tac.phase.set") : t("tac.phase.current")}
        disabled={!may}
        value={board.phase}
        onChange={set}
      >
        {PHASES.map((p) => (
          <option key={p} value={p}>
            {phaseLabel(t, p)}
          </option>
        ))}
      </Select>
      <button
        type="button"
        className="cv-button cv-button-ghost cv-tac-tool"
        data-testid="tac-phase-advance"
        disabled={!may || !advance.next}
        title={
          may
            ? advance.title
            : t("tactical.requires", { capability: "tactical.phase.set" })
        }
        onClick={() => advance.next && set(advance.next)}
      >
        <Worded text={advance.text} />
      </button>
      {notes.length > 0 && (
        <span className="cv-tac-menu-anchor">
          <button
            type="button"
            className="cv-button cv-button-ghost cv-tac-tool cv-tac-warn"
            aria-label={advisoryName(notes, t)}
            aria-expanded={open}
            onClick={() => setOpen(!open)}
          >
            ⚠ {notes.length}
          </button>
          {open && (
            <div
              className="cv-tac-menu cv-tac-pop"
              role="dialog"
              aria-label={t("tac.advisories")}
            >
              <strong>{t("tac.advisories")}</strong>
              <ul>
                {notes.map((n) => (
                  <li key={n}>{n}</li>
                ))}
              </ul>
              <p className="cv-muted">{t("tac.advisories.note")}</p>
            </div>
          )}
        </span>
      )}
      {board.phaseEnteredAt && (
        <span
          className="cv-muted cv-tac-wide"
          title={t("tac.phase.since.title")}
        >
          {t("tac.phase.since", { time: hhmm(board.phaseEnteredAt) })}
          {board.phaseEnteredBy ? ` · ${nameOf(board.phaseEnteredBy)}` : ""}
        </span>
      )}
    </span>
  );
}

function CountdownControl({
  tactical,
  snapshot,
  allowed,
  now,
}: PanelProps & { now: number }) {
  const { t } = useI18n();
  const c = snapshot.board.countdown;
  const [minutes, setMinutes] = useState("5");
  const manage = allowed("tactical.countdown.manage");
  const boardId = snapshot.boardId;
  const send = (
    name: "pauseCountdown" | "resumeCountdown" | "cancelCountdown",
  ) => void tactical.send(name, { boardId });
  const live = c.status === "running" || c.status === "paused";
  return (
    <span className="cv-tac-inline" data-testid="tac-countdown">
      <span className="cv-tac-label">{t("tac.countdown")}</span>
      {live && (
        <span
          className="cv-tac-clock"
          title={
            c.label
              ? t("tac.countdown.labelled", { label: c.label })
              : t("tac.countdown.title")
          }
        >
          {formatRemaining(remainingMs(c, now))}
          {c.label ? ` ${c.label}` : ""}
        </span>
      )}
      {(c.status === "completed" || c.status === "cancelled") && (
        <span className="cv-muted cv-tac-wide">
          {t(`tac.countdown.${c.status}`)}
        </span>
      )}
      {manage && !live && (
        <>
          <input
            className="cv-input cv-tac-minutes"
            inputMode="numeric"
            aria-label={t("tac.countdown.minutes")}
            value={minutes}
            onChange={(e) => setMinutes(digits(e.target.value))}
          />
          <button
            type="button"
            className="cv-button cv-button-ghost cv-tac-tool"
            data-testid="tac-countdown-start"
            onClick={() =>
              void tactical.send("startCountdown", {
                boardId,
                durationMs: durationOf(minutes),
              })
            }
          >
            {t("tac.countdown.start")}
          </button>
        </>
      )}
      {manage && live && (
        <>
          <button
            type="button"
            className="cv-button cv-button-ghost cv-tac-tool"
            title={c.status === "running" ? t("tac.pause") : t("tac.resume")}
            onClick={() =>
              send(
                c.status === "running" ? "pauseCountdown" : "resumeCountdown",
              )
            }
          >
            {c.status === "running" ? (
              <Signed sign="pause" word={t("tac.pause")} />
            ) : (
              <Signed sign="resume" word={t("tac.resume")} />
            )}
          </button>
          <button
            type="button"
            className="cv-button cv-button-ghost cv-tac-tool"
            title={t("tac.cancel")}
            onClick={() => send("cancelCountdown")}
          >
            <Signed sign="cancel" word={t("tac.cancel")} />
          </button>
        </>
      )}
      {!manage && !countdownPresent(c) && <span className="cv-muted">—</span>}
    </span>
  );
}

function TimersControl({
  tactical,
  snapshot,
  allowed,
  now,
}: PanelProps & { now: number }) {
  const { t } = useI18n();
  const timers = timersOf(snapshot);
  const manage = allowed("tactical.countdown.manage");
  const [open, setOpen] = useState(false);
  const [expanded, setExpanded] = useState(false);
  const [label, setLabel] = useState("");
  const [minutes, setMinutes] = useState("10");
  const anchor = useRef<HTMLSpanElement>(null);
  useEffect(() => {
    if (!open) return;
    const outside = (e: MouseEvent) => {
      if (!anchor.current?.contains(e.target as Node)) setOpen(false);
    };
    const escape = (e: KeyboardEvent) => {
      if (e.key !== "Escape") return;
      e.stopPropagation();
      setOpen(false);
    };
    document.addEventListener("mousedown", outside);
    document.addEventListener("keydown", escape, true);
    return () => {
      document.removeEventListener("mousedown", outside);
      document.removeEventListener("keydown", escape, true);
    };
  }, [open]);
  if (timers.length === 0 && !manage) return null;
  const boardId = snapshot.boardId;
  const soonest = soonestTimer(timers, now);
  const summary =
    timers.length === 0
      ? t("tac.timers.add")
      : soonest
        ? `${soonest.label ? `${soonest.label} ` : ""}${formatRemaining(remainingMs(soonest, now))}` +
          (timers.length > 1 ? ` +${timers.length - 1}` : "")
        : t("tac.timers.count", { n: timers.length });
  const sorted = sortTimers(timers, now);
  const shown = expanded ? sorted : sorted.slice(0, TIMERS_SHOWN);
  const full = !canAddTimer(timers);
  const update = (id: string, action: string) =>
    void tactical.send("updateCountdown", { boardId, id, action });
  return (
    <span className="cv-tac-menu-anchor" ref={anchor}>
      <button
        type="button"
        className="cv-button cv-button-ghost cv-tac-tool"
        aria-expanded={open}
        data-testid="tac-timers"
        title={summary}
        onClick={() => setOpen(!open)}
      >
        {timers.length === 0 ? (
          // A narrow header keeps the sign; the word stays in the name.
          <>
            +<span className="cv-tac-word"> {t("tac.timer")}</span>
          </>
        ) : (
          summary
        )}
      </button>
      {open && (
        <div
          className="cv-tac-menu cv-tac-pop"
          role="dialog"
          aria-label={t("tac.timers")}
        >
          <strong>{t("tac.timers")}</strong>
          {timers.length === 0 && (
            <p className="cv-muted">{t("tac.timers.none")}</p>
          )}
          <ul className="cv-tac-list">
            {shown.map((timer) => {
              const name = timer.label || t("tac.timer");
              const live =
                timer.status === "running" || timer.status === "paused";
              return (
                <li key={timer.id} data-testid="tac-timer">
                  <span>{name}</span>{" "}
                  <strong>{timerDisplay(timer, now)}</strong>
                  {manage && timer.status === "running" && (
                    <button
                      type="button"
                      className="cv-button cv-button-ghost"
                      aria-label={t("tac.timer.pause", { name })}
                      onClick={() => update(timer.id, "pause")}
                    >
                      ⏸
                    </button>
                  )}
                  {manage && timer.status === "paused" && (
                    <button
                      type="button"
                      className="cv-button cv-button-ghost"
                      aria-label={t("tac.timer.resume", { name })}
                      onClick={() => update(timer.id, "resume")}
                    >
                      ▶
                    </button>
                  )}
                  {manage && live && (
                    <button
                      type="button"
                      className="cv-button cv-button-ghost"
                      aria-label={t("tac.timer.cancel", { name })}
                      onClick={() => update(timer.id, "cancel")}
                    >
                      ✕
                    </button>
                  )}
                  {manage && !live && (
                    <button
                      type="button"
                      className="cv-button cv-button-ghost"
                      title={t("tac.timer.clear.title", { name })}
                      onClick={() =>
                        void tactical.send("clearCountdown", {
                          boardId,
                          id: timer.id,
                        })
                      }
                    >
                      {t("tac.timer.clear")}
                    </button>
                  )}
                </li>
              );
            })}
          </ul>
          {sorted.length > TIMERS_SHOWN && (
            <button
              type="button"
              className="cv-button cv-button-ghost"
              onClick={() => setExpanded(!expanded)}
            >
              {expanded
                ? t("tac.timers.fewer")
                : t("tac.timers.more", { n: sorted.length - TIMERS_SHOWN })}
            </button>
          )}
          {manage && (
            <div className="cv-tac-inline">
              <input
                className="cv-input"
                placeholder={t("tac.timer.label.placeholder")}
                aria-label={t("tac.timer.label")}
                title={t("tac.timer.label.title")}
                value={label}
                onChange={(e) => setLabel(e.target.value)}
              />
              <input
                className="cv-input cv-tac-minutes"
                inputMode="numeric"
                aria-label={t("tac.timer.minutes")}
                value={minutes}
                onChange={(e) => setMinutes(digits(e.target.value))}
              />
              <button
                type="button"
                className="cv-button cv-button-ghost"
                data-testid="tac-timer-add"
                disabled={full}
                title={full ? t("tac.timers.full.title") : undefined}
                onClick={() =>
                  void tactical.send("createCountdown", {
                    boardId,
                    label: label.trim(),
                    durationMs: durationOf(minutes),
                  })
                }
              >
                {t("tac.add")}
              </button>
            </div>
          )}
          {manage && full && <p className="cv-muted">{t("tac.timers.full")}</p>}
        </div>
      )}
    </span>
  );
}

function ReadyControl({
  tactical,
  snapshot,
  allowed,
  nameOf,
  selfId,
}: PanelProps) {
  const { t } = useI18n();
  const check = snapshot.board.readyCheck;
  const manage = allowed("tactical.readycheck.manage");
  const [prompt, setPrompt] = useState("");
  const [timeout, setTimeoutText] = useState("");
  const [roster, setRoster] = useState(false);
  const boardId = snapshot.boardId;
  const poll = (text: string, minutes: string) =>
    void tactical.send("startReadyCheck", {
      boardId,
      prompt: text.trim().slice(0, 300),
      expiresMs: minutes ? Number(minutes) * 60000 : 0,
    });
  const noAssignments = snapshot.assignments.length === 0;
  const blocked = noAssignments
    ? t("tac.ready.noAssignments")
    : t("tac.ready.start.title");
  if (check.status === "none")
    return (
      <span className="cv-tac-inline" data-testid="tac-ready">
        <span className="cv-tac-label">{t("tac.ready")}</span>
        {manage ? (
          <>
            <input
              className="cv-input"
              placeholder={t("tac.ready.prompt.placeholder")}
              aria-label={t("tac.ready.prompt")}
              maxLength={300}
              value={prompt}
              onChange={(e) => setPrompt(e.target.value)}
            />
            <input
              className="cv-input cv-tac-minutes"
              placeholder={t("tac.ready.timeout.placeholder")}
              aria-label={t("tac.ready.timeout")}
              inputMode="numeric"
              value={timeout}
              onChange={(e) => setTimeoutText(digits(e.target.value))}
            />
            <button
              type="button"
              className="cv-button cv-button-ghost cv-tac-tool"
              data-testid="tac-ready-poll"
              disabled={noAssignments}
              title={blocked}
              onClick={() => poll(prompt, timeout)}
            >
              {t("tac.ready.poll")}
            </button>
          </>
        ) : (
          <span className="cv-muted">—</span>
        )}
      </span>
    );
  const n = tally(check, snapshot.readyResponses);
  const running = check.status === "running";
  const member = !!selfId && check.roster.some((r) => r.userId === selfId);
  const mine = selfId ? n.answers.get(selfId) : undefined;
  return (
    <span className="cv-tac-inline cv-tac-ready" data-testid="tac-ready">
      <span className="cv-tac-label">{t("tac.ready")}</span>
      <span data-testid="tac-ready-tally">
        {n.responded}/{n.total}
        {running ? (
          <span className="cv-tac-word"> {t("tac.ready.responded")}</span>
        ) : (
          ` · ${t(`tac.readyCheck.${check.status}`)}`
        )}
      </span>
      {/* A narrow header keeps the count; the bar and the ready count go. */}
      {running && (
        <span className="cv-tac-wide">
          <progress
            className="cv-tac-progress"
            aria-label={t("tac.ready.responses")}
            max={1}
            value={n.fraction}
          />{" "}
          <span className="cv-muted">
            {t("tac.ready.count", { n: n.counts.ready ?? 0 })}
          </span>
        </span>
      )}
      {running &&
        member &&
        READY_RESPONSES.map((id) => (
          <button
            key={id}
            type="button"
            className={`cv-button cv-button-ghost cv-tac-tool${mine === id ? " is-on" : ""}`}
            aria-pressed={mine === id}
            data-testid={`tac-ready-${id}`}
            title={responseLabel(t, id)}
            onClick={() =>
              void tactical.send("respondReadyCheck", {
                boardId,
                checkId: check.id,
                response: id,
              })
            }
          >
            <Signed sign={id} word={responseLabel(t, id)} />
          </button>
        ))}
      {manage && running && (
        <>
          <button
            type="button"
            className="cv-button cv-button-ghost cv-tac-tool"
            title={t("tac.ready.close.title")}
            onClick={() => void tactical.send("closeReadyCheck", { boardId })}
          >
            <Signed sign="close" word={t("tac.close")} />
          </button>
          <button
            type="button"
            className="cv-button cv-button-ghost cv-tac-tool"
            title={t("tac.cancel")}
            onClick={() => void tactical.send("cancelReadyCheck", { boardId })}
          >
            <Signed sign="cancel" word={t("tac.cancel")} />
          </button>
        </>
      )}
      {manage && (
        <span className="cv-tac-menu-anchor">
          <button
            type="button"
            className="cv-button cv-button-ghost cv-tac-tool"
            aria-expanded={roster}
            title={t("tac.tab.roster")}
            onClick={() => setRoster(!roster)}
          >
            <Signed sign="roster" word={t("tac.tab.roster")} />
            {/* The tally beside it has the count while the header is narrow. */}
            <span className="cv-tac-wide">
              {" "}
              {n.responded}/{n.total}
            </span>
          </button>
          {roster && (
            <ul className="cv-tac-menu cv-tac-pop cv-tac-list">
              {check.roster.map((r) => (
                <li key={r.userId}>
                  {nameOf(r.userId)} ·{" "}
                  {n.answers.has(r.userId)
                    ? responseLabel(t, n.answers.get(r.userId)!)
                    : t("tac.ready.pending")}
                </li>
              ))}
            </ul>
          )}
        </span>
      )}
      {manage && !running && (
        <button
          type="button"
          className="cv-button cv-button-ghost cv-tac-tool"
          disabled={noAssignments}
          title={blocked}
          onClick={() => poll("", "")}
        >
          {t("tac.ready.newPoll")}
        </button>
      )}
    </span>
  );
}

function LockButton({ tactical, snapshot, allowed }: PanelProps) {
  const { t } = useI18n();
  const locked = snapshot.board.locked;
  if (!allowed("tactical.board.lock"))
    return locked ? (
      <span className="cv-tac-chip" data-testid="tac-lock-state">
        🔒︎ {t("tac.lock.state")}
      </span>
    ) : null;
  return (
    <button
      type="button"
      className={`cv-button cv-button-ghost cv-tac-tool${locked ? " is-on" : ""}`}
      aria-pressed={locked}
      data-testid="tac-lock"
      title={locked ? t("tac.lock.release.title") : t("tac.lock.engage.title")}
      onClick={() =>
        void tactical.send("setBriefingLock", {
          boardId: snapshot.boardId,
          locked: !locked,
        })
      }
    >
      {locked ? "🔒︎ " : "🔓︎ "}
      <span className="cv-tac-word">
        {locked ? t("tac.lock.locked") : t("tac.lock")}
      </span>
    </button>
  );
}

/** Words that a narrow header shows as a sign, keeping them in the name. */
function Signed({ sign, word }: { sign: string; word: string }) {
  if (!isToolSign(sign)) return word;
  return (
    <>
      <ToolSignIcon name={sign} narrowOnly />
      <span className="cv-tac-word">{word}</span>
    </>
  );
}

/** A text whose words before its "▸" a narrow header hides, leaving the sign. */
function Worded({ text }: { text: string }) {
  const sign = text.indexOf("▸");
  if (sign <= 0) return text;
  return (
    <>
      <span className="cv-tac-word">{text.slice(0, sign)}</span>
      {text.slice(sign)}
    </>
  );
}
