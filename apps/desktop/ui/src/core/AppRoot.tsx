import { Suspense, useEffect } from "react";
import { useTranslation } from "react-i18next";
import { AppLayout } from "../frame/AppLayout";
import { OnboardingScreen } from "../screens/onboarding/OnboardingScreen";
import { useApp } from "./AppProvider";
import { navigate, useRoute } from "./router";
import { sayFirstScreenPainted } from "./firstScreen";
import { loadLazyScreens } from "./lazyScreen";
import { chooseRoute } from "./routes";
import { useAutoUpdateCheck } from "./updates";

export function AppRoot() {
  useAutoUpdateCheck();
  const { t } = useTranslation();
  const { boot } = useApp();
  const route = useRoute();
  const noBusiness = boot.businesses.length === 0;
  useEffect(() => sayFirstScreenPainted(loadLazyScreens), []);

  // Without a business every road leads to onboarding, and back does not return.
  useEffect(() => {
    if (noBusiness && route.path !== "/onboarding") navigate("/onboarding", { replace: true });
  }, [noBusiness, route.path]);

  if (noBusiness || route.path === "/onboarding") return <OnboardingScreen />;
  const chosen = chooseRoute(route);
  // The boundary stands outside the screen's key, so it is already shown when a route's
  // transition reaches a screen whose code is not there yet: the transition then keeps the
  // screen before it on view. A boundary made with the new screen would show its fallback.
  return (
    <AppLayout>
      <Suspense fallback={null}>
        {/* The route whose screen is on view, which the address is ahead of while the
            screen before it stays in a transition. */}
        <div key={chosen.key} data-route={route.path}>
          {chosen.row.screen({ id: chosen.id, route, t })}
        </div>
      </Suspense>
    </AppLayout>
  );
}
