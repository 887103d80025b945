import {
  createContext,
  useCallback,
  useContext,
  useEffect,
  useMemo,
  useRef,
  useState,
  type ReactNode,
} from "react";
import { toast } from "sonner";
import { useTranslation } from "react-i18next";
import { LoadingBlock } from "../components/LoadingBlock";
import { detectLanguage, switchLanguage } from "../i18n";
import { registerCurrencyExponents, setFormatLocale } from "../lib/format";
import { pickActiveBusiness } from "./activeBusiness";
import { applyAppearance } from "./appearance";
import { errorText, invokeCommand, listenEvent } from "./bridge";
import { invalidateAllQueries, queryClient } from "./queries";
import { navigate } from "./router";
import { takeStartupCall } from "./startupCalls";
import type { Boot, Business, ReferenceData } from "./types";

export interface AppContextValue {
  boot: Boot;
  ref: ReferenceData;
  business: Business | null;
  businessId: number;
  reload: () => Promise<void>;
  switchBusiness: (id: number) => Promise<void>;
  onError: (error: unknown) => void;
}

const AppContext = createContext<AppContextValue | null>(null);

export function useApp(): AppContextValue {
  const value = useContext(AppContext);
  if (!value) throw new Error("useApp outside provider");
  return value;
}

export function onError(error: unknown): void {
  toast.error(errorText(error));
}

export function StartupFailure({ text }: { text: string }) {
  const { t } = useTranslation();
  return (
    <div className="flex h-full w-full flex-col items-center justify-center gap-3 p-8 text-center">
      <h1 className="text-lg font-semibold">{t("app.fatal", "Tallyvane couldn't start")}</h1>
      <p className="selectable max-w-md text-sm text-muted">{text}</p>
    </div>
  );
}

function chosenLanguage(setting: unknown): string {
  return typeof setting === "string" && setting !== "" ? setting : detectLanguage();
}

// Loads what every screen needs before anything is shown. A failure, at any load,
// replaces the whole interface: no screen can work without this data.
export function AppProvider({ children }: { children: ReactNode }) {
  const [boot, setBoot] = useState<Boot | null>(null);
  const [ref, setRef] = useState<ReferenceData | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const heldRef = useRef<ReferenceData | null>(null);

  const reload = useCallback(async () => {
    try {
      const [bootReply, refReply] = await Promise.all([
        takeStartupCall("bootstrap") ?? invokeCommand("bootstrap"),
        heldRef.current ?? takeStartupCall("reference_data") ?? invokeCommand("reference_data"),
      ]);
      registerCurrencyExponents(refReply.currencies ?? []);
      heldRef.current = refReply;
      // Language and appearance before the screens see the new data, so they never flash.
      await switchLanguage(chosenLanguage(bootReply.app_settings?.ui_language));
      applyAppearance(bootReply.app_settings?.appearance);
      setRef(refReply);
      setBoot(bootReply);
      // What start-up could not finish stays on screen until it is closed.
      if (bootReply.startup_notice)
        toast.warning(bootReply.startup_notice, { id: "startup-notice", duration: Infinity });
    } catch (error) {
      setFailure(errorText(error));
    }
  }, []);

  const switchBusiness = useCallback(
    async (id: number) => {
      await invokeCommand("set_app_setting", { key: "active_business_id", value: id });
      queryClient.clear();
      await reload();
      navigate("/");
    },
    [reload],
  );

  useEffect(() => {
    void reload();
  }, [reload]);

  useEffect(() => {
    const stops: Promise<(() => Promise<void>) | null>[] = [
      listenEvent("data-changed", () => {
        void invalidateAllQueries();
        void reload();
      }).catch(() => null),
      listenEvent("backup-completed", () => void invalidateAllQueries()).catch(() => null),
    ];
    return () => {
      for (const stop of stops) void stop.then((unlisten) => unlisten?.().catch(() => {}));
    };
  }, [reload]);

  const business = useMemo(() => {
    if (!boot) return null;
    const active = pickActiveBusiness(boot);
    // Set before any screen renders, so the first figures already use the business's locale.
    setFormatLocale(active?.locale);
    return active;
  }, [boot]);

  const value = useMemo<AppContextValue | null>(
    () =>
      boot && ref
        ? { boot, ref, business, businessId: business?.id ?? 0, reload, switchBusiness, onError }
        : null,
    [boot, ref, business, reload, switchBusiness],
  );

  if (failure !== null) return <StartupFailure text={failure} />;
  if (!value)
    return (
      <div className="flex h-full items-center justify-center">
        <LoadingBlock />
      </div>
    );
  return <AppContext.Provider value={value}>{children}</AppContext.Provider>;
}
