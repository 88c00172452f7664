import { computed, reactive } from "vue";
import { Admin, type AdminInfo } from "../api/admin";
import { on } from "./bridge";

// The logged-in account as the main window knows it: loaded at start and
// again on every "session-changed".
export const session = reactive({ loaded: false, info: null as AdminInfo | null });

let listening = false;

export async function loadSession(): Promise<void> {
  try {
    session.info = await Admin.getInfo();
  } catch {
    session.info = null;
  }
  session.loaded = true;
}

export function watchSession(): void {
  if (listening) return;
  listening = true;
  on<{ admin_id?: number }>("session-changed", (e) => {
    if (!e.data || !e.data.admin_id) {
      session.info = null;
      session.loaded = true;
    } else {
      void loadSession();
    }
  });
}

// The gate of the manager screens: account 1 or the role "manager".
export const isManager = computed(() => !!session.info && (session.info.id === 1 || session.info.role === "manager"));
export const isFounder = computed(() => session.info?.id === 1);

// For a popup window, which has no main layout to load the account: the
// manager gate, read now and again on every change of login.
export function useManagerGate() {
  if (!session.loaded) void loadSession();
  watchSession();
  return isManager;
}
