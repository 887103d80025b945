import * as Popover from "@radix-ui/react-popover";
import { CalendarDays } from "lucide-react";
import { useEffect, useMemo, useRef, useState } from "react";
import { DayPicker } from "react-day-picker";
import { de, enUS, es, fr, pt } from "react-day-picker/locale";
import "react-day-picker/style.css";
import { useTranslation } from "react-i18next";
import { useApp } from "../../core/AppProvider";
import type { Business, ReferenceData } from "../../core/types";
import { datePatternPlaceholder, formatDatePattern, parseDatePattern } from "../../lib/datePattern";
import { mergeClasses } from "../../lib/mergeClasses";
import { Input, type InputProps } from "../Input";

// Only the interface's five languages: every other locale would weigh on the page's script.
const CALENDAR_LOCALES = { en: enUS, es, pt, fr, de };

// Holds the widest date of every language's own format, "30 septembre 2026", beside the
// calendar button.
export const DATE_FIELD_WIDTH = "w-44";

export interface DateFieldProps extends Omit<InputProps, "value" | "onChange" | "type"> {
  // `YYYY-MM-DD`, or "" for no date.
  value: string;
  onChange: (value: string) => void;
}

// The business's own pattern and the language its documents write month names in.
export function businessDateFormat(
  business: Business | null,
  ref: ReferenceData,
): { pattern: string; lang: string } {
  const locale = ref.locales?.find((row) => row.code === business?.locale);
  return {
    pattern: business?.date_format || locale?.date_format || "MMM D, YYYY",
    lang: locale?.lang ?? (business?.locale ?? "en").slice(0, 2),
  };
}

type WeekInfo = { firstDay: number };

// The first day of the week where the business is, 0 for Sunday, from the engine's locale
// data (a method in newer engines, a property in older ones); none when it has none.
export function weekStartsOn(tag: string | undefined): 0 | 1 | 2 | 3 | 4 | 5 | 6 | undefined {
  if (!tag) return undefined;
  try {
    const locale = new Intl.Locale(tag) as Intl.Locale & {
      getWeekInfo?: () => WeekInfo;
      weekInfo?: WeekInfo;
    };
    const first = (locale.getWeekInfo?.() ?? locale.weekInfo)?.firstDay;
    return first === undefined ? undefined : ((first % 7) as 0 | 1 | 2 | 3 | 4 | 5 | 6);
  } catch {
    return undefined;
  }
}

function isoToDate(iso: string): Date | undefined {
  const match = /^(\d{4})-(\d{2})-(\d{2})$/.exec(iso);
  if (!match) return undefined;
  const date = new Date(2000, 0, 1, 12);
  date.setFullYear(Number(match[1]), Number(match[2]) - 1, Number(match[3]));
  return date;
}

function dateToIso(date: Date): string {
  const pad = (value: number, width: number) => String(value).padStart(width, "0");
  return `${pad(date.getFullYear(), 4)}-${pad(date.getMonth() + 1, 2)}-${pad(date.getDate(), 2)}`;
}

/**
 * A date typed and shown in the business's date format, with a calendar in the interface
 * language whose weeks start on the business locale's first day. The caller sees `YYYY-MM-DD` as before; text that reads as no date leaves the
 * value as it was and is put back when the field is left.
 */
export function DateField({
  value,
  onChange,
  className,
  onBlur,
  onKeyDown,
  disabled,
  ...rest
}: DateFieldProps) {
  const { t, i18n } = useTranslation();
  const { business, ref } = useApp();
  const { pattern, lang } = businessDateFormat(business, ref);
  const shown = (iso: string) => (iso ? formatDatePattern(iso, pattern, lang) : "");
  const [text, setText] = useState(() => shown(value));
  const [open, setOpen] = useState(false);
  const emitted = useRef(value);
  const format = `${pattern}|${lang}`;
  const shownFormat = useRef(format);
  useEffect(() => {
    // The caller echoing back what was typed must not rewrite it; a new value or pattern does.
    if (value !== emitted.current || format !== shownFormat.current) setText(shown(value));
    emitted.current = value;
    shownFormat.current = format;
  }, [value, format]); // eslint-disable-line react-hooks/exhaustive-deps
  const emit = (next: string) => {
    emitted.current = next;
    if (next !== value) onChange(next);
  };
  const selected = useMemo(() => isoToDate(value), [value]);
  const language = i18n.language as keyof typeof CALENDAR_LOCALES;
  const settle = () => {
    const read = parseDatePattern(text, pattern, lang);
    if (read === null) setText(shown(value));
    else {
      emit(read);
      setText(shown(read));
    }
  };

  return (
    <div className={mergeClasses("relative", className)}>
      <Input
        {...rest}
        disabled={disabled}
        value={text}
        placeholder={datePatternPlaceholder(pattern, i18n.language)}
        autoComplete="off"
        className="pr-8"
        onChange={(event) => {
          setText(event.target.value);
          const read = parseDatePattern(event.target.value, pattern, lang);
          if (read !== null) emit(read);
        }}
        onBlur={(event) => {
          settle();
          onBlur?.(event);
        }}
        onKeyDown={(event) => {
          if (event.key === "Enter") settle();
          if (event.key === "ArrowDown" && event.altKey) setOpen(true);
          onKeyDown?.(event);
        }}
      />
      <Popover.Root open={open} onOpenChange={setOpen}>
        <Popover.Trigger
          type="button"
          disabled={disabled}
          aria-label={t("common.choose_date", "Choose a date")}
          className="absolute inset-y-0 right-0 flex w-8 items-center justify-center rounded-r-lg text-muted hover:text-[var(--text)] disabled:opacity-60"
        >
          <CalendarDays size={14} aria-hidden />
        </Popover.Trigger>
        <Popover.Portal>
          <Popover.Content
            align="end"
            sideOffset={4}
            className="tv-calendar surface z-50 rounded-xl border border-app p-2 shadow-lg"
          >
            <DayPicker
              mode="single"
              locale={CALENDAR_LOCALES[language] ?? enUS}
              weekStartsOn={weekStartsOn(business?.locale)}
              selected={selected}
              defaultMonth={selected}
              captionLayout="dropdown"
              startMonth={new Date(1990, 0)}
              endMonth={new Date(new Date().getFullYear() + 10, 11)}
              onSelect={(date) => {
                if (!date) return;
                const iso = dateToIso(date);
                emit(iso);
                setText(shown(iso));
                setOpen(false);
              }}
            />
          </Popover.Content>
        </Popover.Portal>
      </Popover.Root>
    </div>
  );
}
