import { QueryClient, useQuery, type UseQueryResult } from "@tanstack/react-query";
import { invokeCommand } from "./bridge";

// One cache for the life of the page.
export const queryClient = new QueryClient({
  defaultOptions: {
    queries: { staleTime: 5000, refetchOnWindowFocus: false, retry: false },
  },
});

export function commandKey(name: string, args: Record<string, unknown> = {}) {
  return [name, args] as const;
}

// Reads through the cache; a failed read is neither retried nor reported. With
// `keepPrevious` the last answer stays on screen while a new filter's is on its way, so a
// list being searched never drops back to its loading block. Another business's answer is
// never kept.
export function useCommandQuery<T = unknown>(
  name: string,
  args: Record<string, unknown> = {},
  options: { enabled?: boolean; keepPrevious?: boolean } = {},
): UseQueryResult<T> {
  return useQuery({
    queryKey: commandKey(name, args),
    queryFn: () => invokeCommand<T>(name, args),
    enabled: options.enabled ?? true,
    placeholderData: options.keepPrevious
      ? (previous, query) =>
          query?.queryKey[1].business_id === args.business_id ? previous : undefined
      : undefined,
  });
}

// The page's one rule after a write: every result is stale, what is on screen is fetched
// again. It settles once those reads have come back, for a caller that must see them.
export function invalidateAllQueries(): Promise<void> {
  return queryClient.invalidateQueries();
}
