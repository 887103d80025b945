import { useState } from "react";
import { useApp } from "../../core/AppProvider";
import { invokeCommand } from "../../core/bridge";
import { navigate } from "../../core/router";
import type { BusinessForm } from "./businessForm";

// Creates the business as typed, makes it the active one (and on the first run stores the
// interface language), then opens its dashboard. A failed step keeps what was stored before
// it and leaves the form to try again.
export function useCreateBusiness(firstRun: boolean, language: string) {
  const { reload, onError } = useApp();
  const [busy, setBusy] = useState(false);

  const create = async (form: BusinessForm) => {
    if (form.name.trim() === "") return;
    setBusy(true);
    try {
      const id = await invokeCommand("create_business", {
        input: form,
        apply_preset: true,
      });
      await invokeCommand("set_app_setting", { key: "active_business_id", value: id });
      if (firstRun) {
        await invokeCommand("set_app_setting", { key: "ui_language", value: language });
      }
    } catch (error) {
      onError(error);
      setBusy(false);
      return;
    }
    // Busy until the new business is on screen: a second press while the reload runs
    // would create another business.
    try {
      await reload();
      navigate("/", { replace: true });
    } finally {
      setBusy(false);
    }
  };

  return { busy, create };
}
