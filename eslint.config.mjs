// The lint of the end-to-end tests, the test community server, the
// benchmarks' scripts and the repository's own scripts: ESLint's recommended
// rules. The pages have their own, stricter configuration in their folder;
// this one borrows their installed ESLint (see `make check-scripts`).
import js from "./apps/desktop/web/node_modules/@eslint/js/src/index.js";

// What Node and, inside `execute` callbacks run by the web view, the browser
// give every script.
const globals = Object.fromEntries(
  [
    "AbortController AbortSignal Blob Buffer Event File FormData Headers",
    "Request Response TextDecoder TextEncoder URL URLSearchParams WebSocket",
    "atob btoa clearImmediate clearInterval clearTimeout console crypto fetch",
    "globalThis performance process queueMicrotask setImmediate setInterval",
    "setTimeout structuredClone",
    "CustomEvent DOMParser Element HTMLElement KeyboardEvent MouseEvent",
    "MutationObserver Node PerformanceObserver cancelAnimationFrame document",
    "getComputedStyle localStorage location navigator requestAnimationFrame",
    "sessionStorage window",
  ]
    .join(" ")
    .split(" ")
    .map((name) => [name, "readonly"]),
);

export default [
  { ignores: ["**/node_modules/**", "apps/**", "build*/**", "modules/**"] },
  js.configs.recommended,
  {
    files: ["**/*.mjs"],
    languageOptions: { globals },
    rules: {
      "no-unused-vars": [
        "error",
        {
          // Handlers keep the full signature of what they answer.
          args: "none",
          varsIgnorePattern: "^_",
          caughtErrors: "none",
          // `const { id, ...rest } = x` leaves `id` out of `rest` on purpose.
          ignoreRestSiblings: true,
        },
      ],
      // Terminal and protocol texts are checked for control characters on purpose.
      "no-control-regex": "off",
    },
  },
];
