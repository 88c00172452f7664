import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";
import vue from "@vitejs/plugin-vue";

const root = fileURLToPath(new URL(".", import.meta.url));

// The phone page bundle. The phone web server serves it at its root
// ("/assets/…", content-hashed and cached for a year; "index.html" never
// cached), so nothing is loaded from elsewhere. The build writes where
// TELLAM_PHONE_OUT points (the build tree), never into the source tree.
export default defineConfig({
  root,
  base: "/",
  plugins: [vue()],
  resolve: {
    alias: { "@tellam/api-types": fileURLToPath(new URL("../generated/api-types.ts", import.meta.url)) },
  },
  build: {
    outDir: process.env.TELLAM_PHONE_OUT || fileURLToPath(new URL("../dist/phone", import.meta.url)),
    emptyOutDir: true,
    modulePreload: { polyfill: false },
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
});
