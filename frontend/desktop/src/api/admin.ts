import { call } from "../lib/bridge";

export type Role = "manager" | "cashier";
export type AccountStatus = "active" | "inactive";

export interface LoginBootstrap {
  firstLaunch: boolean;
  username: string;
  storeName: string;
}

export interface UsernameOption {
  username: string;
  nickname: string;
}

export interface LoginResult {
  id: number;
  username: string;
  nickname: string;
  role: Role;
  status: AccountStatus;
  mustChangePassword: boolean;
}

export interface AdminInfo {
  id: number;
  createdAt: string;
  updatedAt: string;
  username: string;
  nickname: string;
  phone: string;
  email: string;
  role: Role;
  status: AccountStatus;
  lastLoginAt: string | null;
  lastLoginIp: string;
  remark: string;
  mustChangePassword: boolean;
  canViewMemberContact: boolean;
}

export interface AdminListRequest {
  page?: number;
  pageSize?: number;
  keyword?: string;
  role?: string;
  status?: string;
}

export interface AdminCreateRequest {
  username: string;
  password: string;
  nickname: string;
  phone: string;
  email: string;
  role: Role;
  remark: string;
  canViewMemberContact: boolean;
}

export interface ProfileRequest {
  nickname: string;
  phone: string;
  email: string;
}

const S = "Admin";

export const Admin = {
  getLoginBootstrap: () => call<LoginBootstrap>(S, "GetLoginBootstrap"),
  suggestUsernames: (keyword: string) =>
    call<{ list: UsernameOption[] }>(S, "SuggestUsernames", { keyword }).then((r) => r?.list ?? []),
  login: (username: string, password: string) => call<LoginResult>(S, "Login", { username, password }),
  logout: () => call(S, "Logout"),
  getInfo: () => call<AdminInfo>(S, "GetInfo"),
  markFirstPasswordPrompted: () => call(S, "MarkFirstPasswordPrompted"),
  skipFirstPasswordChange: () => call(S, "SkipFirstPasswordChange"),
  changePassword: (oldPassword: string, newPassword: string) => call(S, "ChangePassword", { oldPassword, newPassword }),
  updateProfile: (r: ProfileRequest) => call(S, "UpdateProfile", r),
  list: (r: AdminListRequest) => call<{ total: number; list: AdminInfo[] }>(S, "List", r),
  create: (r: AdminCreateRequest) => call(S, "Create", r),
  updateRole: (adminId: number, role: Role) => call(S, "UpdateRole", { adminId, role }),
  updateStatus: (adminId: number, status: AccountStatus) => call(S, "UpdateStatus", { adminId, status }),
  updateContactPermission: (adminId: number, canViewMemberContact: boolean) =>
    call(S, "UpdateContactPermission", { adminId, canViewMemberContact }),
  remove: (adminId: number) => call(S, "Delete", adminId),
  reorder: (ids: number[]) => call(S, "Reorder", { ids }),
  resetPassword: (adminId: number, newPassword: string) => call(S, "ResetPassword", { adminId, newPassword }),
};

export const roleLabels: Record<string, string> = { manager: "店长", cashier: "收银员" };
export const statusLabels: Record<string, string> = { active: "启用", inactive: "停用", locked: "锁定" };
