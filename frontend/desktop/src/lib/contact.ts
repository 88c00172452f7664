import { computed } from "vue";
import { loadSession, session, watchSession } from "./session";

// Whether the logged-in account may see members' full phone numbers and
// WeChat ids. Read from the account as the program holds it, and again on
// every change of login, so that a permission taken away shows at once.
export const canViewMemberContact = computed(() => !!session.info?.canViewMemberContact);

export function useContactPermission() {
  if (!session.loaded) void loadSession();
  watchSession();
  return canViewMemberContact;
}
