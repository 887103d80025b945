import { useApp } from "../../core/AppProvider";

export function useBusinessCurrency(): string {
  const { business } = useApp();
  return business?.currency || "USD";
}
