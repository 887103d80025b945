import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { registerCurrencyExponents } from "../../lib/format";
import { business, REF } from "../../test/fixtures";
import type { ItemRow } from "../../core/commands";
import { storedItem } from "../../test/items";
import { reply } from "../../test/replies";
import { renderScreen, resetScreen } from "../../test/screen";
import { formatItemPrice, itemInput, itemOpeningValues, taxName } from "./item";
import { ItemsScreen } from "./ItemsScreen";

beforeAll(() => registerCurrencyExponents(REF.currencies));
afterEach(resetScreen);

// Intl puts a no-break space (U+00A0) or a narrow one (U+202F) where a blank shows.
const plain = (text: string) => text.replace(/[\u00a0\u202f]/g, " ");

const TAXES = [
  { id: 1, name: "VAT 20%", rate: "20", is_default: 1, archived_at: null },
  { id: 2, name: "Reduced", rate: "5", is_default: 0, archived_at: null },
  { id: 3, name: "Old levy", rate: "2", is_default: 1, archived_at: "2025-01-01 00:00:00" },
];

const item = storedItem;

describe("item prices", () => {
  // The interface language, English here, whatever the business's locale.
  it.each([
    ["12.5", "USD", "$12.50"],
    ["12.3456", "USD", "$12.3456"],
    ["12.34567", "USD", "$12.3457"],
    ["0", "USD", "$0.00"],
    ["1500", "JPY", "¥1,500"],
    ["1.5", "KWD", "KWD 1.500"],
    // A code that cannot be used for money is shown as a plain number.
    ["12.5", "EURO", "12.5"],
  ])("show %s in %s as %s", (price, currency, shown) => {
    expect(plain(formatItemPrice(price, currency))).toBe(shown);
  });
});

describe("the item form's values", () => {
  it.each([
    [undefined, []],
    [TAXES.filter((tax) => !tax.archived_at), ["1"]],
  ])("of a new item with the rates %j tick %j", (taxes, ticked) => {
    expect(itemOpeningValues(null, taxes)).toEqual({
      name: "",
      description: "",
      sku: "",
      unit: "",
      unit_price: "",
      tax_ids: ticked,
    });
  });

  it("of an edited item turn nulls into empty texts and lists, keeping the rest", () => {
    const values = itemOpeningValues({ ...item(4, "Audit", { unit: "h" }), tax_ids: null }, TAXES);
    expect(values).toMatchObject({ id: 4, description: "", sku: "", unit: "h", tax_ids: [] });
  });

  it.each([
    ["", "0"],
    ["12.50", "12.50"],
  ])("send the price %j as %j", (price, sent) => {
    expect(itemInput({ ...itemOpeningValues(null, []), unit_price: price }).unit_price).toBe(sent);
  });

  it.each([
    ["1", "VAT 20%"],
    ["3", "Old levy"],
    ["99", ""],
  ])("name the rate %s %j", (id, name) => {
    expect(taxName(TAXES, id)).toBe(name);
  });
});

function startItems(items: ItemRow[]) {
  const list = [...items];
  return renderScreen(
    <ItemsScreen />,
    {
      list_items: (args) =>
        list.filter((row) => args.include_archived || !row.archived_at).map((row) => ({ ...row })),
      list_taxes: (args) =>
        reply(
          "list_taxes",
          TAXES.filter((tax) => args.include_archived || !tax.archived_at),
        ),
      save_item: () => 9,
      archive_item: (args) => {
        const row = list.find((candidate) => candidate.id === args.id)!;
        row.archived_at = args.archived ? "2026-03-01 10:00:00" : null;
        return null;
      },
    },
    { businesses: [business(1, "Acme", { locale: "de-DE", currency: "EUR" })] },
  );
}

