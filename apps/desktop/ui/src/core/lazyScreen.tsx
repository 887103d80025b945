import { use, type ComponentType, type FulfilledReactPromise } from "react";

export interface LazyScreen<P> {
  (props: P): React.JSX.Element;
  // Evaluates the screen's code, once; later calls return the same promise.
  load: () => Promise<ComponentType<P>>;
}

// Every lazy screen, in the order made, for loading them all ahead.
const made: { load: () => Promise<unknown> }[] = [];

// A screen whose code is evaluated on first use. Its promise is marked fulfilled once the
// code is there, as React marks a promise it waited for, and React reads that mark before it
// waits: the screen then renders at once, with no suspended pass, and a screen the page
// loaded ahead never shows a fallback. It calls `use` on every render, as React asks of a
// component that may have suspended on it.
export function lazyScreen<P extends object>(load: () => Promise<ComponentType<P>>): LazyScreen<P> {
  let loading: Promise<ComponentType<P>> | undefined;
  const screen = (props: P) => {
    const Loaded = use(screen.load());
    return <Loaded {...props} />;
  };
  screen.load = () =>
    (loading ??= load().then((component) => {
      const fulfilled: Pick<FulfilledReactPromise<ComponentType<P>>, "status" | "value"> = {
        status: "fulfilled",
        value: component,
      };
      Object.assign(loading!, fulfilled);
      return component;
    }));
  made.push(screen);
  return screen;
}

// Evaluates every lazy screen's code one at a time, each in its own task, so a click or a key
// never waits behind all of it.
export function loadLazyScreens(): void {
  let next = 0;
  const step = () => {
    const screen = made[next++];
    if (screen) void screen.load().finally(() => setTimeout(step, 0));
  };
  setTimeout(step, 0);
}
