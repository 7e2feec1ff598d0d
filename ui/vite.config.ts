import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";
import { fileURLToPath } from "node:url";

const here = (p: string) => fileURLToPath(new URL(p, import.meta.url));

// The desktop host runs Chromium 102; phones run whatever they have.
export default defineConfig({
  root: here("./pages"),
  base: "./",
  publicDir: here("../assets/public"),
  envDir: here(".."),
  envPrefix: "VITE_VELMOR_",
  plugins: [react()],
  build: {
    target: "chrome102",
    outDir: here("./dist"),
    emptyOutDir: true,
    assetsInlineLimit: 0,
    rollupOptions: {
      input: {
        index: here("./pages/index.html"),
        garson: here("./pages/garson.html"),
      },
    },
  },
  server: { port: 5173, strictPort: true },
  test: {
    root: here("."),
    environment: "happy-dom",
    include: ["**/*.test.ts", "**/*.test.tsx"],
    exclude: ["dist/**", "node_modules/**"],
    setupFiles: [here("./test-setup.ts")],
  },
});
