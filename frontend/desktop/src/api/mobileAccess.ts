import type { MobileSettings, MobileTicketResponse, QRCodeResponse, SaveMobileSettingsRequest } from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { MobileSettings, MobileTicketResponse, QRCodeResponse } from "@tellam/api-types";

const S = "MobileAccess";

export const MobileAccess = {
  getSettings: () => call<MobileSettings>(S, "GetMobileSettings"),
  saveSettings: (r: SaveMobileSettingsRequest) => call<MobileSettings>(S, "SaveMobileSettings", r),
  qrCode: (text: string) => call<QRCodeResponse>(S, "GetQRCode", text),
  // Bound on the account service: a one-time phone login for that account.
  issueLoginTicket: (adminId: number) => call<MobileTicketResponse>("Admin", "IssueMobileLoginTicket", adminId),
};
