import type { CallReply } from "../core/bridge";
import { reply, type Sketch } from "./replies";

// A sent invoice as get_document gives it, with one line of work taxed by rate 1.
export function storedDocument(
  extra: Sketch<CallReply<"get_document">> = {},
): CallReply<"get_document"> {
  return reply("get_document", {
    lines: [{ name: "Work", quantity: "1", unit_price: "10", tax_ids: ["1"] }],
    ...extra,
  });
}
