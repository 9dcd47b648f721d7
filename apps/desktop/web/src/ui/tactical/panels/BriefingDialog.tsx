/**
 * The operation briefing: read by everyone, edited by those who may. An
 * empty briefing opens straight into editing for them, as there is nothing
 * to read yet.
 */
import { useState } from "react";
import { AlertDialog } from "../../kit/AlertDialog";
import type { PanelProps } from "./shared";
import { useI18n } from "../../context";

export function BriefingDialog({
  tactical,
  snapshot,
  allowed,
  onClose,
}: PanelProps & { onClose(): void }) {
  const { t } = useI18n();
  const board = snapshot.board;
  const may = allowed("tactical.briefing.edit");
  const [draft, setDraft] = useState<string | null>(
    may && !board.briefing ? "" : null,
  );
  const title = t("tac.briefing.title", { name: board.name });
  if (draft !== null)
    return (
      <AlertDialog
        title={title}
        testId="tac-briefing"
        onCancel={
          draft === "" && !board.briefing ? onClose : () => setDraft(null)
        }
        actions={[
          {
            label: t("tac.briefing.save"),
            tone: "primary",
            onClick: () => {
              void tactical.send("setBriefing", {
                boardId: snapshot.boardId,
                briefing: draft,
              });
              onClose();
            },
          },
        ]}
      >
        <textarea
          autoFocus
          className="cv-input cv-tac-briefing-text"
          aria-label={t("tac.briefing")}
          maxLength={4000}
          rows={10}
          value={draft}
          onChange={(e) => setDraft(e.target.value)}
        />
      </AlertDialog>
    );
  return (
    <AlertDialog
      title={title}
      testId="tac-briefing"
      cancelLabel={t("tac.close")}
      onCancel={onClose}
      actions={
        may
          ? [
              {
                label: t("tac.briefing.edit"),
                onClick: () => setDraft(board.briefing),
              },
            ]
          : []
      }
    >
      <p className="cv-tac-briefing">
        {board.briefing || t("tac.briefing.none")}
      </p>
    </AlertDialog>
  );
}
