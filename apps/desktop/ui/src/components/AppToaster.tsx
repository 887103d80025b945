import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { Toaster } from "sonner";

function currentTheme(): "light" | "dark" {
  return document.documentElement.classList.contains("dark") ? "dark" : "light";
}

// The notifier sits outside the provider, so it follows the class on the root element.
export function AppToaster() {
  const { t } = useTranslation();
  const [theme, setTheme] = useState(currentTheme);
  useEffect(() => {
    const observer = new MutationObserver(() => setTheme(currentTheme()));
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ["class"] });
    return () => observer.disconnect();
  }, []);
  return (
    <Toaster
      position="bottom-right"
      offset={{ bottom: 76, right: 20 }}
      richColors
      closeButton
      containerAriaLabel={t("common.notifications", "Notifications")}
      toastOptions={{ closeButtonAriaLabel: t("common.close", "Close") }}
      theme={theme}
    />
  );
}
