import type { GiftGrantResponse } from "@tellam/api-types";
import { call } from "../lib/bridge";

export type GiftGrant = GiftGrantResponse;

export const Gift = {
  // The member's usable gift uses, first expiry first; empty when the shop
  // has the gift feature off or for a walk-in customer (member id 0).
  available: (memberId: number) => call("Gift", "Available", memberId),
};
