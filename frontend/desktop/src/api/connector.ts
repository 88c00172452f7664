import type { SaveConnectorSettingsRequest } from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { ConnectorSettings, ConnectorSkillResult } from "@tellam/api-types";

const S = "Connector";

export const Connector = {
  getSettings: () => call(S, "GetConnectorSettings"),
  saveSettings: (r: SaveConnectorSettingsRequest) => call(S, "SaveConnectorSettings", r),
  regenerateToken: () => call(S, "RegenerateConnectorToken"),
  downloadSkill: () => call(S, "DownloadSkill"),
  // Onto the desktop's clipboard, where the AI client's settings are pasted.
  copy: (text: string) => call(S, "CopyText", text),
};
