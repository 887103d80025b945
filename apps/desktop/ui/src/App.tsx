import { AppProvider } from "./core/AppProvider";

// Stands in for the screens until they are built: the frame the interface will fill.
function PlaceholderFrame() {
  return (
    <div className="flex h-full">
      <aside className="surface border-app flex w-60 flex-col gap-3 border-r p-4">
        <div className="flex items-center gap-2">
          <img src="/logo.svg" alt="" width={32} height={32} />
          <span className="font-semibold">Tallyvane</span>
        </div>
      </aside>
      <main className="flex-1" />
    </div>
  );
}

export function App() {
  return (
    <AppProvider>
      <PlaceholderFrame />
    </AppProvider>
  );
}
