import { act, cleanup, fireEvent, screen, waitFor } from "@testing-library/react";
import { afterEach, describe, expect, it } from "vitest";
import { SUPPORT } from "../config";
import { queryClient } from "../core/queries";
import { parseHash } from "../core/router";
import { switchLanguage } from "../i18n";
import { boot, business, REF } from "../test/fixtures";
import { installBridge, removeBridge } from "../test/fakeBridge";
import { renderInApp } from "../test/render";
import { AppLayout } from "./AppLayout";
import { activeSegment, LAST_DOC_KIND_KEY } from "./nav";
import { SupportCard } from "./SupportCard";

afterEach(async () => {
  cleanup();
  removeBridge();
  queryClient.clear();
  window.sessionStorage.clear();
  window.location.hash = "";
  await switchLanguage("en");
});

describe("activeSegment", () => {
  it.each([
    ["/documents/new?kind=quote", null, "quotes"],
    ["/documents/new?kind=credit_note", "quote", "credit-notes"],
    ["/documents/42", "credit_note", "credit-notes"],
    ["/documents/42", null, "invoices"],
    ["/documents/42/edit", "invoice", "invoices"],
    ["/recurring/new", null, "recurring"],
    ["/recurring/7", null, "recurring"],
    ["/customers/5", null, "customers"],
    ["/", null, ""],
    ["/settings", null, "settings"],
  ])("of %s with the last list %s is %j", (path, lastKind, segment) => {
    expect(activeSegment(parseHash("#" + path), lastKind)).toBe(segment);
  });
});

function startFrame(hash: string, businesses = [business(1, "Acme Studio")]) {
  window.location.hash = hash;
  const bridge = installBridge({
    bootstrap: () => boot(businesses, { active_business_id: businesses[0]?.id }),
    reference_data: () => REF,
    set_app_setting: () => null,
    open_url: () => null,
  });
  renderInApp(
    <AppLayout>
      <p>screen</p>
    </AppLayout>,
  );
  return bridge;
}

const highlighted = () =>
  [...document.querySelectorAll("aside a[aria-current=page]")].map((link) => link.textContent);

describe("the sidebar", () => {
  it.each([
    ["#/documents/new?kind=quote", "Quotes"],
    ["#/documents/42", "Credit notes"],
    ["#/customers/5", "Customers"],
    ["#/", "Dashboard"],
    ["#/settings", "Settings"],
  ])("on %s highlights only %s", async (hash, entry) => {
    window.sessionStorage.setItem(LAST_DOC_KIND_KEY, "credit_note");
    startFrame(hash);
    await screen.findByText("screen");
    expect(highlighted()).toEqual([entry]);
  });

  it("follows a route change", async () => {
    startFrame("#/");
    await screen.findByText("screen");
    window.location.hash = "#/items";
    await waitFor(() => expect(highlighted()).toEqual(["Products & services"]));
  });

  it("shows the groups in order and follows the language", async () => {
    startFrame("#/");
    await screen.findByText("screen");
    const links = () => [...document.querySelectorAll("aside nav a")].map((a) => a.textContent);
    expect(links()).toEqual([
      "Dashboard",
      "Invoices",
      "Quotes",
      "Credit notes",
      "Recurring",
      "Payments",
      "Customers",
      "Products & services",
      "Expenses",
      "Statements",
      "Reports",
    ]);
    await act(() => switchLanguage("pt"));
    expect(links().slice(0, 3)).toEqual(["Painel", "Faturas", "Orçamentos"]);
    expect(screen.getByText("Vendas")).toBeTruthy();
  });

  it("cuts a long business name instead of widening", async () => {
    startFrame("#/", [business(1, "A business name far too long to fit in the sidebar at all")]);
    const name = await screen.findByText(/far too long/);
    expect(name.className).toContain("truncate");
  });

  it("opens the support e-mail and chat links through open_url", async () => {
    const bridge = startFrame("#/");
    await screen.findByText("screen");
    fireEvent.click(screen.getByTitle("Email support"));
    fireEvent.click(screen.getByRole("button", { name: "Chat on WhatsApp" }));
    await waitFor(() => expect(bridge.callsOf("open_url")).toHaveLength(2));
    expect(bridge.callsOf("open_url")).toEqual([
      { url: `mailto:${SUPPORT.email}?subject=Tallyvane%20support` },
      {
        url: `${SUPPORT.chatBaseUrl}${SUPPORT.whatsapp}?text=Hi!%20I%20have%20a%20question%20about%20Tallyvane.`,
      },
    ]);
  });
});

describe("the business switcher", () => {
  const openMenu = async () => {
    const trigger = await screen.findByTestId("business-switcher");
    fireEvent.pointerDown(trigger, { button: 0, ctrlKey: false });
    return screen.findAllByRole("menuitem");
  };

  it("lists the businesses with a check on the active one, then Add business", async () => {
    startFrame("#/", [business(1, "One")]);
    const items = await openMenu();
    expect(items.map((item) => item.textContent)).toEqual(["One", "Add business"]);
    expect(items[0].querySelector("svg")).not.toBeNull();
    expect(screen.getByRole("separator")).toBeTruthy();
  });

  it("does nothing for the active business", async () => {
    const bridge = startFrame("#/customers", [business(1, "One"), business(2, "Two")]);
    fireEvent.click((await openMenu())[0]);
    await act(async () => {});
    expect(bridge.callsOf("set_app_setting")).toHaveLength(0);
    expect(window.location.hash).toBe("#/customers");
  });

  it("switches to another business", async () => {
    const bridge = startFrame("#/customers", [business(1, "One"), business(2, "Two")]);
    fireEvent.click((await openMenu())[1]);
    await waitFor(() => expect(window.location.hash).toBe("#/"));
    expect(bridge.callsOf("set_app_setting")).toEqual([{ key: "active_business_id", value: 2 }]);
  });

  it("leads to onboarding to add a business", async () => {
    startFrame("#/");
    fireEvent.click((await openMenu()).at(-1)!);
    await waitFor(() => expect(window.location.hash).toBe("#/onboarding?add=1"));
  });
});

describe("SupportCard", () => {
  it("offers the chat with the number and the e-mail address", async () => {
    installBridge({ bootstrap: () => boot([]), reference_data: () => REF });
    renderInApp(<SupportCard />);
    expect(await screen.findByText("Help & support")).toBeTruthy();
    expect(
      screen.getByText(new RegExp(SUPPORT.whatsappDisplay.replace(/\+/g, "\\+"))),
    ).toBeTruthy();
    expect(screen.getByText(SUPPORT.email)).toBeTruthy();
  });
});
