import type { WechatAppState, WechatOpenError } from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { WechatAppState, WechatOpenError };

export const WechatApp = {
  getState: () => call("WechatApp", "GetWechatAppState"),
  open: () => call("WechatApp", "OpenWechatApp"),
};
