import { cleanup } from "@testing-library/react";
import type { ReactNode } from "react";
import { toast } from "sonner";
import { queryClient } from "../core/queries";
import type { BusinessRow } from "../core/commands";
import { switchLanguage } from "../i18n";
import {
  installCommands,
  removeBridge,
  type FakeBridge,
  type FakeCommands,
  type Faked,
} from "./fakeBridge";
import { boot, business, REF } from "./fixtures";
import { renderInApp } from "./render";

export interface ScreenOptions {
  businesses?: BusinessRow[];
  hash?: string;
}

// A screen inside the page's providers, for the active business "Acme Studio" unless
// told otherwise; `commands` answer beside bootstrap and reference_data.
export function renderScreen<C extends FakeCommands = FakeCommands>(
  ui: ReactNode,
  commands: Faked<C> = {} as Faked<C>,
  { businesses = [business(1, "Acme Studio")], hash = "" }: ScreenOptions = {},
): FakeBridge {
  window.location.hash = hash;
  const bridge = installCommands({
    bootstrap: () => boot(businesses, { active_business_id: businesses[0]?.id }),
    reference_data: () => REF,
    ...commands,
  });
  renderInApp(ui);
  return bridge;
}

// What every screen test undoes after each case. Toasts still on view would be replayed
// into the next case's notifier: they are dismissed too.
export async function resetScreen() {
  toast.dismiss();
  cleanup();
  removeBridge();
  queryClient.clear();
  window.location.hash = "";
  window.sessionStorage.clear();
  await switchLanguage("en");
}
