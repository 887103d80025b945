import { act, cleanup, render, renderHook, screen, within } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it, vi } from "vitest";
import type { DocumentTotals } from "../../../core/replyShapes";
import "../../../i18n";
import { registerCurrencyExponents } from "../../../lib/format";
import { installBridge, removeBridge } from "../../../test/fakeBridge";
import { REF } from "../../../test/fixtures";
import { lineAmounts } from "./LineRows";
import { newLine, type DocumentForm, type EditorLine } from "./lines";
import { TotalsPanel, taxRowLabel } from "./TotalsPanel";
import { useLiveTotals, type LiveTotals } from "./useLiveTotals";

const MINUS = "\u2212";

beforeAll(() => registerCurrencyExponents(REF.currencies));
afterEach(() => {
  cleanup();
  removeBridge();
  vi.useRealTimers();
});

const FORM: DocumentForm = {
  kind: "",
  customer_id: null,
  number: "",
  issue_date: "",
  due_date: "",
  valid_until: "",
  reference: "",
  currency: "USD",
  language: "en",
  price_mode: "exclusive",
  tax_exempt: false,
  reverse_charge: false,
  discount: null,
  notes: "",
  terms: "",
  footer: "",
  theme: "",
  credit_for_id: null,
};

function reply(total: number, extra: Partial<DocumentTotals> = {}): DocumentTotals {
  return {
    currency: "USD",
    exponent: 2,
    tax_inclusive: false,
    lines: [],
    subtotal: total,
    line_discount_total: 0,
    discount: 0,
    taxable_total: total,
    tax_total: 0,
    total,
    tax_breakdown: [],
    ...extra,
  };
}

type Props = { form: DocumentForm; lines: EditorLine[] };

describe("useLiveTotals", () => {
  it("asks once, 120 ms after the last change that can move a figure", async () => {
    vi.useFakeTimers();
    const bridge = installBridge({ calc_document: () => reply(1000) });
    const first = { ...newLine(), name: "Work" };
    const { result, rerender } = renderHook(
      (props: Props) => useLiveTotals(1, props.form, props.lines),
      {
        initialProps: { form: FORM, lines: [first] },
      },
    );
    // Typing a price, a keystroke every 50 ms.
    for (const price of ["1", "10", "10.5"]) {
      await act(() => vi.advanceTimersByTimeAsync(50));
      rerender({ form: FORM, lines: [{ ...first, unit_price: price }] });
    }
    await act(() => vi.advanceTimersByTimeAsync(119));
    expect(bridge.callsOf("calc_document")).toHaveLength(0);
    await act(() => vi.advanceTimersByTimeAsync(1));
    expect(bridge.callsOf("calc_document")).toHaveLength(1);
    const [call] = bridge.callsOf("calc_document");
    // An empty kind and issue date are sent as something the back end reads.
    expect(call).toMatchObject({
      business_id: 1,
      input: { kind: "invoice", issue_date: "2000-01-01" },
    });
    expect((call.input as { lines: { unit_price: string }[] }).lines[0].unit_price).toBe("10.5");
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(result.current.totals?.total).toBe(1000);
    expect(result.current.totals?.lineKeys).toEqual([first.key]);

    // Notes, dates, descriptions and units move no figure.
    rerender({
      form: { ...FORM, notes: "Thanks", issue_date: "2026-01-01", number: "X" },
      lines: [{ ...first, unit_price: "10.5", description: "More", unit: "h" }],
    });
    await act(() => vi.advanceTimersByTimeAsync(500));
    expect(bridge.callsOf("calc_document")).toHaveLength(1);
  });

  it("keeps the newest request's reply when an older one comes later, and says why one failed", async () => {
    vi.useFakeTimers();
    const pending: ((value: DocumentTotals) => void)[] = [];
    let fail = false;
    installBridge({
      calc_document: () => {
        if (fail) throw "Invalid decimal: x";
        return new Promise<DocumentTotals>((resolve) => pending.push(resolve));
      },
    });
    const lines = [{ ...newLine(), name: "Work" }];
    const { result, rerender } = renderHook(
      (props: Props) => useLiveTotals(1, props.form, props.lines),
      {
        initialProps: { form: FORM, lines },
      },
    );
    await act(() => vi.advanceTimersByTimeAsync(120));
    rerender({ form: { ...FORM, currency: "EUR" }, lines });
    await act(() => vi.advanceTimersByTimeAsync(120));
    expect(pending).toHaveLength(2);
    await act(async () => pending[1](reply(2000)));
    await act(async () => pending[0](reply(1000)));
    expect(result.current.totals?.total).toBe(2000);

    // A failure takes the place of figures that no longer hold, until a reply comes.
    fail = true;
    rerender({ form: { ...FORM, currency: "GBP" }, lines });
    await act(() => vi.advanceTimersByTimeAsync(120));
    expect(result.current).toEqual({ totals: null, error: "Invalid decimal: x" });
    fail = false;
    rerender({ form: { ...FORM, currency: "JPY" }, lines });
    await act(() => vi.advanceTimersByTimeAsync(120));
    await act(async () => pending[2](reply(3000)));
    expect(result.current.totals?.total).toBe(3000);
    expect(result.current.error).toBeNull();
  });
});

