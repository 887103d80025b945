import { useEffect, useRef, useState } from "react";
import { errorText, invokeCommand } from "../../../core/bridge";
import type { DocumentTotals } from "../../../core/replyShapes";
import { buildDocumentInput, lineCounts, type DocumentForm, type EditorLine } from "./lines";

// A reply with the keys of the counting lines its request carried, one per entry of
// `lines`: an amount belongs to the line it was computed for, wherever that line moved.
export interface LiveTotals extends DocumentTotals {
  lineKeys: readonly string[];
}

export const LIVE_TOTALS_DELAY_MS = 120;
export const REPLY_MARK = "live-totals-reply";

// Only what can change a figure: the name decides whether a line counts.
function changeKey(form: DocumentForm, lines: readonly EditorLine[]): string {
  return JSON.stringify([
    form.currency,
    form.price_mode,
    form.tax_exempt,
    form.reverse_charge,
    form.discount,
    lines.map((line) => [line.quantity, line.unit_price, line.discount, line.tax_ids, line.name]),
  ]);
}

export interface LiveTotalsState {
  totals: LiveTotals | null;
  // The newest request's failure, shown in place of figures that no longer hold.
  error: string | null;
}

const NOTHING_YET: LiveTotalsState = { totals: null, error: null };

// The back end's totals for what is on screen, asked for once the typing has paused.
// Replies can overtake each other: only the newest request's reply or failure is shown.
export function useLiveTotals(
  businessId: number,
  form: DocumentForm | null,
  lines: readonly EditorLine[],
): LiveTotalsState {
  const [state, setState] = useState<LiveTotalsState>(NOTHING_YET);
  const latest = useRef(0);
  const key = form ? changeKey(form, lines) : null;
  const current = useRef({ form, lines });
  current.current = { form, lines };

  useEffect(() => {
    if (key === null) return;
    const timer = window.setTimeout(() => {
      const { form: sent, lines: sentLines } = current.current;
      if (!sent) return;
      const request = ++latest.current;
      const input = buildDocumentInput(
        { ...sent, kind: sent.kind || "invoice", issue_date: sent.issue_date || "2000-01-01" },
        sentLines,
      );
      const lineKeys = sentLines.filter(lineCounts).map((line) => line.key);
      invokeCommand("calc_document", { business_id: businessId, input }).then(
        (reply) => {
          // Where the window benchmark starts timing a reply's paint.
          performance.mark(REPLY_MARK);
          if (request === latest.current) setState({ totals: { ...reply, lineKeys }, error: null });
        },
        (failure) => {
          if (request === latest.current) setState({ totals: null, error: errorText(failure) });
        },
      );
    }, LIVE_TOTALS_DELAY_MS);
    return () => window.clearTimeout(timer);
  }, [key, businessId]);

  // Once unmounted, no reply still under way matches.
  useEffect(
    () => () => {
      latest.current = -1;
    },
    [],
  );

  return state;
}
