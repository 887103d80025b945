import * as TabsPrimitive from "@radix-ui/react-tabs";
import type { ComponentPropsWithoutRef, ReactNode } from "react";

export interface TabsProps extends Omit<
  ComponentPropsWithoutRef<typeof TabsPrimitive.Root>,
  "value" | "onChange" | "onValueChange"
> {
  value: string;
  onChange: (value: string) => void;
  tabs: { value: string; label: ReactNode }[];
}

// The strip only: the caller renders the content of the current value below it.
export function Tabs({ value, onChange, tabs, children, ...rest }: TabsProps) {
  return (
    <TabsPrimitive.Root value={value} onValueChange={onChange} {...rest}>
      <TabsPrimitive.List className="mb-4 flex gap-4 overflow-x-auto border-b border-app">
        {tabs.map((tab) => (
          <TabsPrimitive.Trigger
            key={tab.value}
            value={tab.value}
            className="-mb-px border-b-2 border-transparent px-0.5 py-2 text-[13px] font-medium whitespace-nowrap text-muted hover:text-[var(--text)] data-[state=active]:border-brand-600 data-[state=active]:text-[var(--text)]"
          >
            {tab.label}
          </TabsPrimitive.Trigger>
        ))}
      </TabsPrimitive.List>
      {children}
    </TabsPrimitive.Root>
  );
}
