import type { SpeechSettings } from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { SpeechSettings, SpeechState } from "@tellam/api-types";

const S = "Speech";

export const Speech = {
  getSettings: () => call(S, "GetSpeechSettings"),
  getState: () => call(S, "GetSpeechState"),
  // The three switches together; voice, rate and volume stay the file's.
  saveSettings: (v: SpeechSettings) => call(S, "SaveSpeechSettings", v),
};
