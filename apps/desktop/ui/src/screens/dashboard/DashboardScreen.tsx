import { counted } from "../../i18n";
import { AlertTriangle, FilePen, FilePlus, Repeat, UserPlus } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "../../components/Button";
import { Card } from "../../components/Card";
import { DocumentNumber } from "../../components/DocumentNumber";
import { EmptyState } from "../../components/EmptyState";
import { kindLabel } from "../../components/kindLabel";
import { LoadingBlock } from "../../components/LoadingBlock";
import { PageHeader } from "../../components/PageHeader";
import { Select } from "../../components/Select";
import { StatCard } from "../../components/StatCard";
import { StatusBadge } from "../../components/StatusBadge";
import { Table, TableCell, TableRow } from "../../components/Table";
import { useBusinessCurrency } from "../../components/app/useBusinessCurrency";
import { useApp } from "../../core/AppProvider";
import { useCommandQuery } from "../../core/queries";
import { navigate } from "../../core/router";
import { formatDate, formatMoney } from "../../lib/format";
import { currencyMenu } from "./dashboard";
import { MonthsChart } from "./MonthsChart";

export function DashboardScreen() {
  const { t } = useTranslation();
  const { business, businessId } = useApp();
  const businessCurrency = useBusinessCurrency();
  // Starts at the business's currency each time the screen is opened, and again when
  // another business becomes active: its documents may be in none of the codes before.
  const [chosen, setChosen] = useState(businessCurrency);
  const [shownBusiness, setShownBusiness] = useState(businessId);
  if (businessId !== shownBusiness) {
    setShownBusiness(businessId);
    setChosen(businessCurrency);
  }
  const query = useCommandQuery("dashboard", {
    business_id: businessId,
    currency: chosen,
  });

  const newQuote = (
    <Button onClick={() => navigate("/documents/new?kind=quote")}>
      <FilePen aria-hidden className="size-4" />
      {t("dashboard.new_quote", "New quote")}
    </Button>
  );
  const newInvoice = (
    <Button variant="primary" onClick={() => navigate("/documents/new?kind=invoice")}>
      <FilePlus aria-hidden className="size-4" />
      {t("dashboard.new_invoice", "New invoice")}
    </Button>
  );

  // Only the reply for this business and currency is shown, never the one before it.
  const data = query.data;
  if (!data) return <LoadingBlock />;
  const money = (amount: number, currency = data.currency) => formatMoney(amount, currency);
  const menu = currencyMenu(data);

  return (
    <>
      <PageHeader
        title={t("dashboard.greeting", "Welcome back")}
        subtitle={business?.name}
        actions={
          <>
            {menu && (
              <div className="w-28">
                <Select
                  aria-label={t("common.currency", "Currency")}
                  value={menu.value}
                  onChange={(event) => setChosen(event.target.value)}
                >
                  {menu.value === "" && <option value="" hidden />}
                  {menu.options.map((code) => (
                    <option key={code} value={code}>
                      {code}
                    </option>
                  ))}
                </Select>
              </div>
            )}
            {newQuote}
            {newInvoice}
          </>
        }
      />
      <div className="grid grid-cols-2 gap-4 lg:grid-cols-4">
        <StatCard
          data-testid="stat-card"
          label={t("dashboard.outstanding", "Outstanding")}
          value={money(data.outstanding)}
          sub={t("dashboard.unpaid_invoices", "Unpaid invoices")}
        />
        <StatCard
          data-testid="stat-card"
          label={t("dashboard.overdue", "Overdue")}
          value={money(data.overdue)}
          tone={data.overdue > 0 ? "red" : undefined}
          sub={t("dashboard.overdue_count", "{{n}} invoices", counted(data.overdue_count))}
        />
        <StatCard
          data-testid="stat-card"
          label={t("dashboard.received_month", "Received this month")}
          value={money(data.received_month)}
          tone="green"
          sub={t("dashboard.received_year", "{{v}} this year", { v: money(data.received_year) })}
        />
        <StatCard
          data-testid="stat-card"
          label={t("dashboard.invoiced_month", "Invoiced this month")}
          value={money(data.invoiced_month)}
          sub={t("dashboard.expenses_month", "{{v}} expenses", { v: money(data.expenses_month) })}
        />
      </div>
      {data.recent.length === 0 ? (
        <Card className="mt-4">
          <EmptyState
            icon={<FilePlus aria-hidden className="size-6" />}
            title={t("dashboard.empty_title", "Create your first invoice")}
            description={t(
              "dashboard.empty_desc",
              "Add a customer, then create an invoice or quote. Your PDF is generated instantly on this computer.",
            )}
            action={
              <div className="flex gap-2">
                <Button onClick={() => navigate("/customers?new=1")}>
                  <UserPlus aria-hidden className="size-4" />
                  {t("customers.new", "New customer")}
                </Button>
                {newInvoice}
              </div>
            }
          />
        </Card>
      ) : (
        <>
          <div className="mt-4 grid gap-4 xl:grid-cols-3">
            <Card className="xl:col-span-2" title={t("dashboard.last12", "Last 12 months")}>
              <MonthsChart data={data} />
            </Card>
            <Card title={t("dashboard.top_customers", "Top customers this year")}>
              {data.top_customers.length === 0 ? (
                <p className="text-[13px] text-muted">{t("common.nothing_yet", "Nothing yet.")}</p>
              ) : (
                <ul className="flex flex-col gap-1">
                  {data.top_customers.map((customer) => (
                    <li key={customer.id}>
                      <a
                        href={`#/customers/${customer.id}`}
                        className="-mx-2 flex items-center justify-between gap-3 rounded-md px-2 py-1.5 text-[13px] hover:bg-[var(--surface-2)]"
                      >
                        <span className="truncate">{customer.name}</span>
                        <span className="tabular font-medium">{money(customer.total)}</span>
                      </a>
                    </li>
                  ))}
                </ul>
              )}
            </Card>
          </div>
          <div className="mt-4 grid gap-4 xl:grid-cols-3">
            <Card
              className="xl:col-span-2"
              padded={false}
              title={t("dashboard.recent", "Recent documents")}
              actions={
                <a
                  href="#/invoices"
                  className="text-xs font-medium text-brand-600 hover:underline dark:text-brand-300"
                >
                  {t("common.view_all", "View all")}
                </a>
              }
            >
              <Table>
                <tbody>
                  {data.recent.map((row) => (
                    <TableRow key={row.id} onClick={() => navigate(`/documents/${row.id}`)}>
                      <TableCell>
                        <DocumentNumber className="block font-bold">{row.number}</DocumentNumber>
                        <div className="text-xs text-muted">
                          {kindLabel(t, row.kind)} · {row.customer_name}
                        </div>
                      </TableCell>
                      <TableCell className="text-muted">{formatDate(row.issue_date)}</TableCell>
                      <TableCell align="right">{money(row.total, row.currency)}</TableCell>
                      <TableCell align="right">
                        <StatusBadge status={row.display_status} />
                      </TableCell>
                    </TableRow>
                  ))}
                </tbody>
              </Table>
            </Card>
            <div className="flex flex-col gap-4">
              <Card
                padded={false}
                title={
                  <span className="flex items-center gap-1.5">
                    <AlertTriangle aria-hidden className="size-3.5 text-red-500" />
                    {t("dashboard.overdue_invoices", "Overdue invoices")}
                  </span>
                }
              >
                {data.overdue_list.length === 0 ? (
                  <p className="p-4 text-[13px] text-muted">
                    {t("dashboard.none_overdue", "Nothing overdue. Nice!")}
                  </p>
                ) : (
                  <Table>
                    <tbody>
                      {data.overdue_list.map((row) => (
                        <TableRow key={row.id} onClick={() => navigate(`/documents/${row.id}`)}>
                          <TableCell>
                            <div className="font-bold">{row.customer_name}</div>
                            <DocumentNumber className="block text-xs text-muted">
                              {row.number}
                            </DocumentNumber>
                          </TableCell>
                          <TableCell className="text-xs text-danger">
                            {t(
                              "dashboard.days_overdue",
                              "{{n}} days overdue",
                              counted(row.overdue_days),
                            )}
                          </TableCell>
                          <TableCell align="right" className="font-medium">
                            {money(row.balance, row.currency)}
                          </TableCell>
                        </TableRow>
                      ))}
                    </tbody>
                  </Table>
                )}
              </Card>
              {data.recurring_upcoming.length > 0 && (
                <Card
                  title={
                    <span className="flex items-center gap-1.5">
                      <Repeat aria-hidden className="size-3.5" />
                      {t("dashboard.upcoming_recurring", "Upcoming recurring invoices")}
                    </span>
                  }
                >
                  <ul className="flex flex-col gap-1">
                    {data.recurring_upcoming.map((profile) => (
                      <li key={profile.id}>
                        <a
                          href={`#/recurring/${profile.id}`}
                          className="-mx-2 flex items-center justify-between gap-3 rounded-md px-2 py-1.5 text-[13px] hover:bg-[var(--surface-2)]"
                        >
                          <span className="truncate">
                            {profile.name}
                            <span className="text-muted"> · {profile.customer_name}</span>
                          </span>
                          <span data-keep-clear className="whitespace-nowrap text-muted">
                            {profile.next_date ? formatDate(profile.next_date) : "—"}
                          </span>
                        </a>
                      </li>
                    ))}
                  </ul>
                </Card>
              )}
            </div>
          </div>
        </>
      )}
    </>
  );
}
