import { cleanup } from "@testing-library/react";
import type { ReactNode } from "react";
import { toast } from "sonner";
import { queryClient } from "../core/queries";
import type { Business } from "../core/types";
import { switchLanguage } from "../i18n";
import { installBridge, removeBridge, type FakeBridge, type FakeCommands } from "./fakeBridge";
import { boot, business, REF } from "./fixtures";
import { renderInApp } from "./render";

export interface ScreenOptions {
  businesses?: Business[];
  hash?: string;
}

// A screen inside the page's providers, for the active business "Acme Studio" unless
// told otherwise; `commands` answer beside bootstrap and reference_data.
export function renderScreen(
  ui: ReactNode,
  commands: FakeCommands = {},
  { businesses = [business(1, "Acme Studio")], hash = "" }: ScreenOptions = {},
): FakeBridge {
  window.location.hash = hash;
  const bridge = installBridge({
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
