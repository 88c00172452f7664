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
  getInfo: () => call<DatabaseInfo>("Database", "GetInfo"),
  // null when the operator closed the dialog.
  backup: () => call<DatabaseBackupResult | null>("Database", "Backup"),
  restore: () => call<DatabaseRestoreResult | null>("Database", "Restore"),
  getAutoBackupSettings: () => call<AutoBackupSettings>("Database", "GetAutoBackupSettings"),
  saveAutoBackupSettings: (r: AutoBackupSaveRequest) => call<AutoBackupSettings>("Database", "SaveAutoBackupSettings", r),
  selectAutoBackupDir: () => call<string | null>("Database", "SelectAutoBackupDir"),
};
