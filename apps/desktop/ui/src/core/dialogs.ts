import { invokeCommand } from "./bridge";

// The shell's native file dialogs. Each gives one path, or null when the user cancels.

export interface FileFilter {
  name: string;
  extensions: string[];
}

export const CSV_FILTER: FileFilter = { name: "CSV", extensions: ["csv"] };
export const PDF_FILTER: FileFilter = { name: "PDF", extensions: ["pdf"] };

// Only a multiple choice gives a list; it is never asked for, so a list counts as no answer.
function onePath(answer: unknown): string | null {
  return typeof answer === "string" && answer !== "" ? answer : null;
}

// A file to read, through one filter; or, with `directory`, a folder.
export async function openDialog(
  options: { filters: FileFilter[] } | { directory: true },
): Promise<string | null> {
  const answer = await invokeCommand("plugin:dialog|open", {
    options: { multiple: false, ...options },
  });
  return onePath(answer);
}

// A file to write, with `defaultPath` as the proposed name.
export async function saveDialog(
  defaultPath: string,
  filters: FileFilter[],
): Promise<string | null> {
  const answer = await invokeCommand("plugin:dialog|save", { options: { defaultPath, filters } });
  return onePath(answer);
}
