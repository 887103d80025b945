import type { BackendEvent, CallArgs, CallName } from "../core/bridge";

// A faked command is given the arguments as the command map declares them, so a command or
// argument renamed in the back end's table breaks the tests' type check as well.
export type FakeCommands = { [K in CallName]?: (args: CallArgs<K>) => unknown };

export interface FakeBridge {
  calls: { cmd: string; args: Record<string, unknown> }[];
  callsOf<K extends CallName>(cmd: K): CallArgs<K>[];
  emit(event: string, payload?: unknown): void;
  listeners(event: string): number;
}

// Stands in for the shell's injected entry points: commands answer from the table
// (a thrown value is the command's failure), events reach the page's listeners.
export function installBridge(commands: FakeCommands): FakeBridge {
  const calls: FakeBridge["calls"] = [];
  const subscriptions = new Map<number, { event: string; handler: (e: BackendEvent) => void }>();
  let nextId = 1;
  window.__TALLYVANE__ = {
    invoke: async (cmd, args) => {
      calls.push({ cmd, args });
      const handler = commands[cmd as CallName] as ((args: unknown) => unknown) | undefined;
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
    callsOf: <K extends CallName>(cmd: K) =>
      calls.filter((call) => call.cmd === cmd).map((call) => call.args as CallArgs<K>),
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
