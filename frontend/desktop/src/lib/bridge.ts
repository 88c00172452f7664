// The one way the pages reach the program: the shell's bridge script puts
// `window.tellam` on the page before any module runs.

import type { BoundServices } from "@tellam/api-types";

export interface BridgeEvent<T = unknown> {
  name: string;
  data: T;
  sender: string;
}

export interface CallFailure {
  kind: string;
  message: string;
  cause: unknown;
}

interface TellamApi {
  call(service: string, method: string, ...args: unknown[]): Promise<unknown>;
  on(name: string, handler: (e: BridgeEvent) => void): () => void;
  emit(name: string, data?: unknown): Promise<unknown>;
  readonly windowName: string;
  readonly window: {
    show(): Promise<unknown>;
    hide(): Promise<unknown>;
    close(): Promise<unknown>;
    minimise(): Promise<unknown>;
    toggleMaximise(): Promise<unknown>;
  };
}

declare global {
  interface Window {
    tellam?: TellamApi;
  }
}

function api(): TellamApi {
  const t = window.tellam;
  if (!t) throw { kind: "RuntimeError", message: "页面未连接到程序", cause: null } satisfies CallFailure;
  return t;
}

type Service = keyof BoundServices;
type MethodOf<S extends Service> = keyof BoundServices[S] & string;
type ArgumentsOf<F> = F extends (...args: infer A) => unknown ? A : never;
type AnswerOf<F> = F extends (...args: never[]) => infer R ? R : never;

// Calls a bound method. The program's own table of bound services (written
// by the build into BoundServices) types the service, the method, its
// argument and its answer: a page that calls a method the program does not
// bind, or sends it the wrong argument, does not build.
export function call<S extends Service, M extends MethodOf<S>>(
  service: S,
  method: M,
  ...args: ArgumentsOf<BoundServices[S][M]>
): Promise<AnswerOf<BoundServices[S][M]>> {
  try {
    return api().call(service, method, ...args) as Promise<AnswerOf<BoundServices[S][M]>>;
  } catch (err) {
    return Promise.reject(err);
  }
}

export function on<T = unknown>(name: string, handler: (e: BridgeEvent<T>) => void): () => void {
  const t = window.tellam;
  if (!t) return () => {};
  return t.on(name, handler as (e: BridgeEvent) => void);
}

// Events meant for one window carry that window's name as sender.
export function onForMe<T = unknown>(name: string, handler: (e: BridgeEvent<T>) => void): () => void {
  return on<T>(name, (e) => {
    if (e.sender === windowName()) handler(e);
  });
}

export function emit(name: string, data?: unknown): Promise<unknown> {
  try {
    return api().emit(name, data);
  } catch (err) {
    return Promise.reject(err);
  }
}

// An event whose delivery nobody waits for. A failure is no reason to stop
// what the page was doing, but it must not vanish either: it goes to the
// page's console, where the window's log and the browser tests see it.
export function announce(name: string, data?: unknown): Promise<void> {
  return emit(name, data).then(
    () => undefined,
    (err: unknown) => {
      console.error(`tellam: event ${name} was not sent`, err);
    },
  );
}

export function windowName(): string {
  return window.tellam?.windowName ?? "";
}

function windowOp(op: keyof TellamApi["window"]): Promise<void> {
  const t = window.tellam;
  if (!t) return Promise.resolve();
  return t.window[op]().then(
    () => undefined,
    () => undefined,
  );
}

export const win = {
  show: () => windowOp("show"),
  hide: () => windowOp("hide"),
  close: () => windowOp("close"),
  minimise: () => windowOp("minimise"),
  toggleMaximise: () => windowOp("toggleMaximise"),
};
