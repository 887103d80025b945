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

// Reads through the cache; a failed read is neither retried nor reported.
export function useCommandQuery<T = unknown>(
  name: string,
  args: Record<string, unknown> = {},
  options: { enabled?: boolean } = {},
): UseQueryResult<T> {
  return useQuery({
    queryKey: commandKey(name, args),
    queryFn: () => invokeCommand<T>(name, args),
    enabled: options.enabled ?? true,
  });
}

// The page's one rule after a write: every result is stale, what is on screen is fetched
// again. It settles once those reads have come back, for a caller that must see them.
export function invalidateAllQueries(): Promise<void> {
  return queryClient.invalidateQueries();
}