describe("ItemsScreen", () => {
  it("shows each item's rates by name, an archived one too, and an empty badge for an unknown id", async () => {
    startItems([item(1, "Audit", { sku: "AU-1", tax_ids: ["3", "99", "1"], unit_price: "80" })]);
    const row = (await screen.findByText("Audit")).closest("tr")!;
    const badges = [...row.querySelectorAll("[data-color]")].map((badge) => badge.textContent);
    expect(badges).toEqual(["Old levy", "", "VAT 20%"]);
    expect(within(row).getByText("· AU-1")).toBeTruthy();
    expect(plain(within(row).getByText(/80/).textContent!)).toBe("€80.00");
  });

  it("keeps an archived item at half opacity while archived ones are shown, drops it otherwise", async () => {
    startItems([item(1, "Audit"), item(2, "Design")]);
    const audit = () => screen.queryByText("Audit")?.closest("tr");
    await screen.findByText("Audit");
    fireEvent.click(screen.getByRole("checkbox", { name: "Show archived" }));
    await screen.findByText("Audit");
    fireEvent.click(within(audit()!).getByRole("button", { name: "Archive" }));
    await waitFor(() => expect(audit()!.className).toContain("opacity-50"));
    expect(within(audit()!).getByRole("button", { name: "Restore" })).toBeTruthy();
    fireEvent.click(screen.getByRole("checkbox", { name: "Show archived" }));
    await waitFor(() => expect(audit()).toBeFalsy());
    expect(screen.getByText("Design")).toBeTruthy();
  });

  it("creates an item with the default rates ticked and keeps an archived rate it names", async () => {
    const bridge = startItems([item(5, "Old thing", { tax_ids: ["3"], unit_price: "12.3456" })]);
    await screen.findByText("Old thing");
    fireEvent.click(screen.getByRole("button", { name: "New item" }));
    const form = await screen.findByRole("dialog", { name: "New item" });
    const save = within(form).getByRole("button", { name: "Save" });
    expect(save).toHaveProperty("disabled", true);
    expect(within(form).getByText("Unit price (EUR)")).toBeTruthy();
    await waitFor(() =>
      expect(within(form).getByRole("checkbox", { name: "VAT 20%" })).toHaveProperty(
        "checked",
        true,
      ),
    );
    // Active rates only get a box.
    expect(within(form).queryByRole("checkbox", { name: "Old levy" })).toBeNull();
    fireEvent.change(within(form).getByRole("textbox", { name: "Name" }), {
      target: { value: "Hosting" },
    });
    fireEvent.click(within(form).getByRole("checkbox", { name: "Reduced" }));
    const price = within(form).getByRole("textbox", { name: "Unit price (EUR)" });
    fireEvent.change(price, { target: { value: "12,5" } });
    fireEvent.blur(price);
    // A de-DE business: shown with its decimal comma, saved with the point.
    expect((price as HTMLInputElement).value).toBe("12,50");
    fireEvent.click(save);
    expect(await screen.findByText("Item saved")).toBeTruthy();
    expect(bridge.callsOf("save_item")[0]).toEqual({
      business_id: 1,
      id: null,
      input: {
        name: "Hosting",
        description: "",
        sku: "",
        unit: "",
        unit_price: "12.50",
        tax_ids: ["1", "2"],
      },
    });

    fireEvent.click(screen.getByText("Old thing"));
    const edit = await screen.findByRole("dialog", { name: "Edit item" });
    fireEvent.click(within(edit).getByRole("checkbox", { name: "VAT 20%" }));
    fireEvent.click(within(edit).getByRole("button", { name: "Save" }));
    await waitFor(() => expect(bridge.callsOf("save_item")).toHaveLength(2));
    expect(bridge.callsOf("save_item")[1]).toMatchObject({
      id: 5,
      input: { unit_price: "12.3456", tax_ids: ["3", "1"] },
    });
  });

  // Saved as 0, it wiped the item's price.
  it("saves nothing while the price does not read, and then the price as read", async () => {
    const bridge = startItems([item(5, "Old thing", { unit_price: "12.3456" })]);
    fireEvent.click(await screen.findByText("Old thing"));
    const edit = await screen.findByRole("dialog", { name: "Edit item" });
    const price = within(edit).getByRole("textbox", { name: "Unit price (EUR)" });
    fireEvent.change(price, { target: { value: "abc" } });
    fireEvent.blur(price);
    expect((price as HTMLInputElement).value).toBe("abc");
    expect(within(edit).getByText("Enter a number")).toBeTruthy();
    const save = within(edit).getByRole<HTMLButtonElement>("button", { name: "Save" });
    expect(save.disabled).toBe(true);
    fireEvent.click(save);
    expect(bridge.callsOf("save_item")).toHaveLength(0);
    fireEvent.change(price, { target: { value: "12,50" } });
    fireEvent.click(save);
    await waitFor(() => expect(bridge.callsOf("save_item")).toHaveLength(1));
    expect(bridge.callsOf("save_item")[0]).toMatchObject({ id: 5, input: { unit_price: "12.50" } });
  });
});
