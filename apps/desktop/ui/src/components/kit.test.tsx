import { act, cleanup, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { useRef, useState, type ReactElement } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { afterEach, beforeAll, beforeEach, describe, expect, it, vi } from "vitest";
import { queryClient } from "../core/queries";
import { switchLanguage } from "../i18n";
import { registerCurrencyExponents, setFormatLocale } from "../lib/format";
import { installBridge, removeBridge } from "../test/fakeBridge";
import { boot, REF } from "../test/fixtures";
import { renderInApp } from "../test/render";
import { renderScreen, resetScreen } from "../test/screen";
import { AmountInput } from "./AmountInput";
import { AppToaster } from "./AppToaster";
import { Badge } from "./Badge";
import { Button } from "./Button";
import { Card, ListCard } from "./Card";
import { Checkbox } from "./Checkbox";
import { ConfirmDialog } from "./ConfirmDialog";
import { CountrySelect } from "./app/CountrySelect";
import { EmptyState } from "./EmptyState";
import { ExportButton } from "./app/ExportButton";
import { IconButton } from "./IconButton";
import { Field, type FieldProps } from "./Field";
import { Input } from "./Input";
import { kindLabel } from "./kindLabel";
import { LoadingBlock } from "./LoadingBlock";
import { Modal } from "./Modal";
import { PageHeader } from "./PageHeader";
import { SearchInput } from "./SearchInput";
import { SegmentedControl } from "./SegmentedControl";
import { Select } from "./Select";
import { Spinner } from "./Spinner";
import { StatCard } from "./StatCard";
import { StatusBadge } from "./StatusBadge";
import { Switch } from "./Switch";
import { Table, TableCell, TableRow } from "./Table";
import { Textarea } from "./Textarea";

beforeAll(() => registerCurrencyExponents(REF.currencies));
afterEach(cleanup);

// The primitives beside this file know nothing of the program: pieces that read the
// active business, the router or the command cache live in app/.
const PRIMITIVES = import.meta.glob<string>(["./*.{ts,tsx}", "!./*.test.{ts,tsx}"], {
  query: "?raw",
  import: "default",
  eager: true,
});

describe("the kit's primitives", () => {
  it("import nothing of the program's state, router or commands", () => {
    const reaching = Object.entries(PRIMITIVES)
      .filter(([, text]) => /from\s+["'](\.\.\/core\/|\.\/app\/|\.\.\/screens\/)/.test(text))
      .map(([file]) => file);
    expect(Object.keys(PRIMITIVES).length).toBeGreaterThan(20);
    expect(reaching).toEqual([]);
  });
});

describe("Button", () => {
  it("does not submit the form it stands in", () => {
    const submit = vi.fn((event: Event) => event.preventDefault());
    render(
      <form onSubmit={(event) => submit(event.nativeEvent)}>
        <Button>Save</Button>
      </form>,
    );
    fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(submit).not.toHaveBeenCalled();
  });

  it("while loading shows the spinner before its label and ignores clicks", () => {
    const click = vi.fn();
    render(
      <Button loading onClick={click}>
        Send
      </Button>,
    );
    const button = screen.getByRole("button", { name: "Send" });
    expect(button.hasAttribute("disabled")).toBe(true);
    expect(button.firstElementChild?.tagName.toLowerCase()).toBe("svg");
    fireEvent.click(button);
    expect(click).not.toHaveBeenCalled();
  });

  it("lets a caller's class override a conflicting one of the variant", () => {
    render(<Button className="px-8">Wide</Button>);
    const classes = screen.getByRole("button").className.split(" ");
    expect(classes).toContain("px-8");
    expect(classes).not.toContain("px-3.5");
  });
});

describe("Input", () => {
  it.each([
    ["text", null],
    ["email", "false"],
    ["search", "false"],
    ["number", "false"],
    ["date", "false"],
  ])("of type %s has spell checking %s", (type, spellcheck) => {
    render(<Input type={type} aria-label="field" />);
    expect(screen.getByLabelText("field").getAttribute("spellcheck")).toBe(spellcheck);
  });
});

describe("Field", () => {
  it.each([
    ["only the error when both are given", "Too long", "Name is required", "Name is required"],
    ["the hint without an error", "Shown on invoices", undefined, "Shown on invoices"],
  ])("shows %s", (_case, hint, error, shown) => {
    render(
      <Field label="Name" hint={hint} error={error} required>
        <input />
      </Field>,
    );
    expect(screen.getByText(shown)).toBeTruthy();
    const other = shown === error ? hint : error;
    if (other) expect(screen.queryByText(other)).toBeNull();
    expect(screen.getByText("*").className).toContain("text-danger");
  });
});

describe("a control in a Field", () => {
  const controls: [string, string, ReactElement][] = [
    ["Input", "textbox", <Input />],
    ["Textarea", "textbox", <Textarea />],
    ["AmountInput", "textbox", <AmountInput value="" onChange={() => {}} />],
    [
      "Select",
      "combobox",
      <Select>
        <option>One</option>
      </Select>,
    ],
  ];
  const fields: [string, FieldProps, string, string | null, string | null][] = [
    // case, props, description, aria-required, aria-invalid
    ["with a label alone", { label: "Name", children: null }, "", null, null],
    [
      "with a hint",
      { label: "Name", hint: "Shown on invoices", children: null },
      "Shown on invoices",
      null,
      null,
    ],
    [
      "with an error over its hint",
      { label: "Name", hint: "Shown on invoices", error: "Too long", children: null },
      "Too long",
      null,
      "true",
    ],
    ["required", { label: "Name", required: true, children: null }, "", "true", null],
  ];
  const cases = controls.flatMap(([control, role, element]) =>
    fields.map(([what, props, description, required, invalid]) => ({
      control,
      role,
      element,
      what,
      props,
      description,
      required,
      invalid,
    })),
  );

  it.each(cases)(
    "$control $what is named by the label alone and described by the line under it",
    ({ role, element, props, description, required, invalid }) => {
      render(<Field {...props}>{element}</Field>);
      const control = screen.getByRole(role, { name: "Name", description });
      expect(control.getAttribute("aria-required")).toBe(required);
      expect(control.getAttribute("aria-invalid")).toBe(invalid);
    },
  );
});

describe("a kit component", () => {
  // What a screen adds (a test id, an accessible name, a handler) must reach the element.
  const cases: [string, ReactElement][] = [
    ["Badge", <Badge data-probe="here">x</Badge>],
    ["StatusBadge", <StatusBadge status="paid" data-probe="here" />],
    ["Card", <Card title="T" data-probe="here" />],
    ["Checkbox", <Checkbox checked={false} onChange={() => {}} data-probe="here" />],
    ["EmptyState", <EmptyState title="None" data-probe="here" />],
    ["PageHeader", <PageHeader title="Items" data-probe="here" />],
    ["StatCard", <StatCard label="L" value="1" data-probe="here" />],
    ["SearchInput", <SearchInput value="" onChange={() => {}} data-probe="here" />],
    ["AmountInput", <AmountInput value="" onChange={() => {}} data-probe="here" />],
    ["Spinner", <Spinner data-probe="here" />],
    ["LoadingBlock", <LoadingBlock data-probe="here" />],
    ["Switch", <Switch checked={false} onChange={() => {}} label="On" data-probe="here" />],
    [
      "Table",
      <Table data-probe="here">
        <tbody>
          <TableRow data-probe="here">
            <TableCell data-probe="here">1</TableCell>
          </TableRow>
        </tbody>
      </Table>,
    ],
  ];
  it.each(cases)("%s passes the attributes it does not know to its element", (_name, element) => {
    render(element);
    expect(document.querySelector("[data-probe=here]")).not.toBeNull();
  });
});

describe("StatusBadge", () => {
  it.each([
    ["paid", "Paid", "green"],
    ["overdue", "Overdue", "red"],
    ["converted", "Converted", "violet"],
    ["partial", "Partially paid", "amber"],
    ["unpaid", "Unpaid", "gray"],
    ["mystery", "mystery", "gray"],
  ])("shows %s as %s in %s", (status, label, color) => {
    render(<StatusBadge status={status} />);
    expect(screen.getByText(label).getAttribute("data-color")).toBe(color);
  });

  it("shows an unknown badge colour as gray", () => {
    render(<Badge color="pink">x</Badge>);
    expect(screen.getByText("x").getAttribute("data-color")).toBe("gray");
  });
});

describe("kindLabel", () => {
  it.each([
    ["quote", "Quote"],
    ["credit_note", "Credit note"],
    ["invoice", "Invoice"],
    ["statement", "Invoice"],
  ])("labels %s as %s", (kind, label) => {
    function Probe() {
      const { t } = useTranslation();
      return <p>{kindLabel(t, kind)}</p>;
    }
    render(<Probe />);
    expect(screen.getByText(label)).toBeTruthy();
  });
});

describe("AmountInput", () => {
  function Harness({
    currency,
    start = "",
    minorUnits,
  }: {
    currency?: string;
    start?: string;
    minorUnits?: boolean;
  }) {
    const [value, setValue] = useState(start);
    return (
      <>
        <AmountInput
          value={value}
          onChange={setValue}
          currency={currency}
          minorUnits={minorUnits}
          placeholder="amount"
        />
        <output>value {JSON.stringify(value)}</output>
      </>
    );
  }
  const field = () => screen.getByPlaceholderText("amount") as HTMLInputElement;
  const type = (text: string) => fireEvent.change(field(), { target: { value: text } });

  it("gives 7,5 as 7.5 and shows 7.50 when the focus leaves", () => {
    render(<Harness currency="EUR" />);
    type("7,5");
    expect(field().value).toBe("7,5");
    expect(screen.getByText('value "7.5"')).toBeTruthy();
    fireEvent.blur(field());
    expect(field().value).toBe("7.50");
    expect(screen.getByText('value "7.50"')).toBeTruthy();
  });

  // The form holds the text and saves nothing while amountProblem names one: the empty
  // text it used to be given was saved as 0.
  it("gives letters as typed and keeps them in view, marked, when the focus leaves", () => {
    render(<Harness currency="EUR" start="12.00" />);
    type("abc");
    expect(screen.getByText('value "abc"')).toBeTruthy();
    fireEvent.blur(field());
    expect(field().value).toBe("abc");
    expect(field().getAttribute("aria-invalid")).toBe("true");
    expect(screen.getByText('value "abc"')).toBeTruthy();
    type("4");
    expect(field().getAttribute("aria-invalid")).toBeNull();
    expect(screen.getByText('value "4"')).toBeTruthy();
  });

  it("tells its caller the text as typed beside the value", () => {
    const change = vi.fn();
    render(<AmountInput value="" onChange={change} placeholder="amount" />);
    type("abc");
    type("  ");
    expect(change.mock.calls).toEqual([
      ["abc", "abc"],
      ["", "  "],
    ]);
  });

  it("gives the empty text when the field is emptied", () => {
    render(<Harness currency="EUR" start="5.00" />);
    type("");
    expect(screen.getByText('value ""')).toBeTruthy();
  });

  it.each([
    ["12.345", "EUR", "12.345"],
    ["1500", "JPY", "1500"],
    ["2,5", "KWD", "2.500"],
    ["12.5", undefined, "12.5"],
    ["1.234,5", "EUR", "1234.50"],
    ["-3", "EUR", "-3.00"],
    ["5.", "EUR", "5."],
    ["5.", "JPY", "5."],
  ])("settles %s in %s as %s", (typed, currency, shown) => {
    render(<Harness currency={currency} />);
    type(typed);
    fireEvent.blur(field());
    expect(field().value).toBe(shown);
  });

  // An amount saved in minor units shows what will be saved before Save, never another.
  it.each([
    ["100.5", "JPY", "101"],
    ["-100.5", "JPY", "-100"],
    ["19.999", "USD", "20.00"],
    ["1.2346", "KWD", "1.235"],
    ["12.5", "EUR", "12.50"],
  ])("rounds %s in %s, saved in minor units, to %s", (typed, currency, shown) => {
    render(<Harness currency={currency} minorUnits />);
    type(typed);
    fireEvent.blur(field());
    expect(field().value).toBe(shown);
    expect(screen.getByText(`value "${shown}"`)).toBeTruthy();
  });

  describe("in a business whose locale writes a decimal comma", () => {
    beforeEach(() => setFormatLocale("de-DE"));
    afterEach(() => setFormatLocale("en-US"));

    it.each([
      // typed, value while typing, shown once left, value once left
      ["12,5", "12.5", "12,50", "12.50"],
      ["1.289,50", "1289.50", "1289,50", "1289.50"],
      ["1,250", "1.250", "1,250", "1.250"],
      ["12.5", "12.5", "12,50", "12.50"],
      ["-20", "-20", "-20,00", "-20.00"],
    ])("reads %s as %s and shows %s when the focus leaves", (typed, value, shown, settled) => {
      render(<Harness currency="EUR" />);
      type(typed);
      expect(screen.getByText(`value "${value}"`)).toBeTruthy();
      fireEvent.blur(field());
      expect(field().value).toBe(shown);
      expect(screen.getByText(`value "${settled}"`)).toBeTruthy();
    });

    it("shows its caller's value with the comma", () => {
      render(<Harness currency="EUR" start="250.00" />);
      expect(field().value).toBe("250,00");
    });
  });

  it("takes a new value from its caller", () => {
    const { rerender } = render(
      <AmountInput value="1.00" onChange={() => {}} placeholder="amount" />,
    );
    rerender(<AmountInput value="9.99" onChange={() => {}} placeholder="amount" />);
    expect(field().value).toBe("9.99");
  });
});

describe("a dialog on opening", () => {
  function Confirmation() {
    return (
      <ConfirmDialog
        open
        onOpenChange={() => {}}
        title="Void INV-0001?"
        confirmLabel="Void"
        cancelLabel="Cancel"
        danger
        onConfirm={() => {}}
      />
    );
  }
  function PickedByCaller() {
    const note = useRef<HTMLTextAreaElement>(null);
    return (
      <Modal open onOpenChange={() => {}} title="Note" initialFocus={note}>
        <Input aria-label="Subject" />
        <Textarea ref={note} aria-label="Note" />
      </Modal>
    );
  }
  const cases: [string, ReactElement, () => HTMLElement][] = [
    [
      "a form dialog focuses its first enabled field",
      <Modal open onOpenChange={() => {}} title="Record payment" footer={<Button>Save</Button>}>
        <Input aria-label="Locked" disabled />
        <Select aria-label="Method">
          <option>Cash</option>
        </Select>
        <Input aria-label="Amount" />
      </Modal>,
      () => screen.getByRole("combobox", { name: "Method" }),
    ],
    [
      "a confirmation focuses Cancel",
      <Confirmation />,
      () => screen.getByRole("button", { name: "Cancel" }),
    ],
    [
      "a dialog without fields focuses itself",
      <Modal open onOpenChange={() => {}} title="About" footer={<Button>OK</Button>}>
        <p>Version 1</p>
      </Modal>,
      () => screen.getByRole("dialog"),
    ],
    [
      "a dialog focuses what its caller names",
      <PickedByCaller />,
      () => screen.getByRole("textbox", { name: "Note" }),
    ],
  ];

  it.each(cases)("%s, never the close button", (_case, dialog, expected) => {
    render(dialog);
    expect(document.activeElement).toBe(expected());
    expect(document.activeElement).not.toBe(screen.getByRole("button", { name: "Close" }));
  });
});

describe("Modal and ConfirmDialog", () => {
  it("asks to close on Escape and names its title as the description when it has none", () => {
    const change = vi.fn();
    render(
      <Modal open onOpenChange={change} title="Edit item">
        body
      </Modal>,
    );
    const dialog = screen.getByRole("dialog");
    const title = screen.getByText("Edit item");
    expect(dialog.getAttribute("aria-describedby")).toBe(title.id);
    fireEvent.keyDown(dialog, { key: "Escape" });
    expect(change).toHaveBeenCalledWith(false);
  });

  it("stays open after confirming until its caller closes it", () => {
    const confirm = vi.fn();
    function Harness() {
      const [open, setOpen] = useState(true);
      return (
        <ConfirmDialog
          open={open}
          onOpenChange={setOpen}
          title="Delete INV-0001?"
          description="This can't be undone."
          confirmLabel="Delete"
          cancelLabel="Cancel"
          danger
          onConfirm={confirm}
        />
      );
    }
    render(<Harness />);
    fireEvent.click(screen.getByRole("button", { name: "Delete" }));
    expect(confirm).toHaveBeenCalledTimes(1);
    expect(screen.getByRole("dialog")).toBeTruthy();
    expect(screen.getByRole("button", { name: "Delete" }).className).toContain("bg-red-600");
    act(() => fireEvent.click(screen.getByRole("button", { name: "Cancel" })));
    expect(screen.queryByRole("dialog")).toBeNull();
  });
});

describe("Form", () => {
  // A dialog with a field, a text area and its Save, as the screens build them.
  function saveDialog(save: () => void) {
    render(
      <Modal
        open
        onOpenChange={() => {}}
        title="New item"
        footer={
          <>
            <Button>Cancel</Button>
            <Button type="submit" variant="primary" onClick={save}>
              Save
            </Button>
          </>
        }
      >
        <Input aria-label="Name" />
        <Textarea aria-label="Notes" />
      </Modal>,
    );
    return {
      name: screen.getByRole("textbox", { name: "Name" }) as HTMLInputElement,
      notes: screen.getByRole("textbox", { name: "Notes" }) as HTMLTextAreaElement,
    };
  }

  it("makes a dialog's Save the button Enter presses in its fields", () => {
    const { name } = saveDialog(() => {});
    expect(name.form?.querySelector("button[type=submit]")?.textContent).toBe("Save");
  });

  it("saves once per click and is never sent anywhere", () => {
    const save = vi.fn();
    saveDialog(save);
    const submitted = fireEvent.click(screen.getByRole("button", { name: "Save" }));
    expect(save).toHaveBeenCalledTimes(1);
    // The click goes on to submit the form, whose sending is stopped.
    expect(submitted).toBe(true);
    const form = screen.getByRole<HTMLButtonElement>("button", { name: "Save" }).form!;
    expect(fireEvent.submit(form)).toBe(false);
  });

  it.each([
    ["a first Enter in a field goes on to press Save", "Name", false, true],
    ["a held Enter in a field presses nothing again", "Name", true, false],
    ["a held Enter in a text area still writes lines", "Notes", true, true],
  ])("%s", (_, field, repeat, through) => {
    saveDialog(() => {});
    const target = screen.getByRole("textbox", { name: field });
    expect(fireEvent.keyDown(target, { key: "Enter", repeat })).toBe(through);
  });
});

describe("CountrySelect", () => {
  beforeEach(() => {
    installBridge({ bootstrap: () => boot([]), reference_data: () => REF });
  });
  afterEach(() => {
    removeBridge();
    queryClient.clear();
  });

  function Harness({ start, allowEmpty }: { start: string; allowEmpty?: boolean }) {
    const [value, setValue] = useState(start);
    return <CountrySelect value={value} onChange={setValue} allowEmpty={allowEmpty} />;
  }
  const options = () =>
    [...document.querySelectorAll("option")].map(
      (option) => `${option.value}:${option.textContent}`,
    );

  it("lists the countries by name without OTHER, then Other last", async () => {
    renderInApp(<Harness start="OTHER" />);
    await screen.findByRole("combobox");
    expect(options()).toEqual([
      "AT:Austria",
      "BR:Brazil",
      "DE:Germany",
      "GB:United Kingdom",
      "US:United States",
      "OTHER:Other",
    ]);
    expect((screen.getByRole("combobox") as HTMLSelectElement).value).toBe("OTHER");
  });

  it("names and orders the countries in the interface language", async () => {
    installBridge({
      bootstrap: () => boot([], { ui_language: "de" }),
      reference_data: () => REF,
    });
    renderInApp(<Harness start="DE" />);
    await waitFor(() => expect(options()[0]).toBe("BR:Brasilien"));
    expect(options().slice(0, 5)).toEqual([
      "BR:Brasilien",
      "DE:Deutschland",
      "AT:Österreich",
      "US:Vereinigte Staaten",
      "GB:Vereinigtes Königreich",
    ]);
    await act(() => switchLanguage("en"));
  });

  it("keeps a stored code without a preset visible above the countries, after the empty entry", async () => {
    renderInApp(<Harness start="XK" allowEmpty />);
    await screen.findByRole("combobox");
    expect(options().slice(0, 3)).toEqual([":—", "XK:XK", "AT:Austria"]);
  });
});

describe("SegmentedControl", () => {
  it("marks the chosen button and gives the value of the one pressed", () => {
    const chosen = vi.fn();
    render(
      <SegmentedControl
        value="b"
        onChange={chosen}
        options={[
          { value: "a", label: "Active" },
          { value: "b", label: "Archived" },
        ]}
      />,
    );
    const pressed = screen.getAllByRole("button").map((b) => b.getAttribute("aria-pressed"));
    expect(pressed).toEqual(["false", "true"]);
    fireEvent.click(screen.getByRole("button", { name: "Active" }));
    expect(chosen).toHaveBeenCalledWith("a");
  });
});

describe("IconButton and ListCard", () => {
  it("name an icon button by its label, as its tooltip too", () => {
    render(<IconButton label="Archive" icon={<svg />} />);
    expect(screen.getByRole("button", { name: "Archive" }).title).toBe("Archive");
  });

  it.each([
    [true, "the empty state", "status"],
    [false, "the empty state", "empty"],
    [false, false, "rows"],
  ])("show, loading %s with empty %j, the %s", (loading, empty, shown) => {
    render(
      <ListCard bar={<input aria-label="search" />} loading={loading} empty={empty && <p>empty</p>}>
        <p>rows</p>
      </ListCard>,
    );
    expect(screen.getByRole("textbox", { name: "search" })).toBeTruthy();
    if (shown === "status") expect(screen.getByRole("status")).toBeTruthy();
    else expect(screen.getByText(shown)).toBeTruthy();
    expect(document.querySelectorAll("p")).toHaveLength(shown === "status" ? 0 : 1);
  });
});

describe("ExportButton", () => {
  const COLUMNS = [
    { key: "name", label: "name" },
    { key: "amount", label: "amount" },
  ];
  let build: () => Record<string, unknown>[];
  beforeEach(() => {
    build = vi.fn((): Record<string, unknown>[] => [{ name: "Ada, Ltd", amount: "1.50" }]);
  });
  afterEach(resetScreen);

  it("builds its rows only when clicked, then writes the file the dialog chose", async () => {
    const bridge = renderScreen(<ExportButton name="things" columns={COLUMNS} rows={build} />, {
      "plugin:dialog|save": () => "/home/me/things.csv",
      write_text_file: () => null,
    });
    const button = await screen.findByRole("button", { name: "Export" });
    expect(build).not.toHaveBeenCalled();
    fireEvent.click(button);
    await screen.findByText("Exported");
    expect(build).toHaveBeenCalledTimes(1);
    expect(bridge.callsOf("plugin:dialog|save")[0]).toEqual({
      options: { defaultPath: "things.csv", filters: [{ name: "CSV", extensions: ["csv"] }] },
    });
    expect(bridge.callsOf("write_text_file")).toEqual([
      { path: "/home/me/things.csv", contents: 'name,amount\r\n"Ada, Ltd",1.50\r\n' },
    ]);
  });

  it("writes nothing and says nothing when the dialog is cancelled", async () => {
    const bridge = renderScreen(
      <ExportButton name="things" columns={COLUMNS} rows={build} label="Export CSV" />,
      { "plugin:dialog|save": () => null },
    );
    fireEvent.click(await screen.findByRole("button", { name: "Export CSV" }));
    await vi.waitFor(() => expect(bridge.callsOf("plugin:dialog|save")).toHaveLength(1));
    expect(bridge.callsOf("write_text_file")).toHaveLength(0);
    expect(screen.queryByText("Exported")).toBeNull();
  });

  it("shows why the file could not be written", async () => {
    renderScreen(<ExportButton name="things" columns={COLUMNS} rows={build} />, {
      "plugin:dialog|save": () => "/read-only/things.csv",
      write_text_file: () => {
        throw "File error: Permission denied";
      },
    });
    fireEvent.click(await screen.findByRole("button", { name: "Export" }));
    await screen.findByText("File error: Permission denied");
    expect(screen.queryByText("Exported")).toBeNull();
  });

  it("while disabled neither builds rows nor opens the dialog", async () => {
    const bridge = renderScreen(
      <ExportButton disabled name="things" columns={COLUMNS} rows={build} />,
    );
    fireEvent.click(await screen.findByRole("button", { name: "Export" }));
    expect(build).not.toHaveBeenCalled();
    expect(bridge.callsOf("plugin:dialog|save")).toHaveLength(0);
  });
});

describe("AppToaster", () => {
  afterEach(async () => {
    toast.dismiss();
    await switchLanguage("en");
  });

  // The library named it "Close toast" in every language.
  it.each([
    ["en", "Close"],
    ["de", "Schließen"],
    ["fr", "Fermer"],
  ])("in %s names a toast's close button %s", async (code, name) => {
    await switchLanguage(code);
    render(<AppToaster />);
    act(() => void toast.success("Exported"));
    expect(await screen.findByRole("button", { name })).toBeTruthy();
  });

  // The region of the toasts was "Notifications alt+T" in every language.
  it.each([
    ["en", "Notifications alt+T"],
    ["de", "Benachrichtigungen alt+T"],
    ["pt", "Notificações alt+T"],
  ])("in %s names the toasts' region %s", async (code, name) => {
    await switchLanguage(code);
    render(<AppToaster />);
    act(() => void toast.success("Exported"));
    expect(await screen.findByRole("region", { name })).toBeTruthy();
  });
});
