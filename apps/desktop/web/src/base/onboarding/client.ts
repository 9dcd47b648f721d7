/**
 * The setup state for one connection: loaded whole (one load at a time, one
 * more when asked during a load), replaced by every step mark's answer.
 */
import { defineArea } from "../server/area";
import {
  DomainClient,
  type EventHandlers,
  type RequestHooks,
} from "../server/domain";
import {
  type ArchetypePreview,
  type OnboardingState,
  emptyOnboarding,
  onboardingFrom,
  previewFrom,
} from "./model";

export class OnboardingClient extends DomainClient<OnboardingState> {
  protected override readonly again = true;
  protected override readonly loadsAtOpen = true;

  constructor(hooks: RequestHooks) {
    super(hooks, emptyOnboarding);
  }

  readonly events: EventHandlers = {
    // The schedule feeds some setup steps.
    scheduleEvent: () => {
      if (this.loaded) void this.load();
    },
    onboardingChanged: () => void this.load(),
  };

  get state(): OnboardingState {
    return this.data;
  }

  protected fetch() {
    return this.hooks.request("onboarding.state", null);
  }

  protected accept(answer: unknown): OnboardingState | null {
    return onboardingFrom(answer);
  }

  private async mark(
    method: string,
    step: string,
    status: string,
    note: string,
  ) {
    const answer = await this.call(method, { step, status, note });
    const next = onboardingFrom(answer);
    if (next) {
      this.data = next;
      this.loaded = true;
      this.hooks.emit();
    }
    return next;
  }

  markOrgStep(step: string, status: string, note = "") {
    return this.mark("onboarding.org.step", step, status, note);
  }

  markMemberStep(step: string, status: string, note = "") {
    return this.mark("onboarding.member.step", step, status, note);
  }

  async preview(archetype: string): Promise<ArchetypePreview | null> {
    return previewFrom(
      await this.call("onboarding.org.preview", { archetype }),
    );
  }

  async apply(archetype: string): Promise<unknown> {
    const answer = await this.call("onboarding.org.apply", { archetype });
    await this.load();
    return answer;
  }
}

export const onboardingArea = defineArea({
  name: "onboarding",
  create: (c) => c.add(new OnboardingClient(c.hooks)),
});
