// The login page's first question to the program. The page's entry imports
// this module before anything else, so the question leaves as soon as the
// page's script starts, and its answer is back by the time the form is built.
import { Admin } from "./api/admin";

export const bootstrap = Admin.getLoginBootstrap();
