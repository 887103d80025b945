import { use, type ComponentType } from "react";

export interface LazyScreen<P> {
  (props: P): React.JSX.Element;
  // Evaluates the screen's code, once; later calls return the same promise.
  load: () => Promise<ComponentType<P>>;
}

// Every lazy screen, in the order made, for loading them all ahead.
const made: { load: () => Promise<unknown> }[] = [];

// A screen whose code is evaluated on first use. Once it is there, the screen renders at once,
// with no suspended pass: a screen the page loaded ahead never shows a fallback.
export function lazyScreen<P extends object>(load: () => Promise<ComponentType<P>>): LazyScreen<P> {
  let loaded: ComponentType<P> | undefined;
  let loading: Promise<ComponentType<P>> | undefined;
  const screen = (props: P) => {
    const Loaded = loaded ?? use(screen.load());
    return <Loaded {...props} />;
  };
  screen.load = () =>
    (loading ??= load().then((component) => {
      loaded = component;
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
