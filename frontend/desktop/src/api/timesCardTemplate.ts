import type {
  TimesCardTemplateItemResponse,
  TimesCardTemplateListRequest,
  TimesCardTemplateResponse,
  TimesCardTemplateSaveRequest,
  TimesCardTemplateUpdateRequest,
} from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { TimesCardTemplateSaveRequest, TimesCardTemplateUpdateRequest } from "@tellam/api-types";
export type TimesCardTemplate = TimesCardTemplateResponse;
export type TimesCardTemplateItem = TimesCardTemplateItemResponse;

const S = "TimesCardTemplate";

export const TimesCardTemplates = {
  list: (r: TimesCardTemplateListRequest) => call(S, "List", r),
  // Every template (or every enabled one), in display order.
  all: (enabledOnly = false) =>
    call(S, "List", { enabledOnly }).then((r) => r?.list ?? []),
  get: (id: number) => call(S, "Get", id),
  create: (r: TimesCardTemplateSaveRequest) => call(S, "Create", r),
  update: (r: TimesCardTemplateUpdateRequest) => call(S, "Update", r),
  reorder: (ids: number[]) => call(S, "Reorder", { ids }),
  setEnabled: (id: number, enabled: boolean) => call(S, "SetEnabled", { id, enabled }),
  remove: (id: number) => call(S, "Delete", id),
};
