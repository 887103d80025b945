import { QueryClient, useQuery, type UseQueryResult } from "@tanstack/react-query";
import { invokeCommand, type CallName, type CallReply, type CallRest } from "./bridge";

// One cache for the life of the page.
export const queryClient = new QueryClient({
  defaultOptions: {
    queries: { staleTime: 5000, refetchOnWindowFocus: false, retry: false },
  },
});

export function commandKey(name: CallName, args: object = {}, version?: unknown) {
  return version === undefined ? ([name, args] as const) : ([name, args, version] as const);
}

export interface CommandQueryOptions {
  enabled?: boolean;
  keepPrevious?: boolean;
  // Part of the cache key only: a new value reads the command again.
  version?: unknown;
}

// Reads through the cache; a failed read is neither retried nor reported. With
// `keepPrevious` the last answer stays on screen while a new filter's is on its way, so a
// list being searched never drops back to its loading block. Another business's answer is
// never kept.
export function useCommandQuery<K extends CallName>(
  name: K,
  ...rest: CallRest<K, [options?: CommandQueryOptions]>
): UseQueryResult<CallReply<K>> {
  const [args = {}, options = {}] = rest as [object?, CommandQueryOptions?];
  return useQuery({
    queryKey: commandKey(name, args, options.version),
    queryFn: () => invokeCommand(name, ...([args] as CallRest<K>)),
    enabled: options.enabled ?? true,
    placeholderData: options.keepPrevious
      ? (previous, query) =>
          (query?.queryKey[1] as { business_id?: unknown } | undefined)?.business_id ===
          (args as { business_id?: unknown }).business_id
            ? previous
            : undefined
      : undefined,
  });
}

// The page's one rule after a write: every result is stale, what is on screen is fetched
// again. It settles once those reads have come back, for a caller that must see them.
export function invalidateAllQueries(): Promise<void> {
  return queryClient.invalidateQueries();
}
