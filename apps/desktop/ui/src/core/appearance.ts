// Dark when asked for, or when following a system that prefers dark at this moment.
export function isDark(setting: unknown, systemPrefersDark: boolean): boolean {
  const choice = typeof setting === "string" && setting !== "" ? setting : "system";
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
