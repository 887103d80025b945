import { Download, Mail, ScrollText } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { Button } from "../../components/Button";
import { Card } from "../../components/Card";
import { CurrencySelect } from "../../components/app/CurrencySelect";
import { DocumentLanguageSelect } from "../../components/app/DocumentLanguageSelect";
import { EmptyState } from "../../components/EmptyState";
import { Field } from "../../components/Field";
import { DateField } from "../../components/app/DateField";
import { PageHeader } from "../../components/PageHeader";
import { PeriodPresetSelect } from "../../components/PeriodPresetSelect";
import { Select } from "../../components/Select";
import { StatCard } from "../../components/StatCard";
import { useApp } from "../../core/AppProvider";
import { errorText, invokeCommand } from "../../core/bridge";
import type { StatementArgs } from "../../core/commands";
import { PDF_FILTER, saveDialog } from "../../core/dialogs";
import { useCommandQuery } from "../../core/queries";
import { useRoute } from "../../core/router";
import { yearRange } from "../../lib/dates";
import { formatMoney } from "../../lib/format";
import { CustomerPicker } from "../documents/editor/CustomerPicker";
import { EmailDialog, type EmailSource } from "../documents/EmailDialog";
import { PagePreview } from "../documents/view/PagePreview";
import {
  canShowStatement,
  customerCurrencies,
  effectiveCurrency,
  effectiveLanguage,
  statementArgs,
  type StatementChoice,
} from "./statement";

function queryCustomer(value: string | null): number | null {
  const id = Number(value ?? "");
  return Number.isInteger(id) && id > 0 ? id : null;
}

