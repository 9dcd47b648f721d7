export interface Schema {
  commands: {
    name: string;
    async: boolean;
    args: unknown[];
    result: unknown;
  }[];
  services: { service: string; commands: Schema["commands"] }[];
  types: Record<string, unknown>;
}
export function tsType(shape: unknown, ref?: (name: string) => string): string;
export function readSchema(text: string): Schema;
export function renderTs(schema: Schema): string;
export function renderRecords(schema: Schema): string;
