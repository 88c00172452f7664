import { call } from "../lib/bridge";

export interface StoreProfile {
  id: number;
  createdAt: string;
  updatedAt: string;
  name: string;
  logoUrl: string;
  address: string;
  phone: string;
  remark: string;
}

export interface StoreUpdate {
  name: string;
  address: string;
  phone: string;
  remark: string;
}

export const Store = {
  get: () => call<StoreProfile>("Store", "GetStore"),
  update: (r: StoreUpdate) => call<StoreProfile>("Store", "UpdateStore", r),
  // Nothing (null) when the operator closed the file dialog.
  uploadLogo: () => call<StoreProfile | null>("Store", "UploadLogo"),
};
