import { useApp } from "../core/AppProvider";
import { Select } from "./Select";

export function CurrencySelect({
  value,
  onChange,
  id,
}: {
  value: string;
  onChange: (code: string) => void;
  id?: string;
}) {
  const { ref } = useApp();
  return (
    <Select id={id} value={value} onChange={(event) => onChange(event.target.value)}>
      {ref.currencies.map((currency) => (
        <option key={currency.code} value={currency.code}>
          {currency.code} — {currency.name}
        </option>
      ))}
    </Select>
  );
}
