import type {
  AdminCreateRequest as GeneratedCreateRequest,
  AdminInfoResponse,
  AdminListRequest,
  AdminLoginResult,
  AdminStatus,
  AdminStatusFilter,
  AdminUpdateProfileRequest,
  AdminUsernameOption,
  LoginBootstrapResponse,
  Role,
} from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { Role } from "@tellam/api-types";
export type AccountStatus = AdminStatus;
export type LoginBootstrap = LoginBootstrapResponse;
export type UsernameOption = AdminUsernameOption;
export type LoginResult = AdminLoginResult;
export type AdminInfo = AdminInfoResponse;
export type AdminCreateRequest = GeneratedCreateRequest;
export type ProfileRequest = AdminUpdateProfileRequest;
export type { AdminListRequest, AdminStatusFilter } from "@tellam/api-types";

const S = "Admin";

export const Admin = {
  getLoginBootstrap: () => call(S, "GetLoginBootstrap"),
  suggestUsernames: (keyword: string) =>
    call(S, "SuggestUsernames", { keyword }).then((r) => r?.list ?? []),
  login: (username: string, password: string) => call(S, "Login", { username, password }),
  logout: () => call(S, "Logout"),
  getInfo: () => call(S, "GetInfo"),
  markFirstPasswordPrompted: () => call(S, "MarkFirstPasswordPrompted"),
  skipFirstPasswordChange: () => call(S, "SkipFirstPasswordChange"),
  changePassword: (oldPassword: string, newPassword: string) => call(S, "ChangePassword", { oldPassword, newPassword }),
  updateProfile: (r: ProfileRequest) => call(S, "UpdateProfile", r),
  list: (r: AdminListRequest) => call(S, "List", r),
  create: (r: AdminCreateRequest) => call(S, "Create", r),
  updateRole: (adminId: number, role: Role) => call(S, "UpdateRole", { adminId, role }),
  updateStatus: (adminId: number, status: AccountStatus) => call(S, "UpdateStatus", { adminId, status }),
  updateContactPermission: (adminId: number, canViewMemberContact: boolean) =>
    call(S, "UpdateContactPermission", { adminId, canViewMemberContact }),
  remove: (adminId: number) => call(S, "Delete", adminId),
  reorder: (ids: number[]) => call(S, "Reorder", { ids }),
  resetPassword: (adminId: number, newPassword: string) => call(S, "ResetPassword", { adminId, newPassword }),
};

export const roleLabels: Record<Role, string> = { manager: "店长", cashier: "收银员" };
export const statusLabels: Record<AdminStatusFilter, string> = { active: "启用", inactive: "停用", locked: "锁定" };
