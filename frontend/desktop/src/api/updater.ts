import type { Release, State, UpdatePhase } from "@tellam/api-types";
import { call } from "../lib/bridge";

export type UpdateState = State;
export type { Release, UpdatePhase };

// The phases in the operator's words.
export const phaseLabels: Record<UpdatePhase, string> = {
  idle: "尚未检查",
  disabled: "未配置更新源",
  checking: "正在检查…",
  uptodate: "已是最新版本",
  available: "发现新版本",
  downloading: "正在下载…",
  ready: "已下载，等待重启安装",
  error: "更新失败",
};

export const Updater = {
  getState: () => call("Updater", "GetUpdateState"),
  check: () => call("Updater", "CheckForUpdate"),
  download: () => call("Updater", "DownloadUpdate"),
  restart: () => call("Updater", "RestartUpdate"),
  openWindow: () => call("Updater", "OpenUpdateWindow"),
  consumeNotice: () => call("Updater", "ConsumeUpdateNotice"),
};
