import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";
import vue from "@vitejs/plugin-vue";

const root = fileURLToPath(new URL(".", import.meta.url));
const page = (name: string) => fileURLToPath(new URL(`${name}.html`, import.meta.url));

// The desktop page bundle. The program serves it from its own origin, so the
// files sit at the root ("/assets/…") and nothing is loaded from elsewhere.
// The build writes where TELLAM_DESKTOP_OUT points (the build tree), never
// into the source tree.
//
// It is built in two passes into the same folder: first the common page
// (index.html) of the main window and the popups, whose views the router
// loads one chunk each; then, with `--mode login`, the login window's page
// (login.html). The login window is what the operator waits for at start,
// and its first load fetches every file with no cache to help: as one script
// and one style sheet of its own it needs one round of requests instead of
// a chain of shared chunks, each waiting for a free connection.
export default defineConfig(({ mode }) => {
  const login = mode === "login";
  const name = login ? "login" : "index";
  return {
    root,
    base: "/",
    plugins: [vue()],
    resolve: {
      // The build writes the pages' types of the program's answers beside the
      // work copy; only types come from there, so nothing of it is bundled.
      alias: { "@tellam/api-types": fileURLToPath(new URL("../generated/api-types.ts", import.meta.url)) },
    },
    build: {
      outDir: process.env.TELLAM_DESKTOP_OUT || fileURLToPath(new URL("../dist/desktop", import.meta.url)),
      // The second pass adds to what the first wrote.
      emptyOutDir: !login,
      modulePreload: { polyfill: false },
      rollupOptions: {
        input: { [name]: page(name) },
        output: login ? { codeSplitting: false } : {},
      },
      // Everything stays a file of its own: the page's policy allows no inline code.
      assetsInlineLimit: 0,
      chunkSizeWarningLimit: 2000,
      reportCompressedSize: false,
    },
    test: {
      include: ["src/**/*.test.ts"],
      environment: "node",
      // One worker runs the files one after another and keeps the modules it
      // has loaded: a worker per file loaded Vue, the component library and
      // the page code again for each file, about eight times the processor
      // time of the tests themselves. The files put back what they change
      // (timers, globals): vitest orders them by their last results, so
      // any file may run after any other.
      isolate: false,
      fileParallelism: false,
    },
  };
});
