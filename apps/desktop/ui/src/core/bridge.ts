// The page's only road to the back end: the entry points that the window's
// shell injects before any page script runs.
import type { CommandArgs, CommandName, CommandReplies } from "./commands";
import type { PageReplies, ShellCalls } from "./replies";

export interface BackendEvent<T = unknown> {
  event: string;
  id: number;
  payload: T;
}

interface ShellBridge {
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  listen(event: string, handler: (event: BackendEvent) => void): Promise<number>;
  unlisten(event: string, eventId: number): Promise<void>;
}

declare global {
  interface Window {
    __TALLYVANE__?: ShellBridge;
  }
}

export class CommandError extends Error {
  constructor(message: string) {
    super(message);
    this.name = "CommandError";
  }
}

function shell(): ShellBridge {
  const bridge = window.__TALLYVANE__;
  if (!bridge) throw new CommandError("The window's command bridge is missing");
  return bridge;
}

// The back end's texts reach the user unchanged: a text as it is, an error by
// its message, anything else as its JSON text.
export function errorText(failure: unknown): string {
  if (typeof failure === "string") return failure;
  if (failure instanceof Error) return failure.message;
  if (
    typeof failure === "object" &&
    failure !== null &&
    typeof (failure as { message?: unknown }).message === "string"
  ) {
    return (failure as { message: string }).message;
  }
  try {
    return JSON.stringify(failure) ?? String(failure);
  } catch {
    return String(failure);
  }
}

// Every name the page calls: the dispatcher's commands and the shell's own services.
export type CallName = CommandName | keyof ShellCalls;

// What a call sends, as the dispatcher's table (or the shell) reads it.
export type CallArgs<K extends CallName> = K extends CommandName
  ? CommandArgs[K]
  : K extends keyof ShellCalls
    ? ShellCalls[K]["args"]
    : never;

// What a call answers: the reply the table declares, else the page's own type for it.
export type CallReply<K extends CallName> = K extends keyof CommandReplies
  ? CommandReplies[K]
  : K extends keyof PageReplies
    ? PageReplies[K]
    : K extends keyof ShellCalls
      ? ShellCalls[K]["reply"]
      : never;

// A call's arguments (which may be left out when none is required), then `Extra`.
export type CallRest<K extends CallName, Extra extends unknown[] = []> =
  Record<string, never> extends CallArgs<K>
    ? [args?: CallArgs<K>, ...extra: Extra]
    : [args: CallArgs<K>, ...extra: Extra];

// `A` where every member it has is one that `Declared` names, at any depth: an object
// literal returned from a callback escapes the compiler's check of unknown members, so a
// misspelt argument there would reach the back end, which ignores it.
export type Exactly<A, Declared> = A extends readonly unknown[]
  ? A
  : A extends object
    ? { [P in keyof A]: P extends keyof Declared ? Exactly<A[P], NonNullable<Declared[P]>> : never }
    : A;

// The commands that act on one business, named without it; the caller adds the active one.
export type BusinessCommand = {
  [K in CommandName]: CommandArgs[K] extends { business_id: number } ? K : never;
}[CommandName];
export type BusinessArgs<K extends BusinessCommand> = Omit<CommandArgs[K], "business_id">;

async function send(name: string, args: object | undefined): Promise<unknown> {
  try {
    return await shell().invoke(name, (args ?? {}) as Record<string, unknown>);
  } catch (failure) {
    throw new CommandError(errorText(failure));
  }
}

export function invokeCommand<K extends CallName>(
  name: K,
  ...[args]: CallRest<K>
): Promise<CallReply<K>> {
  return send(name, args) as Promise<CallReply<K>>;
}

// A command of the business `businessId`.
export function invokeForBusiness<K extends BusinessCommand>(
  businessId: number,
  name: K,
  args: BusinessArgs<K>,
): Promise<CallReply<K>> {
  return send(name, { business_id: businessId, ...args }) as Promise<CallReply<K>>;
}

// Subscribes to a back-end event; the result drops the subscription again.
export async function listenEvent(
  event: string,
  handler: (event: BackendEvent) => void,
): Promise<() => Promise<void>> {
  const bridge = shell();
  const eventId = await bridge.listen(event, handler);
  return () => bridge.unlisten(event, eventId);
}
