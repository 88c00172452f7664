import { call } from "../lib/bridge";

export interface DistributionInfo {
  bound: boolean;
  hideAboutContact: boolean;
  name: string;
}

export const Distribution = {
  get: () => call<DistributionInfo>("Distribution", "Get"),
};
