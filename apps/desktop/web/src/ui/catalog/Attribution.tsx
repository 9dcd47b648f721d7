import { PROVIDER_LINKS, type Provider } from "../../base/catalog/model";
import { useI18n } from "../context";

/**
 * The credit line for the given providers: each one's attribution (else its
 * label), with fixed links to the wiki and the trading service's site and
 * licence. Links open in the system's browser, never inside the program.
 */
export function AttributionStrip({
  ids,
  providers,
  prefix = true,
  testId,
}: {
  ids: readonly string[];
  providers: readonly Provider[];
  prefix?: boolean;
  testId?: string;
}) {
  const { t } = useI18n();
  if (ids.length === 0) return null;
  return (
    <p className="cv-catalog-attribution cv-muted" data-testid={testId}>
      {prefix && <span>{t("catalog.attribution.sources")} </span>}
      {ids.map((id, i) => {
        const p = providers.find((x) => x.id === id);
        const links = PROVIDER_LINKS[id];
        return (
          <span key={id} className="cv-catalog-source">
            {i > 0 && " · "}
            {p ? p.attribution || p.label || id : id}
            {links && (
              <>
                {" ("}
                <a
                  href={links.source}
                  target="_blank"
                  rel="noopener noreferrer"
                >
                  {t("catalog.attribution.source")}
                </a>
                {", "}
                <a
                  href={links.license}
                  target="_blank"
                  rel="noopener noreferrer"
                >
                  {links.licenseLabel ?? "UEX terms"}
                </a>
                {")"}
              </>
            )}
          </span>
        );
      })}
    </p>
  );
}
