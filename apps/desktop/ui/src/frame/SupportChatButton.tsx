import { MessageCircle } from "lucide-react";
import { useEffect, useRef, useState, type RefObject } from "react";
import { useTranslation } from "react-i18next";
import { mergeClasses } from "../lib/mergeClasses";
import { useSupportLinks } from "./useSupportLinks";

function overlaps(a: DOMRect, b: DOMRect) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// What the button must never lie over: a Save (a form's submit button), and what a screen
// marks with `data-keep-clear`, such as the dashboard's dates of upcoming invoices, a list's
// status badges and a document's totals, which sit in the window's bottom right corner.
const KEEP_CLEAR = "button[type=submit], [data-keep-clear]";

// Whether something to keep clear lies under the element's place. Asked again after each
// scroll, resize and change of the page, at most once a frame.
function useCoversKeptClear(own: RefObject<HTMLElement | null>) {
  const [covers, setCovers] = useState(false);
  useEffect(() => {
    let frame = 0;
    const check = () => {
      frame = 0;
      if (!own.current) return;
      const place = own.current.getBoundingClientRect();
      const kept = document.querySelectorAll<HTMLElement>(KEEP_CLEAR);
      setCovers([...kept].some((element) => overlaps(element.getBoundingClientRect(), place)));
    };
    const schedule = () => {
      if (frame === 0) frame = requestAnimationFrame(check);
    };
    const changes = new MutationObserver(schedule);
    changes.observe(document.body, { childList: true, subtree: true });
    document.addEventListener("scroll", schedule, true);
    window.addEventListener("resize", schedule);
    schedule();
    return () => {
      cancelAnimationFrame(frame);
      changes.disconnect();
      document.removeEventListener("scroll", schedule, true);
      window.removeEventListener("resize", schedule);
    };
  }, [own]);
  return covers;
}

// Floats over the screen's bottom right corner, and steps aside while a Save, or what the
// screen keeps clear, is there.
export function SupportChatButton() {
  const { t } = useTranslation();
  const { chat } = useSupportLinks();
  const label = t("support.whatsapp", "Chat on WhatsApp");
  const button = useRef<HTMLButtonElement>(null);
  const hidden = useCoversKeptClear(button);
  return (
    <button
      ref={button}
      type="button"
      onClick={chat}
      title={label}
      aria-label={label}
      aria-hidden={hidden || undefined}
      tabIndex={hidden ? -1 : undefined}
      data-testid="support-chat"
      className={mergeClasses(
        "fixed right-5 bottom-5 z-40 flex size-11 items-center justify-center rounded-full bg-[#25D366] text-white shadow-lg transition hover:-translate-y-0.5 hover:bg-[#1ebe5a]",
        hidden && "pointer-events-none opacity-0",
      )}
    >
      <MessageCircle className="size-5" />
    </button>
  );
}
