// Country and currency names in the interface language, from the platform's locale data;
// the reference data's English name stands in where the platform has none.

const cache = new Map<string, Intl.DisplayNames | null>();

function displayNames(language: string, type: "region" | "currency"): Intl.DisplayNames | null {
  const key = `${language}|${type}`;
  if (!cache.has(key)) {
    try {
      cache.set(key, new Intl.DisplayNames([language, "en"], { type, fallback: "none" }));
    } catch {
      cache.set(key, null);
    }
  }
  return cache.get(key) ?? null;
}

function nameOf(language: string, type: "region" | "currency", code: string, fallback: string) {
  try {
    return displayNames(language, type)?.of(code) ?? fallback;
  } catch {
    // A code the platform refuses outright, such as one of the wrong length.
    return fallback;
  }
}

export function countryName(language: string, code: string, fallback: string): string {
  return nameOf(language, "region", code, fallback);
}

export function currencyName(language: string, code: string, fallback: string): string {
  return nameOf(language, "currency", code, fallback);
}
