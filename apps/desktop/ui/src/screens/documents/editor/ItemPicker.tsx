import { useMemo, useRef, useState } from "react";
import { Input } from "../../../components/Input";
import { useApp } from "../../../core/AppProvider";
import { useCommandQuery } from "../../../core/queries";
import { mergeClasses } from "../../../lib/mergeClasses";
import type { Item } from "../../items/item";

export const MAX_SUGGESTIONS = 8;

// Filtered in the page from the cached catalog: no command per keystroke.
export function itemSuggestions(items: readonly Item[], typed: string): Item[] {
  const text = typed.trim().toLowerCase();
  const matching =
    text === ""
      ? items
      : items.filter(
          (item) =>
            item.name.toLowerCase().includes(text) || (item.sku ?? "").toLowerCase().includes(text),
        );
  return matching.slice(0, MAX_SUGGESTIONS);
}

export interface ItemPickerProps {
  name: string;
  onNameChange: (name: string) => void;
  onPick: (item: Item) => void;
  placeholder?: string;
  "aria-label"?: string;
}

// The line's name, typed freely, with the catalog's matching items offered under it.
export function ItemPicker({ name, onNameChange, onPick, placeholder, ...rest }: ItemPickerProps) {
  const { businessId } = useApp();
  const items = useCommandQuery("list_items", { business_id: businessId, search: "" });
  const [focused, setFocused] = useState(false);
  const [highlight, setHighlight] = useState(0);
  const closing = useRef<number | undefined>(undefined);
  // Only the line being typed in looks through the catalog.
  const suggestions = useMemo(
    () => (focused ? itemSuggestions(items.data ?? [], name) : []),
    [focused, items.data, name],
  );
  const open =
    focused &&
    suggestions.length > 0 &&
    !(suggestions.length === 1 && suggestions[0].name === name);

  const pick = (item: Item) => {
    onPick(item);
    setFocused(false);
  };

  return (
    <div className="relative">
      <Input
        value={name}
        placeholder={placeholder}
        autoComplete="off"
        role="combobox"
        aria-expanded={open}
        aria-autocomplete="list"
        {...rest}
        onChange={(event) => {
          onNameChange(event.target.value);
          setHighlight(0);
          setFocused(true);
        }}
        onFocus={() => {
          window.clearTimeout(closing.current);
          setFocused(true);
        }}
        // Later than the click on a suggestion, which must still land.
        onBlur={() => {
          closing.current = window.setTimeout(() => setFocused(false), 150);
        }}
        onKeyDown={(event) => {
          if (!open) return;
          if (event.key === "ArrowDown" || event.key === "ArrowUp") {
            event.preventDefault();
            const step = event.key === "ArrowDown" ? 1 : suggestions.length - 1;
            setHighlight((current) => (current + step) % suggestions.length);
          } else if (event.key === "Enter") {
            event.preventDefault();
            pick(suggestions[Math.min(highlight, suggestions.length - 1)]);
          } else if (event.key === "Escape") {
            setFocused(false);
          }
        }}
      />
      {open && (
        <ul
          role="listbox"
          className="surface absolute top-full left-0 z-40 mt-1 w-80 rounded-xl border border-app p-1 shadow-lg"
        >
          {suggestions.map((item, index) => (
            <li
              key={item.id}
              role="option"
              aria-selected={index === highlight}
              // Taken on mouse-down, so the field keeps its focus.
              onMouseDown={(event) => {
                event.preventDefault();
                pick(item);
              }}
              onMouseEnter={() => setHighlight(index)}
              className={mergeClasses(
                "flex cursor-pointer items-center justify-between gap-3 rounded-lg px-2.5 py-1.5 text-[13px]",
                index === highlight && "bg-[var(--surface-2)]",
              )}
            >
              <span className="min-w-0 truncate">{item.name}</span>
              <span className="tabular shrink-0 text-[11px] text-muted">
                {item.unit_price}
                {item.unit ? ` / ${item.unit}` : ""}
              </span>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
