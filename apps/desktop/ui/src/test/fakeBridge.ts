import type { BackendEvent } from "../core/bridge";

type Handler = (args: Record<string, unknown>) => unknown;

export interface FakeBridge {
  calls: { cmd: string; args: Record<string, unknown> }[];
  callsOf(cmd: string): Record<string, unknown>[];
  emit(event: string, payload?: unknown): void;
  listeners(event: string): number;
}

// Stands in for the shell's injected entry points: commands answer from the table
// (a thrown value is the command's failure), events reach the page's listeners.
export function installBridge(commands: Record<string, Handler>): FakeBridge {
  const calls: FakeBridge["calls"] = [];
  const subscriptions = new Map<number, { event: string; handler: (e: BackendEvent) => void }>();
  let nextId = 1;
  window.__TALLYVANE__ = {
    invoke: async (cmd, args) => {
      calls.push({ cmd, args });
      const handler = commands[cmd];
      if (!handler) throw `Command ${cmd} not found`;
      return handler(args);
    },
    listen: async (event, handler) => {
      const id = nextId++;
      subscriptions.set(id, { event, handler });
      return id;
    },
    unlisten: async (_event, id) => {
      subscriptions.delete(id);
    },
  };
  return {
    calls,
    callsOf: (cmd) => calls.filter((call) => call.cmd === cmd).map((call) => call.args),
    emit: (event, payload = null) => {
      for (const [id, entry] of subscriptions)
        if (entry.event === event) entry.handler({ event, id, payload });
    },
    listeners: (event) =>
      [...subscriptions.values()].filter((entry) => entry.event === event).length,
  };
}

export function removeBridge() {
  delete window.__TALLYVANE__;
}
