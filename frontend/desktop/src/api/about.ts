import type { AboutResponse, ChangelogCategory } from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { AboutResponse };

export const About = {
  get: () => call("About", "Get"),
  openDataDir: () => call("About", "OpenDataDir"),
  openLogFile: () => call("About", "OpenLogFile"),
};

export const Contact = {
  openWindow: () => call("Contact", "OpenWindow"),
};

export const categoryLabels: Record<ChangelogCategory, string> = { new: "新增", improve: "优化", fix: "修复" };
