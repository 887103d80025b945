// Calendar dates as the back end writes them, YYYY-MM-DD, from local calendar fields.

function isoDate(date: Date): string {
  const year = String(date.getFullYear()).padStart(4, "0");
  const month = String(date.getMonth() + 1).padStart(2, "0");
  const day = String(date.getDate()).padStart(2, "0");
  return `${year}-${month}-${day}`;
}

export function todayIso(): string {
  return isoDate(new Date());
}

export function addDays(text: string, days: number): string {
  const [year, month, day] = text.slice(0, 10).split("-").map(Number);
  // Noon, so that no daylight-saving change moves the day; setFullYear keeps years below 100.
  const date = new Date(2000, 0, 1, 12);
  date.setFullYear(year, month - 1, day + days);
  return isoDate(date);
}

export function monthRange(offset = 0): [string, string] {
  const now = new Date();
  const first = new Date(now.getFullYear(), now.getMonth() + offset, 1);
  const last = new Date(now.getFullYear(), now.getMonth() + offset + 1, 0);
  return [isoDate(first), isoDate(last)];
}

export function yearRange(offset = 0): [string, string] {
  const year = String(new Date().getFullYear() + offset).padStart(4, "0");
  return [`${year}-01-01`, `${year}-12-31`];
}
