// A group maps keys to texts; `import.field` and `reports.col` nest one level deeper.
export interface Dictionary {
  [group: string]: { [key: string]: string | { [key: string]: string } };
}

// Every text of a dictionary under its dotted key, `group.key` or `group.key.inner`.
export function dictionaryTexts(dictionary: Dictionary): Map<string, string> {
  const texts = new Map<string, string>();
  for (const [group, entries] of Object.entries(dictionary))
    for (const [key, value] of Object.entries(entries)) {
      if (typeof value === "string") texts.set(`${group}.${key}`, value);
      else
        for (const [inner, text] of Object.entries(value))
          texts.set(`${group}.${key}.${inner}`, text);
    }
  return texts;
}
