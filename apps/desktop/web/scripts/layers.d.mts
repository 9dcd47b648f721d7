export function upwardImports(file: string, text: string): [number, string][];
export const root: string;
export function hostReach(file: string, text: string): [number, string][];
export function nativeSelects(file: string, text: string): [number, string][];
export function nativePickers(file: string, text: string): [number, string][];
export function featureImports(file: string, text: string): [number, string][];
