import { useApp } from "../core/AppProvider";
import { Select } from "./Select";

export function DocumentLanguageSelect({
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
      {ref.document_languages.map((language) => (
        <option key={language.code} value={language.code}>
          {language.name}
        </option>
      ))}
    </Select>
  );
}
