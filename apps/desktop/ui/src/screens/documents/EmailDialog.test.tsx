import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import type { CallReply } from "../../core/bridge";
import { reply } from "../../test/replies";
import { renderScreen, resetScreen } from "../../test/screen";
import { draftFields, EmailDialog, type EmailSource } from "./EmailDialog";

afterEach(resetScreen);

const DRAFT = {
  to: "ada@example.com",
  cc: "books@example.com",
  subject: "Invoice INV-0001",
  body: "Please find it attached.",
  attachment: "Invoice INV-0001 - Ada.pdf",
};

const SMTP = reply("get_smtp", {
  config: { host: "smtp.example.com", from_email: "me@example.com" },
  has_password: true,
});

function Harness({ source }: { source: EmailSource }) {
  const [open, setOpen] = useState(true);
  return (
    <>
      <span>{open ? "open" : "closed"}</span>
      <button onClick={() => setOpen(true)}>reopen</button>
      <EmailDialog open={open} onOpenChange={setOpen} source={source} />
    </>
  );
}

const field = (name: string) => screen.getByRole("textbox", { name }) as HTMLInputElement;
const send = () => screen.getByRole("button", { name: "Send" }) as HTMLButtonElement;

describe("the e-mail draft", () => {
  it.each([
    ["a document's draft", DRAFT, DRAFT],
    [
      "a statement's draft, which names no attachment",
      { ...DRAFT, attachment: undefined },
      { ...DRAFT, attachment: "Statement.pdf" },
    ],
    [
      "a customer without addresses",
      { ...DRAFT, to: null, cc: null },
      { ...DRAFT, to: "", cc: "" },
    ],
  ])("fills the fields from %s", (_, reply, expected) => {
    expect(draftFields(reply, "Statement.pdf")).toEqual(expected);
  });
});

describe("EmailDialog", () => {
  it("sends a document's draft as edited and says to whom", async () => {
    const bridge = renderScreen(<Harness source={{ kind: "document", id: 4 }} />, {
      get_smtp: () => SMTP,
      compose_document_email: () => DRAFT,
      send_document_email: () => null,
    });
    const dialog = await screen.findByRole("dialog", { name: "Send email" });
    await waitFor(() => expect(field("To").value).toBe("ada@example.com"));
    expect(await within(dialog).findByText("From me@example.com")).toBeTruthy();
    expect(within(dialog).getByText("Invoice INV-0001 - Ada.pdf")).toBeTruthy();
    expect(bridge.callsOf("compose_document_email")).toEqual([
      { business_id: 1, id: 4, reminder: false },
    ]);
    fireEvent.change(field("To"), { target: { value: "  " } });
    expect(send().disabled).toBe(true);
    fireEvent.change(field("To"), { target: { value: " ada@example.com; bob@example.com " } });
    fireEvent.change(field("Subject"), { target: { value: "Your invoice" } });
    fireEvent.click(send());
    // The toast repeats the field as typed; the matcher reads it with its blanks collapsed.
    expect(await screen.findByText("Email sent to ada@example.com; bob@example.com")).toBeTruthy();
    expect(screen.getByText("closed")).toBeTruthy();
    expect(bridge.callsOf("send_document_email")).toEqual([
      {
        business_id: 1,
        id: 4,
        args: {
          to: " ada@example.com; bob@example.com ",
          cc: "books@example.com",
          subject: "Your invoice",
          body: "Please find it attached.",
        },
      },
    ]);
  });

  it("asks for the reminder's draft and a statement's, and sends a statement with its period", async () => {
    const args = {
      customer_id: 5,
      from: "2026-01-01",
      to: "2026-03-31",
      currency: "EUR",
      language: null,
    };
    const bridge = renderScreen(<Harness source={{ kind: "statement", args }} />, {
      get_smtp: () => SMTP,
      compose_statement_email: () => ({ ...DRAFT, attachment: undefined }),
      send_statement_email: () => null,
    });
    expect(await screen.findByText("Statement.pdf")).toBeTruthy();
    expect(bridge.callsOf("compose_statement_email")).toEqual([{ business_id: 1, args }]);
    await waitFor(() => expect(send().disabled).toBe(false));
    fireEvent.click(send());
    await screen.findByText("Email sent to ada@example.com");
    expect(bridge.callsOf("send_statement_email")[0]).toMatchObject({
      business_id: 1,
      args,
      email: { to: "ada@example.com" },
    });
  });

  it("keeps Send disabled while the settings load, and points to them when there is no server", async () => {
    let answer: (value: CallReply<"get_smtp">) => void = () => {};
    renderScreen(<Harness source={{ kind: "document", id: 4, reminder: true }} />, {
      get_smtp: () => new Promise((resolve) => (answer = resolve)),
      compose_document_email: () => DRAFT,
    });
    await waitFor(() => expect(field("To").value).toBe("ada@example.com"));
    expect(send().disabled).toBe(true);
    answer(reply("get_smtp"));
    expect(await screen.findByText(/Connect your email account first/)).toBeTruthy();
    expect(screen.queryByRole("textbox", { name: "To" })).toBeNull();
    expect(send().disabled).toBe(true);
    fireEvent.click(screen.getByRole("button", { name: "Set up email" }));
    expect(screen.getByText("closed")).toBeTruthy();
    expect(window.location.hash).toBe("#/settings?tab=email");
  });

  it("stays open with the edits when sending fails", async () => {
    renderScreen(<Harness source={{ kind: "document", id: 4 }} />, {
      get_smtp: () => SMTP,
      compose_document_email: () => DRAFT,
      send_document_email: () => {
        throw "Could not send email: 550 mailbox unavailable";
      },
    });
    await waitFor(() => expect(field("To").value).toBe("ada@example.com"));
    fireEvent.change(field("Cc"), { target: { value: "x@example.com" } });
    await waitFor(() => expect(send().disabled).toBe(false));
    fireEvent.click(send());
    expect(await screen.findByText("Could not send email: 550 mailbox unavailable")).toBeTruthy();
    expect(screen.getByText("open")).toBeTruthy();
    expect(field("Cc").value).toBe("x@example.com");
  });
});
