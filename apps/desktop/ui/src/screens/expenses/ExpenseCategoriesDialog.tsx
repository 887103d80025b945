import { Trash2 } from "lucide-react";
import { useState } from "react";
import { useTranslation } from "react-i18next";
import { Button } from "../../components/Button";
import { IconButton } from "../../components/IconButton";
import { Input } from "../../components/Input";
import { Modal } from "../../components/Modal";
import { useApp } from "../../core/AppProvider";
import { invokeForBusiness, type BusinessArgs, type BusinessCommand } from "../../core/bridge";
import { invalidateAllQueries } from "../../core/queries";
import { mergeClasses } from "../../lib/mergeClasses";
import type { ExpenseCategory } from "./expense";

export interface ExpenseCategoriesDialogProps {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  categories: readonly ExpenseCategory[];
}

// Categories are added and deleted here, both at once; their names are not edited.
export function ExpenseCategoriesDialog({
  open,
  onOpenChange,
  categories,
}: ExpenseCategoriesDialogProps) {
  const { t } = useTranslation();
  const { businessId, onError } = useApp();
  const [name, setName] = useState("");

  const call = async <K extends BusinessCommand>(command: K, args: BusinessArgs<K>) => {
    try {
      await invokeForBusiness(businessId, command, args);
      void invalidateAllQueries();
      return true;
    } catch (error) {
      onError(error);
      return false;
    }
  };
  const add = async () => {
    if (name.trim() === "") return;
    if (await call("save_expense_category", { id: null, name })) setName("");
  };

  return (
    <Modal
      open={open}
      onOpenChange={onOpenChange}
      size="sm"
      title={t("expenses.categories", "Expense categories")}
    >
      <ul className="mb-3">
        {categories.map((category, index) => (
          <li
            key={category.id}
            className={mergeClasses(
              "flex items-center justify-between py-1.5 text-[13px]",
              index < categories.length - 1 && "border-b border-app",
            )}
          >
            <span>{category.name}</span>
            <IconButton
              variant="danger-ghost"
              label={t("common.delete", "Delete")}
              icon={<Trash2 aria-hidden />}
              onClick={() => void call("delete_expense_category", { id: category.id })}
            />
          </li>
        ))}
      </ul>
      <div className="flex gap-2">
        <Input
          value={name}
          placeholder={t("expenses.new_category", "New category")}
          aria-label={t("expenses.new_category", "New category")}
          onChange={(event) => setName(event.target.value)}
          onKeyDown={(event) => {
            if (event.key === "Enter") void add();
          }}
        />
        <Button disabled={name.trim() === ""} onClick={() => void add()}>
          {t("common.add", "Add")}
        </Button>
      </div>
    </Modal>
  );
}
