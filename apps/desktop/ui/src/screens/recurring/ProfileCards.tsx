import { useTranslation } from "react-i18next";
import { Card } from "../../components/Card";
import { Checkbox } from "../../components/Checkbox";
import { Field } from "../../components/Field";
import { Input } from "../../components/Input";
import { DateField } from "../../components/app/DateField";
import { Select } from "../../components/Select";
import { Table, TableCell, TableRow } from "../../components/Table";
import { WholeNumberField } from "../../components/WholeNumberField";
import type { RunRow } from "../../core/commands";
import { navigate } from "../../core/router";
import { formatDate } from "../../lib/format";
import type { ListedCustomer } from "../customers/customer";
import { CustomerPicker } from "../documents/editor/CustomerPicker";
import { DocumentNotesFields, DocumentTermsFields } from "../documents/editor/DocumentTermsFields";
import { LinesWithTotals, type LinesWithTotalsProps } from "../documents/editor/LinesWithTotals";
import { FREQUENCIES, PAYMENT_DUE, REPEAT_EVERY, STOP_AFTER, type Schedule } from "./recurring";

export interface ScheduleCardProps {
  schedule: Schedule;
  setSchedule: (patch: Partial<Schedule>) => void;
  pickCustomer: (id: number, customer: ListedCustomer) => void;
}

// When the profile's invoices are made, for whom, and what happens to each.
export function ScheduleCard({ schedule, setSchedule, pickCustomer }: ScheduleCardProps) {
  const { t } = useTranslation();
  const scheduleText = (member: "name") => ({
    value: schedule[member],
    onChange: (event: { target: { value: string } }) =>
      setSchedule({ [member]: event.target.value }),
  });
  const scheduleCount = (member: "interval" | "max_count" | "due_days") => ({
    value: schedule[member],
    onChange: (text: string) => setSchedule({ [member]: text }),
  });

  return (
    <Card title={t("recurring.schedule", "Schedule")}>
      <div className="grid grid-cols-12 gap-x-4 gap-y-3">
        <Field
          label={t("recurring.name", "Name")}
          hint={t("recurring.name_hint", "For your reference, e.g. “Monthly retainer”")}
          className="col-span-6 xl:col-span-4"
        >
          <Input {...scheduleText("name")} />
        </Field>
        <Field
          label={t("common.customer", "Customer")}
          required
          className="col-span-6 xl:col-span-4"
        >
          <CustomerPicker value={schedule.customer_id} onChange={pickCustomer} />
        </Field>
        <Field label={t("recurring.frequency", "Frequency")} className="col-span-6 xl:col-span-2">
          <Select
            value={schedule.frequency}
            onChange={(event) => setSchedule({ frequency: event.target.value })}
          >
            {FREQUENCIES.map((entry) => (
              <option key={entry.value} value={entry.value}>
                {t(entry.key, entry.label)}
              </option>
            ))}
          </Select>
        </Field>
        <WholeNumberField
          label={t("recurring.every", "Repeat every")}
          className="col-span-6 xl:col-span-2"
          range={REPEAT_EVERY}
          placeholder="1"
          {...scheduleCount("interval")}
        />
        <Field
          label={t("recurring.start", "First invoice date")}
          className="col-span-6 xl:col-span-3"
        >
          <DateField
            value={schedule.start_date}
            onChange={(date) => setSchedule({ start_date: date })}
          />
        </Field>
        <Field
          label={t("recurring.end", "End date (optional)")}
          className="col-span-6 xl:col-span-3"
        >
          <DateField
            value={schedule.end_date}
            onChange={(date) => setSchedule({ end_date: date })}
          />
        </Field>
        <WholeNumberField
          label={t("recurring.max", "Stop after (invoices)")}
          className="col-span-6 xl:col-span-3"
          range={STOP_AFTER}
          placeholder="∞"
          {...scheduleCount("max_count")}
        />
        <WholeNumberField
          label={t("recurring.due_days", "Payment due (days after issue)")}
          className="col-span-6 xl:col-span-3"
          range={PAYMENT_DUE}
          placeholder="0"
          {...scheduleCount("due_days")}
        />
      </div>
      <div className="mt-4 flex flex-col gap-2">
        <Checkbox
          checked={schedule.mark_sent}
          onChange={(mark_sent) => setSchedule({ mark_sent })}
          label={t("recurring.mark_sent", "Create invoices as sent (not draft)")}
        />
        <Checkbox
          checked={schedule.auto_send}
          onChange={(auto_send) => setSchedule({ auto_send })}
          label={t("recurring.auto_send", "Email each invoice to the customer automatically")}
        />
        <p className="text-xs text-muted">
          {t(
            "recurring.catchup_note",
            "If Tallyvane was closed on a scheduled day, missed invoices are created with their original dates the next time you open the app.",
          )}
        </p>
      </div>
    </Card>
  );
}

// The invoice each run makes: its terms, lines, totals and notes.
export function TemplateCard(props: LinesWithTotalsProps) {
  const { t } = useTranslation();
  const { form, setForm } = props;
  return (
    <Card title={t("recurring.template", "Invoice template")}>
      <div className="grid grid-cols-12 gap-x-4 gap-y-3">
        <DocumentTermsFields
          form={form}
          onChange={setForm}
          fieldClassName="col-span-6 xl:col-span-3"
        />
      </div>
      <div className="mt-4">
        <LinesWithTotals {...props} />
      </div>
      <div className="mt-4 grid grid-cols-1 gap-4 md:grid-cols-2">
        <DocumentNotesFields form={form} onChange={setForm} rows={2} />
      </div>
    </Card>
  );
}

// The invoices the profile has made; shown once there is one.
export function RunHistoryCard({ runs }: { runs: readonly RunRow[] }) {
  const { t } = useTranslation();
  if (runs.length === 0) return null;
  return (
    <Card title={t("recurring.history", "Generated invoices")} padded={false}>
      <Table data-testid="recurring-history">
        <tbody>
          {runs.map((run) => (
            <TableRow
              key={run.id}
              onClick={
                run.document_id === null
                  ? undefined
                  : () => navigate(`/documents/${run.document_id}`)
              }
            >
              <TableCell className="whitespace-nowrap">{formatDate(run.occurrence_date)}</TableCell>
              <TableCell className="font-medium whitespace-nowrap">{run.number ?? "—"}</TableCell>
              <TableCell className="text-muted">
                {run.emailed === 1 ? t("recurring.emailed", "Emailed") : ""}
              </TableCell>
              <TableCell className="text-xs text-danger">{run.error}</TableCell>
            </TableRow>
          ))}
        </tbody>
      </Table>
    </Card>
  );
}
