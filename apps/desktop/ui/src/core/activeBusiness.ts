import type { Boot, Business } from "./types";

// The stored id when it names a listed business, else the first business. Nothing is
// written back: an archived or missing id simply falls through.
export function pickActiveBusiness(
  boot: Pick<Boot, "businesses" | "app_settings">,
): Business | null {
  const businesses = boot.businesses ?? [];
  const stored = Number(boot.app_settings?.active_business_id);
  const candidate = Number.isFinite(stored) && stored !== 0 ? stored : businesses[0]?.id;
  return businesses.find((business) => business.id === candidate) ?? businesses[0] ?? null;
}
