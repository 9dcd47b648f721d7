/** Knowledge documents as the section reads them, and the rules of the list and the form. */
import { isList, isObject } from "../server/domain";
import { num, text } from "../records";

export const DOC_KINDS = ["briefing", "sop", "checklist", "reference"] as const;
export const DOC_STATUSES = [
  "draft",
  "review",
  "published",
  "superseded",
  "archived",
] as const;
export const VISIBILITIES = ["org", "leaders"] as const;
export const LINK_KINDS = [
  "operation",
  "series",
  "mission",
  "unit",
  "qualification",
  "pack",
  "attachment",
  "url",
] as const;

export interface DocLink {
  kind: string;
  id: string;
  label: string;
}

export interface KbDoc {
  id: string;
  title: string;
  kind: string;
  status: string;
  summary: string;
  body: string;
  tags: string[];
  links: DocLink[];
  requiresAck: boolean;
  visibility: string;
  revision: number;
  publishedRevision: number;
  authorId: string;
  updatedAt: string;
  updatedBy: string;
  supersedesId: string;
  supersededById: string;
}

export interface KbAck {
  docId: string;
  accountId: string;
  revision: number;
}

export function toLink(v: unknown): DocLink {
  const o = isObject(v) ? v : {};
  return { kind: text(o.kind), id: text(o.id), label: text(o.label) };
}

export function toDoc(v: unknown): KbDoc {
  const o = isObject(v) ? v : {};
  return {
    id: text(o.id),
    title: text(o.title),
    kind: text(o.kind),
    status: text(o.status),
    summary: text(o.summary),
    body: text(o.body),
    tags: isList(o.tags) ? o.tags.filter((t) => typeof t === "string") : [],
    links: isList(o.links) ? o.links.map(toLink) : [],
    requiresAck: o.requiresAck === true,
    visibility: text(o.visibility) || "org",
    revision: num(o.revision),
    publishedRevision: num(o.publishedRevision),
    authorId: text(o.authorId),
    updatedAt: text(o.updatedAt),
    updatedBy: text(o.updatedBy),
    supersedesId: text(o.supersedesId),
    supersededById: text(o.supersededById),
  };
}

export function toAck(v: unknown): KbAck {
  const o = isObject(v) ? v : {};
  return {
    docId: text(o.docId),
    accountId: text(o.accountId),
    revision: num(o.revision),
  };
}

/** The client's list answer as documents and acknowledgements. */
export function listOf(data: unknown): { docs: KbDoc[]; acks: KbAck[] } {
  if (!isObject(data)) return { docs: [], acks: [] };
  return {
    docs: isList(data.docs) ? data.docs.map(toDoc) : [],
    acks: isList(data.acks) ? data.acks.map(toAck) : [],
  };
}

/** Whether the user still has to acknowledge the published version. */
export function owesAck(doc: KbDoc, acks: KbAck[], selfId: string): boolean {
  return (
    doc.requiresAck &&
    doc.status === "published" &&
    doc.publishedRevision > 0 &&
    !acks.some(
      (a) =>
        a.docId === doc.id &&
        a.accountId === selfId &&
        a.revision >= doc.publishedRevision,
    )
  );
}

type Who = "author" | "manager";

/** Status moves in the order they are offered, with who may make each. */
const MOVES: [from: string, to: string, who: Who[]][] = [
  ["draft", "review", ["author", "manager"]],
  ["review", "draft", ["author", "manager"]],
  ["draft", "published", ["manager"]],
  ["review", "published", ["manager"]],
  ["published", "archived", ["manager"]],
  ["review", "archived", ["manager", "author"]],
  ["draft", "archived", ["manager", "author"]],
  ["archived", "draft", ["manager"]],
];

export function statusMoves(
  status: string,
  isAuthor: boolean,
  isManager: boolean,
): string[] {
  return MOVES.filter(
    ([from, , who]) =>
      from === status &&
      ((isAuthor && who.includes("author")) ||
        (isManager && who.includes("manager"))),
  ).map(([, to]) => to);
}

