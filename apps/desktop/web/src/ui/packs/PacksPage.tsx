import { useEffect, useState } from "react";
import {
  type ContentKind,
  type ExportDraft,
  type Label,
  type Preview,
  countContents,
  countText,
  countsLine,
  exportParams,
  integrityState,
  mayExport,
  mayInstall,
  newExport,
  toPreview,
  totalObjects,
} from "../../base/packs/model";
import type { PacksClient } from "../../base/server/clients";
import { isList, isObject } from "../../base/server/domain";
import { useI18n } from "../context";
import { Button, ErrorText, Field, Muted } from "../kit/basics";
import { type Tone, ToneChip, useRedraw, useRunner } from "../org/common";
import { Select } from "../kit/Select";

type Obj = Record<string, unknown>;
const str = (v: unknown) => (typeof v === "string" ? v : "");
const list = (v: unknown) => (isList(v) ? v : []);

export interface Choice {
  id: string;
  name: string;
}

export interface PacksPageProps {
  client: PacksClient;
  subscribe(listener: () => void): () => void;
  online: boolean;
  allowed: boolean;
  nameOf(accountId: string): string;
  /** What an export may bundle: operations, published documents, active tracks, rules. */
  choices(): {
    operations: Choice[];
    knowledge: Choice[];
    tracks: Choice[];
    rules: Choice[];
  };
}

const STATUS_TONE: Record<string, Tone> = {
  installed: "green",
  rolledBack: "red",
  uninstalled: "faint",
};

