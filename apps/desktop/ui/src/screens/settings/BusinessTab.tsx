import { useEffect, useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { ConfirmDialog } from "../../components/ConfirmDialog";
import { Form } from "../../components/Form";
import { LoadingBlock } from "../../components/LoadingBlock";
import { useApp } from "../../core/AppProvider";
import { invokeCommand } from "../../core/bridge";
import type { BusinessInput } from "../../core/commands";
import type { Business } from "../../core/types";
import { openDialog } from "../../core/dialogs";
import {
  DangerZoneCard,
  DetailsCard,
  LOGO_SHOWN,
  LogoCard,
  PaymentDetailsCard,
  RegionalCard,
  TaxIdsCard,
} from "./BusinessCards";
import { businessInput, formFromBusiness, type BusinessForm } from "./businessInput";
import { SettingsSaveBar } from "./SettingsSaveBar";

const LOGO_FILTER = { name: "Image", extensions: ["png", "jpg", "jpeg", "svg", "webp", "gif"] };

// The logo as the program draws it on the documents, a PNG of the size shown: the
// stored file itself never reaches the web engine's decoders. Drawn again with every
// new record of the business; the image on view stays until the reply comes, and a
// reply that comes after a newer drawing is dropped.
function useLogo(business: Business): string | null {
  const [image, setImage] = useState<string | null>(null);
  useEffect(() => {
    const path = business.logo_path ?? "";
    if (path === "") {
      setImage(null);
      return;
    }
    let current = true;
    const scale = Math.max(1, window.devicePixelRatio || 1);
    invokeCommand("draw_business_logo", {
      business_id: business.id,
      width: Math.round(LOGO_SHOWN.width * scale),
      height: Math.round(LOGO_SHOWN.height * scale),
    }).then(
      (url) => current && setImage(url),
      () => {},
    );
    return () => {
      current = false;
    };
  }, [business]);
  return image;
}

export function BusinessTab() {
  const { business } = useApp();
  if (!business) return <LoadingBlock />;
  return <BusinessTabForm key={business.id} />;
}

function BusinessTabForm() {
  const { t } = useTranslation();
  const { boot, ref, businessId, reload, switchBusiness, onError } = useApp();
  const business = useApp().business!;
  const [form, setForm] = useState<BusinessForm>(() => formFromBusiness(business));
  const [saving, setSaving] = useState(false);
  const [archiving, setArchiving] = useState(false);
  const [confirmArchive, setConfirmArchive] = useState(false);

  // Every reload hands out a new record: the form follows it, unsaved edits and all.
  useEffect(() => setForm(formFromBusiness(business)), [business]);
  const logo = useLogo(business);

  const set = (member: keyof BusinessInput, value: unknown) =>
    setForm((old) => ({ ...old, [member]: value }));

  const chooseLocale = (code: string) => {
    const locale = ref.locales.find((candidate) => candidate.code === code);
    setForm((old) => ({
      ...old,
      locale: code,
      ...(locale && { date_format: locale.date_format }),
    }));
  };

  const setLogo = async (sourcePath: string | null) => {
    try {
      await invokeCommand("set_business_logo", {
        business_id: businessId,
        source_path: sourcePath,
      });
      await reload();
    } catch (error) {
      onError(error);
    }
  };
  const chooseLogo = async () => {
    try {
      const path = await openDialog({ filters: [LOGO_FILTER] });
      if (path) await setLogo(path);
    } catch (error) {
      onError(error);
    }
  };

  const save = async () => {
    setSaving(true);
    try {
      await invokeCommand("update_business", {
        business_id: businessId,
        input: businessInput(form),
      });
      await reload();
      toast.success(t("settings.saved", "Settings saved"));
    } catch (error) {
      onError(error);
    } finally {
      setSaving(false);
    }
  };

  const archive = async () => {
    const next = boot.businesses.find((candidate) => candidate.id !== businessId);
    if (!next) return;
    setArchiving(true);
    try {
      await invokeCommand("archive_business", { business_id: businessId });
      await switchBusiness(next.id);
    } catch (error) {
      onError(error);
      setArchiving(false);
    }
  };

  return (
    <Form className="flex flex-col gap-4">
      <LogoCard
        logo={logo}
        onChoose={() => void chooseLogo()}
        onRemove={() => void setLogo(null)}
      />
      <DetailsCard form={form} set={set} />
      <TaxIdsCard form={form} set={set} />
      <RegionalCard form={form} set={set} chooseLocale={chooseLocale} />
      <PaymentDetailsCard form={form} set={set} />

      <SettingsSaveBar onSave={() => void save()} busy={saving} />

      {boot.businesses.length > 1 && <DangerZoneCard onArchive={() => setConfirmArchive(true)} />}
      <ConfirmDialog
        open={confirmArchive}
        onOpenChange={setConfirmArchive}
        danger
        title={t("settings.archive_business", "Archive business")}
        description={t(
          "settings.archive_business_desc",
          "Hide this business. Its data stays in your database and backups.",
        )}
        confirmLabel={t("common.archive", "Archive")}
        cancelLabel={t("common.cancel", "Cancel")}
        loading={archiving}
        onConfirm={() => void archive()}
      />
    </Form>
  );
}
