import { useApp } from "../core/AppProvider";
import { Select, type CodeSelectProps } from "./Select";

export function CurrencySelect({ value, onChange, ...rest }: CodeSelectProps) {
  const { ref } = useApp();
  return (
    <Select value={value} onChange={(event) => onChange(event.target.value)} {...rest}>
      {ref.currencies.map((currency) => (
        <option key={currency.code} value={currency.code}>
          {currency.code} — {currency.name}
        </option>
      ))}
    </Select>
  );
}
