import { useApp } from "../../core/AppProvider";
import { Select, type CodeSelectProps } from "../Select";

export function DocumentLanguageSelect({ value, onChange, ...rest }: CodeSelectProps) {
  const { ref } = useApp();
  return (
    <Select value={value} onChange={(event) => onChange(event.target.value)} {...rest}>
      {ref.document_languages.map((language) => (
        <option key={language.code} value={language.code}>
          {language.name}
        </option>
      ))}
    </Select>
  );
}
