import * as Dialog from "@radix-ui/react-dialog";
import { X } from "lucide-react";
import { useId, useRef, type HTMLAttributes, type ReactNode, type RefObject } from "react";
import { useTranslation } from "react-i18next";
import { mergeClasses } from "../lib/mergeClasses";
import { Form } from "./Form";

const SIZES = { sm: "max-w-md", md: "max-w-xl", lg: "max-w-3xl", xl: "max-w-5xl" } as const;

const FIELDS =
  "input:not([type=hidden]):not(:disabled), select:not(:disabled), textarea:not(:disabled)";

export interface ModalProps extends Omit<HTMLAttributes<HTMLDivElement>, "title"> {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  title: ReactNode;
  description?: ReactNode;
  size?: keyof typeof SIZES;
  footer?: ReactNode;
  // What takes the focus on opening; by default the first field of the body, else the
  // dialog itself. Never the × button: Enter would close what the user just opened.
  initialFocus?: RefObject<HTMLElement | null>;
  children?: ReactNode;
}

// Controlled: the caller decides whether it is open; the close button, Escape and a
// click on the backdrop only ask. Only the body scrolls, header and footer stay.
export function Modal({
  open,
  onOpenChange,
  title,
  description,
  size = "md",
  footer,
  initialFocus,
  className,
  children,
  ...rest
}: ModalProps) {
  const { t } = useTranslation();
  const titleId = useId();
  const body = useRef<HTMLDivElement>(null);
  const content = useRef<HTMLDivElement>(null);
  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      <Dialog.Portal>
        <Dialog.Overlay className="fixed inset-0 z-50 bg-slate-900/40 backdrop-blur-[2px]" />
        <Dialog.Content
          ref={content}
          aria-describedby={description === undefined ? titleId : undefined}
          onOpenAutoFocus={(event) => {
            event.preventDefault();
            const target =
              initialFocus?.current ??
              body.current?.querySelector<HTMLElement>(FIELDS) ??
              content.current;
            target?.focus();
          }}
          className={mergeClasses(
            "surface fixed top-1/2 left-1/2 z-50 flex max-h-[88vh] w-[calc(100vw-32px)] -translate-x-1/2 -translate-y-1/2 flex-col rounded-2xl border border-app shadow-2xl focus:outline-none",
            SIZES[size],
            className,
          )}
          {...rest}
        >
          <div className="flex items-start justify-between gap-3 border-b border-app px-5 py-4">
            <div className="min-w-0">
              <Dialog.Title id={titleId} className="text-[15px] font-bold">
                {title}
              </Dialog.Title>
              {description !== undefined && (
                <Dialog.Description className="mt-0.5 text-[13px] text-muted">
                  {description}
                </Dialog.Description>
              )}
            </div>
            <Dialog.Close
              aria-label={t("common.close", "Close")}
              className="rounded-md p-1 text-muted hover:bg-[var(--surface-2)] hover:text-[var(--text)] focus-visible:ring-2 focus-visible:ring-brand-500/40 focus-visible:outline-none"
            >
              <X aria-hidden className="size-4" />
            </Dialog.Close>
          </div>
          {/* Body and footer are one form: Enter in a field presses the footer's Save. */}
          <Form className="contents">
            <div ref={body} className="min-h-0 flex-1 overflow-y-auto px-5 py-4">
              {children}
            </div>
            {footer && (
              <div className="flex items-center justify-end gap-2 border-t border-app px-5 py-3">
                {footer}
              </div>
            )}
          </Form>
        </Dialog.Content>
      </Dialog.Portal>
    </Dialog.Root>
  );
}
