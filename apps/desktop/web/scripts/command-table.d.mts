export interface TableEntry {
  name: string;
  async: boolean;
  args: string[];
}
export function parseCommandTable(source: string): TableEntry[];
export function renderTs(entries: TableEntry[]): string;
export function renderJson(entries: TableEntry[]): string;
