import { ArrowLeft } from "lucide-react";
import type { ReactNode } from "react";
import { goBack } from "../core/router";

export function BackLink({ label, fallback = "/" }: { label: ReactNode; fallback?: string }) {
  return (
    <button
      type="button"
      onClick={() => goBack(fallback)}
      className="mb-1 inline-flex items-center gap-1 text-xs text-muted hover:text-[var(--text)]"
    >
      <ArrowLeft aria-hidden className="size-3" />
      {label}
    </button>
  );
}
