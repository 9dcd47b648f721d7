import { useMemo } from "react";
import { useExternal } from "../../ui/kit/store";
import { MONO_FONTS, UI_FONTS, fontAvailable } from "../../base/theme/fonts";
import {
  fontCheckVersion,
  fontEnvOf,
  subscribeFontCheck,
} from "../../platform/fontState";

/** "sans:" + id or "mono:" + id → available, redrawn when the served-font check ends. */
export function useFontCaps(): Record<string, boolean> {
  const version = useExternal(subscribeFontCheck, fontCheckVersion);
  return useMemo(() => {
    void version;
    const env = fontEnvOf(globalThis.document);
    const out: Record<string, boolean> = {};
    for (const f of UI_FONTS) out[`sans:${f.id}`] = fontAvailable(f.probe, env);
    for (const f of MONO_FONTS)
      out[`mono:${f.id}`] = fontAvailable(f.probe, env);
    return out;
  }, [version]);
}
