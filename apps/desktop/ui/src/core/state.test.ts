import { describe, expect, it } from "vitest";
import { business } from "../test/fixtures";
import { pickActiveBusiness } from "./activeBusiness";
import { isDark } from "./appearance";

describe("pickActiveBusiness", () => {
  const list = [business(2, "Two"), business(5, "Five"), business(9, "Nine")];
  it.each([
    ["the stored id", list, { active_business_id: 5 }, 5],
    ["the first business when the setting is missing", list, {}, 2],
    ["the first business for 0", list, { active_business_id: 0 }, 2],
    ["the first business for null", list, { active_business_id: null }, 2],
    ["the first business for a text that is no number", list, { active_business_id: "x" }, 2],
    ["the first business for an archived or unknown id", list, { active_business_id: 7 }, 2],
    ["none for an empty list", [], { active_business_id: 5 }, undefined],
  ])("gives %s", (_case, businesses, app_settings, expected) => {
    expect(pickActiveBusiness({ businesses, app_settings })?.id).toBe(expected);
  });
});

describe("isDark", () => {
  it.each([
    ["dark", false, true],
    ["dark", true, true],
    ["light", true, false],
    ["system", true, true],
    ["system", false, false],
    ["", true, true],
    [undefined, true, true],
    [null, false, false],
    ["sepia", true, false],
    [true, true, false],
    [1, true, false],
  ])("%j with a system preference for dark %s is %s", (setting, systemDark, expected) => {
    expect(isDark(setting, systemDark)).toBe(expected);
  });
});
