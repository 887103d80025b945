import { useTranslation } from "react-i18next";
import { useApp } from "../../core/AppProvider";
import { currencyName } from "../../lib/displayNames";
import { Select, type CodeSelectProps } from "../Select";

export function CurrencySelect({ value, onChange, ...rest }: CodeSelectProps) {
  const { ref } = useApp();
  const { i18n } = useTranslation();
  return (
    <Select value={value} onChange={(event) => onChange(event.target.value)} {...rest}>
      {ref.currencies.map((currency) => (
        <option key={currency.code} value={currency.code}>
          {currency.code} — {currencyName(i18n.language, currency.code, currency.name)}
        </option>
      ))}
    </Select>
  );
}
