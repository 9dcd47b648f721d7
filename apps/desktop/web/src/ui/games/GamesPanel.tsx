import { useState } from "react";
import {
  ADD_ERRORS,
  SUGGESTIONS,
  type Support,
  addGame,
  gameIcon,
} from "../../base/games/games";
import type { DetectionState } from "../../base/games/poller";
import type { RegisteredGame, Settings } from "../../base/settings/record";
import { Button, Muted } from "../kit/basics";
import { useI18n } from "../context";

export function GameIcon({
  game,
  size = 24,
  label,
}: {
  game: { id: string; name: string };
  size?: number;
  label?: string;
}) {
  const { t } = useI18n();
  const icon = gameIcon(game.id, game.name, size);
  return (
    <span
      role="img"
      aria-label={label ?? t("games.playingLabel", { name: game.name })}
      className="cv-game-icon"
      style={{
        width: size,
        height: size,
        background: icon.colour,
        fontSize: icon.fontSize,
      }}
    >
      {icon.initials}
    </span>
  );
}

export interface GamesView {
  running: RegisteredGame[];
  shown: RegisteredGame | null;
  manual: string | null;
  choice: string | null;
  detection: DetectionState;
  support: Support;
  activityName: string | null;
  setManual(id: string | null): void;
  setChoice(id: string | null): void;
}

const ERROR_KEYS: Record<string, string> = {
  [ADD_ERRORS.name]: "games.error.name",
  [ADD_ERRORS.exe]: "games.error.exe",
  [ADD_ERRORS.full]: "games.error.full",
};

