import { Fragment } from "react";
import { useTranslation } from "react-i18next";
import { BackLink } from "../../../components/app/BackLink";
import { Button } from "../../../components/Button";
import { MenuItem, MenuSeparator, MoreMenu } from "../../../components/DropdownMenu";
import { kindLabel } from "../../../components/kindLabel";
import { PageHeader } from "../../../components/PageHeader";
import { StatusBadge } from "../../../components/StatusBadge";
import { kindListPath, navLabel } from "../../../frame/nav";
import { offeredButtons, offeredMenu, type ViewMenuItem } from "./offer";
import type { ButtonAction, HeaderButton, MenuAction } from "./viewActions";
import type { ViewedDocument } from "./viewedDocument";

export interface ViewHeaderProps {
  document: ViewedDocument;
  buttonActions: Record<HeaderButton, ButtonAction>;
  menuActions: Record<ViewMenuItem, MenuAction>;
}

// The document's kind, number, status and customer, with the buttons and the More menu
// that the offer's table shows for it.
export function ViewHeader({ document, buttonActions, menuActions }: ViewHeaderProps) {
  const { t } = useTranslation();
  const kind = document.kind;
  const buttons = offeredButtons(document).filter(
    (button): button is HeaderButton => button !== "more",
  );
  const menu = offeredMenu(document);
  const afterDuplicate = menu[menu.indexOf("duplicate") + 1];

  return (
    <PageHeader
      back={<BackLink label={navLabel(t, kindListPath(kind))} fallback={kindListPath(kind)} />}
      title={
        <span className="flex min-w-0 items-center gap-2">
          <span className="truncate">
            {kindLabel(t, kind)} {document.number ?? ""}
          </span>
          <StatusBadge status={document.display_status} />
        </span>
      }
      subtitle={
        <a
          href={`#/customers/${document.customer_id}`}
          className="hover:text-[var(--text)] hover:underline"
        >
          {document.customer?.name}
        </a>
      }
      actions={
        <>
          {buttons.map((button) => {
            const { icon: Icon, label, title, variant, loading, click } = buttonActions[button];
            return (
              <Button
                key={button}
                variant={variant}
                loading={loading}
                title={title}
                onClick={click}
              >
                {Icon && <Icon aria-hidden className="size-3.5" />}
                {label}
              </Button>
            );
          })}
          <MoreMenu>
            {menu.map((item) => {
              const { icon: Icon, label, danger, select } = menuActions[item];
              return (
                <Fragment key={item}>
                  {item === afterDuplicate && <MenuSeparator />}
                  <MenuItem
                    icon={<Icon aria-hidden />}
                    label={label}
                    danger={danger}
                    onSelect={select}
                  />
                </Fragment>
              );
            })}
          </MoreMenu>
        </>
      }
    />
  );
}
