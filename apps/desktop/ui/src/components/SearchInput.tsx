import { mergeClasses } from "../lib/mergeClasses";
import { Input, type InputProps } from "./Input";

export interface SearchInputProps extends Omit<InputProps, "type" | "value" | "onChange"> {
  value: string;
  onChange: (text: string) => void;
}

export function SearchInput({ value, onChange, className, ...rest }: SearchInputProps) {
  return (
    <Input
      type="search"
      value={value}
      onChange={(event) => onChange(event.target.value)}
      className={mergeClasses("max-w-xs", className)}
      {...rest}
    />
  );
}
