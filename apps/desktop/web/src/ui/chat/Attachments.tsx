import { useEffect, useState } from "react";
import { isImageMime, sizeText } from "../../base/kit/rules";
import type { Attachment } from "../../platform/host/records";
import { useI18n } from "../context";
import { Icon } from "../kit/icons";
import type { ChatPort } from "./port";

/**
 * An image shown as a thumbnail (its name when it cannot load); any other file
 * as a chip. A thumbnail that fails to load is asked for once more before it
 * turns into the chip, so one lost load right after start does not hide the
 * picture for good. A community message names the file where its sender keeps
 * it, so a teammate's file is usually not on this computer: the host answers
 * no address for it, and the chip then says so in a sentence of its own
 * instead of offering to open a file that is not there.
 */
function StoredAttachment({
  attachment,
  chat,
}: {
  attachment: Attachment;
  chat: ChatPort;
}) {
  const { t } = useI18n();
  const image = isImageMime(attachment.mime);
  const [address, setAddress] = useState<string | null | undefined>(undefined);
  const [broken, setBroken] = useState(false);
  const [again, setAgain] = useState(false);

  useEffect(() => {
    let live = true;
    setAddress(undefined);
    void chat.attachmentAddress(attachment.path).then((a) => {
      if (live) setAddress(a);
    });
    return () => {
      live = false;
    };
  }, [chat, attachment.path]);

  if (address === null) {
    return (
      <span
        className="cv-attachment-chip cv-attachment-away"
        data-testid="attachment-away"
      >
        <Icon name="attach" /> {attachment.name}{" "}
        <span className="cv-muted">{sizeText(attachment.size)}</span>
        <span className="cv-muted">
          {t(
            image ? "chat.attachment.awayPicture" : "chat.attachment.awayFile",
          )}
        </span>
      </span>
    );
  }
  const open = () => void chat.openAttachment(attachment.path);
  if (image && !broken && address) {
    return (
      <button
        type="button"
        className="cv-attachment-image"
        title={t("chat.openFile", { name: attachment.name })}
        onClick={open}
        data-testid="attachment-image"
      >
        <img
          key={again ? "again" : "first"}
          // The query is not part of the file's address; it only makes the
          // second load a new request.
          src={again ? `${address}?again` : address}
          alt={attachment.name}
          onError={() => (again ? setBroken(true) : setAgain(true))}
        />
      </button>
    );
  }
  return (
    <button
      type="button"
      className="cv-attachment-chip"
      title={t("chat.openFile", { name: attachment.name })}
      onClick={open}
      data-testid="attachment-file"
    >
      <Icon name="attach" /> {attachment.name}{" "}
      <span className="cv-muted">{sizeText(attachment.size)}</span>
    </button>
  );
}

export function MessageAttachments({
  attachments,
  chat,
}: {
  attachments: Attachment[];
  chat: ChatPort;
}) {
  if (attachments.length === 0) return null;
  return (
    <div className="cv-attachments">
      {attachments.map((a) => (
        <StoredAttachment key={a.id} attachment={a} chat={chat} />
      ))}
    </div>
  );
}
