import { useState } from "react";
import {
  type ControlState,
  dateOf,
  healthOf,
  pilotsValue,
  placeholderHub,
  readControlState,
  timeOf,
  timeline,
} from "../../base/missions/control";
import {
  HEALTH_LABELS,
  type Health as HealthValue,
} from "../../base/server/hub";
import { Button } from "../kit/basics";

function Health({ health }: { health: string }) {
  const h = healthOf(health);
  return (
    <span className="cv-control-health" data-health={h}>
      <span className="cv-control-dot" aria-hidden="true" />
      {HEALTH_LABELS[h as HealthValue]}
    </span>
  );
}

export interface CommanderCalls {
  addSquadron(name: string, pilots: number): Promise<unknown>;
  addOperation(name: string, phase: string): Promise<unknown>;
}

/** The status hub's modules, their health and the recent hub events. */
export function MissionControl({
  hub,
  events,
  commander,
}: {
  hub: unknown;
  events: readonly unknown[];
  /** Given only while online and to those who manage operations. */
  commander: CommanderCalls | null;
}) {
  const state: ControlState = readControlState(hub) ?? placeholderHub();
  const shown = timeline(events);
  return (
    <div className="cv-control" data-testid="mission-control">
      <header className="cv-control-head">
        <h2>Mission Control</h2>
        <Health health={state.overall} />
      </header>
      <div className="cv-control-modules">
        {state.modules.map((m) => (
          <section
            key={m.module}
            className="cv-control-card"
            data-testid="control-module"
            data-module={m.module}
            aria-label={m.name}
          >
            <header className="cv-control-card-head">
              <h3>{m.name}</h3>
              <Health health={m.health} />
            </header>
            {m.metrics.length > 0 && (
              <dl className="cv-control-metrics">
                {m.metrics.map((x) => (
                  <div key={x.key}>
                    <dd>
                      {x.value}
                      {x.unit ? ` ${x.unit}` : ""}
                    </dd>
                    <dt>{x.label}</dt>
                  </div>
                ))}
              </dl>
            )}
            {m.entities.length > 0 && (
              <ul className="cv-control-entities">
                {m.entities.map((e) => (
                  <li key={e.id} data-health={healthOf(e.health)}>
                    <span className="cv-control-dot" aria-hidden="true" />
                    {e.label}
                    {e.kind ? ` · ${e.kind}` : ""}
                    {e.detail ? ` — ${e.detail}` : ""}
                  </li>
                ))}
              </ul>
            )}
            {m.module === "commander" && commander && (
              <CommanderForms calls={commander} />
            )}
          </section>
        ))}
      </div>
      <section className="cv-control-card" aria-label="Timeline">
        <h3>Timeline</h3>
        <ol className="cv-control-timeline" data-testid="control-timeline">
          {shown.map((e) => (
            <li key={e.seq} title={`${e.module} ${e.kind} seq ${e.seq}`}>
              <span className="cv-control-time">{timeOf(e.at)}</span> ·{" "}
              {e.summary || `${e.module} ${e.kind}`}
            </li>
          ))}
        </ol>
      </section>
      <p className="cv-muted">
        {"Aggregated "}
        {dateOf(state.generatedAt)}
        {" · ADR-0016/0019"}
      </p>
    </div>
  );
}

function CommanderForms({ calls }: { calls: CommanderCalls }) {
  const [squadron, setSquadron] = useState("");
  const [pilots, setPilots] = useState("");
  const [operation, setOperation] = useState("");
  const [phase, setPhase] = useState("");
  return (
    <div className="cv-control-forms">
      <form
        className="cv-ops-inline-form"
        data-testid="control-add-squadron"
        onSubmit={(e) => {
          e.preventDefault();
          const name = squadron.trim();
          if (!name) return;
          // Failures stay silent: the hub shows what the server accepted.
          calls.addSquadron(name, pilotsValue(pilots)).catch(() => {});
          setSquadron("");
          setPilots("");
        }}
      >
        <input
          className="gu-input"
          aria-label="Squadron"
          placeholder="Squadron"
          value={squadron}
          onChange={(e) => setSquadron(e.target.value)}
        />
        <input
          className="gu-input cv-control-small"
          aria-label="pilots"
          placeholder="pilots"
          inputMode="numeric"
          value={pilots}
          onChange={(e) => setPilots(e.target.value.replace(/\D/g, ""))}
        />
        <Button type="submit" disabled={!squadron.trim()}>
          Add
        </Button>
      </form>
      <form
        className="cv-ops-inline-form"
        data-testid="control-add-operation"
        onSubmit={(e) => {
          e.preventDefault();
          const name = operation.trim();
          if (!name) return;
          calls.addOperation(name, phase.trim() || "planning").catch(() => {});
          setOperation("");
          setPhase("");
        }}
      >
        <input
          className="gu-input"
          aria-label="Operation"
          placeholder="Operation"
          value={operation}
          onChange={(e) => setOperation(e.target.value)}
        />
        <input
          className="gu-input cv-control-small"
          aria-label="phase"
          placeholder="phase"
          value={phase}
          onChange={(e) => setPhase(e.target.value)}
        />
        <Button type="submit" disabled={!operation.trim()}>
          Add
        </Button>
      </form>
    </div>
  );
}
