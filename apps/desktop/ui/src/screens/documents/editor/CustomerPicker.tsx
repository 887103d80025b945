import * as Popover from "@radix-ui/react-popover";
import { Check, ChevronsUpDown, Plus } from "lucide-react";
import { useVirtualizer } from "@tanstack/react-virtual";
import { useDeferredValue, useId, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { WINDOW_FROM } from "../../../components/DataTable";
import { useTranslation } from "react-i18next";
import { useFieldControl } from "../../../components/Field";
import { rowsHolding } from "../../../core/searchedRows";
import { FIELD_CLASSES } from "../../../components/Input";
import { mergeClasses } from "../../../lib/mergeClasses";
import { CustomerForm } from "../../customers/CustomerForm";
import type { ListedCustomer } from "../../customers/customer";
import { useShownCustomer } from "./useShownCustomer";

export interface CustomerPickerProps {
  value: number | null;
  onChange: (id: number, customer: ListedCustomer) => void;
  disabled?: boolean;
}

// The company is shown only where it says something the name does not.
function companyOf(customer: ListedCustomer): string | null {
  return customer.company && customer.company !== customer.name ? customer.company : null;
}

const pickedFields = (customer: ListedCustomer) => [
  customer.name,
  customer.company,
  customer.email,
];

// The customers whose name, company or e-mail holds the typed text, in the list's order.
export function customerMatches(
  customers: readonly ListedCustomer[],
  typed: string,
): ListedCustomer[] {
  return rowsHolding(customers, typed, pickedFields);
}

// One choice of the list: 32 px high, the name and, muted, the company.
const OPTION_HEIGHT = 32;

interface CustomerListProps {
  customers: readonly ListedCustomer[];
  value: number | null;
  onPick: (customer: ListedCustomer) => void;
  placeholder: string;
  noMatches: string;
  archived: string;
}

// The search field and the matching customers under it. Only the choices in view are in
// the document, so a business with ten thousand customers opens it as fast as one with ten.
function CustomerList({
  customers,
  value,
  onPick,
  placeholder,
  noMatches,
  archived,
}: CustomerListProps) {
  const id = useId();
  const [typed, setTyped] = useState("");
  const searched = useDeferredValue(typed);
  const matches = useMemo(() => customerMatches(customers, searched), [customers, searched]);
  const [highlight, setHighlight] = useState(0);
  const listRef = useRef<HTMLDivElement>(null);
  const windowed = matches.length >= WINDOW_FROM;
  const virtualizer = useVirtualizer({
    count: matches.length,
    getScrollElement: () => listRef.current,
    estimateSize: () => OPTION_HEIGHT,
    overscan: 8,
    enabled: windowed,
  });
  const current = Math.min(highlight, matches.length - 1);
  const shown = windowed
    ? virtualizer.getVirtualItems().map((item) => item.index)
    : matches.map((_, index) => index);
  const optionId = (index: number) => `${id}-${index}`;

  const move = (index: number) => {
    setHighlight(index);
    if (windowed) virtualizer.scrollToIndex(index);
    else document.getElementById(optionId(index))?.scrollIntoView({ block: "nearest" });
  };
  const onKeyDown = (event: KeyboardEvent<HTMLInputElement>) => {
    if (matches.length === 0) return;
    const steps: Record<string, number> = {
      ArrowDown: Math.min(current + 1, matches.length - 1),
      ArrowUp: Math.max(current - 1, 0),
      Home: 0,
      End: matches.length - 1,
    };
    if (event.key in steps) {
      event.preventDefault();
      move(steps[event.key]);
    } else if (event.key === "Enter" && current >= 0) {
      event.preventDefault();
      onPick(matches[current]);
    }
  };

  return (
    <>
      <input
        autoFocus
        role="combobox"
        aria-expanded
        aria-controls={`${id}-list`}
        aria-activedescendant={current >= 0 ? optionId(current) : undefined}
        aria-autocomplete="list"
        value={typed}
        onChange={(event) => {
          setTyped(event.target.value);
          setHighlight(0);
          if (listRef.current) listRef.current.scrollTop = 0;
        }}
        onKeyDown={onKeyDown}
        placeholder={placeholder}
        className={mergeClasses(FIELD_CLASSES, "mb-1 h-[34px]")}
      />
      <div ref={listRef} id={`${id}-list`} role="listbox" className="max-h-64 overflow-y-auto">
        {matches.length === 0 && (
          <div className="px-2.5 py-2 text-[13px] text-muted">{noMatches}</div>
        )}
        <div
          className="relative"
          style={windowed ? { height: virtualizer.getTotalSize() } : undefined}
        >
          {shown.map((index) => {
            const customer = matches[index];
            return (
              <div
                key={customer.id}
                id={optionId(index)}
                role="option"
                aria-selected={index === current}
                onClick={() => onPick(customer)}
                onMouseMove={() => index !== current && setHighlight(index)}
                style={
                  windowed
                    ? {
                        position: "absolute",
                        top: 0,
                        left: 0,
                        right: 0,
                        height: OPTION_HEIGHT,
                        transform: `translateY(${index * OPTION_HEIGHT}px)`,
                      }
                    : undefined
                }
                className="flex h-8 cursor-pointer items-center gap-2 rounded-lg px-2.5 text-[13px] select-none aria-selected:bg-[var(--surface-2)]"
              >
                <Check
                  aria-hidden
                  className={mergeClasses(
                    "size-3.5 shrink-0",
                    customer.id === value ? "opacity-100" : "opacity-0",
                  )}
                />
                {/* The company gives way first: the name is cut only where it alone is too long. */}
                <span className="flex min-w-0 flex-1 gap-2">
                  <span className="max-w-full shrink-0 truncate">{customer.name}</span>
                  {companyOf(customer) && (
                    <span className="min-w-0 truncate text-muted">{companyOf(customer)}</span>
                  )}
                </span>
                {customer.archived_at && (
                  <span className="shrink-0 text-[11px] text-muted">{archived}</span>
                )}
              </div>
            );
          })}
        </div>
      </div>
    </>
  );
}

export function CustomerPicker({ value, onChange, disabled }: CustomerPickerProps) {
  const { t } = useTranslation();
  const field = useFieldControl();
  const [open, setOpen] = useState(false);
  const [creating, setCreating] = useState(false);
  const { customers: active, chosen, refetch } = useShownCustomer(value);
  // An archived customer stays in the list while it is the chosen one.
  const customers = chosen && !active.includes(chosen) ? [chosen, ...active] : active;

  const pick = (customer: ListedCustomer) => {
    setOpen(false);
    onChange(customer.id, customer);
  };

  // The form has discarded the cache before it reports: the list fetched again holds the
  // new customer.
  const created = async (id: number) => {
    const reloaded = await refetch();
    const customer = reloaded.data?.find((row) => row.id === id);
    if (customer) onChange(customer.id, customer);
  };

  return (
    <>
      <Popover.Root open={open} onOpenChange={setOpen}>
        <Popover.Trigger asChild>
          <button
            type="button"
            disabled={disabled}
            data-testid="customer-picker"
            className={mergeClasses(
              FIELD_CLASSES,
              "flex h-[34px] items-center justify-between gap-2 text-left",
            )}
            {...field}
          >
            <span className="min-w-0 truncate">
              {chosen ? (
                <>
                  {chosen.name}
                  {companyOf(chosen) && <span className="text-muted"> · {companyOf(chosen)}</span>}
                  {chosen.archived_at && (
                    <span className="text-muted"> · {t("common.archived", "Archived")}</span>
                  )}
                </>
              ) : (
                <span className="text-muted">
                  {t("documents.choose_customer", "Choose a customer…")}
                </span>
              )}
            </span>
            <ChevronsUpDown aria-hidden className="size-3.5 shrink-0 text-muted" />
          </button>
        </Popover.Trigger>
        <Popover.Portal>
          <Popover.Content
            align="start"
            sideOffset={4}
            style={{ width: "var(--radix-popover-trigger-width)" }}
            className="surface z-50 min-w-[280px] rounded-xl border border-app p-1 shadow-lg"
          >
            <CustomerList
              customers={customers}
              value={value}
              onPick={pick}
              placeholder={t("customers.search", "Search name, company, email…")}
              noMatches={t("common.no_results", "No matches")}
              archived={t("common.archived", "Archived")}
            />
            <div className="mt-1 border-t border-app pt-1">
              <button
                type="button"
                onClick={() => {
                  setOpen(false);
                  setCreating(true);
                }}
                className="flex w-full items-center gap-2 rounded-lg px-2.5 py-1.5 text-left text-[13px] font-medium text-brand-600 hover:bg-[var(--surface-2)] dark:text-brand-300"
              >
                <Plus aria-hidden className="size-3.5" />
                {t("customers.new", "New customer")}
              </button>
            </div>
          </Popover.Content>
        </Popover.Portal>
      </Popover.Root>
      <CustomerForm open={creating} onOpenChange={setCreating} onSaved={created} />
    </>
  );
}
