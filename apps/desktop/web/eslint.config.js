// The pages' lint: ESLint's and typescript-eslint's recommended rules and the
// rules of hooks, over the pages, their tests and the build scripts. `npm run
// lint` allows no warning.
import js from "@eslint/js";
import reactHooks from "eslint-plugin-react-hooks";
import tseslint from "typescript-eslint";

export default tseslint.config(
  {
    ignores: [
      "dist/",
      "node_modules/",
      "src/platform/host/commandTable.gen.*",
      "src/platform/host/commandRecords.gen.ts",
    ],
  },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    rules: {
      // As the compiler's own check: a leading underscore marks a parameter
      // or binding that is there for its position only.
      "@typescript-eslint/no-unused-vars": [
        "error",
        {
          argsIgnorePattern: "^_",
          varsIgnorePattern: "^_",
          destructuredArrayIgnorePattern: "^_",
        },
      ],
      // The settings, game and speech normalisers strip control characters
      // on purpose.
      "no-control-regex": "off",
    },
  },
  {
    files: ["**/*.{ts,tsx}"],
    plugins: { "react-hooks": reactHooks },
    rules: {
      "react-hooks/rules-of-hooks": "error",
      "react-hooks/exhaustive-deps": "warn",
    },
  },
  {
    // One home per concept: a second copy would drift from the first.
    files: ["src/**/*.{ts,tsx}"],
    ignores: ["**/*.test.{ts,tsx}"],
    rules: {
      "no-restricted-syntax": ["error", ...oneHome()],
    },
  },
  {
    // The board's texts come from the catalogues, so a German user reads
    // German: no words written into its markup, its names or its titles.
    files: ["src/ui/tactical/**/*.tsx"],
    ignores: ["**/*.test.tsx"],
    rules: {
      "no-restricted-syntax": ["error", ...oneHome(), ...catalogueOnly()],
    },
  },
  {
    // The homes themselves.
    files: [
      "src/base/records.ts",
      "src/base/settings/record.ts",
      "src/base/errorText.ts",
    ],
    rules: { "no-restricted-syntax": "off" },
  },
  {
    files: ["scripts/**/*.mjs", "*.js"],
    languageOptions: {
      globals: {
        Buffer: "readonly",
        console: "readonly",
        performance: "readonly",
        process: "readonly",
        URL: "readonly",
      },
    },
  },
);

/** Concepts with one home: a second definition, or an inline copy of one. */
function oneHome() {
  const defined = (name) =>
    `:matches(VariableDeclarator, FunctionDeclaration)[id.name="${name}"]`;
  return [
    {
      selector: defined("isObject"),
      message: "isObject has one home: import it from base/records.",
    },
    {
      selector: defined("THEME_TOKENS"),
      message: "THEME_TOKENS has one home: base/settings/record.",
    },
    {
      selector:
        'ConditionalExpression[test.operator="instanceof"][test.right.name="Error"]',
      message:
        "A failure is put into words by base/errorText (failureText or errorText).",
    },
  ];
}

/** Words (two letters or more) shown as text, names, titles or placeholders. */
function catalogueOnly() {
  const message = 'Shown text comes from the catalogues (t("…")).';
  const words = "/[A-Za-z]{2,}/";
  const shown =
    "JSXAttribute[name.name=/^(title|aria-label|placeholder|alt|label|word|text|cancelLabel|ariaLabel)$/]";
  // A value written straight in, or as a branch of a choice.
  const value = [
    "",
    ":matches(ConditionalExpression, LogicalExpression) > ",
    ":matches(ConditionalExpression, LogicalExpression) > :matches(ConditionalExpression, LogicalExpression) > ",
  ];
  const places = [
    `${shown} > JSXExpressionContainer > `,
    ":matches(JSXElement, JSXFragment) > JSXExpressionContainer > ",
  ];
  return [
    `JSXText[value=${words}]`,
    `${shown} > Literal[value=${words}]`,
    ...places.flatMap((place) =>
      value.flatMap((branch) => [
        `${place}${branch}Literal[value=${words}]`,
        `${place}${branch}TemplateLiteral > TemplateElement[value.raw=${words}]`,
      ]),
    ),
  ].map((selector) => ({ selector, message }));
}
