import type { PrinterInfo, PrintSettings, PrintTestRequest, ResolveOfflinePrintRequest } from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { PrinterInfo, PrintSettings };

export const Print = {
  getSettings: () => call("Print", "GetPrintSettings"),
  saveSettings: (s: PrintSettings) => call("Print", "SavePrintSettings", s),
  listPrinters: () => call("Print", "ListPrinters"),
  // Sent at once with the chosen printer and paper, whatever is saved.
  testPrint: (r: PrintTestRequest) => call("Print", "TestPrint", r),
  // The operator's answer for a receipt held while the printer was not ready.
  resolveOffline: (r: ResolveOfflinePrintRequest) => call("Print", "ResolveOfflinePrint", r),
};