export function PacksPage(props: PacksPageProps) {
  const { client, online, allowed } = props;
  const { t, fmt } = useI18n();
  useRedraw(props.subscribe);
  const runner = useRunner();
  const [manifest, setManifest] = useState("");
  const [preview, setPreview] = useState<Preview | null>(null);
  const [accepted, setAccepted] = useState(false);
  const [asking, setAsking] = useState<Obj | null>(null);
  const [draft, setDraft] = useState<ExportDraft>(newExport);
  const [exported, setExported] = useState<Obj | null>(null);

  useEffect(() => {
    if (online && allowed) void client.load();
  }, [online, allowed, client]);

  if (!online) return <Muted>{t("common.offline")}</Muted>;
  if (!allowed)
    return (
      <p className="cv-muted" data-testid="pack-forbidden">
        {t("pack.forbidden")}
      </p>
    );

  const busy = runner.busy !== null;
  const kindLabel = (k: string) => t(`pack.kind.${k}`);
  const render = (l: Label) => t(l.key, l.args as never);
  const counts = countText(manifest);
  const countLine = counts ? countsLine(counts, kindLabel) : "";
  const installs = client.data.filter(isObject) as Obj[];
  const choices = props.choices();
  const toggle = (key: "knowledgeIds" | "trackIds" | "ruleIds", id: string) =>
    setDraft({
      ...draft,
      [key]: draft[key].includes(id)
        ? draft[key].filter((x) => x !== id)
        : [...draft[key], id],
    });

  return (
    <div className="cv-org-page" data-testid="pack-page">
      <h2>{t("pack.title")}</h2>
      <Muted>{t("pack.intro")}</Muted>
      <ErrorText testId="pack-error">
        {runner.error ?? client.loadError}
      </ErrorText>

      <section className="cv-org-box" data-testid="pack-installed">
        <h3>{t("pack.installed")}</h3>
        {client.loaded && installs.length === 0 && (
          <Muted>{t("pack.none")}</Muted>
        )}
        <ul className="cv-org-rows">
          {installs.map((p) => {
            const created = list(p.created).length;
            const reused = list(p.reused).length;
            const overrides = list(p.localOverrides).length;
            const status = str(p.status);
            return (
              <li
                key={str(p.id)}
                className="cv-org-tile"
                data-testid="pack-install"
              >
                <div className="cv-org-inline">
                  <strong>{str(p.name)}</strong>
                  <span className="cv-muted">
                    {str(p.packId)} · v{str(p.version)} · {str(p.publisher)}
                  </span>
                  <ToneChip tone={STATUS_TONE[status]} testId="pack-status">
                    {t(`pack.status.${status}`)}
                  </ToneChip>
                  <ToneChip tone={p.signed === true ? "green" : "muted"}>
                    {t(p.signed === true ? "pack.signed" : "pack.unsigned")}
                  </ToneChip>
                </div>
                <p className="cv-muted">
                  {t("pack.installedBy", {
                    by: props.nameOf(str(p.installedBy)),
                    at: str(p.installedAt)
                      ? fmt.dateTime(str(p.installedAt))
                      : "—",
                  })}
                </p>
                <p>
                  {t("pack.created", { count: created })}
                  {reused > 0 && ` · ${t("pack.reused", { count: reused })}`}
                  {overrides > 0 &&
                    ` · ${t("pack.overrides", { count: overrides })}`}
                  {str(p.failure) &&
                    ` · ${t("pack.failure", { reason: str(p.failure) })}`}
                </p>
                {status === "installed" && (
                  <Button
                    variant="danger"
                    disabled={busy}
                    expanded={asking?.id === p.id}
                    testId="pack-uninstall"
                    onClick={() => {
                      if (asking?.id === p.id) return setAsking(null);
                      // The question counts the overrides the server knows now.
                      void runner.run(
                        "reload",
                        () => client.load(),
                        () =>
                          setAsking(
                            (client.data.filter(isObject) as Obj[]).find(
                              (x) => x.id === p.id,
                            ) ?? p,
                          ),
                      );
                    }}
                  >
                    {t("pack.uninstall")}
                  </Button>
                )}
                {asking?.id === p.id && (
                  <div
                    className="cv-org-box cv-org-warn"
                    role="alertdialog"
                    aria-label={t("pack.uninstall")}
                    data-testid="pack-uninstall-confirm"
                  >
                    <p>
                      {t("pack.uninstall.confirm", {
                        keep: list(asking?.localOverrides).length,
                      })}
                    </p>
                    <div className="cv-org-actions">
                      <Button
                        variant="danger"
                        disabled={busy}
                        testId="pack-uninstall-yes"
                        onClick={() =>
                          void runner.run(
                            "uninstall",
                            async () => {
                              await client.call("packs.uninstall", {
                                id: str(p.id),
                              });
                              void client.load();
                            },
                            () => setAsking(null),
                          )
                        }
                      >
                        {t("pack.uninstall")}
                      </Button>
                      <Button onClick={() => setAsking(null)}>
                        {t("common.cancel")}
                      </Button>
                    </div>
                  </div>
                )}
              </li>
            );
          })}
        </ul>
      </section>

      <section className="cv-org-box" data-testid="pack-install-card">
        <h3>{t("pack.install")}</h3>
        <Field
          label={t("pack.paste")}
          hint={countLine ? t("pack.counts", { list: countLine }) : undefined}
        >
          {({ controlId, describedBy }) => (
            <textarea
              id={controlId}
              aria-describedby={describedBy}
              className="gu-input cv-org-manifest"
              rows={8}
              spellCheck={false}
              value={manifest}
              onChange={(e) => {
                setManifest(e.target.value);
                setPreview(null);
                setAccepted(false);
              }}
              data-testid="pack-manifest"
            />
          )}
        </Field>
        {countLine && (
          <span className="cv-visually-hidden" data-testid="pack-counts">
            {countLine}
          </span>
        )}
        <div className="cv-org-actions">
          <Button
            disabled={busy || manifest.trim() === ""}
            testId="pack-preview"
            onClick={() =>
              void runner.run(
                "preview",
                () => client.call("packs.preview", { manifest }),
                (p) => setPreview(toPreview(p)),
              )
            }
          >
            {t("pack.preview")}
          </Button>
        </div>
        {preview && (
          <div className="cv-org-box" data-testid="pack-preview-result">
            <div className="cv-org-inline">
              <strong>
                {preview.packId} · v{preview.version}
              </strong>
              {(() => {
                const state = integrityState(preview, manifest);
                return (
                  <ToneChip
                    tone={
                      state === "ok"
                        ? "green"
                        : state === "none"
                          ? "amber"
                          : "red"
                    }
                    testId="pack-integrity"
                  >
                    {t(`pack.integrity.${state}`)}
                  </ToneChip>
                );
              })()}
              <ToneChip tone={preview.signed ? "green" : "muted"}>
                {t(preview.signed ? "pack.signed" : "pack.unsigned")}
              </ToneChip>
            </div>
            {preview.capabilitiesRequired.length > 0 && (
              <p className="cv-muted">
                {t("pack.capabilities", {
                  list: preview.capabilitiesRequired.join(", "),
                })}
              </p>
            )}
            {preview.errors.map((l, i) => (
              <p
                key={`e${i}`}
                className="cv-org-red"
                data-testid="pack-preview-error"
              >
                {render(l)}
              </p>
            ))}
            {preview.conflicts.map((l, i) => (
              <p
                key={`c${i}`}
                className="cv-org-amber"
                data-testid="pack-conflict"
              >
                {render(l)}
              </p>
            ))}
            {preview.warnings.map((l, i) => (
              <p key={`w${i}`} className="cv-muted">
                {render(l)}
              </p>
            ))}
            <p>
              {t("pack.creates", { count: preview.creates.length })}:{" "}
              {preview.creates.length > 0
                ? preview.creates
                    .map((c) => `${kindLabel(c.kind)} “${c.name}”`)
                    .join(", ")
                : "—"}
            </p>
            {preview.reuses.length > 0 && (
              <p className="cv-muted">
                {t("pack.reuses", { count: preview.reuses.length })}:{" "}
                {preview.reuses
                  .map((c) => `${kindLabel(c.kind)} “${c.name}”`)
                  .join(", ")}
              </p>
            )}
            {preview.conflicts.length > 0 && (
              <label className="cv-org-check">
                <input
                  type="checkbox"
                  checked={accepted}
                  onChange={(e) => setAccepted(e.target.checked)}
                  data-testid="pack-accept"
                />
                {t("pack.acceptConflicts", { count: preview.conflicts.length })}
              </label>
            )}
            <Button
              variant="primary"
              disabled={busy || !mayInstall(preview, accepted)}
              testId="pack-install-now"
              onClick={() =>
                void runner.run(
                  "install",
                  async () => {
                    const r = await client.call("packs.install", {
                      manifest,
                      acceptConflicts: accepted,
                    });
                    void client.load();
                    return r;
                  },
                  () => {
                    setManifest("");
                    setPreview(null);
                    setAccepted(false);
                  },
                )
              }
            >
              {t("pack.installNow")}
            </Button>
          </div>
        )}
      </section>

      <section className="cv-org-box" data-testid="pack-export">
        <h3>{t("pack.export")}</h3>
        <Muted>{t("pack.export.hint")}</Muted>
        <div className="cv-org-row">
          {(
            [
              ["id", "pack.field.id", "fleet-night"],
              ["name", "pack.field.name", ""],
              ["version", "pack.field.version", ""],
              ["publisher", "pack.field.publisher", ""],
            ] as const
          ).map(([key, label, placeholder]) => (
            <Field key={key} label={t(label)}>
              {({ controlId }) => (
                <input
                  id={controlId}
                  className="gu-input"
                  placeholder={placeholder || undefined}
                  value={draft[key]}
                  onChange={(e) =>
                    setDraft({ ...draft, [key]: e.target.value })
                  }
                  data-testid={`pack-export-${key}`}
                />
              )}
            </Field>
          ))}
          <Field label={t("pack.field.operation")}>
            {({ controlId }) => (
              <Select
                id={controlId}
                className="gu-input"
                value={draft.operationId}
                onChange={(v) => setDraft({ ...draft, operationId: v })}
              >
                <option value="">{t("common.none")}</option>
                {choices.operations.map((o) => (
                  <option key={o.id} value={o.id}>
                    {o.name}
                  </option>
                ))}
              </Select>
            )}
          </Field>
        </div>
        <fieldset className="cv-org-fieldset">
          <legend>{t("pack.field.include")}</legend>
          {(
            [
              ["knowledgeIds", "knowledge", choices.knowledge],
              ["trackIds", "track", choices.tracks],
              ["ruleIds", "automation", choices.rules],
            ] as const
          ).map(([key, kind, options]) =>
            options.map((o) => (
              <label key={`${key}/${o.id}`} className="cv-org-check">
                <input
                  type="checkbox"
                  checked={draft[key].includes(o.id)}
                  onChange={() => toggle(key, o.id)}
                />
                {kindLabel(kind as ContentKind)}: {o.name}
              </label>
            )),
          )}
        </fieldset>
        <Button
          variant="primary"
          disabled={busy || !mayExport(draft)}
          testId="pack-export-run"
          onClick={() =>
            void runner.run(
              "export",
              () => client.call("packs.export", exportParams(draft)),
              (m) => setExported(isObject(m) ? m : null),
            )
          }
        >
          {t("pack.export.run")}
        </Button>
        {exported && (
          <div className="cv-org-box" data-testid="pack-export-result">
            <p>
              {t("pack.export.done", {
                hash: str(exported.integrity).slice(0, 12),
                objects: totalObjects(countContents(exported)),
              })}
            </p>
            <Field label={t("pack.export.json")}>
              {({ controlId }) => (
                <textarea
                  id={controlId}
                  className="gu-input cv-org-manifest"
                  rows={10}
                  readOnly
                  value={JSON.stringify(exported, null, 2)}
                />
              )}
            </Field>
            <Button onClick={() => setExported(null)}>
              {t("common.close")}
            </Button>
          </div>
        )}
      </section>
    </div>
  );
}
