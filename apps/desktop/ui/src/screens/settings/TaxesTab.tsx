import { counted } from "../../i18n";
import { Pencil, Plus, Trash2 } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { toast } from "sonner";
import { Badge } from "../../components/Badge";
import { Button } from "../../components/Button";
import { Card } from "../../components/Card";
import { CountrySelect } from "../../components/app/CountrySelect";
import { Field, FieldRow } from "../../components/Field";
import { Form } from "../../components/Form";
import { IconButton } from "../../components/IconButton";
import { LoadingBlock } from "../../components/LoadingBlock";
import { Select } from "../../components/Select";
import { Table, TableCell, TableHeadCell, TableRow } from "../../components/Table";
import { useApp } from "../../core/AppProvider";
import { invokeCommand } from "../../core/bridge";
import { invalidateAllQueries, useCommandQuery } from "../../core/queries";
import type { Business } from "../../core/types";
import { formatPercent } from "../../lib/format";
import { businessInput } from "./businessInput";
import { SettingsSaveBar } from "./SettingsSaveBar";
import { draftOf, NEW_TAX, TaxRateDialog, type TaxDraft, type TaxRow } from "./TaxRateDialog";

export function TaxesTab() {
  const { business } = useApp();
  if (!business) return <LoadingBlock />;
  return (
    <div className="flex flex-col gap-4">
      <TaxRatesCard />
      <PresetCard business={business} />
      <CalculationCard business={business} />
    </div>
  );
}

function TaxRatesCard() {
  const { t } = useTranslation();
  const { businessId, onError } = useApp();
  const taxes = useCommandQuery("list_taxes", { business_id: businessId });
  const [editing, setEditing] = useState<TaxDraft | null>(null);

  const archive = async (id: number) => {
    try {
      await invokeCommand("archive_tax", { business_id: businessId, id });
      invalidateAllQueries();
    } catch (error) {
      onError(error);
    }
  };

  const type = (row: TaxRow) =>
    row.compound
      ? t("taxes.compound_long", "Compound (on top of other taxes)")
      : Number(row.rate) < 0
        ? t("taxes.withholding", "Withholding")
        : t("taxes.standard", "Standard");

  return (
    <Card
      title={t("taxes.rates", "Tax rates")}
      padded={false}
      actions={
        <Button variant="primary" size="sm" onClick={() => setEditing(NEW_TAX)}>
          <Plus aria-hidden className="size-3.5" />
          {t("taxes.add", "Add tax rate")}
        </Button>
      }
    >
      {!taxes.data ? (
        <LoadingBlock />
      ) : taxes.data.length === 0 ? (
        <p className="px-4 py-6 text-center text-[13px] text-muted">
          {t("taxes.none", "No tax rates yet.")}
        </p>
      ) : (
        <Table>
          <thead>
            <tr>
              <TableHeadCell>{t("taxes.name", "Name")}</TableHeadCell>
              <TableHeadCell align="right">{t("taxes.rate", "Rate")}</TableHeadCell>
              <TableHeadCell>{t("taxes.type", "Type")}</TableHeadCell>
              <TableHeadCell />
            </tr>
          </thead>
          <tbody>
            {taxes.data.map((row) => (
              <TableRow key={row.id}>
                <TableCell>
                  <span className="font-medium">{row.name}</span>
                  {row.is_default === 1 && (
                    <Badge color="blue" className="ml-2">
                      {t("taxes.default", "Default")}
                    </Badge>
                  )}
                </TableCell>
                <TableCell align="right">{formatPercent(row.rate)}</TableCell>
                <TableCell className="text-muted">{type(row)}</TableCell>
                <TableCell align="right" className="w-24 whitespace-nowrap">
                  <IconButton
                    label={t("common.edit", "Edit")}
                    icon={<Pencil aria-hidden />}
                    onClick={() => setEditing(draftOf(row))}
                  />
                  <IconButton
                    label={t("common.archive", "Archive")}
                    icon={<Trash2 aria-hidden />}
                    onClick={() => void archive(row.id)}
                  />
                </TableCell>
              </TableRow>
            ))}
          </tbody>
        </Table>
      )}
      {editing && <TaxRateDialog start={editing} onClose={() => setEditing(null)} />}
    </Card>
  );
}

function PresetCard({ business }: { business: Business }) {
  const { t } = useTranslation();
  const { ref, businessId, onError } = useApp();
  // Taken once: a reload of the business does not move the user's choice.
  const [country, setCountry] = useState(() => business.country ?? "US");
  const [adding, setAdding] = useState(false);
  const preset = ref.presets.find((candidate) => candidate.code === country);

  const add = async () => {
    setAdding(true);
    try {
      const added = await invokeCommand("apply_tax_preset", {
        business_id: businessId,
        country,
      });
      invalidateAllQueries();
      toast.success(t("taxes.added_n", "Added {{n}} tax rates", counted(added)));
    } catch (error) {
      onError(error);
    } finally {
      setAdding(false);
    }
  };

  return (
    <Card title={t("taxes.presets", "Add rates from a country preset")}>
      <div className="flex flex-wrap items-end gap-3">
        <Field label={t("address.country", "Country")} className="w-64">
          <CountrySelect value={country} onChange={setCountry} allowEmpty={country === ""} />
        </Field>
        <div className="flex min-h-[34px] flex-1 flex-wrap items-center gap-1.5">
          {preset?.taxes.map((tax) => (
            <Badge key={tax.name}>{tax.name}</Badge>
          ))}
        </div>
        <Button loading={adding} onClick={() => void add()}>
          {t("common.add", "Add")}
        </Button>
      </div>
    </Card>
  );
}

function CalculationCard({ business }: { business: Business }) {
  const { t } = useTranslation();
  const { businessId, reload, onError } = useApp();
  const [priceMode, setPriceMode] = useState(() => business.price_mode ?? "exclusive");
  const [rounding, setRounding] = useState(() => business.tax_rounding ?? "per_line");

  const save = async () => {
    try {
      await invokeCommand("update_business", {
        business_id: businessId,
        input: businessInput(business, { price_mode: priceMode, tax_rounding: rounding }),
      });
      await reload();
      toast.success(t("settings.saved", "Settings saved"));
    } catch (error) {
      onError(error);
    }
  };

  return (
    <Card title={t("taxes.calculation", "Calculation")}>
      <Form className="flex flex-col gap-4">
        <FieldRow>
          <Field
            label={t("taxes.price_mode", "Prices you enter are")}
            hint={t(
              "taxes.price_mode_hint",
              "Inclusive is common for B2C in UK, EU and Australia. Can be changed per document.",
            )}
          >
            <Select value={priceMode} onChange={(event) => setPriceMode(event.target.value)}>
              <option value="exclusive">{t("documents.tax_exclusive", "Tax exclusive")}</option>
              <option value="inclusive">{t("documents.tax_inclusive", "Tax inclusive")}</option>
            </Select>
          </Field>
          <Field
            label={t("taxes.rounding", "Tax rounding")}
            hint={t(
              "taxes.rounding_hint",
              "Some tax authorities require rounding on the invoice total rather than per line.",
            )}
          >
            <Select value={rounding} onChange={(event) => setRounding(event.target.value)}>
              <option value="per_line">{t("taxes.per_line", "Round per line")}</option>
              <option value="per_document">{t("taxes.per_document", "Round on the total")}</option>
            </Select>
          </Field>
        </FieldRow>
        <SettingsSaveBar onSave={() => void save()} />
      </Form>
    </Card>
  );
}
