import type { ReactNode } from "react";
import { Checkbox } from "../../components/Checkbox";
import { mergeClasses } from "../../lib/mergeClasses";
import type { TaxRate } from "./item";

export interface TaxCheckboxesProps {
  taxes: readonly TaxRate[];
  // Ids of the ticked rates, each written as text.
  value: readonly string[];
  onChange: (value: string[]) => void;
  // A box's label; the rate's name unless told otherwise.
  label?: (tax: TaxRate) => ReactNode;
  className?: string;
}

// One box per rate; a ticked rate goes to the end of the list, and ids of rates without a
// box stay in it untouched.
export function TaxCheckboxes({ taxes, value, onChange, label, className }: TaxCheckboxesProps) {
  return (
    <div className={mergeClasses("flex flex-wrap gap-x-5 gap-y-2", className)}>
      {taxes.map((tax) => {
        const id = String(tax.id);
        return (
          <Checkbox
            key={tax.id}
            label={label ? label(tax) : tax.name}
            checked={value.includes(id)}
            onChange={(checked) =>
              onChange(checked ? [...value, id] : value.filter((other) => other !== id))
            }
          />
        );
      })}
    </div>
  );
}
