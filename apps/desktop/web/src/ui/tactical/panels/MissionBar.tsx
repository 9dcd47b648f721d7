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
import "./panels.css";
import { BriefingDialog } from "./BriefingDialog";
import { ToolSignIcon, isToolSign } from "../board/headerIcons";
import { type PanelProps, digits, hhmm, useNow } from "./shared";

export function MissionBar(props: PanelProps) {
  const { snapshot, clock } = props;
  const now = useNow(clock, 250, ticking(snapshot));
  return (
    <div
      className="cv-tac-mission"
      role="group"
      aria-label="Mission"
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
  const [open, setOpen] = useState(false);
  return (
    <>
      <button
        type="button"
        className={`cv-button cv-button-ghost cv-tac-tool${props.snapshot.board.briefing ? " is-on" : ""}`}
        data-testid="tac-briefing-open"
        onClick={() => setOpen(true)}
      >
        Brief
      </button>
      {open && <BriefingDialog {...props} onClose={() => setOpen(false)} />}
    </>
  );
}

function PhaseControl({ tactical, snapshot, allowed, nameOf }: PanelProps) {
  const board = snapshot.board;
  const may = allowed("tactical.phase.set");
  const notes = advisories(snapshot);
  const advance = advanceButton(board.phase, notes);
  const [open, setOpen] = useState(false);
  const set = (phase: string) =>
    void tactical.send("setPhase", { boardId: snapshot.boardId, phase });
  return (
    <span className="cv-tac-inline">
      <span className="cv-tac-label">Phase</span>
      <Select
        className="cv-tac-picker"
        aria-label="Phase"
        data-testid="tac-phase"
        title={
          may
            ? "Set the mission phase"
            : "Current mission phase (requires tactical.phase.set to change)"
        }
        disabled={!may}
        value={board.phase}
        onChange={set}
      >
        {PHASES.map((p) => (
          <option key={p} value={p}>
            {phaseLabel(p)}
          </option>
        ))}
      </Select>
      <button
        type="button"
        className="cv-button cv-button-ghost cv-tac-tool"
        data-testid="tac-phase-advance"
        disabled={!may || !advance.next}
        title={may ? advance.title : "Requires tactical.phase.set"}
        onClick={() => advance.next && set(advance.next)}
      >
        <Worded text={advance.text} word="Advance " />
      </button>
      {notes.length > 0 && (
        <span className="cv-tac-menu-anchor">
          <button
            type="button"
            className="cv-button cv-button-ghost cv-tac-tool cv-tac-warn"
            aria-label={advisoryName(notes)}
            aria-expanded={open}
            onClick={() => setOpen(!open)}
          >
            ⚠ {notes.length}
          </button>
          {open && (
            <div
              className="cv-tac-menu cv-tac-pop"
              role="dialog"
              aria-label="Readiness advisories"
            >
              <strong>Readiness advisories</strong>
              <ul>
                {notes.map((n) => (
                  <li key={n}>{n}</li>
                ))}
              </ul>
              <p className="cv-muted">
                Advisory only — advancing is never blocked.
              </p>
            </div>
          )}
        </span>
      )}
      {board.phaseEnteredAt && (
        <span
          className="cv-muted cv-tac-wide"
          title="When the current mission phase was entered"
        >
          since {hhmm(board.phaseEnteredAt)}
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
      <span className="cv-tac-label">Timer</span>
      {live && (
        <span
          className="cv-tac-clock"
          title={c.label ? `Countdown: ${c.label}` : "Mission countdown"}
        >
          {formatRemaining(remainingMs(c, now))}
          {c.label ? ` ${c.label}` : ""}
        </span>
      )}
      {(c.status === "completed" || c.status === "cancelled") && (
        <span className="cv-muted cv-tac-wide">
          {c.status === "completed" ? "complete" : "cancelled"}
        </span>
      )}
      {manage && !live && (
        <>
          <input
            className="cv-input cv-tac-minutes"
            inputMode="numeric"
            aria-label="Countdown minutes"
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
            Start
          </button>
        </>
      )}
      {manage && live && (
        <>
          <button
            type="button"
            className="cv-button cv-button-ghost cv-tac-tool"
            title={c.status === "running" ? "Pause" : "Resume"}
            onClick={() =>
              send(
                c.status === "running" ? "pauseCountdown" : "resumeCountdown",
              )
            }
          >
            {c.status === "running" ? (
              <Signed sign="pause" word="Pause" />
            ) : (
              <Signed sign="resume" word="Resume" />
            )}
          </button>
          <button
            type="button"
            className="cv-button cv-button-ghost cv-tac-tool"
            title="Cancel"
            onClick={() => send("cancelCountdown")}
          >
            <Signed sign="cancel" word="Cancel" />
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
      ? "+ timer"
      : soonest
        ? `${soonest.label ? `${soonest.label} ` : ""}${formatRemaining(remainingMs(soonest, now))}` +
          (timers.length > 1 ? ` +${timers.length - 1}` : "")
        : `timers ${timers.length}`;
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
            +<span className="cv-tac-word"> timer</span>
          </>
        ) : (
          summary
        )}
      </button>
      {open && (
        <div
          className="cv-tac-menu cv-tac-pop"
          role="dialog"
          aria-label="Timers"
        >
          <strong>Timers</strong>
          {timers.length === 0 && (
            <p className="cv-muted">No supplementary timers.</p>
          )}
          <ul className="cv-tac-list">
            {shown.map((t) => {
              const name = t.label || "timer";
              const live = t.status === "running" || t.status === "paused";
              return (
                <li key={t.id} data-testid="tac-timer">
                  <span>{name}</span> <strong>{timerDisplay(t, now)}</strong>
                  {manage && t.status === "running" && (
                    <button
                      type="button"
                      className="cv-button cv-button-ghost"
                      aria-label={`Pause ${name}`}
                      onClick={() => update(t.id, "pause")}
                    >
                      ⏸
                    </button>
                  )}
                  {manage && t.status === "paused" && (
                    <button
                      type="button"
                      className="cv-button cv-button-ghost"
                      aria-label={`Resume ${name}`}
                      onClick={() => update(t.id, "resume")}
                    >
                      ▶
                    </button>
                  )}
                  {manage && live && (
                    <button
                      type="button"
                      className="cv-button cv-button-ghost"
                      aria-label={`Cancel ${name}`}
                      onClick={() => update(t.id, "cancel")}
                    >
                      ✕
                    </button>
                  )}
                  {manage && !live && (
                    <button
                      type="button"
                      className="cv-button cv-button-ghost"
                      title={`Clear ${name} (frees a slot)`}
                      onClick={() =>
                        void tactical.send("clearCountdown", {
                          boardId,
                          id: t.id,
                        })
                      }
                    >
                      Clear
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
                ? "show fewer ▴"
                : `+${sorted.length - TIMERS_SHOWN} more ▾`}
            </button>
          )}
          {manage && (
            <div className="cv-tac-inline">
              <input
                className="cv-input"
                placeholder="label…"
                aria-label="Timer label"
                title="Timer label (e.g. Evac window)"
                value={label}
                onChange={(e) => setLabel(e.target.value)}
              />
              <input
                className="cv-input cv-tac-minutes"
                inputMode="numeric"
                aria-label="Timer minutes"
                value={minutes}
                onChange={(e) => setMinutes(digits(e.target.value))}
              />
              <button
                type="button"
                className="cv-button cv-button-ghost"
                data-testid="tac-timer-add"
                disabled={full}
                title={
                  full
                    ? "Timer limit reached (5 per board) — clear a finished timer to free a slot"
                    : undefined
                }
                onClick={() =>
                  void tactical.send("createCountdown", {
                    boardId,
                    label: label.trim(),
                    durationMs: durationOf(minutes),
                  })
                }
              >
                Add
              </button>
            </div>
          )}
          {manage && full && (
            <p className="cv-muted">
              5 of 5 retained timers — clear a finished one to add another.
            </p>
          )}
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
    ? "No mission assignments to poll — add assignments in the ROLE tab first"
    : "Start a ready check over the assigned participants";
  if (check.status === "none")
    return (
      <span className="cv-tac-inline" data-testid="tac-ready">
        <span className="cv-tac-label">Ready</span>
        {manage ? (
          <>
            <input
              className="cv-input"
              placeholder="prompt…"
              aria-label="Ready-check prompt"
              maxLength={300}
              value={prompt}
              onChange={(e) => setPrompt(e.target.value)}
            />
            <input
              className="cv-input cv-tac-minutes"
              placeholder="min"
              aria-label="Ready-check timeout in minutes"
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
              Poll
            </button>
          </>
        ) : (
          <span className="cv-muted">—</span>
        )}
      </span>
    );
  const t = tally(check, snapshot.readyResponses);
  const running = check.status === "running";
  const member = !!selfId && check.roster.some((r) => r.userId === selfId);
  const mine = selfId ? t.answers.get(selfId) : undefined;
  return (
    <span className="cv-tac-inline cv-tac-ready" data-testid="tac-ready">
      <span className="cv-tac-label">Ready</span>
      <span data-testid="tac-ready-tally">
        {t.responded}/{t.total}
        {running ? (
          <span className="cv-tac-word"> responded</span>
        ) : (
          ` · ${check.status}`
        )}
      </span>
      {/* A narrow header keeps the count; the bar and the ready count go. */}
      {running && (
        <span className="cv-tac-wide">
          <progress
            className="cv-tac-progress"
            aria-label="Ready-check responses"
            max={1}
            value={t.fraction}
          />{" "}
          <span className="cv-muted">{t.counts.ready ?? 0} ready</span>
        </span>
      )}
      {running &&
        member &&
        READY_RESPONSES.map(([id, label]) => (
          <button
            key={id}
            type="button"
            className={`cv-button cv-button-ghost cv-tac-tool${mine === id ? " is-on" : ""}`}
            aria-pressed={mine === id}
            data-testid={`tac-ready-${id}`}
            title={label}
            onClick={() =>
              void tactical.send("respondReadyCheck", {
                boardId,
                checkId: check.id,
                response: id,
              })
            }
          >
            <Signed sign={id} word={label} />
          </button>
        ))}
      {manage && running && (
        <>
          <button
            type="button"
            className="cv-button cv-button-ghost cv-tac-tool"
            title="Close the ready check now (completed)"
            onClick={() => void tactical.send("closeReadyCheck", { boardId })}
          >
            <Signed sign="close" word="Close" />
          </button>
          <button
            type="button"
            className="cv-button cv-button-ghost cv-tac-tool"
            title="Cancel"
            onClick={() => void tactical.send("cancelReadyCheck", { boardId })}
          >
            <Signed sign="cancel" word="Cancel" />
          </button>
        </>
      )}
      {manage && (
        <span className="cv-tac-menu-anchor">
          <button
            type="button"
            className="cv-button cv-button-ghost cv-tac-tool"
            aria-expanded={roster}
            title="Roster"
            onClick={() => setRoster(!roster)}
          >
            <Signed sign="roster" word="Roster" />
            {/* The tally beside it has the count while the header is narrow. */}
            <span className="cv-tac-wide">
              {" "}
              {t.responded}/{t.total}
            </span>
          </button>
          {roster && (
            <ul className="cv-tac-menu cv-tac-pop cv-tac-list">
              {check.roster.map((r) => (
                <li key={r.userId}>
                  {nameOf(r.userId)} ·{" "}
                  {t.answers.has(r.userId)
                    ? responseLabel(t.answers.get(r.userId)!)
                    : "pending"}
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
          New poll
        </button>
      )}
    </span>
  );
}

function LockButton({ tactical, snapshot, allowed }: PanelProps) {
  const locked = snapshot.board.locked;
  if (!allowed("tactical.board.lock"))
    return locked ? (
      <span className="cv-tac-chip" data-testid="tac-lock-state">
        🔒︎ Briefing lock
      </span>
    ) : null;
  return (
    <button
      type="button"
      className={`cv-button cv-button-ghost cv-tac-tool${locked ? " is-on" : ""}`}
      aria-pressed={locked}
      data-testid="tac-lock"
      title={
        locked
          ? "Release the briefing lock (board editable)"
          : "Lock the board for briefing (read-only for non-managers)"
      }
      onClick={() =>
        void tactical.send("setBriefingLock", {
          boardId: snapshot.boardId,
          locked: !locked,
        })
      }
    >
      {locked ? "🔒︎ " : "🔓︎ "}
      <span className="cv-tac-word">{locked ? "Locked" : "Lock"}</span>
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

/** A text whose leading word a narrow header hides, leaving the sign after it. */
function Worded({ text, word }: { text: string; word: string }) {
  if (!text.startsWith(word)) return text;
  return (
    <>
      <span className="cv-tac-word">{word}</span>
      {text.slice(word.length)}
    </>
  );
}
