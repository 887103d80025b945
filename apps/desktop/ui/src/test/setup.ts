import { configure } from "@testing-library/react";
import { afterAll } from "vitest";
import { registerLocales } from "../lib/format";
import { LOCALE_FIGURES } from "./localeFigures";

// findBy… and waitFor return as soon as what they wait for is there; on a machine busy
// with other builds that can take longer than their default second.
configure({ asyncUtilTimeout: 10000 });

// A toast being dismissed removes itself on a 200 ms timer; let it fire while
// the test file's window still exists, or it throws after the environment is gone.
afterAll(() => new Promise((resolve) => setTimeout(resolve, 300)));

// The customer picker's menu measures itself and scrolls its choice into view, which
// jsdom cannot do: both do nothing here.
class NoResizeObserver {
  observe() {}
  unobserve() {}
  disconnect() {}
}
globalThis.ResizeObserver ??= NoResizeObserver;
Element.prototype.scrollIntoView ??= () => {};

// The page has the back end's locale rows once it has started: screens and kit alike write
// their figures by them.
registerLocales(LOCALE_FIGURES.locales);
