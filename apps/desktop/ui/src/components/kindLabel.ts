import type { TFunction } from "i18next";

// Anything that is not a quote or a credit note reads as an invoice.
export function kindLabel(t: TFunction, kind: string): string {
  if (kind === "quote") return t("kind.quote", "Quote");
  if (kind === "credit_note") return t("kind.credit_note", "Credit note");
  return t("kind.invoice", "Invoice");
}
