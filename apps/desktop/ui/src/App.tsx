import { QueryClientProvider } from "@tanstack/react-query";
import { AppToaster } from "./components/AppToaster";
import { AppProvider } from "./core/AppProvider";
import { AppRoot } from "./core/AppRoot";
import { queryClient } from "./core/queries";
import { HashRouter } from "./core/router";

export function App() {
  return (
    <QueryClientProvider client={queryClient}>
      <HashRouter>
        <AppProvider>
          <AppRoot />
        </AppProvider>
      </HashRouter>
      <AppToaster />
    </QueryClientProvider>
  );
}
