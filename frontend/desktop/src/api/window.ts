import { call } from "../lib/bridge";

export type { PopupWindow } from "@tellam/api-types";

export const Windows = {
  list: () => call("Window", "ListOpenWindows").then((l) => l ?? []),
  focus: (name: string) => call("Window", "FocusOpenWindow", { name }),
  close: (name: string) => call("Window", "CloseOpenWindow", { name }),
  closeAll: () => call("Window", "CloseAllOpenWindows"),
};
