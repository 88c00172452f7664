import type { MobileAuthResponse, MobileMeResponse } from "@tellam/api-types";
import type {
  MobileConsumeItemsResponse,
  MobileHomeResponse,
  MobileMemberDetail,
  MobileMemberListResponse,
  CalculateBody,
  MobileBillCalculateResponse,
  CheckoutBody,
  MobileBillCheckoutResponse,
  RechargeBody,
  MobileRechargeResponse,
  MobileRechargePacksResponse,
} from "./types";

export type { MobileAuthResponse, MobileMeResponse } from "@tellam/api-types";

export interface FieldError {
  field: string;
  message: string;
}

// A failed answer of the phone API: its status, code, sentence and fields.
export class ApiFailure extends Error {
  constructor(
    readonly status: number,
    readonly code: string,
    message: string,
    readonly errors: FieldError[] = [],
  ) {
    super(message);
  }
}

// Called on every 401, so that the app can send the phone to the login page.
let onUnauthorized: (() => void) | undefined;
export function whenUnauthorized(fn: () => void): void {
  onUnauthorized = fn;
}

interface Envelope<T> {
  success?: boolean;
  data?: T;
  errorCode?: string;
  errorMessage?: string;
  errors?: FieldError[];
}

// An answer counts as failed when its status is not 2xx or `success` is not
// true; the session travels as the same-origin cookie.
// `headers` carries the idempotency key of a money action.
export async function request<T>(
  method: "GET" | "POST",
  path: string,
  body?: unknown,
  headers: Record<string, string> = {},
): Promise<T> {
  let res: Response;
  try {
    res = await fetch(path, {
      method,
      credentials: "same-origin",
      headers: body === undefined ? headers : { ...headers, "Content-Type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
    });
  } catch {
    throw new ApiFailure(0, "NETWORK", "连接不上收银电脑，请确认手机和电脑在同一网络");
  }
  let env: Envelope<T> = {};
  try {
    env = (await res.json()) as Envelope<T>;
  } catch {
    env = {};
  }
  if (res.status === 401) onUnauthorized?.();
  if (!res.ok || env.success !== true) {
    throw new ApiFailure(res.status, env.errorCode ?? "", env.errorMessage || `请求失败（${res.status}）`, env.errors ?? []);
  }
  return env.data as T;
}

export const Phone = {
  login: (username: string, password: string) =>
    request<MobileAuthResponse>("POST", "/api/mobile/auth/login", { username: username.trim(), password }),
  redeem: (ticket: string) => request<MobileAuthResponse>("POST", "/api/mobile/auth/ticket", { ticket }),
  logout: () => request<Record<string, never>>("POST", "/api/mobile/auth/logout"),
  me: () => request<MobileMeResponse>("GET", "/api/mobile/me"),
  home: () => request<MobileHomeResponse>("GET", "/api/mobile/home"),
  members: (keyword: string, page: number, pageSize: number) =>
    request<MobileMemberListResponse>(
      "GET",
      `/api/mobile/members?${new URLSearchParams({ keyword, page: String(page), pageSize: String(pageSize) })}`,
    ),
  member: (id: number) => request<MobileMemberDetail>("GET", `/api/mobile/members/${id}`),
  packs: () => request<MobileRechargePacksResponse>("GET", "/api/mobile/recharge-packs"),
  // The money actions carry the key of the operator's confirmation, so that
  // pressing again after a lost answer does not book twice.
  recharge: (memberId: number, body: RechargeBody, key: string) =>
    request<MobileRechargeResponse>("POST", `/api/mobile/members/${memberId}/recharge`, body, {
      "Idempotency-Key": key,
    }),
  items: () => request<MobileConsumeItemsResponse>("GET", "/api/mobile/consume-items"),
  calculate: (body: CalculateBody) =>
    request<MobileBillCalculateResponse>("POST", "/api/mobile/bills/calculate", body),
  checkout: (body: CheckoutBody, key: string) =>
    request<MobileBillCheckoutResponse>("POST", "/api/mobile/bills/checkout", body, { "Idempotency-Key": key }),
};

// What a page shows of a failure: the sentence and the field messages.
export function failureText(err: unknown, fallback: string): { message: string; errors: FieldError[] } {
  if (err instanceof ApiFailure) return { message: err.message, errors: err.errors };
  return { message: fallback, errors: [] };
}
