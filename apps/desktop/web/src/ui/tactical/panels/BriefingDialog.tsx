/**
 * The operation briefing: read by everyone, edited by those who may. An
 * empty briefing opens straight into editing for them, as there is nothing
 * to read yet.
 */
import { useState } from "react";
import { AlertDialog } from "../../kit/AlertDialog";
import type { PanelProps } from "./shared";

export function BriefingDialog({
  tactical,
  snapshot,
  allowed,
  onClose,
}: PanelProps & { onClose(): void }) {
  const board = snapshot.board;
  const may = allowed("tactical.briefing.edit");
  const [draft, setDraft] = useState<string | null>(
    may && !board.briefing ? "" : null,
  );
  const title = `Operation briefing — ${board.name}`;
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
            label: "Save",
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
          aria-label="Briefing"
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
      cancelLabel="Close"
      onCancel={onClose}
      actions={
        may ? [{ label: "Edit", onClick: () => setDraft(board.briefing) }] : []
      }
    >
      <p className="cv-tac-briefing">{board.briefing || "No briefing yet."}</p>
    </AlertDialog>
  );
}
