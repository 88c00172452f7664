import type { SaveMobileSettingsRequest } from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { MobileSettings, MobileTicketResponse, QRCodeResponse } from "@tellam/api-types";

const S = "MobileAccess";

export const MobileAccess = {
  getSettings: () => call(S, "GetMobileSettings"),
  saveSettings: (r: SaveMobileSettingsRequest) => call(S, "SaveMobileSettings", r),
  qrCode: (text: string) => call(S, "GetQRCode", text),
  // Bound on the account service: a one-time phone login for that account.
  issueLoginTicket: (adminId: number) => call("Admin", "IssueMobileLoginTicket", adminId),
};
