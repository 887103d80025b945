import { beforeAll, describe, expect, it } from "vitest";
import { registerCurrencyExponents } from "../../lib/format";
import { REF } from "../../test/fixtures";
import { canSaveExpense, expenseInput, expenseOpening, fileName, type ExpenseRow } from "./expense";

beforeAll(() => registerCurrencyExponents(REF.currencies));

const BLANK = expenseOpening(null, [], "USD");

describe("the expense input", () => {
  it.each([
    ["1500", "JPY", 1500],
    ["1500", "USD", 150000],
    ["1,500.5", "USD", 150050],
    ["12.345", "KWD", 12345],
  ])("sends %s %s as %i", (amount, currency, minor) => {
    expect(expenseInput({ ...BLANK, amount, currency }).amount).toBe(minor);
  });

  it("sends an empty tax as 0 and the choices as ids or null", () => {
    expect(expenseInput({ ...BLANK, amount: "10" })).toMatchObject({
      tax_amount: 0,
      category_id: null,
      customer_id: null,
    });
    expect(
      expenseInput({
        ...BLANK,
        amount: "10",
        tax_amount: "1.5",
        category_id: "7",
        customer_id: "3",
      }),
    ).toMatchObject({ amount: 1000, tax_amount: 150, category_id: 7, customer_id: 3 });
  });

  it.each([
    ["", false],
    ["0", false],
    ["0.001", false],
    ["abc", false],
    ["0.01", true],
    ["7", true],
  ])("offers Save for the amount %j: %s", (amount, allowed) => {
    expect(canSaveExpense({ ...BLANK, amount })).toBe(allowed);
  });

  it("opens a stored expense with its amounts as decimals of its own currency", () => {
    const row: ExpenseRow = {
      id: 5,
      business_id: 1,
      date: "2025-03-04",
      category_id: 2,
      category_name: "Travel",
      vendor: "Rail",
      description: null,
      amount: 1500,
      tax_amount: 250,
      currency: "JPY",
      payment_method: null,
      reference: "R-1",
      customer_id: null,
      customer_name: null,
      receipt_path: "receipts/1-2.pdf",
      notes: null,
    };
    expect(expenseOpening(row, [], "USD")).toEqual({
      date: "2025-03-04",
      category_id: "2",
      vendor: "Rail",
      description: "",
      amount: "1500",
      tax_amount: "250",
      currency: "JPY",
      payment_method: "",
      reference: "R-1",
      customer_id: "",
      receipt_path: "receipts/1-2.pdf",
      notes: "",
    });
  });

  it.each([
    ["/home/me/scans/taxi.pdf", "taxi.pdf"],
    ["C:\\Users\\me\\bon.jpg", "bon.jpg"],
    ["plain.png", "plain.png"],
  ])("names the picked file %s by %s", (path, name) => {
    expect(fileName(path)).toBe(name);
  });
});
