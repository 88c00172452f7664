import type {
  TimedServiceTemplateListRequest,
  TimedServiceTemplateResponse,
  TimedServiceTemplateSaveRequest,
  TimedServiceTemplateUpdateRequest,
} from "@tellam/api-types";
import { call } from "../lib/bridge";

export type { TimedServiceTemplateSaveRequest, TimedServiceTemplateUpdateRequest } from "@tellam/api-types";
export type TimedServiceTemplate = TimedServiceTemplateResponse;

const S = "TimedServiceTemplate";

export const TimedServiceTemplates = {
  list: (r: TimedServiceTemplateListRequest) => call(S, "List", r),
  // Every template, in display order.
  all: () => call(S, "List", {}).then((r) => r?.list ?? []),
  get: (id: number) => call(S, "Get", id),
  create: (r: TimedServiceTemplateSaveRequest) => call(S, "Create", r),
  update: (r: TimedServiceTemplateUpdateRequest) => call(S, "Update", r),
  reorder: (ids: number[]) => call(S, "Reorder", { ids }),
  remove: (id: number) => call(S, "Delete", id),
};
