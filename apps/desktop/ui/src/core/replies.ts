// The page's own types for what the command map leaves open: the replies the back end
// writes as plain JSON, and the shell's services. Every call of a command reads its reply
// as the one type named here.
import type { CommandName, CommandReplies } from "./commands";
import type {
  DashboardData,
  DocumentDefaults,
  DocumentTotals,
  EmailDraft,
  PreviewRow,
  StatementFigures,
} from "./replyShapes";
import type { ReferenceData } from "./types";

export interface PageReplies {
  calc_document: DocumentTotals;
  compose_document_email: Partial<EmailDraft>;
  compose_statement_email: Partial<EmailDraft>;
  dashboard: DashboardData;
  document_defaults: DocumentDefaults;
  get_settings: Record<string, unknown>;
  import_customers_commit: { imported: number; skipped: number };
  import_customers_preview: PreviewRow[];
  // Where the page images are, in order: in the window, paths the program's own scheme
  // serves; elsewhere data URLs.
  preview_document: string[];
  // Data URLs of the page images.
  preview_statement: string[];
  preview_theme: string;
  reference_data: ReferenceData;
  save_smtp: { stored_in_keychain: boolean };
  statement_data: StatementFigures;
}

// The dialogs answer a path, or null when cancelled.
interface DialogCall {
  args: { options: Record<string, unknown> };
  reply: string | string[] | null;
}

export interface ShellCalls {
  "plugin:dialog|open": DialogCall;
  "plugin:dialog|save": DialogCall;
  "plugin:updater|check": {
    args: Record<string, never>;
    reply: { rid: number; version: string; currentVersion: string } | null;
  };
  "plugin:updater|download_and_install": { args: { rid: number }; reply: null };
  "plugin:process|restart": { args: Record<string, never>; reply: null };
}

// Each command's reply has one home: a command the map leaves open is named here, and one
// the map declares is not. The names that break the rule fail this constraint.
type NoneLeft<Names extends never> = Names;
export type EveryReplyNamedOnce = NoneLeft<
  | Exclude<CommandName, keyof CommandReplies | keyof PageReplies>
  | Extract<keyof PageReplies, keyof CommandReplies>
>;
