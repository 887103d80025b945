import { fireEvent, screen, waitFor, within } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { en } from "../../i18n/en";
import type { EmailLogListRow } from "../../core/commands";
import type { FakeCommands, Faked } from "../../test/fakeBridge";
import { business, REF } from "../../test/fixtures";
import { reply } from "../../test/replies";
import { renderScreen, resetScreen } from "../../test/screen";
import { EmailSettingsTab } from "./EmailSettingsTab";
import type { SmtpConfig } from "./smtp";

afterEach(resetScreen);

const PRESETS = [
  {
    id: "gmail",
    name: "Gmail",
    host: "smtp.gmail.com",
    port: 587,
    security: "starttls",
    help: "Use an app password.",
  },
  { id: "zoho", name: "Zoho Mail", host: "smtp.zoho.com", port: 465, security: "tls", help: "" },
  {
    id: "custom",
    name: "Other SMTP server",
    host: "",
    port: 587,
    security: "starttls",
    help: "Ask your host.",
  },
];

const STORED: SmtpConfig = {
  host: "mail.harbour.test",
  port: 2525,
  security: "none",
  username: "me",
  from_name: "Harbour",
  from_email: "me@harbour.test",
  reply_to: null,
  bcc_self: true,
};

function openTab<C extends FakeCommands>(
  commands: Faked<C> = {} as Faked<C>,
  config: SmtpConfig | null = null,
  hasPassword = false,
) {
  const more: FakeCommands = commands;
  return renderScreen(
    <EmailSettingsTab />,
    {
      reference_data: () => ({ ...REF, smtp_presets: PRESETS }),
      get_smtp: () => ({ config, has_password: hasPassword }),
      email_log: () => [],
      ...more,
    },
    { businesses: [business(1, "Acme Studio", { email: "hello@acme.test" })] },
  );
}

const field = (name: string) => screen.getByLabelText<HTMLInputElement>(name);
const pressed = () =>
  within(screen.getByTestId("smtp-presets"))
    .getAllByRole("button")
    .filter((button) => button.getAttribute("aria-pressed") === "true")
    .map((button) => button.textContent);

