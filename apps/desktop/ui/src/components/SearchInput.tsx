import { Input } from "./Input";

export interface SearchInputProps {
  value: string;
  onChange: (text: string) => void;
  placeholder?: string;
}

export function SearchInput({ value, onChange, placeholder }: SearchInputProps) {
  return (
    <Input
      type="search"
      value={value}
      placeholder={placeholder}
      onChange={(event) => onChange(event.target.value)}
      className="max-w-xs"
    />
  );
}
