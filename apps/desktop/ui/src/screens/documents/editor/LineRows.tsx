import { ChevronDown, ChevronUp, Percent, Plus, Trash2 } from "lucide-react";
import {
  memo,
  useCallback,
  useId,
  useLayoutEffect,
  useMemo,
  useRef,
  type Dispatch,
  type SetStateAction,
} from "react";
import { useTranslation } from "react-i18next";
import { AmountInput, AmountNote, useAmountMessage } from "../../../components/AmountInput";
import { Button } from "../../../components/Button";
import { IconButton } from "../../../components/IconButton";
import { FIELD_CLASSES, Input } from "../../../components/Input";
import { formatMoney } from "../../../lib/format";
import { mergeClasses } from "../../../lib/mergeClasses";
import type { Item, TaxRate } from "../../items/item";
import { ItemPicker } from "./ItemPicker";
import { LineDiscountInput } from "./LineDiscountInput";
import { lineCounts, newLine, type EditorLine } from "./lines";
import { TaxPicker } from "./TaxPicker";
import type { LiveTotals } from "./useLiveTotals";

export interface LineRowsProps {
  lines: readonly EditorLine[];
  setLines: Dispatch<SetStateAction<EditorLine[]>>;
  taxes: readonly TaxRate[];
  currency: string;
  totals: LiveTotals | null;
  defaultTaxIds: readonly string[];
}

// Each counting line's amount from the reply, by the line it was computed for.
export function lineAmounts(
  lines: readonly EditorLine[],
  totals: LiveTotals | null,
): Map<string, number> {
  const amounts = new Map<string, number>();
  if (!totals) return amounts;
  const sent = new Map(totals.lineKeys.map((key, index) => [key, index]));
  for (const line of lines) {
    const entry = lineCounts(line) ? totals.lines[sent.get(line.key) ?? -1] : undefined;
    if (entry) amounts.set(line.key, entry.amount);
  }
  return amounts;
}

// What choosing a catalog item does to a line: an item without taxes keeps the line's.
export function withItem(line: EditorLine, item: Item): EditorLine {
  return {
    ...line,
    item_id: item.id,
    name: item.name,
    description: item.description ?? "",
    unit: item.unit ?? "",
    unit_price: item.unit_price,
    tax_ids: item.tax_ids && item.tax_ids.length > 0 ? [...item.tax_ids] : line.tax_ids,
  };
}

// The amount and the remove button stay at the right edge while a narrow window scrolls
// the other columns under them.
const PINNED = "surface sticky z-[1]";

// Shown while the row is hovered or one of its controls has the focus; never a tab stop.
const ROW_TOOL =
  "opacity-0 group-hover:opacity-100 group-focus-within:opacity-100 focus-visible:opacity-100";

function grow(field: HTMLTextAreaElement) {
  field.style.height = "auto";
  field.style.height = `${field.scrollHeight}px`;
}

interface LineRowProps {
  line: EditorLine;
  amount: string;
  first: boolean;
  last: boolean;
  discountColumn: boolean;
  taxes: readonly TaxRate[];
  currency: string;
  change: (key: string, patch: Partial<EditorLine>) => void;
  pickItem: (key: string, item: Item) => void;
  move: (key: string, step: -1 | 1) => void;
  remove: (key: string) => void;
}

