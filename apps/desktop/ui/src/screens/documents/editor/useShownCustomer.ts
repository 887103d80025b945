import { useApp } from "../../../core/AppProvider";
import { useCommandQuery } from "../../../core/queries";
import type { ListedCustomer } from "../../customers/customer";

export interface ShownCustomers {
  // The active customers, in the order of the list.
  customers: ListedCustomer[];
  // The chosen customer as the picker shows it; null while none is shown.
  chosen: ListedCustomer | null;
  refetch: () => Promise<{ data?: ListedCustomer[] }>;
}

// The picker lists active customers; a document of an archived customer still names it,
// so a chosen customer missing from the list is read by its id. One that cannot be read
// (deleted, or not of this business) is not shown, and no save may go through with it.
export function useShownCustomer(value: number | null): ShownCustomers {
  const { businessId } = useApp();
  const list = useCommandQuery("list_customers", {
    business_id: businessId,
    search: "",
    archived: false,
  });
  const customers = list.data ?? [];
  const listed = customers.find((customer) => customer.id === value) ?? null;
  const unlisted = list.data !== undefined && value !== null && listed === null;
  const single = useCommandQuery(
    "get_customer",
    { business_id: businessId, id: value as number },
    { enabled: unlisted },
  );
  const read = unlisted && single.data?.id === value ? single.data : null;
  return { customers, chosen: listed ?? read, refetch: list.refetch };
}
