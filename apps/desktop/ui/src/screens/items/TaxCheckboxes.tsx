import { Checkbox } from "../../components/Checkbox";
import type { TaxRate } from "./item";

export interface TaxCheckboxesProps {
  taxes: readonly TaxRate[];
  // Ids of the ticked rates, each written as text.
  value: readonly string[];
  onChange: (value: string[]) => void;
}

// One box per rate; a ticked rate goes to the end of the list, and ids of rates without a
// box stay in it untouched.
export function TaxCheckboxes({ taxes, value, onChange }: TaxCheckboxesProps) {
  return (
    <div className="flex flex-wrap gap-x-5 gap-y-2">
      {taxes.map((tax) => {
        const id = String(tax.id);
        return (
          <Checkbox
            key={tax.id}
            label={tax.name}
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
