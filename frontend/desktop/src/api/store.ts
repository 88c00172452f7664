import type { StoreResponse, StoreUpdateRequest } from "@tellam/api-types";
import { call } from "../lib/bridge";

export type StoreProfile = StoreResponse;
export type StoreUpdate = StoreUpdateRequest;

export const Store = {
  get: () => call("Store", "GetStore"),
  update: (r: StoreUpdate) => call("Store", "UpdateStore", r),
  // Nothing (null) when the operator closed the file dialog.
  uploadLogo: () => call("Store", "UploadLogo"),
};
