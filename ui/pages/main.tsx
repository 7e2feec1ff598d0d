import { createRoot } from "react-dom/client";
import "../core/base.css";
import { isDesktop, setFullscreen, setWindowTitle } from "../core/host";
import { AppRoot } from "../core/root/AppRoot";
import { installFeatures } from "../app/features";
import { blockDesktopInspection } from "../core/startup";
import { applyAppearance, readAppearance } from "../core/theme";
import { readRememberedCode, windowTitle } from "../core/title";

// Start-up, before the root is drawn.
if (isDesktop()) blockDesktopInspection();
const appearance = readAppearance();
applyAppearance(appearance);
if (appearance.fullscreen && isDesktop()) {
  setFullscreen(true).catch(() => {});
}
setWindowTitle(
  windowTitle({ state: { kind: "boot" }, waitingForInternet: false, online: true, rememberedCode: readRememberedCode() }).title,
);

installFeatures();
createRoot(document.getElementById("root")!).render(<AppRoot />);