export function StatementsScreen() {
  const { t } = useTranslation();
  const { businessId, onError } = useApp();
  const route = useRoute();
  const [choice, setChoice] = useState<StatementChoice>(() => {
    const [from, to] = yearRange(0);
    return {
      customerId: queryCustomer(route.query.get("customer")),
      currency: "",
      language: "",
      from,
      to,
    };
  });
  const [emailSource, setEmailSource] = useState<EmailSource | null>(null);
  const [savingPdf, setSavingPdf] = useState(false);
  const set = (patch: Partial<StatementChoice>) =>
    setChoice((current) => ({ ...current, ...patch }));

  const customerQuery = useCommandQuery(
    "get_customer",
    { business_id: businessId, id: choice.customerId as number },
    { enabled: choice.customerId !== null },
  );
  const customer = customerQuery.data;
  // A customer of another business, or a deleted one: nothing to show, save or send.
  const customerError =
    customerQuery.error && !customerQuery.isFetching ? errorText(customerQuery.error) : null;
  const args = statementArgs(choice, customer);
  // Asked for once the customer is read: its currency and language are part of the arguments.
  const ready = canShowStatement(args) && customer !== undefined;
  const figures = useCommandQuery(
    "statement_data",
    { business_id: businessId, args: args as StatementArgs },
    { enabled: ready },
  );
  const pages = useCommandQuery(
    "preview_statement",
    { business_id: businessId, args: args as StatementArgs },
    { enabled: ready },
  );

  const savePdf = async () => {
    if (!args) return;
    setSavingPdf(true);
    try {
      const name = await invokeCommand("suggested_statement_name", {
        business_id: businessId,
        args,
      });
      const path = await saveDialog(name, [PDF_FILTER]);
      if (path !== null) {
        await invokeCommand("save_statement_pdf", { business_id: businessId, args, path });
        toast.success(t("documents.pdf_saved", "PDF saved"));
      }
    } catch (error) {
      onError(error);
    } finally {
      setSavingPdf(false);
    }
  };

  const currencies = customerCurrencies(customer);
  const currency = effectiveCurrency(choice, customer);
  const shown = ready ? figures.data : undefined;
  const money = (amount: number) => formatMoney(amount, shown?.currency);

  return (
    <>
      <PageHeader
        title={t("statements.title", "Customer statements")}
        subtitle={t(
          "statements.subtitle",
          "Opening balance, every invoice and payment in the period, and the closing balance.",
        )}
        actions={
          choice.customerId !== null && (
            <>
              <Button
                loading={savingPdf}
                disabled={customerError !== null}
                onClick={() => void savePdf()}
              >
                <Download aria-hidden className="size-4" />
                PDF
              </Button>
              <Button
                variant="primary"
                disabled={customerError !== null}
                onClick={() => args && setEmailSource({ kind: "statement", args })}
              >
                <Mail aria-hidden className="size-4" />
                {t("email.button", "Email")}
              </Button>
            </>
          )
        }
      />
      <Card className="mb-4">
        <div className="grid grid-cols-12 items-end gap-x-4 gap-y-3">
          <Field label={t("common.customer", "Customer")} className="col-span-4 xl:col-span-6">
            <CustomerPicker
              value={choice.customerId}
              onChange={(id) => set({ customerId: id, currency: "", language: "" })}
            />
          </Field>
          {/* The currency's whole name needs a third of the row and the language a sixth
              where the window is widest, a quarter below: the period goes to a second row. */}
          <Field label={t("common.currency", "Currency")} className="col-span-5 xl:col-span-4">
            {currencies.length > 1 ? (
              <Select value={currency} onChange={(e) => set({ currency: e.target.value })}>
                {currencies.map((code) => (
                  <option key={code} value={code}>
                    {code}
                  </option>
                ))}
              </Select>
            ) : (
              <CurrencySelect
                value={currency || "USD"}
                onChange={(code) => set({ currency: code })}
              />
            )}
          </Field>
          <Field label={t("statements.language", "Language")} className="col-span-3 xl:col-span-2">
            <DocumentLanguageSelect
              value={effectiveLanguage(choice, customer) || "en"}
              onChange={(language) => set({ language })}
            />
          </Field>
          <Field label={t("statements.period", "Period")} className="col-span-4">
            <PeriodPresetSelect className="w-full" onChange={([from, to]) => set({ from, to })} />
          </Field>
          <Field label={t("common.from", "From")} className="col-span-4 xl:col-span-3">
            <DateField value={choice.from} onChange={(from) => set({ from })} />
          </Field>
          <Field label={t("common.to", "To")} className="col-span-4 xl:col-span-3">
            <DateField value={choice.to} onChange={(to) => set({ to })} />
          </Field>
        </div>
      </Card>

      {choice.customerId === null ? (
        <Card>
          <EmptyState
            icon={<ScrollText aria-hidden className="size-6" />}
            title={t("statements.choose", "Choose a customer to generate a statement")}
            description={t(
              "statements.choose_desc",
              "Statements are ready to email or save to the customer's folder.",
            )}
          />
        </Card>
      ) : (
        <>
          {shown && (
            <div
              data-testid="statement-figures"
              className="mb-4 grid grid-cols-2 gap-4 md:grid-cols-4"
            >
              <StatCard
                label={t("statements.opening", "Opening balance")}
                value={money(shown.statement.opening_balance)}
              />
              <StatCard
                label={t("statements.invoiced", "Invoiced")}
                value={money(shown.statement.total_debits)}
              />
              <StatCard
                label={t("statements.received", "Payments & credits")}
                value={money(shown.statement.total_credits)}
                tone="green"
              />
              <StatCard
                label={t("statements.closing", "Closing balance")}
                value={money(shown.statement.closing_balance)}
                tone={shown.statement.closing_balance > 0 ? "red" : undefined}
              />
            </div>
          )}
          <div className="mx-auto max-w-3xl">
            <PagePreview
              pages={ready ? pages.data : null}
              loading={customerError === null && (!ready || pages.isLoading)}
              error={
                customerError ??
                (ready && pages.error && !pages.isFetching ? errorText(pages.error) : null)
              }
            />
          </div>
        </>
      )}

      <EmailDialog
        open={emailSource !== null}
        onOpenChange={(open) => {
          if (!open) setEmailSource(null);
        }}
        source={emailSource}
      />
    </>
  );
}
