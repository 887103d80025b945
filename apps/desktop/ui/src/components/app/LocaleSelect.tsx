import { useApp } from "../../core/AppProvider";
import { CodeSelect, type CodeSelectProps } from "../Select";

export function LocaleSelect(props: CodeSelectProps) {
  const { ref } = useApp();
  return <CodeSelect choices={ref.locales} {...props} />;
}
