import { invokeCommand } from "./bridge";
import type { Boot, ReferenceData } from "./types";

// The two replies every screen waits for, asked for as soon as the page's script runs, so the
// back end answers them while the rest of the script loads and the spinner is drawn.
interface StartupReplies {
  bootstrap: Promise<Boot>;
  reference_data: Promise<ReferenceData>;
}

let early: Partial<StartupReplies> = {};

export function askStartupCalls(): void {
  const asked: StartupReplies = {
    bootstrap: invokeCommand("bootstrap"),
    reference_data: invokeCommand("reference_data"),
  };
  // Whoever takes a reply handles its failure; one never taken is no error.
  for (const reply of Object.values(asked)) reply.catch(() => {});
  early = asked;
}

// The early reply to `name`, once; later loads ask again.
export function takeStartupCall<K extends keyof StartupReplies>(
  name: K,
): StartupReplies[K] | undefined {
  const reply = early[name];
  delete early[name];
  return reply;
}
