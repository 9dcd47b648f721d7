import { forwardRef, useState } from "react";
import { useI18n } from "../context";
import { IconButton } from "../kit/basics";
import { Icon } from "../kit/icons";
import { Select } from "../kit/Select";
import type { SearchRequest, SearchScope } from "./port";

/** The search box: searched when submitted, again when scope or "has file" change. */
export const SearchBar = forwardRef<
  HTMLInputElement,
  { onSearch(request: SearchRequest): void; onClose(): void }
>(function SearchBar({ onSearch, onClose }, ref) {
  const { t } = useI18n();
  const [query, setQuery] = useState("");
  const [scope, setScope] = useState<SearchScope>("channel");
  const [hasFile, setHasFile] = useState(false);

  return (
    <form
      className="cv-search-bar"
      role="search"
      aria-label={t("chat.searchMessages")}
      data-testid="chat-search"
      onSubmit={(e) => {
        e.preventDefault();
        onSearch({ query, scope, hasFile });
      }}
      onKeyDown={(e) => {
        if (e.key === "Escape") {
          e.preventDefault();
          onClose();
        }
      }}
    >
      <input
        ref={ref}
        type="search"
        className="gu-input"
        placeholder={t("chat.searchPlaceholder")}
        aria-label={t("chat.searchMessages")}
        value={query}
        onChange={(e) => setQuery(e.target.value)}
        data-testid="chat-search-input"
      />
      <Select
        className="cv-search-scope"
        label={t("chat.searchIn")}
        value={scope}
        options={[
          { value: "channel", label: t("chat.searchThis") },
          { value: "all", label: t("chat.searchAll") },
        ]}
        onChange={(value) => {
          const next = value as SearchScope;
          setScope(next);
          onSearch({ query, scope: next, hasFile });
        }}
        data-testid="chat-search-scope"
      />
      <label className="cv-toggle">
        <input
          type="checkbox"
          checked={hasFile}
          onChange={(e) => {
            setHasFile(e.target.checked);
            onSearch({ query, scope, hasFile: e.target.checked });
          }}
        />
        {t("chat.hasFile")}
      </label>
      <button type="submit" className="cv-button">
        <Icon name="search" /> {t("common.search")}
      </button>
      <IconButton label={t("chat.closeSearch")} onClick={onClose}>
        <Icon name="close" />
      </IconButton>
    </form>
  );
});
