import { cleanup, fireEvent, render, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { WholeNumberField } from "../components/WholeNumberField";
import { DAYS, DAYS_OR_BLANK, wholeNumberReads, type WholeNumberRange } from "../lib/wholeNumber";
import { business } from "../test/fixtures";
import { BLANK_CUSTOMER, customerInput } from "./customers/customer";
import {
  buildProfileInput,
  newProfileState,
  PAYMENT_DUE,
  REPEAT_EVERY,
  scheduleReads,
  STOP_AFTER,
} from "./recurring/recurring";
import { KEEP_LAST, keepInput } from "./settings/BackupsTab";
import { businessInput } from "./settings/businessInput";

afterEach(cleanup);

// Each whole-number field of the forms: its range, the form's own test of whether Save may
// run, and what Save then sends for the text.
interface CountField {
  range: WholeNumberRange;
  reads: (text: string) => boolean;
  sends: (text: string) => unknown;
}

const schedule = (member: "interval" | "max_count" | "due_days", range: WholeNumberRange) => {
  const state = (text: string) => {
    const state = newProfileState(business(1, "Acme"), []);
    state.schedule[member] = text;
    return state;
  };
  return {
    range,
    reads: (text: string) => scheduleReads(state(text).schedule),
    sends: (text: string) => buildProfileInput(state(text))[member],
  };
};

const FIELDS: Record<string, CountField> = {
  "Payment terms (numbering)": {
    range: DAYS,
    reads: (text) => wholeNumberReads(text, DAYS),
    sends: (text) =>
      businessInput(business(1, "Acme"), { payment_terms_days: text }).payment_terms_days,
  },
  "Quotes valid for": {
    range: DAYS,
    reads: (text) => wholeNumberReads(text, DAYS),
    sends: (text) =>
      businessInput(business(1, "Acme"), { quote_validity_days: text }).quote_validity_days,
  },
  "Payment terms (customer)": {
    range: DAYS_OR_BLANK,
    reads: (text) => wholeNumberReads(text, DAYS_OR_BLANK),
    sends: (text) =>
      customerInput({ ...BLANK_CUSTOMER, payment_terms_days: text === "" ? null : text }, false)
        .payment_terms_days,
  },
  "Keep last": {
    range: KEEP_LAST,
    reads: (text) => wholeNumberReads(text, KEEP_LAST),
    sends: keepInput,
  },
  "Repeat every": schedule("interval", REPEAT_EVERY),
  "Stop after": schedule("max_count", STOP_AFTER),
  "Payment due": schedule("due_days", PAYMENT_DUE),
};

const REFUSED = Symbol("refused");
const DAYS_SENTENCE = "Enter a whole number from 0 to 3650";

// Typed text; then per field what Save sends, or REFUSED: the field in red with its
// sentence, Save disabled, nothing sent.
const R = REFUSED;
// prettier-ignore
const CASES: [text: string, sent: Record<keyof typeof FIELDS, unknown>][] = [
  ...(["abc", "7,5", "12abc", "1/2", "1e2", "\u221220", "-1"].map((text) => [text, {
    "Payment terms (numbering)": R, "Quotes valid for": R, "Payment terms (customer)": R,
    "Keep last": R, "Repeat every": R, "Stop after": R, "Payment due": R,
  }]) as [string, Record<string, unknown>][]),
  ["", {
    "Payment terms (numbering)": R, "Quotes valid for": R, "Payment terms (customer)": null,
    "Keep last": R, "Repeat every": 1, "Stop after": null, "Payment due": 0,
  }],
  ["0", {
    "Payment terms (numbering)": 0, "Quotes valid for": 0, "Payment terms (customer)": 0,
    "Keep last": R, "Repeat every": R, "Stop after": R, "Payment due": 0,
  }],
  ["400", {
    "Payment terms (numbering)": 400, "Quotes valid for": 400, "Payment terms (customer)": 400,
    "Keep last": R, "Repeat every": R, "Stop after": 400, "Payment due": 400,
  }],
  // Ten years of days is the bound: 2^31 days made the due date the issue date.
  ["3650", {
    "Payment terms (numbering)": 3650, "Quotes valid for": 3650, "Payment terms (customer)": 3650,
    "Keep last": R, "Repeat every": R, "Stop after": 3650, "Payment due": 3650,
  }],
  ["3651", {
    "Payment terms (numbering)": R, "Quotes valid for": R, "Payment terms (customer)": R,
    "Keep last": R, "Repeat every": R, "Stop after": 3651, "Payment due": R,
  }],
  ["10000", {
    "Payment terms (numbering)": R, "Quotes valid for": R, "Payment terms (customer)": R,
    "Keep last": R, "Repeat every": R, "Stop after": R, "Payment due": R,
  }],
  ["2147483648", {
    "Payment terms (numbering)": R, "Quotes valid for": R, "Payment terms (customer)": R,
    "Keep last": R, "Repeat every": R, "Stop after": R, "Payment due": R,
  }],
  [" 12 ", {
    "Payment terms (numbering)": 12, "Quotes valid for": 12, "Payment terms (customer)": 12,
    "Keep last": 12, "Repeat every": 12, "Stop after": 12, "Payment due": 12,
  }],
];

const SENTENCES: Record<keyof typeof FIELDS, string> = {
  "Payment terms (numbering)": DAYS_SENTENCE,
  "Quotes valid for": DAYS_SENTENCE,
  "Payment terms (customer)": DAYS_SENTENCE,
  "Keep last": "Enter a whole number from 1 to 365",
  "Repeat every": "Enter a whole number from 1 to 365",
  "Stop after": "Enter a whole number from 1 to 9999",
  "Payment due": DAYS_SENTENCE,
};

function Form({ field }: { field: CountField }) {
  const [text, setText] = useState("");
  return (
    <>
      <WholeNumberField label="Count" range={field.range} value={text} onChange={setText} />
      <button type="button" disabled={!field.reads(text)}>
        Save
      </button>
    </>
  );
}

describe("the whole-number fields", () => {
  const rows = CASES.flatMap(([text, sent]) =>
    Object.keys(FIELDS).map((name) => [name, text, sent[name]] as const),
  );

  it.each(rows)("%s given %j sends %s", (name, text, sent) => {
    const field = FIELDS[name];
    render(<Form field={field} />);
    const input = screen.getByRole<HTMLInputElement>("textbox", { name: "Count" });
    fireEvent.change(input, { target: { value: text } });
    // The field shows what was typed, never another number.
    expect(input.value).toBe(text);
    const save = screen.getByRole<HTMLButtonElement>("button", { name: "Save" });
    if (sent === REFUSED) {
      expect(screen.getByText(SENTENCES[name])).toBeTruthy();
      expect(input.getAttribute("aria-invalid")).toBe("true");
      expect(save.disabled).toBe(true);
    } else {
      expect(screen.queryByText(SENTENCES[name])).toBeNull();
      expect(input.getAttribute("aria-invalid")).toBeNull();
      expect(save.disabled).toBe(false);
      expect(field.sends(text)).toBe(sent);
    }
  });
});
