import type { ReceiptPrintFailed, ReceiptPrintOffline, ReceiptTarget } from "@tellam/api-types";
import { ElMessage, ElMessageBox } from "element-plus";
import "element-plus/es/components/message/style/css";
import "element-plus/es/components/message-box/style/css";
import { Print } from "../api/print";
import { errorText } from "./errors";
import { useEvent } from "./events";

export const RECEIPT_PRINT_OFFLINE = "receipt-print-offline";
export const RECEIPT_PRINT_FAILED = "receipt-print-failed";

export type { ReceiptTarget };

// The question for a receipt held while its printer is not ready.
export function offlineQuestion(e: ReceiptPrintOffline): string {
  return `小票打印机未就绪：${e.message}。是否仍然发送这张小票？`;
}

// Asks the operator about a held receipt and passes the answer on; closing
// the question counts as not printing. Only one question per token.
async function askAboutHeld(e: ReceiptPrintOffline): Promise<void> {
  const send = await ElMessageBox.confirm(offlineQuestion(e), "小票未打印", {
    confirmButtonText: "仍然发送",
    cancelButtonText: "不打印",
    type: "warning",
    customClass: "receipt-offline-box",
  }).then(
    () => true,
    () => false,
  );
  try {
    await Print.resolveOffline({ token: e.token, send });
  } catch (err) {
    ElMessage.error(errorText(err));
  }
}

// The receipt events of one page kind while the page is on screen: a held
// receipt asks whether to send it anyway, a failed one shows why.
export function useReceiptEvents(target: ReceiptTarget): void {
  const asked = new Set<string>();
  useEvent<ReceiptPrintOffline>(RECEIPT_PRINT_OFFLINE, (e) => {
    if (e.data?.target !== target || asked.has(e.data.token)) return;
    asked.add(e.data.token);
    void askAboutHeld(e.data);
  });
  useEvent<ReceiptPrintFailed>(RECEIPT_PRINT_FAILED, (e) => {
    if (e.data?.target !== target) return;
    ElMessage({ type: "error", message: `小票未打印：${e.data.message}`, duration: 6000, customClass: "receipt-failed" });
  });
}
