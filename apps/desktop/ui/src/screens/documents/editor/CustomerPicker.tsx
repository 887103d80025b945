import * as Popover from "@radix-ui/react-popover";
import { Command } from "cmdk";
import { Check, ChevronsUpDown, Plus } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { useFieldControl } from "../../../components/Field";
import { FIELD_CLASSES } from "../../../components/Input";
import { mergeClasses } from "../../../lib/mergeClasses";
import { CustomerForm } from "../../customers/CustomerForm";
import type { Customer } from "../../customers/customer";
import { useShownCustomer } from "./useShownCustomer";

export interface CustomerPickerProps {
  value: number | null;
  onChange: (id: number, customer: Customer) => void;
  disabled?: boolean;
}

// The company is shown only where it says something the name does not.
function companyOf(customer: Customer): string | null {
  return customer.company && customer.company !== customer.name ? customer.company : null;
}

export function CustomerPicker({ value, onChange, disabled }: CustomerPickerProps) {
  const { t } = useTranslation();
  const field = useFieldControl();
  const [open, setOpen] = useState(false);
  const [creating, setCreating] = useState(false);
  const { customers: active, chosen, refetch } = useShownCustomer(value);
  // An archived customer stays in the list while it is the chosen one.
  const customers = chosen && !active.includes(chosen) ? [chosen, ...active] : active;

  const pick = (customer: Customer) => {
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
            <Command>
              <Command.Input
                autoFocus
                placeholder={t("customers.search", "Search name, company, email…")}
                className={mergeClasses(FIELD_CLASSES, "mb-1 h-[34px]")}
              />
              <Command.List className="max-h-64 overflow-y-auto">
                <Command.Empty className="px-2.5 py-2 text-[13px] text-muted">
                  {t("common.no_results", "No matches")}
                </Command.Empty>
                {customers.map((customer) => (
                  <Command.Item
                    key={customer.id}
                    value={`#${customer.id}`}
                    keywords={[customer.name, customer.company ?? "", customer.email ?? ""]}
                    onSelect={() => pick(customer)}
                    className="flex cursor-pointer items-center gap-2 rounded-lg px-2.5 py-1.5 text-[13px] select-none data-[selected=true]:bg-[var(--surface-2)]"
                  >
                    <Check
                      aria-hidden
                      className={mergeClasses(
                        "size-3.5 shrink-0",
                        customer.id === value ? "opacity-100" : "opacity-0",
                      )}
                    />
                    <span className="min-w-0 truncate">{customer.name}</span>
                    {companyOf(customer) && (
                      <span className="min-w-0 truncate text-muted">{companyOf(customer)}</span>
                    )}
                    {customer.archived_at && (
                      <span className="shrink-0 text-[11px] text-muted">
                        {t("common.archived", "Archived")}
                      </span>
                    )}
                  </Command.Item>
                ))}
              </Command.List>
            </Command>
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