// One row; drawn again only when its own line or amount changes, so typing in one line
// of a long document does not redraw the others.
const LineRow = memo(function LineRow({
  line,
  amount,
  first,
  last,
  discountColumn,
  taxes,
  currency,
  change,
  pickItem,
  move,
  remove,
}: LineRowProps) {
  const { t } = useTranslation();
  const key = line.key;
  const description = useRef<HTMLTextAreaElement>(null);
  // The sentence under a red field; the editor's Save waits while one shows.
  const notes = useId();
  const quantityMessage = useAmountMessage(line.quantity);
  const priceMessage = useAmountMessage(line.unit_price, currency);
  // Sized to its text when that changes only: measuring lays out the whole page.
  useLayoutEffect(() => {
    if (description.current) grow(description.current);
  }, [line.description]);
  return (
    <tr className="group align-top" data-testid="line-row">
      <td className="py-2 pr-1">
        <div className={mergeClasses("flex flex-col", ROW_TOOL)}>
          <button
            type="button"
            tabIndex={-1}
            aria-label="↑"
            disabled={first}
            onClick={() => move(key, -1)}
            className="rounded text-muted hover:text-[var(--text)] disabled:opacity-30"
          >
            <ChevronUp aria-hidden className="size-3.5" />
          </button>
          <button
            type="button"
            tabIndex={-1}
            aria-label="↓"
            disabled={last}
            onClick={() => move(key, 1)}
            className="rounded text-muted hover:text-[var(--text)] disabled:opacity-30"
          >
            <ChevronDown aria-hidden className="size-3.5" />
          </button>
        </div>
      </td>
      <td className="py-2 pr-2">
        <ItemPicker
          name={line.name}
          aria-label={t("lines.item", "Item")}
          placeholder={t("lines.item_placeholder", "Item or service")}
          onNameChange={(name) => change(key, { name })}
          onPick={(item) => pickItem(key, item)}
        />
        <textarea
          rows={1}
          value={line.description}
          aria-label={t("lines.description_placeholder", "Description (optional)")}
          placeholder={t("lines.description_placeholder", "Description (optional)")}
          ref={description}
          onChange={(event) => change(key, { description: event.target.value })}
          className={mergeClasses(
            FIELD_CLASSES,
            "mt-1 resize-none overflow-hidden border-transparent bg-transparent py-1 text-[12px] text-muted",
          )}
        />
      </td>
      <td className="py-2 pr-2">
        <AmountInput
          value={line.quantity}
          aria-label={t("lines.qty", "Qty")}
          {...(quantityMessage && { "aria-invalid": true, "aria-describedby": `${notes}qty` })}
          onChange={(quantity) => change(key, { quantity })}
        />
        <AmountNote id={`${notes}qty`} message={quantityMessage} />
      </td>
      <td className="py-2 pr-2">
        <Input
          value={line.unit}
          aria-label={t("lines.unit", "Unit")}
          onChange={(event) => change(key, { unit: event.target.value })}
        />
      </td>
      <td className="py-2 pr-2">
        <AmountInput
          value={line.unit_price}
          placeholder="0.00"
          aria-label={t("lines.price", "Price")}
          {...(priceMessage && { "aria-invalid": true, "aria-describedby": `${notes}price` })}
          onChange={(unit_price) => change(key, { unit_price })}
        />
        <AmountNote id={`${notes}price`} message={priceMessage} />
      </td>
      <td className="py-2 pr-2">
        {discountColumn || line.discount ? (
          <LineDiscountInput
            value={line.discount}
            currency={currency}
            aria-label={t("lines.discount", "Discount")}
            onChange={(discount) => change(key, { discount })}
          />
        ) : (
          <IconButton
            label={t("lines.add_discount", "Add discount")}
            icon={<Percent />}
            tabIndex={-1}
            className={mergeClasses("mt-0.5", ROW_TOOL)}
            onClick={() => change(key, { discount: { kind: "percent", value: "" } })}
          />
        )}
      </td>
      <td className="py-2 pr-2">
        <TaxPicker
          taxes={taxes}
          value={line.tax_ids}
          onChange={(tax_ids) => change(key, { tax_ids })}
        />
      </td>
      <td className={mergeClasses("py-2 pr-1", PINNED, "right-8")}>
        {/* Its own box: a new amount redraws this cell without laying out the table again. */}
        <div className="tabular h-[34px] overflow-hidden text-right text-[13px] leading-[34px] font-medium whitespace-nowrap [contain:strict]">
          {amount}
        </div>
      </td>
      <td className={mergeClasses("py-2", PINNED, "right-0")}>
        <IconButton
          label={t("common.remove", "Remove")}
          icon={<Trash2 />}
          tabIndex={-1}
          className={mergeClasses("mt-0.5 hover:text-red-600", ROW_TOOL)}
          onClick={() => remove(key)}
        />
      </td>
    </tr>
  );
});

