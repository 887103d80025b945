import {
  createContext,
  useContext,
  useId,
  type HTMLAttributes,
  type LabelHTMLAttributes,
  type ReactNode,
} from "react";
import { mergeClasses } from "../lib/mergeClasses";

export function FieldLabel({
  className,
  children,
  ...rest
}: LabelHTMLAttributes<HTMLLabelElement> & { children: ReactNode }) {
  return (
    <label
      className={mergeClasses("mb-1 block text-xs font-medium text-muted", className)}
      {...rest}
    >
      {children}
    </label>
  );
}

// What a control inside a `Field` carries so that assistive technology reads the label as
// its name and the hint or error as its description.
export interface FieldControlProps {
  id?: string;
  "aria-describedby"?: string;
  "aria-required"?: true;
  "aria-invalid"?: true;
}

const FieldContext = createContext<FieldControlProps>({});

// Set for the fields of a FieldRow, whose labels stand at the foot of the row's first track.
const InFieldRow = createContext(false);

// The kit's controls take these by themselves; a control of a screen's own spreads them
// onto its focusable element. The field owns the id, since its label points at it.
export function useFieldControl(): FieldControlProps {
  return useContext(FieldContext);
}

export interface FieldProps extends Omit<HTMLAttributes<HTMLDivElement>, "children"> {
  label?: ReactNode;
  hint?: ReactNode;
  error?: ReactNode;
  required?: boolean;
  children: ReactNode;
}

// One control per field. The error replaces the hint: one line under the control, never two.
export function Field({ label, hint, error, required, className, children, ...rest }: FieldProps) {
  const id = useId();
  const note = error || hint;
  const control: FieldControlProps = {
    id: `${id}control`,
    "aria-describedby": note ? `${id}note` : undefined,
    "aria-required": required ? true : undefined,
    "aria-invalid": error ? true : undefined,
  };
  const inRow = useContext(InFieldRow);
  return (
    <div className={className} {...rest}>
      {label !== undefined && (
        <FieldLabel htmlFor={control.id} className={inRow ? "self-end" : undefined}>
          {label}
          {required && (
            <span aria-hidden className="text-danger">
              {" *"}
            </span>
          )}
        </FieldLabel>
      )}
      <InFieldRow.Provider value={false}>
        <FieldContext.Provider value={control}>{children}</FieldContext.Provider>
      </InFieldRow.Provider>
      {note && (
        <span
          id={`${id}note`}
          className={mergeClasses("mt-1 block text-[11px]", error ? "text-danger" : "text-muted")}
        >
          {note}
        </span>
      )}
    </div>
  );
}

// Fields side by side whose controls line up although one label wraps to a second line:
// each field's label, control and note sit on three rows shared across the row. Two
// columns unless the caller's class says otherwise. The labels are aligned by the fields
// themselves: a rule on "the first child of each child" would make the web engine restyle
// every element of the page whenever any element gains or loses a child.
export function FieldRow({ className, children, ...rest }: HTMLAttributes<HTMLDivElement>) {
  return (
    <div
      className={mergeClasses(
        "grid grid-cols-2 grid-rows-[auto_auto_auto] gap-x-4 gap-y-0",
        "*:row-span-3 *:grid *:grid-rows-subgrid",
        className,
      )}
      {...rest}
    >
      <InFieldRow.Provider value={true}>{children}</InFieldRow.Provider>
    </div>
  );
}
