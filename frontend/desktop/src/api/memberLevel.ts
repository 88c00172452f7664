import type {
  MemberLevelItem,
  MemberLevelResponse,
  MemberLevelSaveRequest,
  MemberLevelSaveResponse,
} from "@tellam/api-types";
import { call } from "../lib/bridge";

export type Level = MemberLevelResponse;
export type LevelItem = MemberLevelItem;
export type LevelSaveResult = MemberLevelSaveResponse;

export const MemberLevel = {
  list: () => call("MemberLevel", "List"),
  // The warnings the list would get; nothing is saved.
  check: (r: MemberLevelSaveRequest) => call("MemberLevel", "Check", r),
  save: (r: MemberLevelSaveRequest) => call("MemberLevel", "Save", r),
};
