import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import type { CallReply } from "../../../core/bridge";
import { storedDocument } from "../../../test/documents";
import type { FakeCommands, Faked } from "../../../test/fakeBridge";
import type { Sketch } from "../../../test/replies";
import { renderScreen, resetScreen } from "../../../test/screen";
import { DocumentView } from "./DocumentView";

afterEach(resetScreen);

function viewed(extra: Sketch<CallReply<"get_document">> = {}) {
  return storedDocument({
    reference: "PO-77",
    lines: [],
    total: 50000,
    paid_total: 20000,
    credited_total: 0,
    balance: 30000,
    converted_to_id: null,
    updated_at: "2026-02-02 10:00:00",
    customer: { name: "Ada Lovelace" },
    payments: [
      {
        id: 1,
        date: "2026-02-10",
        amount: 15000,
        method: "bank_transfer",
        reference: "TR-1",
        notes: null,
      },
      { id: 2, date: "2026-02-11", amount: 5000, method: null, reference: null, notes: null },
    ],
    credits: [],
    activity: Array.from({ length: 14 }, (_, index) => ({
      action: index === 0 ? "emailed" : index === 1 ? "status:sent" : "updated",
      detail: index === 0 ? "ada@example.com" : null,
      at: "2026-02-02 10:00:00",
    })),
    ...extra,
  });
}

const open = async <C extends FakeCommands>(
  document: CallReply<"get_document">,
  commands: Faked<C> = {} as Faked<C>,
) => {
  const more: FakeCommands = commands;
  const bridge = renderScreen(
    <DocumentView id={document.id} />,
    {
      get_document: () => document,
      preview_document: () => ["data:image/png;base64,AAAA", "data:image/png;base64,BBBB"],
      ...more,
    },
    { hash: `#/documents/${document.id}` },
  );
  await screen.findByRole("heading", { name: new RegExp(document.number ?? "") });
  return bridge;
};

const openMenu = () => {
  const more = screen.getByRole("button", { name: "More actions" });
  fireEvent.pointerDown(more, { button: 0, pointerType: "mouse" });
};