describe("the e-mail settings", () => {
  it("starts a business without settings on 587, STARTTLS, its own name and address, Gmail chosen", async () => {
    openTab();
    await screen.findByText("Send from your own email address");
    expect([
      field("From name").value,
      field("From email").value,
      field("SMTP server").value,
      field("Port").value,
      screen.getByLabelText<HTMLSelectElement>("Security").value,
      field("Username").value,
      field("Password / app password").value,
      screen.getByRole<HTMLInputElement>("textbox", { name: "Send test to…" }).value,
    ]).toEqual([
      "Acme Studio",
      "hello@acme.test",
      "",
      "587",
      "starttls",
      "hello@acme.test",
      "",
      "hello@acme.test",
    ]);
    expect(pressed()).toEqual(["Gmail"]);
    // The help is the page's own text for the preset, in the interface language.
    screen.getByText(en.smtp.help_gmail as string);
  });

  it("copies a preset's server, and Other keeps what is there", async () => {
    openTab();
    await screen.findByText("Send from your own email address");
    fireEvent.click(screen.getByRole("button", { name: "Zoho Mail" }));
    expect([field("SMTP server").value, field("Port").value]).toEqual(["smtp.zoho.com", "465"]);
    expect(screen.getByLabelText<HTMLSelectElement>("Security").value).toBe("tls");
    fireEvent.click(screen.getByRole("button", { name: "Other SMTP server" }));
    expect(pressed()).toEqual(["Other SMTP server"]);
    expect([field("SMTP server").value, field("Port").value]).toEqual(["smtp.zoho.com", "465"]);
    screen.getByText(en.smtp.help_custom as string);
    expect(field("From name").value).toBe("Acme Studio");
  });

  it("shows stored settings of a host of its own as Other, with the saved password kept", async () => {
    openTab({}, STORED, true);
    await screen.findByText("A password is saved. Leave empty to keep it.");
    expect(pressed()).toEqual(["Other SMTP server"]);
    expect([
      field("SMTP server").value,
      field("Port").value,
      field("Reply-to (optional)").value,
    ]).toEqual(["mail.harbour.test", "2525", ""]);
    expect(field("Password / app password").placeholder).toBe("••••••••");
    expect(
      screen.getByRole<HTMLInputElement>("checkbox", { name: "Send me a copy (BCC)" }).checked,
    ).toBe(true);
    fireEvent.change(field("Password / app password"), { target: { value: "x" } });
    expect(screen.queryByText("A password is saved. Leave empty to keep it.")).toBeNull();
  });

  it.each([
    ["hello@acme.test", "Connected! A test email was sent to hello@acme.test."],
    ["", "Connected successfully."],
  ])("tests the connection with the recipient %j: %s", async (recipient, text) => {
    const bridge = openTab({ test_smtp: () => null }, STORED, true);
    await screen.findByText("Send from your own email address");
    fireEvent.change(screen.getByRole("textbox", { name: "Send test to…" }), {
      target: { value: recipient },
    });
    fireEvent.change(field("Port"), { target: { value: "" } });
    fireEvent.click(screen.getByRole("button", { name: "Test connection" }));
    await screen.findByText(text);
    expect(bridge.callsOf("test_smtp")).toEqual([
      {
        business_id: 1,
        config: { ...STORED, port: 0, reply_to: "" },
        password: null,
        send_to: recipient === "" ? null : recipient,
      },
    ]);
  });

  it.each([
    [true, "Email settings saved. Your password is stored in your system keychain."],
    [
      false,
      "Email settings saved. No system keychain was available, so the password is kept only until you close Tallyvane.",
    ],
  ])(
    "saves with the keychain %s and says so, then reads the settings anew",
    async (keychain, text) => {
      const bridge = openTab({ save_smtp: () => ({ stored_in_keychain: keychain }) });
      await screen.findByText("Send from your own email address");
      fireEvent.click(screen.getByRole("button", { name: "Gmail" }));
      fireEvent.change(field("Password / app password"), { target: { value: "app pass" } });
      fireEvent.click(screen.getByRole("button", { name: "Save changes" }));
      await screen.findByText(text);
      expect(bridge.callsOf("save_smtp")).toEqual([
        {
          business_id: 1,
          config: {
            host: "smtp.gmail.com",
            port: 587,
            security: "starttls",
            username: "hello@acme.test",
            from_name: "Acme Studio",
            from_email: "hello@acme.test",
            reply_to: "",
            bcc_self: false,
          },
          password: "app pass",
        },
      ]);
      await waitFor(() => expect(bridge.callsOf("get_smtp").length).toBeGreaterThan(1));
      expect(field("Password / app password").value).toBe("");
    },
  );

  it.each(["abc", "70000", "0", "25.5"])(
    "refuses the port %j itself, testing and saving nothing",
    async (port) => {
      const bridge = openTab(
        { test_smtp: () => null, save_smtp: () => ({ stored_in_keychain: true }) },
        STORED,
      );
      await screen.findByText("Send from your own email address");
      fireEvent.change(field("Port"), { target: { value: port } });
      expect(screen.getByText("Enter a port from 1 to 65535")).toBeTruthy();
      fireEvent.click(screen.getByRole("button", { name: "Test connection" }));
      fireEvent.click(screen.getByRole("button", { name: "Save changes" }));
      await waitFor(() =>
        expect(screen.getAllByText("Enter a port from 1 to 65535").length).toBeGreaterThan(1),
      );
      expect([...bridge.callsOf("test_smtp"), ...bridge.callsOf("save_smtp")]).toEqual([]);
      expect(field("Port").value).toBe(port);
    },
  );

  it("keeps what was typed when the back end refuses", async () => {
    openTab({
      save_smtp: () => {
        throw "Enter the email address you send from";
      },
    });
    await screen.findByText("Send from your own email address");
    fireEvent.change(field("From email"), { target: { value: "nobody" } });
    fireEvent.change(field("Password / app password"), { target: { value: "secret" } });
    fireEvent.click(screen.getByRole("button", { name: "Save changes" }));
    await screen.findByText("Enter the email address you send from");
    expect([field("From email").value, field("Password / app password").value]).toEqual([
      "nobody",
      "secret",
    ]);
  });
});

describe("the sent e-mails", () => {
  const row = (id: number, extra: Partial<EmailLogListRow> = {}) =>
    reply("email_log", [
      {
        id,
        business_id: 1,
        customer_id: null,
        customer_name: null,
        document_id: null,
        document_number: null,
        kind: "invoice",
        to_addr: `client${id}@example.com`,
        subject: `Invoice ${id}`,
        status: "sent",
        error: null,
        sent_at: "2026-03-02 09:15:00",
        ...extra,
      },
    ])[0];

  it("shows no card before anything was sent", async () => {
    openTab();
    await screen.findByText("Send from your own email address");
    await waitFor(() => expect(screen.queryByText("Sent emails")).toBeNull());
  });

  it("lists the newest 30 with their outcome", async () => {
    const rows = Array.from({ length: 35 }, (_, index) => row(35 - index));
    rows[1] = row(34, { status: "failed", error: "Could not send email: refused" });
    rows[2] = row(33, { status: "failed", error: null });
    openTab({ email_log: () => rows });
    const log = within(await screen.findByTestId("email-log"));
    const shown = log.getAllByRole<HTMLTableRowElement>("row");
    expect(shown).toHaveLength(30);
    expect([...shown[0].cells].map((cell) => cell.textContent).slice(1)).toEqual([
      "client35@example.com",
      "Invoice 35",
      "Sent",
    ]);
    expect(shown[1].cells[3].textContent).toBe("Could not send email: refused");
    expect(shown[2].cells[3].textContent).toBe("failed");
    expect(shown[29].cells[1].textContent).toBe("client6@example.com");
  });
});
