import { Pause, Play, Trash2 } from "lucide-react";
import { useCallback, useMemo, useState, type SetStateAction } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { BackLink } from "../../components/app/BackLink";
import { Button } from "../../components/Button";
import { ConfirmDialog } from "../../components/ConfirmDialog";
import { Form } from "../../components/Form";
import { IconButton } from "../../components/IconButton";
import { LoadingBlock } from "../../components/LoadingBlock";
import { PageHeader } from "../../components/PageHeader";
import { useApp } from "../../core/AppProvider";
import { invokeCommand } from "../../core/bridge";
import { invalidateAllQueries, useCommandQuery } from "../../core/queries";
import { navigate } from "../../core/router";
import { formatDate, formatMoney } from "../../lib/format";
import type { ListedCustomer } from "../customers/customer";
import { useShownCustomer } from "../documents/editor/useShownCustomer";
import type { DocumentForm, EditorLine } from "../documents/editor/lines";
import { useLiveTotals } from "../documents/editor/useLiveTotals";
import { RunHistoryCard, ScheduleCard, TemplateCard } from "./ProfileCards";
import {
  buildProfileInput,
  chooseProfileCustomer,
  newProfileState,
  profileReads,
  storedProfileState,
  type ProfileState,
  type Schedule,
} from "./recurring";

const NO_LINES: EditorLine[] = [];

export interface RecurringEditorProps {
  // The profile to edit; none for a new one.
  id?: number | null;
}

