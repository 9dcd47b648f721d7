/** What every write of the page goes through: one at a time, its failure as a sentence. */
export interface Runner {
  busy: boolean;
  run(call: () => Promise<unknown>, then?: (result: unknown) => void): void;
}
