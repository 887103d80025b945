// The page's only road to the back end: the entry points that the window's
// shell injects before any page script runs.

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

export async function invokeCommand<T = unknown>(
  name: string,
  args: Record<string, unknown> = {},
): Promise<T> {
  try {
    return (await shell().invoke(name, args)) as T;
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
