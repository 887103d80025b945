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
import { registerCurrencyExponents, registerLocales, setFormatLocale } from "../lib/format";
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

interface AppData {
  boot: Boot;
  ref: ReferenceData;
}

// Both replies, with the language and appearance they choose already applied, so the screens
// never flash. The reference data is asked for only when none is held.
async function loadAppData(held: ReferenceData | null): Promise<AppData> {
  const [bootReply, refReply] = await Promise.all([
    takeStartupCall("bootstrap") ?? invokeCommand("bootstrap"),
    held ?? takeStartupCall("reference_data") ?? invokeCommand("reference_data"),
  ]);
  registerCurrencyExponents(refReply.currencies ?? []);
  registerLocales(refReply.locales ?? []);
  await switchLanguage(chosenLanguage(bootReply.app_settings?.ui_language));
  applyAppearance(bootReply.app_settings?.appearance);
  return { boot: bootReply, ref: refReply };
}

// The load begun before the page's first render, and its data once it is in.
let earlyLoad: Promise<AppData> | null = null;
let earlyData: AppData | null = null;

// Begins the first load and waits for it at most `waitMs`: data in by then makes the first
// render the first screen itself, where a spinner was laid out and painted before it. A load
// that takes longer, or fails, is the provider's, which shows the spinner meanwhile.
export function preloadAppData(waitMs: number): Promise<void> {
  const load = loadAppData(null);
  earlyLoad = load;
  const settled = load.then(
    (data) => {
      if (earlyLoad === load) earlyData = data;
    },
    () => {},
  );
  return Promise.race([settled, new Promise<void>((done) => setTimeout(done, waitMs))]);
}

function takeEarlyLoad(): Promise<AppData> | null {
  const load = earlyLoad;
  earlyLoad = null;
  earlyData = null;
  return load;
}

function showStartupNotice(boot: Boot) {
  // What start-up could not finish stays on screen until it is closed.
  if (boot.startup_notice)
    toast.warning(boot.startup_notice, { id: "startup-notice", duration: Infinity });
}

// Loads what every screen needs before anything is shown. A failure, at any load,
// replaces the whole interface: no screen can work without this data.
export function AppProvider({ children }: { children: ReactNode }) {
  const [first] = useState(() => earlyData);
  const [boot, setBoot] = useState<Boot | null>(first?.boot ?? null);
  const [ref, setRef] = useState<ReferenceData | null>(first?.ref ?? null);
  const [failure, setFailure] = useState<string | null>(null);
  const heldRef = useRef<ReferenceData | null>(first?.ref ?? null);

  const reload = useCallback(async () => {
    try {
      const data = await (takeEarlyLoad() ?? loadAppData(heldRef.current));
      heldRef.current = data.ref;
      setRef(data.ref);
      setBoot(data.boot);
      showStartupNotice(data.boot);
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
    if (!first) {
      void reload();
      return;
    }
    takeEarlyLoad();
    // After this commit's effects, the toaster's among them, as a load's would come.
    void Promise.resolve().then(() => showStartupNotice(first.boot));
  }, [first, reload]);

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
    setFormatLocale(active?.locale, active?.date_format);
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
