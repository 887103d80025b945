import { useEffect, useMemo } from "react";
import type { CallReply, CallRest, Exactly } from "./bridge";
import type { CommandArgs, CommandName } from "./commands";
import { useCommandQuery, type CommandQueryOptions } from "./queries";

type Fields<Row> = (row: Row) => readonly (string | null | undefined)[];

// Each row's fields in lower case, one text a row joined by line breaks, worked out on the
// list's first search and kept while the list is: lowering ten thousand names on every
// keystroke took longer than drawing the result. A search field holds no line break, so
// no match runs from one field into the next.
const loweredLists = new WeakMap<Fields<never>, WeakMap<readonly unknown[], string[]>>();

function loweredFields<Row>(rows: readonly Row[], fields: Fields<Row>): string[] {
  let lists = loweredLists.get(fields);
  if (!lists) {
    lists = new WeakMap();
    loweredLists.set(fields, lists);
  }
  let lowered = lists.get(rows);
  if (!lowered) {
    lowered = rows.map((row) =>
      fields(row)
        .map((field) => field ?? "")
        .join("\n")
        .toLocaleLowerCase(),
    );
    lists.set(rows, lowered);
  }
  return lowered;
}

// The loaded rows whose fields hold the typed text, ignoring case.
export function rowsHolding<Row>(rows: readonly Row[], typed: string, fields: Fields<Row>): Row[] {
  const text = typed.trim().toLocaleLowerCase();
  if (text === "") return rows as Row[];
  const lowered = loweredFields(rows, fields);
  return rows.filter((_, index) => lowered[index].includes(text));
}

// The commands that answer with a list of rows (bare, or with whether a limit cut it), and
// the row of each.
type RowsIn<Reply> = Reply extends readonly (infer Row)[]
  ? Row
  : Reply extends { rows: readonly (infer Row)[]; truncated: boolean }
    ? Row
    : never;
type ListCommand = {
  [K in CommandName]: [RowsIn<CallReply<K>>] extends [never] ? never : K;
}[CommandName];
type RowOf<K extends ListCommand> = RowsIn<CallReply<K>>;

export interface SearchedRows<Row> {
  rows: Row[];
  isLoading: boolean;
  // The back end's limit left matching rows out.
  truncated: boolean;
}

// A list's reply: its rows, or its rows and whether its limit cut them.
type ListReply<Row> = Row[] | { rows: Row[]; truncated: boolean };

const rowsOf = <Row>(reply: ListReply<Row> | undefined) =>
  reply === undefined || Array.isArray(reply) ? reply : reply.rows;
const truncatedOf = <Row>(reply: ListReply<Row> | undefined) =>
  reply !== undefined && !Array.isArray(reply) && reply.truncated;

// A list's fields are lowered this long after it loads, ready for the first keystroke.
const LOWER_AFTER_MS = 400;

// A list searched as the user types. The rows already loaded that hold the text are shown
// at once, in the keystroke's own frame: the table draws no more than a screenful of them
// whatever their count, so the filtering need not wait for a later render, which cost the
// keystroke a frame. The back end's own answer for the text replaces them when it comes,
// so what the list finally shows is the back end's search.
export function useSearchedRows<K extends ListCommand, A extends CommandArgs[K]>(
  name: K,
  argsFor: (search: string) => A & Exactly<A, CommandArgs[K]>,
  search: string,
  fields: Fields<RowOf<K>>,
): SearchedRows<RowOf<K>> {
  const searching = search.trim() !== "";
  const call = (search: string, options: CommandQueryOptions) =>
    [argsFor(search), options] as unknown as CallRest<K, [options?: CommandQueryOptions]>;
  const all = useCommandQuery(name, ...call("", { keepPrevious: true }));
  const answer = useCommandQuery(name, ...call(search, { enabled: searching }));
  const allReply = all.data as ListReply<RowOf<K>> | undefined;
  const answerReply = answer.data as ListReply<RowOf<K>> | undefined;
  const loaded = rowsOf(allReply);
  useEffect(() => {
    if (!loaded) return;
    const timer = setTimeout(() => loweredFields(loaded, fields), LOWER_AFTER_MS);
    return () => clearTimeout(timer);
    // A screen reads its rows' fields the same way on every call.
  }, [loaded]);
  const local = useMemo(
    () => (searching && loaded ? rowsHolding(loaded, search, fields) : undefined),
    [loaded, search, searching],
  );
  if (!searching)
    return {
      rows: loaded ?? [],
      isLoading: all.isLoading,
      truncated: truncatedOf(allReply),
    };
  // The loaded rows that hold the text say nothing of what a cut list left out.
  const rows = rowsOf(answerReply) ?? local;
  return {
    rows: rows ?? [],
    isLoading: rows === undefined && (all.isLoading || answer.isLoading),
    truncated: truncatedOf(answerReply),
  };
}
