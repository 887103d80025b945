import { useApp } from "../../core/AppProvider";
import { CodeSelect, type CodeSelectProps } from "../Select";

export function DocumentLanguageSelect(props: CodeSelectProps) {
  const { ref } = useApp();
  return <CodeSelect choices={ref.document_languages} {...props} />;
}
