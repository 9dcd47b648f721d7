import { useEffect, useMemo, useRef, useState } from "react";
import type { PaletteContext } from "../../base/palette/registry";
import type { SearchHit } from "../../base/palette/search";
import type { ChannelEntry } from "../../base/root/channels";
import type { Settings } from "../../base/settings/record";
import { useI18n } from "../../ui/context";
import { Palette } from "../../ui/palette/Palette";
import { useStoreValue } from "../../ui/kit/store";
import type { RootStore } from "../root/store";
import type { ServerShell } from "../server/shell";
import type { DockHost } from "../dock/actions";
import { type RootPaletteDeps, registerRootPalette } from "./providers";
import type { PaletteSource } from "../screen";
import { NAVIGATION, SCREENS } from "../screens";
import { memberShown } from "../../base/kit/identity";
import { traceStartup } from "../../platform/startupTrace";

/**
 * The command palette of the main surface and the providers of its actions;
 * palette actions go through `registerProvider`.
 */
export interface PaletteLayerProps {
  store: RootStore;
  server: ServerShell;
  settings: Settings;
  section: string;
  /** The channels as the sidebar shows them now, in its order. */
  channels: () => ChannelEntry[];
  /** Where operation, logistics and mission hits lead. */
  host?: DockHost;
}

/** Where the palette's and the keys' commands lead when the root gives no host. */
export function rootHost(store: RootStore): DockHost {
  return {
    openOperation: () => store.navigate("operations"),
    navigate: (s) => store.navigate(s),
    openChannel: (id) => void store.openChannel(id),
  };
}

export function PaletteLayer({
  store,
  server,
  settings,
  section,
  channels,
  host,
}: PaletteLayerProps) {
  const { t } = useI18n();
  // Only this layer follows the palette's open flag.
  const paletteOpen = useStoreValue(store.palette, (p) => p.paletteOpen);
  useEffect(() => {
    if (paletteOpen) traceStartup("palette open committed");
  }, [paletteOpen]);
  const conn = server.live ? (server.view?.connection ?? null) : null;
  const capabilities = conn ? conn.capabilities() : [];

  // The providers read the latest state through this ref at every call.
  const latest = useRef({
    settings,
    channels,
    conn,
    capabilities,
    host: host ?? rootHost(store),
  });
  latest.current = {
    settings,
    channels,
    conn,
    capabilities,
    host: host ?? rootHost(store),
  };
  // Each screen's own commands and searches.
  useEffect(() => {
    const source: PaletteSource = {
      connection: () => latest.current.conn,
      host: () => latest.current.host,
    };
    const offs = SCREENS.flatMap((screen) =>
      screen.palette ? [screen.palette(source)] : [],
    );
    return () => offs.forEach((off) => off());
  }, []);
  useEffect(() => {
    const deps: RootPaletteDeps = {
      sections: () => {
        const { primary, more } = NAVIGATION.arrange(
          latest.current.settings.workspaceMode,
          latest.current.capabilities,
        );
        return [...primary, ...more];
      },
      navigate: (s) => s !== "channel" && store.navigate(s),
      openSettings: (id) => store.openSettings(id),
      channels: () => {
        const conn = latest.current.conn;
        if (!conn)
          return latest.current.channels().map((c) => ({
            id: c.channelId,
            name: c.name,
          }));
        // The server's records carry what the list entries do not: the
        // category, the kind, the topic and who is in the call.
        const records = new Map(conn.channels.map((c) => [c.id, c]));
        const categories = new Map(conn.categories.map((c) => [c.id, c.name]));
        const calls = conn.calls.state.callByChannel;
        return latest.current.channels().map((entry) => {
          const c = records.get(entry.channelId);
          const text = (v: unknown) => (typeof v === "string" ? v : "");
          return {
            id: entry.channelId,
            name: entry.name,
            kind: text(c?.kind) || "text",
            topic: text(c?.topic),
            category: categories.get(text(c?.categoryId)) ?? "",
            inVoice: calls.get(entry.channelId)?.length ?? 0,
          };
        });
      },
      people: () => {
        const conn = latest.current.conn;
        if (!conn) return [];
        const presences = conn.snapshot().presences;
        return conn
          .members()
          .filter((m) => m.disabled !== true && typeof m.id === "string")
          .map((m) => ({
            id: String(m.id),
            username: String(m.username ?? ""),
            displayName: String(m.displayName ?? m.username ?? ""),
            presence: presences.get(String(m.id))?.state ?? "offline",
          }));
      },
      openChannel: (id) => void store.openChannel(id),
      settings: () => latest.current.settings,
      saveSettings: async (patch) => {
        await store.updateSettings(() => patch);
      },
    };
    return registerRootPalette(deps);
  }, [store]);

  // A palette opened by a key pressed before this code arrived is drawn at
  // once, before the providers above are in; it is drawn again with their
  // actions as soon as they are, not only once something is typed.
  const [providersIn, setProvidersIn] = useState(false);
  useEffect(() => setProvidersIn(true), []);

  /* eslint-disable react-hooks/exhaustive-deps -- the list compared by its text */
  const ctx: PaletteContext = useMemo(
    () => ({
      section,
      online: server.live,
      capabilities,
      t: t as PaletteContext["t"],
    }),
    // A new context (and so new actions) on every opening and state change,
    // and once the providers are in.
    [
      section,
      server.live,
      capabilities.join(","),
      t,
      paletteOpen,
      settings,
      providersIn,
    ],
  );
  /* eslint-enable react-hooks/exhaustive-deps */

  const searchMessages = useMemo(
    () =>
      conn
        ? (q: string) =>
            conn.searchMessages(q, null, null).then((list) =>
              list.map((m) => ({
                id: String(m.id),
                channelId: String(m.channelId),
                authorId: String(m.authorId),
                body: String(m.body ?? ""),
                sentAt: String(m.sentAt ?? ""),
              })),
            )
        : undefined,
    [conn],
  );

  const openHit = (hit: SearchHit) => {
    const a = hit.action;
    if (a.kind === "openChannel") void store.openChannel(a.channelId);
    else if (a.kind === "openSettings") store.openSettings(a.categoryId);
    else if (a.kind === "openProfile") store.navigate("profile");
    else if (a.kind === "openKnowledge") {
      const h = latest.current.host;
      if (h.openKnowledge) h.openKnowledge(a.docId);
      else h.navigate("knowledge");
    } else if (a.kind === "openSection") {
      const h = latest.current.host;
      if (a.section === "operations" && a.id)
        h.openOperation(a.id, a.tab ?? "");
      else if (a.section === "missions" && a.id && h.openMission)
        h.openMission(a.id);
      else if (a.section === "logistics" && h.openLogistics)
        h.openLogistics(a.tab ?? "", a.id ?? "");
      else if (a.section !== "channel") h.navigate(a.section as never);
    }
  };

  return (
    <Palette
      open={paletteOpen}
      onClose={() => store.setPalette(false)}
      ctx={ctx}
      onOpenHit={openHit}
      channelName={(id) =>
        channels().find((c) => c.channelId === id)?.name ?? "channel"
      }
      authorName={(id) =>
        memberShown(conn?.displayNameOf(id), t("common.unknownMember"))
      }
      searchMessages={searchMessages}
    />
  );
}
