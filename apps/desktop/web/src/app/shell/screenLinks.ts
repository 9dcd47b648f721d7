/**
 * Where the links of the screens, the dock and the notifications lead: a
 * link opens its screen and tells it where to look (an operation's tab, a
 * document, a board). The screen follows the focus; a new nonce opens the
 * same place again.
 */
import type { Section } from "../../base/root/sections";
import { FeatureStore } from "../root/featureStore";
import type { ScreenFocus, ScreenHost } from "../screen";

type Focus<K extends keyof ScreenFocus> = Omit<
  NonNullable<ScreenFocus[K]>,
  "nonce"
>;

export const NO_FOCUS: ScreenFocus = {
  operations: null,
  logistics: null,
  knowledge: null,
  missions: null,
  tactical: null,
  training: null,
};

export class ScreenLinks extends FeatureStore<ScreenFocus> {
  constructor(
    private readonly navigate: (section: Exclude<Section, "channel">) => void,
  ) {
    super(NO_FOCUS);
  }

  /** Opens the screen of `key` at that place. */
  open<K extends keyof ScreenFocus>(key: K, at: Focus<K>): void {
    const nonce = (this.state[key]?.nonce ?? 0) + 1;
    this.set({ [key]: { ...at, nonce } } as Partial<ScreenFocus>);
    this.navigate(key);
  }

  /** The screens' and the dock's links; a channel opens under the name the sidebar shows. */
  host(openChannel: (id: string) => void): ScreenHost {
    return {
      openOperation: (operationId, tab) =>
        this.open("operations", { operationId, tab }),
      navigate: (section) => this.navigate(section),
      openChannel,
      openLogistics: (tab, operationId) =>
        this.open("logistics", { tab, operationId }),
      openMission: (missionId) => this.open("missions", { missionId }),
      openTactical: (boardId) => this.open("tactical", { boardId }),
      openKnowledge: (docId) =>
        this.open("knowledge", { docId, linkKind: "", linkId: "" }),
      openTraining: (trackId) => this.open("training", { trackId }),
    };
  }
}
