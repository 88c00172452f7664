import { call } from "../lib/bridge";

export interface PopupWindow {
  name: string;
  title: string;
}

export const Windows = {
  list: () => call<PopupWindow[]>("Window", "ListOpenWindows").then((l) => l ?? []),
  focus: (name: string) => call("Window", "FocusOpenWindow", { name }),
  close: (name: string) => call("Window", "CloseOpenWindow", { name }),
  closeAll: () => call("Window", "CloseAllOpenWindows"),
};
