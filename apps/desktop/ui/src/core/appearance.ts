// Dark when asked for, or when following a system that prefers dark at this moment.
// Only a missing or empty setting follows the system; any other value is light.
export function isDark(setting: unknown, systemPrefersDark: boolean): boolean {
  const choice = setting === undefined || setting === null || setting === "" ? "system" : setting;
  return choice === "dark" || (choice === "system" && systemPrefersDark);
}

export function systemPrefersDark(): boolean {
  return typeof window.matchMedia === "function"
    ? window.matchMedia("(prefers-color-scheme: dark)").matches
    : false;
}

export function applyAppearance(setting: unknown): void {
  document.documentElement.classList.toggle("dark", isDark(setting, systemPrefersDark()));
}
