import { fireEvent, screen } from "@testing-library/react";
import { useState } from "react";
import { afterEach, describe, expect, it } from "vitest";
import { renderScreen, resetScreen } from "../../test/screen";
import { AddressFields, type AddressPart } from "./AddressFields";

afterEach(resetScreen);

const LABELS: Record<AddressPart, string> = {
  line1: "Address",
  line2: "Address line 2",
  city: "City",
  region: "State / Region",
  postal_code: "Postal code",
  country: "Country",
};

function Address({ parts, layout }: { parts?: AddressPart[]; layout: "block" | "form" }) {
  const [address, setAddress] = useState<Record<string, string>>({ country: "DE" });
  return (
    <>
      <AddressFields
        layout={layout}
        parts={parts}
        allowEmptyCountry
        value={(part) => address[part] ?? ""}
        onChange={(part, text) => setAddress((old) => ({ ...old, [part]: text }))}
      />
      <output data-testid="address">{JSON.stringify(address)}</output>
    </>
  );
}

const fieldNames = () =>
  [...document.querySelectorAll("label")].map((label) => label.textContent?.trim());

describe("AddressFields", () => {
  it.each([
    ["block", undefined, Object.values(LABELS)],
    ["form", undefined, Object.values(LABELS)],
    [
      "form",
      ["postal_code", "city", "line1", "region"] as AddressPart[],
      ["Address", "City", "State / Region", "Postal code"],
    ],
  ] as const)(
    "%s layout of %j shows its fields in the fixed order",
    async (layout, parts, names) => {
      renderScreen(<Address layout={layout} parts={parts ? [...parts] : undefined} />);
      await screen.findByRole("textbox", { name: "City" });
      expect(fieldNames()).toEqual(names);
    },
  );

  it("hands each part's text and the chosen country to its own part", async () => {
    renderScreen(<Address layout="block" />);
    for (const part of ["line1", "line2", "city", "region", "postal_code"] as const)
      fireEvent.change(await screen.findByRole("textbox", { name: LABELS[part] }), {
        target: { value: `${part} text` },
      });
    const country = screen.getByRole<HTMLSelectElement>("combobox", { name: "Country" });
    expect(country.value).toBe("DE");
    fireEvent.change(country, { target: { value: "" } });
    expect(JSON.parse(screen.getByTestId("address").textContent ?? "")).toEqual({
      line1: "line1 text",
      line2: "line2 text",
      city: "city text",
      region: "region text",
      postal_code: "postal_code text",
      country: "",
    });
  });
});