export const mayEdit = (doc: KbDoc, isAuthor: boolean, isManager: boolean) =>
  (isAuthor || isManager) &&
  doc.status !== "superseded" &&
  doc.status !== "archived";

export const maySupersede = (doc: KbDoc, isManager: boolean) =>
  isManager && doc.status === "published";

export interface DocFilter {
  link: { kind: string; id: string } | null;
  kind: string;
  status: string;
  search: string;
}

export const NO_FILTER: DocFilter = {
  link: null,
  kind: "all",
  status: "all",
  search: "",
};

const STATUS_RANK: Record<string, number> = {
  published: 0,
  review: 1,
  draft: 2,
};

/** The documents the filters let through, published first, newest first within. */
export function filterDocs(docs: KbDoc[], f: DocFilter): KbDoc[] {
  const words = f.search.toLowerCase().split(/\s+/).filter(Boolean);
  return docs
    .filter(
      (d) =>
        (!f.link ||
          d.links.some(
            (l) => l.kind === f.link!.kind && l.id === f.link!.id,
          )) &&
        (f.kind === "all" || d.kind === f.kind) &&
        (f.status === "all" || d.status === f.status),
    )
    .filter((d) => {
      if (words.length === 0) return true;
      const hay = `${d.title} ${d.summary} ${d.tags.join(" ")}`.toLowerCase();
      return words.every((w) => hay.includes(w));
    })
    .sort((a, b) => {
      const rank = (STATUS_RANK[a.status] ?? 3) - (STATUS_RANK[b.status] ?? 3);
      if (rank !== 0) return rank;
      return a.updatedAt < b.updatedAt ? 1 : a.updatedAt > b.updatedAt ? -1 : 0;
    });
}

export const TITLE_MAX = 160;
export const SUMMARY_MAX = 600;
export const BODY_MAX = 65536;

export interface DocDraft {
  id: string | null;
  title: string;
  kind: string;
  summary: string;
  body: string;
  tags: string;
  links: DocLink[];
  requiresAck: boolean;
  visibility: string;
  /** The document this one replaces, when superseding. */
  supersedes: string | null;
}

export const newDraft = (): DocDraft => ({
  id: null,
  title: "",
  kind: "reference",
  summary: "",
  body: "",
  tags: "",
  links: [],
  requiresAck: false,
  visibility: "org",
  supersedes: null,
});

export const newLink = (): DocLink => ({
  kind: "operation",
  id: "",
  label: "",
});

export function draftOf(doc: KbDoc, supersede = false): DocDraft {
  return {
    id: supersede ? null : doc.id,
    title: doc.title,
    kind: doc.kind,
    summary: doc.summary,
    body: doc.body,
    tags: doc.tags.join(", "),
    links: doc.links.map((l) => ({ ...l })),
    requiresAck: doc.requiresAck,
    visibility: doc.visibility,
    supersedes: supersede ? doc.id : null,
  };
}

export const splitTags = (tags: string): string[] =>
  tags
    .split(",")
    .map((t) => t.trim())
    .filter(Boolean);

export const canSave = (d: DocDraft) => d.title.trim() !== "";

/** The request and its parameters that save the form. */
export function saveRequest(d: DocDraft): {
  method: string;
  params: Record<string, unknown>;
} {
  const fields = {
    title: d.title.trim(),
    kind: d.kind,
    summary: d.summary.trim(),
    body: d.body,
    tags: splitTags(d.tags),
    links: d.links.filter((l) => l.id.trim() !== ""),
    requiresAck: d.requiresAck,
    visibility: d.visibility,
  };
  return d.supersedes
    ? {
        method: "knowledge.supersede",
        params: { oldId: d.supersedes, ...fields },
      }
    : { method: "knowledge.set", params: { id: d.id ?? "", ...fields } };
}

export const utf8Length = (s: string): number =>
  new TextEncoder().encode(s).length;

/** Only web addresses leave the program; anything else is not a link. */
export function webAddress(value: string): string | null {
  try {
    const url = new URL(value.trim());
    return url.protocol === "http:" || url.protocol === "https:"
      ? url.href
      : null;
  } catch {
    return null;
  }
}
