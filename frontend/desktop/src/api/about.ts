import type { AboutResponse } from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { AboutResponse };

export const About = {
  get: () => call<AboutResponse>("About", "Get"),
  openDataDir: () => call<void>("About", "OpenDataDir"),
  openLogFile: () => call<void>("About", "OpenLogFile"),
};

export const Contact = {
  openWindow: () => call<void>("Contact", "OpenWindow"),
};

export const categoryLabels: Record<string, string> = { new: "新增", improve: "优化", fix: "修复" };
