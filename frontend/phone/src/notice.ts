import { ref } from "vue";

// A message carried from one page to the next (a ticket that failed shows
// its reason on the login page).
export const notice = ref("");