export function RecurringEditor({ id = null }: RecurringEditorProps) {
  const { t } = useTranslation();
  const { business, businessId, onError } = useApp();
  const existing = id !== null && Number.isFinite(id);
  const stored = useCommandQuery(
    "get_recurring",
    { business_id: businessId, id: id as number },
    { enabled: existing },
  );
  const taxQuery = useCommandQuery("list_taxes", {
    business_id: businessId,
    include_archived: false,
  });
  const taxes = useMemo(() => taxQuery.data ?? [], [taxQuery.data]);
  const defaultTaxIds = useMemo(
    () => taxes.filter((tax) => tax.is_default === 1).map((tax) => String(tax.id)),
    [taxes],
  );

  const [state, setState] = useState<ProfileState | null>(null);
  const [busy, setBusy] = useState<"save" | "active" | "delete" | null>(null);
  const [confirming, setConfirming] = useState(false);

  // Filled once for a new profile, and for a stored one again whenever a copy that differs
  // arrives (after Pause or Resume, or a refresh): unsaved edits then give way to it.
  const profile = stored.data;
  const copy = existing ? (profile && !stored.isFetching ? JSON.stringify(profile) : null) : null;
  const [filledFrom, setFilledFrom] = useState<string | null>(null);
  if (existing && copy !== null && copy !== filledFrom && profile) {
    setFilledFrom(copy);
    setState(storedProfileState(profile, business?.currency));
  }
  if (!existing && state === null && taxQuery.data)
    setState(newProfileState(business, defaultTaxIds));

  // Stable, as the memoised line rows want it.
  const setLines = useCallback(
    (update: SetStateAction<EditorLine[]>) =>
      setState(
        (current) =>
          current && {
            ...current,
            lines: typeof update === "function" ? update(current.lines) : update,
          },
      ),
    [],
  );
  const form = state?.form ?? null;
  const lines = state?.lines ?? NO_LINES;
  const { totals, error: totalsError } = useLiveTotals(businessId, form, lines);
  const shownCustomer = useShownCustomer(state?.schedule.customer_id ?? null).chosen;

  if (!state || !form) return <LoadingBlock />;
  const { schedule } = state;

  const setSchedule = (patch: Partial<Schedule>) =>
    setState((current) => current && { ...current, schedule: { ...current.schedule, ...patch } });
  const setForm = (patch: Partial<DocumentForm>) =>
    setState((current) => current && { ...current, form: { ...current.form, ...patch } });
  const pickCustomer = (_id: number, customer: ListedCustomer) =>
    setState((current) => current && chooseProfileCustomer(current, customer));

  const run = async (which: "save" | "active" | "delete", action: () => Promise<void>) => {
    setBusy(which);
    try {
      await action();
    } catch (error) {
      onError(error);
    } finally {
      setBusy(null);
    }
  };
  const savable = profileReads(state);
  const save = () => {
    if (shownCustomer === null) {
      toast.error(t("documents.need_customer", "Choose a customer first"));
      return;
    }
    if (!savable) return;
    void run("save", async () => {
      const saved = await invokeCommand("save_recurring", {
        business_id: businessId,
        id: existing ? id : null,
        input: buildProfileInput(state),
      });
      void invalidateAllQueries();
      toast.success(t("recurring.saved", "Recurring invoice saved"));
      navigate(`/recurring/${saved}`, { replace: true });
    });
  };
  const toggleActive = () =>
    void run("active", async () => {
      const active = !schedule.active;
      await invokeCommand("set_recurring_active", {
        business_id: businessId,
        id: id as number,
        active,
      });
      setSchedule({ active });
      void invalidateAllQueries();
    });
  const remove = () =>
    void run("delete", async () => {
      await invokeCommand("delete_recurring", { business_id: businessId, id: id as number });
      setConfirming(false);
      void invalidateAllQueries();
      navigate("/recurring", { replace: true });
    });

  const title =
    schedule.name ||
    (existing
      ? t("recurring.edit", "Edit recurring invoice")
      : t("recurring.new", "New recurring invoice"));
  const nextDate = existing && schedule.active ? profile?.next_date : null;
  const runs = (existing && profile?.runs) || [];

  return (
    <Form className="pb-4">
      <PageHeader
        back={<BackLink label={t("recurring.title", "Recurring invoices")} fallback="/recurring" />}
        title={title}
        subtitle={
          nextDate
            ? t("recurring.next_on", "Next invoice on {{d}}", { d: formatDate(nextDate) })
            : undefined
        }
        actions={
          <>
            {existing && (
              <>
                <Button loading={busy === "active"} onClick={toggleActive}>
                  {schedule.active ? (
                    <Pause aria-hidden className="size-4" />
                  ) : (
                    <Play aria-hidden className="size-4" />
                  )}
                  {schedule.active
                    ? t("recurring.pause", "Pause")
                    : t("recurring.resume", "Resume")}
                </Button>
                <IconButton
                  variant="danger-ghost"
                  label={t("common.delete", "Delete")}
                  icon={<Trash2 aria-hidden />}
                  onClick={() => setConfirming(true)}
                />
              </>
            )}
            <Button
              type="submit"
              variant="primary"
              loading={busy === "save"}
              disabled={!savable}
              onClick={save}
            >
              {t("common.save", "Save")}
            </Button>
          </>
        }
      />

      <div className="flex flex-col gap-4">
        <ScheduleCard schedule={schedule} setSchedule={setSchedule} pickCustomer={pickCustomer} />
        <TemplateCard
          form={form}
          setForm={setForm}
          lines={lines}
          setLines={setLines}
          taxes={taxes}
          totals={totals}
          error={totalsError}
          defaultTaxIds={defaultTaxIds}
        />
        <RunHistoryCard runs={runs} />
      </div>

      {totals && (
        <div data-testid="each-total" className="mt-4 flex items-center justify-end gap-2">
          <span className="text-[13px] text-muted">
            {t("recurring.each_total", "Each invoice:")}
          </span>
          <span className="tabular text-lg font-bold">
            {formatMoney(totals.total, form.currency)}
          </span>
        </div>
      )}

      <ConfirmDialog
        open={confirming}
        onOpenChange={setConfirming}
        danger
        title={t("recurring.delete_title", "Delete this recurring invoice?")}
        description={t(
          "recurring.delete_desc",
          "Invoices already generated are kept. No new invoices will be created.",
        )}
        confirmLabel={t("common.delete", "Delete")}
        cancelLabel={t("common.cancel", "Cancel")}
        loading={busy === "delete"}
        onConfirm={remove}
      />
    </Form>
  );
}
