import type { DistributionInfoResponse } from "@tellam/api-types";
import { call } from "../lib/bridge";

export type DistributionInfo = DistributionInfoResponse;

export const Distribution = {
  get: () => call("Distribution", "Get"),
};
