import type { HTMLAttributes, ReactNode } from "react";
import { mergeClasses } from "../lib/mergeClasses";

// A document number is one word to its reader: "INV-0002" never breaks at its hyphen,
// however narrow the column.
export function DocumentNumber({ className, ...rest }: HTMLAttributes<HTMLSpanElement>) {
  return <span className={mergeClasses("whitespace-nowrap", className)} {...rest} />;
}

const SLOT = "\u0000";

// A translated sentence around a document number, the number kept whole: `sentence` is
// given the place of the number, as the translation writes it.
export function withDocumentNumber(sentence: (n: string) => string, number: string): ReactNode {
  const [before, ...after] = sentence(SLOT).split(SLOT);
  if (after.length === 0) return sentence(number);
  return (
    <>
      {before}
      <DocumentNumber>{number}</DocumentNumber>
      {after.join(number)}
    </>
  );
}
