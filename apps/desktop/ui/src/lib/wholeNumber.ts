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

// What a whole-number field takes: from `min` to `max`, and whether it may be left empty,
// for a default or for none.
export interface WholeNumberRange {
  min: number;
  max: number;
  blank?: boolean;
}

// The ranges of the forms' counts, as the back end bounds them (tv_core::counts). Days of
// payment terms, a quote's validity and a recurring invoice's payment due: ten years is
// plenty, where 2^31 days made the due date the issue date.
export const DAYS: WholeNumberRange = { min: 0, max: 3650 };
export const DAYS_OR_BLANK: WholeNumberRange = { ...DAYS, blank: true };
// A recurring invoice's "Repeat every", and how many backups are kept.
export const UP_TO_365: WholeNumberRange = { min: 1, max: 365 };
// A recurring invoice's "Stop after".
export const UP_TO_9999: WholeNumberRange = { min: 1, max: 9999 };

// Whether the field's text is one the form may save as it stands.
export function wholeNumberReads(
  text: string | number | null | undefined,
  range: WholeNumberRange,
) {
  if (String(text ?? "").trim() === "") return range.blank === true;
  return wholeNumberIn(text, range.min, range.max) !== null;
}
