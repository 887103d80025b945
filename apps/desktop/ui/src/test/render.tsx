import { QueryClientProvider } from "@tanstack/react-query";
import { render } from "@testing-library/react";
import type { ReactNode } from "react";
import { Toaster } from "sonner";
import { AppProvider } from "../core/AppProvider";
import { queryClient } from "../core/queries";
import { HashRouter } from "../core/router";

// The page's own mount tree around `ui`, with the notifier so toasts can be read.
export function renderInApp(ui: ReactNode) {
  return render(
    <QueryClientProvider client={queryClient}>
      <HashRouter>
        <AppProvider>{ui}</AppProvider>
      </HashRouter>
      <Toaster />
    </QueryClientProvider>,
  );
}
