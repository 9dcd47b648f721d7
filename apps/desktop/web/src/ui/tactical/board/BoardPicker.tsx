/**
 * The board header's first row: the board picker, the caller's authority,
 * the board actions (new, rename, delete), the templates while no board is
 * open, the mission bar, and the field naming a new or renamed board. It
 * reads the screen's controller by slice and changes it through commands.
 */
import { useEffect, useState } from "react";
import type { Clock } from "../../../base/env";
import type { TacticalAuthority } from "../../../base/tactical/authority";
import type { TacticalSnapshot } from "../../../base/tactical/model";
import { boardLabels } from "../../../base/tactical/screen";
import type {
  BoardScreenController,
  Naming,
} from "../../../base/tactical/screen/controller";
import type { TacticalStore } from "../../../base/tactical/store";
import { useI18n } from "../../context";
import { Select } from "../../kit/Select";
import { AuthorityChip } from "../AuthorityChip";
import { MissionBar } from "../panels/MissionBar";
import type { PanelProps } from "../panels/shared";
import { TemplatesButton } from "../templates/TemplatesDialog";
import { useScreen } from "./useScreen";

type Obj = Record<string, unknown>;

/** How long the first press of "Delete board" waits for the second. */
const DELETE_ARMED_MS = 3000;

export function BoardPickerRow({
  screen,
  tactical,
  clock,
  boards,
  snapshot,
  authority,
  allowed,
  templatesShown,
  panel,
  onSelect,
  onReloadBoards,
}: {
  screen: BoardScreenController;
  tactical: TacticalStore;
  clock: Clock;
  boards: readonly { id: string; name: string }[];
  snapshot: TacticalSnapshot | null;
  authority: TacticalAuthority | null;
  allowed(capability: string): boolean;
  /** With no board open, the templates (which can start one) are offered here. */
  templatesShown: boolean;
  panel: PanelProps | null;
  onSelect(id: string | null): void;
  onReloadBoards(): Promise<unknown>;
}) {
  const { t } = useI18n();
  const selectedId = useScreen(screen, (s) => s.boardId);
  const headerMenu = useScreen(screen, (s) => s.headerMenu);
  const naming = useScreen(screen, (s) => s.naming);
  const deleteArmed = useScreen(screen, (s) => s.deleteArmed);
  const [creating, setCreating] = useState(false);
  const dispatch = screen.dispatch;
  const boardId = selectedId ?? "";
  const labels = boardLabels(boards);
  const requiresTitle = (capability: string) =>
    t("tactical.requires", { capability });
  const toggleMenu = (name: string) => dispatch({ type: "toggleMenu", name });
  const setHeaderMenu = (name: null) => {
    if (name === null) dispatch({ type: "closeMenu" });
  };
  const setNaming = (next: Naming | null) =>
    dispatch({ type: "naming", naming: next });
  const setDeleteArmed = (armed: boolean) =>
    dispatch({ type: "armDelete", armed });

  useEffect(() => {
    if (!deleteArmed) return;
    const id = clock.setTimeout(
      () => dispatch({ type: "armDelete", armed: false }),
      DELETE_ARMED_MS,
    );
    return () => clock.clearTimeout(id);
  }, [deleteArmed, clock, dispatch]);

  async function submitName() {
    if (!naming) return;
    const name = naming.text.trim();
    if (!name) return;
    if (naming.kind === "rename") {
      setNaming(null);
      await tactical.send("renameBoard", { boardId, name });
      await onReloadBoards();
      return;
    }
    setCreating(true);
    try {
      const made = await tactical.createTacticalBoard(name);
      await onReloadBoards();
      const id =
        made &&
        (made.boardId ?? made.id ?? (made.board as Obj | undefined)?.id);
      if (typeof id === "string") onSelect(id);
      setNaming(null);
    } finally {
      setCreating(false);
    }
  }

  return (
    <div className="cv-tac-row">
      <h2 className="cv-tac-title">{t("tac.title")}</h2>
      <Select
        className="cv-tac-picker cv-tac-board-picker"
        aria-label={t("tac.board")}
        title={selectedId ? labels.get(selectedId) : undefined}
        data-testid="tac-board-picker"
        value={selectedId ?? ""}
        onChange={(v) => onSelect(v || null)}
      >
        {!selectedId && <option value="">—</option>}
        {boards.map((b) => (
          <option key={b.id} value={b.id}>
            {labels.get(b.id)}
          </option>
        ))}
      </Select>
      {authority && <AuthorityChip authority={authority} />}
      <div className="cv-tac-menu-anchor">
        <button
          type="button"
          className="cv-button cv-button-ghost"
          title={t("tac.boardActions")}
          aria-label={t("tac.boardActions")}
          aria-expanded={headerMenu === "board"}
          data-testid="tac-board-actions"
          onClick={() => toggleMenu("board")}
        >
          ⋯
        </button>
        {headerMenu === "board" && (
          <div className="cv-tac-menu" role="menu">
            <button
              type="button"
              role="menuitem"
              data-testid="tac-new-board"
              onClick={() => {
                setNaming({ kind: "new", text: "" });
                setHeaderMenu(null);
              }}
            >
              {t("tac.newBoard")}
            </button>
            {selectedId && (
              <button
                type="button"
                role="menuitem"
                {...(allowed("tactical.board.settings")
                  ? {}
                  : {
                      disabled: true,
                      title: requiresTitle("tactical.board.settings"),
                    })}
                onClick={() => {
                  setNaming({
                    kind: "rename",
                    text: snapshot?.board.name ?? "",
                  });
                  setHeaderMenu(null);
                }}
              >
                {t("tac.renameBoard")}
              </button>
            )}
            {selectedId && (
              <button
                type="button"
                role="menuitem"
                {...(allowed("tactical.board.delete")
                  ? {}
                  : {
                      disabled: true,
                      title: requiresTitle("tactical.board.delete"),
                    })}
                onClick={() => {
                  if (!deleteArmed) {
                    setDeleteArmed(true);
                    return;
                  }
                  setDeleteArmed(false);
                  setHeaderMenu(null);
                  const id = boardId;
                  void tactical.deleteTacticalBoard(id).then(() => {
                    onSelect(null);
                    void onReloadBoards();
                  });
                }}
              >
                {deleteArmed
                  ? t("tac.deleteBoard.confirm")
                  : t("tac.deleteBoard")}
              </button>
            )}
          </div>
        )}
      </div>
      {/* With no board open there is no tools row: the templates, which
          can start the first board, stay reachable here. Not while a
          board is on its way, or the button would jump to the tools row
          under the pointer when it arrives. */}
      {templatesShown && (
        <TemplatesButton
          onClick={() => screen.dispatch({ type: "templates", open: true })}
        />
      )}
      {panel && <MissionBar {...panel} />}
      {naming && (
        <span className="cv-tac-inline">
          <input
            autoFocus
            className="cv-input"
            maxLength={60}
            data-testid="tac-board-name"
            aria-label={
              naming.kind === "new" ? t("tac.newBoard") : t("tac.renameBoard")
            }
            placeholder={naming.kind === "new" ? t("tac.newBoard") : undefined}
            value={naming.text}
            disabled={creating}
            onChange={(e) => setNaming({ ...naming, text: e.target.value })}
            onKeyDown={(e) => {
              if (e.key === "Escape") setNaming(null);
              if (e.key !== "Enter" || !naming.text.trim()) return;
              e.preventDefault();
              void submitName();
            }}
            onBlur={() => naming.kind === "rename" && setNaming(null)}
          />
          {naming.kind === "new" && (
            <button
              type="button"
              className="cv-button cv-button-primary"
              data-testid="tac-create-board"
              disabled={creating || !naming.text.trim()}
              onClick={() => void submitName()}
            >
              {t("tac.create")}
            </button>
          )}
        </span>
      )}
    </div>
  );
}
