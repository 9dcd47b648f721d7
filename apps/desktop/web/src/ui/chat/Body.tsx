import { Fragment, type ReactNode, useMemo, useState } from "react";
import {
  type BodySpan,
  codePointsFrom,
  cutIndex,
  highlightParts,
  parseBody,
} from "../../base/chat/body";
import { isEmojiOnly } from "../../base/chat/emoji";
import { useI18n } from "../context";

export interface BodyLook {
  markdown: boolean;
  selfName: string | null;
  emojiSize: string;
  /** While searching, every occurrence of the query is marked. */
  highlight: string | null;
}

function Marked({ text, query }: { text: string; query: string | null }) {
  if (!query) return <>{text}</>;
  return (
    <>
      {highlightParts(text, query).map((part, i) =>
        part.hit ? (
          <mark key={i} className="cv-search-hit">
            {part.text}
          </mark>
        ) : (
          <Fragment key={i}>{part.text}</Fragment>
        ),
      )}
    </>
  );
}

function spans(list: BodySpan[], query: string | null): ReactNode[] {
  return list.map((span, i) => {
    switch (span.kind) {
      case "text":
        return <Marked key={i} text={span.text} query={query} />;
      case "code":
        return (
          <code key={i} className="cv-code">
            <Marked text={span.text} query={query} />
          </code>
        );
      case "block":
        return (
          <pre
            key={i}
            className="cv-code-block"
            data-lang={span.lang || undefined}
          >
            <code>
              <Marked text={span.code} query={query} />
            </code>
          </pre>
        );
      case "link":
        return (
          <a key={i} href={span.href} target="_blank" rel="noopener noreferrer">
            <Marked text={span.href} query={query} />
          </a>
        );
      case "mention":
        return (
          <span
            key={i}
            className={span.self ? "cv-mention cv-mention-self" : "cv-mention"}
          >
            <Marked text={`@${span.name}`} query={query} />
          </span>
        );
      case "bold":
        return <strong key={i}>{spans(span.children, query)}</strong>;
      case "italic":
        return <em key={i}>{spans(span.children, query)}</em>;
    }
  });
}

const EMOJI_SCALE: Record<string, number> = { large: 1.75, huge: 2.5 };

/**
 * A message body drawn by the chat's rendering rules. With a limit, only
 * that many characters are drawn at first (a body far beyond what a member
 * can send would otherwise hold the window for minutes); each "Show more"
 * draws another limit's worth.
 */
export function Body({
  text,
  look,
  limit,
}: {
  text: string;
  look: BodyLook;
  limit?: number;
}) {
  const { t } = useI18n();
  const [pages, setPages] = useState(1);
  const shownEnd = limit ? cutIndex(text, limit * pages) : text.length;
  const shown = shownEnd < text.length ? text.slice(0, shownEnd) : text;
  const cut = shownEnd < text.length;
  const rest = useMemo(
    () => (cut ? codePointsFrom(text, shownEnd) : 0),
    [text, shownEnd, cut],
  );
  const scale =
    !cut && isEmojiOnly(shown) ? EMOJI_SCALE[look.emojiSize] : undefined;
  const drawn = useMemo(
    () =>
      parseBody(shown, { markdown: look.markdown, selfName: look.selfName }),
    [shown, look.markdown, look.selfName],
  );
  return (
    <div
      className="cv-message-body"
      style={scale ? { fontSize: `${scale}em`, lineHeight: 1.2 } : undefined}
    >
      {spans(drawn, look.highlight)}
      {cut && (
        <>
          {"… "}
          <button
            type="button"
            className="cv-link cv-body-more"
            onClick={() => setPages((n) => n + 1)}
            data-testid="body-more"
          >
            {t("chat.bodyMore", { count: rest })}
          </button>
        </>
      )}
    </div>
  );
}