describe("DocumentView", () => {
  it("shows the pages, the facts, the payments and the newest twelve activities", async () => {
    const bridge = await open(viewed());
    expect(await screen.findByAltText("Page 2")).toBeTruthy();
    expect(bridge.callsOf("preview_document")[0]).toEqual({ business_id: 1, id: 9 });
    expect(screen.getByText("PO-77")).toBeTruthy();
    expect(screen.getByText("$300.00")).toBeTruthy();
    const payments = screen.getAllByTestId("payment-row").map((row) => row.textContent);
    expect(payments).toEqual(["Feb 10, 2026Bank transfer · TR-1$150.00", "Feb 11, 2026$50.00"]);
    const activity = within(screen.getByTestId("activity")).getAllByRole("listitem");
    expect(activity).toHaveLength(12);
    expect(activity[0].textContent).toMatch(/^Emailed · ada@example.com/);
    expect(activity[1].textContent).toMatch(/^Marked as sent/);
    expect(screen.getByRole("link", { name: "Ada Lovelace" }).getAttribute("href")).toBe(
      "#/customers/5",
    );
  });

  it("shows page 1 while the later pages are still on their way", async () => {
    const pages = Array.from({ length: 18 }, (_, index) => `/preview/4/${index + 1}`);
    await open(viewed(), { preview_document: () => pages });
    const first = await screen.findByAltText("Page 1");
    const shown = screen.getAllByRole("img").filter((image) => image.matches("[alt^='Page ']"));
    expect(shown.map((image) => image.getAttribute("src"))).toEqual(pages);
    // No image has loaded: page 1 does not wait for the others, nor for its own load.
    expect(first.closest("[data-testid=page-placeholder]")).toBeNull();
    expect(screen.queryByTestId("page-placeholder")).toBeNull();
  });

  it("shows a void invoice owing nothing: no balance due", async () => {
    await open(viewed({ status: "void", display_status: "void", balance: 0 }));
    expect(screen.getByText("Total")).toBeTruthy();
    expect(screen.queryByText("Balance due")).toBeNull();
  });

  it("says why the pages could not be drawn instead of waiting for them", async () => {
    await open(viewed(), {
      preview_document: () => {
        throw "PDF export error: the logo cannot be read";
      },
    });
    const sheet = await screen.findByTestId("page-placeholder");
    await waitFor(() =>
      expect(within(sheet).getByRole("alert").textContent).toBe(
        "PDF export error: the logo cannot be read",
      ),
    );
    expect(sheet.querySelector(".animate-spin")).toBeNull();
  });

  it("calls a draft credit note's Mark as sent Finalise, and its toast Marked as sent", async () => {
    const bridge = await open(
      viewed({ kind: "credit_note", number: "CN-0001", display_status: "draft", status: "draft" }),
      { set_document_status: () => null },
    );
    openMenu();
    fireEvent.click(await screen.findByRole("menuitem", { name: "Finalise" }));
    expect(await screen.findByText("Marked as sent")).toBeTruthy();
    expect(bridge.callsOf("set_document_status")).toEqual([
      { business_id: 1, id: 9, status: "sent" },
    ]);
  });

  it("shows why a void is refused and stays", async () => {
    await open(viewed(), {
      set_document_status: () => {
        throw "Delete the payments on this invoice before voiding it";
      },
    });
    openMenu();
    fireEvent.click(await screen.findByRole("menuitem", { name: "Void" }));
    const dialog = await screen.findByRole("dialog", { name: "Void INV-0009?" });
    fireEvent.click(within(dialog).getByRole("button", { name: "Void" }));
    expect(
      await screen.findByText("Delete the payments on this invoice before voiding it"),
    ).toBeTruthy();
    expect(window.location.hash).toBe("#/documents/9");
  });

  it.each([
    { answer: "/home/me/Invoice INV-0009.pdf", saves: true },
    { answer: null, saves: false },
  ])(
    "PDF proposes the suggested name and saves only where the user chose ($answer)",
    async ({ answer, saves }) => {
      const bridge = await open(viewed(), {
        suggested_pdf_name: () => "Invoice INV-0009 - Ada Lovelace.pdf",
        "plugin:dialog|save": () => answer,
        save_document_pdf: () => null,
      });
      fireEvent.click(screen.getByRole("button", { name: "PDF" }));
      await waitFor(() => expect(bridge.callsOf("plugin:dialog|save")).toHaveLength(1));
      expect(bridge.callsOf("plugin:dialog|save")[0]).toEqual({
        options: {
          defaultPath: "Invoice INV-0009 - Ada Lovelace.pdf",
          filters: [{ name: "PDF", extensions: ["pdf"] }],
        },
      });
      if (saves) {
        expect(await screen.findByText("PDF saved")).toBeTruthy();
        expect(bridge.callsOf("save_document_pdf")).toEqual([
          { business_id: 1, id: 9, path: answer },
        ]);
      } else {
        // The finished action reads the document again, whether or not a file was written.
        await waitFor(() => expect(bridge.callsOf("get_document")).toHaveLength(2));
        expect(bridge.callsOf("save_document_pdf")).toEqual([]);
        expect(screen.queryByText("PDF saved")).toBeNull();
      }
    },
  );

  it("shows a refused PDF's reason, and Print hands the document to the viewer", async () => {
    const bridge = await open(viewed(), {
      suggested_pdf_name: () => "Invoice.pdf",
      "plugin:dialog|save": () => "/read-only/Invoice.pdf",
      save_document_pdf: () => {
        throw "File error: Permission denied";
      },
      open_document_pdf: () => "/run/user/1000/Tallyvane/Invoice.pdf",
    });
    fireEvent.click(screen.getByRole("button", { name: "PDF" }));
    expect(await screen.findByText("File error: Permission denied")).toBeTruthy();
    expect(screen.queryByText("PDF saved")).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Print" }));
    await waitFor(() =>
      expect(bridge.callsOf("open_document_pdf")).toEqual([{ business_id: 1, id: 9 }]),
    );
  });

  it("leaves a deleted draft for its list", async () => {
    const bridge = await open(
      viewed({ kind: "quote", number: "QUO-0002", display_status: "declined", payments: [] }),
      { delete_document: () => null },
    );
    openMenu();
    fireEvent.click(await screen.findByRole("menuitem", { name: "Delete" }));
    const dialog = await screen.findByRole("dialog", { name: "Delete QUO-0002?" });
    fireEvent.click(within(dialog).getByRole("button", { name: "Delete" }));
    expect(await screen.findByText("Deleted")).toBeTruthy();
    await waitFor(() => expect(window.location.hash).toBe("#/quotes"));
    expect(bridge.callsOf("delete_document")).toEqual([{ business_id: 1, id: 9 }]);
  });
});
