export interface TableEntry {
  name: string;
  async: boolean;
  args: string[];
}
export interface ArgType {
  key: string;
  type: string;
  optional: boolean;
}
export interface TypedEntry extends TableEntry {
  argTypes: ArgType[];
  result: string;
}
export function parseCommandTable(source: string): TableEntry[];
export function programEntries(table: string, headers: string[]): TypedEntry[];
export function renderTs(entries: TypedEntry[]): string;
export function renderJson(entries: TableEntry[]): string;
