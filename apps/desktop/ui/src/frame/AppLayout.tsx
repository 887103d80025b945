import type { ReactNode } from "react";
import { Sidebar } from "./Sidebar";
import { SupportChatButton } from "./SupportChatButton";

export function AppLayout({ children }: { children: ReactNode }) {
  return (
    <div className="flex h-full">
      <Sidebar />
      {/* Placed as its content's box: what a screen places absolutely (the hidden inputs of a
          form's switches) scrolls with it instead of giving the window a scrollbar of its own,
          which narrows the width the layout reads. */}
      <main id="main-scroll" className="relative min-w-0 flex-1 overflow-y-auto">
        <div className="mx-auto max-w-[1200px] px-7 pt-6 pb-20">{children}</div>
      </main>
      <SupportChatButton />
    </div>
  );
}
