import type {
  AutoBackupSaveRequest,
  AutoBackupSettings,
  DatabaseBackupResult,
  DatabaseInfo,
  DatabaseRestoreResult,
} from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { AutoBackupSettings, DatabaseBackupResult, DatabaseInfo, DatabaseRestoreResult };

export const Database = {
  getInfo: () => call("Database", "GetInfo"),
  // null when the operator closed the dialog.
  backup: () => call("Database", "Backup"),
  restore: () => call("Database", "Restore"),
  getAutoBackupSettings: () => call("Database", "GetAutoBackupSettings"),
  saveAutoBackupSettings: (r: AutoBackupSaveRequest) => call("Database", "SaveAutoBackupSettings", r),
  selectAutoBackupDir: () => call("Database", "SelectAutoBackupDir"),
};
