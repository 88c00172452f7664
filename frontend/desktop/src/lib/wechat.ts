import type { WechatAppState, WechatOpenErrorKind } from "@tellam/api-types";
import { errorText } from "./errors";

// The quick action "打开微信" is offered only while the link is on and the
// program can open the client here.
export function quickActionShown(state: WechatAppState | null | undefined): boolean {
  return !!state && state.enabled === true && state.supported === true;
}

export const installHint = "请先在这台电脑上安装 Windows 版微信（通过 Wine 运行），登录后再试。";

// What a failed opening tells the operator: the client missing is told by
// the error's kind and comes with a hint to install it; anything else is
// its own text.
const notInstalled: WechatOpenErrorKind = "notInstalled";

export function openFailure(err: unknown): { notInstalled: boolean; text: string } {
  const cause = err && typeof err === "object" ? (err as { cause?: unknown }).cause : undefined;
  if (cause && typeof cause === "object" && (cause as { kind?: unknown }).kind === notInstalled) {
    const message = (cause as { message?: unknown }).message;
    return { notInstalled: true, text: typeof message === "string" && message !== "" ? message : errorText(err) };
  }
  return { notInstalled: false, text: errorText(err) };
}
