import { parseDoc } from "../../base/knowledge/markdown";
import { Body, type BodyLook } from "../chat/Body";

/** A document body: blocks as elements, inline formatting by the chat's renderer. */
export function DocBody({
  body,
  selfName,
  empty,
}: {
  body: string;
  selfName: string | null;
  empty: string;
}) {
  const blocks = parseDoc(body);
  if (blocks.length === 0) return <p className="cv-muted">{empty}</p>;
  const look: BodyLook = {
    markdown: true,
    selfName,
    emojiSize: "normal",
    highlight: null,
  };
  return (
    <div className="cv-kb-body" data-testid="kb-body">
      {blocks.map((b, i) => {
        switch (b.kind) {
          case "heading": {
            const Tag = `h${b.level + 2}` as "h3" | "h4" | "h5" | "h6";
            return (
              <Tag key={i} className={`cv-kb-h${b.level}`}>
                {b.text}
              </Tag>
            );
          }
          case "code":
            return (
              <pre key={i} className="cv-code-block">
                <code>{b.text}</code>
              </pre>
            );
          case "list":
            return (
              <ul key={i}>
                {b.items.map((item, j) => (
                  <li key={j}>
                    <Body text={item} look={look} />
                  </li>
                ))}
              </ul>
            );
          case "paragraph":
            return <Body key={i} text={b.text} look={look} />;
        }
      })}
    </div>
  );
}