/** The registered-games panel: the current game, detection, sharing, the list and the add form. */
export function GamesPanel({
  settings,
  onSave,
  view,
}: {
  settings: Settings;
  onSave(patch: Partial<Settings>): void;
  view: GamesView;
}) {
  const { t, fmt } = useI18n();
  const [name, setName] = useState("");
  const [program, setProgram] = useState("");
  const [error, setError] = useState<string | null>(null);
  const [search, setSearch] = useState("");
  const games = settings.registeredGames;
  const runningIds = new Set(view.running.map((g) => g.id));

  const add = (n: string, p: string) => {
    const result = addGame(games, n, p);
    if (!result.ok) {
      const key = ERROR_KEYS[result.error];
      setError(
        key
          ? t(key)
          : t("games.error.taken", {
              name: result.error.replace(/ is already registered\.$/, ""),
            }),
      );
      return;
    }
    setError(null);
    onSave({ registeredGames: result.games });
    setName("");
    setProgram("");
  };

  const d = view.detection;
  let line: string;
  if (!settings.gameDetection) line = t("games.line.off");
  else if (games.length === 0) line = t("games.line.noGames");
  else if (d.state === "ok")
    line = t("games.line.ok", {
      time: d.lastCheckAt ? new Date(d.lastCheckAt).toLocaleTimeString() : "",
      what:
        view.running.length > 0
          ? t("games.line.running", {
              names: view.running.map((g) => g.name).join(", "),
            })
          : t("games.line.nothing"),
      cost:
        d.lastCostUs !== null
          ? t("games.line.cost", {
              ms: fmt.number(d.lastCostUs / 1000, {
                minimumFractionDigits: 1,
                maximumFractionDigits: 1,
              }),
            })
          : "",
    });
  else if (d.state === "error")
    line = t("games.line.error", {
      error: d.error || t("games.line.unknownError"),
    });
  else if (d.state === "unavailable") line = t("games.line.unavailable");
  else line = t("games.line.checking");

  let share: string;
  if (view.support === "unsupported") share = t("games.share.unsupported");
  else if (view.support === "offline") share = t("games.share.offline");
  else if (!settings.activitySharing) share = t("games.share.off");
  else if (settings.activityPaused) share = t("games.share.paused");
  else if (view.activityName)
    share = t("games.share.some", { name: view.activityName });
  else share = t("games.share.nothing");

  const needle = search.trim().toLowerCase();
  const listed =
    games.length > 4 && needle
      ? games.filter(
          (g) =>
            g.name.toLowerCase().includes(needle) ||
            g.exe.toLowerCase().includes(needle),
        )
      : games;

  return (
    <div className="cv-games" data-testid="registered-games">
      <section>
        <h3>{t("games.current")}</h3>
        {view.shown ? (
          <div className="cv-games-current" data-testid="games-current">
            <GameIcon
              game={view.shown}
              size={32}
              label={t(view.manual ? "games.chosen" : "games.detected", {
                name: view.shown.name,
              })}
            />
            <strong>{view.shown.name}</strong>
            <span className="cv-muted">
              {t(view.manual ? "games.chosenByYou" : "games.detectedNote")}
            </span>
            {view.manual && (
              <Button onClick={() => view.setManual(null)}>
                {t("games.stopPlaying")}
              </Button>
            )}
          </div>
        ) : (
          <Muted>
            {t("games.none")}
            {games.length > 0 ? t("games.noneHint") : t("games.noneRegister")}
          </Muted>
        )}
        {view.running.length > 1 && !view.manual && (
          <div
            role="radiogroup"
            aria-label={t("games.several")}
            className="cv-seg"
          >
            <span>{t("games.several")}</span>
            {view.running.map((g) => (
              <button
                key={g.id}
                type="button"
                role="radio"
                aria-checked={view.shown?.id === g.id}
                className={view.shown?.id === g.id ? "cv-seg-on" : undefined}
                onClick={() => view.setChoice(g.id)}
              >
                {g.name}
              </button>
            ))}
          </div>
        )}
        <p className="cv-muted" data-testid="games-share-line">
          {share}
        </p>
      </section>
      <section>
        <label className="cv-toggle">
          <input
            type="checkbox"
            data-testid="games-detect"
            checked={settings.gameDetection}
            onChange={(e) => onSave({ gameDetection: e.target.checked })}
          />
          <span>{t("games.detect")}</span>
        </label>
        <Muted>{t("games.detectHint")}</Muted>
        <p className="cv-muted" data-testid="games-detection-line">
          {line}
        </p>
        <label className="cv-toggle">
          <input
            type="checkbox"
            data-testid="games-share"
            checked={settings.activitySharing}
            onChange={(e) => onSave({ activitySharing: e.target.checked })}
          />
          <span>{t("games.share")}</span>
        </label>
        {settings.activitySharing && (
          <label className="cv-toggle">
            <input
              type="checkbox"
              checked={settings.activityPaused}
              onChange={(e) => onSave({ activityPaused: e.target.checked })}
            />
            <span>{t("games.pause")}</span>
          </label>
        )}
      </section>
      <section>
        <h3>{t("games.registered", { count: games.length })}</h3>
        {games.length > 4 && (
          <input
            type="search"
            className="gu-input"
            aria-label={t("games.search")}
            placeholder={t("games.search")}
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
        )}
        {games.length === 0 ? (
          <Muted>{t("games.empty")}</Muted>
        ) : listed.length === 0 ? (
          <Muted>{t("games.noMatch", { text: search.trim() })}</Muted>
        ) : (
          <ul className="cv-games-list">
            {listed.map((g) => (
              <li key={g.id} data-testid={`game-${g.id}`}>
                <GameIcon game={g} />
                <strong>{g.name}</strong>
                <span className="cv-muted">
                  {g.exe}
                  {runningIds.has(g.id) ? t("games.running") : ""}
                </span>
                <Button
                  testId={`game-playing-${g.id}`}
                  onClick={() =>
                    view.setManual(view.manual === g.id ? null : g.id)
                  }
                >
                  {t(
                    view.manual === g.id
                      ? "games.playing"
                      : "games.playingThis",
                  )}
                </Button>
                <label className="cv-toggle">
                  <input
                    type="checkbox"
                    checked={g.share}
                    onChange={(e) =>
                      onSave({
                        registeredGames: games.map((x) =>
                          x.id === g.id ? { ...x, share: e.target.checked } : x,
                        ),
                      })
                    }
                  />
                  <span>{t("games.shareOne")}</span>
                </label>
                <Button
                  variant="ghost"
                  onClick={() =>
                    onSave({
                      registeredGames: games.filter((x) => x.id !== g.id),
                    })
                  }
                >
                  {t("games.remove")}
                </Button>
              </li>
            ))}
          </ul>
        )}
      </section>
      <section>
        <h3>{t("games.add")}</h3>
        {SUGGESTIONS.filter((s) => !games.some((g) => g.id === s.id)).map(
          (s) => (
            <Button key={s.id} onClick={() => add(s.name, s.exe)}>
              {t("games.addSuggestion", { name: s.name })}
            </Button>
          ),
        )}
        <div className="cv-games-form">
          <input
            className="gu-input"
            aria-label={t("games.name")}
            placeholder={t("games.name")}
            data-testid="games-add-name"
            value={name}
            onChange={(e) => setName(e.target.value)}
          />
          <input
            className="gu-input"
            aria-label={t("games.program")}
            placeholder="StarCitizen.exe"
            data-testid="games-add-exe"
            value={program}
            onChange={(e) => setProgram(e.target.value)}
          />
          <Button
            variant="primary"
            testId="games-add"
            disabled={!name.trim() || !program.trim()}
            onClick={() => add(name, program)}
          >
            {t("games.addButton")}
          </Button>
        </div>
        {error ? (
          <p role="alert" className="cv-error" data-testid="games-add-error">
            {error}
          </p>
        ) : (
          <Muted>{t("games.addHint")}</Muted>
        )}
      </section>
    </div>
  );
}
