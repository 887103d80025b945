import { use, type ComponentType } from "react";

export interface LazyScreen<P> {
  (props: P): React.JSX.Element;
  // Evaluates the screen's code, once; later calls return the same promise.
  load: () => Promise<ComponentType<P>>;
}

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
  return screen;
}
