// Calendar dates written and read in a business's date pattern ("DD.MM.YYYY", "MMM D, YYYY"),
// with the month names its documents use, so a date field reads as the PDF does.

const MONTHS: Record<string, string[]> = Object.fromEntries(
  Object.entries({
    en: "January February March April May June July August September October November December",
    es: "enero febrero marzo abril mayo junio julio agosto septiembre octubre noviembre diciembre",
    pt: "janeiro fevereiro março abril maio junho julho agosto setembro outubro novembro dezembro",
    fr: "janvier février mars avril mai juin juillet août septembre octobre novembre décembre",
    de: "Januar Februar März April Mai Juni Juli August September Oktober November Dezember",
  }).map(([lang, names]) => [lang, names.split(" ")]),
);

function monthName(lang: string, month: number): string {
  return (MONTHS[lang] ?? MONTHS.en)[month - 1];
}

// As the documents cut them: four letters or fewer whole, else three and a full stop
// (none in English and German); German March is "Mär".
function shortMonthName(lang: string, month: number): string {
  if (lang === "de" && month === 3) return "Mär";
  const full = [...monthName(lang, month)];
  if (full.length <= 4) return full.join("");
  return full.slice(0, 3).join("") + (lang === "en" || lang === "de" || !MONTHS[lang] ? "" : ".");
}

// The pattern as runs of one repeated character: "DD.MM.YYYY" is DD, ., MM, ., YYYY.
function runs(pattern: string): string[] {
  return pattern.match(/(.)\1*/gsu) ?? [];
}

function isoParts(iso: string): [number, number, number] | null {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(iso.slice(0, 10));
  if (!match) return null;
  const [year, month, day] = match.slice(1).map(Number);
  return validDate(year, month, day) ? [year, month, day] : null;
}

function validDate(year: number, month: number, day: number): boolean {
  if (year < 1 || month < 1 || month > 12 || day < 1) return false;
  const date = new Date(Date.UTC(2000, 0, 1));
  date.setUTCFullYear(year, month, 0);
  return day <= date.getUTCDate();
}

const pad = (value: number, width: number) => String(value).padStart(width, "0");

// A `YYYY-MM-DD` text in the pattern; text that is no such date comes back unchanged.
export function formatDatePattern(iso: string, pattern: string, lang: string): string {
  const parts = isoParts(iso);
  if (!parts) return iso;
  const [year, month, day] = parts;
  if ((lang === "es" || lang === "pt") && pattern === "D MMMM YYYY")
    return `${day} de ${monthName(lang, month)} de ${year}`;
  return runs(pattern)
    .map((run) => {
      const size = run.length;
      if (run[0] === "D") return size === 1 ? String(day) : pad(day, 2);
      if (run[0] === "M") {
        if (size === 1) return String(month);
        if (size === 2) return pad(month, 2);
        return size === 3 ? shortMonthName(lang, month) : monthName(lang, month);
      }
      if (run[0] === "Y") return size < 4 ? pad(year % 100, 2) : pad(year, 4);
      return run;
    })
    .join("");
}

const fold = (text: string) =>
  text
    .normalize("NFD")
    .replace(/[\u0300-\u036f.]/g, "")
    .toLowerCase();

// A month typed by name: the full or short name in the language or in English, any case,
// with or without accents and the full stop, or any unambiguous beginning of three letters.
function monthFromName(word: string, lang: string): number | null {
  const typed = fold(word);
  if (typed.length < 3) return null;
  for (const source of [lang, "en"]) {
    const names = Array.from({ length: 12 }, (_, index) => fold(monthName(source, index + 1)));
    const exact = names.findIndex(
      (name, index) => name === typed || fold(shortMonthName(source, index + 1)) === typed,
    );
    if (exact >= 0) return exact + 1;
    const starting = names.flatMap((name, index) => (name.startsWith(typed) ? [index + 1] : []));
    if (starting.length === 1) return starting[0];
  }
  return null;
}

export type ReadDate = string | null;

/**
 * Reads a typed date in the pattern's order of day, month and year; any separators will do,
 * and a year left out is this year's. ISO text (2026-11-06) is always read as such. Empty
 * text gives "", text that is no date gives null.
 */
export function parseDatePattern(
  text: string,
  pattern: string,
  lang: string,
  thisYear = new Date().getFullYear(),
): ReadDate {
  const typed = text.trim();
  if (typed === "") return "";
  const iso = /^(\d{4})-(\d{1,2})-(\d{1,2})$/.exec(typed);
  if (iso) {
    const [year, month, day] = iso.slice(1).map(Number);
    return validDate(year, month, day) ? `${pad(year, 4)}-${pad(month, 2)}-${pad(day, 2)}` : null;
  }
  const order = runs(pattern)
    .map((run) => run[0])
    .filter((letter) => letter === "D" || letter === "M" || letter === "Y");
  // Spanish and Portuguese long dates put "de" between the parts.
  const pieces = (typed.match(/\p{L}+\.?|\d+/gu) ?? []).filter((piece) => fold(piece) !== "de");
  if (order.length !== 3 || pieces.length < 2 || pieces.length > 3) return null;
  let fields = order;
  if (pieces.length === 2) {
    if (order[2] !== "Y" && order[0] !== "Y") return null;
    fields = order.filter((letter) => letter !== "Y");
  }
  let day = 0;
  let month = 0;
  let year = thisYear;
  for (const [index, letter] of fields.entries()) {
    const piece = pieces[index];
    const number = /^\d+$/.test(piece) ? Number(piece) : null;
    if (letter === "D") {
      if (number === null || piece.length > 2) return null;
      day = number;
    } else if (letter === "M") {
      const named = number === null ? monthFromName(piece, lang) : null;
      if (number !== null && piece.length > 2) return null;
      month = number ?? named ?? 0;
    } else {
      if (number === null || (piece.length !== 2 && piece.length !== 4)) return null;
      year = piece.length === 2 ? 2000 + number : number;
    }
  }
  return validDate(year, month, day) ? `${pad(year, 4)}-${pad(month, 2)}-${pad(day, 2)}` : null;
}

// The letters of a pattern as the language writes them, shown in an empty field.
const PLACEHOLDER_LETTERS: Record<string, Record<string, string>> = {
  en: { D: "D", M: "M", Y: "Y" },
  es: { D: "D", M: "M", Y: "A" },
  pt: { D: "D", M: "M", Y: "A" },
  fr: { D: "J", M: "M", Y: "A" },
  de: { D: "T", M: "M", Y: "J" },
};

export function datePatternPlaceholder(pattern: string, lang: string): string {
  const letters = PLACEHOLDER_LETTERS[lang] ?? PLACEHOLDER_LETTERS.en;
  return pattern.replace(/[DMY]/g, (letter) => letters[letter]);
}
