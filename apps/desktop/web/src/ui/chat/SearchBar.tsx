import { forwardRef, useState } from "react";
import { IconButton } from "../kit/basics";
import type { SearchRequest, SearchScope } from "./port";

/** The search box: searched when submitted, again when scope or "has file" change. */
export const SearchBar = forwardRef<
  HTMLInputElement,
  { onSearch(request: SearchRequest): void; onClose(): void }
>(function SearchBar({ onSearch, onClose }, ref) {
  const [query, setQuery] = useState("");
  const [scope, setScope] = useState<SearchScope>("channel");
  const [hasFile, setHasFile] = useState(false);

  return (
    <form
      className="cv-search-bar"
      role="search"
      aria-label="Search messages"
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
        placeholder="Search…"
        aria-label="Search messages"
        value={query}
        onChange={(e) => setQuery(e.target.value)}
        data-testid="chat-search-input"
      />
      <select
        className="gu-input"
        aria-label="Search in"
        value={scope}
        onChange={(e) => {
          const next = e.target.value as SearchScope;
          setScope(next);
          onSearch({ query, scope: next, hasFile });
        }}
      >
        <option value="channel">This channel</option>
        <option value="all">All channels</option>
      </select>
      <label className="cv-toggle">
        <input
          type="checkbox"
          checked={hasFile}
          onChange={(e) => {
            setHasFile(e.target.checked);
            onSearch({ query, scope, hasFile: e.target.checked });
          }}
        />
        has file
      </label>
      <button type="submit" className="cv-button">
        Search
      </button>
      <IconButton label="Close search" onClick={onClose}>
        ✕
      </IconButton>
    </form>
  );
});
