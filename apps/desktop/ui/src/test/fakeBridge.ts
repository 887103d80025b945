import type { BackendEvent, CallArgs, CallName, CallReply } from "../core/bridge";

// A faked command is given the arguments as the command map declares them and answers its
// reply as the map (or the page, for a reply the map leaves open) declares it, so a command,
// argument or reply member renamed in the back end's table breaks the tests' type check too.
export type FakeCommands = {
  [K in CallName]?: (args: CallArgs<K>) => CallReply<K> | Promise<CallReply<K>>;
};

// `A` where every member it has, at any depth and in every row of a list, is one that
// `Declared` names; where `A` is not a `Declared` at all, `Declared`. The compiler checks an
// object literal's members only where the literal is given, not where a callback returns it.
type Exact<A, Declared> = [A] extends [Declared] ? ExactMembers<A, Declared> : Declared;
type ExactMembers<A, Declared> = A extends readonly (infer Row)[]
  ? Declared extends readonly (infer DeclaredRow)[]
    ? readonly Exact<Row, DeclaredRow>[]
    : Declared
  : A extends object
    ? Declared extends unknown
      ? { [P in keyof A]: P extends keyof Declared ? Exact<A[P], Declared[P]> : never }
      : never
    : A;

type ExactReplies<C> = {
  [K in keyof C]: K extends CallName
    ? NonNullable<C[K]> extends (args: never) => infer Answer
      ? (
          args: CallArgs<K>,
        ) => Exact<Awaited<Answer>, CallReply<K>> | Promise<Exact<Awaited<Answer>, CallReply<K>>>
      : C[K]
    : never;
};

// Faked commands whose replies hold no member their command's reply does not declare: what
// every helper that takes faked commands from a test asks for.
export type Faked<C extends FakeCommands> = C & ExactReplies<C>;

// Faked commands kept for later (a table of a file's cases, a helper's own), checked as where
// a test gives them.
export function fakeCommands<C extends FakeCommands>(commands: Faked<C>): FakeCommands {
  return commands;
}

export interface FakeBridge {
  calls: { cmd: string; args: Record<string, unknown> }[];
  callsOf<K extends CallName>(cmd: K): CallArgs<K>[];
  emit(event: string, payload?: unknown): void;
  listeners(event: string): number;
}

// Stands in for the shell's injected entry points: commands answer from the table
// (a thrown value is the command's failure), events reach the page's listeners.
export function installBridge<C extends FakeCommands>(commands: Faked<C>): FakeBridge {
  return installCommands(commands);
}

// The same, for a helper that has checked its commands where a test gave them.
export function installCommands(commands: FakeCommands): FakeBridge {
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