export function LineRows({
  lines,
  setLines,
  taxes,
  currency,
  totals,
  defaultTaxIds,
}: LineRowsProps) {
  const { t } = useTranslation();
  const amounts = useMemo(() => lineAmounts(lines, totals), [lines, totals]);
  const discountColumn = lines.some((line) => line.discount !== null);
  const defaults = defaultTaxIds.join(",");

  const change = useCallback(
    (key: string, patch: Partial<EditorLine>) =>
      setLines((current) =>
        current.map((line) => (line.key === key ? { ...line, ...patch } : line)),
      ),
    [setLines],
  );
  const pickItem = useCallback(
    (key: string, item: Item) =>
      setLines((current) =>
        current.map((line) => (line.key === key ? withItem(line, item) : line)),
      ),
    [setLines],
  );
  const move = useCallback(
    (key: string, step: -1 | 1) =>
      setLines((current) => {
        const from = current.findIndex((line) => line.key === key);
        const to = from + step;
        if (from < 0 || to < 0 || to >= current.length) return current;
        const next = [...current];
        [next[from], next[to]] = [next[to], next[from]];
        return next;
      }),
    [setLines],
  );
  const remove = useCallback(
    (key: string) =>
      setLines((current) => {
        const rest = current.filter((line) => line.key !== key);
        return rest.length > 0 ? rest : [newLine(defaults === "" ? [] : defaults.split(","))];
      }),
    [setLines, defaults],
  );

  const head = "pb-2 pr-2 text-left text-[11px] font-bold tracking-wider text-muted uppercase";
  return (
    <div>
      <div className="overflow-x-auto">
        {/* Fixed columns: a keystroke in one line lays out that line, not the whole table.
            They take 624 px, 712 with discounts; the item keeps at least 200 px beside them,
            and a narrower card scrolls the lines sideways. */}
        <table
          className={mergeClasses(
            "w-full table-fixed border-collapse text-[13px]",
            discountColumn ? "min-w-[912px]" : "min-w-[824px]",
          )}
        >
          <thead>
            <tr>
              <th className="w-6" />
              <th className={head}>{t("lines.item", "Item")}</th>
              <th className={mergeClasses(head, "w-20 text-right")}>{t("lines.qty", "Qty")}</th>
              <th className={mergeClasses(head, "w-20")}>{t("lines.unit", "Unit")}</th>
              <th className={mergeClasses(head, "w-28 text-right")}>{t("lines.price", "Price")}</th>
              <th className={mergeClasses(head, discountColumn ? "w-32" : "w-10")}>
                {discountColumn ? t("lines.discount", "Discount") : null}
              </th>
              <th className={mergeClasses(head, "w-36")}>{t("lines.tax", "Tax")}</th>
              <th className={mergeClasses(head, PINNED, "right-8 w-28 pr-1 text-right")}>
                {t("lines.amount", "Amount")}
              </th>
              <th className={mergeClasses(PINNED, "right-0 w-8")} />
            </tr>
          </thead>
          <tbody>
            {lines.map((line, index) => {
              const amount = amounts.get(line.key);
              return (
                <LineRow
                  key={line.key}
                  line={line}
                  amount={amount === undefined ? "" : formatMoney(amount, currency)}
                  first={index === 0}
                  last={index === lines.length - 1}
                  discountColumn={discountColumn}
                  taxes={taxes}
                  currency={currency}
                  change={change}
                  pickItem={pickItem}
                  move={move}
                  remove={remove}
                />
              );
            })}
          </tbody>
        </table>
      </div>
      <Button
        variant="ghost"
        size="sm"
        className="mt-2"
        onClick={() => setLines((current) => [...current, newLine(defaultTaxIds)])}
      >
        <Plus aria-hidden className="size-3.5" />
        {t("lines.add", "Add line")}
      </Button>
    </div>
  );
}
