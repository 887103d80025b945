// What a field that takes a count reads as: digits, with a minus sign before them for a
// negative number; blanks around them aside. "1.5", "1e3" and "abc" are none.
export function readsAsWholeNumber(text: string | number | null | undefined): boolean {
  return /^-?\d+$/.test(String(text ?? "").trim());
}

// The whole number a field holds when it lies from `min` to `max`; null otherwise.
export function wholeNumberIn(
  text: string | number | null | undefined,
  min: number,
  max: number,
): number | null {
  if (!readsAsWholeNumber(text)) return null;
  const number = Number(String(text).trim());
  return number >= min && number <= max ? number : null;
}
