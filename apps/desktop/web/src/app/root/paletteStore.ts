import { FeatureStore } from "./featureStore";

export interface PaletteState {
  paletteOpen: boolean;
}

/** Whether the command palette is open: only the palette's layer listens. */
export class PaletteStore extends FeatureStore<PaletteState> {
  constructor() {
    super({ paletteOpen: false });
  }

  setOpen(open: boolean): void {
    if (open !== this.state.paletteOpen) this.set({ paletteOpen: open });
  }
}
