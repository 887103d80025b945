import { MINUS_SIGN } from "./format";

const LEADING_MINUS = new RegExp(`^${MINUS_SIGN}`);

// What a field that takes a count reads as: digits, with a minus sign before them for a
// negative number (any of the signs parseDecimal reads); blanks around them aside.
// "7,5", "1e3", "12abc" and "abc" are none.
export function readWholeNumber(text: string | number | null | undefined): number | null {
  const trimmed = String(text ?? "")
    .trim()
    .replace(LEADING_MINUS, "-");
  if (!/^-?\d+$/.test(trimmed)) return null;
  const number = Number(trimmed);
  return Number.isSafeInteger(number) ? number : null;
}

export function readsAsWholeNumber(text: string | number | null | undefined): boolean {
  return readWholeNumber(text) !== null;
}

// The whole number a field holds when it lies from `min` to `max`; null otherwise.
export function wholeNumberIn(
  text: string | number | null | undefined,
  min: number,
  max: number,
): number | null {
  const number = readWholeNumber(text);
  return number !== null && number >= min && number <= max ? number : null;
}

// What a whole-number field takes: from `min` to `max` (none: any count from `min` on),
// and whether it may be left empty, for a default or for none.
export interface WholeNumberRange {
  min: number;
  max?: number;
  blank?: boolean;
}

// A count of days: 0 or more.
export const DAYS: WholeNumberRange = { min: 0 };
export const DAYS_OR_BLANK: WholeNumberRange = { min: 0, blank: true };

// Whether the field's text is one the form may save as it stands.
export function wholeNumberReads(
  text: string | number | null | undefined,
  range: WholeNumberRange,
) {
  if (String(text ?? "").trim() === "") return range.blank === true;
  return wholeNumberIn(text, range.min, range.max ?? Number.MAX_SAFE_INTEGER) !== null;
}