describe("the Amount column", () => {
  it("pairs each amount with the line its request carried", () => {
    const [a, blank, b] = [{ ...newLine(), name: "A" }, newLine(), { ...newLine(), name: "B" }];
    const totals: LiveTotals = {
      ...reply(300, {
        lines: [
          {
            gross: 100,
            line_discount: 0,
            amount: 100,
            doc_discount: 0,
            taxable: 100,
            taxes: [],
            tax_total: 0,
            total: 100,
          },
          {
            gross: 200,
            line_discount: 0,
            amount: 200,
            doc_discount: 0,
            taxable: 200,
            taxes: [],
            tax_total: 0,
            total: 200,
          },
        ],
      }),
      lineKeys: [a.key, b.key],
    };
    expect([...lineAmounts([a, blank, b], totals)]).toEqual([
      [a.key, 100],
      [b.key, 200],
    ]);
    // Moved: each keeps its own amount. Removed: no neighbour takes it.
    expect(lineAmounts([b, a], totals).get(b.key)).toBe(200);
    expect([...lineAmounts([b], totals).keys()]).toEqual([b.key]);
    // A line emptied since the request shows none; a new one has none until asked.
    const emptied = { ...a, name: "" };
    const added = { ...newLine(), name: "C" };
    expect([...lineAmounts([emptied, b, added], totals).keys()]).toEqual([b.key]);
    expect(lineAmounts([a], null).size).toBe(0);
  });
});

describe("the totals panel", () => {
  it.each([
    [{ name: "VAT", rate: "20.000" }, "VAT (20%)"],
    [{ name: "VAT 20%", rate: "20" }, "VAT 20%"],
    [{ name: "GST", rate: "12.50" }, "GST (12.5%)"],
    [{ name: "IRPF", rate: "-15" }, "IRPF (\u221215%)"],
  ])("labels the tax %j %s", (entry, label) => {
    expect(taxRowLabel(entry)).toBe(label);
  });

  const breakdown = [
    { tax_id: 1, name: "VAT", rate: "20.000", compound: false, base: 10000, amount: 1800 },
    { tax_id: 2, name: "Levy 2%", rate: "2", compound: true, base: 11800, amount: 236 },
  ];
  const rows = () =>
    within(screen.getByTestId("totals-panel"))
      .getAllByText(/./, { selector: "div > span" })
      .map((span) => span.textContent);

  it.each([
    [
      "exclusive prices",
      false,
      ["Subtotal", "$100.00", "VAT (20%)", "$18.00", "Levy 2%", "$2.36", "Total", "$110.36"],
    ],
    [
      "inclusive prices",
      true,
      [
        "Subtotal",
        "$100.00",
        "Total",
        "$110.36",
        "Includes VAT (20%)",
        "$18.00",
        "Includes Levy 2%",
        "$2.36",
      ],
    ],
  ])("shows the reply unchanged for %s", (_, inclusive, expected) => {
    const totals = {
      ...reply(11036, {
        subtotal: 10000,
        discount: 1000,
        tax_inclusive: inclusive,
        tax_breakdown: breakdown,
      }),
      lineKeys: [],
    };
    render(<TotalsPanel totals={totals} form={FORM} onChange={() => {}} taxes={[]} />);
    expect(rows()).toEqual(expected);
    expect(screen.getByRole("button", { name: "+ Add discount" })).toBeTruthy();
    expect(screen.getByText("Tip: add your tax rates in Settings → Taxes.")).toBeTruthy();
  });

  it("shows the document discount after a minus sign, and clearing it removes it", () => {
    const totals = { ...reply(9000, { subtotal: 10000, discount: 1000 }), lineKeys: [] };
    const changes: unknown[] = [];
    const form = { ...FORM, discount: { kind: "percent" as const, value: "10" } };
    render(
      <TotalsPanel
        totals={totals}
        form={form}
        onChange={(patch) => changes.push(patch.discount)}
        taxes={[{ id: 1, name: "VAT", rate: "20", is_default: 1 }]}
      />,
    );
    expect(screen.getByText(`${MINUS}$10.00`)).toBeTruthy();
    expect(screen.queryByText(/Tip:/)).toBeNull();
    const field = screen.getByRole("textbox", { name: "Discount" });
    act(() => {
      field.focus();
    });
    fireInput(field, "");
    fireInput(field, "5");
    expect(changes).toEqual([null, { kind: "percent", value: "5" }]);
  });

  it("shows a failure in place of the figures, keeping the discount to correct", () => {
    const form = { ...FORM, discount: { kind: "amount" as const, value: "1e20" } };
    render(
      <TotalsPanel
        totals={null}
        error="Amount is too large"
        form={form}
        onChange={() => {}}
        taxes={[]}
      />,
    );
    expect(screen.getByRole("alert").textContent).toBe("Amount is too large");
    expect(screen.getByRole("textbox", { name: "Discount" })).toBeTruthy();
    expect(screen.queryByText("Subtotal")).toBeNull();
    expect(screen.queryByText("Total")).toBeNull();
  });

  it("writes a negative subtotal and its discount with one sign, never two", () => {
    const totals = {
      ...reply(-9000, { subtotal: -10000, discount: -1000 }),
      lineKeys: [],
    };
    const form = { ...FORM, discount: { kind: "percent" as const, value: "10" } };
    const { container } = render(
      <TotalsPanel totals={totals} form={form} onChange={() => {}} taxes={[]} />,
    );
    expect(screen.getByText(`${MINUS}$100.00`)).toBeTruthy();
    expect(screen.getByText("$10.00")).toBeTruthy();
    expect(screen.getByText(`${MINUS}$90.00`)).toBeTruthy();
    expect(container.textContent).not.toMatch(/[-\u2212]{2}|-\$/);
  });

  it("shows nothing before the first reply", () => {
    const { container } = render(
      <TotalsPanel totals={null} form={FORM} onChange={() => {}} taxes={[]} />,
    );
    expect(container.textContent).toBe("");
  });
});

function fireInput(field: HTMLElement, value: string) {
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(field, value);
    field.dispatchEvent(new Event("input", { bubbles: true }));
  });
}
