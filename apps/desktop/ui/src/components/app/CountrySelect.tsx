import { useMemo } from "react";
import { useTranslation } from "react-i18next";
import { useApp } from "../../core/AppProvider";
import { countryName } from "../../lib/displayNames";
import { Select, type CodeSelectProps } from "../Select";

export interface CountrySelectProps extends CodeSelectProps {
  allowEmpty?: boolean;
}

// A stored code without a preset stays visible as its own entry above the countries.
export function CountrySelect({
  value,
  onChange,
  allowEmpty = false,
  ...rest
}: CountrySelectProps) {
  const { t, i18n } = useTranslation();
  const { ref } = useApp();
  const language = i18n.language;
  // Named and ordered in the interface language; the PDFs keep the reference data's names.
  const countries = useMemo(
    () =>
      ref.presets
        .filter((preset) => preset.code !== "OTHER")
        .map((preset) => ({
          code: preset.code,
          name: countryName(language, preset.code, preset.name),
        }))
        .sort((a, b) => a.name.localeCompare(b.name, language)),
    [ref.presets, language],
  );
  const unlisted =
    value !== "" && value !== "OTHER" && !countries.some((country) => country.code === value);
  return (
    <Select value={value} onChange={(event) => onChange(event.target.value)} {...rest}>
      {allowEmpty && <option value="">{t("common.none", "—")}</option>}
      {unlisted && <option value={value}>{value}</option>}
      {countries.map((country) => (
        <option key={country.code} value={country.code}>
          {country.name}
        </option>
      ))}
      <option value="OTHER">{t("common.other_country", "Other")}</option>
    </Select>
  );
}
