import { afterEach } from "vitest";
import { cleanup, configure } from "@testing-library/react";

// Queries wait for a condition, never for a time: on a busy machine a lazily
// loaded view or a round trip through the test server can outlast the
// library's default second, so the ceiling is generous.
configure({ asyncUtilTimeout: 10_000 });

afterEach(() => cleanup());
