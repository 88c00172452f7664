import { fileURLToPath } from "node:url";
import { defineConfig } from "vitest/config";
import vue from "@vitejs/plugin-vue";

const root = fileURLToPath(new URL(".", import.meta.url));

// The desktop page bundle. The program serves it from its own origin, so the
// files sit at the root ("/assets/…") and nothing is loaded from elsewhere.
// The build writes where TELLAM_DESKTOP_OUT points (the build tree), never
// into the source tree.
export default defineConfig({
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
    emptyOutDir: true,
    modulePreload: { polyfill: false },
    // The login window's page is a bundle of its own (login.html).
    rollupOptions: {
      input: {
        index: fileURLToPath(new URL("index.html", import.meta.url)),
        login: fileURLToPath(new URL("login.html", import.meta.url)),
      },
    },
    // Everything stays a file of its own: the page's policy allows no inline code.
    assetsInlineLimit: 0,
    chunkSizeWarningLimit: 2000,
    reportCompressedSize: false,
  },
  test: {
    include: ["src/**/*.test.ts"],
    environment: "node",
  },
});
