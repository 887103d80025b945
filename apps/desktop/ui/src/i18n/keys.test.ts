import { describe, expect, it } from "vitest";
import { dictionaryTexts } from "./dictionary";
import { en } from "./en";

// Every source of the page except the tests, which may probe keys that do not exist.
const SOURCES = import.meta.glob<string>(["../**/*.{ts,tsx}", "!../**/*.test.{ts,tsx}"], {
  query: "?raw",
  import: "default",
  eager: true,
});

const ENGLISH = dictionaryTexts(en);
// A count text is looked up by its bare key and stored as `key_one` and `key_other`.
for (const [key, text] of [...ENGLISH])
  if (key.endsWith("_other") && ENGLISH.has(key.replace(/_other$/, "_one")))
    ENGLISH.set(key.slice(0, -"_other".length), text);
const GROUPS = new Set(Object.keys(en));

// A double-quoted literal, as the page writes its keys and English texts.
const STRING = String.raw`"((?:[^"\\\n]|\\.)*)"`;

function found(pattern: RegExp): [file: string, match: RegExpMatchArray][] {
  return Object.entries(SOURCES).flatMap(([file, text]) =>
    [...text.matchAll(pattern)].map((match): [string, RegExpMatchArray] => [file, match]),
  );
}

describe("the keys the page looks up", () => {
  it("exist in the English dictionary, whether passed to t() or kept in a table", () => {
    const called = found(new RegExp(String.raw`\bt\(\s*` + STRING, "g")).map(
      ([file, match]) => `${file}: ${match[1]}`,
    );
    // A literal that starts with a group's name and a dot is a key, wherever it stands.
    const written = found(new RegExp(STRING, "g"))
      .filter(([, match]) => /^[a-z]+(\.[a-z0-9_]+)+$/.test(match[1]))
      .filter(([, match]) => GROUPS.has(match[1].split(".")[0]))
      .map(([file, match]) => `${file}: ${match[1]}`);
    expect(called.length).toBeGreaterThan(50);
    const missing = [...new Set([...called, ...written])].filter(
      (entry) => !ENGLISH.has(entry.slice(entry.indexOf(": ") + 2)),
    );
    expect(missing).toEqual([]);
  });

  it("come with their English text as the default", () => {
    const pairs = found(new RegExp(STRING + String.raw`\s*,\s*` + STRING, "g")).filter(
      ([, match]) => ENGLISH.has(match[1]),
    );
    expect(pairs.length).toBeGreaterThan(50);
    const differing = pairs
      .map(([file, match]) => ({ file, key: match[1], given: JSON.parse(`"${match[2]}"`) }))
      .filter((pair) => pair.given !== ENGLISH.get(pair.key));
    expect(differing).toEqual([]);
  });

  it("built from a code start with a group's name", () => {
    const prefixes = found(/\bt\(\s*`([^`$]*)\$\{/g).map(([, match]) => match[1]);
    expect(prefixes.length).toBeGreaterThan(0);
    for (const prefix of prefixes)
      expect(
        [...ENGLISH.keys()].some((key) => key.startsWith(prefix)),
        prefix,
      ).toBe(true);
  });
});
