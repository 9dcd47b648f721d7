/**
 * The side panel beside the canvas: its tab list and the open tab's panel.
 * Each tab's full panel arrives with its own screen; until then a tab lists
 * the board records it is about.
 */
import { type KeyboardEvent, memo, useRef } from "react";
import type { TacticalSnapshot } from "../../../base/tactical/model";
import type { TacticalStore } from "../../../base/tactical/store";
import { ActivityPanel, type Replay } from "../log/ActivityPanel";
import { type LogPanelProps, MissionLogPanel } from "../log/MissionLogPanel";
import type { BoardTab } from "../../../base/tactical/screen";
import { MissionTab, type MissionTabProps } from "../panels/MissionTab";
import type { RadarLink } from "../../../base/tactical/radar/link";
import { RadarTab } from "../radar/RadarTab";
import { RosterTab } from "../panels/RosterTab";
import { RolesTab } from "../RolesTab";
import { useI18n } from "../../context";

export const BoardTabs = memo(function BoardTabs({
  tabs,
  current,
  onTab,
  snapshot,
  nameOf,
  tactical,
  offerDownload,
  onReplay,
  mission,
  radar,
}: {
  tabs: readonly BoardTab[];
  current: string;
  onTab(id: string): void;
  snapshot: TacticalSnapshot;
  nameOf(id: string): string;
  tactical?: TacticalStore;
  offerDownload?: LogPanelProps["offerDownload"];
  onReplay?(replay: Replay | null): void;
  mission: MissionTabProps;
  radar?: RadarLink;
}) {
  const { t: tr } = useI18n();
  const list = useRef<HTMLDivElement>(null);
  const onKey = (e: KeyboardEvent) => {
    if (e.key !== "ArrowLeft" && e.key !== "ArrowRight") return;
    e.preventDefault();
    const i = tabs.findIndex((t) => t.id === current);
    const next =
      tabs[(i + (e.key === "ArrowRight" ? 1 : tabs.length - 1)) % tabs.length];
    onTab(next.id);
    list.current
      ?.querySelector<HTMLButtonElement>(`#tac-tab-${next.id}`)
      ?.focus();
  };
  return (
    <aside className="cv-tac-side" data-testid="tac-side">
      <div
        className="cv-tac-tabs"
        role="tablist"
        aria-label={tr("tac.panels")}
        ref={list}
        onKeyDown={onKey}
      >
        {tabs.map((t) => (
          <button
            key={t.id}
            id={`tac-tab-${t.id}`}
            type="button"
            role="tab"
            aria-selected={t.id === current}
            aria-controls="tac-tabpanel"
            tabIndex={t.id === current ? 0 : -1}
            title={t.titled ? tr(`tac.tab.${t.id}.title`) : undefined}
            className={t.id === current ? "is-on" : undefined}
            onClick={() => onTab(t.id)}
          >
            {t.count
              ? tr("tac.tab.counted", {
                  name: tr(`tac.tab.${t.id}`),
                  count: t.count,
                })
              : tr(`tac.tab.${t.id}`)}
          </button>
        ))}
      </div>
      <div
        id="tac-tabpanel"
        role="tabpanel"
        aria-labelledby={`tac-tab-${current}`}
        className="cv-tac-panel"
        tabIndex={0}
      >
        {current === "radar" && radar ? (
          <RadarTab
            link={radar}
            boardId={snapshot.boardId}
            units={snapshot.units}
          />
        ) : (
          <Panel
            tab={current}
            snapshot={snapshot}
            nameOf={nameOf}
            tactical={tactical}
            offerDownload={offerDownload}
            onReplay={onReplay}
            mission={mission}
          />
        )}
      </div>
    </aside>
  );
});

function Panel({
  tab,
  snapshot,
  nameOf,
  tactical,
  offerDownload,
  onReplay,
  mission,
}: {
  tab: string;
  snapshot: TacticalSnapshot;
  nameOf(id: string): string;
  tactical?: TacticalStore;
  offerDownload?: LogPanelProps["offerDownload"];
  onReplay?(replay: Replay | null): void;
  mission: MissionTabProps;
}) {
  switch (tab) {
    case "objectives":
    case "accountability":
    case "orders":
    case "wings":
    case "routes":
      return <MissionTab tab={tab} {...mission} />;
    case "roster":
      return <RosterTab {...mission} />;
    case "roles":
      return (
        <RolesTab
          key={snapshot.boardId}
          tactical={mission.tactical}
          snapshot={snapshot}
          authority={mission.authority}
          selfId={mission.selfId}
          nameOf={nameOf}
        />
      );
    case "missionLog":
      if (!tactical) break;
      return (
        <MissionLogPanel
          key={snapshot.boardId}
          tactical={tactical}
          snapshot={snapshot}
          nameOf={nameOf}
          offerDownload={offerDownload}
        />
      );
    case "history":
      if (!tactical) break;
      return (
        <ActivityPanel
          key={snapshot.boardId}
          tactical={tactical}
          snapshot={snapshot}
          nameOf={nameOf}
          onReplay={onReplay}
        />
      );
    default:
  }
  return <Empty />;
}

function Empty() {
  const { t } = useI18n();
  return <p className="cv-muted">{t("tac.panel.empty")}</p>;
}
