// The page's only road to the back end: the entry points that the window's
// shell injects before any page script runs.
import type { CommandArgs, CommandName } from "./commands";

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

// One call of a command as the dispatcher's table declares it: its name, then
// its arguments (which may be left out when none is required), then `Extra`.
export type CommandCall<Extra extends unknown[] = []> =
  | {
      [K in CommandName]: Record<string, never> extends CommandArgs[K]
        ? [name: K, args?: CommandArgs[K], ...extra: Extra]
        : [name: K, args: CommandArgs[K], ...extra: Extra];
    }[CommandName]
  // The shell's own services, which the dispatcher never sees.
  | [name: `plugin:${string}`, args?: Record<string, unknown>, ...extra: Extra];

// A call to which the caller adds the active business.
export type BusinessCommandCall = {
  [K in CommandName]: CommandArgs[K] extends { business_id: number }
    ? [name: K, args: Omit<CommandArgs[K], "business_id">]
    : never;
}[CommandName];

export async function invokeCommand<T = unknown>(...[name, args]: CommandCall): Promise<T> {
  try {
    return (await shell().invoke(name, args ?? {})) as T;
  } catch (failure) {
    throw new CommandError(errorText(failure));
  }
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
