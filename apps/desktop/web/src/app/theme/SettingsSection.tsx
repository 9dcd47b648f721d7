import type { ComponentProps } from "react";
import { SettingsPage } from "../../ui/settings/SettingsPage";
import { NO_CAPS } from "../../ui/settings/caps";
import { useFontCaps } from "./fonts";

/**
 * The settings page with the font list's availability. The families are
 * probed here rather than at start: only this page needs to know.
 */
export function SettingsSection(props: ComponentProps<typeof SettingsPage>) {
  const fonts = useFontCaps();
  return (
    <SettingsPage {...props} caps={{ ...(props.caps ?? NO_CAPS), fonts }} />
  );
}
