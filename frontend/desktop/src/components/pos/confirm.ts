import { ElMessageBox } from "element-plus";
import "element-plus/es/components/message-box/style/css";

// Asks before the till throws something away; Enter confirms, Escape backs out.
export function confirmFirst(message: string, title: string, confirmButtonText: string): Promise<boolean> {
  return ElMessageBox.confirm(message, title, { confirmButtonText, cancelButtonText: "返回", type: "warning" }).then(
    () => true,
    () => false,
  );
}
