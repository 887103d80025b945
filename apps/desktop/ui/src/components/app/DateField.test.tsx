import { fireEvent, screen, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { installBridge } from "../../test/fakeBridge";
import { boot, business, REF } from "../../test/fixtures";
import { renderInApp } from "../../test/render";
import { resetScreen } from "../../test/screen";
import { DateField } from "./DateField";
import { Field } from "../Field";

afterEach(resetScreen);

// Each language's usual business: its locale, its date format, and 6 November 2026 typed
// and shown in it.
const CASES = [
  { lang: "en", locale: "en-US", format: "MMM D, YYYY", shown: "Nov 6, 2026", typed: "11/6/2026" },
  { lang: "es", locale: "es-ES", format: "D MMM YYYY", shown: "6 nov. 2026", typed: "6/11/2026" },
  { lang: "pt", locale: "pt-BR", format: "DD/MM/YYYY", shown: "06/11/2026", typed: "6/11/2026" },
  {
    lang: "fr",
    locale: "fr-FR",
    format: "D MMMM YYYY",
    shown: "6 novembre 2026",
    typed: "6/11/26",
  },
  { lang: "de", locale: "de-DE", format: "DD.MM.YYYY", shown: "06.11.2026", typed: "6.11.2026" },
];

// The field as a screen holds it, with what the caller was given.
function Holder({ initial, onChange }: { initial: string; onChange: (value: string) => void }) {
  const [value, setValue] = useState(initial);
  return (
    <Field label="Due date">
      <DateField
        value={value}
        onChange={(next) => {
          setValue(next);
          onChange(next);
        }}
      />
    </Field>
  );
}

async function open(testCase: (typeof CASES)[number], initial: string) {
  const changed = vi.fn();
  const businesses = [
    business(1, "Acme", { locale: testCase.locale, date_format: testCase.format }),
  ];
  installBridge({
    bootstrap: () => boot(businesses, { active_business_id: 1, ui_language: testCase.lang }),
    reference_data: () => REF,
  });
  renderInApp(<Holder initial={initial} onChange={changed} />);
  const input = await screen.findByLabelText<HTMLInputElement>("Due date");
  return { input, changed };
}

describe.each(CASES)("a date field of a $locale business in $lang", (testCase) => {
  it("shows the date in the business's format and reads it typed that way", async () => {
    const { input, changed } = await open(testCase, "2026-11-06");
    expect(input.value).toBe(testCase.shown);
    fireEvent.change(input, { target: { value: "" } });
    expect(changed).toHaveBeenLastCalledWith("");
    fireEvent.change(input, { target: { value: testCase.typed } });
    expect(changed).toHaveBeenLastCalledWith("2026-11-06");
    fireEvent.blur(input);
    expect(input.value).toBe(testCase.shown);
  });

  it("shows the format, not a date, when empty", async () => {
    const { input } = await open(testCase, "");
    expect(input.value).toBe("");
    expect(input.placeholder).toMatch(/^[^0-9]+$/);
  });

  it("keeps its date through unreadable text, and shows it again when left", async () => {
    const { input, changed } = await open(testCase, "2026-11-06");
    fireEvent.change(input, { target: { value: "31.02.2026" } });
    fireEvent.change(input, { target: { value: "soon" } });
    expect(changed).not.toHaveBeenCalled();
    fireEvent.blur(input);
    expect(input.value).toBe(testCase.shown);
  });

  it("offers a calendar in the interface language that sets the date", async () => {
    const { input, changed } = await open(testCase, "2026-11-06");
    const month = new Intl.DateTimeFormat(testCase.lang, { month: "long" })
      .format(new Date(2026, 10, 6))
      .toLowerCase();
    fireEvent.click(screen.getByRole("button", { name: /./ }));
    const grid = await screen.findByRole("grid");
    expect(grid.getAttribute("aria-label")?.toLowerCase()).toContain(month);
    const days = within(grid).getAllByRole("button");
    fireEvent.click(days.find((day) => day.textContent === "20")!);
    expect(changed).toHaveBeenLastCalledWith("2026-11-20");
    expect(input.value).toBe(testCase.shown.replace(/0?6/, "20"));
  });
});

// The weeks follow the business's locale, not the interface language: an en-GB business
// once had Sunday first because its interface was English.
describe.each([
  { lang: "en", locale: "en-GB", first: "Monday" },
  { lang: "en", locale: "en-US", first: "Sunday" },
  { lang: "de", locale: "pt-BR", first: "Sonntag" },
  { lang: "pt", locale: "de-DE", first: "segunda-feira" },
])("the calendar of a $locale business in $lang", ({ lang, locale, first }) => {
  it(`starts its weeks on ${first}`, async () => {
    await open({ ...CASES[0], lang, locale }, "2026-11-06");
    fireEvent.click(screen.getByRole("button", { name: /./ }));
    const grid = await screen.findByRole("grid");
    // The weekday heads are hidden from the accessibility tree: read them as drawn.
    const head = grid.querySelector(".rdp-weekday");
    expect(head?.getAttribute("aria-label")?.toLowerCase()).toBe(first.toLowerCase());
  });
});

describe("a date field of a business without a format of its own", () => {
  it("takes its locale's format", async () => {
    const { input } = await open({ ...CASES[4], format: "" }, "2026-11-06");
    expect(input.value).toBe("06.11.2026");
  });
});
