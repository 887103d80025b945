import { createContext, useContext, useEffect, useState, type ReactNode } from "react";
import { LoadingBlock } from "../components/LoadingBlock";
import { errorText, invokeCommand } from "./bridge";

export interface AppContextValue {
  boot: Record<string, unknown>;
  ref: Record<string, unknown>;
}

const AppContext = createContext<AppContextValue | null>(null);

export function useApp(): AppContextValue {
  const value = useContext(AppContext);
  if (!value) throw new Error("useApp outside provider");
  return value;
}

export function StartupFailure({ text }: { text: string }) {
  return (
    <div className="flex h-full w-full flex-col items-center justify-center gap-3 p-8 text-center">
      <h1 className="text-lg font-semibold">Tallyvane couldn't start</h1>
      <p className="selectable max-w-md text-sm text-muted">{text}</p>
    </div>
  );
}

// Loads what every screen needs before anything is shown; a failure replaces the
// whole interface, since no screen can work without it.
export function AppProvider({ children }: { children: ReactNode }) {
  const [boot, setBoot] = useState<Record<string, unknown> | null>(null);
  const [ref, setRef] = useState<Record<string, unknown> | null>(null);
  const [failure, setFailure] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    Promise.all([
      invokeCommand<Record<string, unknown>>("bootstrap"),
      invokeCommand<Record<string, unknown>>("reference_data"),
    ]).then(
      ([bootReply, refReply]) => {
        if (!live) return;
        setRef(refReply);
        setBoot(bootReply);
      },
      (error: unknown) => {
        if (live) setFailure(errorText(error));
      },
    );
    return () => {
      live = false;
    };
  }, []);

  if (failure !== null) return <StartupFailure text={failure} />;
  if (!boot || !ref) return <LoadingBlock />;
  return <AppContext.Provider value={{ boot, ref }}>{children}</AppContext.Provider>;
}
